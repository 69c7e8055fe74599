// Stand-in for the UCS-2 formatter (see Ucs2Format.h).
#include "Ucs2Format.h"

#include <string>

namespace {

// Counts every unit in n, even those that do not fit, and keeps the last place free for the
// terminator. With size 4 and the text "abcde", three units are stored and n reaches 5; a negative
// size removes the limit.
struct Out {
    ucs2_char* dst;
    int size;
    int n = 0;
    void put(ucs2_char c) {
        if (size < 0 || n + 1 < size) dst[n] = c;
        ++n;
    }
};

void Pad(Out& out, int count, ucs2_char c) {
    for (int i = 0; i < count; ++i) out.put(c);
}

}  // namespace

int ucs2_vformat(ucs2_char* dst, int size, const ucs2_char* format, va_list args) {
    Out out{dst, size};
    static const ucs2_char kEmpty[] = {0};
    if (!format) format = kEmpty;
    for (const ucs2_char* p = reinterpret_cast<const ucs2_char*>(format); *p; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        ++p;
        bool left = false, plus = false, space = false, alt = false, zero = false;
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '+') plus = true;
            else if (*p == ' ') space = true;
            else if (*p == '#') alt = true;
            else if (*p == '0') zero = true;
            else break;
        }
        int width = 0;
        if (*p == '*') {
            width = va_arg(args, int);
            // As in printf, a negative '*' width means left alignment with the width's absolute
            // value.
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        }
        // A format that ends inside a conversion stops here; going on would move p past the
        // terminator.
        if (*p == 0) break;
        std::u16string body, prefix;
        bool numeric = true;
        switch (*p) {
            case 'd': {
                const long long v = va_arg(args, int);
                // The magnitude is formed in unsigned 64-bit arithmetic, so the most negative int
                // converts too. The do loop runs at least once, giving "0" for zero, and inserts
                // at the front because the lowest digit comes out first.
                unsigned long long m = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
                do { body.insert(body.begin(), static_cast<char16_t>('0' + m % 10)); m /= 10; } while (m);
                if (v < 0) prefix = u"-";
                else if (plus) prefix = u"+";
                else if (space) prefix = u" ";
                break;
            }
            case 'u': {
                unsigned m = va_arg(args, unsigned);
                do { body.insert(body.begin(), static_cast<char16_t>('0' + m % 10)); m /= 10; } while (m);
                break;
            }
            case 'x': {
                unsigned m = va_arg(args, unsigned);
                // Zero gets no prefix, as in printf.
                if (alt && m != 0) prefix = u"0x";
                do { body.insert(body.begin(), static_cast<char16_t>("0123456789abcdef"[m % 16])); m /= 16; } while (m);
                break;
            }
            case 'c':
                numeric = false;
                body.push_back(static_cast<char16_t>(va_arg(args, int)));
                break;
            case 's': {
                numeric = false;
                const auto* s = va_arg(args, const ucs2_char*);
                if (!s) body = u"(null)";
                else for (; *s; ++s) body.push_back(static_cast<char16_t>(*s));
                break;
            }
            // An unknown conversion writes its own character and takes no argument, which is also
            // how "%%" yields a percent sign.
            default:
                numeric = false;
                body.push_back(static_cast<char16_t>(*p));
                break;
        }
        const int length = static_cast<int>(prefix.size() + body.size());
        const int fill = width > length ? width - length : 0;
        // Spaces go before the prefix and zeros after it: -42 with width 5 gives "  -42", or
        // "-0042" with the '0' flag. Left alignment overrides '0', and text is never filled with
        // zeros.
        if (!left && !(zero && numeric)) Pad(out, fill, ' ');
        for (char16_t c : prefix) out.put(c);
        if (!left && zero && numeric) Pad(out, fill, '0');
        for (char16_t c : body) out.put(c);
        if (left) Pad(out, fill, ' ');
    }
    // When the text was cut, n lies beyond the buffer, so the terminator goes into the last place
    // instead.
    if (size > 0) dst[out.n < size ? out.n : size - 1] = 0;
    else if (size < 0) dst[out.n] = 0;
    return out.n < size || size < 0 ? out.n : size - 1;
}
