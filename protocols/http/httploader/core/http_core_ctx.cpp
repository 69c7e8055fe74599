#include "http_core_ctx.h"

#include <vector>

#include "http_cm.h"
#include "http_core.h"
#include "http_trans.h"
#include "host/fatal.h"
#include "http_mem.h"
#include "http_str.h"
#include "http_trace.h"

namespace {

HttpCoreCtx* g_contexts = nullptr;
std::uint32_t g_lastId = 0;
HttpRespParser* g_parser = nullptr;

int TraceId(const HttpCoreCtx* c) { return static_cast<int>(c->id); }

void FreeRedirect(HttpPermanentRedirect* r) {
    HTTP_Str_Free(&r->url);
    HTTP_Str_Free(&r->newUrl);
    HTTP_Mem_Free(&r);
}

void DestroyOne(HttpCoreCtx* c) {
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Destroy()\n", TraceId(c));
    for (HttpCoreCtx** at = &g_contexts; *at; at = &(*at)->next) {
        if (*at == c) {
            *at = c->next;
            break;
        }
    }
    while (HttpPermanentRedirect* r = c->redirects) {
        c->redirects = r->next;
        FreeRedirect(r);
    }
    HTTP_CM_CloseConnsByAppCtx(HTTP_Core_AppCtx(c->id));
    if (c->settings) {
        HTTP_Str_Free(&c->settings->proxyHost1);
        HTTP_Str_Free(&c->settings->proxyHost2);
        HTTP_Mem_Free(&c->settings);
    }
    HTTP_Mem_Free(&c);
}

}  // namespace

void HTTP_Core_Ctx_SetParser(HttpRespParser* parser) { g_parser = parser; }

HttpCoreCtx* HTTP_Core_Ctx_Create(HttpCoreCtxSettings* settings, SimWord user1, SimWord user2) {
    if (!HOST_CHECK(settings != nullptr)) return nullptr;
    auto* c = static_cast<HttpCoreCtx*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtx)));
    if (!c) return nullptr;
    if (settings->transLimit == 0) settings->transLimit = HTTP_CTX_DEFAULT_TRANS_LIMIT;
    if (settings->receiveSize == 0) settings->receiveSize = HTTP_CTX_DEFAULT_RECEIVE_SIZE;
    if (settings->proxyPort1 == 0) settings->proxyPort1 = HTTP_CTX_DEFAULT_PROXY_PORT;
    if (settings->proxyPort2 == 0) settings->proxyPort2 = HTTP_CTX_DEFAULT_PROXY_PORT;
    *c = HttpCoreCtx{nullptr, g_parser, nullptr, settings, ++g_lastId, user1, user2, 0, 0};
    HttpCoreCtx** tail = &g_contexts;
    while (*tail) tail = &(*tail)->next;
    *tail = c;
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Create()\n", TraceId(c));
    return c;
}

void HTTP_Core_Ctx_Destroy(HttpCoreCtx* context) {
    if (context) {
        DestroyOne(context);
        return;
    }
    while (g_contexts) DestroyOne(g_contexts);
}

HttpCoreCtx* HTTP_Core_Ctx_Find(std::uint32_t id) {
    for (HttpCoreCtx* c = g_contexts; c; c = c->next) {
        if (c->id == id) return c;
    }
    return nullptr;
}

std::uint32_t HTTP_Core_Ctx_GetId(const HttpCoreCtx* context) { return context ? context->id : 0; }
HttpCoreCtxSettings* HTTP_Core_Ctx_GetSettings(const HttpCoreCtx* context) {
    return context ? context->settings : nullptr;
}
HttpRespParser* HTTP_Core_Ctx_GetParser(const HttpCoreCtx* context) { return context ? context->parser : nullptr; }

std::uint32_t HTTP_Core_Ctx_AddTrans(HttpCoreCtx* context) {
    if (!context || context->transCount >= context->settings->transLimit) return 0;
    ++context->transCount;
    return 1;
}

void HTTP_Core_Ctx_RemoveTrans(HttpCoreCtx* context) {
    if (context && context->transCount) --context->transCount;
}

void HTTP_Core_Ctx_CancelAll(HttpCoreCtx* context, std::uint32_t status) {
    if (!context) return;
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).CancelAll()\n", TraceId(context));
    if (context->cancelAll) return;
    context->cancelAll = 1;
    // Disposing one transaction may end others: each is taken only while
    // it is still live.
    std::vector<HttpCoreTrans*> live(64);
    unsigned n;
    while ((n = HTTP_Core_Trans_Live(live.data(), static_cast<unsigned>(live.size()))) == live.size()) {
        live.resize(live.size() * 2);
    }
    for (unsigned i = 0; i < n; ++i) {
        HttpCoreTrans* t = HTTP_Core_Trans_Find(live[i]);
        if (t && t->ctxId == context->id && t->ownedByContext) HTTP_Core_Trans_Dispose(t, status);
    }
    context->cancelAll = 0;
}

std::uint32_t HTTP_Core_Ctx_AddPermanentRedirect(HttpCoreCtx* context, const char* url, const char* newUrl) {
    if (!context || !url || !newUrl) return 5;
    std::uint32_t count = 0;
    HttpPermanentRedirect* least = nullptr;
    for (HttpPermanentRedirect* r = context->redirects; r; r = r->next) {
        ++count;
        if (!least || r->useCount < least->useCount) least = r;
    }
    if (count >= HTTP_CTX_PERMANENT_REDIRECTS) {
        for (HttpPermanentRedirect** at = &context->redirects; *at; at = &(*at)->next) {
            if (*at == least) {
                *at = least->next;
                break;
            }
        }
        FreeRedirect(least);
    }
    auto* r = static_cast<HttpPermanentRedirect*>(HTTP_Mem_Alloc(sizeof(HttpPermanentRedirect)));
    if (r) *r = HttpPermanentRedirect{nullptr, HTTP_Str_Dup(url), HTTP_Str_Dup(newUrl), 1};
    if (!r || !r->url || !r->newUrl) {
        if (r) FreeRedirect(r);
        HTTP_Trace(0, "%s(%d) : HTTP.Core.Error(%d)\n", __FILE_NAME__, __LINE__, 3);
        return 3;
    }
    HttpPermanentRedirect** tail = &context->redirects;
    while (*tail) tail = &(*tail)->next;
    *tail = r;
    return 1;
}

std::uint32_t HTTP_Core_Ctx_FindPermanentRedirect(HttpCoreCtx* context, const char* url, char** newUrl) {
    if (!context || !url || !newUrl) return 5;
    *newUrl = nullptr;
    for (HttpPermanentRedirect* r = context->redirects; r; r = r->next) {
        if (HTTP_Str_NCompare(r->url, url, UINT32_MAX) != 0) continue;
        ++r->useCount;
        *newUrl = HTTP_Str_Dup(r->newUrl);
        return *newUrl ? 1 : 3;
    }
    return 0;
}
