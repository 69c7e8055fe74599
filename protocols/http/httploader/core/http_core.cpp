#include "http_core.h"

#include <cstring>
#include <vector>

#include "http_auth_cache.h"
#include "http_cache_mgr.h"
#include "http_cm.h"
#include "http_cookie_mgr.h"
#include "http_core_ctx.h"
#include "http_filters.h"
#include "http_list.h"
#include "http_resp_parser.h"
#include "http_server.h"
#include "http_str.h"
#include "http_trace.h"
#include "http_url.h"

namespace {

HttpCoreCallbacks g_callbacks{};
bool g_have_callbacks = false;
HttpRespParser* g_parser = nullptr;

// Every failure leaves a trace line with this file, the line and the status.
std::uint32_t Fail(int line, std::uint32_t status) {
    HTTP_Trace(0, "%s(%d) : HTTP.Core.Error(%d)\n", __FILE_NAME__, line, static_cast<int>(status));
    return status;
}
#define CORE_FAIL(status) Fail(__LINE__, (status))

const HTTP_CM_Callbacks kCmCallbacks = {HTTP_Core_ConnMgrCB_getConn,  HTTP_Core_ConnMgrCB_newConn,
                                    HTTP_Core_ConnMgrCB_request,  HTTP_Core_ConnMgrCB_response,
                                    HTTP_Core_ConnMgrCB_status,   HTTP_Core_ConnMgrCB_connDone,
                                    HTTP_Core_ConnMgrCB_secure,   HTTP_Core_ConnMgrCB_ctxClosed};

void FreeLoad(HttpCoreLoadParams* request, HttpCoreLoadOptions** options) {
    if (request) {
        HTTP_Str_Free(&request->url);
        HTTP_Headers_Delete(request->headers);
        HTTP_Mem_Free(&request->body);
        *request = HttpCoreLoadParams{};
    }
    HTTP_Mem_Free(options);
}

// The load moves into a new transaction, which starts sending; parts 3 for
// a whole request, 1 for its head only.
std::uint32_t Load(const HTTP_Core_LoadArgs* args, std::uint8_t parts) {
    if (!args || !args->transOut || !args->request) {
        if (args) {
            HttpCoreLoadOptions* options = args->options;
            FreeLoad(args->request, &options);
        }
        return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    }
    HttpCoreLoadOptions* options = args->options;
    HttpCoreLoadParams* request = args->request;
    HttpCoreCtx* ctx = HTTP_Core_Ctx_Find(args->contextId);
    HttpCoreTrans* t = ctx && request->url && options ? HTTP_Core_Trans_Create(ctx) : nullptr;
    if (!t) {
        FreeLoad(request, &options);
        return CORE_FAIL(ctx ? HTTP_STATUS_NO_MEMORY : HTTP_STATUS_BAD_ARGUMENT);
    }
    HTTP_Trace(0, "HTTP.Core.Api.LoadReq(ctx=%d,trans=%d)\n", static_cast<int>(args->contextId),
               static_cast<int>(t->number));
    t->url = request->url;
    t->method = request->method;
    t->clientHeaders = request->headers;
    t->bodyLength = request->body ? request->bodyLength : 0;
    t->body = request->body;
    *request = HttpCoreLoadParams{};
    t->options = options;
    t->parts = parts;
    t->completeRequest = parts == 3 ? 1 : 0;
    *args->transOut = t;

    // http and https are loaded (https over a connection the SSL server
    // secures); every other scheme is not.
    std::uint32_t scheme = HTTP_SCHEME_NONE;
    std::uint32_t status = HTTP_Url_IsValid(t->url) == 1 ? HTTP_Url_GetSchemeCode(t->url, &scheme) : 0;
    if (status != HTTP_STATUS_OK || (scheme != HTTP_SCHEME_HTTP && scheme != HTTP_SCHEME_HTTPS)) {
        HTTP_Core_Trans_Fail(t, HTTP_STATUS_NOT_LOADABLE, __LINE__);
        return HTTP_STATUS_NOT_LOADABLE;
    }
    t->scheme = scheme;
    char* path = nullptr;
    status = HTTP_Url_GetPathNoParams(t->url, &path);
    HTTP_Str_Free(&path);
    if (status == 0) {  // no path: the same URL with the path "/"
        char* rooted = nullptr;
        status = HTTP_Url_Resolve(t->url, "/", &rooted);
        if (status == HTTP_STATUS_OK) {
            HTTP_Str_Free(&t->url);
            t->url = rooted;
        }
    }
    const HttpCoreCtxSettings* s = HTTP_Core_Ctx_GetSettings(ctx);
    t->proxyUse = s && s->proxyHost1 ? HTTP_PROXY_FIRST : HTTP_PROXY_NONE;
    if (status == HTTP_STATUS_OK) status = HTTP_Core_Trans_SetConnectTarget(t);
    if (status == HTTP_STATUS_OK) status = HTTP_Core_Trans_SendReq(t);
    if (status != HTTP_STATUS_OK) {
        HTTP_Core_Trans_Fail(t, status, __LINE__);
        return status;
    }
    return HTTP_STATUS_OK;
}

}  // namespace

// ---- Module ----

std::uint32_t HTTP_Core_Init(const HttpCoreCallbacks* callbacks) {
    HTTP_Trace(0, "HTTP.Core.Init()\n");
    std::uint32_t status = HTTP_STATUS_OK;
    if (!callbacks) {
        status = HTTP_STATUS_BAD_ARGUMENT;
    } else {
        g_callbacks = *callbacks;
        g_have_callbacks = true;
        HTTP_CookieFilter_SetOff(0);
        if (!HTTP_CookieMgr_Create()) status = HTTP_STATUS_NO_MEMORY;
        if (status == HTTP_STATUS_OK) {
            HTTP_CacheFilter_SetOff(0);
            status = HTTP_CacheMgr_Create();
            if (status == 2) status = HTTP_STATUS_OK;  // made before, on demand
        }
        if (status == HTTP_STATUS_OK) status = HTTP_AuthCache_Init(10);
        if (status == HTTP_STATUS_OK) {
            g_parser = HTTP_RespParser_New(&HTTP_Core_ParserHandlers, nullptr);
            if (!g_parser) status = HTTP_STATUS_NO_MEMORY;
            HTTP_Core_Ctx_SetParser(g_parser);
        }
        if (status == HTTP_STATUS_OK) status = HTTP_CM_Init(0, &kCmCallbacks);
    }
    if (status != HTTP_STATUS_OK) {
        HTTP_Core_Done();
        return CORE_FAIL(status);
    }
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Done() {
    HTTP_Trace(0, "HTTP.Core.Done()\n");
    // Transactions still running end with the shutdown.
    std::vector<HttpCoreTrans*> live(256);
    live.resize(HTTP_Core_Trans_Live(live.data(), static_cast<unsigned>(live.size())));
    for (HttpCoreTrans* t : live) {
        if (HttpCoreTrans* l = HTTP_Core_Trans_Find(t)) HTTP_Core_Trans_Dispose(l, HTTP_STATUS_CANCELLED);
    }
    HTTP_Core_Ctx_Destroy(nullptr);
    HTTP_CookieMgr_Destroy();
    HTTP_CacheMgr_Destroy();
    HTTP_AuthCache_Done();
    HTTP_CM_Destroy();
    HTTP_Core_Ctx_SetParser(nullptr);
    HTTP_RespParser_Delete(g_parser);
    g_parser = nullptr;
    g_have_callbacks = false;
    return HTTP_STATUS_OK;
}

const HttpCoreCallbacks* HTTP_Core_GetCallbacks() { return g_have_callbacks ? &g_callbacks : nullptr; }

std::uint32_t HTTP_Core_TimerTick() {
    std::vector<HttpCoreTrans*> live(256);
    unsigned n;
    while ((n = HTTP_Core_Trans_Live(live.data(), static_cast<unsigned>(live.size()))) == live.size()) {
        live.resize(live.size() * 2);
    }
    live.resize(n);
    for (HttpCoreTrans* t : live) {
        // An earlier step may have ended this one.
        HttpCoreTrans* l = HTTP_Core_Trans_Find(t);
        if (!l) continue;
        HTTP_Core_Trans_Retain(l);
        HTTP_Core_Trans_TimerEvent(l);
        HTTP_Core_Trans_Release(l);
    }
    return 1;
}

// ---- Application interface ----

std::uint32_t HTTP_Core_Api_CreateContext(HttpCoreCtxSettings* settings, SimWord a, SimWord b,
                                          std::uint32_t* out) {
    if (!out || !settings) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    HttpCoreCtx* ctx = HTTP_Core_Ctx_Create(settings, a, b);
    if (!ctx) return CORE_FAIL(HTTP_STATUS_NO_MEMORY);
    *out = ctx->id;
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Api_DestroyContext(std::uint32_t contextId) {
    HttpCoreCtx* ctx = HTTP_Core_Ctx_Find(contextId);
    if (!ctx) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    // Its loads end first: nothing would answer them afterwards.
    HTTP_Core_Ctx_CancelAll(ctx, HTTP_STATUS_CANCELLED);
    HTTP_Core_Ctx_Destroy(ctx);
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Api_LoadReq(const HTTP_Core_LoadArgs* args) { return Load(args, 3); }
std::uint32_t HTTP_Core_Api_LoadHeadReq(const HTTP_Core_LoadArgs* args) { return Load(args, 1); }

std::uint32_t HTTP_Core_Api_LoadBodyReq(std::uint32_t contextId, HttpCoreTrans* trans, HTTP_Buffer* body,
                                        std::uint8_t lastPart) {
    HttpCoreTrans* t = HTTP_Core_Trans_Find(trans);
    if (!t || contextId == 0) {
        HTTP_Buffer_Delete(body);
        return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    }
    if (!body || !body->data || t->state != HTTP_TS_MORE_BODY) {
        HTTP_Buffer_Delete(body);
        return HTTP_Core_Trans_Fail(t, HTTP_STATUS_WRONG_STATE, __LINE__);
    }
    HTTP_Mem_Free(&t->body);
    t->body = body->data;
    t->bodyLength = body->length;
    body->data = nullptr;
    HTTP_Buffer_Delete(body);
    t->parts = 2;
    t->completeRequest = lastPart;
    const std::uint32_t status = HTTP_Core_Trans_SendReq(t);
    return status == HTTP_STATUS_OK ? status : HTTP_Core_Trans_Fail(t, status, __LINE__);
}

std::uint32_t HTTP_Core_Api_LoadResp(std::uint32_t contextId, HttpCoreTrans* trans) {
    HttpCoreTrans* t = HTTP_Core_Trans_Find(trans);
    if (!t) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    HTTP_Trace(0, "HTTP.Core.Api.LoadResp(ctx=%d,trans=%d)\n", static_cast<int>(contextId),
               static_cast<int>(t->number));
    if (t->state != HTTP_TS_WAIT_CLIENT) return HTTP_Core_Trans_Fail(t, HTTP_STATUS_WRONG_STATE, __LINE__);
    t->state = HTTP_TS_RECEIVING;
    HTTP_Core_Trans_Retain(t);
    const std::uint32_t status = HTTP_Core_Trans_RecvReq(t);
    if (status != HTTP_STATUS_OK) HTTP_Core_Trans_Fail(t, status, __LINE__);
    HTTP_Core_Trans_Release(t);
    return status;
}

std::uint32_t HTTP_Core_Api_Cancel(HttpCoreTrans* trans) {
    HttpCoreTrans* t = HTTP_Core_Trans_Find(trans);
    if (!t) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    HTTP_Core_Trans_Dispose(t, HTTP_STATUS_CANCELLED);
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Api_cancelAllCB(std::uint32_t contextId) {
    HttpCoreCtx* ctx = HTTP_Core_Ctx_Find(contextId);
    if (!ctx) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    HTTP_Core_Ctx_CancelAll(ctx, HTTP_STATUS_CANCELLED);
    HTTP_Trace(0, "HTTP.Core.Api.cancelAllCB(ctx=%d)\n", static_cast<int>(contextId));
    if (g_have_callbacks && g_callbacks.cancelAllCB) g_callbacks.cancelAllCB(contextId);
    return HTTP_STATUS_OK;
}

namespace {
std::uint32_t Ownership(std::uint32_t contextId, HttpCoreTrans* trans, std::uint8_t owned) {
    HttpCoreTrans* t = HTTP_Core_Trans_Find(trans);
    HttpCoreCtx* ctx = HTTP_Core_Ctx_Find(contextId);
    if (!t || !ctx || t->ctxId != contextId) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    if (t->ownedByContext == owned) return HTTP_STATUS_OK;
    t->ownedByContext = owned;
    if (owned) {
        ++ctx->transCount;
    } else {
        HTTP_Core_Ctx_RemoveTrans(ctx);
    }
    return HTTP_STATUS_OK;
}
}  // namespace

std::uint32_t HTTP_Core_Api_TakeOwnership(std::uint32_t contextId, HttpCoreTrans* trans) {
    return Ownership(contextId, trans, 0);
}
std::uint32_t HTTP_Core_Api_ReturnOwnership(std::uint32_t contextId, HttpCoreTrans* trans) {
    return Ownership(contextId, trans, 1);
}

// ---- Connection-manager callbacks of the context ----

std::uint32_t HTTP_Core_ConnMgrCB_status(void* appCtx, std::uint32_t status) {
    if (g_have_callbacks && g_callbacks.connStateCB) g_callbacks.connStateCB(HTTP_Core_AppCtxId(appCtx), status);
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_ConnMgrCB_ctxClosed(void* appCtx, std::uint32_t) {
    if (g_have_callbacks && g_callbacks.destroyCtxCB) g_callbacks.destroyCtxCB(HTTP_Core_AppCtxId(appCtx));
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_ConnMgrCB_connDone(HTTP_CM_Conn*, std::uint32_t status) {
    if (status == HTTP_STATUS_OK && !HTTP_CM_IsPendingConnection()) {
        HTTP_CM_NewConnection(nullptr, nullptr, nullptr, 0, 0, nullptr);
    }
    return HTTP_STATUS_OK;
}
