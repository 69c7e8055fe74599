#include "HttpContexts.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "HttpBuffers.h"
#include "HttpTransactions.h"

namespace {
HttpCoreCtx* g_contexts = nullptr;
std::uint32_t g_next_id = 0;

// The part of a URL after "scheme://".
const char* Rest(const char* url) {
    const char* s = url ? std::strstr(url, "://") : nullptr;
    return s ? s + 3 : nullptr;
}
std::size_t HostLength(const char* rest) { return std::strcspn(rest, ":/?#"); }
std::size_t AuthorityLength(const char* rest) { return std::strcspn(rest, "/?#"); }
}  // namespace

HttpCoreCtx* HTTP_Core_Ctx_Create(HttpCoreCtxSettings* settings, SimWord user1, SimWord user2) {
    auto* ctx = static_cast<HttpCoreCtx*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtx)));
    if (!ctx) return nullptr;
    if (settings->transLimit == 0) settings->transLimit = 100;
    if (settings->receiveSize == 0) settings->receiveSize = 1200;
    if (settings->proxyPort1 == 0) settings->proxyPort1 = 8080;
    if (settings->proxyPort2 == 0) settings->proxyPort2 = 8080;
    *ctx = HttpCoreCtx{nullptr, nullptr, nullptr, settings, ++g_next_id, user1, user2, 0, 0};
    HttpCoreCtx** tail = &g_contexts;
    while (*tail) tail = &(*tail)->next;
    *tail = ctx;
    return ctx;
}

void HTTP_Core_Ctx_CancelAll(HttpCoreCtx* ctx, std::uint32_t status) {
    if (!ctx || ctx->cancelAll) return;
    ctx->cancelAll = 1;
    HTTP_Trans* live[256];
    const unsigned n = HTTP_Core_Trans_Live(live, 256);
    for (unsigned i = 0; i < n; ++i) {
        if (HTTP_Core_Trans_Find(live[i]) && live[i]->ctxId == ctx->id && live[i]->ownedByCtx) {
            HTTP_Core_Trans_Dispose(live[i], status);
        }
    }
    ctx->cancelAll = 0;
}

void HTTP_Core_Ctx_Destroy(HttpCoreCtx* ctx) {
    if (!ctx) {
        while (g_contexts) HTTP_Core_Ctx_Destroy(g_contexts);
        return;
    }
    for (HttpCoreCtx** at = &g_contexts; *at; at = &(*at)->next) {
        if (*at != ctx) continue;
        *at = ctx->next;
        if (ctx->settings) {
            HTTP_Str_Free(&ctx->settings->proxyHost1);
            HTTP_Str_Free(&ctx->settings->proxyHost2);
            HTTP_Mem_Free(&ctx->settings);
        }
        HTTP_Mem_Free(&ctx);
        return;
    }
}

HttpCoreCtx* HTTP_Core_Ctx_Find(std::uint32_t id) {
    for (HttpCoreCtx* c = g_contexts; c; c = c->next) {
        if (c->id == id) return c;
    }
    return nullptr;
}

std::uint32_t HTTP_Url_IsValid(const char* url) { return Rest(url) && *Rest(url) ? 1 : 0; }

std::uint32_t HTTP_Url_GetSchemeCode(const char* url, std::uint32_t* code) {
    static const struct {
        const char* name;
        std::uint32_t code;
    } kSchemes[] = {{"http:", 5}, {"https:", 2}, {"mailto:", 3}, {"file:", 4}, {"wtai:", 6}, {"tel:", 7}};
    if (!url || !code) return 5;
    *code = std::strchr(url, ':') ? HTTP_SCHEME_OTHER : HTTP_SCHEME_NONE;
    for (const auto& s : kSchemes) {
        if (strncasecmp(url, s.name, std::strlen(s.name)) == 0) *code = s.code;
    }
    return 1;
}

std::uint32_t HTTP_Url_GetHost(const char* url, char** out) {
    *out = nullptr;
    const char* r = Rest(url);
    const std::size_t n = r ? HostLength(r) : 0;
    if (!n) return 0;
    *out = HTTP_Str_DupN(r, static_cast<std::uint32_t>(n));
    return *out ? 1 : 3;
}

std::uint32_t HTTP_Url_GetPort(const char* url, std::int32_t* port) {
    *port = -1;
    const char* r = Rest(url);
    if (!r) return 7;
    if (r[HostLength(r)] != ':') return 1;
    long v = 0;
    const char* p = r + HostLength(r) + 1;
    if (*p < '0' || *p > '9') return 7;
    for (; *p >= '0' && *p <= '9' && v <= 0xFFFF; ++p) v = v * 10 + (*p - '0');
    if (v > 0xFFFF) return 7;
    *port = static_cast<std::int32_t>(v);
    return 1;
}

std::uint32_t HTTP_Url_GetPathNoParams(const char* url, char** out) {
    *out = nullptr;
    const char* r = Rest(url);
    if (!r || r[AuthorityLength(r)] != '/') return 0;
    const char* path = r + AuthorityLength(r);
    *out = HTTP_Str_DupN(path, static_cast<std::uint32_t>(std::strcspn(path, "?#;")));
    return *out ? 1 : 3;
}

std::uint32_t HTTP_Url_Resolve(const char* base, const char* reference, char** out) {
    // Only what the core asks of it: an absolute path against a base.
    *out = nullptr;
    const char* r = Rest(base);
    if (!r || !reference || reference[0] != '/') return 7;
    std::string s(base, static_cast<std::size_t>(r - base) + AuthorityLength(r));
    s += reference;
    *out = HTTP_Str_Dup(s.c_str());
    return *out ? 1 : 3;
}
