// Cookies of the HTTP loader: one cookie of a Set-Cookie or Set-Cookie2
// header turned into an HTTP_Cookie, the check whether the response's URL
// may set it, and the text a stored cookie adds to a Cookie request header.
//
// Statuses: 1 success, 0 rejected (or, for HTTP_Cookie_HeaderKind, another
// header), 2 malformed, 3 out of memory or no host.
//
// Cookie values are secrets: the debug lines of this file show each
// name=value pair as its name and the length of its value.
#pragma once

#include <cstdint>

#include "http_mem.h"

// A cookie in memory. The strings are the cookie's own (HTTP_Mem_Alloc);
// the domain is not stored with the record (it is its group's key).
struct HTTP_Cookie {
    std::uint16_t recordOffset;   // within its domain group's records
    std::uint16_t recordLength;   // bytes of the stored record
    std::uint32_t lastUse;        // time value (HTTP_Time_Now)
    char* nameValue;
    char* path;
    char* domain;
    char* port;
    std::uint32_t expiry;         // time value, compared unsigned; 0xFFFFFFFF when transient
    std::int32_t version;         // 0 Set-Cookie, 2 Set-Cookie2 with Version=1, 3 undefined
    std::uint8_t secure;
    std::uint16_t pathDepth;      // "/" characters in the path
    std::uint8_t domainDefaulted;
    std::uint8_t pathDefaulted;
    std::uint8_t portDefaulted;
    std::uint8_t transient;       // neither Max-Age nor Expires
};

inline constexpr std::uint32_t HTTP_COOKIE_MAX_NAME_VALUE = 4096;
inline constexpr std::uint32_t HTTP_COOKIE_TRANSIENT_EXPIRY = 0xFFFFFFFFu;
inline constexpr std::uint32_t HTTP_COOKIE_LATEST_EXPIRY = 0x7FFFFFFFu;

// Header kinds.
enum HttpCookieHeaderKind : std::uint32_t {
    HTTP_COOKIE_KIND_NETSCAPE = 0,  // Set-Cookie without Version and Max-Age
    HTTP_COOKIE_KIND_VERSIONED = 1, // Set-Cookie with Version
    HTTP_COOKIE_KIND_COOKIE2 = 2,   // Set-Cookie2
    HTTP_COOKIE_KIND_OTHER = 3,     // not parsed: any other header, or Set-Cookie with Max-Age only
};

// A zeroed cookie, or null; Delete frees its strings and itself (null: nothing).
HTTP_Cookie* HTTP_Cookie_New();
void HTTP_Cookie_Delete(HTTP_Cookie* cookie);

// Pieces of a text between ";" characters, leading blanks and tabs removed.
struct HTTP_Cookie_Splitter {
    const char* text;   // not owned
    std::uint32_t length;
    std::uint32_t position;
};
void HTTP_Cookie_Splitter_Init(HTTP_Cookie_Splitter* splitter, const char* text, std::uint32_t length);
// The next piece as a new string; null at the end, when the piece is empty,
// or when memory is short (`status` 3 then, else 1).
char* HTTP_Cookie_Splitter_NextString(HTTP_Cookie_Splitter* splitter, std::uint32_t* status);

// The value of the first attribute `name`=value after the name=value piece
// (a piece whose value comes out empty is passed over); null with status 1
// when there is none, 3 when memory is short.
char* HTTP_Cookie_FindAttribute(HTTP_Cookie_Splitter* splitter, const char* name, std::uint32_t* status);

// The kind of a header line ("Name: value").
std::uint32_t HTTP_Cookie_HeaderKind(const HTTP_Buffer* line, std::uint32_t* kind);

// A new cookie from one cookie's text of a header of `kind`, set by the
// response to `url`; null when it is malformed, rejected or memory is short.
HTTP_Cookie* HTTP_Cookie_Parse(std::uint32_t kind, const char* text, const char* url);
// 1 when the response to `url` may set the cookie, 0 when not, 3 when memory
// is short or the URL has no host.
std::uint32_t HTTP_Cookie_Validate(const HTTP_Cookie* cookie, const char* url);

// Appends the cookie's request text to the buffer: name=value and "; ",
// then the $Path, $Domain and $Port parts of the values not defaulted.
std::uint32_t HTTP_Cookie_AppendText(const HTTP_Cookie* cookie, HTTP_Buffer* buffer);

// True when the new cookie replaces the stored one: the same name (bytes up
// to and including the first "=") and the same path, both with case.
bool HTTP_Cookie_Overrides(const HTTP_Cookie* fresh, const HTTP_Cookie* stored);
// True when now >= expiry (unsigned); a transient cookie never expires by time.
bool HTTP_Cookie_IsExpired(const HTTP_Cookie* cookie);

// "[Cookie-Debug]  " or "[Cookie-Debug-ERROR status]  ", then the text,
// "; " and the cookie's request text with its values replaced by lengths.
void HTTP_Cookie_Trace(const HTTP_Cookie* cookie, const char* text);
void HTTP_Cookie_TraceError(const HTTP_Cookie* cookie, const char* text, std::uint32_t status);
