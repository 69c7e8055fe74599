/*
 * Implements the string primitives for zero-terminated UCS-2 text, with a smaller set for 8-bit
 * text. New UCS-2 strings come from Allocate, which caps the length, and are then filled; null
 * means no memory, a string too long or a refused range. UCS-2 comparison, integer parsing and
 * digit writing each rest on one shared helper, which the public functions call with different
 * switches. Functions that write to a caller's buffer check no size, so the caller must supply the
 * room, terminator included.
 */
#include "rzx_string.h"

#include "rzx_math.h"
#include "rzx_mem_ujx.h"
#include "rzx_memseg_ujx.h"

namespace {

// Sign-extends on purpose of the cast: the byte 0xE9 becomes 0xFFE9, not 0x00E9. Comparison with
// 8-bit text and conversion from it both use this, so they agree with each other.
RZ_Ucs2 Widen(char c) { return static_cast<RZ_Ucs2>(static_cast<signed char>(c)); }

RZ_Ucs2 AsciiUpper(RZ_Ucs2 c) { return (c >= 'a' && c <= 'z') ? static_cast<RZ_Ucs2>(c - 32) : c; }

// Room for n characters and the terminator, from the heap (sid 0 through the
// heap allocator directly) or a memory segment; null beyond 65,535.
RZ_Ucs2* Allocate(RZ_Uint64 n, bool segment, RZ_Uint32 sid) {
    // The length arrives in 64 bits so that the sum of two string lengths cannot wrap round and
    // slip under the limit.
    if (n > RZ_STR_MAX_LENGTH) return nullptr;
    const std::size_t bytes = (static_cast<std::size_t>(n) + 1) * sizeof(RZ_Ucs2);
    return static_cast<RZ_Ucs2*>(segment ? RZ_MemSeg_Malloc(bytes, sid) : RZ_Mem_Malloc(bytes));
}

RZ_Ucs2* CopyOf(const RZ_Ucs2* source, RZ_Uint32 length, RZ_Ucs2* destination) {
    // Taking a null destination lets callers pass the result of Allocate straight in and return
    // whatever comes out.
    if (!destination) return nullptr;
    for (RZ_Uint32 i = 0; i < length; ++i) destination[i] = source[i];
    destination[length] = 0;
    return destination;
}

RZ_Ucs2* SubstrIn(const RZ_Ucs2* string, RZ_Uint32 start, RZ_Uint32 len, bool segment, RZ_Uint32 sid) {
    RZ_ASSERT(string);
    // The sum is made in 64 bits, so a huge start or len cannot wrap into range. A start equal to
    // the length with len 0 is valid and gives an empty string.
    if (!RZ_CHECK(static_cast<RZ_Uint64>(start) + len <= RZ_Str_StrlenWide(string))) return nullptr;
    return CopyOf(string + start, len, Allocate(len, segment, sid));
}

// Compare loops; `fold` folds ASCII letters to upper case.
template <class Right>
int Compare(const RZ_Ucs2* a, const Right* b, RZ_Uint64 count, bool fold, bool firstAlways) {
    for (RZ_Uint64 i = 0;; ++i) {
        // With firstAlways the first pair is compared even when count is 0: "a" against "b" then
        // gives -1, where the plain form gives 0.
        if (i >= count && !(firstAlways && i == 0)) return 0;
        RZ_Ucs2 x = a[i];
        RZ_Ucs2 y;
        if constexpr (sizeof(Right) == 1)
            y = Widen(b[i]);
        else
            y = b[i];
        if (fold) {
            x = AsciiUpper(x);
            y = AsciiUpper(y);
        }
        // The result is the difference of the code units, not just -1, 0 or 1. A shorter string
        // ends here too, since its terminator differs from the other's character.
        if (x != y) return static_cast<int>(x) - static_cast<int>(y);
        if (x == 0) return 0;
    }
}

constexpr RZ_Uint64 kUnbounded = ~static_cast<RZ_Uint64>(0);

// The integer parser behind Strtol and Strtoul. The overflow test is exact:
// a value that leaves the signed 32-bit range (down to -2^31 with a minus
// sign) ends the parse.
RZ_Int32 ParseInteger(const RZ_Ucs2* p, const RZ_Ucs2** endPtr, int base, bool minusAllowed) {
    while (RZ_Str_Isspace(*p)) ++p;
    if (*p == '+') ++p;
    bool negative = false;
    // When minus is not allowed the sign is left unread, so "-5" parses as 0 with the end at the
    // '-'.
    if (minusAllowed && *p == '-') {
        negative = true;
        ++p;
    }
    const RZ_Int64 limit = negative ? 2147483648LL : 2147483647LL;
    RZ_Int64 value = 0;
    int digit = 0;
    for (;;) {
        // Adds the digit found in the previous round, so the range is tested before another is
        // read. For "42" the value goes 0, 4, 42. As the value is at most 2^31 before the
        // multiplication, 64 bits hold the product.
        value = value * base + digit;
        if (value > limit) {
            // A null end is the only sign of overflow, as 0 is also a proper result. "2147483648"
            // ends here, but "-2147483648" passes.
            if (endPtr) *endPtr = nullptr;
            return 0;
        }
        const RZ_Ucs2 c = *p;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
            ++p;
        } else if (base > 10 && RZ_Str_Isalpha(c)) {
            // 'A' is 65, so taking away 55 makes it 10, and 'Z' becomes 35.
            digit = AsciiUpper(c) - 55;
            ++p;
        } else {
            // A character that is no digit gets the value base, which ends the loop without moving
            // p.
            digit = base;
        }
        if (digit >= base) break;
    }
    if (endPtr) *endPtr = p;
    // The negation is made in 64 bits, where 2147483648 can still be represented.
    return static_cast<RZ_Int32>(negative ? -value : value);
}

// Digits of a non-negative magnitude, written backwards from `end`.
template <class Char>
Char* WriteDigits(RZ_Uint32 magnitude, Char* buffer, int base) {
    // The digits are counted first so that the text can start at the front of the buffer and be
    // filled from the right. 255 in base 16 divides once to 15, so there are two digits, "ff";
    // zero still gets one digit.
    int digits = 1;
    for (RZ_Uint32 v = magnitude / base; v; v /= base) ++digits;
    buffer[digits] = 0;
    for (int i = digits - 1; i >= 0; --i) {
        const RZ_Uint32 d = magnitude % base;
        buffer[i] = static_cast<Char>(d < 10 ? '0' + d : 'a' + (d - 10));
        magnitude /= base;
    }
    return buffer;
}

template <class Char>
Char* SignedToText(RZ_Int32 value, Char* buffer, int base) {
    RZ_ASSERT(buffer && base >= 2 && base <= 36);
    if (value < 0) {
        buffer[0] = '-';
        // Unsigned subtraction gives the magnitude of the lowest value too: -2147483648 becomes
        // 2147483648, which a signed negation could not hold.
        WriteDigits(0u - static_cast<RZ_Uint32>(value), buffer + 1, base);
        return buffer;
    }
    WriteDigits(static_cast<RZ_Uint32>(value), buffer, base);
    return buffer;
}

// RZ_Str_Hash picks entries by four bits at a time, so a change to an entry or to the order
// changes the hashes.
constexpr RZ_Uint32 kHashTable[16] = {0x14FDDB16, 0x441E357C, 0x71036490, 0xC5428810, 0xBF776505, 0x7D781343,
                                      0x9D949D3A, 0x846D619D, 0x8E53570C, 0x494C0336, 0x1F30DB1B, 0xCB5F2D5F,
                                      0x38692DEB, 0x51202F39, 0x75CD2E06, 0x7678235A};

bool IsDigit(RZ_Ucs2 c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- Allocation, copy and release ----

RZ_Ucs2* RZ_Str_New(RZ_Uint32 n) {
    RZ_Ucs2* s = Allocate(n, false, 0);
    // Only the first unit is set, which makes an empty string with room for n characters.
    if (s) s[0] = 0;
    return s;
}

RZ_Ucs2* RZ_Str_Strdup(const RZ_Ucs2* string) {
    RZ_ASSERT(string);
    const RZ_Uint32 length = RZ_Str_StrlenWide(string);
    return CopyOf(string, length, Allocate(length, false, 0));
}

RZ_Ucs2* RZ_Str_Newcat(const RZ_Ucs2* string1, const RZ_Ucs2* string2) {
    RZ_ASSERT(string1 && string2);
    const RZ_Uint32 length1 = RZ_Str_StrlenWide(string1);
    const RZ_Uint32 length2 = RZ_Str_StrlenWide(string2);
    RZ_Ucs2* s = Allocate(static_cast<RZ_Uint64>(length1) + length2, false, 0);
    if (!s) return nullptr;
    CopyOf(string1, length1, s);
    // The second copy begins on the terminator of the first and writes the final one.
    CopyOf(string2, length2, s + length1);
    return s;
}

RZ_Ucs2* RZ_Str_SegNew(RZ_Uint32 n, RZ_Uint32 sid) {
    RZ_Ucs2* s = Allocate(n, true, sid);
    if (s) s[0] = 0;
    return s;
}

RZ_Ucs2* RZ_Str_SegNewcpy(const RZ_Ucs2* string, RZ_Uint32 sid) {
    RZ_ASSERT(string);
    const RZ_Uint32 length = RZ_Str_StrlenWide(string);
    return CopyOf(string, length, Allocate(length, true, sid));
}

RZ_Ucs2* RZ_Str_Substr(const RZ_Ucs2* string, RZ_Uint32 start, RZ_Uint32 len) {
    return SubstrIn(string, start, len, false, 0);
}

RZ_Ucs2* RZ_Str_SegSubstr(const RZ_Ucs2* string, RZ_Uint32 start, RZ_Uint32 len, RZ_Uint32 sid) {
    return SubstrIn(string, start, len, true, sid);
}

RZ_Ucs2* RZ_Str_SubstrToChar(const RZ_Ucs2* string, char c) {
    RZ_ASSERT(string);
    // Searching for character 0 finds the terminator, so the whole string is copied; a character
    // that does not occur gives null.
    const RZ_Ucs2* at = RZ_Str_Strchr(string, Widen(c));
    if (!at) return nullptr;
    return RZ_Str_Substr(string, 0, static_cast<RZ_Uint32>(at - string));
}

void RZ_Str_Delete(RZ_Ucs2* string) { RZ_Mem_Free(string); }

RZ_Ucs2* RZ_Str_Strcpy(RZ_Ucs2* destination, const RZ_Ucs2* source) {
    RZ_ASSERT(destination && source);
    RZ_Ucs2* d = destination;
    // The terminator is copied by the condition itself, before the loop ends.
    while ((*d++ = *source++) != 0) {
    }
    return destination;
}

RZ_Ucs2* RZ_Str_Strncpy(RZ_Ucs2* destination, const RZ_Ucs2* source, RZ_Uint32 count) {
    RZ_ASSERT(destination && source);
    RZ_Uint32 i = 0;
    for (; i < count && source[i]; ++i) destination[i] = source[i];
    // Exactly count units are written: "ab" with count 4 becomes 'a', 'b', 0, 0. A source of count
    // characters or more leaves no terminator, and the caller must add one at the returned
    // position if needed.
    for (; i < count; ++i) destination[i] = 0;
    return destination + count;
}

RZ_Ucs2* RZ_Str_Strcat(RZ_Ucs2* destination, const RZ_Ucs2* source) {
    RZ_ASSERT(destination && source);
    RZ_Ucs2* end = destination + RZ_Str_StrlenWide(destination);
    RZ_Str_Strcpy(end, source);
    // The start of the appended text is returned, not the start of the destination as in
    // RZ_Str_StrcatConst.
    return end;
}

// ---- Length, search and replace ----

RZ_Uint32 RZ_Str_StrlenWide(const RZ_Ucs2* string) {
    RZ_ASSERT(string);
    RZ_Uint32 n = 0;
    while (string[n]) ++n;
    return n;
}

RZ_Uint16 RZ_Str_Strlen(const RZ_Ucs2* string) {
    const RZ_Uint32 n = RZ_Str_StrlenWide(string);
    // A longer string reports the limit rather than a wrapped length.
    return static_cast<RZ_Uint16>(n > RZ_STR_MAX_LENGTH ? RZ_STR_MAX_LENGTH : n);
}

RZ_Uint16 RZ_Str_Strsize(const RZ_Ucs2* string) {
    // The size is in bytes with the terminator, so 32766 characters give 65534, while one more
    // gives 65536, which does not fit and returns 0.
    const RZ_Uint64 size = (static_cast<RZ_Uint64>(RZ_Str_StrlenWide(string)) + 1) * 2;
    if (!RZ_CHECK(size <= 0xFFFF)) return 0;
    return static_cast<RZ_Uint16>(size);
}

RZ_Ucs2* RZ_Str_Strchr(const RZ_Ucs2* string, RZ_Ucs2 character) {
    RZ_ASSERT(string);
    for (const RZ_Ucs2* p = string;; ++p) {
        // The match is tested before the end, so a search for 0 returns the terminator's position.
        if (*p == character) return const_cast<RZ_Ucs2*>(p);
        if (*p == 0) return nullptr;
    }
}

RZ_Ucs2* RZ_Str_Strrchr(const RZ_Ucs2* string, RZ_Ucs2 character) {
    RZ_ASSERT(string);
    // Starts on the terminator and tests the match before the stop, so both a search for 0 and a
    // match on the first character succeed.
    for (const RZ_Ucs2* p = string + RZ_Str_StrlenWide(string);; --p) {
        if (*p == character) return const_cast<RZ_Ucs2*>(p);
        if (p == string) return nullptr;
    }
}

RZ_Ucs2* RZ_Str_Strstr(const RZ_Ucs2* string, const RZ_Ucs2* search) {
    RZ_ASSERT(string && search);
    // An empty search text matches at the start, even in an empty string, which the loop would not
    // enter.
    if (!*search) return const_cast<RZ_Ucs2*>(string);
    for (const RZ_Ucs2* p = string; *p; ++p) {
        RZ_Uint32 i = 0;
        while (search[i] && p[i] == search[i]) ++i;
        if (!search[i]) return const_cast<RZ_Ucs2*>(p);
    }
    return nullptr;
}

RZ_Uint32 RZ_Str_StrcharReplace(RZ_Ucs2* string, RZ_Ucs2 from, RZ_Ucs2 to) {
    RZ_ASSERT(string);
    RZ_Uint32 n = 0;
    // The walk steps on before testing again, so replacing with 0 does not end it early; it still
    // runs to the original terminator.
    for (RZ_Ucs2* p = string; *p; ++p)
        if (*p == from) {
            *p = to;
            ++n;
        }
    return n;
}

RZ_Uint32 RZ_Str_Hash(const RZ_Ucs2* string) {
    RZ_ASSERT(string);
    RZ_Uint32 h = 0;
    for (const RZ_Ucs2* p = string;; ++p) {
        RZ_Uint32 unit = *p;
        // The unit is taken four bits at a time from the low end: 0x0041 uses entries 1, 4, 0 and
        // 0. The rotation by one bit after each makes the order of characters count.
        for (int i = 0; i < 4; ++i) {
            h ^= kHashTable[unit & 15];
            h = (h >> 1) | (h << 31);
            unit >>= 4;
        }
        // Tested after mixing, so the terminator is part of the hash; leaving it out would change
        // the results.
        if (*p == 0) return h;
    }
}

// ---- Compare ----

int RZ_Str_Strcmp(const RZ_Ucs2* string1, const RZ_Ucs2* string2) {
    RZ_ASSERT(string1 && string2);
    return Compare(string1, string2, kUnbounded, false, false);
}

int RZ_Str_Stricmp(const RZ_Ucs2* string1, const RZ_Ucs2* string2) {
    RZ_ASSERT(string1 && string2);
    return Compare(string1, string2, kUnbounded, true, false);
}

int RZ_Str_Strncmp(const RZ_Ucs2* string1, const RZ_Ucs2* string2, RZ_Uint32 count) {
    RZ_ASSERT(string1 && string2);
    return Compare(string1, string2, count, false, false);
}

int RZ_Str_Strnicmp(const RZ_Ucs2* string1, const RZ_Ucs2* string2, RZ_Uint32 count) {
    RZ_ASSERT(string1 && string2);
    return Compare(string1, string2, count, true, false);
}

int RZ_Str_StrcmpConst(const RZ_Ucs2* string1, const char* string2) {
    RZ_ASSERT(string1 && string2);
    return Compare(string1, string2, kUnbounded, false, false);
}

int RZ_Str_StricmpConst(const RZ_Ucs2* string1, const char* string2) {
    RZ_ASSERT(string1 && string2);
    return Compare(string1, string2, kUnbounded, true, false);
}

int RZ_Str_StrncmpConst(const RZ_Ucs2* string1, const char* string2, RZ_Uint32 len) {
    RZ_ASSERT(string1 && string2);
    // The last argument makes the first characters count even when len is 0, unlike
    // RZ_Str_Strncmp.
    return Compare(string1, string2, len, false, true);
}

int RZ_Str_StrnicmpConst(const RZ_Ucs2* string1, const char* string2, RZ_Uint32 len) {
    RZ_ASSERT(string1 && string2);
    return Compare(string1, string2, len, true, true);
}

// ---- Case and character classes ----

bool RZ_Str_Isalpha(RZ_Ucs2 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool RZ_Str_Isdigit(RZ_Ucs2 c) { return IsDigit(c); }
bool RZ_Str_Isalnum(RZ_Ucs2 c) { return RZ_Str_Isalpha(c) || IsDigit(c); }
bool RZ_Str_Isxdigit(RZ_Ucs2 c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool RZ_Str_Isspace(RZ_Ucs2 c) { return (c >= 9 && c <= 13) || c == 32; }
// 0x00AD is the soft hyphen, a place where a word may be broken.
bool RZ_Str_IsSeparator(RZ_Ucs2 c) { return RZ_Str_Isspace(c) || c == '-' || c == 0x00AD; }
bool RZ_Str_Isascii(RZ_Ucs2 c) { return c < 128; }
// Tab, line feed and the other spaces from 9 to 13 do not count as control characters here, nor
// does 127.
bool RZ_Str_Iscntrl(RZ_Ucs2 c) { return c < 32 && !RZ_Str_Isspace(c); }
RZ_Ucs2 RZ_Str_ToUpper(RZ_Ucs2 c) { return AsciiUpper(c); }
// Letters outside ASCII come back unchanged, as they do from the upper-case function.
RZ_Ucs2 RZ_Str_ToLower(RZ_Ucs2 c) { return (c >= 'A' && c <= 'Z') ? static_cast<RZ_Ucs2>(c + 32) : c; }

RZ_Ucs2* RZ_Str_Strupr(RZ_Ucs2* string) {
    RZ_ASSERT(string);
    for (RZ_Ucs2* p = string; *p; ++p) *p = RZ_Str_ToUpper(*p);
    return string;
}

RZ_Ucs2* RZ_Str_Strlwr(RZ_Ucs2* string) {
    RZ_ASSERT(string);
    for (RZ_Ucs2* p = string; *p; ++p) *p = RZ_Str_ToLower(*p);
    return string;
}

// ---- Conversions ----

char* RZ_Str_CvtToAscii(const RZ_Ucs2* string) {
    RZ_ASSERT(string);
    const RZ_Uint32 length = RZ_Str_StrlenWide(string);
    char* s = RZ_Str_AsciiNew(length);
    if (!s) return nullptr;
    // Only the low byte survives, so 0x0141 turns into 'A'. Units made by Widen get their original
    // byte back, as 0xFFE9 gives 0xE9.
    for (RZ_Uint32 i = 0; i < length; ++i) s[i] = static_cast<char>(string[i] & 0xFF);
    s[length] = 0;
    return s;
}

RZ_Ucs2* RZ_Str_CvtFromAscii(const char* string) {
    RZ_ASSERT(string);
    const RZ_Uint32 length = RZ_Str_AsciiStrlen(string);
    RZ_Ucs2* s = Allocate(length, false, 0);
    if (!s) return nullptr;
    for (RZ_Uint32 i = 0; i < length; ++i) s[i] = Widen(string[i]);
    s[length] = 0;
    return s;
}

RZ_Ucs2* RZ_Str_Ucs2FromAscii(const char* string) { return RZ_Str_CvtFromAscii(string); }

RZ_Ucs2* RZ_Str_StrcpyConst(RZ_Ucs2* destination, const char* source) {
    RZ_ASSERT(destination && source);
    RZ_Uint32 i = 0;
    for (; source[i]; ++i) destination[i] = Widen(source[i]);
    destination[i] = 0;
    return destination;
}

RZ_Ucs2* RZ_Str_StrcatConst(RZ_Ucs2* destination, const char* source) {
    RZ_ASSERT(destination && source);
    RZ_Str_StrcpyConst(destination + RZ_Str_StrlenWide(destination), source);
    return destination;
}

// ---- Numbers ----

RZ_Int32 RZ_Str_Strtol(const RZ_Ucs2* ptr, const RZ_Ucs2** endPtr, int base) {
    RZ_ASSERT(ptr && endPtr);
    return ParseInteger(ptr, endPtr, base, true);
}

RZ_Int32 RZ_Str_Strtoul(const RZ_Ucs2* ptr, const RZ_Ucs2** endPtr, int base) {
    RZ_ASSERT(ptr && endPtr);
    return ParseInteger(ptr, endPtr, base, false);
}

RZ_Status_t RZ_Str_StrtolStatus(const RZ_Ucs2* string, const RZ_Ucs2** endptr, int base, RZ_Int32* value) {
    RZ_ASSERT(string && endptr && value);
    *value = RZ_Str_Strtol(string, endptr, base);
    // Only overflow fails. Text without digits, such as "abc", succeeds with the value 0 and the
    // end at its start, so callers who need digits must compare the pointers.
    return *endptr ? RZ_STAT_SUCCESS : RZ_STAT_BAD_INPUT_PARAM;
}

RZ_Int32 RZ_Str_Atoi(const RZ_Ucs2* string) {
    const RZ_Ucs2* end = nullptr;
    // The end pointer is dropped, so overflow and text without a number both look like 0.
    return RZ_Str_Strtol(string, &end, 10);
}

RZ_Status_t RZ_Str_CvtToFloat32(const RZ_Ucs2* string, const RZ_Ucs2** end, float* ret_double) {
    RZ_ASSERT(string && end && ret_double);
    // The number is built from an integer part, a fraction and a power of ten. "-12.5e1" gives -12
    // and about -0.5, and their sum times 10 is about -125.
    const RZ_Ucs2* p = string;
    while (*p >= 1 && *p <= 32) ++p;
    const RZ_Ucs2* start = p;
    if (*p == 0) return RZ_STAT_BAD_INPUT_PARAM;
    if (!(*p == '+' || *p == '-' || *p == '.' || IsDigit(*p))) return RZ_STAT_BAD_INPUT_PARAM;

    double integer = 0.0;
    double sign = 1.0;
    if (*p != '.') {
        if (*p == '-') sign = -1.0;
        if (IsDigit(*p)) integer = *p - '0';
        ++p;
        // Digits are still consumed once the value is no longer finite, but it stops growing and
        // is refused after the loop.
        for (; IsDigit(*p); ++p)
            if (RZ_Math_IsFiniteFloat(integer)) integer = integer * 10.0 + (*p - '0');
        if (!RZ_Math_IsFiniteFloat(integer)) return RZ_STAT_BAD_INPUT_PARAM;
        integer *= sign;
    }

    double fraction = 0.0;
    if (*p == '.') {
        ++p;
        float step = 0.1f;
        for (; IsDigit(*p); ++p) {
            // Digits too small to matter are skipped but still read, so that the end and the
            // exponent are found behind them.
            if (RZ_Math_IsTinyFloat(step)) continue;
            fraction += (*p - '0') * static_cast<double>(step);
            step *= 0.1f;
        }
        // The sign is applied to each part on its own, because in "-0.5" the integer part is zero
        // and cannot carry it to the sum.
        fraction *= sign;
    }

    RZ_Int32 exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (!(*p == '+' || *p == '-' || IsDigit(*p))) return RZ_STAT_BAD_INPUT_PARAM;
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
            if (!IsDigit(*p)) return RZ_STAT_BAD_INPUT_PARAM;
        }
        for (; IsDigit(*p); ++p) {
            // Tests the exponent read so far when another digit follows: "1e400" reaches 40 and is
            // refused at the third digit.
            if (exponent > 38 && !negative) return RZ_STAT_BAD_INPUT_PARAM;
            // A long negative exponent stops growing once above 75, so it cannot overflow:
            // "e-1000" stays at 100 and, once negated, leads to the zero result below.
            if (exponent >= 0 && exponent <= 75) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }

    *end = p;
    // The end is already set here, so a lone sign or point fails with the end behind it, while the
    // failures above leave it untouched.
    const auto consumed = p - start;
    if (consumed == 0 || (consumed == 1 && !IsDigit(*start))) return RZ_STAT_BAD_INPUT_PARAM;
    if (exponent < -74) {
        *ret_double = 0.0f;
        return RZ_STAT_SUCCESS;
    }
    // An exponent up to 76 may still suit a small mantissa, so the finite test on the product
    // decides.
    if (exponent > 76) return RZ_STAT_BAD_INPUT_PARAM;
    const double result = (integer + fraction) * RZ_Math_PowInt(10.0f, exponent);
    // Underflow counts as success with zero, whereas overflow is an error.
    if (RZ_Math_IsTinyFloat(result)) {
        *ret_double = 0.0f;
        return RZ_STAT_SUCCESS;
    }
    if (!RZ_Math_IsFiniteFloat(result)) return RZ_STAT_BAD_INPUT_PARAM;
    *ret_double = static_cast<float>(result);
    return RZ_STAT_SUCCESS;
}

RZ_Ucs2* RZ_Str_Itoa(RZ_Int32 value, RZ_Ucs2* buffer) { return RZ_Str_ItoaBase(value, buffer, 10); }

// In base 2 the buffer needs up to 34 units: the sign, 32 digits and the terminator.
RZ_Ucs2* RZ_Str_ItoaBase(RZ_Int32 value, RZ_Ucs2* buffer, int base) { return SignedToText(value, buffer, base); }

RZ_Ucs2* RZ_Str_Uitoa(RZ_Uint32 value, RZ_Ucs2* buffer) { return RZ_Str_UitoaBase(value, buffer, 10); }

RZ_Ucs2* RZ_Str_UitoaBase(RZ_Uint32 value, RZ_Ucs2* buffer, int base) {
    RZ_ASSERT(buffer && base >= 2 && base <= 36);
    return WriteDigits(value, buffer, base);
}

bool RZ_Str_IsValidInt(const RZ_Ucs2* string) {
    RZ_ASSERT(string);
    const RZ_Ucs2* p = string;
    // One plus is accepted but no minus, and a plus alone is refused below. The range is not
    // checked, so "99999999999" passes here although RZ_Str_Strtol reports overflow for it.
    if (*p == '+') ++p;
    if (!*p) return false;
    for (; *p; ++p)
        if (!IsDigit(*p)) return false;
    return true;
}

bool RZ_Str_IsPhoneNumberChars(const RZ_Ucs2* string, RZ_Uint32 count) {
    RZ_ASSERT(string);
    if (count == 0) return false;
    // Stops at count or at the terminator, whichever comes first. No digit is required, so "+-"
    // passes, and so does an empty string when count is not 0.
    for (RZ_Uint32 i = 0; i < count && string[i]; ++i) {
        const RZ_Ucs2 c = string[i];
        const bool allowed = IsDigit(c) || RZ_Str_Isspace(c) || c == '-' || c == 0x00AD || c == 'w' || c == 'p' ||
                             c == '*' || c == '#' || c == '+' || c == '.' || c == ',' || c == ')' || c == '(';
        if (!allowed) return false;
    }
    return true;
}

// ---- Trimming ----

RZ_Ucs2* RZ_Str_Trim(const RZ_Ucs2* string, int type) {
    // Type 0 trims the front, 1 the back and 2 both.
    if (!string || type < 0 || type > 2) return nullptr;
    const RZ_Uint32 length = RZ_Str_StrlenWide(string);
    RZ_Uint32 first = 0;
    if (type != 1)
        while (first < length && RZ_Str_Isspace(string[first])) ++first;
    RZ_Uint32 last = length;  // exclusive
    if (type != 0)
        while (last > first && RZ_Str_Isspace(string[last - 1])) --last;
    // For "  ab " with type 2, first is 2 and last is 4, so two characters are copied. Text of
    // nothing but spaces gives a new empty string, not null.
    return RZ_Str_Substr(string, first, last - first);
}

// ---- 8-bit companions ----

char* RZ_Str_AsciiNew(RZ_Uint32 n) {
    // The same limit as for UCS-2 strings, so converting between the two widths meets one length
    // rule.
    if (n > RZ_STR_MAX_LENGTH) return nullptr;
    char* s = static_cast<char*>(RZ_Mem_Malloc(static_cast<std::size_t>(n) + 1));
    if (s) s[0] = 0;
    return s;
}

void RZ_Str_AsciiDelete(char* string) { RZ_Mem_Free(string); }

char RZ_Str_AsciiToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

RZ_Uint32 RZ_Str_AsciiStrlen(const char* string) {
    RZ_ASSERT(string);
    RZ_Uint32 n = 0;
    while (string[n]) ++n;
    return n;
}

char* RZ_Str_AsciiStrcpy(char* destination, const char* source) {
    RZ_ASSERT(destination && source);
    while ((*destination = *source++) != 0) ++destination;
    // Returns the position of the copied terminator, ready for a further append, whereas
    // RZ_Str_Strcpy returns the start.
    return destination;
}

char* RZ_Str_AsciiStrcat(char* destination, const char* source) {
    RZ_ASSERT(destination && source);
    RZ_Str_AsciiStrcpy(destination + RZ_Str_AsciiStrlen(destination), source);
    return destination;
}

namespace {

int AsciiCompare(const char* a, const char* b, RZ_Uint64 count, bool fold) {
    for (RZ_Uint64 i = 0; i < count; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (fold) {
            x = static_cast<unsigned char>(RZ_Str_AsciiToUpper(static_cast<char>(x)));
            y = static_cast<unsigned char>(RZ_Str_AsciiToUpper(static_cast<char>(y)));
        }
        if (x != y) return static_cast<int>(x) - static_cast<int>(y);
        if (x == 0) return 0;
    }
    return 0;
}

}  // namespace

int RZ_Str_AsciiStrcmp(const char* string1, const char* string2) {
    RZ_ASSERT(string1 && string2);
    return AsciiCompare(string1, string2, kUnbounded, false);
}

int RZ_Str_AsciiStricmp(const char* string1, const char* string2) {
    RZ_ASSERT(string1 && string2);
    return AsciiCompare(string1, string2, kUnbounded, true);
}

int RZ_Str_AsciiStrnicmp(const char* string1, const char* string2, RZ_Uint32 len) {
    RZ_ASSERT(string1 && string2);
    return AsciiCompare(string1, string2, len, true);
}

// Needs room for 12 characters: "-2147483648" has 11, and the terminator follows.
char* RZ_Str_AsciiItoa(RZ_Int32 value, char* buffer) { return SignedToText(value, buffer, 10); }
