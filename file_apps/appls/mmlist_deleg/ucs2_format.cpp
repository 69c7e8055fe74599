// printf-style formatting of UCS-2 texts.
#include "ucs2_format.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "fmt_double_text.h"
#include "text.h"

namespace {

// Conversion flags.
constexpr unsigned FMT_LEFT = 1u << 0;   // "-"
constexpr unsigned FMT_PLUS = 1u << 1;   // "+"
constexpr unsigned FMT_BLANK = 1u << 2;  // " "
// Gives "0", "0x" or "0X" to nonzero octal and hexadecimal values; for the text conversions it
// instead marks a counted string, whose first unit holds the length.
constexpr unsigned FMT_ALT = 1u << 3;    // "#"
constexpr unsigned FMT_ZERO = 1u << 4;   // "0"
// Takes effect for d, i, o and n only, and is ignored when "l" is given too.
constexpr unsigned FMT_SHORT = 1u << 5;  // "h"
constexpr unsigned FMT_LONG = 1u << 6;   // "l"

// The text whose first unit is the decimal separator.
constexpr std::uint16_t TEXT_DECIMAL_SEPARATOR = 0x60A;

// `count` is the number of units produced so far, whether stored or not, so it can run past
// `capacity`. The return value and %n both rely on that.
struct Ucs2FmtSink {
    ucs2_char* dst;
    std::size_t capacity;
    std::size_t count;
};

// Printed like any other text, so width and precision apply: "%.3s" of a null pointer gives "(nu".
const ucs2_char kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};

void ucs2_fmt_put(Ucs2FmtSink& sink, ucs2_char c) {
    // The last unit is kept free for the terminator. Adding to the count, not subtracting from the
    // capacity, keeps a capacity of 0 from wrapping around.
    if (sink.dst && sink.count + 1 < sink.capacity) sink.dst[sink.count] = c;
    ++sink.count;
}

// Zero or negative `n` puts nothing, so callers pass width minus length without checking it.
void PutBlanks(Ucs2FmtSink& sink, long long n) {
    for (; n > 0; --n) ucs2_fmt_put(sink, ' ');
}

// Digit values 0 to 9 in the current language's digits; 10 to 15 are the
// letters a to f (A to F), which no language writes otherwise.
ucs2_char DigitChar(unsigned d, bool uppercase) {
    if (d >= 10) return static_cast<ucs2_char>((uppercase ? 'A' : 'a') + (d - 10));
    const ucs2_char c = text_digit_char(static_cast<std::uint8_t>(d), text_current_language);
    // A language without a digit of its own (0 from the lookup) falls back to the plain one.
    return c ? c : static_cast<ucs2_char>('0' + d);
}

void PutZeros(Ucs2FmtSink& sink, long long n) {
    const ucs2_char zero = DigitChar(0, false);
    for (; n > 0; --n) ucs2_fmt_put(sink, zero);
}

ucs2_char Widen(char c) {
    // Through an unsigned byte, or characters from 0x80 up would index before the table where char
    // is signed.
    const auto b = static_cast<std::uint8_t>(c);
    return text_code_table ? text_code_table[b] : b;
}

// The limit is tested before the unit is read, so a text cut by a precision needs no terminator.
std::size_t str8_len_max(const char* s, std::size_t maximum) {
    std::size_t n = 0;
    while (n < maximum && s[n]) ++n;
    return n;
}

std::size_t Str16LenMax(const ucs2_char* s, std::size_t maximum) {
    std::size_t n = 0;
    while (n < maximum && s[n]) ++n;
    return n;
}

// A negative precision means none was given, which becomes no limit at all.
std::size_t LengthLimit(int precision) { return precision < 0 ? SIZE_MAX : static_cast<std::size_t>(precision); }

// `length` -1: the string's own length, at most the precision.
void ucs2_fmt_put_str8(Ucs2FmtSink& sink, const char* s, long long length, int width, int precision,
                       unsigned flags) {
    // A length given by the caller is used as it stands: precision does not shorten it and zero
    // bytes inside do not end it.
    const std::size_t n =
        length < 0 ? str8_len_max(s, LengthLimit(precision)) : static_cast<std::size_t>(length);
    // Signed arithmetic, since a text longer than the width makes this negative and must then get
    // no padding.
    const long long pad = static_cast<long long>(width) - static_cast<long long>(n);
    if (!(flags & FMT_LEFT)) PutBlanks(sink, pad);
    for (std::size_t i = 0; i < n; ++i) ucs2_fmt_put(sink, Widen(s[i]));
    if (flags & FMT_LEFT) PutBlanks(sink, pad);
}

void ucs2_fmt_put_str16(Ucs2FmtSink& sink, const ucs2_char* s, long long length, int width, int precision,
                        unsigned flags) {
    const std::size_t n =
        length < 0 ? Str16LenMax(s, LengthLimit(precision)) : static_cast<std::size_t>(length);
    const long long pad = static_cast<long long>(width) - static_cast<long long>(n);
    if (!(flags & FMT_LEFT)) PutBlanks(sink, pad);
    for (std::size_t i = 0; i < n; ++i) ucs2_fmt_put(sink, s[i]);
    if (flags & FMT_LEFT) PutBlanks(sink, pad);
}

// The zero flag fills the width up to the digits, after the prefix (a sign
// or "0x"); otherwise the precision gives the least number of digits.
void ucs2_fmt_put_uint(Ucs2FmtSink& sink, std::uint64_t value, unsigned base, bool uppercase, const char* prefix,
                       int width, int precision, unsigned flags) {
    // Filled from the lowest digit up and printed backwards. 64 places hold a 64-bit value even in
    // base 2.
    std::uint8_t digits[64];
    int n = 0;
    // Runs at least once, so 0 has one digit even with precision 0.
    do {
        digits[n++] = static_cast<std::uint8_t>(value % base);
        value /= base;
    } while (value != 0);
    // "%05d" of -42 has two digits and a prefix of one, leaving 5 - 2 - 1 = 2 zeros: "-0042".
    const long long prefix_length = static_cast<long long>(str8_len_max(prefix, SIZE_MAX));
    long long zeros = (flags & FMT_ZERO) ? static_cast<long long>(width) - n - prefix_length
                                         : static_cast<long long>(precision) - n;
    if (zeros < 0) zeros = 0;
    // What the zeros leave of the width. "%8.3d" of -7 has 2 zeros, so 8 - 2 - 1 - 1 = 4 blanks.
    // With the zero flag nothing is left over, which is why "-" then has no effect.
    const long long field = static_cast<long long>(width) - zeros - n - prefix_length;
    if (!(flags & FMT_LEFT)) PutBlanks(sink, field);
    for (const char* p = prefix; *p; ++p) ucs2_fmt_put(sink, static_cast<ucs2_char>(*p));
    PutZeros(sink, zeros);
    while (n > 0) ucs2_fmt_put(sink, DigitChar(digits[--n], uppercase));
    if (flags & FMT_LEFT) PutBlanks(sink, field);
}

void ucs2_fmt_put_double(Ucs2FmtSink& sink, double value, int width, int precision, unsigned flags) {
    const ucs2_char* separator_text = text_get(TEXT_ID(TEXT_DECIMAL_SEPARATOR), text_current_language);
    const ucs2_char separator = separator_text && separator_text[0] ? separator_text[0] : '.';

    // Made with '.', which then becomes the separator in UCS-2: a separator
    // without an 8-bit form is kept.
    char small[64];
    std::string large;
    const char* text = small;
    // The length comes back even when the text does not fit. At 64 or more it is made again in a
    // buffer of the exact size plus terminator; "%.2f" of the largest double needs 312 characters.
    const int length = fmt_double_text(small, sizeof small, value, precision, '.');
    if (static_cast<std::size_t>(length) >= sizeof small) {
        large.resize(static_cast<std::size_t>(length) + 1);
        fmt_double_text(large.data(), large.size(), value, precision, '.');
        text = large.data();
    }
    std::u16string wide;
    wide.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            wide.push_back(static_cast<char16_t>(DigitChar(static_cast<unsigned>(c - '0'), false)));
        else if (c == '.')
            wide.push_back(static_cast<char16_t>(separator));
        else
            wide.push_back(static_cast<char16_t>(Widen(c)));
    }

    // Zeros only for numbers ("inf" and "nan" are padded with blanks), and
    // after the sign.
    long long zeros = 0;
    // Without the zero flag this comes out negative and is clamped: "%.3f" of 7.0 is "7.000", 3 -
    // 5 = -2.
    if (std::isfinite(value))
        zeros = (flags & FMT_ZERO) ? static_cast<long long>(width) - length
                                   : static_cast<long long>(precision) - length;
    if (zeros < 0) zeros = 0;
    std::size_t start = 0;
    // "%07.2f" of -3.5 starts as "-3.50": 2 zeros, a rest of 5, then 4 once the sign is out. The
    // remaining "3.50" fills that exactly, giving "-003.50".
    long long rest_width = static_cast<long long>(width) - zeros;
    if (zeros > 0 && !wide.empty() && wide[0] == u'-') {
        ucs2_fmt_put(sink, '-');
        start = 1;
        --rest_width;
    }
    PutZeros(sink, zeros);
    // `start` skips a sign already put. The length is explicit and the precision -1, because the
    // precision has already shaped the digits and must not cut the text.
    ucs2_fmt_put_str16(sink, reinterpret_cast<const ucs2_char*>(wide.data()) + start,
                       static_cast<long long>(wide.size() - start), static_cast<int>(rest_width < 0 ? 0 : rest_width),
                       -1, flags);
}

bool IsDigit(ucs2_char c) { return c >= '0' && c <= '9'; }

// Moves the caller's pointer past all the digits, even once the value has stuck at 0x7FFFFFFF. No
// digits give 0, so "%.d" means precision 0.
int ReadNumber(const ucs2_char*& p) {
    long long n = 0;
    for (; IsDigit(*p); ++p)
        if (n < 0x7FFFFFFF) n = n * 10 + (*p - '0');
    return static_cast<int>(n < 0x7FFFFFFF ? n : 0x7FFFFFFF);
}

}  // namespace

// Returns the full length without the terminator, even if less was stored. Each conversion must
// leave `p` on its last character, as the loop itself steps over it.
int ucs2_vformat(ucs2_char* dst, std::size_t capacity, const ucs2_char* format, va_list ap) {
    Ucs2FmtSink sink{dst, capacity, 0};
    va_list args;
    // Arguments are taken from a copy, so the caller's `ap` stays where it was.
    va_copy(args, ap);
    for (const ucs2_char* p = format; p && *p; ++p) {
        if (*p != '%') {
            ucs2_fmt_put(sink, *p);
            continue;
        }
        ++p;
        unsigned flags = 0;
        // Flags may come in any order and repeat. Leading zeros are consumed here, so in "%05d"
        // the width read afterwards is 5.
        for (;; ++p) {
            if (*p == '-') flags |= FMT_LEFT;
            else if (*p == '+') flags |= FMT_PLUS;
            else if (*p == ' ') flags |= FMT_BLANK;
            else if (*p == '#') flags |= FMT_ALT;
            else if (*p == '0') flags |= FMT_ZERO;
            else break;
        }
        int width = 0;
        if (*p == '*') {
            // Held in a wider type so that INT_MIN can be negated; the result is then capped to
            // fit an int.
            const long long w = va_arg(args, int);
            if (w < 0) flags |= FMT_LEFT;
            width = static_cast<int>(w < 0 ? (-w > 0x7FFFFFFF ? 0x7FFFFFFF : -w) : w);
            ++p;
        } else {
            width = ReadNumber(p);
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precision = va_arg(args, int);
                if (precision < 0) precision = -1;  // as if none was given
                ++p;
            } else {
                precision = ReadNumber(p);
            }
        }
        for (;; ++p) {
            if (*p == 'h') flags |= FMT_SHORT;
            else if (*p == 'l') flags |= FMT_LONG;
            else break;
        }
        const bool is_long = flags & FMT_LONG;
        // "l" wins over "h". Repeating a letter changes nothing, so "ll" reads a long like "l".
        const bool is_short = (flags & FMT_SHORT) && !is_long;
        switch (*p) {
            case 0:
                // Steps back so that the loop's increment lands on the terminator and not beyond
                // it.
                --p;  // the format ends inside the conversion
                break;
            case 'd':
            case 'i': {
                long long v = is_long ? va_arg(args, long) : va_arg(args, int);
                // A short arrives promoted to int and is cut here: 0x18000 becomes 0x8000, printed
                // as -32768.
                if (is_short) v = static_cast<std::int16_t>(v);
                const char* prefix = v < 0 ? "-" : (flags & FMT_PLUS) ? "+" : (flags & FMT_BLANK) ? " " : "";
                // Negated as unsigned, because the most negative value has no positive counterpart
                // in its signed type.
                const std::uint64_t magnitude =
                    v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
                ucs2_fmt_put_uint(sink, magnitude, 10, false, prefix, width, precision, flags);
                break;
            }
            case 'o':
            case 'u':
            case 'N':
            case 'x':
            case 'X': {
                std::uint64_t v = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned);
                const ucs2_char c = *p;
                if (c == 'o') {
                    if (is_short) v &= 0xFFFF;
                    // Zero gets no prefix, so "%#o" of 0 is "0" and not "00".
                    ucs2_fmt_put_uint(sink, v, 8, false, (flags & FMT_ALT) && v ? "0" : "", width, precision, flags);
                } else if (c == 'x' || c == 'X') {
                    const char* prefix = (flags & FMT_ALT) && v ? (c == 'x' ? "0x" : "0X") : "";
                    ucs2_fmt_put_uint(sink, v, 16, c == 'X', prefix, width, precision, flags);
                } else {
                    ucs2_fmt_put_uint(sink, v, 10, false, "", width, precision, flags);
                }
                break;
            }
            case 'p':
                // The prefix does not depend on "#" or on the value: a null pointer prints as
                // "0x0".
                ucs2_fmt_put_uint(sink, reinterpret_cast<std::uintptr_t>(va_arg(args, void*)), 16, false, "0x", width,
                                  precision, flags);
                break;
            case 'c':
                // Width and precision have been read but are not used here.
                ucs2_fmt_put(sink, static_cast<ucs2_char>(va_arg(args, int)));
                break;
            case 'a':
            case 'S': {
                const char* s = va_arg(args, const char*);
                if (!s)
                    ucs2_fmt_put_str16(sink, kNull, -1, width, precision, flags);
                else if (flags & FMT_ALT)
                    ucs2_fmt_put_str8(sink, s + 1, static_cast<std::uint8_t>(s[0]), width, precision, flags);
                else
                    ucs2_fmt_put_str8(sink, s, -1, width, precision, flags);
                break;
            }
            case 's':
            case 'U': {
                // The argument may be a text pointer or a TEXT_ID value; text_get turns either
                // into the text to print, in the current language.
                const ucs2_char* s = text_get(va_arg(args, const ucs2_char*), text_current_language);
                // Null is ruled out before the length unit is read. Only that unit's low byte
                // counts: 0x7702 means 2 units.
                if (!s)
                    ucs2_fmt_put_str16(sink, kNull, -1, width, precision, flags);
                else if (flags & FMT_ALT)
                    ucs2_fmt_put_str16(sink, s + 1, s[0] & 0xFF, width, precision, flags);
                else
                    ucs2_fmt_put_str16(sink, s, -1, width, precision, flags);
                break;
            }
            case 'n': {
                // The argument is taken even when null, so later conversions stay in step. The
                // count includes units that did not fit.
                void* target = va_arg(args, void*);
                if (!target) break;
                if (is_short)
                    *static_cast<std::int16_t*>(target) = static_cast<std::int16_t>(sink.count);
                else if (is_long)
                    *static_cast<long*>(target) = static_cast<long>(sink.count);
                else
                    *static_cast<int*>(target) = static_cast<int>(sink.count);
                break;
            }
            case 'f':
                ucs2_fmt_put_double(sink, va_arg(args, double), width, precision, flags);
                break;
            default:  // "%%" and any other character
                ucs2_fmt_put(sink, *p);
                break;
        }
    }
    va_end(args);
    // A text that was cut ends in the last unit: capacity 3 and count 6 put the zero at index 2.
    // Capacity 0 is excluded first, as capacity - 1 would wrap.
    if (dst && capacity != 0) dst[sink.count < capacity - 1 ? sink.count : capacity - 1] = 0;
    return static_cast<int>(sink.count);
}
