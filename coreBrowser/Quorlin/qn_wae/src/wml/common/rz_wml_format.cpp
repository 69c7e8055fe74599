// Input format masks: the well-formedness pass and the walk of a value
// along a mask.
#include "rz_wml_format.h"

#include "rz_unicode.h"

namespace {

// The eight format codes.
bool IsCode(RZ_Ucs2 c) {
    return c == 'A' || c == 'a' || c == 'N' || c == 'n' || c == 'X' || c == 'x' || c == 'M' || c == 'm';
}
// Zero is not a count, so a mask such as "0N" falls through to the refusal in
// RZ_Wml_IsValidFormat.
bool IsCount(RZ_Ucs2 c) { return c >= '1' && c <= '9'; }

bool In(const RZ_Object_Core_t& category, RZ_Ucs2 c) { return RZ_Unicode_Category_IsMember(&category, c); }

bool SymbolOrPunctuation(RZ_Ucs2 c) {
    return In(RZ_Unicode_SymbolCurrency, c) || In(RZ_Unicode_SymbolMath, c) || In(RZ_Unicode_SymbolModifier, c) ||
           In(RZ_Unicode_SymbolOther, c) || In(RZ_Unicode_PunctuationConnector, c) ||
           In(RZ_Unicode_PunctuationDash, c) || In(RZ_Unicode_PunctuationOpen, c) ||
           In(RZ_Unicode_PunctuationClose, c) || In(RZ_Unicode_PunctuationOther, c);
}

// Whether the character belongs to the class of the format code. The space
// is in no category used here, so only M and m take it.
bool Accepts(RZ_Ucs2 code, RZ_Ucs2 c) {
    const bool digit = In(RZ_Unicode_NumberDecimalDigit, c);
    // Digits are kept out of the common part, which is why A and a refuse "5" while X and x take
    // it.
    const bool common = In(RZ_Unicode_LetterModifier, c) || SymbolOrPunctuation(c);
    switch (code) {
        case 'A': return In(RZ_Unicode_LetterUppercase, c) || common;
        case 'a': return In(RZ_Unicode_LetterLowercase, c) || common;
        case 'N': return digit;
        case 'n': return SymbolOrPunctuation(c) || digit;
        case 'X': return In(RZ_Unicode_LetterUppercase, c) || common || digit;
        case 'x': return In(RZ_Unicode_LetterLowercase, c) || common || digit;
        case 'M':
        // Only control characters outside 9 to 13 are refused, so letters of either case, digits
        // and the space all pass.
        case 'm': return !(c <= 0x08 || (c >= 0x0E && c <= 0x1F));  // 9 to 13 are white space
        default: return false;
    }
}

RZ_Uint32 Length(const RZ_Ucs2* s) {
    RZ_Uint32 n = 0;
    while (s && s[n]) ++n;
    return n;
}

}  // namespace

RZ_Bool RZ_Wml_IsValidFormat(const RZ_Ucs2* mask) {
    if (!mask || !mask[0]) return true;
    // A "*" or count sets pending until its format code arrives. That code has to be the last
    // character of the mask.
    bool pending = false, star = false;
    for (const RZ_Ucs2* p = mask; *p; ++p) {
        const RZ_Ucs2 c = *p;
        if (c == '*' || IsCount(c)) {
            if (star || pending) return false;
            if (c == '*') star = true;
            pending = true;
        } else if (c == '\\') {
            // An escape may not follow a "*" or count, and a backslash at the very end has nothing
            // to escape. The escaped character is then skipped, so "\*" does not count as a star.
            if (pending || !p[1]) return false;
            ++p;
        } else if (IsCode(c)) {
            // "2N" ends here as well formed, "2NA" as ill formed.
            if (pending) return p[1] == 0;
        } else {
            return false;
        }
    }
    // Still pending means the mask ended on a "*" or count without its code, as in "N3".
    return !pending;
}

RZ_Bool RZ_Wml_ValidateInput(const RZ_Ucs2* value, const RZ_Ucs2* mask, RZ_Uint32 emptyOk, RZ_Bool partial,
                             RZ_Uint32 publicId) {
    const RZ_Uint32 valueLength = Length(value);
    // An explicit emptyok decides for an empty value before the mask is looked at, so it also
    // holds with no mask.
    if (valueLength == 0) {
        if (emptyOk == 1) return true;
        if (emptyOk == 2) return false;
    }
    const RZ_Uint32 maskLength = Length(mask);
    if (maskLength == 0) return true;
    if (!RZ_Wml_IsValidFormat(mask)) return true;
    // With emptyok unset, an empty value passes only a mask that is just "*" and a code. "3N"
    // refuses it.
    if (valueLength == 0) return maskLength == 2 && mask[0] == '*' && IsCode(mask[1]);
    // The most characters a mask without "*" can take: one per code or
    // escape, n for a count entry.
    bool hasStar = false;
    RZ_Uint32 capacity = 0;
    // For the mask "NN\-3N" this adds 1, 1, 1 and 3, giving a capacity of 6. The extra step of i
    // skips the escaped character or the counted code, so neither is read as an entry of its own.
    for (RZ_Uint32 i = 0; i < maskLength; ++i) {
        if (mask[i] == '*') hasStar = true;
        if (mask[i] == '\\') {
            ++capacity;
            ++i;
        } else if (IsCount(mask[i])) {
            capacity += static_cast<RZ_Uint32>(mask[i] - '0');
            ++i;
        } else if (IsCode(mask[i])) {
            ++capacity;
        }
    }
    if (!partial && !hasStar && (publicId == 2 || publicId == 4) && valueLength > capacity) return false;
    RZ_Uint32 m = 0, v = 0;
    bool failed = false, done = false;
    // Each turn takes one mask entry and then checks whether the value is used up. The walk goes
    // on only while characters are left, so value[v] is a real character at the top of every turn.
    while (m < maskLength && !failed && !done) {
        const RZ_Ucs2 c = mask[m];
        if (IsCode(c)) {
            if (Accepts(c, value[v])) {
                ++m;
                ++v;
            } else {
                failed = true;
            }
        } else if (c == '*') {
            const RZ_Ucs2 f = mask[m + 1];
            // The "*" entry is last in a well-formed mask, so it must take all the rest of the
            // value and settles the result.
            for (; v < valueLength; ++v)
                if (!Accepts(f, value[v])) failed = true;
            done = !failed;
        } else if (IsCount(c)) {
            const RZ_Ucs2 f = mask[m + 1];
            RZ_Uint32 n = static_cast<RZ_Uint32>(c - '0');
            // A count is an upper limit: "3N" with "12" checks two characters and passes. With
            // "1234" it takes three, and the fourth is refused further down.
            if (n > valueLength - v) n = valueLength - v;
            for (RZ_Uint32 k = 0; k < n; ++k)
                if (!Accepts(f, value[v + k])) failed = true;
            if (!failed) {
                m += 2;
                v += n;
            }
        } else if (c == '\\') {
            failed = value[v] != mask[m + 1];
            m += 2;
            ++v;
        } else {
            failed = true;
        }
        if (failed || done) break;
        if (v >= valueLength) {
            // The value is used up: what is left of the mask must be able to
            // take nothing (a "*" entry, a count entry) or, with `partial`,
            // may wait for more.
            RZ_Uint32 stars = 0;
            while (m < maskLength && mask[m] == '*') {
                ++m;
                ++stars;
            }
            if (stars > 0) {
                // The mask "N*N" with "1" gets here with only the final code left, which may take
                // nothing.
                if (maskLength - m == 1 && IsCode(mask[m]))
                    done = true;
                else
                    failed = true;
                break;
            }
            // Either the mask ended together with the value, or a count entry is left that may
            // take nothing, as in "N3N" with "1".
            if (m >= maskLength || IsCount(mask[m])) {
                done = true;
                break;
            }
            // A plain code or an escape still needs a character: "NN" with "1" passes only as a
            // partial value.
            if (partial)
                done = true;
            else
                failed = true;
            break;
        }
        // The mask is used up while characters remain, as with "N" and "12".
        if (m >= maskLength) failed = true;
    }
    if (!done && !failed && v < valueLength) failed = true;
    return !failed;
}
