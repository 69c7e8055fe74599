// The HTTP loader's 8-bit string and character library, its date parser and
// its string hash. Strings are NUL-terminated, allocated with HTTP_Mem_Alloc
// and freed with HTTP_Str_Free; case folding is ASCII only.
#pragma once

#include <cstdint>

// ---- Strings ----

// An empty string with room for n characters; null when out of memory.
char* HTTP_Str_New(std::uint32_t n);
// A copy of s (null for none).
char* HTTP_Str_Dup(const char* s);
// A copy of at most the first n bytes of s (less when s ends before), NUL added.
char* HTTP_Str_DupN(const char* s, std::uint32_t n);
// A copy of at most n bytes from position pos (empty when s ends before pos).
char* HTTP_Str_Sub(const char* s, std::uint32_t pos, std::uint32_t n);
// A new string a followed by b (a missing one counts as empty).
char* HTTP_Str_Concat(const char* a, const char* b);
// Frees the string the place holds and clears the place.
void HTTP_Str_Free(char** s);

// The first occurrence of p in s (case-sensitive, or ignoring case); s itself
// for an empty p; null when absent.
const char* HTTP_Str_Find(const char* s, const char* p);
const char* HTTP_Str_FindNoCase(const char* s, const char* p);
// Index of the first byte c among the first n bytes of the buffer; -1 when absent.
std::int32_t HTTP_Str_FindChar(const void* buffer, std::uint32_t n, int c);
// Number of leading characters of s, at most n, that occur in the set.
std::uint32_t HTTP_Str_SpanN(const char* s, const char* set, std::uint32_t n);
// Compares at most n bytes: the difference of the first differing bytes; 0
// when equal or when n is 0.
int HTTP_Str_NCompare(const char* a, const char* b, std::uint32_t n);
// The same ignoring case over whole strings, or over at most n bytes; the
// difference is that of the upper-cased bytes.
int HTTP_Str_CompareNoCase(const char* a, const char* b);
int HTTP_Str_NCompareNoCase(const char* a, const char* b, std::uint32_t n);
// In place: lower-cases; removes leading blanks (moving the text down),
// trailing blanks, or both. Blanks are spaces only. Each returns s.
char* HTTP_Str_ToLower(char* s);
char* HTTP_Str_TrimLeft(char* s);
char* HTTP_Str_TrimRight(char* s);
char* HTTP_Str_Trim(char* s);

// Numbers: white space, then one "+" (the signed form then one "-") are
// skipped; digits of the base follow (letters from "A"/"a" = 10 above base
// 10). `*end` (when given) points after the last digit used, at the start of
// the digits when there is none (the value is then 0), and is null on
// overflow: a value above 2147483647.
std::uint32_t HTTP_Str_ToULong(const char* s, const char** end, int base);
// The same over at most the first n bytes of s (which need no NUL).
std::uint32_t HTTP_Str_ToULongN(const char* s, std::uint32_t n, const char** end, int base);
std::int32_t HTTP_Str_ToLong(const char* s, const char** end, int base);
std::int32_t HTTP_Str_ToInt(const char* s);
// Writes n in the base (2 to 36; digits above 9 as "a" to "z") into the
// caller's buffer (at least 34 bytes) and returns it; 0 gives "0".
char* HTTP_Str_FromInt(std::uint32_t n, char* buffer, int base);
char* HTTP_Str_FromDecimal(std::uint32_t n, char* buffer);
// The same for signed n, with a leading "-" for negative values.
char* HTTP_Str_FromSignedInt(std::int32_t n, char* buffer, int base);
char* HTTP_Str_FromSignedDecimal(std::int32_t n, char* buffer);

// 32-bit hash of s, its terminating NUL included (cache and cookie keys).
std::uint32_t HTTP_Str_Hash(const char* s);

// ---- Characters (ASCII) ----

// Tab, LF, VT, FF, CR and blank.
int HTTP_Char_IsSpace(int c);
int HTTP_Char_IsAlpha(int c);
int HTTP_Char_IsDigit(int c);
int HTTP_Char_IsHexDigit(int c);
int HTTP_Char_ToLower(int c);
int HTTP_Char_ToUpper(int c);

// ---- Dates ----

// Loader time: signed seconds since 2000-01-01 00:00:00 (GMT); 0 stands for
// every date before 2000, HTTP_DATE_INVALID for an absent or invalid date;
// HTTP_DATE_LATEST is 2068-01-19 03:14:07 and stands for every later date.
inline constexpr std::int32_t HTTP_DATE_INVALID = INT32_MIN;
inline constexpr std::int32_t HTTP_DATE_LATEST = INT32_MAX;

// The three date forms of HTTP/1.1 (RFC 1123, RFC 850, asctime).
std::int32_t HTTP_Date_Parse(const char* text);
// The same from fields (month 0 to 11).
std::int32_t HTTP_Date_ToSeconds(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                                 std::uint32_t minute, std::uint32_t second);
int HTTP_Date_IsLeapYear(std::uint32_t year);
std::uint32_t HTTP_Date_DaysInMonth(std::uint32_t year, std::uint32_t month);
// 0 to 11 for a month name ("Jan" to "Dec", three characters, any case), -1 otherwise.
int HTTP_Date_MonthIndex(const char* text);
