/*
 * Turns literal text into constant references and later writes the collected constants out as
 * bytes. Text that needs a pool entry goes through enter, which adds the size of a new entry to
 * ctx->constBytes, so the unit's size limit is tested while the source is still being read. The
 * values 0, 1, -1, true, false and invalid become negative references and take no entry. The
 * encoded form is not stored: entrySize and writeConstPool both derive it from the text with
 * numericForm and decodeEscapes, and the two must agree on every size.
 */
#include "wmls_const.h"

#include <charconv>
#include <cstring>

#include "Tessaly.h"
#include "wmls_grammar.h"

namespace tessaly {

namespace {

// A result of 0 means no match; it cannot be confused with a special, since those are all
// negative. The exact text is compared, so "+1" is not special and gets a numeric entry of its
// own.
ConstRef special(const char* text, size_t len) {
    if (len == 1 && text[0] == '0') return kConst0;
    if (len == 1 && text[0] == '1') return kConst1;
    if (len == 2 && text[0] == '-' && text[1] == '1') return kConstM1;
    return 0;
}

int entrySize(const Symbol* s);

bool enter(CompileContext* ctx, const char* text, size_t len, int32_t key, ConstRef* out) {
    // If the count has not moved after the insert, the text was already in the table and its bytes
    // must not be added a second time.
    const int32_t before = ctx->consts.count;
    Symbol* s = symInsert(&ctx->consts, text, len, key, false);
    if (!s) return fail(ctx, WMLS_ERR_MEMORY);
    *out = s->index;
    if (ctx->consts.count == before) return true;
    ctx->constBytes += static_cast<uint32_t>(entrySize(s));
    return unitRoom(ctx, 0);
}

// A decimal integer text: the special or a numeric entry keyed by the text.
bool enterInteger(CompileContext* ctx, const char* text, size_t len, ConstRef* out) {
    if (ConstRef sp = special(text, len)) {
        *out = sp;
        return true;
    }
    return enter(ctx, text, len, kKeyNumber, out);
}

// The decimal text of a value.
bool enterValue(CompileContext* ctx, int64_t v, ConstRef* out) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    // The magnitude is formed in unsigned arithmetic, where negating even the lowest 64-bit value
    // is well defined.
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    // The digits are written backwards from the end of the buffer; the loop body runs once even
    // for 0, which gives "0".
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) *--p = '-';
    return enterInteger(ctx, p, static_cast<size_t>(end - p), out);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// std::from_chars takes no leading plus, so it is stepped over here. The text counts as a number
// only if it is used up to its end.
bool parseFloat(const char* p, const char* end, double* v) {
    if (p < end && *p == '+') ++p;
    auto r = std::from_chars(p, end, *v, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == end;
}

// A numeric constant as the pool holds it: type 0, 1 or 2 with an integer,
// or type 3 with a single-precision value.
struct NumericForm {
    // Doubles as the first byte of the pool entry and as the index into the size table of
    // entrySize.
    int type;
    int64_t integer;
    float real;
};

// Expects decimal or floating text only; hexadecimal and octal literals were rewritten in decimal
// by enterValue before they reached the table. A point or an exponent letter makes it a float.
NumericForm numericForm(const char* t, int len) {
    NumericForm f{0, 0, 0.0f};
    const char* p = t;
    bool neg = false;
    if (len > 0 && (*p == '-' || *p == '+')) neg = *p++ == '-';
    if (std::memchr(t, '.', len) || std::memchr(t, 'e', len) || std::memchr(t, 'E', len)) {
        double v = 0;
        parseFloat(p, t + len, &v);
        f.type = 3;
        f.real = static_cast<float>(neg ? -v : v);
        return f;
    }
    int64_t v = 0;
    for (; p < t + len; ++p) v = v * 10 + (*p - '0');
    f.integer = neg ? -v : v;
    // The smallest signed width that holds the value wins: 127 is type 0, 200 is type 1 because
    // one signed byte ends at 127, and 40000 is type 2.
    f.type = f.integer >= -128 && f.integer <= 127 ? 0 : f.integer >= -32768 && f.integer <= 32767 ? 1 : 2;
    return f;
}

// Bytes of the constant's pool entry.
int entrySize(const Symbol* s) {
    const int len = static_cast<int>(s->nameLen);
    if (s->key == kKeyNumber) {
        // One type byte plus a payload of 1, 2, 4 or 4 bytes, as writeConstPool emits them.
        static const int kBytes[] = {2, 3, 5, 5};
        return kBytes[numericForm(s->name, len).type];
    }
    if (len == 0) return 1;
    // The decoded length counts, not the raw one: the raw text a\n has three characters but
    // decodes to two bytes.
    const int n = decodeEscapes(s->name, len, nullptr);
    return 1 + mbLength(static_cast<uint32_t>(n)) + n;
}

}  // namespace

// The token may carry a sign that the lexer joined to it. Each integer branch admits -2147483648
// to 2147483647, so the lowest value passes only with its minus sign.
bool constNumber(CompileContext* ctx, int token, const char* text, int len, ConstRef* out) {
    const int line = ctx->lex.line;
    const char* p = text;
    const char* end = text + len;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const int digits = static_cast<int>(end - p);
    switch (token) {
        case TK_DEC: {
            if (digits < 1 || digits > 10) return fail(ctx, WMLS_ERR_NUMBER, line);
            // Ten digits against ten digits: comparing the bytes orders them as numbers.
            // 2147483648 fails, -2147483648 passes.
            if (digits == 10 && std::memcmp(p, negative ? "2147483649" : "2147483648", 10) >= 0)
                return fail(ctx, WMLS_ERR_NUMBER, line);
            return enterInteger(ctx, text, static_cast<size_t>(len), out);
        }
        case TK_HEX: {
            p += 2;  // 0x
            while (p < end && *p == '0') ++p;
            // Leading zeros are gone by now, so this counts significant digits; for 0x0 it is 0
            // and the value stays 0.
            const int n = static_cast<int>(end - p);
            if (n > 8) return fail(ctx, WMLS_ERR_NUMBER, line);
            // A first digit above 7 would need the 32nd bit, which is allowed for -0x80000000
            // alone.
            if (n == 8 && hexDigit(*p) > 7 && !(negative && std::memcmp(p, "80000000", 8) == 0))
                return fail(ctx, WMLS_ERR_NUMBER, line);
            int64_t v = 0;
            for (; p < end; ++p) v = v * 16 + hexDigit(*p);
            // Going through decimal text lets 0xF, 017 and 15 share one entry, and 0x1 become the
            // special for 1.
            return enterValue(ctx, negative ? -v : v, out);
        }
        case TK_OCT: {
            ++p;  // the leading 0
            const int n = static_cast<int>(end - p);
            for (const char* q = p; q < end; ++q) {
                // The lexer takes any digits after a leading 0 into one token, so 089 is turned
                // down here.
                if (*q < '0' || *q > '7') return fail(ctx, WMLS_ERR_NUMBER, line);
            }
            if (n > 11) return fail(ctx, WMLS_ERR_NUMBER, line);
            // Eleven octal digits are 33 bits; with a first digit of 0 or 1 at most 31 are used,
            // up to 017777777777, which is 2147483647.
            if (n == 11 && *p != '0' && *p != '1' && !(negative && std::memcmp(p, "20000000000", 11) == 0))
                return fail(ctx, WMLS_ERR_NUMBER, line);
            int64_t v = 0;
            for (; p < end; ++p) v = v * 8 + (*p - '0');
            return enterValue(ctx, negative ? -v : v, out);
        }
        case TK_FLOAT: {
            double v = 0;
            if (!parseFloat(p, end, &v)) return fail(ctx, WMLS_ERR_NUMBER, line);
            // The limits are those of normal single-precision values, since the pool stores a
            // float: 1e39 and 1e-40 are refused, zero is let through. The sign was skipped above,
            // so v is never negative here.
            if (v != 0 && !(v >= 1.17549435e-38 && v <= 3.40282347e38)) return fail(ctx, WMLS_ERR_NUMBER, line);
            // Floats are keyed by their spelling, so 1.0 and 1.00 take two entries.
            return enter(ctx, text, static_cast<size_t>(len), kKeyNumber, out);
        }
        default:
            return fail(ctx, WMLS_ERR_NUMBER, line);
    }
}

bool constString(CompileContext* ctx, const char* text, int len, ConstRef* out) {
    return enter(ctx, text, static_cast<size_t>(len), kKeyString, out);
}

bool constStringLiteral(CompileContext* ctx, const char* text, int len, ConstRef* out) {
    // Without its quotes, 'ab' and "ab" are the same constant. Escapes stay raw in the key, so "A"
    // and "\x41" are two.
    return constString(ctx, text + 1, len - 2, out);
}

bool constName(CompileContext* ctx, const char* name, int len, int keywordKind, ConstRef* out) {
    switch (keywordKind) {
        case 2: *out = kConstTrue; return true;
        case 3: *out = kConstFalse; return true;
        case 4: *out = kConstInvalid; return true;
        default: return constString(ctx, name, len, out);
    }
}

int decodeEscapes(const char* text, int len, unsigned char* out) {
    int o = 0;
    auto put = [&](unsigned b) {
        if (out) out[o] = static_cast<unsigned char>(b);
        ++o;
    };
    auto utf8 = [&](unsigned c) {
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    };
    for (int i = 0; i < len;) {
        char c = text[i++];
        // Other bytes are copied unchanged, so non-ASCII source bytes are not encoded again; a
        // lone backslash at the very end is copied too.
        if (c != '\\' || i >= len) {
            put(static_cast<unsigned char>(c));
            continue;
        }
        c = text[i++];
        switch (c) {
            case 'b': put(8); break;
            case 'f': put(12); break;
            case 'n': put(10); break;
            case 'r': put(13); break;
            case 't': put(9); break;
            case 'x': case 'u': {
                int n = c == 'x' ? 2 : 4;
                unsigned v = 0;
                for (int k = 0; k < n && i < len && hexDigit(text[i]) >= 0; ++k) v = v * 16 + static_cast<unsigned>(hexDigit(text[i++]));
                utf8(v);
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    unsigned v = static_cast<unsigned>(c - '0');
                    // Stops at three digits or at the first non-octal one: \101 is 65, while \18
                    // is the value 1 followed by the character 8.
                    for (int k = 1; k < 3 && i < len && text[i] >= '0' && text[i] <= '7'; ++k) v = v * 8 + static_cast<unsigned>(text[i++] - '0');
                    utf8(v);
                } else {
                    put(static_cast<unsigned char>(c));  // " ' / and the backslash
                }
                break;
        }
    }
    return o;
}

bool writeConstPool(CompileContext* ctx) {
    ByteBuffer* b = &ctx->constPool;
    if (!bufInit(b, 500, 100)) return fail(ctx, WMLS_ERR_MEMORY);
    bool ok = true;
    Symbol** all = symEnumerate(&ctx->consts, &ok);
    if (!ok) return fail(ctx, WMLS_ERR_MEMORY);
    const int count = ctx->consts.count;
    bufPutMb(b, static_cast<uint32_t>(count));
    bufPutMb(b, 106);
    // Entry i must be the constant with reference i, because generated code names constants by
    // position.
    for (int i = 0; i < count && bufValid(b); ++i) {
        Symbol* s = all[i];
        const char* t = s->name;
        const int len = static_cast<int>(s->nameLen);
        if (s->key == kKeyNumber) {
            const NumericForm f = numericForm(t, len);
            bufPut8(b, static_cast<unsigned>(f.type));
            // The mask keeps the two's complement low byte: -2 is stored as 0xFE.
            if (f.type == 0) bufPut8(b, static_cast<unsigned>(f.integer) & 0xFF);
            if (f.type == 1) bufPut16(b, static_cast<unsigned>(f.integer) & 0xFFFF);
            if (f.type == 2) bufPut32(b, static_cast<uint32_t>(f.integer));
            if (f.type == 3) bufPutFloat(b, f.real);
        } else if (len == 0) {
            bufPut8(b, 5);
        } else {
            // The raw length is enough room because decoding never makes the text longer.
            auto* tmp = static_cast<unsigned char*>(memAlloc(static_cast<size_t>(len)));
            if (!tmp) {
                // Leaves the loop rather than returning, so that the symbol array is still freed
                // below.
                ok = false;
                break;
            }
            int n = decodeEscapes(t, len, tmp);
            bufPut8(b, 4);
            bufPutMb(b, static_cast<uint32_t>(n));
            bufPutBytes(b, tmp, n);
            memFree(tmp);
        }
    }
    memFree(all);
    bufShrink(b);
    if (!ok || !bufValid(b)) return fail(ctx, WMLS_ERR_MEMORY);
    return true;
}

}  // namespace tessaly
