// Header fields: typed readers and builders over header lists, the
// conversion between a header block in wire form and a header list, and the
// value tokenizer that splits a header value into its items.
//
// A header line is an HTTP_Buffer holding "Name: value" without line end.
// Field names compare ignoring ASCII case. Strings returned by readers are
// allocated; the caller frees them with HTTP_Str_Free. Writers return 1, or
// 3 when out of memory.
#pragma once

#include <cstdint>

#include "http_list.h"
#include "http_mem.h"

// A header list: an HTTP_List of owned header lines.
using HTTP_Headers = HTTP_List;

// Cache-Control directive codes, in the order names are matched.
enum HTTP_CacheDirective : std::uint32_t {
    HTTP_CACHE_NO_CACHE = 0,
    HTTP_CACHE_NO_STORE = 1,
    HTTP_CACHE_MAX_AGE = 2,
    HTTP_CACHE_MAX_STALE = 3,
    HTTP_CACHE_MIN_FRESH = 4,
    HTTP_CACHE_NO_TRANSFORM = 5,
    HTTP_CACHE_ONLY_IF_CACHED = 6,
    HTTP_CACHE_EXTENSION = 7,
    HTTP_CACHE_PUBLIC = 8,
    HTTP_CACHE_PRIVATE = 9,
    HTTP_CACHE_MUST_REVALIDATE = 10,
    HTTP_CACHE_PROXY_REVALIDATE = 11,
    HTTP_CACHE_S_MAXAGE = 12,
    HTTP_CACHE_NONE = 13,  // no directive (unknown name or unreadable value)
};

// Age and dates read as this when absent or unreadable.
inline constexpr std::int32_t HTTP_HEADER_ABSENT = INT32_MIN;

// ---- Readers (the list is never changed) ----

// The first ","-item of the first line of that name; null when absent, when
// the line has no ":" or the item is empty.
char* HTTP_Headers_GetFieldValue(HTTP_Headers* list, const char* name);
// That item of "Content-Type" cut at its first ";".
char* HTTP_Headers_GetContentType(HTTP_Headers* list);
// From the same item: the text after the first "charset=" (case matters) up
// to the next ";" or the end, as it stands (no quotes removed, no trimming).
char* HTTP_Headers_GetCharset(HTTP_Headers* list);
// The first ","-item of "Age" as a non-negative decimal (leading white space
// and one "+" allowed); HTTP_HEADER_ABSENT when absent or not wholly digits.
std::int32_t HTTP_Headers_GetAge(HTTP_Headers* list);
// The same for "Content-Length"; -1 when absent or not wholly digits.
std::int32_t HTTP_Headers_GetContentLength(HTTP_Headers* list);
// Whether a Content-Length is given that is no whole number up to 2^31 - 1
// (GetContentLength reads it as absent).
bool HTTP_Headers_ContentLengthUnreadable(HTTP_Headers* list);
// The first ";"-item of the named line as a date (seconds since
// 2000-01-01); HTTP_HEADER_ABSENT when absent or unreadable.
std::int32_t HTTP_Headers_GetDateField(HTTP_Headers* list, const char* name);
std::int32_t HTTP_Headers_GetDate(HTTP_Headers* list);
std::int32_t HTTP_Headers_GetExpires(HTTP_Headers* list);
std::int32_t HTTP_Headers_GetLastModified(HTTP_Headers* list);
// The whole "ETag" value, leading blanks and tabs skipped; null when absent or empty.
char* HTTP_Headers_GetETag(HTTP_Headers* list);
// True when the first ","-item of "Pragma" is "no-cache" (any case).
int HTTP_Headers_IsPragmaNoCache(HTTP_Headers* list);
// True when the first ","-item of the named field is `value` (any case).
int HTTP_Headers_FirstItemIs(HTTP_Headers* list, const char* name, const char* value);
// The number of ","-items of "Cache-Control"; 0 when absent.
std::uint16_t HTTP_Headers_CountCacheDirectives(HTTP_Headers* list);
// Item n of "Cache-Control": 1 with its code and value (integer -1 and text
// null when it has none; the text is the caller's), 0 with code
// HTTP_CACHE_NONE when the item is missing, unknown or its number overflows,
// 3 with HTTP_CACHE_NONE when out of memory.
std::uint32_t HTTP_Headers_GetCacheDirective(HTTP_Headers* list, std::uint16_t n, std::uint32_t* code,
                                             std::int32_t* integer, char** text);

// ---- Writers ----

// Adds "name: value" (";param" when a parameter is given), or extends the
// first owned line of that name by ", value" (a single blank for
// User-Agent) and the parameter.
std::uint32_t HTTP_Headers_AddField(HTTP_Headers* list, const char* name, const char* value, const char* param);
// The same for Accept, Accept-Charset and Accept-Language with the quality
// parameter of HTTP_Headers_MakeQValue(quality); 1000 adds none.
std::uint32_t HTTP_Headers_AddAccept(HTTP_Headers* list, const char* value, std::int32_t quality);
std::uint32_t HTTP_Headers_AddAcceptCharset(HTTP_Headers* list, const char* value, std::int32_t quality);
std::uint32_t HTTP_Headers_AddAcceptLanguage(HTTP_Headers* list, const char* value, std::int32_t quality);
// "q=0." and the decimal digits of n for 0 <= n < 1000; null otherwise.
char* HTTP_Headers_MakeQValue(std::int32_t n);
// Each removes the first line of its name, then appends the new one.
std::uint32_t HTTP_Headers_SetContentType(HTTP_Headers* list, const char* type, const char* charset);
std::uint32_t HTTP_Headers_SetContentLength(HTTP_Headers* list, std::uint32_t n);
std::uint32_t HTTP_Headers_SetReferer(HTTP_Headers* list, const char* url);
std::uint32_t HTTP_Headers_SetUserAgent(HTTP_Headers* list);
// Adds the directive with "=text" or "=number" (text first; a negative
// number is none) to the owned Cache-Control line, or appends
// "Cache-Control:" with it. Codes above 12 give 5.
std::uint32_t HTTP_Headers_AddCacheDirective(HTTP_Headers* list, std::uint32_t code, const char* text,
                                             std::int32_t number);

// ---- Whole lists and single lines ----

// A new header list from a complete, well-formed header block; null otherwise.
HTTP_Headers* HTTP_Headers_Parse(HTTP_Buffer* block);
// Every line followed by CR LF, then CR LF and a NUL (counted in the length).
HTTP_Buffer* HTTP_Headers_Serialize(HTTP_Headers* list);
// A copy of A in which each line of B in turn replaces the first line of its
// name and goes to the end; null on any failure.
HTTP_Headers* HTTP_Headers_Merge(HTTP_Headers* a, HTTP_Headers* b);
// The bytes before the first ":"; null when the line is empty or has none.
char* HTTP_Header_GetName(const HTTP_Buffer* line);
// True when the line's field name is `name` (any case). Header lists look
// lines up with it, allocating nothing, so that a shortage of memory never
// makes a field read as absent (Content-Length, Transfer-Encoding).
int HTTP_Header_NameIs(const HTTP_Buffer* line, const char* name);
// The bytes after the first ":", leading white space skipped.
char* HTTP_Header_GetValue(const HTTP_Buffer* line);
// A new record over the bytes after the first ":" (not owned).
HTTP_Buffer* HTTP_Header_GetValueBuffer(const HTTP_Buffer* line);
// The number of items of a value, and item n (0-based) as a string (null
// when there are at most n items).
std::uint16_t HTTP_Header_CountValues(const HTTP_Buffer* value, std::uint8_t separator);
char* HTTP_Header_GetNthValue(const HTTP_Buffer* value, std::uint16_t n, std::uint8_t separator);

// Splits a value at a separator: leading blanks and tabs of an item are
// skipped, empty items are skipped, a separator inside double quotes (with
// backslash escapes) does not split.
struct HTTP_ValueTokenizer {
    const std::uint8_t* start;
    const std::uint8_t* cursor;  // null once the value is exhausted
    std::uint32_t remaining;
    std::uint8_t separator;
    const HTTP_Buffer* buffer;   // not owned
};

HTTP_ValueTokenizer* HTTP_ValueTokenizer_New(const HTTP_Buffer* value, std::uint8_t separator);
void HTTP_ValueTokenizer_Delete(HTTP_ValueTokenizer* tokenizer);
void HTTP_ValueTokenizer_Reset(HTTP_ValueTokenizer* tokenizer);
// 1 with the next item (pointer into the value and length), or 0 with null
// and 0 at the end.
std::uint32_t HTTP_ValueTokenizer_Next(HTTP_ValueTokenizer* tokenizer, const std::uint8_t** item,
                                       std::uint32_t* length);
char* HTTP_ValueTokenizer_NextString(HTTP_ValueTokenizer* tokenizer);
