#include "HttpContexts.h"

#include <cstring>
#include <string>
#include <vector>

#include "HttpBuffers.h"
#include "HttpTransactions.h"

namespace {
std::vector<HTTP_Ctx*> g_contexts;
std::uint32_t g_next_id = 0;

// The part of a URL after "scheme://".
const char* Rest(const char* url) {
    const char* s = url ? std::strstr(url, "://") : nullptr;
    return s ? s + 3 : nullptr;
}
std::size_t HostLength(const char* rest) { return std::strcspn(rest, ":/?#"); }
}  // namespace

HTTP_Ctx* HTTP_Core_Ctx_Create(HTTP_ConnSettings* settings, SimWord a, SimWord b) {
    auto* ctx = static_cast<HTTP_Ctx*>(HTTP_Mem_Alloc(sizeof(HTTP_Ctx)));
    if (!ctx) return nullptr;
    if (settings->word4 == 0) settings->word4 = 100;
    if (settings->word3 == 0) settings->word3 = 1200;
    if (settings->proxyPort[0] == 0) settings->proxyPort[0] = 8080;
    *ctx = HTTP_Ctx{++g_next_id, settings, nullptr, a, b};
    g_contexts.push_back(ctx);
    return ctx;
}

void HTTP_Core_Ctx_CancelAll(HTTP_Ctx* ctx, std::uint32_t status) {
    HTTP_Trans* live[256];
    const unsigned n = HTTP_Core_Trans_Live(live, 256);
    for (unsigned i = 0; i < n; ++i) {
        if (HTTP_Core_Trans_Find(live[i]) && live[i]->ctxId == ctx->id && live[i]->ownedByCtx) {
            HTTP_Core_Trans_Dispose(live[i], status);
        }
    }
}

void HTTP_Core_Ctx_Destroy(HTTP_Ctx* ctx) {
    for (auto it = g_contexts.begin(); it != g_contexts.end(); ++it) {
        if (*it != ctx) continue;
        g_contexts.erase(it);
        HTTP_Mem_Free(&ctx);
        return;
    }
}

HTTP_Ctx* HTTP_Core_Ctx_Find(std::uint32_t id) {
    for (HTTP_Ctx* c : g_contexts) {
        if (c->id == id) return c;
    }
    return nullptr;
}

void HTTP_Core_Ctx_DestroyAll() {
    while (!g_contexts.empty()) HTTP_Core_Ctx_Destroy(g_contexts.back());
}

std::uint32_t HTTP_Url_Check(const char* url) { return Rest(url) && *Rest(url) ? 1 : 5; }

int HTTP_Url_Scheme(const char* url) {
    static const struct {
        const char* name;
        int code;
    } kSchemes[] = {{"http://", 5}, {"https://", 2}, {"mailto:", 3}, {"file://", 4}, {"wtai://", 6}};
    for (const auto& s : kSchemes) {
        if (url && std::strncmp(url, s.name, std::strlen(s.name)) == 0) return s.code;
    }
    return 0;
}

bool HTTP_Url_HasPath(const char* url) {
    const char* r = Rest(url);
    return r && r[HostLength(r) + std::strcspn(r + HostLength(r), "/?#")] == '/';
}

char* HTTP_Url_WithRootPath(const char* url) {
    const char* r = Rest(url);
    if (!r) return nullptr;
    const std::size_t authority = static_cast<std::size_t>(r - url) + std::strcspn(r, "/?#");
    std::string s(url, authority);
    s += "/";
    s += url + authority;
    return HTTP_Str_Dup(s.c_str());
}

char* HTTP_Url_Host(const char* url) {
    const char* r = Rest(url);
    const std::size_t n = r ? HostLength(r) : 0;
    return n ? HTTP_Str_DupN(r, static_cast<std::uint32_t>(n)) : nullptr;
}

std::uint32_t HTTP_Url_Port(const char* url, std::uint16_t* port) {
    const char* r = Rest(url);
    if (!r || r[HostLength(r)] != ':') return 0;
    unsigned long v = 0;
    const char* p = r + HostLength(r) + 1;
    if (*p < '0' || *p > '9') return 5;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<unsigned long>(*p - '0');
    if (v == 0 || v > 0xFFFF) return 5;
    *port = static_cast<std::uint16_t>(v);
    return 1;
}
