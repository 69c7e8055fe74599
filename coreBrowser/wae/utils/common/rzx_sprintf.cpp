/*
 * Walks the format once, copying plain characters and handing each directive to Convert, which
 * parses flags, width, precision and size in that order and then calls the writer for the
 * conversion. The writers put characters through Out, which is bounded by the room left, and
 * return how many were stored, or -1 to end the call. Floating-point text is first built in a
 * fixed scratch buffer so that its length is known before the padding is written. The argument
 * list is shared by pointer, so one directive's reads move it on for the next.
 */
#include "rzx_sprintf.h"

#include <algorithm>
#include <cmath>

#include "rzx_math.h"
#include "rzx_string.h"

namespace {

constexpr int kUnboundedCount = 9999999;
constexpr int kScratchChars = 50;
constexpr int kDefaultPrecision = 6;
constexpr int kMantissaDigits = 6;

// Fields of a directive.
enum : unsigned { FIELD_FLAGS = 1, FIELD_WIDTH = 2, FIELD_PRECISION = 4, FIELD_SIZE = 8 };
enum : int { SIZE_NONE = 0, SIZE_H = 1, SIZE_L = 2, SIZE_LL = 3 };

// The bits in fields tell a value that was given from one left at its default: a missing width or
// precision counts as 1 for integers, while a given precision of 0 has a meaning of its own.
struct Directive {
    unsigned fields = 0;
    unsigned flags = 0;
    int width = 0;
    int precision = 0;
    int size = SIZE_NONE;
};

// Output into the room left: characters beyond it are dropped.
struct Out {
    RZ_Ucs2* at;
    int room;
    int written = 0;
    void put(RZ_Ucs2 c) {
        // Dropped characters are not counted, so written never exceeds the room and can be added
        // to the caller's total as it is.
        if (written < room) at[written++] = c;
    }
    void repeat(RZ_Ucs2 c, int n) {
        for (int i = 0; i < n; ++i) put(c);
    }
};

// The scratch text of a floating-point conversion (bounded).
struct Scratch {
    RZ_Ucs2 text[kScratchChars + 1];
    int length = 0;
    void put(RZ_Ucs2 c) {
        if (length < kScratchChars) text[length++] = c;
    }
};

int Length(const RZ_Ucs2* s) { return static_cast<int>(RZ_Str_StrlenWide(s)); }

// Decimal and hexadecimal integers: spaces, sign, zeros, digits.
void WriteInteger(Out& out, const Directive& d, const RZ_Ucs2* digits, bool negative) {
    // With width 6, precision 3 and the value -42, count is 2, zeros is 1 and spaces is 6 - 3 - 1
    // = 2, which gives "  -042". A negative number of spaces writes none, so a narrow width never
    // cuts digits.
    const int width = (d.fields & FIELD_WIDTH) ? d.width : 1;
    const int precision = (d.fields & FIELD_PRECISION) ? d.precision : 1;
    const int count = Length(digits);
    const int zeros = precision > count ? precision - count : 0;
    const int spaces = width - (count + zeros) - (negative ? 1 : 0);
    out.repeat(' ', spaces);
    if (negative) out.put('-');
    out.repeat('0', zeros);
    for (const RZ_Ucs2* p = digits; *p; ++p) out.put(*p);
}

int Decimal(Out& out, const Directive& d, va_list* args) {
    // Refused before any argument is read, since the code below fetches only an int.
    if (d.size == SIZE_LL) return -1;
    RZ_Int32 value = va_arg(*args, int);
    // Keeps the low half and reads it as signed: 65535 becomes -1.
    if (d.size == SIZE_H) value = static_cast<RZ_Int16>(value & 0xFFFF);
    // A precision of 0 with the value 0 writes nothing at all, not even the padding of a width.
    if ((d.fields & FIELD_PRECISION) && d.precision == 0 && value == 0) return 0;
    RZ_Ucs2 text[16];
    RZ_Str_Itoa(value, text);
    const bool negative = text[0] == '-';
    WriteInteger(out, d, negative ? text + 1 : text, negative);
    return out.written;
}

int Hexadecimal(Out& out, const Directive& d, va_list* args) {
    const auto value = static_cast<RZ_Uint32>(va_arg(*args, unsigned int));
    if ((d.fields & FIELD_PRECISION) && d.precision == 0 && value == 0) return 0;
    RZ_Ucs2 text[16];
    RZ_Str_UitoaBase(value, text, 16);
    WriteInteger(out, d, text, false);
    return out.written;
}

int String(Out& out, const Directive& d, va_list* args) {
    const auto* s = va_arg(*args, const RZ_Ucs2*);
    // A null string counts as empty and does not fail the call.
    if (!s) return 0;
    for (int i = 0; s[i] && (!(d.fields & FIELD_PRECISION) || i < d.precision); ++i) out.put(s[i]);
    return out.written;
}

// ---- Floating point ----

RZ_Int64 PowerOfTen(int n) {
    RZ_Int64 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

int DigitCountOf(RZ_Int64 m) {
    if (m < 0) m = -m;
    int n = 1;
    while (m >= 10) {
        m /= 10;
        ++n;
    }
    return n;
}

// Rounds the mantissa to k significant digits, away from zero; a carry into
// a new digit raises the exponent.
void RoundDigits(RZ_Int64& m, RZ_Int32& e, int k) {
    const int count = DigitCountOf(m);
    if (count <= k) return;
    const int drop = count - k;
    // The mantissa starts as a 32-bit number of at most ten digits, so dropping 18 or more means
    // it is far below half a unit and rounds to zero. The limit also keeps the power of ten within
    // 64 bits.
    if (drop > 17) {
        m = 0;
        return;
    }
    const RZ_Int64 unit = PowerOfTen(drop);
    const RZ_Int64 half = unit / 2;
    // For 1234567 and k = 6 the unit is 10: adding 5 gives 1234572, and cutting the remainder
    // gives 1234570. The dropped places stay as zeros, so the digit count changes only on a carry,
    // as when 9999996 becomes 10000000.
    m = m < 0 ? m - half : m + half;
    m -= m % unit;
    if (m != 0 && DigitCountOf(m) > count) ++e;
}

// The mantissa's digits without the sign.
int MantissaText(RZ_Int64 m, RZ_Ucs2* text) {
    if (m < 0) m = -m;
    int n = DigitCountOf(m);
    text[n] = 0;
    for (int i = n - 1; i >= 0; --i) {
        text[i] = static_cast<RZ_Ucs2>('0' + m % 10);
        m /= 10;
    }
    return n;
}

void FixedForm(Scratch& s, double x, int p) {
    RZ_Int32 base = 0, e = 0;
    RZ_Math_SplitDecimal(x, &base, &e);
    RZ_Int64 m = base;
    // The mantissa is read as a fraction, 0.digits times ten to the e, so e digits stand before
    // the point and p + e digits matter. For 314159 with e = 1 and p = 2, three digits are kept
    // (314000) and the text is "3.14".
    RoundDigits(m, e, std::min(p + e, kMantissaDigits));
    // Text that might not fit the scratch is not begun; it stays empty and the caller writes only
    // the padding. With p = 6, this happens from e = 41 on.
    if (e + p + 4 > kScratchChars || p + 4 > kScratchChars) return;
    if (x < 0) s.put('-');
    RZ_Ucs2 digits[24];
    const int count = MantissaText(m, digits);
    int next = 0;
    int decimals = 0;
    if (e > 0) {
        for (int i = 0; i < e; ++i) s.put(next < count ? digits[next++] : '0');
        s.put('.');
    } else {
        s.put('0');
        s.put('.');
        for (int i = 0; i < -e; ++i, ++decimals) s.put('0');
    }
    for (; decimals < p && next < count; ++decimals) s.put(digits[next++]);
    for (; decimals < p; ++decimals) s.put('0');
}

void ExponentForm(Scratch& s, double x, int p) {
    RZ_Int32 base = 0, e = 0;
    RZ_Math_SplitDecimal(x, &base, &e);
    RZ_Int64 m = base;
    RZ_Ucs2 digits[24];
    int count = MantissaText(m, digits);
    if (p > count && p + 8 > kScratchChars) return;
    if (x < 0) s.put('-');
    s.put('0');
    s.put('.');
    RoundDigits(m, e, p);
    // The digits are taken again because rounding may have changed them or added one. For 7654321
    // with e = 7 and p = 6 they are now 7654320, of which six are written: "0.765432E7".
    count = MantissaText(m, digits);
    int decimals = 0;
    for (; decimals < p && decimals < count; ++decimals) s.put(digits[decimals]);
    for (; decimals < p; ++decimals) s.put('0');
    if (e != 0) {
        s.put('E');
        RZ_Ucs2 exponent[16];
        RZ_Str_Itoa(e, exponent);
        for (const RZ_Ucs2* q = exponent; *q; ++q) s.put(*q);
    }
}

// Default-precision "%g" in the fixed form: trailing zeros go, but one
// stays when every decimal is zero.
void StripZeros(Scratch& s) {
    int dot = -1;
    for (int i = 0; i < s.length; ++i) {
        if (s.text[i] == 'E') return;
        if (s.text[i] == '.') dot = i;
    }
    if (dot < 0) return;
    // "2.500000" shrinks to "2.5", while "3.000000" is cut back to the point and then given one
    // zero again: "3.0".
    int end = s.length;
    while (end > dot + 1 && s.text[end - 1] == '0') --end;
    s.length = end == dot + 1 ? std::min(s.length, dot + 2) : end;
}

int Floating(Out& out, const Directive& d, RZ_Ucs2 conversion, va_list* args) {
    const double x = va_arg(*args, double);
    // NaN and the infinities have no decimal split, so they end the call.
    if (!RZ_CHECK(std::isfinite(x))) return -1;
    bool defaultPrecision = false;
    int p = d.precision;
    // A precision of 50 or more could not fit the scratch and is treated as if none had been
    // given.
    if (!(d.fields & FIELD_PRECISION) || p >= kScratchChars) {
        p = kDefaultPrecision;
        defaultPrecision = true;
    }
    const int width = (d.fields & FIELD_WIDTH) ? d.width : 1;
    Scratch s;
    const double magnitude = x < 0 ? -x : x;
    // "%f" stays in the fixed form, whereas "%g" uses it only from 0.0001 up to, but not
    // including, 1000000; zero therefore takes the exponent form.
    if (conversion == 'f' || (magnitude >= 0.0001 && magnitude < 1000000.0))
        FixedForm(s, x, p);
    else
        ExponentForm(s, x, p);
    if (conversion == 'g' && defaultPrecision) StripZeros(s);
    // A precision of 0 leaves a bare point at the end, as in "3.", which is dropped before the
    // padding is measured.
    if (s.length > 0 && s.text[s.length - 1] == '.') --s.length;
    out.repeat(' ', width - s.length);
    for (int i = 0; i < s.length; ++i) out.put(s.text[i]);
    return out.written;
}

// Reads a decimal number for a width or precision; false on overflow.
bool ReadNumber(const RZ_Ucs2*& f, int& value, bool& present) {
    const RZ_Ucs2* start = f;
    const RZ_Ucs2* end = nullptr;
    const RZ_Int32 n = RZ_Str_Strtoul(f, &end, 10);
    // The parser reports overflow by a null end. With no digits it yields 0 and a valid end, which
    // is why present is worked out by looking for a digit.
    if (!end) return false;
    present = false;
    for (const RZ_Ucs2* q = start; q < end; ++q)
        if (RZ_Str_Isdigit(*q)) present = true;
    value = n;
    f = end;
    return true;
}

// One directive at f (after the '%'); the characters written, or -1.
int Convert(const RZ_Ucs2*& f, Out& out, int count, va_list* args) {
    Directive d;
    for (;; ++f) {
        if (*f == '-') d.flags |= 1;
        else if (*f == '+') d.flags |= 2;
        else if (*f == ' ') d.flags |= 4;
        else if (*f == '#') d.flags |= 8;
        else break;
        d.fields |= FIELD_FLAGS;
    }
    bool present = false;
    if (!ReadNumber(f, d.width, present)) return -1;
    if (present) {
        d.fields |= FIELD_WIDTH;
        // The cap keeps a huge width in the format from making the padding loop run far beyond the
        // buffer's size.
        if (d.width > count) d.width = count;
    }
    if (*f == '.') {
        ++f;
        if (!ReadNumber(f, d.precision, present)) return -1;
        // Set even when no digits follow the point, so "%.f" means precision 0.
        d.fields |= FIELD_PRECISION;
    }
    if (*f == 'h' || *f == 'l' || *f == 'L') {
        d.size = *f == 'h' ? SIZE_H : (*f == 'l' ? SIZE_L : SIZE_LL);
        d.fields |= FIELD_SIZE;
        ++f;
    }
    const RZ_Ucs2 conversion = *f;
    // A format that ends inside a directive must not be stepped over its terminator.
    if (conversion) ++f;
    switch (conversion) {
        case 'd':
        case 'i':
            return Decimal(out, d, args);
        case 'x':
        case 'X':
            return Hexadecimal(out, d, args);
        case 's':
            return String(out, d, args);
        case 'f':
        case 'g':
            return Floating(out, d, conversion, args);
        default:
            return -1;  // 'o', 'u', 'e', 'E', 'G', 'c', 'p', 'n' and anything unknown
    }
}

}  // namespace

int RZ_Str_Vsprintf(RZ_Ucs2* buf, int count, const RZ_Ucs2* format, va_list args) {
    RZ_ASSERT(buf && format && count >= 0);
    va_list ap;
    // The copy is a true va_list object whose address can be passed on; where va_list is an array
    // type, the parameter itself is only a pointer.
    va_copy(ap, args);
    int written = 0;
    bool failed = false;
    const RZ_Ucs2* f = format;
    while (*f) {
        if (*f != '%') {
            if (written < count) buf[written++] = *f;
            ++f;
            continue;
        }
        if (f[1] == '%') {
            if (written < count) buf[written++] = '%';
            f += 2;
            continue;
        }
        ++f;
        Out out{buf + written, count - written};
        const int n = Convert(f, out, count, &ap);
        if (n < 0) {
            // Text from before the bad directive stays in the buffer and is still terminated
            // below.
            failed = true;
            break;
        }
        written += n;
    }
    va_end(ap);
    buf[written] = 0;
    return failed ? -1 : written;
}

int RZ_Str_Sprintf(RZ_Ucs2* buf, const RZ_Ucs2* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = RZ_Str_Vsprintf(buf, kUnboundedCount, format, args);
    va_end(args);
    return n;
}
