/*
 * Keeps a flat array of credential records and picks the one to send for a URL or a proxy. A
 * server record is bound by HTTP_Auth_Credentials_SetUrl and handed over with HTTP_AuthCache_Add;
 * HTTP_AuthCache_FindBest splits the request's URL with the same SpaceOf, so both sides are
 * compared in the same form. HTTP_Auth_BasicValue then turns a record into the header value. The
 * cache calls share g_cache, which is null until HTTP_AuthCache_Init and again after
 * HTTP_AuthCache_Done; in that state lookups return null and Add returns 5.
 */
#include "http_auth_cache.h"

#include <cstring>
#include <initializer_list>

#include "http_mem.h"
#include "http_str.h"
#include "http_url.h"

namespace {

// The first count places of items are filled without gaps, in the order the records were added.
// With capacity 2 there are 3 places, so the fourth Add is the first one that evicts.
struct Cache {
    std::uint32_t capacity;
    std::uint32_t count;
    HTTP_Auth_Credentials** items;  // capacity + 1 places
};

Cache* g_cache = nullptr;

// The parts of a URL credentials are bound to.
struct Space {
    char* scheme = nullptr;
    char* host = nullptr;
    char* path = nullptr;
    std::uint16_t port = 0;
    // Frees whatever SpaceOf had filled when it returned early, so its callers need no cleanup of
    // their own.
    ~Space() {
        HTTP_Str_Free(&scheme);
        HTTP_Str_Free(&host);
        HTTP_Str_Free(&path);
    }
};

// 1, 3 when memory is short, 5 without a host.
std::uint32_t SpaceOf(const char* url, Space* s) {
    if (!url) return 5;
    HTTP_Url_GetHost(url, &s->host);
    if (!s->host || !*s->host) return 5;
    std::uint32_t code = HTTP_SCHEME_NONE;
    HTTP_Url_GetSchemeCode(url, &code);
    HTTP_Url_GetScheme(url, &s->scheme);
    if (!s->scheme) s->scheme = HTTP_Str_Dup("http");
    if (!s->scheme) return 3;
    HTTP_Str_ToLower(s->scheme);
    std::int32_t port = -1;
    HTTP_Url_GetPort(url, &port);
    s->port = port >= 0 && port <= 0xFFFF ? static_cast<std::uint16_t>(port) : (code == HTTP_SCHEME_HTTPS ? 443 : 80);
    HTTP_Url_GetPathNoParams(url, &s->path);
    if (!s->path || !*s->path) {
        HTTP_Str_Free(&s->path);
        s->path = HTTP_Str_Dup("/");
    }
    return s->path ? 1 : 3;
}

// The scheme can be compared exactly because SpaceOf lowers its case on both sides, while the host
// keeps its spelling and is compared without case. The Space must come from a SpaceOf that
// returned 1, otherwise its host or scheme may be null.
bool SameServer(const HTTP_Auth_Credentials* c, const Space& s) {
    return !c->proxy && c->host && c->scheme && HTTP_Str_CompareNoCase(c->host, s.host) == 0 &&
           std::strcmp(c->scheme, s.scheme) == 0 && c->port == s.port;
}

// The caller checks that the index is below count. The later records move down one place, which
// keeps their order, and with it the choice between equals in FindBest and Add; any index held
// from before may now name another record.
void RemoveIndex(std::uint32_t index) {
    HTTP_Auth_Credentials_Delete(g_cache->items[index]);
    for (std::uint32_t i = index + 1; i < g_cache->count; ++i) g_cache->items[i - 1] = g_cache->items[i];
    --g_cache->count;
}

}  // namespace

HTTP_Auth_Credentials* HTTP_Auth_Credentials_New() {
    auto* c = static_cast<HTTP_Auth_Credentials*>(HTTP_Mem_Alloc(sizeof(HTTP_Auth_Credentials)));
    if (!c) return nullptr;
    std::memset(c, 0, sizeof *c);
    c->useCount = 1;
    return c;
}

void HTTP_Auth_Credentials_Delete(HTTP_Auth_Credentials* c) {
    if (!c) return;
    for (char** s : {&c->realm, &c->host, &c->path, &c->user, &c->password, &c->scheme}) {
        if (*s == c->password && *s) std::memset(*s, 0, std::strlen(*s));  // no secret left in freed memory
        HTTP_Str_Free(s);
    }
    HTTP_Mem_Free(&c);
}

// The new parts are gathered in a local Space first, so on failure the record keeps its old
// binding unchanged.
std::uint32_t HTTP_Auth_Credentials_SetUrl(HTTP_Auth_Credentials* c, const char* url) {
    if (!c) return 5;
    Space s;
    const std::uint32_t r = SpaceOf(url, &s);
    if (r != 1) return r;
    HTTP_Str_Free(&c->scheme);
    HTTP_Str_Free(&c->host);
    HTTP_Str_Free(&c->path);
    c->scheme = s.scheme;
    c->host = s.host;
    c->path = s.path;
    c->port = s.port;
    // The record owns the strings now; without this the destructor of s would free them as well.
    s.scheme = s.host = s.path = nullptr;
    return 1;
}

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits. "Man" gives
// "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==".
char* HTTP_Auth_Base64(const char* text) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::uint32_t n = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
    if (n == 0) return nullptr;
    char* out = HTTP_Str_New((n + 2) / 3 * 4);
    if (!out) return nullptr;
    const auto* in = reinterpret_cast<const std::uint8_t*>(text);
    std::uint32_t o = 0;
    for (std::uint32_t i = 0; i < n; i += 3) {
        // Bytes left including in[i]; it keeps the last group from reading past the text and
        // decides how many "=" are written.
        const std::uint32_t rest = n - i;
        const std::uint32_t v = static_cast<std::uint32_t>(in[i]) << 16 | (rest > 1 ? in[i + 1] << 8 : 0) |
                                (rest > 2 ? in[i + 2] : 0);
        out[o++] = kAlphabet[v >> 18 & 63];
        out[o++] = kAlphabet[v >> 12 & 63];
        out[o++] = rest > 1 ? kAlphabet[v >> 6 & 63] : '=';
        out[o++] = rest > 2 ? kAlphabet[v & 63] : '=';
    }
    out[o] = '\0';
    return out;
}

// Builds "user:", then "user:password", then the encoded text, and overwrites each of these before
// freeing it, because each one reveals the password. A missing name or password counts as empty,
// so a record with neither gives "Basic Og==".
char* HTTP_Auth_BasicValue(const HTTP_Auth_Credentials* c) {
    if (!c) return nullptr;
    char* joined = HTTP_Str_Concat(c->user ? c->user : "", ":");
    char* pair = joined ? HTTP_Str_Concat(joined, c->password ? c->password : "") : nullptr;
    if (joined) std::memset(joined, 0, std::strlen(joined));
    HTTP_Str_Free(&joined);
    if (!pair) return nullptr;
    char* encoded = HTTP_Auth_Base64(pair);
    std::memset(pair, 0, std::strlen(pair));
    HTTP_Str_Free(&pair);
    if (!encoded) return nullptr;
    char* value = HTTP_Str_Concat("Basic ", encoded);
    std::memset(encoded, 0, std::strlen(encoded));
    HTTP_Str_Free(&encoded);
    return value;
}

std::uint32_t HTTP_AuthCache_Init(std::uint32_t capacity) {
    // A second Init therefore drops the old cache with its records, even when the new one cannot
    // be allocated.
    HTTP_AuthCache_Done();
    auto* cache = static_cast<Cache*>(HTTP_Mem_Alloc(sizeof(Cache)));
    if (!cache) return 3;
    cache->items = static_cast<HTTP_Auth_Credentials**>(HTTP_Mem_Alloc((capacity + 1) * sizeof(HTTP_Auth_Credentials*)));
    if (!cache->items) {
        HTTP_Mem_Free(&cache);
        return 3;
    }
    cache->capacity = capacity;
    cache->count = 0;
    g_cache = cache;
    return 1;
}

void HTTP_AuthCache_Done() {
    if (!g_cache) return;
    while (g_cache->count) RemoveIndex(g_cache->count - 1);
    HTTP_Mem_Free(&g_cache->items);
    HTTP_Mem_Free(&g_cache);
}

std::uint32_t HTTP_AuthCache_Count() { return g_cache ? g_cache->count : 0; }

HTTP_Auth_Credentials* HTTP_AuthCache_At(std::uint32_t index) {
    return g_cache && index < g_cache->count ? g_cache->items[index] : nullptr;
}

// The record returned stays the cache's own. Its use count measures popularity and is no reference
// count, so a later Add or Remove may free the record while the caller still holds the pointer.
HTTP_Auth_Credentials* HTTP_AuthCache_FindBest(const char* url) {
    Space s;
    if (!g_cache || SpaceOf(url, &s) != 1) return nullptr;
    HTTP_Auth_Credentials* best = nullptr;
    std::size_t bestLength = 0;
    for (std::uint32_t i = 0; i < g_cache->count; ++i) {
        HTTP_Auth_Credentials* c = g_cache->items[i];
        if (!SameServer(c, s) || !c->path) continue;
        if (std::strcmp(c->path, s.path) == 0) {
            best = c;
            break;
        }
        const char* slash = std::strrchr(c->path, '/');
        if (!slash) continue;
        // The length up to and including the last slash. A record for "/a/b/x.html" covers "/a/b/"
        // with 5 characters, so it fits "/a/b/y.html" but not "/a/bc"; a record for "/index.html"
        // covers "/" and fits the whole server.
        const std::size_t directory = static_cast<std::size_t>(slash - c->path) + 1;
        if (std::strncmp(c->path, s.path, directory) == 0 && (!best || directory > bestLength)) {
            best = c;
            bestLength = directory;
        }
    }
    if (best) ++best->useCount;
    return best;
}

HTTP_Auth_Credentials* HTTP_AuthCache_FindProxy(const char* host, std::uint16_t port) {
    if (!g_cache || !host) return nullptr;
    for (std::uint32_t i = 0; i < g_cache->count; ++i) {
        HTTP_Auth_Credentials* c = g_cache->items[i];
        if (c->proxy && c->host && HTTP_Str_CompareNoCase(c->host, host) == 0 && c->port == port) {
            ++c->useCount;
            return c;
        }
    }
    return nullptr;
}

std::uint32_t HTTP_AuthCache_Add(HTTP_Auth_Credentials* c) {
    if (!g_cache || !c) return 5;
    // The test is "greater than" because the array has one place more than capacity; below that
    // limit a free place is sure. Among equal use counts the earliest record goes, since only a
    // strictly smaller count replaces least.
    if (g_cache->count > g_cache->capacity) {
        std::uint32_t least = 0;
        for (std::uint32_t i = 1; i < g_cache->count; ++i) {
            if (g_cache->items[i]->useCount < g_cache->items[least]->useCount) least = i;
        }
        RemoveIndex(least);
    }
    g_cache->items[g_cache->count++] = c;
    return 1;
}

void HTTP_AuthCache_Remove(const char* realm, const char* url) {
    Space s;
    if (!g_cache || !realm || SpaceOf(url, &s) != 1) return;
    for (std::uint32_t i = 0; i < g_cache->count; ++i) {
        HTTP_Auth_Credentials* c = g_cache->items[i];
        if (SameServer(c, s) && c->realm && HTTP_Str_CompareNoCase(c->realm, realm) == 0) {
            RemoveIndex(i);
            return;
        }
    }
}

void HTTP_AuthCache_RemoveAt(std::uint32_t index) {
    if (g_cache && index < g_cache->count) RemoveIndex(index);
}
