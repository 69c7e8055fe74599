#include "http_cookie.h"

#include <cstring>
#include <string>

#include "http_clock.h"
#include "http_header_fields.h"
#include "http_str.h"
#include "http_trace.h"
#include "http_url.h"

namespace {

std::uint32_t Len(const char* s) { return s ? static_cast<std::uint32_t>(std::strlen(s)) : 0; }

std::uint32_t Count(const char* s, char c) {
    std::uint32_t n = 0;
    for (; s && *s; ++s) n += *s == c;
    return n;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next piece in place; false at the end of the text.
bool NextPiece(HTTP_Cookie_Splitter* s, const char** begin, std::uint32_t* length) {
    if (s->position > s->length || !s->text) return false;
    std::uint32_t at = s->position;
    while (at < s->length && IsBlank(s->text[at])) ++at;
    std::uint32_t end = at;
    while (end < s->length && s->text[end] != ';') ++end;
    *begin = s->text + at;
    *length = end - at;
    s->position = end + 1;  // past the ";" (or past the end)
    return true;
}

void Rewind(HTTP_Cookie_Splitter* s) { s->position = 0; }

// Moves the splitter past the name=value piece; false when there is nothing
// behind it.
bool SkipFirst(HTTP_Cookie_Splitter* s) {
    Rewind(s);
    const char* begin;
    std::uint32_t length;
    return NextPiece(s, &begin, &length) && length != 0;
}

// True when a piece after the first is the bare word `name` (any case, trailing
// white space allowed).
bool HasBareAttribute(HTTP_Cookie_Splitter* s, const char* name) {
    if (!SkipFirst(s)) return false;
    const char* begin;
    std::uint32_t length;
    const std::uint32_t n = Len(name);
    while (NextPiece(s, &begin, &length) && length != 0) {
        while (length > 0 && HTTP_Char_IsSpace(static_cast<unsigned char>(begin[length - 1]))) --length;
        if (length == n && HTTP_Str_NCompareNoCase(begin, name, n) == 0) return true;
    }
    return false;
}

// Decimal digits at the start of the text, saturating at UINT32_MAX.
std::uint64_t Digits(const char* s) {
    std::uint64_t value = 0;
    for (; s && HTTP_Char_IsDigit(static_cast<unsigned char>(*s)); ++s) {
        value = value * 10 + static_cast<std::uint64_t>(*s - '0');
        if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
    }
    return value;
}

std::uint32_t ClampExpiry(std::uint64_t t) {
    return t > HTTP_COOKIE_LATEST_EXPIRY ? HTTP_COOKIE_LATEST_EXPIRY : static_cast<std::uint32_t>(t);
}

std::uint32_t Append(HTTP_Buffer* buffer, const char* text) { return HTTP_Buffer_Append(buffer, text, Len(text)); }

// One "$Name=\"value\"; " part.
std::uint32_t AppendPart(HTTP_Buffer* buffer, const char* prefix, const char* value) {
    std::uint32_t r = Append(buffer, prefix);
    if (r == 1) r = Append(buffer, value);
    if (r == 1) r = Append(buffer, "\"; ");
    return r;
}

// The request text, with the value of name=value replaced by its length when
// `masked` (for the debug lines).
std::uint32_t AppendText(const HTTP_Cookie* c, HTTP_Buffer* buffer, bool masked) {
    if (!c || !buffer || !c->nameValue) return 5;
    std::uint32_t r;
    if (masked) {
        std::string out(Len(c->nameValue) + 32, '\0');
        HTTP_Trace_MaskCookie(c->nameValue, out.data(), out.size());
        r = Append(buffer, out.c_str());
    } else {
        r = Append(buffer, c->nameValue);
    }
    if (r == 1) r = Append(buffer, "; ");
    if (r == 1 && !c->pathDefaulted) r = AppendPart(buffer, "$Path=\"", c->path);
    if (r == 1 && !c->domainDefaulted) r = AppendPart(buffer, "$Domain=\"", c->domain);
    if (r == 1 && !c->portDefaulted) r = AppendPart(buffer, "$Port=\"", c->port);
    return r;
}

void TraceLine(const HTTP_Cookie* cookie, const char* text) {
    HTTP_Buffer buffer{nullptr, 0, 1};
    const std::uint32_t r = AppendText(cookie, &buffer, true);
    std::string line = text ? text : "";
    line += "; ";
    if (r == 1 && buffer.data) line.append(reinterpret_cast<const char*>(buffer.data), buffer.length);
    HTTP_Mem_Free(&buffer.data);
    HTTP_Trace(0, "%s\n", line.c_str());
}

// Rejects with its reason traced; returns 0.
std::uint32_t Reject(const HTTP_Cookie* cookie, const char* reason) {
    HTTP_Cookie_TraceError(cookie, reason, 0);
    return 0;
}

// The path of a URL cut behind its last "/".
void CutBehindLastSlash(char* path) {
    char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (slash) slash[1] = '\0';
}

}  // namespace

HTTP_Cookie* HTTP_Cookie_New() {
    auto* c = static_cast<HTTP_Cookie*>(HTTP_Mem_Alloc(sizeof(HTTP_Cookie)));
    if (c) HTTP_Mem_Set(c, 0, sizeof(HTTP_Cookie));
    return c;
}

void HTTP_Cookie_Delete(HTTP_Cookie* cookie) {
    if (!cookie) return;
    HTTP_Str_Free(&cookie->nameValue);
    HTTP_Str_Free(&cookie->path);
    HTTP_Str_Free(&cookie->domain);
    HTTP_Str_Free(&cookie->port);
    HTTP_Mem_Free(&cookie);
}

void HTTP_Cookie_Splitter_Init(HTTP_Cookie_Splitter* splitter, const char* text, std::uint32_t length) {
    splitter->text = text;
    splitter->length = text ? length : 0;
    splitter->position = 0;
}

char* HTTP_Cookie_Splitter_NextString(HTTP_Cookie_Splitter* splitter, std::uint32_t* status) {
    if (status) *status = 1;
    const char* begin;
    std::uint32_t length;
    if (!splitter || !NextPiece(splitter, &begin, &length) || length == 0) return nullptr;
    char* s = HTTP_Str_DupN(begin, length);
    if (!s && status) *status = 3;
    return s;
}

char* HTTP_Cookie_FindAttribute(HTTP_Cookie_Splitter* splitter, const char* name, std::uint32_t* status) {
    *status = 1;
    if (!splitter || !name || !SkipFirst(splitter)) return nullptr;
    const std::uint32_t n = Len(name);
    const char* begin;
    std::uint32_t length;
    while (NextPiece(splitter, &begin, &length) && length != 0) {
        if (length < n || HTTP_Str_NCompareNoCase(begin, name, n) != 0) continue;
        const void* eq = std::memchr(begin + 1, '=', length - 1);
        if (!eq) continue;
        const char* end = begin + length;
        const char* v = static_cast<const char*>(eq) + 1;
        if (v < end && *v == '"') ++v;
        while (v < end && HTTP_Char_IsSpace(static_cast<unsigned char>(*v))) ++v;
        const void* quote = std::memchr(v, '"', static_cast<std::size_t>(end - v));
        if (quote) end = static_cast<const char*>(quote);
        while (end > v && HTTP_Char_IsSpace(static_cast<unsigned char>(end[-1]))) --end;
        if (end == v) continue;
        char* value = HTTP_Str_DupN(v, static_cast<std::uint32_t>(end - v));
        if (!value) *status = 3;
        return value;
    }
    return nullptr;
}

std::uint32_t HTTP_Cookie_HeaderKind(const HTTP_Buffer* line, std::uint32_t* kind) {
    *kind = HTTP_COOKIE_KIND_OTHER;
    char* name = line ? HTTP_Header_GetName(line) : nullptr;
    if (!name) return 3;
    HTTP_Str_Trim(name);
    std::uint32_t status = 0;
    if (HTTP_Str_CompareNoCase(name, "Set-Cookie2") == 0) {
        *kind = HTTP_COOKIE_KIND_COOKIE2;
        status = 1;
    } else if (HTTP_Str_CompareNoCase(name, "Set-Cookie") == 0) {
        char* text = HTTP_Str_DupN(reinterpret_cast<const char*>(line->data), line->length);
        if (!text) {
            status = 3;
        } else {
            if (HTTP_Str_FindNoCase(text, "Version")) {
                *kind = HTTP_COOKIE_KIND_VERSIONED;
            } else if (!HTTP_Str_FindNoCase(text, "Max-Age")) {
                *kind = HTTP_COOKIE_KIND_NETSCAPE;
            }
            status = 1;
        }
        HTTP_Str_Free(&text);
    }
    HTTP_Str_Free(&name);
    return status;
}

HTTP_Cookie* HTTP_Cookie_Parse(std::uint32_t kind, const char* text, const char* url) {
    if (!text || !url) return nullptr;
    HTTP_Cookie* c = HTTP_Cookie_New();
    std::uint32_t status = c ? 1 : 3;
    HTTP_Cookie_Splitter s;
    HTTP_Cookie_Splitter_Init(&s, text, Len(text));
    char* value = nullptr;
    auto fail = [&](std::uint32_t st) {
        HTTP_Debug_LogError(HTTP_COOKIE_DEBUG, st, "Rejected cookie");
        HTTP_Str_Free(&value);
        HTTP_Cookie_Delete(c);
        return nullptr;
    };
    if (!c) return fail(3);

    // name=value
    c->nameValue = HTTP_Cookie_Splitter_NextString(&s, &status);
    if (!c->nameValue) return fail(status == 3 ? 3 : 2);
    if (!std::strchr(c->nameValue, '=')) return fail(2);

    // Domain
    value = HTTP_Cookie_FindAttribute(&s, "Domain", &status);
    if (status == 3) return fail(3);
    if (value) {
        c->domain = value[0] == '.' ? value : HTTP_Str_Concat(".", value);
        if (c->domain != value) HTTP_Str_Free(&value);
        value = nullptr;
        if (!c->domain) return fail(3);
    } else {
        status = HTTP_Url_GetHost(url, &c->domain);
        if (!c->domain) return fail(3);
        c->domainDefaulted = 1;
    }

    // Path
    bool fromUrl = false;
    value = HTTP_Cookie_FindAttribute(&s, "Path", &status);
    if (status == 3) return fail(3);
    if (value) {
        char* scheme = nullptr;
        status = HTTP_Url_GetScheme(value, &scheme);
        if (status == 3) return fail(3);
        if (scheme) {
            HTTP_Str_Free(&scheme);
            status = HTTP_Url_GetPath(value, &c->path);
            if (!c->path) return fail(status == 3 ? 3 : 2);
            fromUrl = true;
            HTTP_Str_Free(&value);
        } else {
            c->path = value;
            value = nullptr;
        }
    } else {
        status = HTTP_Url_GetPath(url, &c->path);
        if (!c->path) return fail(status == 3 ? 3 : 2);
        c->pathDefaulted = 1;
        fromUrl = true;
    }
    if (fromUrl) CutBehindLastSlash(c->path);
    c->pathDepth = static_cast<std::uint16_t>(Count(c->path, '/'));

    // Expiry: Max-Age before Expires; both end at the latest time value.
    const std::uint32_t now = static_cast<std::uint32_t>(HTTP_Time_Now());
    value = HTTP_Cookie_FindAttribute(&s, "Max-Age", &status);
    if (status == 3) return fail(3);
    if (value) {
        c->expiry = ClampExpiry(static_cast<std::uint64_t>(now) + Digits(value));
    } else {
        value = HTTP_Cookie_FindAttribute(&s, "Expires", &status);
        if (status == 3) return fail(3);
        if (value) {
            c->expiry = ClampExpiry(static_cast<std::uint32_t>(HTTP_Date_Parse(value)));
        } else {
            c->expiry = HTTP_COOKIE_TRANSIENT_EXPIRY;
            c->transient = 1;
        }
    }
    HTTP_Str_Free(&value);

    // Version
    c->version = 3;
    if (kind == HTTP_COOKIE_KIND_COOKIE2) {
        value = HTTP_Cookie_FindAttribute(&s, "Version", &status);
        if (status == 3) return fail(3);
        if (value && HTTP_Str_ToInt(value) == 1) c->version = 2;
        HTTP_Str_Free(&value);
    } else if (kind == HTTP_COOKIE_KIND_NETSCAPE) {
        c->version = 0;
    }

    // Secure: with a value or as the bare word servers send.
    value = HTTP_Cookie_FindAttribute(&s, "Secure", &status);
    if (status == 3) return fail(3);
    c->secure = value || HasBareAttribute(&s, "Secure") ? 1 : 0;
    HTTP_Str_Free(&value);

    // Port
    c->port = HTTP_Cookie_FindAttribute(&s, "Port", &status);
    if (status == 3) return fail(3);
    if (!c->port) {
        status = HTTP_Url_GetPortText(url, &c->port);
        if (status == 3) return fail(3);
    }
    if (!c->port) {
        c->port = HTTP_Str_Dup("80");
        if (!c->port) return fail(3);
        c->portDefaulted = 1;
    }

    status = HTTP_Cookie_Validate(c, url);
    if (status != 1) {
        if (status == 3) HTTP_Debug_LogError(HTTP_COOKIE_DEBUG, 3, "Rejected cookie");
        HTTP_Cookie_Delete(c);
        return nullptr;
    }
    c->lastUse = static_cast<std::uint32_t>(HTTP_Time_Now());
    return c;
}

std::uint32_t HTTP_Cookie_Validate(const HTTP_Cookie* cookie, const char* url) {
    if (!cookie || !url || !cookie->nameValue || !cookie->path || !cookie->domain) return 3;
    char* host = nullptr;
    char* parent = nullptr;
    char* path = nullptr;
    HTTP_Url_GetHost(url, &host);
    if (host) HTTP_Url_HostDomain(host, &parent);
    if (host && parent) HTTP_Url_GetPath(url, &path);
    std::uint32_t result = 3;
    if (!host || !parent || !path) {
        result = 3;
    } else if (Len(cookie->nameValue) > HTTP_COOKIE_MAX_NAME_VALUE) {
        result = Reject(cookie, "Rejected cookie: Cookie too large");
    } else if (cookie->version == 3) {
        result = Reject(cookie, "Rejected cookie: Version undefined");
    } else if (HTTP_Str_NCompare(cookie->path, path, Len(cookie->path)) != 0) {
        result = Reject(cookie, "Rejected cookie: Path matching failed");
    } else if (HTTP_Str_CompareNoCase(cookie->domain, host) == 0) {
        result = 1;
    } else if (HTTP_Str_CompareNoCase(cookie->domain, parent) != 0) {
        result = Reject(cookie, "Rejected cookie: Donmain matching failed");
    } else {
        const char* d = cookie->domain;
        const std::uint32_t n = Len(d);
        const std::int64_t embedded = static_cast<std::int64_t>(Count(d, '.')) - (d[0] == '.') - (n && d[n - 1] == '.');
        if (HTTP_Str_CompareNoCase(d, ".local") != 0 && embedded <= 0) {
            result = Reject(cookie, "Rejected cookie: Domain doesn't contain embedded dots");
        } else if (static_cast<std::int64_t>(Count(host, '.')) - Count(d, '.') > 1) {
            result = Reject(cookie, "Rejected cookie: The host part of the request host contains dots");
        } else {
            result = 1;
        }
    }
    HTTP_Str_Free(&host);
    HTTP_Str_Free(&parent);
    HTTP_Str_Free(&path);
    return result;
}

std::uint32_t HTTP_Cookie_AppendText(const HTTP_Cookie* cookie, HTTP_Buffer* buffer) {
    return AppendText(cookie, buffer, false);
}

bool HTTP_Cookie_Overrides(const HTTP_Cookie* fresh, const HTTP_Cookie* stored) {
    if (!fresh || !stored || !fresh->nameValue || !stored->nameValue) return false;
    const char* eq = std::strchr(fresh->nameValue, '=');
    const std::uint32_t n = eq ? static_cast<std::uint32_t>(eq - fresh->nameValue + 1) : Len(fresh->nameValue) + 1;
    if (HTTP_Str_NCompare(fresh->nameValue, stored->nameValue, n) != 0) return false;
    if (!fresh->path || !stored->path) return fresh->path == stored->path;
    return std::strcmp(fresh->path, stored->path) == 0;
}

bool HTTP_Cookie_IsExpired(const HTTP_Cookie* cookie) {
    if (!cookie || cookie->transient) return false;
    return static_cast<std::uint32_t>(HTTP_Time_Now()) >= cookie->expiry;
}

void HTTP_Cookie_Trace(const HTTP_Cookie* cookie, const char* text) {
    HTTP_Trace(0, "[%s]  ", HTTP_COOKIE_DEBUG);
    TraceLine(cookie, text);
}

void HTTP_Cookie_TraceError(const HTTP_Cookie* cookie, const char* text, std::uint32_t status) {
    HTTP_Trace(0, "[%s-ERROR %d]  ", HTTP_COOKIE_DEBUG, static_cast<int>(status));
    TraceLine(cookie, text);
}
