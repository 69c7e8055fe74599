/*
 * Changes the letter case of UCS-2 text by table lookup alone, with no locale involved. Regular
 * alphabets are kept as lower-case ranges with a fixed distance to their capitals, irregular
 * letters as pairs in two sorted tables; the character lookups try the ranges first and the pairs
 * second. The converting and counting loops build on these lookups and carry the previous source
 * character along, which capitalising needs. The string functions at the end convert into a
 * scratch buffer and copy it back only after a successful conversion.
 */
#include "ucs2_transformation_ujx.h"

#include "rzx_string.h"

namespace {

// Lower-case ranges: kind 0 every code point, 1 the odd ones, 2 the even
// ones; the upper-case partner of c is c + delta.
struct CaseRange {
    RZ_Uint16 first;
    RZ_Uint16 last;
    RZ_Uint8 kind;
    RZ_Int8 delta;
};

// Must stay sorted by first, since both lookups stop at the first range that starts beyond the
// character. The gap between 0x00F6 and 0x00F8 leaves out the division sign 0x00F7 and, 32 lower,
// the multiplication sign 0x00D7.
constexpr CaseRange kRanges[] = {
    {0x0061, 0x007A, 0, -32}, {0x00E0, 0x00F6, 0, -32}, {0x00F8, 0x00FE, 0, -32}, {0x0101, 0x012F, 1, -1},
    {0x0133, 0x0137, 1, -1},  {0x013A, 0x0148, 2, -1},  {0x014B, 0x0177, 1, -1},  {0x017A, 0x017E, 2, -1},
    {0x0183, 0x0185, 1, -1},  {0x01A1, 0x01A5, 1, -1},  {0x01B4, 0x01B6, 2, -1},  {0x01CE, 0x01DC, 2, -1},
    {0x01DF, 0x01EF, 1, -1},  {0x01F9, 0x021F, 1, -1},  {0x0223, 0x0233, 1, -1},  {0x1E01, 0x1E95, 1, -1},
    {0x1EA1, 0x1EF9, 1, -1},  {0xFF41, 0xFF5A, 0, -32},
};

struct CaseException {
    RZ_Uint16 source;
    RZ_Uint16 target;
};

constexpr CaseException kToUpper[] = {
    {0x00FF, 0x0178}, {0x0131, 0x0049}, {0x017F, 0x0053}, {0x0188, 0x0187}, {0x018C, 0x018B}, {0x0192, 0x0191},
    {0x0195, 0x01F6}, {0x0199, 0x0198}, {0x01A8, 0x01A7}, {0x01AD, 0x01AC}, {0x01B0, 0x01AF}, {0x01B9, 0x01B8},
    {0x01BD, 0x01BC}, {0x01BF, 0x01F7}, {0x01C6, 0x01C4}, {0x01C9, 0x01C7}, {0x01CC, 0x01CA}, {0x01DD, 0x018E},
    {0x01F3, 0x01F1}, {0x01F5, 0x01F4}, {0x0253, 0x0181}, {0x0254, 0x0186}, {0x0256, 0x0189}, {0x0257, 0x018A},
    {0x0259, 0x018F}, {0x025B, 0x0190}, {0x0260, 0x0193}, {0x0263, 0x0194}, {0x0268, 0x0197}, {0x0269, 0x0196},
    {0x026F, 0x019C}, {0x0272, 0x019D}, {0x0275, 0x019F}, {0x0280, 0x01A6}, {0x0283, 0x01A9}, {0x0288, 0x01AE},
    {0x028A, 0x01B1}, {0x028B, 0x01B2}, {0x0292, 0x01B7}, {0x1E9B, 0x1E60},
};

// Sorted by source too, and not the exact inverse of kToUpper: the Kelvin sign 0x212A becomes k,
// whose capital is the ordinary K.
constexpr CaseException kToLower[] = {
    {0x0130, 0x0069}, {0x0178, 0x00FF}, {0x0179, 0x017A}, {0x0181, 0x0253}, {0x0186, 0x0254}, {0x0187, 0x0188},
    {0x0189, 0x0256}, {0x018A, 0x0257}, {0x018B, 0x018C}, {0x018E, 0x01DD}, {0x018F, 0x0259}, {0x0190, 0x025B},
    {0x0191, 0x0192}, {0x0193, 0x0260}, {0x0194, 0x0263}, {0x0196, 0x0269}, {0x0197, 0x0268}, {0x0198, 0x0199},
    {0x019C, 0x026F}, {0x019D, 0x0272}, {0x019F, 0x0275}, {0x01A6, 0x0280}, {0x01A7, 0x01A8}, {0x01A9, 0x0283},
    {0x01AC, 0x01AD}, {0x01AE, 0x0288}, {0x01AF, 0x01B0}, {0x01B1, 0x028A}, {0x01B2, 0x028B}, {0x01B7, 0x0292},
    {0x01B8, 0x01B9}, {0x01BC, 0x01BD}, {0x01C4, 0x01C6}, {0x01C7, 0x01C9}, {0x01CA, 0x01CC}, {0x01F1, 0x01F3},
    {0x01F4, 0x01F5}, {0x01F6, 0x0195}, {0x01F7, 0x01BF}, {0x212A, 0x006B}, {0x212B, 0x00E5},
};

template <std::size_t N>
bool FindException(const CaseException (&table)[N], RZ_Ucs2 c, RZ_Ucs2* out) {
    for (const CaseException& e : table) {
        // The table is sorted, so a larger source means that c has no entry.
        if (e.source > c) return false;
        if (e.source == c) {
            *out = e.target;
            return true;
        }
    }
    return false;
}

// Tells by parity whether c is on the wanted side of its range. In 0x0101 to 0x012F (kind 1) the
// letter 0x0101 passes as lower case and 0x0100 as upper case, while 0x0101 fails on the upper
// side.
bool Admits(RZ_Uint8 kind, RZ_Uint32 c, bool lowerSide) {
    if (kind == 0) return true;
    const bool odd = (c & 1) != 0;
    // Upper partners of odd lower-case letters are even, and the reverse.
    if (lowerSide) return kind == 1 ? odd : !odd;
    return kind == 1 ? !odd : odd;
}

bool IsCased(RZ_Ucs2 c) {
    RZ_Ucs2 partner;
    return RZ_Case_ToUpperChar(c, &partner) || RZ_Case_ToLowerChar(c, &partner);
}

}  // namespace

bool RZ_Case_ToUpperChar(RZ_Ucs2 c, RZ_Ucs2* out) {
    RZ_ASSERT(out);
    for (const CaseRange& r : kRanges) {
        if (r.first > c) break;
        if (c <= r.last) {
            if (Admits(r.kind, c, true)) {
                *out = static_cast<RZ_Ucs2>(c + r.delta);
                return true;
            }
            // Ranges do not overlap, so no later one can hold c once the parity is wrong; only the
            // pairs are left to try.
            break;
        }
    }
    return FindException(kToUpper, c, out);
}

bool RZ_Case_ToLowerChar(RZ_Ucs2 c, RZ_Ucs2* out) {
    RZ_ASSERT(out);
    for (const CaseRange& r : kRanges) {
        // Moves the range to its capitals: 0x0061 to 0x007A with delta -32 becomes 0x0041 to
        // 0x005A, so A (0x0041) is found here and subtracting the delta gives a (0x0061).
        const RZ_Int32 first = r.first + r.delta;
        const RZ_Int32 last = r.last + r.delta;
        if (first > c) break;
        if (c <= last) {
            if (Admits(r.kind, c, false)) {
                *out = static_cast<RZ_Ucs2>(c - r.delta);
                return true;
            }
            break;
        }
    }
    return FindException(kToLower, c, out);
}

// A character without a partner, or an unknown mode, comes back unchanged. Capitalising raises a
// letter that follows an uncased character and lowers one that follows a cased one, so "heLLO
// wORLD" becomes "Hello World"; a previous of 0 marks the start of the text.
RZ_Ucs2 RZ_Case_TransformChar(RZ_Ucs2 c, int mode, RZ_Ucs2 previous) {
    RZ_Ucs2 partner = c;
    switch (mode) {
        case RZ_CASE_LOWER:
            return RZ_Case_ToLowerChar(c, &partner) ? partner : c;
        case RZ_CASE_UPPER:
            return RZ_Case_ToUpperChar(c, &partner) ? partner : c;
        case RZ_CASE_CAPITALIZE:
            return RZ_Case_TransformChar(c, IsCased(previous) ? RZ_CASE_LOWER : RZ_CASE_UPPER, 0);
        default:
            return c;
    }
}

// A character is in a case when converting to that case finds no partner for it, so digits and
// signs count as both lower and upper case. RZ_CASE_CASED is the stricter question, whether there
// is a partner at all.
bool RZ_Case_IsInCase(RZ_Ucs2 c, int mode, RZ_Ucs2 previous) {
    RZ_Ucs2 partner;
    switch (mode) {
        case RZ_CASE_LOWER:
            return !RZ_Case_ToLowerChar(c, &partner);
        case RZ_CASE_UPPER:
            return !RZ_Case_ToUpperChar(c, &partner);
        case RZ_CASE_CAPITALIZE:
            return RZ_Case_IsInCase(c, IsCased(previous) ? RZ_CASE_LOWER : RZ_CASE_UPPER, 0);
        case RZ_CASE_CASED:
            return IsCased(c);
        default:
            return true;
    }
}

// The capacity is room on entry, terminator included, and the length written on success.
// Converting "ab" needs a capacity of 3 and leaves 2 there; with 2 it returns -1, the capacity is
// unchanged and the destination has no terminator.
int RZ_Case_Transform(const RZ_Ucs2* source, RZ_Ucs2* destination, int count, int* capacity, int mode) {
    if (!source || !destination || !capacity) return -2;
    int changed = 0;
    int i = 0;
    RZ_Ucs2 previous = 0;
    for (; i < count && source[i]; ++i) {
        if (i >= *capacity) return -1;
        const RZ_Ucs2 converted = RZ_Case_TransformChar(source[i], mode, previous);
        if (converted != source[i]) ++changed;
        destination[i] = converted;
        // The source character is kept, not the converted one, so that RZ_Case_Count sees the same
        // word boundaries in the same text.
        previous = source[i];
    }
    if (i >= *capacity) return -1;  // no room for the terminator
    destination[i] = 0;
    *capacity = i;
    return changed;
}

int RZ_Case_TransformLower(const RZ_Ucs2* s, RZ_Ucs2* d, int count, int* capacity) {
    return RZ_Case_Transform(s, d, count, capacity, RZ_CASE_LOWER);
}

int RZ_Case_TransformUpper(const RZ_Ucs2* s, RZ_Ucs2* d, int count, int* capacity) {
    return RZ_Case_Transform(s, d, count, capacity, RZ_CASE_UPPER);
}

int RZ_Case_TransformCapitalize(const RZ_Ucs2* s, RZ_Ucs2* d, int count, int* capacity) {
    return RZ_Case_Transform(s, d, count, capacity, RZ_CASE_CAPITALIZE);
}

// Counts the characters already in the given case, not those to change: for "A1b" the upper-case
// count is 2, the A and the digit.
int RZ_Case_Count(const RZ_Ucs2* string, int count, int mode) {
    if (!string) return -2;
    int n = 0;
    RZ_Ucs2 previous = 0;
    for (int i = 0; i < count && string[i]; ++i) {
        if (RZ_Case_IsInCase(string[i], mode, previous)) ++n;
        previous = string[i];
    }
    return n;
}

int RZ_Case_CountLower(const RZ_Ucs2* s, int count) { return RZ_Case_Count(s, count, RZ_CASE_LOWER); }
int RZ_Case_CountUpper(const RZ_Ucs2* s, int count) { return RZ_Case_Count(s, count, RZ_CASE_UPPER); }
int RZ_Case_CountCapitalized(const RZ_Ucs2* s, int count) { return RZ_Case_Count(s, count, RZ_CASE_CAPITALIZE); }

RZ_Status_t RZ_Ucs2_Transform(RZ_Ucs2** ppStr, int transformation) {
    RZ_ASSERT(ppStr && *ppStr);
    const RZ_Uint32 n = RZ_Str_StrlenWide(*ppStr);
    // Keeps the doubled size below at 65534 or less.
    if (n >= 32768) return RZ_STAT_FAILURE;
    RZ_Ucs2* scratch = RZ_Str_New(2 * n);
    if (!scratch) return RZ_STAT_OUT_OF_MEMORY;
    int capacity = static_cast<int>(2 * n);
    // Stays -1 for an unknown transformation, which then ends as a failure with the scratch buffer
    // still released.
    int result = -1;
    switch (transformation) {
        case RZ_UCS2_TO_UPPER:
            result = RZ_Case_TransformUpper(*ppStr, scratch, static_cast<int>(n), &capacity);
            break;
        case RZ_UCS2_TO_LOWER:
            result = RZ_Case_TransformLower(*ppStr, scratch, static_cast<int>(n), &capacity);
            break;
        case RZ_UCS2_CAPITALIZE:
            result = RZ_Case_TransformCapitalize(*ppStr, scratch, static_cast<int>(n), &capacity);
            break;
        default:
            RZ_ASSERT(false);
    }
    RZ_Status_t status = RZ_STAT_FAILURE;
    if (result >= 0) {
        // One code unit gives one code unit, so the result fits the caller's buffer exactly and
        // the pointer in ppStr stays the same. After a failure the text is untouched.
        RZ_Str_Strcpy(*ppStr, scratch);
        status = RZ_STAT_SUCCESS;
    }
    RZ_Str_Delete(scratch);
    return status;
}

RZ_Status_t RZ_Ucs2_ToUpperString(RZ_Ucs2** ppStr) { return RZ_Ucs2_Transform(ppStr, RZ_UCS2_TO_UPPER); }
RZ_Status_t RZ_Ucs2_ToLowerString(RZ_Ucs2** ppStr) { return RZ_Ucs2_Transform(ppStr, RZ_UCS2_TO_LOWER); }
RZ_Status_t RZ_Ucs2_CapitalizeString(RZ_Ucs2** ppStr) { return RZ_Ucs2_Transform(ppStr, RZ_UCS2_CAPITALIZE); }
