// The WML input format read for the phone editor, and phone numbers
// cleaned for a call or a phonebook entry.
#include "rz_browser_appservices.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

bool IsDigit(RZ_Ucs2 c) { return c >= '0' && c <= '9'; }

bool IsFormatLetter(RZ_Ucs2 c) {
    switch (c) {
        case 'A': case 'a': case 'M': case 'm': case 'N': case 'n': case 'X': case 'x':
            return true;
        default:
            return false;
    }
}

bool IsLetter(RZ_Ucs2 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsEmpty(const RZ_Ucs2* s) { return !s || !*s; }

// Exact, case-sensitive match. A string shorter than `ascii` fails at its terminator, so nothing
// past its end is read, and the last test rejects a longer one. `s` must not be null.
bool Equals(const RZ_Ucs2* s, const char* ascii) {
    for (; *ascii; ++s, ++ascii)
        if (*s != static_cast<RZ_Ucs2>(*ascii)) return false;
    return *s == 0;
}

// Made only of pairs "*c" and "\c": any input fits.
bool IsFreeFormat(const RZ_Ucs2* f) {
    // Stepping by two is sound because a pair whose second character is missing fails first, so
    // the terminator is never jumped over. "*M" is free, "4N" is not.
    if (IsEmpty(f)) return true;
    for (const RZ_Ucs2* p = f; *p; p += 2)
        if ((*p != '*' && *p != '\\') || !p[1]) return false;
    return true;
}

// Only "*", digits and "N".
bool IsNumericFormat(const RZ_Ucs2* f) {
    // An empty string passes too, but the input analysis puts in a default format before it asks.
    for (const RZ_Ucs2* p = f; *p; ++p)
        if (*p != '*' && *p != 'N' && !IsDigit(*p)) return false;
    return true;
}

// The letter case the format fixes: 'M' upper, 'm' lower, 0 none.
RZ_Ucs2 FixedCase(const RZ_Ucs2* f) {
    // A leading "*M" or "*m" decides at once, whatever follows. Otherwise the letters must agree:
    // "3M" gives 'M', while "Mm", "MN" or an escape gives 0.
    if (f[0] == '*' && (f[1] == 'M' || f[1] == 'm')) return f[1];
    RZ_Ucs2 kind = 0;
    for (const RZ_Ucs2* p = f; *p; ++p) {
        if (*p == '*' || IsDigit(*p)) continue;
        if (*p != 'M' && *p != 'm') return 0;
        if (kind && kind != *p) return 0;
        kind = *p;
    }
    return kind;
}

bool HasStar(const RZ_Ucs2* f) {
    for (const RZ_Ucs2* p = f; *p; ++p)
        if (*p == '*') return true;
    return false;
}

// Positions a format without "*" describes.
std::uint32_t Positions(const RZ_Ucs2* f) {
    std::uint32_t n = 0;
    for (const RZ_Ucs2* p = f; *p; ++p) {
        // An escaped literal takes no position and a lone final backslash ends the count, so
        // "NN\-4N" gives 1 + 1 + 4 = 6.
        if (*p == '\\') {
            if (!p[1]) break;
            ++p;
        } else if (IsDigit(*p) && IsLetter(p[1])) {
            n += static_cast<std::uint32_t>(*p - '0');
            ++p;
        } else if (IsFormatLetter(*p)) {
            ++n;
        }
    }
    return n;
}

// Returns 0 for a character without a mask code; the translation relies on that to choose its
// fallback.
RZ_Ucs2 MaskOf(RZ_Ucs2 letter) {
    switch (letter) {
        case 'A': return RZ_BROWSER_MASK_UPPER_LETTER;
        case 'a': return RZ_BROWSER_MASK_LOWER_LETTER;
        case 'N': return RZ_BROWSER_MASK_DIGIT;
        case 'X': return RZ_BROWSER_MASK_UPPER_ANY;
        case 'x': return RZ_BROWSER_MASK_LOWER_ANY;
        case 'M': return RZ_BROWSER_MASK_UPPER_DEFAULT;
        case 'm': return RZ_BROWSER_MASK_LOWER_DEFAULT;
        case '*': return RZ_BROWSER_MASK_REPEAT;
        case 'n': return RZ_BROWSER_MASK_DIGIT_OR_SIGN;
        default: return 0;
    }
}

bool IsBlank(RZ_Ucs2 c) { return (c >= 9 && c <= 13) || c == 32; }

}  // namespace

RZ_Ucs2* RZ_Browser_TranslateMask(const RZ_Ucs2* format, std::uint32_t* lastCount) {
    if (lastCount) *lastCount = 0;
    static const RZ_Ucs2 kEmpty[] = {0};
    if (!format) format = kEmpty;
    // Each character gives one, an escape two, a digit before a letter as
    // many as it says.
    std::uint32_t length = 0;
    // This pass must size every case exactly as the writing pass below fills it, or the buffer
    // overflows. "2N\-A" needs 2 + 2 + 1 = 5 characters plus the terminator.
    for (const RZ_Ucs2* p = format; *p; ++p) {
        if (*p == '\\') {
            if (!p[1]) break;
            length += 2;
            ++p;
        } else if (IsDigit(*p) && IsLetter(p[1])) {
            length += static_cast<std::uint32_t>(*p - '0');
            ++p;
        } else {
            ++length;
        }
    }
    auto* mask = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((length + 1) * sizeof(RZ_Ucs2)));
    if (!mask) return nullptr;
    RZ_Ucs2* at = mask;
    for (const RZ_Ucs2* p = format; *p; ++p) {
        if (*p == '\\') {
            if (!p[1]) break;
            *at++ = RZ_BROWSER_MASK_ESCAPE;
            *at++ = *++p;
        } else if (IsDigit(*p) && IsLetter(p[1])) {
            const std::uint32_t count = static_cast<std::uint32_t>(*p - '0');
            const RZ_Ucs2 letter = MaskOf(p[1]);
            // A repeated letter that has no code becomes the upper-case default; unrepeated
            // characters without a code are copied as they are.
            const RZ_Ucs2 unit = letter ? letter : RZ_BROWSER_MASK_UPPER_DEFAULT;
            for (std::uint32_t k = 0; k < count; ++k) *at++ = unit;
            // Overwritten at each repeat, so "2N3A" leaves 3.
            if (lastCount) *lastCount = count;
            ++p;
        } else if (const RZ_Ucs2 unit = MaskOf(*p)) {
            *at++ = unit;
        } else {
            *at++ = *p;
        }
    }
    *at = 0;
    return mask;
}

// `q` and `out` must not be null. A mask left in `out` belongs to the caller.
bool RZ_Browser_AnalyseInput(const RZ_FBox_EditorRequest_t* q, RZ_Browser_InputAnalysis_t* out) {
    *out = {};
    const std::uint32_t password = q->password ? RZ_BROWSER_INPUT_PASSWORD : 0;
    std::uint32_t required = 0;
    // An explicit `emptyOk` outranks the format: exactly "false" makes input required, any other
    // value makes it optional. Only without it does the format decide, and then the request's own
    // format, before the default replaces it.
    if (q->emptyOk)
        required = Equals(q->emptyOk, "false") ? RZ_BROWSER_INPUT_REQUIRED : 0;
    else
        required = IsFreeFormat(q->format) ? 0 : RZ_BROWSER_INPUT_REQUIRED;
    static const RZ_Ucs2 kLower[] = {'*', 'm', 0};
    static const RZ_Ucs2 kUpper[] = {'*', 'M', 0};
    // Never empty from here on. A plain field without format or `emptyOk` gets "*M" and, unless
    // `numeric` is set, flags 1 + 32 = 33; a password field gets "*m" and 2 + 1 = 3.
    const RZ_Ucs2* format = IsEmpty(q->format) ? (password ? kLower : kUpper) : q->format;

    std::uint32_t mode = RZ_BROWSER_INPUT_MODE_DEFAULT;
    std::uint32_t upper = 0;
    // Tested before the letter case, so `numeric` wins over any format. "4N" without `emptyOk`
    // gives 16 + 8 = 24 with a mask, or as a password 16 + 2 + 4 = 22 without one.
    if (IsNumericFormat(format) || q->numeric) {
        mode = password ? RZ_BROWSER_INPUT_MODE_NUMERIC_PASSWORD : RZ_BROWSER_INPUT_MODE_MASK;
    } else if (const RZ_Ucs2 kind = FixedCase(format)) {
        if (kind == 'M') upper = RZ_BROWSER_INPUT_UPPER_CASE;
    } else {
        mode = RZ_BROWSER_INPUT_MODE_MASK;
    }
    std::uint32_t maxLength = q->maxChars;
    // Without a "*" the format itself bounds the input and replaces `maxChars`.
    if (!HasStar(format)) maxLength = Positions(format);
    // Clamped before the narrowing to 16 bits, which would otherwise wrap a large limit to a small
    // one.
    if (maxLength > 0xFFFF) maxLength = 0xFFFF;
    if (mode == RZ_BROWSER_INPUT_MODE_MASK) {
        out->mask = RZ_Browser_TranslateMask(format, nullptr);
        if (!out->mask) return false;
    }
    out->mode = mode;
    // The parts are distinct bits, so the sum equals their union.
    out->flags = required + password + mode + upper;
    out->maxLength = static_cast<std::uint16_t>(maxLength);
    return true;
}

RZ_Ucs2* RZ_Browser_CleanNumber(RZ_Ucs2* number) {
    if (!number) return nullptr;
    const std::uint32_t length = RZ_Str_StrlenWide(number);
    // No input character yields more than one output character, so the input's length is enough.
    auto* out = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((length + 1) * sizeof(RZ_Ucs2)));
    if (!out) {
        // The input is consumed on failure as well, so the caller must not use or free it after
        // any call.
        RZ_Mem_Free(number);
        return nullptr;
    }
    RZ_Ucs2* at = out;
    for (const RZ_Ucs2* p = number; *p; ++p) {
        const RZ_Ucs2 c = *p;
        if (IsBlank(c) || c == '(' || c == ')' || c == '-' || c == '.') continue;
        if (c == ',') {
            *at++ = 'p';
            // Three commas give one "p" and a fourth starts another. "(0)12-34,,5/6" becomes
            // "01234p5w6".
            for (int k = 0; k < 2 && p[1] == ','; ++k) ++p;
        } else if (c == '/') {
            *at++ = 'w';
        } else {
            *at++ = c;
        }
    }
    *at = 0;
    RZ_Mem_Free(number);
    return out;
}
