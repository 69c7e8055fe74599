// URL utilities over UCS-2 strings: parsing (RFC 2396 generic syntax with
// the browser's own deviations), getters of the parts, building, relative
// resolution, making relative, the WML access check, and escaping.
//
// Every status function sets its result pointer to null first; results are
// allocated and owned by the caller (RZ_Str_Delete). Statuses: 1 success,
// 0 an absent part (or a failed merge), 10 out of memory, 15 a bad argument,
// 17 a URL that does not parse (or a result longer than 65,535 characters).
#pragma once

#include "rz_status.h"
#include "rz_types.h"

// One parse: pointers into the parsed string, end exclusive, a part absent
// when its start is null.
struct RZ_Url_Parts {
    const RZ_Ucs2* schemeStart;
    const RZ_Ucs2* schemeEnd;
    const RZ_Ucs2* opaqueStart;
    const RZ_Ucs2* opaqueEnd;
    const RZ_Ucs2* authorityStart;
    const RZ_Ucs2* authorityEnd;
    const RZ_Ucs2* userinfoStart;
    const RZ_Ucs2* userinfoEnd;
    const RZ_Ucs2* hostStart;
    const RZ_Ucs2* hostEnd;
    const RZ_Ucs2* portStart;
    const RZ_Ucs2* portEnd;
    const RZ_Ucs2* pathStart;
    const RZ_Ucs2* pathEnd;
    const RZ_Ucs2* queryStart;
    const RZ_Ucs2* queryEnd;
    const RZ_Ucs2* fragmentStart;
    const RZ_Ucs2* fragmentEnd;
    RZ_Uint8 isIpAddress;
};

// Scheme codes.
enum : int {
    RZ_URL_SCHEME_NONE = 0,
    RZ_URL_SCHEME_OTHER = 1,
    RZ_URL_SCHEME_HTTPS = 2,
    RZ_URL_SCHEME_FTP = 3,
    RZ_URL_SCHEME_GOPHER = 4,
    RZ_URL_SCHEME_MAILTO = 5,
    RZ_URL_SCHEME_NEWS = 6,
    RZ_URL_SCHEME_NNTP = 7,
    RZ_URL_SCHEME_TELNET = 8,
    RZ_URL_SCHEME_WAIS = 9,
    RZ_URL_SCHEME_FILE = 10,
    RZ_URL_SCHEME_HTTP = 11,
    RZ_URL_SCHEME_PROSPERO = 12,
    RZ_URL_SCHEME_WTAI = 13,
    RZ_URL_SCHEME_TEL = 14,
};

// ---- Characters ----
// A '%' followed by two hexadecimal digits.
bool RZ_Url_IsEscape(const RZ_Ucs2* at);
// Whether the character at `at` may stand in a URL ('#' is the parser's).
bool RZ_Url_IsUrlChar(const RZ_Ucs2* at);
bool RZ_Url_NeedsEscape(RZ_Ucs2 c, bool fullSet);
bool RZ_Url_IsValidEscaping(const RZ_Ucs2* string);
// Writes one code unit at dest, escaped as '%' and two upper-case hex digits
// when the set asks for it; returns the position after it.
RZ_Ucs2* RZ_Url_EscapeUnit(RZ_Ucs2 c, bool fullSet, RZ_Ucs2* dest);

// ---- Parsing and tests ----
bool RZ_Url_Parse(const RZ_Ucs2* url, RZ_Url_Parts* parts);
bool RZ_Url_ParseOnly(const RZ_Ucs2* url);
bool RZ_Url_IsRelative(const RZ_Ucs2* url);
RZ_Status_t RZ_Url_GetScheme(const RZ_Ucs2* url_buff, int* ret_scheme);
RZ_Status_t RZ_Url_GetSchemeQuick(const RZ_Ucs2* url, int* ret_scheme);
// The code of a scheme text (exact, so upper case counts only lowered).
int RZ_Url_SchemeCode(const RZ_Ucs2* scheme);

// ---- Getters ----
RZ_Status_t RZ_Url_GetSchemeString(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_GetAuthority(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_GetHost(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_GetPort(const RZ_Ucs2* url_buff, bool* is_valid, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_GetPath(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_GetPathNoParams(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_GetParameters(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_GetQuery(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_GetFragment(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string, int with_hash);
RZ_Status_t RZ_Url_GetStrippedUrl(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string);
// Everything after the scheme's colon; 17 for a URL without scheme.
RZ_Status_t RZ_Url_GetSchemeSpecificPart(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string);
// The fragment within the URL itself; null when there is none or the URL
// does not parse.
const RZ_Ucs2* RZ_Url_FindFragment(const RZ_Ucs2* url);

// ---- Building and resolving ----
RZ_Status_t RZ_Url_Build(const RZ_Ucs2* scheme, const RZ_Ucs2* authority, const RZ_Ucs2* path, const RZ_Ucs2* query,
                         const RZ_Ucs2* fragment, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_BuildWithScheme(const RZ_Ucs2* url_buff, int scheme, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_AppendQuery(const RZ_Ucs2* url_buff, const RZ_Ucs2* query, RZ_Ucs2** ret_string);
// RFC 2396 section 5.2 step 6 on paths; 0 when a '..' would climb above
// the root.
RZ_Status_t RZ_Url_MergePaths(const RZ_Ucs2* base_path, const RZ_Ucs2* rel_path, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_ResolveRelative(const RZ_Ucs2* base, const RZ_Ucs2* url, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_SetFragment(const RZ_Ucs2* url, const RZ_Ucs2* fragment, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_MakeRelativePath(const RZ_Ucs2* base_path, const RZ_Ucs2* url_path, RZ_Ucs2** ret_string);
RZ_Status_t RZ_Url_MakeRelative(const RZ_Ucs2* base, const RZ_Ucs2* url, RZ_Ucs2** ret_string);
// 1 when url lies within domain (and path), else 0; 10, 17.
RZ_Status_t RZ_Url_IsAccessAllowed(const RZ_Ucs2* domain, const RZ_Ucs2* path, const RZ_Ucs2* url,
                                   RZ_Uint32* ret_dots);

// ---- Escaping ----
// Destinations hold the returned length plus the terminator.
RZ_Uint32 RZ_Url_GetEscapedLength(const RZ_Ucs2* string);
bool RZ_Url_Escape(const RZ_Ucs2* src, RZ_Ucs2* dest);
RZ_Uint32 RZ_Url_GetEscapedLengthQuery(const RZ_Ucs2* string);
bool RZ_Url_EscapeQuery(const RZ_Ucs2* src, RZ_Ucs2* dest);
RZ_Ucs2* RZ_Url_EscapeQueryDup(const RZ_Ucs2* string);
RZ_Uint32 RZ_Url_GetUnescapedLength(const RZ_Ucs2* string);
bool RZ_Url_Unescape(const RZ_Ucs2* src, RZ_Ucs2* dest);
RZ_Ucs2* RZ_Url_UnescapeDup(const RZ_Ucs2* string);
