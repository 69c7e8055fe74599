#include "http_msg.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "http_cache_mgr.h"
#include "http_cookie_mgr.h"
#include "SimDevice.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "http_core_ctx.h"
#include "http_filters.h"
#include "http_header_fields.h"
#include "http_nif.h"
#include "http_server.h"
#include "http_str.h"
#include "kmf_msg.h"
#include "zn.h"

namespace {

void Trace(const char* what, const char* name) {
    SimDebugPrintf("HTTP_LOADER:ujx/; ID:%s%s\n", what, name);
}
void TraceStatus(std::uint8_t status) { SimDebugPrintf("HTTP_LOADER:ujx/; ID:HTTP Loader status code: %02x\n", status); }
void TraceOom() { SimDebugPrintf("HTTP_LOADER:ujx/; ID:OUT OF MEMORY!!!\n"); }

// A zeroed message of n bytes with its transaction and message bytes.
std::uint8_t* NewMessage(std::uint32_t n, std::uint8_t tid, std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return nullptr;
    std::memset(m, 0, n);
    m[0] = tid;
    m[1] = id;
    return m;
}

void SendTo(void* to, std::uint8_t* m, const char* name) {
    Trace("sending ", name);
    HTTPServer* server = http_server_get();
    if (!to || !server) {
        CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendWithResource(to, server, ZN_HTTP, m);
}

// {tid, id, 0, status, ctx, req} of n bytes (8 or 12).
void SendSmall(void* to, std::uint8_t tid, std::uint8_t id, std::uint8_t status, std::uint32_t ctx, std::uint32_t req,
               std::uint32_t n, const char* name) {
    std::uint8_t* m = NewMessage(n, tid, id);
    if (!m) return;
    m[3] = status;
    if (n >= 8) http_be32_put(m + 4, ctx);
    if (n >= 12) http_be32_put(m + 8, req);
    TraceStatus(status);
    SendTo(to, m, name);
}

HTTP_SrvContext* CtxOf(std::uint32_t ctx) { return http_srv_ctx_find(ctx, nullptr); }

void RemoveEntry(HTTP_SrvContext* c, HTTP_SrvTrans* e) {
    if (HTTP_ListNode* n = HTTP_List_FindItem(c->transactions, e)) {
        HTTP_List_Remove(c->transactions, n);
        HTTP_List_DeleteNode(n);
    }
    http_srv_trans_delete(e);
}

// The context and entry of a core transaction; false when either is gone.
bool Find(std::uint32_t ctx, const HttpCoreTrans* t, HTTP_SrvContext** c, HTTP_SrvTrans** e) {
    *c = CtxOf(ctx);
    *e = *c ? http_srv_trans_find((*c)->transactions, t, nullptr) : nullptr;
    return *e != nullptr;
}

// The host hears of every body answer that carries a page.
void ReportResponse(const HttpRecvBodyResp* m, const HttpCoreTrans* t) {
    if (!t) return;
    HTTP_List* headers = t->head.headers;
    char* type = HTTP_Headers_GetContentType(headers);
    char* charset = HTTP_Headers_GetCharset(headers);
    const std::string lines = HTTP_Core_JoinHeaderLines(headers);
    const char* url = t->head.url ? t->head.url : HTTP_Core_Trans_GetUrl(t);
    SimHttpResponseReport(static_cast<int>(t->head.status), url, url, type, charset, lines.c_str(), lines.size(),
                          m->body, http_be32_get(m->bodyLength), t->fromCache);
    HTTP_Str_Free(&type);
    HTTP_Str_Free(&charset);
}

void SendBody(HTTP_SrvContext* c, HTTP_SrvTrans* e, const HttpCoreTrans* t, std::uint8_t status, std::uint8_t last,
              std::uint8_t* data, std::uint32_t length) {
    auto* m = reinterpret_cast<HttpRecvBodyResp*>(NewMessage(sizeof(HttpRecvBodyResp), e->clientTid, HTTP_RECVBODY_RESP));
    if (!m) {
        HTTP_Mem_Free(&data);
        return;
    }
    m->status = status;
    http_be32_put(m->context, c->coreContextId);
    http_be32_put(m->load, e->clientLoadId);
    m->lastPart = last;
    http_be32_put(m->bodyLength, data ? length : 0);
    m->body = data;
    // A failed load (cut short, timed out, cancelled) brought no page.
    if (status == 1) ReportResponse(m, HTTP_Core_Trans_Find(t));
    TraceStatus(status);
    SendTo(c->client, reinterpret_cast<std::uint8_t*>(m), "HTTP_RECVBODY_RESP");
}

// ---- Upper callbacks ----

// A load the client cancelled with HTTP_RECVBODY_REQ hears its end as the
// answer to that request, whatever step it was at.
bool AnsweredAsCancelled(HTTP_SrvContext* c, HTTP_SrvTrans* e, const HttpCoreTrans* t, std::uint32_t status) {
    if (status == HTTP_STATUS_OK || e->cancelKind != 1) return false;
    SendBody(c, e, t, 8, 0, nullptr, 0);
    RemoveEntry(c, e);
    return true;
}

void LoadReqCB(std::uint32_t ctx, HttpCoreTrans* t, std::uint32_t status) {
    HTTP_SrvContext* c;
    HTTP_SrvTrans* e;
    if (!Find(ctx, t, &c, &e) || AnsweredAsCancelled(c, e, t, status)) return;
    SendSmall(c->client, e->clientTid, HTTP_SEND_RESP, http_srv_status_to_msg(status), ctx, e->clientLoadId, 12,
              "HTTP_SEND_RESP");
    if (status == HTTP_STATUS_OK) {
        HTTP_Core_Api_LoadResp(ctx, t);
    } else {
        RemoveEntry(c, e);
    }
}

void NothingCB(std::uint32_t, HttpCoreTrans*, std::uint32_t) {}

void LoadHeadRespCB(std::uint32_t ctx, HttpCoreTrans* t, HttpCoreHead* head, std::uint32_t status) {
    HTTP_SrvContext* c;
    HTTP_SrvTrans* e;
    if (!Find(ctx, t, &c, &e) || AnsweredAsCancelled(c, e, t, status)) {
        HTTP_Core_Head_Free(&head);
        return;
    }
    auto* m = reinterpret_cast<HttpRecvHeadNtf*>(
        NewMessage(offsetof(HttpRecvHeadNtf, subBlocks), e->clientTid, HTTP_RECVHEAD_NTF));
    const std::uint8_t st = http_srv_status_to_msg(status);
    if (m) {
        m->status = st;
        m->security = 0;
        http_be32_put(m->context, ctx);
        http_be32_put(m->load, e->clientLoadId);
        if (head) {
            http_be16_put(m->httpStatus, static_cast<std::uint16_t>(head->status));
            m->reason = head->reason;
            m->finalUrl = head->url;
            m->headers = head->headers;
            head->reason = nullptr;
            head->url = nullptr;
            head->headers = nullptr;
        }
        m->subBlockCount = 0;
        TraceStatus(st);
        SimDebugPrintf("HTTP_LOADER:ujx/; ID:HTTP protocol status code (RFC 2616): %04x\n",
                       head ? head->status : 0);
        SendTo(c->client, reinterpret_cast<std::uint8_t*>(m), "HTTP_RECVHEAD_NTF");
    }
    HTTP_Core_Head_Free(&head);
    if (status != HTTP_STATUS_OK) RemoveEntry(c, e);
}

// Appends a part to the gathered body; false when memory is short.
bool GatherPart(HTTP_SrvTrans* e, const HTTP_Buffer* part) {
    HTTP_Buffer* b = e->body;
    const std::uint32_t needed = b->length + part->length;
    if (needed < b->length) return false;
    if (!b->owned || needed > e->bodyCapacity) {
        std::uint32_t capacity = e->bodyCapacity > 4096 ? e->bodyCapacity : 4096;
        while (capacity < needed) capacity = capacity > UINT32_MAX / 2 ? needed : capacity * 2;
        auto* block = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(capacity));
        // Near the end of a big body the doubled block may not fit beside the
        // old one where the exact size still does.
        if (!block && capacity > needed) block = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(capacity = needed));
        if (!block) return false;
        if (b->length) std::memcpy(block, b->data, b->length);
        if (b->owned) HTTP_Mem_Free(&b->data);
        b->data = block;
        b->owned = 1;
        e->bodyCapacity = capacity;
    }
    std::memcpy(b->data + b->length, part->data, part->length);
    b->length = needed;
    return true;
}

void LoadBodyRespCB(std::uint32_t ctx, HttpCoreTrans* t, HTTP_Buffer* part, std::uint32_t status, std::uint8_t last) {
    HTTP_SrvContext* c;
    HTTP_SrvTrans* e;
    if (!Find(ctx, t, &c, &e)) {
        HTTP_Buffer_Delete(part);
        return;
    }
    if (status != HTTP_STATUS_OK) {
        HTTP_Buffer_Delete(part);
        SendBody(c, e, t, http_srv_status_to_msg(status), last, nullptr, 0);
        RemoveEntry(c, e);
        return;
    }
    if (e->streaming != 0) {
        std::uint8_t* data = part ? part->data : nullptr;
        const std::uint32_t length = part ? part->length : 0;
        if (part) {
            part->data = nullptr;
            HTTP_Buffer_Delete(part);
        }
        SendBody(c, e, t, 1, last, data, length);
        if (last) RemoveEntry(c, e);
        return;
    }
    // Gathered into one piece, in a block that grows by doubling.
    bool oom = false;
    if (part && part->length) {
        if (!e->body) {
            e->body = part;
            e->bodyCapacity = part->owned ? part->length : 0;
            part = nullptr;
        } else if (!GatherPart(e, part)) {
            oom = true;
        }
    }
    HTTP_Buffer_Delete(part);
    if (oom) {
        TraceOom();
        HTTP_Buffer_Delete(e->body);
        e->body = nullptr;
        SendBody(c, e, t, 2, 0, nullptr, 0);
        if (!last) {
            e->cancelKind = 3;
            if (HTTP_Core_Api_Cancel(t) == HTTP_STATUS_OK) return;
        }
        RemoveEntry(c, e);
        return;
    }
    if (last) {
        std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        if (e->body && e->body->length) {
            data = e->body->data;
            length = e->body->length;
            if (!e->body->owned) {
                data = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(length));
                if (data) std::memcpy(data, e->body->data, length);
            }
            e->body->data = nullptr;
        }
        SendBody(c, e, t, 1, 1, data, length);
        RemoveEntry(c, e);
        return;
    }
    const std::uint32_t s = HTTP_Core_Api_LoadResp(ctx, t);
    if (s != HTTP_STATUS_OK && Find(ctx, t, &c, &e)) {
        SendBody(c, e, t, http_srv_status_to_msg(s), 0, nullptr, 0);
        RemoveEntry(c, e);
    }
}

void CancelCB(std::uint32_t ctx, HttpCoreTrans* t) {
    HTTP_SrvContext* c;
    HTTP_SrvTrans* e;
    if (!Find(ctx, t, &c, &e)) return;
    if (e->cancelKind == 1) {
        SendBody(c, e, t, 8, 0, nullptr, 0);
    } else if (e->cancelKind == 2) {
        SendSmall(c->client, c->clientTid, HTTP_CANCEL_NTF, 1, ctx, e->clientLoadId, 12, "HTTP_CANCEL_NTF");
    }
    RemoveEntry(c, e);
}

void CancelAllCB(std::uint32_t ctx) {
    if (HTTP_SrvContext* c = CtxOf(ctx)) {
        SendSmall(c->client, c->clientTid, HTTP_CANCELALL_RESP, 1, ctx, 0, 8, "HTTP_CANCELALL_RESP");
    }
}

void DestroyCtxCB(std::uint32_t ctx) {
    HTTP_ListNode* node = nullptr;
    HTTP_SrvContext* c = http_srv_ctx_find(ctx, &node);
    if (!c) return;
    SendSmall(c->client, c->clientTid, HTTP_DESTROYCONTEXT_RESP, 1, ctx, 0, 8, "HTTP_DESTROYCONTEXT_RESP");
    HTTP_List_Remove(http_server_get()->contexts, node);
    HTTP_List_DeleteNode(node);
    http_srv_ctx_delete(c);
}

void ConnStateCB(std::uint32_t ctx, std::uint32_t state) {
    HTTP_SrvContext* c = CtxOf(ctx);
    if (!c) return;
    std::uint8_t* m = NewMessage(4, 0, HTTP_CONNSTATE_NTF);
    if (!m) return;
    if (state == HTTP_STATUS_BEARER_SUSPENDED) {
        c->bearerSuspended = 1;
        m[3] = 0x1E;
    } else if (state == 49) {
        c->bearerSuspended = 0;
        m[3] = 0x1F;
    } else {
        c->bearerSuspended = 0;
        m[2] = 1;
        m[3] = 0x1C;
    }
    SendTo(c->client, m, "HTTP_CONNSTATE_NTF");
}

// The context and entry a request names (ctx at 4, req at 8).
bool FindByMessage(const std::uint8_t* p, HTTP_SrvContext** c, HTTP_SrvTrans** e) {
    *c = CtxOf(http_be32_get(p + 4));
    *e = *c ? http_srv_trans_find_by_id((*c)->transactions, http_be32_get(p + 8), nullptr) : nullptr;
    return *e != nullptr;
}

// The sub-blocks of a new-context request, read within the payload.
bool ReadSubBlocks(const std::uint8_t* p, std::uint32_t n, HttpCoreCtxSettings* core, HttpConnSettings* conn,
                   char** profile) {
    std::uint32_t at = HTTP_NEWCONTEXT_SUBBLOCKS;
    unsigned proxies = 0;
    for (unsigned i = 0; n >= HTTP_NEWCONTEXT_SUBBLOCKS && i < p[19] && at + 4 <= n; ++i) {
        const std::uint16_t id = http_be16_get(p + at);
        const std::uint16_t len = http_be16_get(p + at + 2);
        if (len < 4 || at + len > n) break;
        const std::uint8_t* b = p + at;
        int copy = -1;
        switch (id) {
            case HTTP_SB_PROXY:
                if (proxies < 2 && len >= 8 && len >= 8u + b[5]) {
                    char* host = HTTP_Str_DupN(reinterpret_cast<const char*>(b + 8), b[5]);
                    if (!host) return false;
                    (proxies == 0 ? core->proxyHost1 : core->proxyHost2) = host;
                    (proxies == 0 ? core->proxyPort1 : core->proxyPort2) = http_be16_get(b + 6);
                    ++proxies;
                }
                break;
            case HTTP_SB_PACKET_DATA:
                copy = HTTP_CONNSUB_PACKET;
                conn->bearerKind = 2;
                break;
            case HTTP_SB_COMPRESSION: copy = HTTP_CONNSUB_COMPRESSION; break;
            case HTTP_SB_AUTHENTICATION: copy = HTTP_CONNSUB_AUTH; break;
            case HTTP_SB_DATA_CALL:
                copy = HTTP_CONNSUB_CIRCUIT;
                conn->bearerKind = 0;
                break;
            case HTTP_SB_PROFILE:
                if (len >= 6 && len >= 6u + b[5]) {
                    HTTP_Str_Free(profile);
                    *profile = HTTP_Str_DupN(reinterpret_cast<const char*>(b + 6), b[5]);
                    if (!*profile) return false;
                }
                break;
            default: break;
        }
        if (copy >= 0 && HttpConnSettings_SetSub(conn, static_cast<HttpConnSub>(copy), b, len) != 1) return false;
        at += len;
    }
    return true;
}

}  // namespace

const HttpCoreCallbacks HTTP_Srv_CoreCallbacks = {LoadReqCB,    NothingCB,   NothingCB,
                                                  LoadHeadRespCB, LoadBodyRespCB, CancelCB,
                                                  CancelAllCB,  DestroyCtxCB, ConnStateCB};

void http_msg_settings_release(HttpConnSettings* settings) {
    HttpConnSettings_Free(settings);
    HTTP_Mem_Free(&settings);
}

namespace {
HttpConnSettings* NewConnSettings() {
    auto* s = static_cast<HttpConnSettings*>(HTTP_Mem_Alloc(sizeof(HttpConnSettings)));
    if (s) HttpConnSettings_Init(s);
    return s;
}
}  // namespace

void http_msg_newcontext_req(void* sender, std::uint8_t* p) {
    Trace("received ", "HTTP_NEWCONTEXT_REQ");
    const std::uint32_t n = kmf_payload_available(p);
    std::uint8_t status = 1;
    std::uint32_t id = 0;
    HttpConnSettings* conn = n >= HTTP_NEWCONTEXT_SUBBLOCKS ? NewConnSettings() : nullptr;
    auto* core = static_cast<HttpCoreCtxSettings*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtxSettings)));
    HTTP_SrvContext* c = http_srv_ctx_new();
    char* profile = nullptr;
    if (n < HTTP_NEWCONTEXT_SUBBLOCKS) {
        status = 0;
    } else if (!conn || !core || !c) {
        TraceOom();
        status = 2;
    } else {
        *core = HttpCoreCtxSettings{};
        core->connSettings = conn;
        conn->promptValue = http_be16_get(p + 8);
        conn->securityParam = http_be16_get(p + 10);
        conn->appId = http_be16_get(p + 12);
        conn->promptByte = p[4];
        conn->securityMode = p[5];
        conn->securityOptions = p[14];
        if (!ReadSubBlocks(p, n, core, conn, &profile)) {
            TraceOom();
            status = 2;
        }
    }
    if (status == 1) {
        const std::uint32_t s = HTTP_Core_Api_CreateContext(core, 0, 0, &id);
        if (s != HTTP_STATUS_OK) status = http_srv_status_to_msg(s);
    }
    if (status == 1) {
        c->coreContextId = id;
        c->client = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
        c->linkMode = p[3];
        c->linkAddress = p[3] == 0 ? http_be16_get(p + 6) : p[3] == 1 ? zn_name_query(HTTP_INTERACTION_NAME) : 0;
        c->settings = conn;
        c->profile = profile;
        HTTP_List_Append(http_server_get()->contexts, HTTP_List_NewNode(c));
    } else {
        if (core) {
            HTTP_Str_Free(&core->proxyHost1);
            HTTP_Str_Free(&core->proxyHost2);
            HTTP_Mem_Free(&core);
        }
        if (conn) http_msg_settings_release(conn);
        HTTP_Str_Free(&profile);
        http_srv_ctx_delete(c);
        id = 0;
    }
    SendSmall(sender, p[0], HTTP_NEWCONTEXT_RESP, status, id, 0, 8, "HTTP_NEWCONTEXT_RESP");
}

void http_msg_destroycontext_req(void* sender, std::uint8_t* p) {
    Trace("received ", "HTTP_DESTROYCONTEXT_REQ");
    const std::uint32_t id = http_be32_get(p + 4);
    HTTP_SrvContext* c = CtxOf(id);
    if (!c) {
        SendSmall(sender, p[0], HTTP_DESTROYCONTEXT_RESP, 0, id, 0, 8, "HTTP_DESTROYCONTEXT_RESP");
        return;
    }
    c->clientTid = p[0];
    // The answer follows when the connections of the context are closed.
    HTTP_Core_Api_DestroyContext(id);
}

void http_msg_send_req(void* sender, std::uint8_t* p) {
    Trace("received ", "HTTP_SEND_REQ");
    auto* m = reinterpret_cast<HttpSendReq*>(p);
    const std::uint32_t ctx = http_be32_get(m->context);
    const std::uint32_t req = http_be32_get(m->load);
    HttpCoreLoadParams load{m->url, HTTP_CORE_METHOD_GET, m->headers, http_be32_get(m->bodyLength), m->body};
    m->url = nullptr;
    m->headers = nullptr;
    m->body = nullptr;
    auto answer = [&](std::uint32_t status) {
        HTTP_Str_Free(&load.url);
        HTTP_Headers_Delete(load.headers);
        HTTP_Mem_Free(&load.body);
        SendSmall(sender, p[0], HTTP_SEND_RESP, http_srv_status_to_msg(status), ctx, req, 12, "HTTP_SEND_RESP");
    };
    HTTP_SrvContext* c = CtxOf(ctx);
    if (!c) return answer(0);
    if (c->bearerSuspended) {
        SimDebugPrintf("HTTP_LOADER:ujx/; ID:Bearer has been suspended.\n");
        return answer(HTTP_STATUS_BEARER_SUSPENDED);
    }
    static const std::uint32_t kMethods[] = {HTTP_CORE_METHOD_GET,    HTTP_CORE_METHOD_POST,   HTTP_CORE_METHOD_HEAD,
                                             HTTP_CORE_METHOD_PUT,    HTTP_CORE_METHOD_CONNECT, HTTP_CORE_METHOD_OPTIONS,
                                             HTTP_CORE_METHOD_DELETE, HTTP_CORE_METHOD_TRACE};
    if (m->method >= 8) return answer(HTTP_STATUS_BAD_ARGUMENT);
    load.method = kMethods[m->method];
    if (c->profile) {
        if (!load.headers) load.headers = HTTP_List_New();
        if (!load.headers || HTTP_Headers_AddField(load.headers, "x-wap-profile", c->profile, nullptr) != 1) {
            TraceOom();
            return answer(HTTP_STATUS_NO_MEMORY);
        }
    }
    HTTP_SrvTrans* e = http_srv_trans_new();
    auto* options = static_cast<HttpCoreLoadOptions*>(HTTP_Mem_Alloc(sizeof(HttpCoreLoadOptions)));
    HTTP_ListNode* node = e ? HTTP_List_NewNode(e) : nullptr;
    if (!e || !options || !node) {
        TraceOom();
        http_srv_trans_delete(e);
        HTTP_Mem_Free(&options);
        HTTP_List_DeleteNode(node);
        return answer(HTTP_STATUS_NO_MEMORY);
    }
    *options = HttpCoreLoadOptions{m->loadType == 2 ? HTTP_CACHE_PREFER : m->loadType == 3 ? HTTP_CACHE_RELOAD
                                                                                             : HTTP_CACHE_NORMAL,
                                   static_cast<std::uint8_t>(m->secondByte == 1 ? 1 : 0), 0};
    e->clientLoadId = req;
    e->clientTid = p[0];
    HTTP_List_Append(c->transactions, node);
    HTTP_Core_LoadArgs args{ctx, &e->coreTrans, &load, options};
    const std::uint32_t s = HTTP_Core_Api_LoadReq(&args);
    if (s != HTTP_STATUS_OK) {
        // The core answered through loadReqCB when it had made the
        // transaction; otherwise the answer is ours.
        HTTP_SrvTrans* still = http_srv_trans_find_by_id(c->transactions, req, nullptr);
        if (still == e) {
            RemoveEntry(c, e);
            answer(s);
        }
    }
}

void http_msg_sendhead_req(void*, std::uint8_t*) { Trace("received ", "HTTP_SENDHEAD_REQ"); }
void http_msg_sendbody_req(void*, std::uint8_t*) { Trace("received ", "HTTP_SENDBODY_REQ"); }

void http_msg_recvbody_req(void* sender, std::uint8_t* p) {
    Trace("received ", "HTTP_RECVBODY_REQ");
    HTTP_SrvContext* c;
    HTTP_SrvTrans* e;
    std::uint32_t s = HTTP_STATUS_WRONG_STATE;
    if (FindByMessage(p, &c, &e)) {
        e->clientTid = p[0];
        e->streaming = p[3];
        HttpCoreTrans* t = e->coreTrans;
        if (p[3] == 2) {
            e->cancelKind = 1;
            s = HTTP_Core_Api_Cancel(t);
        } else {
            s = HTTP_Core_Api_LoadResp(c->coreContextId, t);
        }
        if (s == HTTP_STATUS_OK) return;
        // Gone with its ending already told: nothing more to say.
        if (!http_srv_trans_find_by_id(c->transactions, http_be32_get(p + 8), nullptr)) return;
    }
    auto* m = reinterpret_cast<HttpRecvBodyResp*>(NewMessage(sizeof(HttpRecvBodyResp), p[0], HTTP_RECVBODY_RESP));
    if (!m) return;
    m->status = http_srv_status_to_msg(s);
    std::memcpy(m->context, p + 4, 4);
    std::memcpy(m->load, p + 8, 4);
    TraceStatus(m->status);
    SendTo(sender, reinterpret_cast<std::uint8_t*>(m), "HTTP_RECVBODY_RESP");
}

namespace {
void Ownership(void* sender, std::uint8_t* p, bool take) {
    Trace("received ", take ? "HTTP_TAKEOWNERSHIP_REQ" : "HTTP_RETURNOWNERSHIP_REQ");
    HTTP_SrvContext* c;
    HTTP_SrvTrans* e;
    std::uint8_t status = 0;
    if (FindByMessage(p, &c, &e)) {
        const std::uint32_t s = take ? HTTP_Core_Api_TakeOwnership(c->coreContextId, e->coreTrans)
                                     : HTTP_Core_Api_ReturnOwnership(c->coreContextId, e->coreTrans);
        status = http_srv_status_to_msg(s);
    }
    SendSmall(sender, p[0], take ? HTTP_TAKEOWNERSHIP_RESP : HTTP_RETURNOWNERSHIP_RESP, status, http_be32_get(p + 4),
              http_be32_get(p + 8), 12, take ? "HTTP_TAKEOWNERSHIP_RESP" : "HTTP_RETURNOWNERSHIP_RESP");
}
}  // namespace

void http_msg_takeownership_req(void* sender, std::uint8_t* p) { Ownership(sender, p, true); }
void http_msg_returnownership_req(void* sender, std::uint8_t* p) { Ownership(sender, p, false); }

void http_msg_cancelall_req(void* sender, std::uint8_t* p) {
    Trace("received ", "HTTP_CANCELALL_REQ");
    const std::uint32_t id = http_be32_get(p + 4);
    HTTP_SrvContext* c = CtxOf(id);
    if (!c) {
        SendSmall(sender, p[0], HTTP_CANCELALL_RESP, 0, id, 0, 8, "HTTP_CANCELALL_RESP");
        return;
    }
    c->clientTid = p[0];
    for (HTTP_ListNode* n = HTTP_List_Head(c->transactions); n; n = n->next) {
        static_cast<HTTP_SrvTrans*>(n->item)->cancelKind = 2;
    }
    HTTP_Core_Api_cancelAllCB(id);
}

void http_msg_clearcache_req(void* sender, std::uint8_t* p) {
    Trace("received ", "HTTP_CLEARCACHE_REQ");
    std::uint8_t status = 0;
    if (p[4] == 1) {
        HTTP_CacheMgr* m = HTTP_CacheMgr_Get();
        HTTP_CacheMgr_Lock(m);
        status = http_srv_status_to_msg(HTTP_CacheMgr_Clear(m));
        HTTP_CacheMgr_Unlock(m);
    }
    SendSmall(sender, p[0], HTTP_CLEARCACHE_RESP, status, 0, 0, 4, "HTTP_CLEARCACHE_RESP");
}

void http_msg_clearcookie_req(void* sender, std::uint8_t* p) {
    Trace("received ", "HTTP_CLEARCOOKIE_REQ");
    std::uint8_t status = 0;
    if (p[4] == 1) {
        HTTP_CookieMgr* m = HTTP_CookieMgr_Get();
        HTTP_CookieMgr_Lock(m);
        status = http_srv_status_to_msg(HTTP_CookieMgr_Clear(m));
        HTTP_CookieMgr_Unlock(m);
    }
    SendSmall(sender, p[0], HTTP_CLEARCOOKIE_RESP, status, 0, 0, 4, "HTTP_CLEARCOOKIE_RESP");
}

void http_msg_setadvancedopt_req(void* sender, std::uint8_t* p) {
    Trace("receiving ", "HTTP_SETADVANCEDOPT_REQ");
    HTTP_CacheFilter_SetOff(p[2] & 1);
    HTTP_CookieFilter_SetOff((p[2] >> 1) & 1);
    std::uint8_t* m = NewMessage(4, p[0], HTTP_SETADVANCEDOPT_RESP);
    if (m) SendTo(sender, m, "HTTP_SETADVANCEDOPT_RESP");
}

void http_msg_getadvancedopt_req(void* sender, std::uint8_t* p) {
    Trace("receiving ", "HTTP_GETADVANCEDOPT_REQ");
    std::uint8_t* m = NewMessage(4, p[0], HTTP_GETADVANCEDOPT_RESP);
    if (!m) return;
    m[2] = static_cast<std::uint8_t>((HTTP_CacheFilter_Off() ? 1 : 0) | (HTTP_CookieFilter_Off() ? 2 : 0));
    SendTo(sender, m, "HTTP_GETADVANCEDOPT_RESP");
}

namespace {
void SendInteractionResult(void* to, zn_address address, std::uint8_t tid, std::uint32_t ctx, std::uint32_t req) {
    std::uint8_t* m = NewMessage(12, tid, HTTP_USER_INTERACTION_RESULT_RESP);
    if (!m) return;
    http_be32_put(m + 4, ctx);
    http_be32_put(m + 8, req);
    Trace("sending ", "HTTP_USER_INTERACTION_RESULT_RESP");
    if (to) {
        SendTo(to, m, "HTTP_USER_INTERACTION_RESULT_RESP");
    } else if (HTTPServer* s = http_server_get(); s && address) {
        CM_ComMgr_SendToAddress(address, s, ZN_HTTP, m);
    } else {
        CM_KMFMes_Free(m);
    }
}
}  // namespace

void http_msg_user_interaction_result_req(void* sender, std::uint8_t* p) {
    Trace("received ", "HTTP_USER_INTERACTION_RESULT_REQ");
    const std::uint32_t n = kmf_payload_available(p);
    HTTP_SrvContext* c;
    HTTP_SrvTrans* e;
    if (n < 21 || !FindByMessage(p, &c, &e)) {
        SendInteractionResult(sender, 0, p[0], 0, 0);
        return;
    }
    e->clientTid = p[0];
    const std::uint16_t kind = http_be16_get(p + 16);
    void* record = nullptr;
    if (kind == 8) {
        auto* a = static_cast<HttpCredentialAnswer*>(HTTP_Mem_Alloc(sizeof(HttpCredentialAnswer)));
        if (a) {
            *a = HttpCredentialAnswer{};
            if (p[20] != 0 || n < 23u + p[21] + p[22]) {
                a->refused = 1;
            } else {
                a->userName = HTTP_Str_DupN(reinterpret_cast<const char*>(p + 23), p[21]);
                a->password = HTTP_Str_DupN(reinterpret_cast<const char*>(p + 23 + p[21]), p[22]);
                a->given = 1;
            }
        }
        record = a;
    } else if (kind == 9 || kind == 10) {
        auto* a = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(1));
        if (a) *a = p[20] == 0 ? 1 : 0;
        record = a;
    } else {
        SendInteractionResult(sender, 0, p[0], 0, 0);
        return;
    }
    if (!record) {
        TraceOom();
        SendInteractionResult(sender, 0, p[0], 0, 0);
        return;
    }
    const std::uint32_t ctx = c->coreContextId;
    const std::uint32_t req = e->clientLoadId;
    const zn_address address = c->linkAddress;
    const HttpCoreTrans* waiting = HTTP_Core_Trans_Find(e->coreTrans);
    if (!waiting || waiting->state != HTTP_TS_USER) {
        HTTP_Core_InteractionRecord_Free(static_cast<std::uint8_t>(kind - 8), true, &record);
        SendInteractionResult(nullptr, address, p[0], 0, 0);
        return;
    }
    const std::uint32_t r = HTTP_Core_Trans_InteractionResult(e->coreTrans, record);
    SendInteractionResult(nullptr, address, p[0], r == HTTP_STATUS_OK ? ctx : 0, r == HTTP_STATUS_OK ? req : 0);
}

std::uint32_t http_msg_user_interaction_needed(std::uint32_t ctxId, HttpCoreTrans* t, std::uint8_t kind,
                                               void* record) {
    HTTP_SrvContext* c;
    HTTP_SrvTrans* e;
    // Question texts by kind: host and realm, the first URL, host and
    // certificate name.
    const char* a = nullptr;
    const char* b = nullptr;
    if (record) {
        if (kind == 0) {
            a = static_cast<HttpCredentialQuestion*>(record)->host;
            b = static_cast<HttpCredentialQuestion*>(record)->realm;
        } else if (kind == 1) {
            a = static_cast<HttpRedirectQuestion*>(record)->url;
        } else {
            a = static_cast<HttpCertificateQuestion*>(record)->host;
            b = static_cast<HttpCertificateQuestion*>(record)->name;
        }
    }
    std::uint32_t result = HTTP_STATUS_WRONG_STATE;
    HTTPServer* server = http_server_get();
    if (record && server && Find(ctxId, t, &c, &e) && c->linkMode < 2 && c->linkAddress) {
        const std::uint32_t la = a ? static_cast<std::uint32_t>(std::strlen(a)) & 0xFF : 0;
        const std::uint32_t lb = b ? static_cast<std::uint32_t>(std::strlen(b)) & 0xFF : 0;
        const std::uint32_t raw = kind == 1 ? la + 5 : la + lb + 6;
        const std::uint32_t len = (raw + 3) & ~3u;
        std::uint8_t* m = NewMessage(16 + len, 0, HTTP_USER_INTERACTION_NEEDED_NTF);
        if (m) {
            http_be32_put(m + 4, ctxId);
            http_be32_put(m + 8, e->clientLoadId);
            m[15] = 1;
            m[17] = static_cast<std::uint8_t>(kind == 0 ? 5 : kind == 1 ? 6 : 7);
            http_be16_put(m + 18, static_cast<std::uint16_t>(len));
            m[20] = static_cast<std::uint8_t>(la);
            if (kind == 1) {
                if (la) std::memcpy(m + 21, a, la);
            } else {
                m[21] = static_cast<std::uint8_t>(lb);
                if (la) std::memcpy(m + 22, a, la);
                if (lb) std::memcpy(m + 22 + la, b, lb);
            }
            Trace("sending ", "HTTP_USER_INTERACTION_NEEDED_NTF");
            CM_ComMgr_SendToAddress(c->linkAddress, server, ZN_HTTP, m);
            result = HTTP_STATUS_OK;
        }
    }
    HTTP_Core_InteractionRecord_Free(kind, false, &record);
    return result;
}
