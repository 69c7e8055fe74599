#include "HttpServerMessages.h"

#include <cstring>

#include "HttpLoaderModules.h"
#include "http_cache_mgr.h"
#include "http_cookie_mgr.h"
#include "HttpTransactions.h"
#include "cm_connlayer.h"
#include "http_core_ctx.h"
#include "http_server.h"
#include "http_str.h"
#include "http_url.h"
#include "kmf_msg.h"

namespace {

HttpServerStandinSeen g_seen;
std::uint8_t g_newcontext_status = 1;

void Note(std::uint8_t id, const std::uint8_t* payload) {
    g_seen.keys.push_back(static_cast<std::uint16_t>(ZN_HTTP << 8 | id));
    g_seen.handledPayloads.push_back(payload);
}

// A small answer {tid, id, b2, status, ctx, load} of `n` bytes to `to`.
void Answer(void* to, std::uint8_t tid, std::uint8_t id, std::uint8_t b2, std::uint8_t status, std::uint32_t ctx,
            std::uint32_t load, std::uint32_t n) {
    if (!to || !http_server_get()) return;
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    std::memset(m, 0, n);
    m[0] = tid;
    m[1] = id;
    m[2] = b2;
    m[3] = status;
    if (n >= 8) http_be32_put(m + 4, ctx);
    if (n >= 12) http_be32_put(m + 8, load);
    ooc_send2(to, CL_SEND_RESPONSE, ooc_ptr(http_server_get()), ooc_ptr(m));
}

HTTP_SrvContext* Ctx(const std::uint8_t* p) { return http_srv_ctx_find(http_be32_get(p + 4), nullptr); }

// The core's settings of a new context: its proxies.
HttpCoreCtxSettings* SettingsFrom(const std::uint8_t* p, std::uint32_t n) {
    auto* s = static_cast<HttpCoreCtxSettings*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtxSettings)));
    if (!s) return nullptr;
    *s = HttpCoreCtxSettings{};
    std::uint32_t at = HTTP_NEWCONTEXT_SUBBLOCKS;
    unsigned proxies = 0;
    for (unsigned i = 0; n >= 20 && i < p[19] && at + 4 <= n; ++i) {
        const std::uint16_t id = http_be16_get(p + at), len = http_be16_get(p + at + 2);
        if (len < 4 || at + len > n) break;
        if (id == HTTP_SB_PROXY && proxies < 2 && len >= 8u + p[at + 5]) {
            (proxies == 0 ? s->proxyHost1 : s->proxyHost2) =
                HTTP_Str_DupN(reinterpret_cast<const char*>(p + at + 8), p[at + 5]);
            (proxies == 0 ? s->proxyPort1 : s->proxyPort2) = http_be16_get(p + at + 6);
            ++proxies;
        }
        at += len;
    }
    return s;
}

HTTP_SrvContext* CtxOfCore(std::uint32_t ctx) { return http_srv_ctx_find(ctx, nullptr); }

void LoadReqCB(std::uint32_t ctx, HTTP_Trans* trans, std::uint32_t status) {
    HTTP_SrvContext* c = CtxOfCore(ctx);
    if (!c) return;
    HTTP_ListNode* node = nullptr;
    HTTP_SrvTrans* t = http_srv_trans_find(c->transactions, trans, &node);
    if (!t) return;
    Answer(c->client, t->clientTid, HTTP_SEND_RESP, 0, http_srv_status_to_msg(status), ctx, t->clientLoadId, 12);
    if (status != 1) {
        HTTP_List_Remove(c->transactions, node);
        HTTP_List_DeleteNode(node);
        http_srv_trans_delete(t);
    }
}

void CancelAllCB(std::uint32_t ctx) {
    if (HTTP_SrvContext* c = CtxOfCore(ctx)) Answer(c->client, c->clientTid, HTTP_CANCELALL_RESP, 0, 1, ctx, 0, 8);
}

void ConnStateCB(std::uint32_t ctx, std::uint32_t state) {
    HTTP_SrvContext* c = CtxOfCore(ctx);
    if (!c) return;
    c->bearerSuspended = state == 48 ? 1 : 0;
    Answer(c->client, 0, HTTP_CONNSTATE_NTF, state == 48 || state == 49 ? 0 : 1,
           state == 48 ? 30 : state == 49 ? 31 : 28, 0, 0, 4);
}

}  // namespace

const HTTP_Core_Callbacks HTTP_Srv_CoreCallbacks = {LoadReqCB, LoadReqCB, LoadReqCB, nullptr,    nullptr,
                                                    nullptr,   CancelAllCB, nullptr, ConnStateCB};

void http_msg_newcontext_req(void* sender, std::uint8_t* p) {
    Note(HTTP_NEWCONTEXT_REQ, p);
    const std::uint32_t n = kmf_payload_available(p);
    g_seen.newContext.assign(p, p + n);
    HTTP_SrvContext* c = http_srv_ctx_new();
    std::uint32_t id = 0;
    std::uint8_t status = g_newcontext_status;
    if (!c) {
        status = 2;
    } else if (status == 1) {
        c->settings = static_cast<HttpConnSettings*>(HTTP_Mem_Alloc(sizeof(HttpConnSettings)));
        HttpCoreCtxSettings* core = SettingsFrom(p, n);
        if (c->settings) HttpConnSettings_Init(c->settings);
        if (core) core->connSettings = c->settings;
        if (!c->settings || !core) {
            status = 2;
        } else if (HTTP_Core_Api_CreateContext(core, 0, 0, &id) != 1) {
            status = 5;
        }
        if (status != 1 && core) {  // the core did not take them
            HTTP_Str_Free(&core->proxyHost1);
            HTTP_Str_Free(&core->proxyHost2);
            HTTP_Mem_Free(&core);
        }
    }
    if (status == 1) {
        c->coreContextId = id;
        c->client = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
        c->clientTid = p[0];
        HTTP_List_Append(http_server_get()->contexts, HTTP_List_NewNode(c));
    } else {
        http_srv_ctx_delete(c);
        id = 0;
    }
    Answer(sender, p[0], HTTP_NEWCONTEXT_RESP, 0, status, id, 0, 8);
}

void http_msg_destroycontext_req(void* sender, std::uint8_t* p) {
    Note(HTTP_DESTROYCONTEXT_REQ, p);
    HTTP_ListNode* node = nullptr;
    const std::uint32_t id = http_be32_get(p + 4);
    HTTP_SrvContext* c = http_srv_ctx_find(id, &node);
    if (c) {
        HTTP_Core_Api_DestroyContext(id);
        HTTP_List_Remove(http_server_get()->contexts, node);
        HTTP_List_DeleteNode(node);
        http_srv_ctx_delete(c);
    }
    Answer(sender, p[0], HTTP_DESTROYCONTEXT_RESP, 0, c ? 1 : 5, id, 0, 8);
}

void http_msg_send_req(void* sender, std::uint8_t* p) {
    Note(HTTP_SEND_REQ, p);
    auto* m = reinterpret_cast<HttpSendReq*>(p);
    const std::uint32_t load = http_be32_get(m->load);
    g_seen.sendLoads.push_back(load);
    HTTP_LoadRequest req{m->url, m->method, m->headers, http_be32_get(m->bodyLength), m->body};
    m->url = nullptr;
    m->headers = nullptr;
    m->body = nullptr;
    HTTP_SrvContext* c = Ctx(p);
    HTTP_SrvTrans* t = c ? http_srv_trans_new() : nullptr;
    auto* options = static_cast<HTTP_LoadOptions*>(HTTP_Mem_Alloc(sizeof(HTTP_LoadOptions)));
    if (!t || !options) {
        HTTP_Str_Free(&req.url);
        HTTP_Headers_Delete(req.headers);
        HTTP_Mem_Free(&req.body);
        HTTP_Mem_Free(&options);
        http_srv_trans_delete(t);
        Answer(sender, p[0], HTTP_SEND_RESP, 0, c ? 2 : 5, http_be32_get(m->context), load, 12);
        return;
    }
    *options = HTTP_LoadOptions{m->loadType, m->secondByte, 0};
    t->clientLoadId = load;
    t->clientTid = p[0];
    HTTP_List_Append(c->transactions, HTTP_List_NewNode(t));
    HTTP_Core_LoadArgs args{c->coreContextId, &t->coreTrans, &req, options};
    HTTP_Core_Api_LoadReq(&args);
}

void http_msg_sendhead_req(void*, std::uint8_t* p) { Note(HTTP_SENDHEAD_REQ, p); }
void http_msg_sendbody_req(void*, std::uint8_t* p) { Note(HTTP_SENDBODY_REQ, p); }
void http_msg_recvbody_req(void*, std::uint8_t* p) { Note(HTTP_RECVBODY_REQ, p); }
void http_msg_takeownership_req(void*, std::uint8_t* p) { Note(HTTP_TAKEOWNERSHIP_REQ, p); }
void http_msg_returnownership_req(void*, std::uint8_t* p) { Note(HTTP_RETURNOWNERSHIP_REQ, p); }

void http_msg_cancelall_req(void* sender, std::uint8_t* p) {
    Note(HTTP_CANCELALL_REQ, p);
    HTTP_SrvContext* c = Ctx(p);
    if (!c) {
        Answer(sender, p[0], HTTP_CANCELALL_RESP, 0, 5, http_be32_get(p + 4), 0, 8);
        return;
    }
    c->clientTid = p[0];
    HTTP_Core_Api_cancelAllCB(c->coreContextId);
}

void http_msg_clearcache_req(void* sender, std::uint8_t* p) {
    Note(HTTP_CLEARCACHE_REQ, p);
    Answer(sender, p[0], HTTP_CLEARCACHE_RESP, 0, p[4] == 1 ? HTTP_CacheMgr_Clear(HTTP_CacheMgr_Get()) : 1, 0, 0, 4);
}

void http_msg_clearcookie_req(void* sender, std::uint8_t* p) {
    Note(HTTP_CLEARCOOKIE_REQ, p);
    Answer(sender, p[0], HTTP_CLEARCOOKIE_RESP, 0, p[4] == 1 ? HTTP_CookieMgr_Clear(HTTP_CookieMgr_Get()) : 1, 0, 0, 4);
}

void http_msg_setadvancedopt_req(void* sender, std::uint8_t* p) {
    Note(HTTP_SETADVANCEDOPT_REQ, p);
    HTTP_CacheFilter_SetOff(p[2] & 1);
    HTTP_CookieFilter_SetOff((p[2] >> 1) & 1);
    Answer(sender, p[0], HTTP_SETADVANCEDOPT_RESP, 0, 0, 0, 0, 4);
}

void http_msg_user_interaction_result_req(void*, std::uint8_t* p) { Note(HTTP_USER_INTERACTION_RESULT_REQ, p); }
void http_msg_getadvancedopt_req(void*, std::uint8_t* p) { Note(HTTP_GETADVANCEDOPT_REQ, p); }

void http_msg_settings_release(HttpConnSettings* settings) {
    HttpConnSettings_Free(settings);
    HTTP_Mem_Free(&settings);
}

HttpServerStandinSeen& http_server_standin_seen() { return g_seen; }
void http_server_standin_newcontext_status(std::uint8_t status) { g_newcontext_status = status; }
