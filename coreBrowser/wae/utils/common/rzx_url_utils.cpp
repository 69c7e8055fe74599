/*
 * Splits zero-terminated UCS-2 URLs into their parts and builds, resolves, compares and escapes
 * them. RZ_Url_Parse is the core: it fills an RZ_Url_Parts with pointers into the caller's own
 * text, where a null start means the part is absent and an empty range means it is present but
 * empty. The getters parse first and then copy one range into a new string that the caller frees.
 * Building works on such copies, and resolving picks parts from two parses before handing them to
 * RZ_Url_Build. No state is kept between calls, so a parse is valid only as long as the URL it
 * points into.
 */
#include "rzx_url_utils.h"

#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

bool IsHex(RZ_Ucs2 c) { return RZ_Str_Isxdigit(c); }
bool IsLetter(RZ_Ucs2 c) { return RZ_Str_Isalpha(c); }
bool IsDigit(RZ_Ucs2 c) { return RZ_Str_Isdigit(c); }
RZ_Ucs2 Lower(RZ_Ucs2 c) { return RZ_Str_ToLower(c); }

// Together with letters, digits and %XX escapes these are the characters a URL may hold. '#' is
// left out because RZ_Url_Parse admits it separately, and '%' because it is accepted only as the
// start of an escape.
bool IsMark(RZ_Ucs2 c) {
    switch (c) {
        case ';': case '/': case '?': case ':': case '@': case '&': case '=': case '+': case '$': case ',':
        case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
            return true;
        default:
            return false;
    }
}

// The argument must already be a hex digit: whatever is not 0-9 or A-F is computed as a-f.
// RZ_Url_Unescape meets this by checking all escapes first.
int HexValue(RZ_Ucs2 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

RZ_Uint32 Span(const RZ_Ucs2* start, const RZ_Ucs2* end) { return static_cast<RZ_Uint32>(end - start); }

// A new string of the characters [start, end); null when out of memory.
RZ_Ucs2* CopyRange(const RZ_Ucs2* start, const RZ_Ucs2* end) {
    RZ_ASSERT(start && end >= start);
    // Ranges inside a URL are not zero-terminated, so the copy is bounded by end. An empty range
    // gives an allocated empty string, so null always means the allocation was refused.
    RZ_Ucs2* s = RZ_Str_New(Span(start, end));
    if (!s) return nullptr;
    RZ_Uint32 n = 0;
    for (const RZ_Ucs2* p = start; p < end; ++p) s[n++] = *p;
    s[n] = 0;
    return s;
}

// A part of a parse as an allocated string: 1 with the string, the absent
// status with null, or 10.
RZ_Status_t TakePart(const RZ_Ucs2* start, const RZ_Ucs2* end, RZ_Status_t absent, RZ_Ucs2** out) {
    *out = nullptr;
    // Absent and empty differ here: for "a?" the query is an empty string, while for "a" the
    // caller gets its absent status and null.
    if (!start) return absent;
    *out = CopyRange(start, end);
    return *out ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// Frees the strings given and clears them.
template <class... S>
void FreeAll(S*&... strings) {
    ((RZ_Str_Delete(strings), strings = nullptr), ...);
}

// ---- The host check of the parser ----

bool IsIpHost(const RZ_Ucs2* start, const RZ_Ucs2* end, bool& numericWithThreeDots) {
    int dots = 0;
    int other = 0;
    const RZ_Ucs2* dotAt[3] = {nullptr, nullptr, nullptr};
    for (const RZ_Ucs2* p = end; p > start;) {
        --p;
        if (*p == '.') {
            if (dots < 3) dotAt[dots] = p;
            ++dots;
        } else if (!IsDigit(*p)) {
            ++other;
        }
    }
    // This must be set before any return, because ParseAuthority reads it to decide whether the
    // host name rules still apply. An empty range leaves here too, which keeps the reads of *start
    // and end[-1] below in bounds.
    numericWithThreeDots = dots == 3 && other == 0;
    if (!numericWithThreeDots) return false;
    // Adjacent dots mean an empty number between them. "1..2.3" has its first two dots one
    // position apart, so it is not an address, although the flag stays true.
    for (int i = 0; i < 2; ++i)
        if (dotAt[i] - dotAt[i + 1] == 1) return false;
    return IsDigit(*start) && IsDigit(*(end - 1));
}

// At least one label has to begin with a letter. "3com.com" passes through its second label, while
// "12.34" and an empty range fail because letter is never set.
bool IsValidHostName(const RZ_Ucs2* start, const RZ_Ucs2* end) {
    bool valid = true;
    bool letter = false;
    bool labelStart = true;
    for (const RZ_Ucs2* p = start; p < end; ++p) {
        if (*p == '.') {
            labelStart = true;
            continue;
        }
        if (labelStart) {
            if (IsDigit(*p)) valid = true;
            else if (IsLetter(*p)) letter = true;
            labelStart = false;
            continue;
        }
        if (IsLetter(*p) || IsDigit(*p)) continue;
        // A hyphen counts only inside a label: it may not be the last character of the host or
        // stand directly before a dot. The p + 1 < end test comes first so that p[1] stays within
        // the range.
        const bool innerHyphen = *p == '-' && p + 1 < end && p[1] != '.';
        if (!innerHyphen) valid = letter = false;
    }
    return valid && letter;
}

// The authority [start, end) into user information, host and port; false
// when the port holds anything but digits.
bool ParseAuthority(const RZ_Ucs2* start, const RZ_Ucs2* end, RZ_Url_Parts* parts) {
    // The authority is recorded before its pieces are examined, so it remains available even when
    // the host below is rejected.
    parts->authorityStart = start;
    parts->authorityEnd = end;
    const RZ_Ucs2* host = start;
    for (const RZ_Ucs2* p = start; p < end; ++p)
        if (*p == '@') {
            parts->userinfoStart = start;
            parts->userinfoEnd = p;
            host = p + 1;
            break;
        }
    const RZ_Ucs2* hostEnd = end;
    for (const RZ_Ucs2* p = host; p < end; ++p)
        if (*p == ':') {
            if (p + 1 < end) {
                for (const RZ_Ucs2* q = p + 1; q < end; ++q)
                    if (!IsDigit(*q)) return false;
                parts->portStart = p + 1;
                parts->portEnd = end;
                hostEnd = p;
            }
            break;
        }
    parts->hostStart = host;
    parts->hostEnd = hostEnd;
    bool ipForm = false;
    if (IsIpHost(host, hostEnd, ipForm)) parts->isIpAddress = 1;
    // An unacceptable host name does not fail the parse. Host and user information become absent
    // while authority and port stay, so RZ_Url_GetAuthority still succeeds where RZ_Url_GetHost
    // reports failure. Text of digits and three dots skips the name test, which it could not pass
    // for want of a letter.
    if (!ipForm && !IsValidHostName(host, hostEnd)) {
        parts->hostStart = parts->hostEnd = nullptr;
        parts->userinfoStart = parts->userinfoEnd = nullptr;
    }
    return true;
}

// The scheme code of a scheme text, lower-cased first.
RZ_Status_t LoweredSchemeCode(const RZ_Ucs2* start, const RZ_Ucs2* end, int* code) {
    RZ_Ucs2* text = CopyRange(start, end);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    // RZ_Url_SchemeCode compares exactly against lower-case names, so "HTTP" would be unknown
    // without this step. It works on a copy because the URL belongs to the caller.
    RZ_Str_Strlwr(text);
    *code = RZ_Url_SchemeCode(text);
    RZ_Str_Delete(text);
    return RZ_STAT_SUCCESS;
}

// The index is the scheme code, so the order must match the RZ_URL_SCHEME_ constants and
// kSchemeCount must equal the number of entries. The null entries have no text and must not be
// reached by a comparison or a copy.
const char* const kSchemeNames[] = {nullptr,   nullptr, "https",  "ftp",  "gopher", "mailto",   "news", "nntp",
                                    "telnet",  "wais",  "file",   "http", "prospero", "wtai", "tel"};
constexpr int kSchemeCount = 15;

// A parse for the getters: 17 when the URL does not parse.
RZ_Status_t ParseFor(const RZ_Ucs2* url, RZ_Url_Parts& parts, RZ_Ucs2** out) {
    // The output is cleared before parsing, so every getter that goes through here leaves null
    // behind when it fails.
    RZ_ASSERT(out);
    *out = nullptr;
    return RZ_Url_Parse(url, &parts) ? RZ_STAT_SUCCESS : RZ_STAT_BAD_URL;
}

// The length of a text or 0 for none.
RZ_Uint64 LengthOf(const RZ_Ucs2* s) { return s ? RZ_Str_StrlenWide(s) : 0; }

// Appends [start, end) at `at`, returning the new end.
RZ_Ucs2* Put(RZ_Ucs2* at, const RZ_Ucs2* s) {
    while (*s) *at++ = *s++;
    // No terminator is written, which lets calls be chained; the caller stores the final 0 after
    // the last part.
    return at;
}

RZ_Ucs2* PutConst(RZ_Ucs2* at, const char* s) {
    while (*s) *at++ = static_cast<RZ_Ucs2>(*s++);
    return at;
}

// Removes `n` characters at `at` from the zero-terminated buffer.
void Erase(RZ_Ucs2* at, RZ_Uint32 n) {
    // The regions overlap, but the source lies ahead of the target, so copying forwards is
    // correct. The terminator moves along. At least n characters must remain at the position, or
    // the copy would start beyond the terminator.
    RZ_Ucs2* src = at + n;
    while ((*at++ = *src++) != 0) {
    }
}

// The first test protects the second: p[-1] is read only when p is past the start of the buffer.
bool SegmentStart(const RZ_Ucs2* buffer, const RZ_Ucs2* p) { return p == buffer || p[-1] == '/'; }

// Escaping with one of the two sets.
RZ_Uint32 EscapedLength(const RZ_Ucs2* s, bool full) {
    if (!s) return 0;
    RZ_Uint32 n = 0;
    // An escaped unit takes three places, '%' and two hex digits. This must use the same test as
    // RZ_Url_EscapeUnit, since buffers are sized from the result; the terminator is not counted.
    for (; *s; ++s) n += RZ_Url_NeedsEscape(*s, full) ? 3 : 1;
    return n;
}

bool EscapeInto(const RZ_Ucs2* src, RZ_Ucs2* dest, bool full) {
    RZ_ASSERT(dest);
    bool ascii = true;
    if (src)
        for (; *src; ++src) {
            // The result tells whether every source unit was below 128. A null source writes an
            // empty string and returns true.
            if (*src >= 128) ascii = false;
            dest = RZ_Url_EscapeUnit(*src, full, dest);
        }
    *dest = 0;
    return ascii;
}

// Copies a text lower-cased by ASCII rules, up to `n` characters compared
// from the given positions; true when equal.
bool EqualFolded(const RZ_Ucs2* a, const RZ_Ucs2* b, RZ_Uint32 n) {
    // There is no check for a terminator, so both texts must hold at least n characters; callers
    // compare the lengths first.
    for (RZ_Uint32 i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The length of a text without a trailing port (':' and digits only).
RZ_Uint32 LengthWithoutPort(const RZ_Ucs2* s) {
    const RZ_Uint32 n = RZ_Str_StrlenWide(s);
    const RZ_Ucs2* colon = RZ_Str_Strrchr(s, ':');
    // A ':' with nothing after it is kept as part of the text. "h.com:80" gives 5, while "h.com:"
    // gives 6 and "a:b" gives 3.
    if (!colon || colon + 1 == s + n) return n;
    for (const RZ_Ucs2* p = colon + 1; *p; ++p)
        if (!IsDigit(*p)) return n;
    return Span(s, colon);
}

}  // namespace

// ---- Characters ----

bool RZ_Url_IsEscape(const RZ_Ucs2* at) { return at[0] == '%' && IsHex(at[1]) && IsHex(at[2]); }

bool RZ_Url_IsUrlChar(const RZ_Ucs2* at) {
    const RZ_Ucs2 c = *at;
    if (IsLetter(c) || IsDigit(c) || IsMark(c)) return true;
    // An escape is tested from left to right and stops at the first mismatch. As the terminator is
    // not a hex digit, a '%' at the end of the string never leads to a read beyond it.
    return RZ_Url_IsEscape(at);
}

bool RZ_Url_NeedsEscape(RZ_Ucs2 c, bool fullSet) {
    // Units above 255 are not escaped, because %XX has room for one byte; they are passed on
    // unchanged.
    if (c <= 32 || c == 127 || (c >= 128 && c <= 255)) return true;
    switch (c) {
        case '{': case '}': case '|': case '\\': case '^': case '[': case ']': case '`':
            return true;
        default:
            break;
    }
    // The smaller set leaves delimiters and '%' alone, so a text that already holds escapes is not
    // escaped twice: "a%20b" stays as it is, while the full set turns it into "a%2520b".
    if (!fullSet) return false;
    switch (c) {
        case ';': case '/': case '?': case ':': case '@': case '&': case '=': case '+': case '$': case ',':
        case '<': case '>': case '#': case '%': case '"':
            return true;
        default:
            return false;
    }
}

// The destination needs room for three units and gets no terminator; the return value is the next
// free position. '?' is 0x3F, so the full set writes "%3F". Two digits are enough because only
// units up to 255 get that far.
RZ_Ucs2* RZ_Url_EscapeUnit(RZ_Ucs2 c, bool fullSet, RZ_Ucs2* dest) {
    static const char kHex[] = "0123456789ABCDEF";
    if (!RZ_Url_NeedsEscape(c, fullSet)) {
        *dest++ = c;
        return dest;
    }
    *dest++ = '%';
    *dest++ = static_cast<RZ_Ucs2>(kHex[(c >> 4) & 0xF]);
    *dest++ = static_cast<RZ_Ucs2>(kHex[c & 0xF]);
    return dest;
}

bool RZ_Url_IsValidEscaping(const RZ_Ucs2* string) {
    for (const RZ_Ucs2* p = string; *p; ++p)
        if (*p == '%' && !RZ_Url_IsEscape(p)) return false;
    return true;
}

// ---- Parsing ----

bool RZ_Url_Parse(const RZ_Ucs2* url, RZ_Url_Parts* parts) {
    RZ_ASSERT(parts);
    if (!url || !*url) return false;
    const RZ_Ucs2* end = url;
    // Checking every character up front lets the rest of the function look only for delimiters. A
    // space, a bracket or a '%' without two hex digits ends the parse here.
    for (; *end; ++end)
        if (*end != '#' && !RZ_Url_IsUrlChar(end)) return false;

    *parts = RZ_Url_Parts{};
    const RZ_Ucs2* hash = nullptr;
    const RZ_Ucs2* question = nullptr;
    for (const RZ_Ucs2* p = url; p < end; ++p) {
        if (*p == '#') {
            if (hash) return false;  // a second '#'
            // Later '?' characters belong to the query, so only the first is remembered, whereas a
            // second '#' makes the URL invalid.
            hash = p;
        } else if (*p == '?' && !question) {
            question = p;
        }
    }
    const RZ_Ucs2* limit = end;
    if (hash) {
        parts->fragmentStart = hash + 1;
        parts->fragmentEnd = end;
        limit = hash;
    }
    // A '?' after the '#' is fragment text. "a#b?c" therefore has no query, and limit stays at the
    // '#'.
    if (question && question < limit) {
        parts->queryStart = question + 1;
        parts->queryEnd = limit;
        limit = question;
    }
    // pathEnd is set even if no path is found, so only pathStart tells whether there is one.
    parts->pathEnd = limit;

    const RZ_Ucs2* p = url;
    const RZ_Ucs2* colon = nullptr;
    for (const RZ_Ucs2* q = url; q < end; ++q)
        if (*q == ':') {
            colon = q;
            break;
        }
    // The first ':' ends a scheme only if it lies before query and fragment and the text in front
    // begins with a letter and has scheme characters only. "a/b:c" fails on the '/' and is read as
    // a relative path.
    if (colon && colon < limit && IsLetter(*url)) {
        bool schemeChars = true;
        for (const RZ_Ucs2* q = url; q < colon; ++q)
            if (!(IsLetter(*q) || IsDigit(*q) || *q == '+' || *q == '-' || *q == '.')) schemeChars = false;
        if (schemeChars) {
            parts->schemeStart = url;
            parts->schemeEnd = colon;
            p = colon + 1;
        }
    }

    // A scheme not followed by '/' makes the URL opaque, as in "mailto:a@b". It gets no path or
    // authority, so the getters for those report failure. A bare "http:" is invalid.
    if (parts->schemeStart && *p != '/') {
        parts->queryStart = parts->queryEnd = nullptr;
        if (!*p) return false;
        parts->opaqueStart = p;
        parts->opaqueEnd = limit;
        return true;
    }
    if (!parts->schemeStart && *p != '/') {
        const RZ_Ucs2* point = p;
        while (point < limit && *point != '/') ++point;
        // A relative path may not have a ':' in its first segment, where it could be mistaken for
        // a scheme. "1a:b" fails here, since a scheme cannot begin with a digit, but "x/1a:b" is
        // accepted.
        for (const RZ_Ucs2* q = p; q < point; ++q)
            if (*q == ':') return false;
        // For "?q" or "#f" nothing lies before limit, so the path stays absent.
        // RZ_Url_ResolveRelative depends on this to recognise such references.
        if (point > p) parts->pathStart = p;
        return true;
    }
    if (p[0] == '/' && p[1] == '/') {
        const RZ_Ucs2* authority = p + 2;
        const RZ_Ucs2* authorityEnd = authority;
        while (authorityEnd < limit && *authorityEnd != '/') ++authorityEnd;
        if (authorityEnd < limit) parts->pathStart = authorityEnd;
        return ParseAuthority(authority, authorityEnd, parts);
    }
    parts->pathStart = p;
    return true;
}

bool RZ_Url_ParseOnly(const RZ_Ucs2* url) {
    RZ_Url_Parts parts;
    return RZ_Url_Parse(url, &parts);
}

bool RZ_Url_IsRelative(const RZ_Ucs2* url) {
    RZ_Url_Parts parts;
    // Relative means only that there is no scheme, so "//h.com/a" qualifies. A URL that does not
    // parse gives false as well, so false does not prove that it is absolute.
    return RZ_Url_Parse(url, &parts) && !parts.schemeStart;
}

// The comparison is case-sensitive; callers pass lower-case text, as LoweredSchemeCode does. An
// unlisted scheme gives RZ_URL_SCHEME_OTHER rather than an error.
int RZ_Url_SchemeCode(const RZ_Ucs2* scheme) {
    RZ_ASSERT(scheme);
    for (int code = RZ_URL_SCHEME_HTTPS; code < kSchemeCount; ++code)
        if (RZ_Str_StrcmpConst(scheme, kSchemeNames[code]) == 0) return code;
    return RZ_URL_SCHEME_OTHER;
}

RZ_Status_t RZ_Url_GetScheme(const RZ_Ucs2* url_buff, int* ret_scheme) {
    RZ_ASSERT(ret_scheme);
    *ret_scheme = RZ_URL_SCHEME_NONE;
    RZ_Url_Parts parts;
    if (!RZ_Url_Parse(url_buff, &parts)) return RZ_STAT_BAD_URL;
    // A valid URL without a scheme is told apart from a malformed one: RZ_STAT_FAILURE here,
    // RZ_STAT_BAD_URL above. The code is RZ_URL_SCHEME_NONE in both cases.
    if (!parts.schemeStart) return RZ_STAT_FAILURE;
    return LoweredSchemeCode(parts.schemeStart, parts.schemeEnd, ret_scheme);
}

RZ_Status_t RZ_Url_GetSchemeQuick(const RZ_Ucs2* url, int* ret_scheme) {
    RZ_ASSERT(url && ret_scheme);
    *ret_scheme = RZ_URL_SCHEME_NONE;
    // The URL is not parsed: whatever precedes the first ':' is taken as the scheme. "a/b:c" thus
    // succeeds with RZ_URL_SCHEME_OTHER, where RZ_Url_GetScheme would report that there is no
    // scheme.
    const RZ_Ucs2* colon = RZ_Str_Strchr(url, ':');
    if (!colon) return RZ_STAT_FAILURE;
    if (LoweredSchemeCode(url, colon, ret_scheme) != RZ_STAT_SUCCESS) {
        *ret_scheme = RZ_URL_SCHEME_NONE;
        return RZ_STAT_FAILURE;
    }
    return RZ_STAT_SUCCESS;
}

// ---- Getters ----

RZ_Status_t RZ_Url_GetSchemeString(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    // A missing scheme is a success with a null string, so callers must test the string as well as
    // the status.
    return TakePart(parts.schemeStart, parts.schemeEnd, RZ_STAT_SUCCESS, ret_string);
}

RZ_Status_t RZ_Url_GetAuthority(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    return TakePart(parts.authorityStart, parts.authorityEnd, RZ_STAT_FAILURE, ret_string);
}

RZ_Status_t RZ_Url_GetHost(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    return TakePart(parts.hostStart, parts.hostEnd, RZ_STAT_FAILURE, ret_string);
}

RZ_Status_t RZ_Url_GetPort(const RZ_Ucs2* url_buff, bool* is_valid, RZ_Ucs2** ret_string) {
    RZ_ASSERT(is_valid);
    *is_valid = false;
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    // A missing port is a success with null, and is_valid is then true as well. The flag says that
    // the URL was parsed and memory sufficed, not that a port exists.
    const RZ_Status_t status = TakePart(parts.portStart, parts.portEnd, RZ_STAT_SUCCESS, ret_string);
    *is_valid = status != RZ_STAT_OUT_OF_MEMORY;
    return status;
}

RZ_Status_t RZ_Url_GetPath(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    return TakePart(parts.pathStart, parts.pathEnd, RZ_STAT_FAILURE, ret_string);
}

RZ_Status_t RZ_Url_GetPathNoParams(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    if (!parts.pathStart) return RZ_STAT_FAILURE;
    // Dropping parameters can only shorten the path, so its full length is enough room.
    RZ_Ucs2* path = RZ_Str_New(Span(parts.pathStart, parts.pathEnd));
    if (!path) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Ucs2* at = path;
    bool inParameters = false;
    for (const RZ_Ucs2* p = parts.pathStart; p < parts.pathEnd; ++p) {
        // Parameters run from ';' to the next '/', in every segment: "/a;x/b;y" becomes "/a/b".
        if (*p == ';') inParameters = true;
        else if (*p == '/') inParameters = false;
        if (!inParameters) *at++ = *p;
    }
    *at = 0;
    *ret_string = path;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Url_GetParameters(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    if (!parts.pathStart) return RZ_STAT_SUCCESS;
    const RZ_Ucs2* segment = parts.pathStart;
    // Only the last segment is searched. "/a;x/b;y;z" gives "y;z", and "/a;x/b" gives null with
    // success.
    for (const RZ_Ucs2* p = parts.pathStart; p < parts.pathEnd; ++p)
        if (*p == '/') segment = p + 1;
    for (const RZ_Ucs2* p = segment; p < parts.pathEnd; ++p)
        if (*p == ';') return TakePart(p + 1, parts.pathEnd, RZ_STAT_SUCCESS, ret_string);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Url_GetQuery(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    return TakePart(parts.queryStart, parts.queryEnd, RZ_STAT_FAILURE, ret_string);
}

RZ_Status_t RZ_Url_GetFragment(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string, int with_hash) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    if (!parts.fragmentStart) return RZ_STAT_FAILURE;
    // The character before fragmentStart is always the '#', so stepping back one position includes
    // it. Only the value 1 asks for that.
    return TakePart(with_hash == 1 ? parts.fragmentStart - 1 : parts.fragmentStart, parts.fragmentEnd,
                    RZ_STAT_FAILURE, ret_string);
}

RZ_Status_t RZ_Url_GetStrippedUrl(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    const RZ_Ucs2* end = parts.fragmentStart ? parts.fragmentStart - 1 : url_buff + RZ_Str_StrlenWide(url_buff);
    return TakePart(url_buff, end, RZ_STAT_FAILURE, ret_string);
}

RZ_Status_t RZ_Url_GetSchemeSpecificPart(const RZ_Ucs2* url_buff, RZ_Ucs2** ret_string) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    if (!RZ_CHECK(parts.schemeStart != nullptr)) return RZ_STAT_BAD_URL;
    // The rest of the string is taken as it stands, query and fragment included: "mailto:a@b#f"
    // gives "a@b#f".
    return TakePart(parts.schemeEnd + 1, url_buff + RZ_Str_StrlenWide(url_buff), RZ_STAT_FAILURE, ret_string);
}

const RZ_Ucs2* RZ_Url_FindFragment(const RZ_Ucs2* url) {
    RZ_Url_Parts parts;
    if (!RZ_CHECK(RZ_Url_Parse(url, &parts))) return nullptr;
    // This points into the caller's url and must not be freed. Null stands both for no fragment
    // and for a URL that does not parse; after a final '#' it points at the terminator.
    return parts.fragmentStart;
}

// ---- Building and resolving ----

RZ_Status_t RZ_Url_Build(const RZ_Ucs2* scheme, const RZ_Ucs2* authority, const RZ_Ucs2* path, const RZ_Ucs2* query,
                         const RZ_Ucs2* fragment, RZ_Ucs2** ret_string) {
    RZ_ASSERT(ret_string);
    *ret_string = nullptr;
    // Null leaves a part out together with its delimiter, while an empty string still writes the
    // delimiter, so an empty query gives a trailing '?'. The sum is formed in 64 bits so that it
    // cannot wrap before the limit is tested. The terms must match the writes below exactly.
    const RZ_Uint64 length = (scheme ? LengthOf(scheme) + 1 : 0) + (authority ? LengthOf(authority) + 2 : 0) +
                             LengthOf(path) + (query ? LengthOf(query) + 1 : 0) +
                             (fragment ? LengthOf(fragment) + 1 : 0);
    if (length > RZ_STR_MAX_LENGTH) return RZ_STAT_BAD_URL;
    RZ_Ucs2* url = RZ_Str_New(static_cast<RZ_Uint32>(length));
    if (!url) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Ucs2* at = url;
    if (scheme) {
        at = Put(at, scheme);
        *at++ = ':';
    }
    if (authority) {
        at = PutConst(at, "//");
        at = Put(at, authority);
    }
    if (path) at = Put(at, path);
    if (query) {
        *at++ = '?';
        at = Put(at, query);
    }
    if (fragment) {
        *at++ = '#';
        at = Put(at, fragment);
    }
    *at = 0;
    *ret_string = url;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Url_BuildWithScheme(const RZ_Ucs2* url_buff, int scheme, RZ_Ucs2** ret_string) {
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    if (scheme < RZ_URL_SCHEME_HTTPS || scheme >= kSchemeCount || scheme == RZ_URL_SCHEME_WTAI)
        return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Ucs2 empty[1] = {0};
    // The longest listed name, "prospero", needs nine units with its terminator. A longer name
    // added to the table would need this buffer checked.
    RZ_Ucs2 name[16];
    RZ_Str_StrcpyConst(name, kSchemeNames[scheme]);
    RZ_Ucs2 *authority = nullptr, *path = nullptr, *query = nullptr, *fragment = nullptr;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // The chain stops at the first copy that fails. Those already made are freed at the end, which
    // is why all four pointers start as null.
    if ((parts.authorityStart && !(authority = CopyRange(parts.authorityStart, parts.authorityEnd))) ||
        (parts.pathStart && !(path = CopyRange(parts.pathStart, parts.pathEnd))) ||
        (parts.queryStart && !(query = CopyRange(parts.queryStart, parts.queryEnd))) ||
        (parts.fragmentStart && !(fragment = CopyRange(parts.fragmentStart, parts.fragmentEnd))))
        status = RZ_STAT_OUT_OF_MEMORY;
    if (status == RZ_STAT_SUCCESS)
        status = RZ_Url_Build(name, authority ? authority : empty, path, query, fragment, ret_string);
    FreeAll(authority, path, query, fragment);
    return status;
}

RZ_Status_t RZ_Url_AppendQuery(const RZ_Ucs2* url_buff, const RZ_Ucs2* query, RZ_Ucs2** ret_string) {
    RZ_ASSERT(query);
    RZ_Url_Parts parts;
    if (const RZ_Status_t s = ParseFor(url_buff, parts, ret_string); s != RZ_STAT_SUCCESS) return s;
    // The query has to go in front of the fragment, so the text is split at the '#': "a#c" with
    // "d" becomes "a?d#c".
    const RZ_Ucs2* end = parts.fragmentStart ? parts.fragmentStart - 1 : url_buff + RZ_Str_StrlenWide(url_buff);
    const RZ_Uint64 fragmentLength = parts.fragmentStart ? Span(parts.fragmentStart, parts.fragmentEnd) + 1 : 0;
    const RZ_Uint64 length = Span(url_buff, end) + 1 + LengthOf(query) + fragmentLength;
    if (length > RZ_STR_MAX_LENGTH) return RZ_STAT_BAD_URL;
    RZ_Ucs2* url = RZ_Str_New(static_cast<RZ_Uint32>(length));
    if (!url) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Ucs2* at = url;
    for (const RZ_Ucs2* p = url_buff; p < end; ++p) *at++ = *p;
    *at++ = '?';
    at = Put(at, query);
    if (parts.fragmentStart)
        for (const RZ_Ucs2* p = parts.fragmentStart - 1; p < parts.fragmentEnd; ++p) *at++ = *p;
    *at = 0;
    *ret_string = url;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Url_MergePaths(const RZ_Ucs2* base_path, const RZ_Ucs2* rel_path, RZ_Ucs2** ret_string) {
    RZ_ASSERT(ret_string);
    *ret_string = nullptr;
    const RZ_Uint64 room = LengthOf(base_path) + LengthOf(rel_path) + 2;
    if (room > RZ_STR_MAX_LENGTH) return RZ_STAT_BAD_URL;
    RZ_Ucs2* buffer = RZ_Str_New(static_cast<RZ_Uint32>(room));
    if (!buffer) return RZ_STAT_OUT_OF_MEMORY;
    if (base_path) RZ_Str_Strcpy(buffer, base_path);
    // Everything after the last '/' of the base is dropped, since a reference is relative to the
    // base's directory. A base without '/' is replaced by "/" when there is a relative path: "b"
    // with "c" gives "/c".
    if (RZ_Ucs2* slash = RZ_Str_Strrchr(buffer, '/'))
        slash[1] = 0;
    else if (rel_path)
        RZ_Str_StrcpyConst(buffer, "/");
    if (rel_path) RZ_Str_Strcat(buffer, rel_path);

    // "./" segments, and a final "." segment.
    for (RZ_Ucs2* p = buffer; *p;) {
        // The position does not advance after a removal, because another "./" may have moved into
        // place, as in "././a". Dots count only at a segment start, so "a./b" is left alone.
        if (SegmentStart(buffer, p) && p[0] == '.' && p[1] == '/') {
            Erase(p, 2);
        } else if (SegmentStart(buffer, p) && p[0] == '.' && p[1] == 0) {
            Erase(p, 1);
        } else {
            ++p;
        }
    }
    // "<segment>/.." pairs, from the start.
    for (;;) {
        RZ_Ucs2* dots = nullptr;
        // The search restarts from the beginning after each removal, so the segment in front of
        // the pair found is never itself "..". Every round shortens the buffer, which ends the
        // loop.
        for (RZ_Ucs2* p = buffer; *p; ++p)
            if (SegmentStart(buffer, p) && p[0] == '.' && p[1] == '.' && (p[2] == '/' || p[2] == 0)) {
                dots = p;
                break;
            }
        if (!dots) break;
        // No segment is left to remove, so the path would climb above its root, as "/../x" does.
        // The buffer is freed and the output stays null.
        if (dots == buffer || (dots == buffer + 1 && buffer[0] == '/')) {
            RZ_Str_Delete(buffer);
            return RZ_STAT_FAILURE;
        }
        // The '/' in front of the previous segment, if any.
        RZ_Ucs2* before = dots - 1;  // the '/' ending the previous segment
        RZ_Ucs2* lead = nullptr;
        for (RZ_Ucs2* q = before; q > buffer;) {
            --q;
            if (*q == '/') {
                lead = q;
                break;
            }
        }
        // For "/a/b/../d" lead is the '/' before "b", and five characters, "/b/..", are removed to
        // give "/a/d". Without a lead the '/' after the dots goes too, so that "b/../d" becomes
        // "d" and not "/d".
        if (dots[2] == '/') {
            if (lead)
                Erase(lead, Span(lead, dots + 2));
            else
                Erase(buffer, Span(buffer, dots + 3));
        } else {
            // A final ".." keeps the '/' of the directory reached: "/a/b/.." becomes "/a/".
            if (lead)
                lead[1] = 0;
            else
                buffer[0] = 0;
        }
    }
    *ret_string = buffer;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Url_ResolveRelative(const RZ_Ucs2* base, const RZ_Ucs2* url, RZ_Ucs2** ret_string) {
    RZ_ASSERT(ret_string);
    *ret_string = nullptr;
    RZ_Url_Parts b, u;
    if (!RZ_Url_Parse(base, &b) || !RZ_Url_Parse(url, &u)) return RZ_STAT_BAD_URL;

    RZ_Ucs2 *bScheme = nullptr, *bAuthority = nullptr, *bPath = nullptr, *bQuery = nullptr, *bFragment = nullptr;
    RZ_Ucs2 *uAuthority = nullptr, *uPath = nullptr, *uQuery = nullptr, *uFragment = nullptr, *merged = nullptr;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // After the first failed copy further calls do nothing, so one status test after the whole
    // series is enough. Absent parts leave their pointer null, which RZ_Url_Build understands as
    // left out.
    auto take = [&status](const RZ_Ucs2* start, const RZ_Ucs2* end, RZ_Ucs2*& out) {
        if (status != RZ_STAT_SUCCESS || !start) return;
        out = CopyRange(start, end);
        if (!out) status = RZ_STAT_OUT_OF_MEMORY;
    };
    take(b.schemeStart, b.schemeEnd, bScheme);
    take(b.authorityStart, b.authorityEnd, bAuthority);
    take(b.pathStart, b.pathEnd, bPath);
    take(b.queryStart, b.queryEnd, bQuery);
    take(b.fragmentStart, b.fragmentEnd, bFragment);
    take(u.authorityStart, u.authorityEnd, uAuthority);
    take(u.pathStart, u.pathEnd, uPath);
    take(u.queryStart, u.queryEnd, uQuery);
    take(u.fragmentStart, u.fragmentEnd, uFragment);

    if (status == RZ_STAT_SUCCESS) {
        // The order of these cases matters: each one relies on the earlier ones having ruled out
        // the stronger parts. A reference with only a fragment keeps the base's path and query.
        if (!u.schemeStart && !u.authorityStart && !u.pathStart && !u.queryStart) {
            status = RZ_Url_Build(bScheme, bAuthority, bPath, bQuery, uFragment ? uFragment : bFragment, ret_string);
        } else if (u.schemeStart) {
            *ret_string = RZ_Str_Strdup(url);
            if (!*ret_string) status = RZ_STAT_OUT_OF_MEMORY;
        } else if (u.authorityStart) {
            // The reference's own authority or absolute path replaces the base's path without a
            // merge, so dot segments in it are kept as written.
            status = RZ_Url_Build(bScheme, uAuthority, uPath, uQuery, uFragment, ret_string);
        } else if (uPath && uPath[0] == '/') {
            status = RZ_Url_Build(bScheme, bAuthority, uPath, uQuery, uFragment, ret_string);
        } else {
            status = RZ_Url_MergePaths(bPath, uPath, &merged);
            if (status == RZ_STAT_SUCCESS)
                status = RZ_Url_Build(bScheme, bAuthority, merged, uQuery, uFragment, ret_string);
        }
    }
    FreeAll(bScheme, bAuthority, bPath, bQuery, bFragment, uAuthority, uPath, uQuery, uFragment, merged);
    return status;
}

RZ_Status_t RZ_Url_SetFragment(const RZ_Ucs2* url, const RZ_Ucs2* fragment, RZ_Ucs2** ret_string) {
    RZ_ASSERT(ret_string);
    *ret_string = nullptr;
    RZ_Ucs2* stripped = nullptr;
    RZ_Status_t status = RZ_Url_GetStrippedUrl(url, &stripped);
    // Without a new fragment the stripped copy is itself the result and passes to the caller. On
    // failure it is null, so the output is null too.
    if (status != RZ_STAT_SUCCESS || !fragment) {
        *ret_string = stripped;
        return status;
    }
    const RZ_Uint64 length = LengthOf(fragment) + 1;
    RZ_Ucs2* reference = length > RZ_STR_MAX_LENGTH ? nullptr : RZ_Str_New(static_cast<RZ_Uint32>(length));
    if (!reference) {
        status = length > RZ_STR_MAX_LENGTH ? RZ_STAT_BAD_URL : RZ_STAT_OUT_OF_MEMORY;
    } else {
        reference[0] = '#';
        RZ_Str_Strcpy(reference + 1, fragment);
        // The new fragment is parsed as part of the reference, so one holding a space or a '#' is
        // refused with RZ_STAT_BAD_URL.
        status = RZ_Url_ResolveRelative(stripped, reference, ret_string);
    }
    FreeAll(stripped, reference);
    return status;
}

RZ_Status_t RZ_Url_MakeRelativePath(const RZ_Ucs2* base_path, const RZ_Ucs2* url_path, RZ_Ucs2** ret_string) {
    RZ_ASSERT(base_path && url_path && ret_string);
    *ret_string = nullptr;
    const RZ_Ucs2* baseSlash = RZ_Str_Strrchr(base_path, '/');
    const RZ_Ucs2* urlSlash = RZ_Str_Strrchr(url_path, '/');
    // A directory length includes its final '/', so url_path + urlDir is the file name, which may
    // be empty.
    const RZ_Uint32 baseDir = baseSlash ? Span(base_path, baseSlash) + 1 : 0;
    const RZ_Uint32 urlDir = urlSlash ? Span(url_path, urlSlash) + 1 : 0;
    const RZ_Ucs2* file = url_path + urlDir;

    RZ_Uint32 i = 0;
    while (i < baseDir && i < urlDir && base_path[i] == url_path[i]) ++i;
    RZ_Uint32 ups = 0;
    RZ_Uint32 rest = urlDir;  // where the url directory's remainder starts
    if (!(i == baseDir && i < urlDir && url_path[i] == '/')) {
        // The common prefix can end inside a segment, so it is cut back to the last '/'. "/ab/x"
        // and "/ac/y" share "/a", but only "/" is a common directory, and the result is "../ac/y".
        // Reaching 0 means that not even a leading '/' is shared.
        RZ_Uint32 j = i;
        while (j > 0 && base_path[j - 1] != '/') --j;
        if (j == 0) return RZ_STAT_FAILURE;
        // Each '/' left in the base directory is one level to climb. For "/a/b/c" and "/a/d/e" one
        // remains after "/a/", so the result is "../d/e".
        for (RZ_Uint32 k = j; k < baseDir; ++k)
            if (base_path[k] == '/') ++ups;
        rest = j;
    }
    const RZ_Uint64 length = 3ull * ups + (urlDir - rest) + RZ_Str_StrlenWide(file);
    if (length > RZ_STR_MAX_LENGTH) return RZ_STAT_BAD_URL;
    // A length of 0 means the same directory and no file name. An empty reference would not parse,
    // so "./" is written instead, which needs two characters.
    RZ_Ucs2* relative = RZ_Str_New(length == 0 ? 2 : static_cast<RZ_Uint32>(length));
    if (!relative) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Ucs2* at = relative;
    for (RZ_Uint32 k = 0; k < ups; ++k) at = PutConst(at, "../");
    for (RZ_Uint32 k = rest; k < urlDir; ++k) *at++ = url_path[k];
    at = Put(at, file);
    if (at == relative) at = PutConst(at, "./");
    *at = 0;
    *ret_string = relative;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Url_MakeRelative(const RZ_Ucs2* base, const RZ_Ucs2* url, RZ_Ucs2** ret_string) {
    RZ_ASSERT(ret_string);
    *ret_string = nullptr;
    if (!base || !url) return RZ_STAT_FAILURE;
    RZ_Url_Parts b, u;
    if (!RZ_Url_Parse(base, &b) || !RZ_Url_Parse(url, &u)) return RZ_STAT_FAILURE;
    if (!b.schemeStart || !u.schemeStart || !b.authorityStart || !u.authorityStart) return RZ_STAT_FAILURE;
    const RZ_Uint32 schemeLength = Span(b.schemeStart, b.schemeEnd);
    const RZ_Uint32 authorityLength = Span(b.authorityStart, b.authorityEnd);
    // Lengths are compared first because these ranges are not zero-terminated and a prefix must
    // not count as equal. Case matters here, so "HTTP" and "http" are different schemes.
    const bool sameScheme = schemeLength == Span(u.schemeStart, u.schemeEnd) &&
                            RZ_Str_Strncmp(b.schemeStart, u.schemeStart, schemeLength) == 0;
    const bool sameAuthority = authorityLength == Span(u.authorityStart, u.authorityEnd) &&
                               RZ_Str_Strncmp(b.authorityStart, u.authorityStart, authorityLength) == 0;
    // A different scheme or authority cannot be expressed by a relative path, so the caller gets a
    // full copy of url with success.
    if (!sameScheme || !sameAuthority) {
        *ret_string = RZ_Str_Strdup(url);
        return *ret_string ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
    }
    if (!b.pathStart || !u.pathStart) return RZ_STAT_FAILURE;

    RZ_Ucs2 *basePath = CopyRange(b.pathStart, b.pathEnd), *urlPath = CopyRange(u.pathStart, u.pathEnd);
    RZ_Ucs2* relative = nullptr;
    RZ_Status_t status = basePath && urlPath ? RZ_Url_MakeRelativePath(basePath, urlPath, &relative)
                                             : RZ_STAT_OUT_OF_MEMORY;
    if (status == RZ_STAT_SUCCESS) {
        const RZ_Uint64 length = LengthOf(relative) + (u.queryStart ? Span(u.queryStart, u.queryEnd) + 1 : 0) +
                                 (u.fragmentStart ? Span(u.fragmentStart, u.fragmentEnd) + 1 : 0);
        RZ_Ucs2* result = length > RZ_STR_MAX_LENGTH ? nullptr : RZ_Str_New(static_cast<RZ_Uint32>(length));
        if (!result) {
            status = length > RZ_STR_MAX_LENGTH ? RZ_STAT_BAD_URL : RZ_STAT_OUT_OF_MEMORY;
        } else {
            RZ_Ucs2* at = Put(result, relative);
            // Starting one character early copies the '?' or '#' itself, which the length above
            // counts with its + 1.
            if (u.queryStart)
                for (const RZ_Ucs2* p = u.queryStart - 1; p < u.queryEnd; ++p) *at++ = *p;
            if (u.fragmentStart)
                for (const RZ_Ucs2* p = u.fragmentStart - 1; p < u.fragmentEnd; ++p) *at++ = *p;
            *at = 0;
            *ret_string = result;
        }
    }
    FreeAll(basePath, urlPath, relative);
    return status;
}

RZ_Status_t RZ_Url_IsAccessAllowed(const RZ_Ucs2* domain, const RZ_Ucs2* path, const RZ_Ucs2* url,
                                   RZ_Uint32* ret_dots) {
    RZ_ASSERT(domain);
    RZ_Url_Parts u;
    if (!RZ_Url_Parse(url, &u)) return RZ_STAT_BAD_URL;
    if (!u.authorityStart) return RZ_STAT_FAILURE;
    RZ_Ucs2* authority = CopyRange(u.authorityStart, u.authorityEnd);
    if (!authority) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Uint32 authorityLength = LengthWithoutPort(authority);
    const RZ_Uint32 domainLength = LengthWithoutPort(domain);
    bool allowed = authorityLength >= domainLength;
    // The subtraction is made only when the domain fits, as it would otherwise wrap in unsigned
    // arithmetic. The domain is compared with the end of the authority.
    RZ_Uint32 matchAt = authorityLength - (allowed ? domainLength : 0);
    if (allowed) allowed = EqualFolded(authority + matchAt, domain, domainLength);
    if (allowed)
        allowed = authorityLength == domainLength || domain[0] == '.' || (matchAt > 0 && authority[matchAt - 1] == '.');
    if (!allowed) {
        RZ_Str_Delete(authority);
        return RZ_STAT_FAILURE;
    }
    if (ret_dots) {
        RZ_Uint32 dots = 0;
        for (RZ_Uint32 k = 0; k <= matchAt && k < authorityLength; ++k)
            if (authority[k] == '.') ++dots;
        *ret_dots = dots;
    }
    RZ_Str_Delete(authority);
    if (!path) return RZ_STAT_SUCCESS;
    if (!u.pathStart) return RZ_STAT_FAILURE;

    RZ_Ucs2 *resolved = nullptr, *resolvedPath = nullptr;
    // Resolving against url lets the allowed path be relative; the result is then reduced to its
    // path for the comparison.
    RZ_Status_t status = RZ_Url_ResolveRelative(url, path, &resolved);
    if (status == RZ_STAT_SUCCESS) status = RZ_Url_GetPath(resolved, &resolvedPath);
    if (status == RZ_STAT_SUCCESS) {
        const RZ_Uint32 urlPathLength = Span(u.pathStart, u.pathEnd);
        const RZ_Uint32 n = RZ_Str_StrlenWide(resolvedPath);
        // The URL's path is a range without a terminator, so its length must be tested before n
        // characters are compared. Letter case is ignored.
        bool inside = urlPathLength >= n && EqualFolded(u.pathStart, resolvedPath, n);
        // The prefix must end at a segment boundary: "/app" covers "/app" and "/app/x" but not
        // "/apple". The equal-length test comes first, so pathStart[n] is read only inside the
        // path, and n == 0 guards the index n - 1.
        if (inside)
            inside = urlPathLength == n || n == 0 || resolvedPath[n - 1] == '/' || u.pathStart[n] == '/';
        status = inside ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
    }
    FreeAll(resolved, resolvedPath);
    return status;
}

// ---- Escaping ----

RZ_Uint32 RZ_Url_GetEscapedLength(const RZ_Ucs2* string) { return EscapedLength(string, true); }

bool RZ_Url_Escape(const RZ_Ucs2* src, RZ_Ucs2* dest) { return EscapeInto(src, dest, true); }

RZ_Uint32 RZ_Url_GetEscapedLengthQuery(const RZ_Ucs2* string) { return EscapedLength(string, false); }

bool RZ_Url_EscapeQuery(const RZ_Ucs2* src, RZ_Ucs2* dest) { return EscapeInto(src, dest, false); }

RZ_Ucs2* RZ_Url_EscapeQueryDup(const RZ_Ucs2* string) {
    RZ_ASSERT(string);
    // Null is returned when the allocation is refused, which includes a result beyond the string
    // limit. The length must come from the query variant, because the full set would count
    // differently.
    RZ_Ucs2* escaped = RZ_Str_New(RZ_Url_GetEscapedLengthQuery(string));
    if (escaped) RZ_Url_EscapeQuery(string, escaped);
    return escaped;
}

RZ_Uint32 RZ_Url_GetUnescapedLength(const RZ_Ucs2* string) {
    if (!string) return 0;
    const RZ_Uint32 length = RZ_Str_StrlenWide(string);
    // A text with a bad escape is copied unchanged by RZ_Url_Unescape, so its full length is
    // needed. Otherwise each escape shrinks from three units to one: "a%20b" has 5 units and gives
    // 3.
    if (!RZ_Url_IsValidEscaping(string)) return length;
    RZ_Uint32 escapes = 0;
    for (const RZ_Ucs2* p = string; *p; ++p)
        if (*p == '%') ++escapes;
    return length - 2 * escapes;
}

bool RZ_Url_Unescape(const RZ_Ucs2* src, RZ_Ucs2* dest) {
    RZ_ASSERT(src && dest);
    // One malformed escape leaves the entire text undecoded. The false returned then is the same
    // as for decoded text outside ASCII, so callers cannot tell the two apart.
    if (!RZ_Url_IsValidEscaping(src)) {
        RZ_Str_Strcpy(dest, src);
        return false;
    }
    bool ascii = true;
    for (const RZ_Ucs2* p = src; *p;) {
        RZ_Ucs2 c = *p;
        if (c == '%') {
            // Each escape becomes one code unit: "%41" gives 4 * 16 + 1 = 65, 'A'. Bytes are not
            // joined into UTF-8 characters, so "%C3%A9" yields two units.
            c = static_cast<RZ_Ucs2>(HexValue(p[1]) * 16 + HexValue(p[2]));
            p += 3;
        } else {
            ++p;
        }
        if (c >= 128) ascii = false;
        *dest++ = c;
    }
    *dest = 0;
    return ascii;
}

RZ_Ucs2* RZ_Url_UnescapeDup(const RZ_Ucs2* string) {
    RZ_ASSERT(string);
    RZ_Ucs2* unescaped = RZ_Str_New(RZ_Url_GetUnescapedLength(string));
    if (unescaped) RZ_Url_Unescape(string, unescaped);
    return unescaped;
}
