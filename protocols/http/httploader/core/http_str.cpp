/*
 * Handles the loader's strings, number conversion, hashing and date arithmetic on plain bytes with
 * ASCII rules. The copying functions get their memory through HTTP_Str_New, which adds room for
 * the NUL. Number readers share NumberStart and ReadDigits, and the writers share
 * HTTP_Str_FromInt. The date parser picks field offsets from the shape of the text, reads the
 * fields with the number readers and leaves the range checks to HTTP_Date_ToSeconds. No state is
 * kept between calls; the static data are constant tables.
 */
#include "http_str.h"

#include <cstring>

#include "host/fatal.h"
#include "http_mem.h"

namespace {

// Where char is signed, a byte such as 0xE9 would be negative; this makes it 233, so comparisons
// and hash indexes work on 0 to 255.
unsigned char U(char c) { return static_cast<unsigned char>(c); }

// Tests n against max before it reads s[n], so a buffer of exactly max bytes without a NUL is not
// read past its end.
std::uint32_t Length(const char* s, std::uint32_t max) {
    std::uint32_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

// The value of a digit in the base, or -1.
int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
    // A character that is no digit keeps -1, which is below the base and passes through. A digit
    // too large for the base ends as -1 as well: "9" in base 8, or "g" (16) in base 16.
    return v < base ? v : -1;
}

// Reads digits from s up to `limit`; the value and the end as
// HTTP_Str_ToULong gives them.
std::uint32_t ReadDigits(const char* s, const char* limit, const char** end, int base) {
    if (!HOST_CHECK(base >= 2 && base <= 36)) base = 10;
    // The value is at most 2147483647 before each step, so a step in base 36 still fits 64 bits
    // and the test below sees the true result. In 32 bits, 4294967297 would wrap to 1 and look
    // valid.
    std::uint64_t value = 0;
    const char* p = s;
    for (int d; p < limit && (d = DigitValue(*p, base)) >= 0; ++p) {
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (value > 2147483647u) {
            // The null end tells an overflow from a real zero, which leaves the end pointing into
            // the text.
            if (end) *end = nullptr;
            return 0;
        }
    }
    if (end) *end = p;
    return static_cast<std::uint32_t>(value);
}

// Skips white space and one "+" (and, when `minus` is given, one "-").
const char* NumberStart(const char* s, const char* limit, bool* minus) {
    while (s < limit && HTTP_Char_IsSpace(static_cast<unsigned char>(*s))) ++s;
    // The plus is taken before the minus, so the signed form reads "+-5" as -5, while "-+5" stops
    // at the plus with no digits and gives 0.
    if (s < limit && *s == '+') ++s;
    if (minus) {
        *minus = s < limit && *s == '-';
        if (*minus) ++s;
    }
    return s;
}

// One entry for each value of a half byte. Changing an entry changes the hashes of the strings
// that use it, so hashes kept from before would no longer match.
constexpr std::uint32_t kHashTable[16] = {0x14FDDB16, 0x441E357C, 0x71036490, 0xC5428810, 0xBF776505, 0x7D781343,
                                          0x9D949D3A, 0x846D619D, 0x8E53570C, 0x494C0336, 0x1F30DB1B, 0xCB5F2D5F,
                                          0x38692DEB, 0x51202F39, 0x75CD2E06, 0x7678235A};

// The bit shifted out at the bottom returns as bit 31, so no bit is lost: 1 becomes 0x80000000.
std::uint32_t RotateRight(std::uint32_t h) { return (h >> 1) | (h << 31); }

}  // namespace

char* HTTP_Str_New(std::uint32_t n) {
    // n + 1 would wrap to 0 here and give a block too small for the text.
    if (n == UINT32_MAX) return nullptr;
    auto* s = static_cast<char*>(HTTP_Mem_Alloc(n + 1));
    if (s) s[0] = 0;
    return s;
}

char* HTTP_Str_Dup(const char* s) { return s ? HTTP_Str_DupN(s, static_cast<std::uint32_t>(std::strlen(s))) : nullptr; }

char* HTTP_Str_DupN(const char* s, std::uint32_t n) {
    if (!s) return nullptr;
    // Cuts n to the text really there before allocating: "abc" with n = 10 takes 4 bytes, not 11.
    n = Length(s, n);
    char* copy = HTTP_Str_New(n);
    if (!copy) return nullptr;
    std::memcpy(copy, s, n);
    copy[n] = 0;
    return copy;
}

char* HTTP_Str_Sub(const char* s, std::uint32_t pos, std::uint32_t n) {
    if (!s) return nullptr;
    // Makes sure s + pos stays within the text before it is formed. In "abc", position 3 passes
    // and copies the empty rest; position 4 is past the end and gives a new empty string.
    if (Length(s, pos) < pos) return HTTP_Str_New(0);
    return HTTP_Str_DupN(s + pos, n);
}

char* HTTP_Str_Concat(const char* a, const char* b) {
    const std::size_t na = a ? std::strlen(a) : 0;
    const std::size_t nb = b ? std::strlen(b) : 0;
    // Keeps the sum small enough for the cast to 32 bits and for the NUL that HTTP_Str_New adds.
    if (na + nb >= UINT32_MAX) return nullptr;
    char* s = HTTP_Str_New(static_cast<std::uint32_t>(na + nb));
    if (!s) return nullptr;
    if (na) std::memcpy(s, a, na);
    if (nb) std::memcpy(s + na, b, nb);
    s[na + nb] = 0;
    return s;
}

void HTTP_Str_Free(char** s) { HTTP_Mem_Free(s); }

const char* HTTP_Str_Find(const char* s, const char* p) {
    if (!s || !p) return nullptr;
    return std::strstr(s, p);
}

const char* HTTP_Str_FindNoCase(const char* s, const char* p) {
    if (!s || !p) return nullptr;
    const std::size_t n = std::strlen(p);
    for (const char* at = s;; ++at) {
        // Comparing before testing for the end lets an empty p match even an empty s. The
        // comparison stops at the NUL of `at`, so a long p near the end of s reads nothing behind
        // it.
        if (HTTP_Str_NCompareNoCase(at, p, static_cast<std::uint32_t>(n)) == 0) return at;
        if (!*at) return nullptr;
    }
}

std::int32_t HTTP_Str_FindChar(const void* buffer, std::uint32_t n, int c) {
    if (!buffer) return -1;
    // Searches raw bytes, so a NUL in the buffer does not end the search.
    const void* hit = std::memchr(buffer, c, n);
    return hit ? static_cast<std::int32_t>(static_cast<const char*>(hit) - static_cast<const char*>(buffer)) : -1;
}

std::uint32_t HTTP_Str_SpanN(const char* s, const char* set, std::uint32_t n) {
    if (!s || !set) return 0;
    // The loop tests s[i] itself for NUL because strchr also finds the NUL that ends the set;
    // without that test the span would run on past the end of s.
    std::uint32_t i = 0;
    while (i < n && s[i] && std::strchr(set, s[i])) ++i;
    return i;
}

int HTTP_Str_NCompare(const char* a, const char* b, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return static_cast<int>(U(a[i])) - static_cast<int>(U(b[i]));
        // Both bytes are equal here, so a NUL in one ends both strings, and going on would read
        // behind them.
        if (!a[i]) return 0;
    }
    return 0;
}

// UINT32_MAX stands for no limit; the shared NUL ends the comparison.
int HTTP_Str_CompareNoCase(const char* a, const char* b) { return HTTP_Str_NCompareNoCase(a, b, UINT32_MAX); }

int HTTP_Str_NCompareNoCase(const char* a, const char* b, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        // Folding to upper case decides the order of the characters between "Z" and "a": "_"
        // against "a" gives 95 - 65 = 30, so "_" sorts after the letters.
        const int x = HTTP_Char_ToUpper(U(a[i]));
        const int y = HTTP_Char_ToUpper(U(b[i]));
        if (x != y) return x - y;
        if (!x) return 0;
    }
    return 0;
}

char* HTTP_Str_ToLower(char* s) {
    if (s) {
        for (char* p = s; *p; ++p) *p = static_cast<char>(HTTP_Char_ToLower(U(*p)));
    }
    return s;
}

char* HTTP_Str_TrimLeft(char* s) {
    if (!s) return s;
    std::size_t skip = 0;
    while (s[skip] == ' ') ++skip;
    // The two ranges overlap, which memmove allows and memcpy does not; the extra byte moves the
    // NUL along.
    if (skip) std::memmove(s, s + skip, std::strlen(s + skip) + 1);
    return s;
}

char* HTTP_Str_TrimRight(char* s) {
    if (!s) return s;
    // The loop tests n first, so a string of blanks alone ends empty without a read before its
    // start.
    std::size_t n = std::strlen(s);
    while (n && s[n - 1] == ' ') s[--n] = 0;
    return s;
}

// Trimming the right end first leaves TrimLeft fewer bytes to move.
char* HTTP_Str_Trim(char* s) { return HTTP_Str_TrimLeft(HTTP_Str_TrimRight(s)); }

std::uint32_t HTTP_Str_ToULong(const char* s, const char** end, int base) {
    return HTTP_Str_ToULongN(s, s ? static_cast<std::uint32_t>(std::strlen(s)) : 0, end, base);
}

std::uint32_t HTTP_Str_ToULongN(const char* s, std::uint32_t n, const char** end, int base) {
    if (!s) {
        // The same sign as an overflow, so *end alone does not tell a missing text from a value
        // that is too large.
        if (end) *end = nullptr;
        return 0;
    }
    const char* limit = s + Length(s, n);
    return ReadDigits(NumberStart(s, limit, nullptr), limit, end, base);
}

std::int32_t HTTP_Str_ToLong(const char* s, const char** end, int base) {
    if (!s) {
        if (end) *end = nullptr;
        return 0;
    }
    const char* limit = s + std::strlen(s);
    bool negative = false;
    const char* digits = NumberStart(s, limit, &negative);
    const auto value = static_cast<std::int32_t>(ReadDigits(digits, limit, end, base));
    // The digits give at most 2147483647, so the negation cannot overflow. "-2147483648" therefore
    // counts as an overflow and reads as 0.
    return negative ? -value : value;
}

std::int32_t HTTP_Str_ToInt(const char* s) { return HTTP_Str_ToLong(s, nullptr, 10); }

char* HTTP_Str_FromInt(std::uint32_t n, char* buffer, int base) {
    if (!buffer) return buffer;
    if (!HOST_CHECK(base >= 2 && base <= 36)) base = 10;
    // Base 2 is the longest case, with 32 digits for a 32-bit number.
    char digits[33];
    int count = 0;
    // Digits come out lowest first and are reversed below: 26 in base 16 gives "a", then "1", then
    // the text "1a". The test at the end of the loop lets 0 produce one digit.
    do {
        const auto d = static_cast<int>(n % static_cast<std::uint32_t>(base));
        digits[count++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        n /= static_cast<std::uint32_t>(base);
    } while (n);
    for (int i = 0; i < count; ++i) buffer[i] = digits[count - 1 - i];
    buffer[count] = 0;
    return buffer;
}

char* HTTP_Str_FromDecimal(std::uint32_t n, char* buffer) { return HTTP_Str_FromInt(n, buffer, 10); }

char* HTTP_Str_FromSignedInt(std::int32_t n, char* buffer, int base) {
    if (!buffer) return buffer;
    if (n >= 0) return HTTP_Str_FromInt(static_cast<std::uint32_t>(n), buffer, base);
    buffer[0] = '-';
    // Negates in unsigned arithmetic, since -n would overflow for the lowest value; there this
    // gives 2147483648.
    HTTP_Str_FromInt(0u - static_cast<std::uint32_t>(n), buffer + 1, base);
    return buffer;
}

char* HTTP_Str_FromSignedDecimal(std::int32_t n, char* buffer) { return HTTP_Str_FromSignedInt(n, buffer, 10); }

std::uint32_t HTTP_Str_Hash(const char* s) {
    std::uint32_t h = 0;
    if (!s) return h;
    // The end test follows the mixing, so the NUL is hashed too: "" gives 0x8F419B4E, while a null
    // s gives 0. The low half of a byte goes in before the high half, and swapping them changes
    // the result.
    for (const char* p = s;; ++p) {
        const unsigned c = U(*p);
        h = RotateRight(h ^ kHashTable[c & 15]);
        h = RotateRight(h ^ kHashTable[(c >> 4) & 15]);
        if (!c) break;
    }
    return h;
}

int HTTP_Char_IsSpace(int c) { return c == ' ' || (c >= 9 && c <= 13); }
int HTTP_Char_IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int HTTP_Char_IsDigit(int c) { return c >= '0' && c <= '9'; }
int HTTP_Char_IsHexDigit(int c) { return HTTP_Char_IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HTTP_Char_ToLower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
int HTTP_Char_ToUpper(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// ---- Dates ----

int HTTP_Date_IsLeapYear(std::uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::uint32_t HTTP_Date_DaysInMonth(std::uint32_t year, std::uint32_t month) {
    static constexpr std::uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month > 11) return 0;
    return kDays[month] + (month == 1 && HTTP_Date_IsLeapYear(year) ? 1 : 0);
}

int HTTP_Date_MonthIndex(const char* text) {
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!text) return -1;
    for (int i = 0; i < 12; ++i) {
        // Three characters decide and whatever follows is ignored, so HTTP_Date_Parse can point
        // into the middle of a date, as at "Nov-94 08:49:37".
        if (HTTP_Str_NCompareNoCase(text, kMonths[i], 3) == 0) return i;
    }
    return -1;
}

std::int32_t HTTP_Date_ToSeconds(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                                 std::uint32_t minute, std::uint32_t second) {
    // Comes before the field checks, so a year below 2000 gives 0 even when the month or day is
    // impossible.
    if (year < 2000) return 0;
    if (month > 11 || day < 1 || day > HTTP_Date_DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
        return HTTP_DATE_INVALID;
    }
    // Leap years from 2000 up to the year before.
    auto leapsUpTo = [](std::int64_t y) { return y / 4 - y / 100 + y / 400; };
    // Counted in 64 bits so that a far year reaches the cap at the end instead of wrapping.
    const std::int64_t years = static_cast<std::int64_t>(year) - 2000;
    // For 2001 this is 485 - 484 = 1, the leap day of 2000. The current year's own leap day comes
    // in through HTTP_Date_DaysInMonth below.
    const std::int64_t leaps = leapsUpTo(static_cast<std::int64_t>(year) - 1) - leapsUpTo(1999);
    std::int64_t days = years * 365 + leaps;
    for (std::uint32_t m = 0; m < month; ++m) days += HTTP_Date_DaysInMonth(year, m);
    // Days count from 0 within the month: 1 March 2001 is 365 + 1 + 31 + 28 + 0 = 425 days, or
    // 36720000 seconds.
    days += day - 1;
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return seconds > HTTP_DATE_LATEST ? HTTP_DATE_LATEST : static_cast<std::int32_t>(seconds);
}

std::int32_t HTTP_Date_Parse(const char* text) {
    if (!text) return HTTP_DATE_INVALID;
    const std::size_t length = std::strlen(text);
    const char* comma = std::strchr(text, ',');
    std::size_t day, month, year, hour, minute, second;
    // The place of the comma tells the forms apart: after a three-letter weekday, after a full
    // weekday name (at least six letters), or absent. The length checks ensure that the last
    // offset used lies inside the text.
    if (comma && comma - text == 3) {
        // "Sun, 06 Nov 1994 08:49:37 GMT"
        if (length <= 23) return HTTP_DATE_INVALID;
        day = 5, month = 8, year = 12, hour = 17, minute = 20, second = 23;
    } else if (comma && comma - text > 5) {
        // "Sunday, 06-Nov-94 08:49:37 GMT"
        const auto c = static_cast<std::size_t>(comma - text);
        if (length <= c + 18) return HTTP_DATE_INVALID;
        // Offsets count from the comma, as weekday names differ in length: with "Sunday," the
        // comma is at 6, the day at 8 and the seconds at 24.
        day = c + 2, month = c + 5, year = c + 9, hour = c + 12, minute = c + 15, second = c + 18;
    } else if (!comma && length > 3 && text[3] == ' ' && std::strchr(text, ' ') == text + 3) {
        // "Sun Nov  6 08:49:37 1994"
        if (length <= 20) return HTTP_DATE_INVALID;
        // A day below 10 has a blank at offset 8, which the number reader skips.
        month = 4, day = 8, hour = 11, minute = 14, second = 17, year = 20;
    } else {
        return HTTP_DATE_INVALID;
    }
    const int m = HTTP_Date_MonthIndex(text + month);
    // The numbers are read like HTTP_Str_ToULong: an overflow reads as 0.
    auto number = [text](std::size_t at) { return HTTP_Str_ToULong(text + at, nullptr, 10); };
    // An unknown month name becomes 12, which HTTP_Date_ToSeconds rejects. A field without digits
    // reads as 0, which is rejected for a day but counts as a valid hour, minute or second.
    return HTTP_Date_ToSeconds(number(year), m < 0 ? 12u : static_cast<std::uint32_t>(m), number(day), number(hour),
                               number(minute), number(second));
}
