/*
 * Makes the tagged values that scripts work on, converts them between types and translates numbers
 * and quoted literals from and to text. String values own their block, so copying duplicates it,
 * taking moves it and freeing releases it. Conversions report failure by returning false or null
 * and write their output only on success. The pop helpers take an argument off the evaluation
 * stack, convert it and release it, and they push an invalid value when that fails.
 */
#include "scr_val.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "rzx_math.h"
#include "rzx_mem_ujx.h"
#include "rzx_sprintf.h"
#include "rzx_string.h"
#include "scr_context.h"
#include "scr_str.h"

namespace {

// Tests use "less than" against this, so the largest single itself still passes.
constexpr double kFloatMax = 3.4028235e38;  // just above the largest single
// The smallest normal single, 2^-126 (1.1754944e-38).
constexpr float kFloatMinNormalF = std::numeric_limits<float>::min();
constexpr double kFloatMinNormal = kFloatMinNormalF;
// The text of a number fits a 16-character buffer.
constexpr int kNumberChars = 15;

// Copies the bit pattern through memcpy, as reading a float through an integer pointer would be
// undefined behaviour.
RZ_Uint32 Bits(float f) {
    RZ_Uint32 u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float FromBits(RZ_Uint32 u) {
    float f = 0;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Narrower than the "up to 0x20" test of the number parsers: only tab to carriage return and the
// space count.
bool IsWhite(RZ_Ucs2 c) { return (c >= 9 && c <= 13) || c == 32; }
bool IsDigit(RZ_Ucs2 c) { return c >= '0' && c <= '9'; }
bool IsOctal(RZ_Ucs2 c) { return c >= '0' && c <= '7'; }

// The -1 also covers the zero terminator, which is how an escape cut short by the end of the text
// is noticed.
int HexValue(RZ_Ucs2 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A script string of ASCII text.
ScriptStr* FromAscii(const char* text) {
    RZ_Ucs2 units[kNumberChars + 1];
    RZ_Uint32 n = 0;
    while (text[n] && n < kNumberChars) {
        units[n] = static_cast<RZ_Ucs2>(static_cast<unsigned char>(text[n]));
        ++n;
    }
    return str_new(n, units);
}

ScriptStr* FromUnits(const RZ_Ucs2* text) {
    RZ_Uint32 n = 0;
    while (text[n] && n < kNumberChars) ++n;
    return str_new(n, text);
}

// A value's string conversion, also for a string value with a null
// payload (a new string of length 0).
ScriptStr* StringOf(const ScriptVar& v) { return v.val.s ? str_dup(v.val.s) : str_empty(); }

// The fixed form of |x| below 1000000 with six decimals, trailing zeros
// removed but one: 9876.54 gives 9876.540039. The product of a single
// and 1000000 is exact in double, so the rounding sees the value itself.
ScriptStr* FixedText(float value) {
    const double x = value;
    // For 9876.54, stored as 9876.5400390625, this gives 9876540039, which splits into 9876 and
    // 540039.
    const double scaled = std::floor((x < 0 ? -x : x) * 1000000.0 + 0.5);
    auto micros = static_cast<RZ_Int64>(scaled);
    auto whole = static_cast<RZ_Int32>(micros / 1000000);
    auto fraction = static_cast<RZ_Int32>(micros % 1000000);
    char text[kNumberChars + 1];
    int n = 0;
    if (x < 0) text[n++] = '-';
    char digits[12];
    int d = 0;
    // Digits come out lowest first and are reversed when copied to text. The loop runs at least
    // once, so 0.5 gets its leading 0.
    do {
        digits[d++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (d) text[n++] = digits[--d];
    text[n++] = '.';
    int decimals = 6;
    // Stops at one decimal, so 3 becomes "3.0" and 0.5 goes from 500000 to 5 with one decimal.
    while (decimals > 1 && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    // Filled from the right over a fixed number of places, which keeps zeros behind the point:
    // 0.05 has fraction 5 and two decimals, written "05".
    for (int i = decimals - 1; i >= 0; --i) {
        text[n + i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    n += decimals;
    text[n] = 0;
    return FromAscii(text);
}

}  // namespace

// ---- Constructors ----

ScriptVar RZ_Script_Val_Int(RZ_Int32 value) {
    ScriptVar v{};
    v.val.i = value;
    v.type = VAL_TYPE_INT;
    return v;
}

ScriptVar RZ_Script_Val_Float(float value) {
    ScriptVar v{};
    // Clears the whole payload word, since the 32 bits of a float may fill only part of it.
    v.val.raw = 0;
    // Denormals and -0.0 become +0.0; NaN fails both tests and is kept.
    if (value > -kFloatMinNormalF && value < kFloatMinNormalF) value = 0.0f;
    v.val.f = Bits(value);
    v.type = VAL_TYPE_FLOAT;
    return v;
}

// An empty string needs no block and becomes a null payload. A failed copy gives an invalid value.
ScriptVar RZ_Script_Val_CopyString(const ScriptStr* s) {
    if (!s) return RZ_Script_Val_Invalid();
    if (s->length == 0) return RZ_Script_Val_EmptyString();
    ScriptStr* copy = str_dup(s);
    if (!copy) return RZ_Script_Val_Invalid();
    return RZ_Script_Val_TakeString(&copy);
}

// Ownership moves into the value, and the caller's pointer is set to null so that the block has
// one owner.
ScriptVar RZ_Script_Val_TakeString(ScriptStr** s) {
    if (!s || !*s) return RZ_Script_Val_Invalid();
    ScriptVar v{};
    v.val.raw = 0;
    v.val.s = *s;
    v.type = VAL_TYPE_STR;
    *s = nullptr;
    return v;
}

ScriptVar RZ_Script_Val_EmptyString() {
    ScriptVar v{};
    v.val.raw = 0;
    v.type = VAL_TYPE_STR;
    return v;
}

ScriptVar RZ_Script_Val_Bool(bool value) {
    ScriptVar v{};
    v.val.raw = 0;
    v.val.b = value ? 1 : 0;
    v.type = VAL_TYPE_BOOL;
    return v;
}

ScriptVar RZ_Script_Val_Invalid() {
    ScriptVar v{};
    v.val.raw = 0;
    v.type = VAL_TYPE_INVALID;
    return v;
}

// Marks a slot that holds nothing, which Free then leaves without releasing a string.
ScriptVar RZ_Script_Val_None() {
    ScriptVar v{};
    v.val.raw = 0;
    v.type = VAL_TYPE_UNINITIALIZED;
    return v;
}

// ---- Access, copy, release ----

RZ_Int32 RZ_Script_Val_GetInt(const ScriptVar& v) {
    if (v.type == VAL_TYPE_INT) return v.val.i;
    RZ_Script_SetError(SCR_ERR_BYTECODE);
    return 0;
}

float RZ_Script_Val_GetFloat(const ScriptVar& v) {
    if (v.type == VAL_TYPE_FLOAT) return FromBits(v.val.f);
    RZ_Script_SetError(SCR_ERR_BYTECODE);
    return 0.0f;
}

bool RZ_Script_Val_GetBool(const ScriptVar& v) {
    if (v.type == VAL_TYPE_BOOL) return (v.val.b & 0xFF) != 0;
    RZ_Script_SetError(SCR_ERR_BYTECODE);
    return false;
}

// The result is a new string that the caller must free, and the value keeps its own.
ScriptStr* RZ_Script_Val_GetString(const ScriptVar& v) {
    if (v.type == VAL_TYPE_STR) return StringOf(v);
    RZ_Script_SetError(SCR_ERR_BYTECODE);
    return nullptr;
}

// Strings are duplicated, so both values can be freed separately. An empty slot is copied as an
// invalid value.
ScriptVar RZ_Script_Val_Copy(const ScriptVar& v) {
    switch (v.type) {
        case VAL_TYPE_INT:
            return RZ_Script_Val_Int(v.val.i);
        case VAL_TYPE_BOOL:
            return RZ_Script_Val_Bool(v.val.b != 0);
        case VAL_TYPE_FLOAT:
            return RZ_Script_Val_Float(FromBits(v.val.f));
        case VAL_TYPE_STR:
            // The empty string stays the empty string, whatever its payload.
            return v.val.s ? RZ_Script_Val_CopyString(v.val.s) : RZ_Script_Val_EmptyString();
        default:
            return RZ_Script_Val_Invalid();
    }
}

// The type stays and only the payload is cleared, so a freed string value reads as the empty
// string afterwards.
void RZ_Script_Val_Free(ScriptVar* v) {
    if (!v) return;
    if (v->type == VAL_TYPE_STR) str_free(v->val.s);
    v->val.raw = 0;
}

// ---- Conversions ----

bool RZ_Script_Val_ToBool(const ScriptVar& v, bool* out) {
    switch (v.type) {
        case VAL_TYPE_INT:
            *out = v.val.i != 0;
            return true;
        case VAL_TYPE_FLOAT: {
            // Both comparisons are false for NaN, which therefore converts to false, as zero does.
            const float f = FromBits(v.val.f);
            *out = f < 0.0f || f > 0.0f;
            return true;
        }
        // Only the length counts: "0" and "false" are true, the empty string is false.
        case VAL_TYPE_STR:
            *out = !str_is_empty(v.val.s);
            return true;
        case VAL_TYPE_BOOL:
            *out = v.val.b != 0;
            return true;
        default:
            return false;
    }
}

// Floats are not cut down to integers but refused, along with invalid values.
bool RZ_Script_Val_ToInt(const ScriptVar& v, RZ_Int32* out) {
    switch (v.type) {
        case VAL_TYPE_INT:
            *out = v.val.i;
            return true;
        case VAL_TYPE_BOOL:
            *out = v.val.b != 0 ? 1 : 0;
            return true;
        case VAL_TYPE_STR: {
            if (!v.val.s) return false;
            RZ_Int32 n = 0;
            bool all = false;
            // The whole text must be a number: " 12 " converts, while "12px" parses as 12 but is
            // refused because text is left over.
            if (!RZ_Script_ParseInt(v.val.s, &n, &all) || !all) return false;
            *out = n;
            return true;
        }
        default:
            return false;
    }
}

bool RZ_Script_Val_ToFloat(const ScriptVar& v, float* out) {
    switch (v.type) {
        // A single holds 24 significant bits, so large integers are rounded: 16777217 becomes
        // 16777216.
        case VAL_TYPE_INT:
            *out = static_cast<float>(v.val.i);
            return true;
        case VAL_TYPE_FLOAT:
            *out = FromBits(v.val.f);
            return true;
        case VAL_TYPE_BOOL:
            *out = v.val.b != 0 ? 1.0f : 0.0f;
            return true;
        case VAL_TYPE_STR: {
            if (!v.val.s) return false;
            float f = 0;
            bool all = false;
            if (!RZ_Script_ParseFloat(v.val.s, &f, &all) || !all) return false;
            *out = f;
            return true;
        }
        default:
            return false;
    }
}

// On success the caller owns a new string, even when the value already was one.
bool RZ_Script_Val_ToString(const ScriptVar& v, ScriptStr** out) {
    ScriptStr* s = nullptr;
    switch (v.type) {
        case VAL_TYPE_INT:
            s = RZ_Script_IntToStr(v.val.i);
            break;
        case VAL_TYPE_FLOAT:
            s = RZ_Script_FloatToStr(FromBits(v.val.f));
            break;
        case VAL_TYPE_STR:
            s = StringOf(v);
            break;
        case VAL_TYPE_BOOL:
            s = RZ_Script_BoolToStr(v.val.b != 0);
            break;
        default:
            return false;
    }
    // Null here means a failed allocation or, for a float, a value that is not finite.
    if (!s) return false;
    *out = s;
    return true;
}

// Hands over a string value's own block without a copy and leaves the value as an empty slot, so
// freeing it later can't release the block a second time. Other types are converted and the value
// stays as it was.
bool RZ_Script_Val_MoveToString(ScriptVar* v, ScriptStr** out) {
    if (!v) return false;
    if (v->type != VAL_TYPE_STR) return RZ_Script_Val_ToString(*v, out);
    ScriptStr* s = v->val.s ? v->val.s : str_empty();
    if (!s) return false;
    *out = s;
    *v = RZ_Script_Val_None();
    return true;
}

RZ_Ucs2* RZ_Script_Val_ToUcs2(const ScriptVar& v) {
    ScriptStr* s = nullptr;
    if (!RZ_Script_Val_ToString(v, &s)) return nullptr;
    RZ_Ucs2* text = RZ_Script_StrToUcs2(s);
    str_free(s);
    return text;
}

// Text of nothing but white space gives an empty terminated string, so null still means failure.
RZ_Ucs2* RZ_Script_Val_ToTrimmedUcs2(const ScriptVar& v) {
    ScriptStr* s = nullptr;
    if (!RZ_Script_Val_ToString(v, &s)) return nullptr;
    const RZ_Ucs2* u = str_chars(s);
    RZ_Uint32 b = 0, e = str_length(s);
    while (b < e && IsWhite(u[b])) ++b;
    while (e > b && IsWhite(u[e - 1])) --e;
    RZ_Ucs2* text = RZ_Str_New(e - b);
    if (text) {
        if (e > b) RZ_Mem_Memcpy(text, u + b, sizeof(RZ_Ucs2) * (e - b));
        text[e - b] = 0;
    } else {
        RZ_Script_SetError(SCR_ERR_MEMORY);
    }
    str_free(s);
    return text;
}

// ---- Argument helpers ----

bool RZ_Script_PopString(RZ_Ucs2** out, bool trim) {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    RZ_Ucs2* text = nullptr;
    if (v.type != VAL_TYPE_INVALID) text = trim ? RZ_Script_Val_ToTrimmedUcs2(v) : RZ_Script_Val_ToUcs2(v);
    // The text is a separate copy, so the popped value can be released on both paths.
    RZ_Script_Val_Free(&v);
    if (!text) {
        RZ_Script_PushValue(RZ_Script_Val_Invalid());
        return false;
    }
    *out = text;
    return true;
}

// A null result means that the invalid value is already on the stack.
RZ_Ucs2* RZ_Script_PopTrimmedUcs2() {
    RZ_Ucs2* text = nullptr;
    return RZ_Script_PopString(&text, true) ? text : nullptr;
}

RZ_Ucs2* RZ_Script_PopUcs2() {
    RZ_Ucs2* text = nullptr;
    return RZ_Script_PopString(&text, false) ? text : nullptr;
}

// Follows the integer conversion, so a float argument fails just like unreadable text.
bool RZ_Script_PopInt(RZ_Int32* out) {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    RZ_Int32 n = 0;
    const bool ok = v.type != VAL_TYPE_INVALID && RZ_Script_Val_ToInt(v, &n);
    RZ_Script_Val_Free(&v);
    if (!ok) {
        RZ_Script_PushValue(RZ_Script_Val_Invalid());
        return false;
    }
    *out = n;
    return true;
}

// ---- Text helpers ----

RZ_Ucs2* RZ_Script_StrToUcs2(const ScriptStr* s) {
    const RZ_Uint32 n = str_length(s);
    RZ_Ucs2* text = RZ_Str_New(n);
    if (!text) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return nullptr;
    }
    if (n) RZ_Mem_Memcpy(text, str_chars(s), sizeof(RZ_Ucs2) * n);
    text[n] = 0;
    return text;
}

// A unit of 128 or more gives null without an error, while a failed allocation records one.
char* RZ_Script_StrToAscii(const ScriptStr* s) {
    const RZ_Uint32 n = str_length(s);
    const RZ_Ucs2* u = str_chars(s);
    for (RZ_Uint32 i = 0; i < n; ++i)
        if (u[i] >= 128) return nullptr;
    char* text = RZ_Str_AsciiNew(n);
    if (!text) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return nullptr;
    }
    for (RZ_Uint32 i = 0; i < n; ++i) text[i] = static_cast<char>(u[i]);
    text[n] = 0;
    return text;
}

// Reads a leading integer and says through consumeAll whether only blanks followed it. "12px"
// gives 12 with consumeAll false, and "px" fails and leaves result alone.
bool RZ_Script_ParseInt(const ScriptStr* s, RZ_Int32* result, bool* consumeAll) {
    *consumeAll = false;
    const RZ_Uint32 n = str_length(s);
    const RZ_Ucs2* u = str_chars(s);
    RZ_Uint32 i = 0;
    while (i < n && u[i] <= 0x20) ++i;
    if (i >= n) return false;
    bool negative = false;
    if (u[i] == '+' || u[i] == '-') {
        negative = u[i] == '-';
        ++i;
    }
    if (i >= n || !IsDigit(u[i])) return false;
    // The magnitude, held back at the first step beyond the integer range
    // (leading zeros do not count).
    RZ_Int64 magnitude = 0;
    for (; i < n && IsDigit(u[i]); ++i) {
        // For "99999999999" the value stops at 9999999999, and the remaining digits are read but
        // not added. It stays far below the 64-bit limit however long the text is.
        if (magnitude <= 2147483647) magnitude = magnitude * 10 + (u[i] - '0');
    }
    while (i < n && u[i] <= 0x20) ++i;
    if (magnitude > 2147483647) return false;
    *consumeAll = i >= n;
    *result = static_cast<RZ_Int32>(negative ? -magnitude : magnitude);
    return true;
}

// Reads sign, whole part, fraction and exponent in turn, then combines them in double. "-1.5e2x"
// gives -1, -0.5 and 2, so -150, with consumeAll false for the "x".
bool RZ_Script_ParseFloat(const ScriptStr* s, float* result, bool* consumeAll) {
    *consumeAll = false;
    const RZ_Uint32 n = str_length(s);
    const RZ_Ucs2* u = str_chars(s);
    RZ_Uint32 i = 0;
    while (i < n && u[i] <= 0x20) ++i;
    if (i >= n) return false;
    const RZ_Uint32 first = i;
    const RZ_Ucs2 c = u[i];
    if (c != '+' && c != '-' && c != '.' && !IsDigit(c)) return false;

    // Integer part.
    double sign = 1.0;
    double whole = 0.0;
    if (c == '+' || c == '-') {
        if (c == '-') sign = -1.0;
        ++i;
    }
    bool digits = false;
    for (; i < n && IsDigit(u[i]); ++i) {
        digits = true;
        // Once the whole part is out of range, further digits are skipped and the parse fails
        // below. A negative exponent can't rescue it: 1 with 39 zeros and "e-5" is refused.
        if (whole < kFloatMax) whole = whole * 10.0 + (u[i] - '0');
    }
    if (!(whole < kFloatMax)) return false;
    whole *= sign;

    // Fraction.
    float fraction = 0.0f;
    if (i < n && u[i] == '.') {
        ++i;
        float weight = 0.1f;
        for (; i < n && IsDigit(u[i]); ++i) {
            digits = true;
            // Digits too small to matter in a single are still read, so they don't count as
            // left-over text.
            if (weight >= kFloatMinNormalF) {
                fraction += static_cast<float>(u[i] - '0') * weight;
                weight *= 0.1f;
            }
        }
        // The fraction takes the sign as well, since it is added to a whole part that already has
        // it.
        fraction *= static_cast<float>(sign);
    }

    // Exponent.
    RZ_Int32 exponent = 0;
    if (i < n && (u[i] == 'e' || u[i] == 'E')) {
        ++i;
        // An "e" must be followed by an exponent: "1e" fails and does not stop in front of the
        // "e".
        if (i >= n) return false;
        bool negativeExponent = false;
        if (u[i] == '+' || u[i] == '-') {
            negativeExponent = u[i] == '-';
            ++i;
        }
        if (i >= n || !IsDigit(u[i])) return false;
        bool firstDigit = true;
        for (; i < n && IsDigit(u[i]); ++i) {
            // With "1e400" the exponent is 40 when the last digit comes, and the parse fails
            // there.
            if (!firstDigit && exponent > 38 && !negativeExponent) return false;
            // Stops growing above 75, so a long negative exponent can't overflow: "e-99999" is
            // held at 99.
            if (exponent >= 0 && exponent <= 75) exponent = exponent * 10 + (u[i] - '0');
            firstDigit = false;
        }
        if (negativeExponent) exponent = -exponent;
    }

    if (i - first == 1 && !IsDigit(u[first])) return false;
    // A number has a digit before or after its point: "-.", ".e5" and "-e5"
    // are none.
    if (!digits) return false;
    while (i < n && u[i] <= 0x20) ++i;
    *consumeAll = i >= n;

    // Too small an exponent is a success with value zero, as for "1e-80", while too large a one
    // fails.
    if (exponent < -74) {
        *result = 0.0f;
        return true;
    }
    if (exponent > 76) return false;
    // Double has room for the largest whole part times 10 to the 76th, so the range tests below
    // see a finite value.
    double power = 1.0;
    for (RZ_Int32 k = 0; k < exponent; ++k) power *= 10.0;
    for (RZ_Int32 k = 0; k > exponent; --k) power *= 0.1;
    const double r = (whole + static_cast<double>(fraction)) * power;
    const double magnitude = r < 0 ? -r : r;
    if (magnitude < kFloatMinNormal) {
        *result = 0.0f;
        return true;
    }
    // A value that passes rounds to a finite single, while "3.5e38" is refused.
    if (!(magnitude < kFloatMax)) return false;
    *result = static_cast<float>(r);
    return true;
}

ScriptStr* RZ_Script_IntToStr(RZ_Int32 value) {
    static const RZ_Ucs2 kFormat[] = {'%', 'd', 0};
    RZ_Ucs2 text[kNumberChars + 1];
    if (RZ_Str_Sprintf(text, kFormat, static_cast<int>(value)) < 0) return nullptr;
    return FromUnits(text);
}

ScriptStr* RZ_Script_FloatToStr(float value) {
    // No text for what no operation leaves behind.
    if (!std::isfinite(value)) return nullptr;
    const float magnitude = value < 0 ? -value : value;
    // Fixed form covers 0.0001 up to just below 1000000. Zero is below that range and takes the %g
    // form too.
    if (magnitude >= 0.0001f && magnitude < 1000000.0f) return FixedText(value);
    static const RZ_Ucs2 kFormat[] = {'%', 'g', 0};
    RZ_Ucs2 text[64];
    if (RZ_Str_Sprintf(text, kFormat, static_cast<double>(value)) < 0) return nullptr;
    return FromUnits(text);
}

ScriptStr* RZ_Script_BoolToStr(bool value) { return FromAscii(value ? "true" : "false"); }

// A zero unit also gives a string of length 1, because the length is stored and not searched for.
ScriptStr* RZ_Script_CharToStr(RZ_Ucs2 unit) { return str_new(1, &unit); }

// One leading plus is allowed but needs a digit behind it: "+12" passes, while "+", empty text and
// null fail.
bool RZ_Script_IsDigitString(const RZ_Ucs2* text) {
    if (!text) return false;
    if (*text == '+') ++text;
    if (!*text) return false;
    for (; *text; ++text)
        if (!IsDigit(*text)) return false;
    return true;
}

// Null and empty text pass here, unlike in the digit test above, and a plus sign is refused.
bool RZ_Script_IsDialString(const RZ_Ucs2* text) {
    if (!text) return true;
    for (; *text; ++text) {
        const RZ_Ucs2 c = *text;
        if (!(IsDigit(c) || c == '#' || c == '*' || c == ',' || (c >= 'A' && c <= 'D'))) return false;
    }
    return true;
}

namespace {

// One unit of a quoted literal at q, escapes decoded; q moves past it.
// False for a malformed escape.
bool LiteralUnit(const RZ_Ucs2*& q, RZ_Ucs2* unit) {
    if (*q != '\\') {
        *unit = *q++;
        return true;
    }
    const RZ_Ucs2 e = q[1];
    // A backslash right before the terminator fails before q moves, so nothing behind the end is
    // read.
    if (e == 0) return false;
    q += 2;
    switch (e) {
        case '\'':
        case '"':
        case '\\':
        case '/':
            *unit = e;
            return true;
        case 'b':
            *unit = 8;
            return true;
        case 'f':
            *unit = 12;
            return true;
        case 'n':
            *unit = 10;
            return true;
        case 'r':
            *unit = 13;
            return true;
        case 't':
            *unit = 9;
            return true;
        case 'x':
        case 'u': {
            // All 16 bits of a \u escape are kept.
            const int digits = e == 'x' ? 2 : 4;
            RZ_Uint32 code = 0;
            for (int k = 0; k < digits; ++k) {
                const int h = HexValue(q[k]);  // the terminator stops it
                if (h < 0) return false;
                // For \x41 the code goes from 4 to 4 * 16 + 1 = 65.
                code = code * 16 + static_cast<RZ_Uint32>(h);
            }
            q += digits;
            *unit = static_cast<RZ_Ucs2>(code);
            return true;
        }
        default: {
            if (!IsOctal(e)) return false;
            // A third digit only after 0 to 3, so the code stays below 256.
            RZ_Uint32 code = e - '0';
            const int most = e <= '3' ? 3 : 2;
            // For \101 the code goes 1, 8, 65. In \477 only two digits are used, giving 39, and
            // the last 7 is an ordinary character.
            for (int k = 1; k < most && IsOctal(*q); ++k, ++q) code = code * 8 + (*q - '0');
            *unit = static_cast<RZ_Ucs2>(code);
            return true;
        }
    }
}

}  // namespace

// Expects *pos at the opening quote and moves it behind the closing one on success. On failure it
// stays where it was. The other kind of quote is an ordinary character inside the literal.
RZ_Ucs2* RZ_Script_ReadStringLiteral(const RZ_Ucs2** pos) {
    if (!pos || !*pos) return nullptr;
    const RZ_Ucs2 quote = **pos;
    if (quote != '\'' && quote != '"') return nullptr;
    // Once to find the closing quote and the length, then again to write.
    RZ_Uint32 length = 0;
    const RZ_Ucs2* q = *pos + 1;
    RZ_Ucs2 unit = 0;
    while (*q != quote) {
        if (*q == 0) return nullptr;  // no closing quote
        // An escaped quote is consumed whole here, so the loop condition never takes it for the
        // closing one.
        if (!LiteralUnit(q, &unit)) return nullptr;
        // Longer than a script string can hold: malformed.
        if (++length > SCRIPT_STR_MAX_LENGTH) return nullptr;
    }
    RZ_Ucs2* out = RZ_Str_New(length);
    if (!out) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return nullptr;
    }
    q = *pos + 1;
    // The first pass has already accepted every escape, so the result needs no test, and the same
    // decoding yields exactly length units.
    for (RZ_Uint32 i = 0; i < length; ++i) LiteralUnit(q, &out[i]);
    out[length] = 0;
    *pos = q + 1;
    return out;
}
