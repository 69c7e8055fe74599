#include "scr_conv.h"

#include <cmath>
#include <cstdarg>

#include "rzx_math.h"
#include "rzx_sprintf.h"
#include "rzx_string.h"
#include "scr_context.h"
#include "scr_str.h"
#include "scr_val.h"

namespace {

constexpr RZ_Int32 kNumberMax = SCR_FORMAT_NUMBER_CHARS - 1;
// A field value beyond this is as good as infinite (and cannot overflow).
constexpr RZ_Int32 kFieldCap = 1 << 24;
// Room for the browser's print before the number is measured.
constexpr int kPrintRoom = 63;

bool IsDigit(RZ_Ucs2 c) { return c >= '0' && c <= '9'; }
bool IsWhite(RZ_Ucs2 c) { return (c >= 9 && c <= 13) || c == 32; }

// The output of one format, at most 128 characters.
struct Output {
    RZ_Ucs2 text[SCR_FORMAT_OUTPUT_CHARS];
    RZ_Int32 length = 0;
    bool Put(RZ_Ucs2 c) {
        if (length >= SCR_FORMAT_OUTPUT_CHARS) return false;
        text[length++] = c;
        return true;
    }
    bool Put(const RZ_Ucs2* units, RZ_Int32 n) {
        for (RZ_Int32 i = 0; i < n; ++i)
            if (!Put(units[i])) return false;
        return true;
    }
    bool Spaces(RZ_Int32 n) {
        for (RZ_Int32 i = 0; i < n; ++i)
            if (!Put(' ')) return false;
        return true;
    }
};

int Print(RZ_Ucs2* buffer, int count, const RZ_Ucs2* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = RZ_Str_Vsprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

// The browser's print of one number with the conversion "%.Pd" or "%.Pf"
// (the conversion's precision text as written, a bare point given a 0;
// the width is applied by the caller). False when the print fails, prints
// no float or a number longer than 15 characters.
bool PrintNumber(const RZ_Ucs2* conv, RZ_Int32 length, bool asInt, RZ_Int32 i, double f, RZ_Ucs2* number,
                 RZ_Int32* numberLength) {
    // The precision part of the conversion: from its point to the letter.
    RZ_Int32 point = -1;
    for (RZ_Int32 k = 0; k < length - 1; ++k)
        if (conv[k] == '.') point = k;
    const RZ_Int32 precisionChars = point < 0 ? 0 : length - 1 - point;  // the point and its digits
    RZ_Ucs2* format = RZ_Str_New(static_cast<RZ_Uint32>(precisionChars) + 3);
    if (!format) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    RZ_Int32 n = 0;
    format[n++] = '%';
    for (RZ_Int32 k = 0; k < precisionChars; ++k) format[n++] = conv[point + k];
    if (precisionChars == 1) format[n++] = '0';  // %5.d is %5.0d
    format[n++] = conv[length - 1];
    format[n] = 0;
    RZ_Ucs2 text[kPrintRoom + 1];
    const int printed = asInt ? Print(text, kPrintRoom, format, static_cast<int>(i)) : Print(text, kPrintRoom, format, f);
    RZ_Str_Delete(format);
    // A number cut to fit would be another number: the format fails.
    // (%.0d of 0 prints nothing, as it should.)
    if (printed < 0 || (printed == 0 && !asInt) || printed > kNumberMax) return false;
    for (int k = 0; k <= printed; ++k) number[k] = text[k];
    *numberLength = printed;
    return true;
}

// Applies one conversion (conv: the text after the percent sign) to the
// value.
bool Apply(Output& out, const RZ_Ucs2* conv, RZ_Int32 length, RZ_Int32 width, RZ_Int32 precision, RZ_Ucs2 type,
           const ScriptVar& value) {
    if (width > SCR_FORMAT_MAX_WIDTH) width = SCR_FORMAT_MAX_WIDTH;
    if (type == 's') {
        if (precision >= 0 && precision < width) width = 0;
        ScriptStr* s = nullptr;
        if (!RZ_Script_Val_ToString(value, &s)) return false;
        const RZ_Int32 textLength = str_length(s);
        const RZ_Ucs2* units = str_chars(s);
        bool ok = true;
        if (precision < 0) {
            ok = (width < textLength || out.Spaces(width - textLength)) && out.Put(units, textLength);
        } else if (precision >= width && width >= textLength) {
            ok = out.Spaces(width - textLength) && out.Put(units, textLength);
        } else if (precision < textLength) {
            ok = out.Put(units, precision);
        } else {
            ok = out.Put(units, textLength);
        }
        str_free(s);
        return ok;
    }

    RZ_Ucs2 number[SCR_FORMAT_NUMBER_CHARS];
    RZ_Int32 numberLength = 0;
    if (type == 'd') {
        RZ_Int32 n = 0;
        if (value.type == VAL_TYPE_FLOAT) {
            float f = 0;
            RZ_Script_Val_ToFloat(value, &f);
            // Truncated toward zero; beyond the integer range there is no
            // integer to print.
            if (!(std::fabs(f) < 2147483648.0f)) return false;
            n = RZ_Math_FloatTrunc(f);
        } else if (!RZ_Script_Val_ToInt(value, &n)) {
            return false;
        }
        // More zeros than the number has room for: it fails anyway, before
        // the print spends its time on zeros nobody sees.
        if (precision > kNumberMax) return false;
        if (!PrintNumber(conv, length, true, n, 0.0, number, &numberLength)) return false;
    } else {
        float f = 0;
        if (!RZ_Script_Val_ToFloat(value, &f)) return false;
        const bool decimal = value.type == VAL_TYPE_STR &&
                             RZ_Script_FormatDecimalText(number, SCR_FORMAT_NUMBER_CHARS, precision, value);
        if (decimal) {
            numberLength = static_cast<RZ_Int32>(RZ_Str_StrlenWide(number));
        } else {
            if (!std::isfinite(f)) return false;
            if (!PrintNumber(conv, length, false, 0, f, number, &numberLength)) return false;
        }
    }
    return (width <= numberLength || out.Spaces(width - numberLength)) && out.Put(number, numberLength);
}

}  // namespace

bool RZ_Script_ParseFormatSpec(const RZ_Ucs2* text, RZ_Int32* width, RZ_Int32* precision, RZ_Ucs2* type,
                               RZ_Int32* length) {
    *width = -1;
    *precision = -1;
    *type = 0;
    *length = 0;
    if (!text) return false;
    RZ_Uint32 i = 0;
    auto number = [&](RZ_Int32* out) {
        if (!IsDigit(text[i])) return;
        RZ_Int32 v = 0;
        for (; IsDigit(text[i]); ++i)
            if (v < kFieldCap) v = v * 10 + (text[i] - '0');
        *out = v;
    };
    number(width);
    if (text[i] == '.') {
        ++i;
        number(precision);
    }
    const RZ_Ucs2 letter = text[i];
    if (letter != 'd' && letter != 'f' && letter != 's') return false;
    ++i;
    if (i > 0xFFFF) {
        // Its length would not fit the 16-bit count of the caller.
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return false;
    }
    *type = letter;
    *length = static_cast<RZ_Int32>(i);
    return true;
}

bool RZ_Script_FormatDecimalText(RZ_Ucs2* out, RZ_Int32 size, RZ_Int32 precision, const ScriptVar& value) {
    if (value.type != VAL_TYPE_STR || !value.val.s || !out || size < 1) return false;
    const RZ_Ucs2* u = str_chars(value.val.s);
    const RZ_Uint32 n = str_length(value.val.s);
    RZ_Uint32 i = 0;
    while (i < n && IsWhite(u[i])) ++i;
    if (i >= n) return false;
    RZ_Ucs2 sign = 0;
    if (u[i] == '+' || u[i] == '-') sign = u[i++];
    // The run of digits with at most one point.
    const RZ_Uint32 run = i;
    RZ_Int32 point = -1;
    RZ_Int32 digits = 0;
    for (; i < n && (IsDigit(u[i]) || u[i] == '.'); ++i) {
        if (u[i] == '.') {
            if (point >= 0) return false;
            point = static_cast<RZ_Int32>(i - run);
        } else {
            ++digits;
        }
    }
    if (i < n && !IsWhite(u[i])) return false;
    const RZ_Int32 runLength = static_cast<RZ_Int32>(i - run);
    // No digit at all is no number.
    if (digits == 0 || runLength >= SCR_FORMAT_NUMBER_CHARS) return false;
    const RZ_Ucs2* r = u + run;
    if (precision < 0) precision = 6;
    const RZ_Int32 intDigits = point < 0 ? runLength : point;
    const RZ_Int32 fracDigits = point < 0 ? 0 : runLength - point - 1;
    if (intDigits + (point >= 0 ? 1 : 0) + precision >= SCR_FORMAT_NUMBER_CHARS) return false;

    // The kept digits, integer part then decimals, rounded half up.
    RZ_Ucs2 kept[SCR_FORMAT_NUMBER_CHARS * 2];
    RZ_Int32 k = 0;
    for (RZ_Int32 d = 0; d < intDigits; ++d) kept[k++] = r[d];
    const RZ_Int32 keptFrac = fracDigits < precision ? fracDigits : precision;
    for (RZ_Int32 d = 0; d < keptFrac; ++d) kept[k++] = r[point + 1 + d];
    for (RZ_Int32 d = keptFrac; d < precision; ++d) kept[k++] = '0';
    bool carry = false;
    if (fracDigits > precision && r[point + 1 + precision] >= '5') {
        carry = true;
        for (RZ_Int32 d = intDigits + keptFrac - 1; d >= 0 && carry; --d) {
            if (kept[d] == '9') {
                kept[d] = '0';
            } else {
                ++kept[d];
                carry = false;
            }
        }
    }
    const RZ_Int32 total = (sign ? 1 : 0) + (carry ? 1 : 0) + intDigits + (precision > 0 ? 1 + precision : 0);
    if (total >= size) return false;
    RZ_Int32 o = 0;
    if (sign) out[o++] = sign;
    if (carry) out[o++] = '1';
    for (RZ_Int32 d = 0; d < intDigits; ++d) out[o++] = kept[d];
    if (precision > 0) {
        out[o++] = '.';
        for (RZ_Int32 d = 0; d < precision; ++d) out[o++] = kept[intDigits + d];
    }
    out[o] = 0;
    return true;
}

ScriptStr* RZ_Script_FormatValue(const RZ_Ucs2* format, const ScriptVar& value, bool* success) {
    *success = true;
    Output out;
    bool applied = false;
    bool ok = format != nullptr;
    for (const RZ_Ucs2* p = format; ok && *p;) {
        if (*p != '%') {
            ok = out.Put(*p++);
            continue;
        }
        if (p[1] == '%') {
            ok = out.Put('%');
            p += 2;
            continue;
        }
        RZ_Int32 width = 0, precision = 0, length = 0;
        RZ_Ucs2 type = 0;
        if (!RZ_Script_ParseFormatSpec(p + 1, &width, &precision, &type, &length)) {
            ok = false;
            break;
        }
        if (!applied) {
            ok = Apply(out, p + 1, length, width, precision, type, value);
            applied = true;
        }
        p += 1 + length;
    }
    if (!ok) {
        *success = false;
        return nullptr;
    }
    ScriptStr* s = str_new(static_cast<RZ_Uint32>(out.length), out.text);
    if (!s) *success = false;
    return s;
}
