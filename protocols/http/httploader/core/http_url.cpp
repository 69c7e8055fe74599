#include "http_url.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "http_str.h"

namespace {

bool IsAlnum(char c) { return HTTP_Char_IsAlpha(static_cast<unsigned char>(c)) || HTTP_Char_IsDigit(c); }
bool IsDigitChar(char c) { return HTTP_Char_IsDigit(static_cast<unsigned char>(c)) != 0; }

bool Present(const HttpUrlPart& p) { return p.begin != nullptr; }
std::string_view View(const HttpUrlPart& p) {
    return p.begin ? std::string_view(p.begin, static_cast<std::size_t>(p.end - p.begin)) : std::string_view();
}

// Characters a URL may hold: letters, digits, escapes, the marks and "#".
bool CharactersValid(const char* url) {
    static constexpr const char* kMarks = ";/?:@&=+$,-_.!~*'()#";
    for (const char* p = url; *p; ++p) {
        if (IsAlnum(*p)) continue;
        if (*p == '%') {
            if (!HTTP_Char_IsHexDigit(static_cast<unsigned char>(p[1])) ||
                !HTTP_Char_IsHexDigit(static_cast<unsigned char>(p[2]))) {
                return false;
            }
            p += 2;
            continue;
        }
        if (!std::strchr(kMarks, *p)) return false;
    }
    return true;
}

bool SchemeValid(std::string_view s) {
    if (s.empty() || !HTTP_Char_IsAlpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s) {
        if (!IsAlnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Three dots, digits only, digits at both ends, no empty group.
bool IsIpv4(std::string_view h) {
    int dots = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        if (h[i] == '.') {
            if (i == 0 || h[i - 1] == '.') return false;
            ++dots;
        } else if (!IsDigitChar(h[i])) {
            return false;
        }
    }
    return dots == 3 && !h.empty() && IsDigitChar(h.front()) && IsDigitChar(h.back());
}

// A host name of RFC 2396: labels of letters, digits and inner hyphens,
// separated by dots (one more may end the name); the last label starts with
// a letter.
bool IsHostName(std::string_view h) {
    if (!h.empty() && h.back() == '.') h.remove_suffix(1);
    if (h.empty()) return false;
    std::string_view label;
    while (!h.empty()) {
        const std::size_t dot = h.find('.');
        label = h.substr(0, dot);
        h = dot == std::string_view::npos ? std::string_view() : h.substr(dot + 1);
        if (dot != std::string_view::npos && h.empty()) return false;  // "a..b" or a second final dot
        if (label.empty() || !IsAlnum(label.front()) || !IsAlnum(label.back())) return false;
        for (char c : label) {
            if (!IsAlnum(c) && c != '-') return false;
        }
    }
    return HTTP_Char_IsAlpha(static_cast<unsigned char>(label.front())) != 0;
}

const char* Find(const char* from, const char* to, char c) {
    return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(to - from)));
}

// A new string of the text; 1, or 3 when out of memory.
std::uint32_t Give(std::string_view text, char** out) {
    *out = HTTP_Str_DupN(text.data(), static_cast<std::uint32_t>(text.size()));
    return *out ? 1 : 3;
}

// The text of a part: 1 with it, or `absent` with none.
std::uint32_t GivePart(const char* url, HttpUrlPart HttpUrlParts::*which, std::uint32_t absent, char** out) {
    if (!out) return 5;
    *out = nullptr;
    HttpUrlParts parts;
    if (!HTTP_Url_Parse(url, &parts)) return HTTP_URL_INVALID;
    const HttpUrlPart& part = parts.*which;
    return Present(part) ? Give(View(part), out) : absent;
}

std::string Composed(const char* scheme, const char* authority, const char* path, const char* query,
                     const char* fragment) {
    std::string s;
    if (scheme) s.append(scheme).append(":");
    if (authority) s.append("//").append(authority);
    if (path) s.append(path);
    if (query) s.append("?").append(query);
    if (fragment) s.append("#").append(fragment);
    return s;
}

// Merges; false when ".." would climb above the root.
bool Merge(std::string_view base, std::string_view relative, std::string* merged) {
    const std::size_t slash = base.rfind('/');
    std::string path = slash == std::string_view::npos ? std::string("/") : std::string(base.substr(0, slash + 1));
    path.append(relative);
    const bool absolute = !path.empty() && path[0] == '/';
    std::string_view rest(path);
    if (absolute) rest.remove_prefix(1);
    std::vector<std::string_view> kept;
    bool trailingSlash = false;
    while (true) {
        const std::size_t end = rest.find('/');
        const std::string_view segment = rest.substr(0, end);
        const bool last = end == std::string_view::npos;
        if (segment == "..") {
            if (kept.empty()) return false;
            kept.pop_back();
            trailingSlash = last;
        } else if (segment == ".") {
            trailingSlash = last;
        } else if (last && segment.empty()) {
            trailingSlash = true;
        } else {
            kept.push_back(segment);
            trailingSlash = false;
        }
        if (last) break;
        rest.remove_prefix(end + 1);
    }
    merged->assign(absolute ? "/" : "");
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) merged->append("/");
        merged->append(kept[i]);
    }
    if (trailingSlash && !kept.empty()) merged->append("/");
    return true;
}

}  // namespace

std::uint32_t HTTP_Url_Parse(const char* url, HttpUrlParts* parts) {
    HttpUrlParts local;
    HttpUrlParts& r = parts ? *parts : local;
    r = HttpUrlParts{};
    if (!url || !*url || !CharactersValid(url)) return 0;
    const char* end = url + std::strlen(url);
    const char* hash = std::strchr(url, '#');
    if (hash && std::strchr(hash + 1, '#')) return 0;
    const char* region = hash ? hash : end;  // end of scheme, authority, path and query
    if (hash) r.fragment = {hash + 1, end};
    const char* question = Find(url, region, '?');
    if (question) r.query = {question + 1, region};
    const char* pathEnd = question ? question : region;

    const char* p = url;
    const char* colon = Find(url, pathEnd, ':');
    if (colon && SchemeValid(std::string_view(url, static_cast<std::size_t>(colon - url)))) {
        r.scheme = {url, colon};
        p = colon + 1;
        if (p == pathEnd || *p != '/') {
            r.opaque = {p, pathEnd};
            return p != pathEnd ? 1 : 0;
        }
    }
    if (pathEnd - p >= 2 && p[0] == '/' && p[1] == '/') {
        const char* a = p + 2;
        const char* aEnd = Find(a, pathEnd, '/');
        if (!aEnd) aEnd = pathEnd;
        r.authority = {a, aEnd};
        const char* at = Find(a, aEnd, '@');
        const char* hostStart = a;
        if (at) {
            r.userInfo = {a, at};
            hostStart = at + 1;
        }
        const char* portColon = Find(hostStart, aEnd, ':');
        const char* hostEnd = portColon ? portColon : aEnd;
        if (portColon) {
            r.port = {portColon + 1, aEnd};
            for (const char* c = portColon + 1; c < aEnd; ++c) {
                if (!IsDigitChar(*c)) return 0;
            }
        }
        const std::string_view host(hostStart, static_cast<std::size_t>(hostEnd - hostStart));
        if (IsIpv4(host)) {
            r.ipv4 = 1;
            r.host = {hostStart, hostEnd};
        } else if (IsHostName(host)) {
            r.host = {hostStart, hostEnd};
        } else {
            r.userInfo = {};
        }
        p = aEnd;
    }
    if (p != pathEnd) r.path = {p, pathEnd};
    return 1;
}

std::uint32_t HTTP_Url_IsValid(const char* url) { return HTTP_Url_Parse(url, nullptr); }

std::uint32_t HTTP_Url_GetSchemeCode(const char* url, std::uint32_t* code) {
    if (!code) return 5;
    *code = HTTP_SCHEME_NONE;
    HttpUrlParts parts;
    if (!HTTP_Url_Parse(url, &parts)) return HTTP_URL_INVALID;
    if (!Present(parts.scheme)) return 1;
    static constexpr struct {
        const char* name;
        std::uint32_t code;
    } kSchemes[] = {{"https", HTTP_SCHEME_HTTPS}, {"mailto", HTTP_SCHEME_MAILTO}, {"file", HTTP_SCHEME_FILE},
                    {"http", HTTP_SCHEME_HTTP},   {"wtai", HTTP_SCHEME_WTAI},     {"tel", HTTP_SCHEME_TEL}};
    const std::string_view scheme = View(parts.scheme);
    *code = HTTP_SCHEME_OTHER;
    for (const auto& s : kSchemes) {
        if (std::strlen(s.name) == scheme.size() &&
            HTTP_Str_NCompareNoCase(s.name, scheme.data(), static_cast<std::uint32_t>(scheme.size())) == 0) {
            *code = s.code;
        }
    }
    return 1;
}

std::uint32_t HTTP_Url_GetScheme(const char* url, char** out) { return GivePart(url, &HttpUrlParts::scheme, 1, out); }
std::uint32_t HTTP_Url_GetAuthority(const char* url, char** out) {
    return GivePart(url, &HttpUrlParts::authority, 0, out);
}
std::uint32_t HTTP_Url_GetHost(const char* url, char** out) { return GivePart(url, &HttpUrlParts::host, 0, out); }
std::uint32_t HTTP_Url_GetQuery(const char* url, char** out) { return GivePart(url, &HttpUrlParts::query, 0, out); }
std::uint32_t HTTP_Url_GetPortText(const char* url, char** out) { return GivePart(url, &HttpUrlParts::port, 1, out); }

std::uint32_t HTTP_Url_GetPort(const char* url, std::int32_t* port) {
    if (!port) return 5;
    *port = -1;
    HttpUrlParts parts;
    if (!HTTP_Url_Parse(url, &parts)) return HTTP_URL_INVALID;
    if (Present(parts.port) && parts.port.end != parts.port.begin) {
        const std::string text(View(parts.port));
        const char* end = nullptr;
        const std::uint32_t n = HTTP_Str_ToULong(text.c_str(), &end, 10);
        if (end) *port = static_cast<std::int32_t>(n);
    }
    return 1;
}

std::uint32_t HTTP_Url_GetFragment(const char* url, char** out, std::uint8_t withNumberSign) {
    if (!out) return 5;
    *out = nullptr;
    HttpUrlParts parts;
    if (!HTTP_Url_Parse(url, &parts)) return HTTP_URL_INVALID;
    if (!Present(parts.fragment)) return 0;
    std::string_view text = View(parts.fragment);
    if (withNumberSign) text = std::string_view(parts.fragment.begin - 1, text.size() + 1);
    return Give(text, out);
}

std::uint32_t HTTP_Url_GetPath(const char* url, char** out) {
    if (!out) return 5;
    *out = nullptr;
    HttpUrlParts parts;
    if (!HTTP_Url_Parse(url, &parts)) return HTTP_URL_INVALID;
    return Give(Present(parts.path) ? View(parts.path) : std::string_view("/"), out);
}

std::uint32_t HTTP_Url_GetPathNoParams(const char* url, char** out) {
    if (!out) return 5;
    *out = nullptr;
    HttpUrlParts parts;
    if (!HTTP_Url_Parse(url, &parts)) return HTTP_URL_INVALID;
    if (!Present(parts.path)) return 0;
    std::string path;
    bool inParams = false;
    for (char c : View(parts.path)) {
        if (c == '/') inParams = false;
        else if (c == ';') inParams = true;
        if (!inParams) path += c;
    }
    return Give(path, out);
}

std::uint32_t HTTP_Url_HostDomain(const char* host, char** out) {
    if (!host || !out) return 5;
    *out = nullptr;
    const std::string_view h(host);
    if (h.find_first_not_of("0123456789.") == std::string_view::npos || h.front() == '.') return Give(h, out);
    const std::size_t dot = h.find('.');
    return Give(dot == std::string_view::npos ? std::string_view(".local") : h.substr(dot), out);
}

std::uint32_t HTTP_Url_MergePath(const char* basePath, const char* relativePath, char** out) {
    if (!out) return 5;
    *out = nullptr;
    std::string merged;
    if (!Merge(basePath ? basePath : "", relativePath ? relativePath : "", &merged)) return 0;
    return Give(merged, out);
}

std::uint32_t HTTP_Url_Compose(const char* scheme, const char* authority, const char* path, const char* query,
                               const char* fragment, char** out) {
    if (!out) return 5;
    return Give(Composed(scheme, authority, path, query, fragment), out);
}

std::uint32_t HTTP_Url_Resolve(const char* base, const char* reference, char** out) {
    if (!out) return 5;
    *out = nullptr;
    HttpUrlParts b, r;
    if (!HTTP_Url_Parse(base, &b) || !HTTP_Url_Parse(reference, &r)) return HTTP_URL_INVALID;
    if (Present(r.scheme)) return Give(reference, out);
    auto text = [](const HttpUrlPart& p, std::string& s) -> const char* {
        if (!Present(p)) return nullptr;
        s.assign(View(p));
        return s.c_str();
    };
    std::string scheme, authority, path, query, fragment;
    if (!Present(r.authority) && !Present(r.path) && !Present(r.query)) {
        // Only a fragment: the base with the reference's fragment.
        const char* baseEnd = Present(b.fragment) ? b.fragment.begin - 1 : base + std::strlen(base);
        std::string s(base, static_cast<std::size_t>(baseEnd - base));
        const HttpUrlPart& f = Present(r.fragment) ? r.fragment : b.fragment;
        if (Present(f)) s.append("#").append(View(f));
        return Give(s, out);
    }
    if (Present(r.authority)) {
        return Give(Composed(text(b.scheme, scheme), text(r.authority, authority), text(r.path, path),
                             text(r.query, query), text(r.fragment, fragment)),
                    out);
    }
    const std::string_view refPath = View(r.path);
    if (!refPath.empty() && refPath.front() == '/') {
        path.assign(refPath);
    } else if (!Merge(View(b.path), refPath, &path)) {
        return HTTP_URL_INVALID;
    }
    // A relative base can merge down to nothing: the result must still be a URL.
    const std::string resolved = Composed(text(b.scheme, scheme), text(b.authority, authority), path.c_str(),
                                          text(r.query, query), text(r.fragment, fragment));
    if (!HTTP_Url_Parse(resolved.c_str(), nullptr)) return HTTP_URL_INVALID;
    return Give(resolved, out);
}

std::uint32_t HTTP_Url_SetScheme(const char* url, std::uint32_t code, char** out) {
    if (!out) return 5;
    *out = nullptr;
    const char* name = nullptr;
    switch (code) {
    case HTTP_SCHEME_HTTPS: name = "https"; break;
    case HTTP_SCHEME_MAILTO: name = "mailto"; break;
    case HTTP_SCHEME_FILE: name = "file"; break;
    case HTTP_SCHEME_HTTP: name = "http"; break;
    case HTTP_SCHEME_TEL: name = "tel"; break;
    default: return 5;
    }
    HttpUrlParts parts;
    if (!HTTP_Url_Parse(url, &parts)) return HTTP_URL_INVALID;
    const char* rest = Present(parts.scheme) ? parts.scheme.end + 1 : url;
    return Give(std::string(name) + ":" + rest, out);
}
