#include "http_core.h"

#include <cstring>
#include <vector>

#include "HttpLoaderModules.h"
#include "HttpTransactions.h"
#include "http_auth_cache.h"
#include "http_cache_mgr.h"
#include "http_cm.h"
#include "http_cookie_mgr.h"
#include "http_core_ctx.h"
#include "http_list.h"
#include "http_server.h"
#include "http_str.h"
#include "http_trace.h"
#include "http_url.h"

namespace {

HTTP_Core_Callbacks g_callbacks{};
bool g_have_callbacks = false;
void* g_default_filters = nullptr;

// Every failure leaves a trace line with this file, the line and the status.
std::uint32_t Fail(int line, std::uint32_t status) {
    HTTP_Trace(0, "%s(%d) : HTTP.Core.Error(%d)\n", __FILE__, line, static_cast<int>(status));
    return status;
}
#define CORE_FAIL(status) Fail(__LINE__, (status))

const HTTP_CM_Callbacks kCmCallbacks = {HTTP_Core_ConnMgrCB_getConn,  HTTP_Core_ConnMgrCB_newConn,
                                        HTTP_Core_ConnMgrCB_request,  HTTP_Core_ConnMgrCB_response,
                                        HTTP_Core_ConnMgrCB_status,   HTTP_Core_ConnMgrCB_connDone,
                                        HTTP_Core_ConnMgrCB_secure,   HTTP_Core_ConnMgrCB_ctxClosed};

void InteractionResult(void*, std::uint8_t*) {}

// Ends a transaction: its status is the failure, its reference is dropped.
std::uint32_t End(HTTP_Trans* t, std::uint32_t status) {
    HTTP_Core_Trans_Dispose(t, status);
    return status;
}

// The connection-manager request is accepted: the transaction waits.
std::uint32_t Waiting(HTTP_Trans* t, std::uint32_t status) {
    if (status != HTTP_STATUS_OK) return End(t, CORE_FAIL(status));
    t->waitCounter = 2;
    return HTTP_STATUS_OK;
}

const HttpCoreCtxSettings* SettingsOf(const HTTP_Trans* t) {
    const HttpCoreCtx* ctx = HTTP_Core_Ctx_Find(t->ctxId);
    return ctx ? ctx->settings : nullptr;
}

bool HasSecondProxy(const HTTP_Trans* t) {
    const HttpCoreCtxSettings* s = SettingsOf(t);
    return s && s->proxyHost2;
}

// Next hop through proxy `which` (0 first, 1 second): false when out of memory.
bool UseProxy(HTTP_Trans* t, int which) {
    const HttpCoreCtxSettings* s = SettingsOf(t);
    char* host = s ? HTTP_Str_Dup(which == 0 ? s->proxyHost1 : s->proxyHost2) : nullptr;
    if (!host) return false;
    HTTP_Str_Free(&t->host);
    t->host = host;
    t->port = which == 0 ? s->proxyPort1 : s->proxyPort2;
    t->routeMode = which + 1;
    return true;
}

HttpConnSettings* LinkSettings(const HTTP_Trans* t) {
    const HttpCoreCtxSettings* s = SettingsOf(t);
    return s ? s->connSettings : nullptr;
}

bool SecondProxyStatus(std::uint32_t s) { return (s >= 41 && s <= 43) || (s >= 50 && s <= 52); }

std::uint32_t Load(const HTTP_Core_LoadArgs* args, int kind) {
    if (!args || !args->transOut || !args->request || !args->options || !args->request->url) {
        return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    }
    HTTP_Trace(0, "HTTP.Core.Api.LoadReq(ctx=%d,trans=%d)\n", static_cast<int>(args->contextId), 0);
    return HTTP_Core_StartTrans(args->contextId, args->transOut, args->request, kind, args->options);
}

}  // namespace

// ---- Module ----

std::uint32_t HTTP_Core_Init(const HTTP_Core_Callbacks* callbacks) {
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
        if (status == HTTP_STATUS_OK) status = HTTP_CM_Init(0, &kCmCallbacks);
        if (status == HTTP_STATUS_OK) {
            http_server_set_interaction_handler(InteractionResult);
            g_default_filters = HTTP_Filters_CreateDefault();
            if (!g_default_filters) status = HTTP_STATUS_NO_MEMORY;
        }
    }
    if (status != HTTP_STATUS_OK) {
        HTTP_Core_Done();
        return CORE_FAIL(status);
    }
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Done() {
    HTTP_Trace(0, "HTTP.Core.Done()\n");
    HTTP_Core_Ctx_Destroy(nullptr);
    if (g_default_filters) HTTP_Filters_Free(g_default_filters);
    g_default_filters = nullptr;
    HTTP_CookieMgr_Destroy();
    HTTP_CacheMgr_Destroy();
    HTTP_AuthCache_Done();
    HTTP_CM_Destroy();
    g_have_callbacks = false;
    return HTTP_STATUS_OK;
}

const HTTP_Core_Callbacks* HTTP_Core_GetCallbacks() { return g_have_callbacks ? &g_callbacks : nullptr; }
void* HTTP_Core_DefaultFilters() { return g_default_filters; }

std::uint32_t HTTP_Core_TimerTick() {
    std::vector<HTTP_Trans*> live(256);
    live.resize(HTTP_Core_Trans_Live(live.data(), static_cast<unsigned>(live.size())));
    for (HTTP_Trans* t : live) {
        // An earlier step may have ended this one.
        if (!HTTP_Core_Trans_Find(t)) continue;
        HTTP_Core_Trans_AddRef(t);
        HTTP_Core_Trans_TimerEvent(t);
        HTTP_Core_Trans_Release(t);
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
    if (HttpCoreCtx* ctx = HTTP_Core_Ctx_Find(contextId)) HTTP_Core_Ctx_Destroy(ctx);
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Api_LoadReq(const HTTP_Core_LoadArgs* args) { return Load(args, 3); }
std::uint32_t HTTP_Core_Api_LoadHeadReq(const HTTP_Core_LoadArgs* args) { return Load(args, 1); }

std::uint32_t HTTP_Core_StartTrans(std::uint32_t contextId, HTTP_Trans** transOut, HTTP_LoadRequest* request,
                                   int kind, HTTP_LoadOptions* options) {
    HttpCoreCtx* ctx = HTTP_Core_Ctx_Find(contextId);
    HTTP_Trans* t = ctx ? HTTP_Core_Trans_Create(ctx) : nullptr;
    if (!t) {
        // The request was not taken over: it is freed here.
        HTTP_Str_Free(&request->url);
        HTTP_Headers_Delete(request->headers);
        HTTP_Mem_Free(&request->body);
        *request = HTTP_LoadRequest{};
        HTTP_Mem_Free(&options);
        return CORE_FAIL(ctx ? HTTP_STATUS_NO_MEMORY : HTTP_STATUS_BAD_ARGUMENT);
    }
    t->request = *request;
    *request = HTTP_LoadRequest{};
    options->third = 0;
    t->options = options;
    t->kind = kind;
    if (kind == 3) {
        t->lastPart = 1;
        t->requestByte = 1;
    }
    *transOut = t;

    if (HTTP_Url_IsValid(t->request.url) != 1) return End(t, CORE_FAIL(HTTP_STATUS_NOT_LOADABLE));
    std::uint32_t scheme = HTTP_SCHEME_NONE;
    std::uint32_t status = HTTP_Url_GetSchemeCode(t->request.url, &scheme);
    if (status != HTTP_STATUS_OK) return End(t, CORE_FAIL(status));
    t->scheme = static_cast<int>(scheme);
    if (scheme != HTTP_SCHEME_HTTP) return End(t, CORE_FAIL(HTTP_STATUS_NOT_LOADABLE));
    char* path = nullptr;
    status = HTTP_Url_GetPathNoParams(t->request.url, &path);
    HTTP_Str_Free(&path);
    if (status == 0) {  // no path: the same URL with the path "/"
        char* rooted = nullptr;
        status = HTTP_Url_Resolve(t->request.url, "/", &rooted);
        if (status != HTTP_STATUS_OK) return End(t, CORE_FAIL(status));
        HTTP_Str_Free(&t->request.url);
        t->request.url = rooted;
    } else if (status != HTTP_STATUS_OK) {
        return End(t, CORE_FAIL(status));
    }
    const HttpCoreCtxSettings* s = ctx->settings;
    if (s && s->proxyHost1) {
        if (!UseProxy(t, 0)) return End(t, CORE_FAIL(HTTP_STATUS_NO_MEMORY));
    } else {
        t->routeMode = 0;
        status = HTTP_Url_GetHost(t->request.url, &t->host);
        if (status == 0) return End(t, CORE_FAIL(HTTP_STATUS_NOT_LOADABLE));
        if (status != HTTP_STATUS_OK) return End(t, CORE_FAIL(status));
        std::int32_t port = -1;
        status = HTTP_Url_GetPort(t->request.url, &port);
        if (status != HTTP_STATUS_OK) return End(t, CORE_FAIL(status));
        t->port = static_cast<std::uint16_t>(port < 0 ? 80 : port);
    }
    return HTTP_Core_Trans_SendReq(t);
}

std::uint32_t HTTP_Core_Api_LoadBodyReq(std::uint32_t contextId, HTTP_Trans* trans, HTTP_Buffer* body,
                                        std::uint8_t lastPart) {
    if (contextId == 0) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    HTTP_Trans* t = HTTP_Core_Trans_Find(trans);
    if (!t) return CORE_FAIL(HTTP_STATUS_NO_MEMORY);
    if (!body || !body->data) return End(t, CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT));
    if (t->state != HTTP_TS_MORE_BODY) return End(t, CORE_FAIL(HTTP_STATUS_WRONG_STATE));
    t->kind = 2;
    t->lastPart = lastPart;
    t->request.body = body->data;
    t->request.bodyLength = body->length;
    t->state = HTTP_TS_SENDING;
    const std::uint32_t status = HTTP_Core_Trans_SendReq(t);
    return status == HTTP_STATUS_OK ? status : End(t, CORE_FAIL(status));
}

std::uint32_t HTTP_Core_Api_LoadResp(std::uint32_t contextId, HTTP_Trans* trans) {
    HTTP_Trans* t = HTTP_Core_Trans_Find(trans);
    if (!t) return CORE_FAIL(HTTP_STATUS_NO_MEMORY);
    HTTP_Trace(0, "HTTP.Core.Api.LoadResp(ctx=%d,trans=%d)\n", static_cast<int>(contextId), static_cast<int>(t->id));
    if (contextId == 0) return End(t, CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT));
    if (t->state != HTTP_TS_WAIT_CLIENT) return End(t, CORE_FAIL(HTTP_STATUS_WRONG_STATE));
    t->state = HTTP_TS_RECEIVING;
    const std::uint32_t status = HTTP_Core_Trans_RecvReq(t);
    return status == HTTP_STATUS_OK ? status : End(t, CORE_FAIL(status));
}

std::uint32_t HTTP_Core_Api_Cancel(HTTP_Trans* trans) {
    HTTP_Trans* t = HTTP_Core_Trans_Find(trans);
    if (!t) return CORE_FAIL(HTTP_STATUS_NO_MEMORY);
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
std::uint32_t Ownership(std::uint32_t contextId, HTTP_Trans* trans, std::uint8_t owned) {
    HTTP_Trans* t = HTTP_Core_Trans_Find(trans);
    if (!t || !HTTP_Core_Ctx_Find(contextId)) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    t->ownedByCtx = owned;
    return HTTP_STATUS_OK;
}
}  // namespace

std::uint32_t HTTP_Core_Api_TakeOwnership(std::uint32_t contextId, HTTP_Trans* trans) {
    return Ownership(contextId, trans, 0);
}
std::uint32_t HTTP_Core_Api_ReturnOwnership(std::uint32_t contextId, HTTP_Trans* trans) {
    return Ownership(contextId, trans, 1);
}

// ---- Connection-manager callbacks ----

std::uint32_t HTTP_Core_ConnMgrCB_getConn(HTTP_CM_Conn* connection, void* trans, void*) {
    HTTP_Trans* t = HTTP_Core_Trans_Find(trans);
    if (!t) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    t->waitCounter = 0;
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).ConnMgrCB.getConn(connRef=%d):state=%d\n", static_cast<int>(t->ctxId),
               static_cast<int>(t->id), connection ? 1 : 0, t->state);
    if (t->state != HTTP_TS_GETCONN) return End(t, CORE_FAIL(HTTP_STATUS_WRONG_STATE));
    if (connection) {
        t->connection = connection;
        t->state = HTTP_TS_SENDING;
        const std::uint32_t status = HTTP_Core_Trans_SendReq(t);
        return status == HTTP_STATUS_OK ? status : End(t, CORE_FAIL(status));
    }
    if (t->routeMode == 1 && HasSecondProxy(t)) {
        if (!UseProxy(t, 1)) return End(t, CORE_FAIL(HTTP_STATUS_NO_MEMORY));
        return Waiting(t, HTTP_CM_GetConnection(t, HTTP_Core_AppCtx(t->ctxId), t->host, t->port, t->secure));
    }
    if (t->routeMode == 2 && !UseProxy(t, 0)) return End(t, CORE_FAIL(HTTP_STATUS_NO_MEMORY));
    t->state = HTTP_TS_NEWCONN;
    return Waiting(t, HTTP_CM_NewConnection(t, HTTP_Core_AppCtx(t->ctxId), t->host, t->port, 0, LinkSettings(t)));
}

std::uint32_t HTTP_Core_ConnMgrCB_newConn(HTTP_CM_Conn* connection, void* trans, void*, std::uint32_t status) {
    HTTP_Trans* t = HTTP_Core_Trans_Find(trans);
    if (!t) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    t->waitCounter = 0;
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).ConnMgrCB.newConn(connRef=%d,status=%d):state=%d\n",
               static_cast<int>(t->ctxId), static_cast<int>(t->id), connection ? 1 : 0, static_cast<int>(status),
               t->state);
    if (t->state != HTTP_TS_NEWCONN) return End(t, CORE_FAIL(HTTP_STATUS_WRONG_STATE));
    if (connection && status == HTTP_STATUS_OK) {
        t->connection = connection;
        if (t->routeMode == 0 && t->scheme == HTTP_SCHEME_HTTPS) {
            t->state = HTTP_TS_SECURE;
            t->waitCounter = 2;
            return HTTP_STATUS_OK;
        }
        t->state = HTTP_TS_SENDING;
        const std::uint32_t s = HTTP_Core_Trans_SendReq(t);
        return s == HTTP_STATUS_OK ? s : End(t, CORE_FAIL(s));
    }
    if (t->routeMode == 1 && HasSecondProxy(t) && SecondProxyStatus(status)) {
        if (!UseProxy(t, 1)) return End(t, CORE_FAIL(HTTP_STATUS_NO_MEMORY));
        return Waiting(t, HTTP_CM_NewConnection(t, HTTP_Core_AppCtx(t->ctxId), t->host, t->port, 0, LinkSettings(t)));
    }
    HTTP_Core_Trans_DropConnection(t);
    return End(t, CORE_FAIL(status == HTTP_STATUS_OK ? HTTP_STATUS_WRONG_STATE : status));
}

std::uint32_t HTTP_Core_ConnMgrCB_request(void* trans, std::uint32_t status) {
    HTTP_Trans* t = HTTP_Core_Trans_Find(trans);
    if (!t) return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    t->waitCounter = 0;
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).ConnMgrCB.request(connRef=%d):state=%d\n", static_cast<int>(t->ctxId),
               static_cast<int>(t->id), t->connection ? 1 : 0, t->state);
    if (t->state != HTTP_TS_SENDING && t->state != HTTP_TS_TUNNEL) {
        HTTP_Core_Trans_DropConnection(t);
        return End(t, CORE_FAIL(HTTP_STATUS_WRONG_STATE));
    }
    if (status != HTTP_STATUS_OK) {
        HTTP_Core_Trans_DropConnection(t);
        return End(t, CORE_FAIL(status));
    }
    std::uint32_t s;
    if (t->responseReady || t->state == HTTP_TS_TUNNEL) {
        t->state = HTTP_TS_RECEIVING;
        s = HTTP_Core_Trans_RecvReq(t);
    } else {
        t->state = t->lastPart ? HTTP_TS_WAIT_CLIENT : HTTP_TS_MORE_BODY;
        s = HTTP_Core_Trans_SendResp(t);
    }
    return s == HTTP_STATUS_OK ? s : End(t, CORE_FAIL(s));
}

std::uint32_t HTTP_Core_ConnMgrCB_response(void* trans, std::uint8_t* data, std::uint32_t length,
                                          std::uint32_t status) {
    HTTP_Trans* t = HTTP_Core_Trans_Find(trans);
    if (!t) {
        HTTP_Mem_Free(&data);
        return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    }
    const auto a = reinterpret_cast<SimWord>(data);
    const SimWord b = length;
    const int flag = static_cast<int>(status);
    t->waitCounter = 0;
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).ConnMgrCB.response(connRef=%d):state=%d\n",
               static_cast<int>(t->ctxId), static_cast<int>(t->id), t->connection ? 1 : 0, t->state);
    if (flag != 1) HTTP_Core_Trans_DropConnection(t);
    if (t->state != HTTP_TS_RECEIVING) {
        HTTP_Mem_Free(&data);
        return End(t, CORE_FAIL(HTTP_STATUS_WRONG_STATE));
    }
    t->state = HTTP_TS_WAIT_CLIENT;
    const std::uint32_t s = HTTP_Core_Trans_RecvResp(t, a, b, flag);
    return s == HTTP_STATUS_OK ? s : End(t, CORE_FAIL(s));
}

std::uint32_t HTTP_Core_ConnMgrCB_secure(HTTP_CM_Conn*, void* trans, HTTP_NIF_SecInfo* session, std::uint32_t status) {
    HTTP_Trans* t = HTTP_Core_Trans_Find(trans);
    if (!t) {
        HTTP_NIF_SecInfo_Free(session);
        return CORE_FAIL(HTTP_STATUS_BAD_ARGUMENT);
    }
    t->waitCounter = 0;
    if (status != HTTP_STATUS_OK) {
        HTTP_NIF_SecInfo_Free(session);
        HTTP_Core_Trans_DropConnection(t);
        return End(t, CORE_FAIL(status));
    }
    if (t->state != HTTP_TS_SECURE) {
        HTTP_NIF_SecInfo_Free(session);
        return End(t, CORE_FAIL(HTTP_STATUS_WRONG_STATE));
    }
    t->secureSession = session;
    t->secure = 1;
    t->state = HTTP_TS_SENDING;
    const std::uint32_t s = HTTP_Core_Trans_SendReq(t);
    return s == HTTP_STATUS_OK ? s : End(t, CORE_FAIL(s));
}

std::uint32_t HTTP_Core_ConnMgrCB_status(void* appCtx, std::uint32_t state) {
    if (g_have_callbacks && g_callbacks.connStateCB) g_callbacks.connStateCB(HTTP_Core_AppCtxId(appCtx), state);
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_ConnMgrCB_ctxClosed(void* appCtx, std::uint32_t) {
    if (g_have_callbacks && g_callbacks.ctxClosedCB) g_callbacks.ctxClosedCB(HTTP_Core_AppCtxId(appCtx));
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_ConnMgrCB_connDone(HTTP_CM_Conn*, std::uint32_t status) {
    if (status == HTTP_STATUS_OK && !HTTP_CM_IsPendingConnection()) {
        HTTP_CM_NewConnection(nullptr, 0, nullptr, 0, 0, nullptr);
    }
    return HTTP_STATUS_OK;
}
