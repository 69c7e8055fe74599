// The HTTP loader's 8-bit URL functions: the splitter (generic syntax of RFC
// 2396), the parts, scheme codes, the cookie domain of a host, relative
// resolution and scheme rewriting. Every function takes NUL-terminated
// strings and leaves them unchanged; strings it returns are new and the
// caller's (HTTP_Str_Free).
//
// Statuses: 1 success, 0 part absent, 3 out of memory, 5 invalid argument,
// 7 invalid URL.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t HTTP_URL_INVALID = 7;

// Scheme codes.
enum HttpUrlScheme : std::uint32_t {
    HTTP_SCHEME_NONE = 0,
    HTTP_SCHEME_OTHER = 1,
    HTTP_SCHEME_HTTPS = 2,
    HTTP_SCHEME_MAILTO = 3,
    HTTP_SCHEME_FILE = 4,
    HTTP_SCHEME_HTTP = 5,
    HTTP_SCHEME_WTAI = 6,
    HTTP_SCHEME_TEL = 7,
};

// The parts of a parsed URL, as pointers into it: each part runs from its
// begin up to (not including) its end; an absent part has no begin.
struct HttpUrlPart {
    const char* begin;
    const char* end;
};

struct HttpUrlParts {
    HttpUrlPart scheme;     // without its ":"
    HttpUrlPart opaque;     // what follows the scheme's ":" when no "/" comes next
    HttpUrlPart authority;  // after "//"
    HttpUrlPart userInfo;   // without its "@"
    HttpUrlPart host;
    HttpUrlPart port;       // without its ":"
    HttpUrlPart path;
    HttpUrlPart query;      // without its "?"
    HttpUrlPart fragment;   // without its "#"
    std::uint8_t ipv4;      // the host is a dotted IPv4 address
};

// 1 when the URL is valid, with its parts; 0 otherwise.
std::uint32_t HTTP_Url_Parse(const char* url, HttpUrlParts* parts);
std::uint32_t HTTP_Url_IsValid(const char* url);
// The code of the lower-cased scheme; HTTP_SCHEME_NONE without one.
std::uint32_t HTTP_Url_GetSchemeCode(const char* url, std::uint32_t* code);
// The part's text with 1; an absent part gives no text (null) with 0 for
// authority, host and query, and with 1 for scheme and port.
std::uint32_t HTTP_Url_GetScheme(const char* url, char** out);
std::uint32_t HTTP_Url_GetAuthority(const char* url, char** out);
std::uint32_t HTTP_Url_GetHost(const char* url, char** out);
std::uint32_t HTTP_Url_GetQuery(const char* url, char** out);
std::uint32_t HTTP_Url_GetPortText(const char* url, char** out);
// The port number, or -1 when the URL has none (or an empty one, or one too
// large to read).
std::uint32_t HTTP_Url_GetPort(const char* url, std::int32_t* port);
// The fragment, with or without its "#"; 0 (no text) when absent.
std::uint32_t HTTP_Url_GetFragment(const char* url, char** out, std::uint8_t withNumberSign);
// The path, or "/" when the URL has none.
std::uint32_t HTTP_Url_GetPath(const char* url, char** out);
// The path with the parameters of every segment removed (from a ";" up to
// the next "/"); 0 (no text) when there is no path.
std::uint32_t HTTP_Url_GetPathNoParams(const char* url, char** out);
// The cookie domain of a host: a host of only digits and dots, or one
// starting with ".", unchanged; else the host from its first dot on, or
// ".local" when it has none.
std::uint32_t HTTP_Url_HostDomain(const char* host, char** out);
// The absolute URL of a reference (RFC 2396 section 5.2); 7 when either
// does not parse or when ".." would climb above the root.
std::uint32_t HTTP_Url_Resolve(const char* base, const char* reference, char** out);
// The base path up to its last "/" (or "/") with the relative path appended,
// dot segments removed; 0 (no text) when ".." would climb above the root.
std::uint32_t HTTP_Url_MergePath(const char* basePath, const char* relativePath, char** out);
// scheme ":", "//" authority, path, "?" query, "#" fragment, each only when
// given.
std::uint32_t HTTP_Url_Compose(const char* scheme, const char* authority, const char* path, const char* query,
                               const char* fragment, char** out);
// The URL with the scheme of code 2, 3, 4, 5 or 7 (added when it has none);
// any other code gives 5.
std::uint32_t HTTP_Url_SetScheme(const char* url, std::uint32_t code, char** out);
