// The state machines of the network interface layer: one per network link
// and one per socket. An event the current state does not take is saved
// and offered again after the next event that is taken.
#include <cstring>
#include <initializer_list>

#include "ssl_srv_msgs.h"
#include "cm_commgr.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_nif_internal.h"
#include "http_trace.h"
#include "os_mem.h"
#include "sckt_messages.h"

namespace {

enum LinkState : std::uint8_t { L_NULL, L_WAIT_OPEN_RESP, L_WAIT_OPENING, L_OPENED, L_WAIT_CLOSE_RESP, L_WAIT_CLOSING };
const char* const kLinkStates[] = {"NULL_STATE", "WAIT_FOR_OPEN_RESP_STATE", "WAIT_FOR_OPENING_STATE",
                                   "OPENED_STATE", "WAIT_FOR_CLOSE_RESP_STATE", "WAIT_FOR_CLOSING_STATE"};

enum SocketState : std::uint8_t {
    S_NULL, S_WAIT_SOCKET, S_WAIT_BINDING, S_WAIT_SSL_INIT, S_NONSEC_READY, S_WAIT_SSL_HS, S_WAIT_SSL_TERM,
    S_CLOSING_BY_REQ, S_CLOSING_DUE_TO_FAIL, S_SEC_FAILED, S_SEC_READY, S_SEC_WAIT_SSL_TERM, S_SEC_WAIT_CLOSE_REQ,
    S_SEC_CLOSING_BY_REQ
};
const char* const kSocketStates[] = {"NULL_STATE", "WAIT_FOR_SOCKET_STATE", "WAIT_FOR_BINDING_STATE",
                                     "WAIT_FOR_SSL_INIT_STATE", "NONSEC_READY_STATE", "WAIT_FOR_SSL_HS_STATE",
                                     "WAIT_FOR_SSL_TERM_STATE", "CLOSING_BY_REQ_STATE", "CLOSING_DUE_TO_FAIL_STATE",
                                     "SEC_FAILED_STATE", "SEC_READY_STATE", "SEC_WAIT_FOR_SSL_TERM_STATE",
                                     "SEC_WAIT_FOR_CLOSE_REQ_STATE", "SEC_CLOSING_BY_REQ_STATE"};

constexpr std::uint16_t kSocketResp = 0x2B1F, kBindResp = 0x2B01, kCloseResp = 0x2B04, kOpenResp = 0x2B27,
                        kCloseLinkResp = 0x2B29, kStatusInd = 0x2B2A, kSslInitResp = 0x6C01,
                        kHandshakeResp = 0x6C03, kTerminateResp = 0x6C05, kTerminateNtf = 0x6C06;

NifGlobals& G() { return nif_globals(); }

void Push(NifQueue& q, NifEvent* e) { wap_list_add_tail(&q, &e->node); }
NifEvent* Pop(NifQueue& q) {
    WapNode* n = q.head;
    if (!n) return nullptr;
    wap_node_unlink(n);
    return reinterpret_cast<NifEvent*>(n);
}
// The saved events go back in front of the queue, in their order.
void Restore(NifQueue& q, NifQueue& saved) { wap_list_move_all(&q, &saved); }
void Clear(NifQueue& q) {
    while (NifEvent* e = Pop(q)) nif_event_delete(e);
}

void Unlist(HTTP_List* list, void* item) {
    if (!list) return;
    if (HTTP_ListNode* n = HTTP_List_FindItem(list, item)) {
        HTTP_List_Remove(list, n);
        HTTP_List_DeleteNode(n);
    }
}

void Transition(const char* const* names, std::uint8_t from, std::uint8_t to) {
    HTTP_Trace(1, "  %s > %s\n", names[from], names[to]);
}

// ---- Network link ----

void EndLink(NifLink* l) {
    l->ended = 1;
    Unlist(G().links, l);
}

void SendCloseLink(NifLink* l) {
    l->requestTid = HTTP_NIF_NextTid();
    ScktCloseLinkReq r{l->requestTid, l->linkId, {0xFD, 0, l->appId}};
    nif_send(SCKT_RESOURCE, sckt_closenwklink_req_pack(SCKT_CLOSENWKLINK_REQ, &r));
}

// True when the state takes the event.
bool LinkStep(NifLink* l, NifEvent* e) {
    const HTTP_NIF_Callbacks& cb = G().cb;
    const std::uint8_t raw = e->status;
    const std::uint8_t from = l->state;
    std::uint8_t to = from;
    bool taken = true;
    switch (l->state) {
        case L_NULL:
            if (e->id != HTTP_NIF_NWLINK_OPEN_REQ_R) return false;
            l->owner = e->owner;
            l->requestTid = HTTP_NIF_NextTid();
            nif_send(SCKT_RESOURCE, HTTP_NIF_OpenLinkRequest(l->settings, l->requestTid));
            to = L_WAIT_OPEN_RESP;
            break;
        case L_WAIT_OPEN_RESP:
            if (e->id != kOpenResp) return false;
            if (raw == 0x86 || raw == 0x80) {
                l->linkId = e->object;
                l->appId = e->app;
                to = raw == 0x86 ? L_WAIT_OPENING : L_OPENED;
                l->state = to;
                if (raw == 0x80) {
                    l->status = 1;
                    if (cb.NetworkLinkOpenCb) cb.NetworkLinkOpenCb(l, l->owner, 1);
                }
            } else {
                l->status = static_cast<std::uint16_t>(HTTP_NIF_MapLinkStatus(raw));
                EndLink(l);
                to = L_NULL;
                if (cb.NetworkLinkOpenCb) cb.NetworkLinkOpenCb(l, l->owner, l->status);
            }
            break;
        case L_WAIT_OPENING:
            if (e->id == kStatusInd) {
                if (raw == 0x80) {
                    l->status = 1;
                    l->state = to = L_OPENED;
                    if (cb.NetworkLinkOpenCb) cb.NetworkLinkOpenCb(l, l->owner, 1);
                } else if (raw == 0x97) {
                } else if ((raw >= 0x99 && raw <= 0x9C) || raw == 0x9D) {
                    l->status = static_cast<std::uint16_t>(HTTP_NIF_MapLinkStatus(raw));
                    if (cb.nwlStatusCb) cb.nwlStatusCb(l, l->status);
                } else {
                    l->status = static_cast<std::uint16_t>(HTTP_NIF_MapLinkStatus(raw));
                    EndLink(l);
                    to = L_NULL;
                    if (cb.NetworkLinkOpenCb) cb.NetworkLinkOpenCb(l, l->owner, l->status);
                }
            } else if (e->id == HTTP_NIF_NWLINK_CLOSE_REQ_R) {
                l->owner = e->owner;
                SendCloseLink(l);
                to = L_WAIT_CLOSE_RESP;
            } else {
                taken = false;
            }
            break;
        case L_OPENED:
            if (e->id == HTTP_NIF_NWLINK_CLOSE_REQ_R) {
                l->owner = e->owner;
                SendCloseLink(l);
                to = L_WAIT_CLOSE_RESP;
            } else if (e->id == kStatusInd) {
                if (raw == 0x83) {
                    l->status = 46;
                    EndLink(l);
                    to = L_NULL;
                    if (cb.nwlStatusCb) cb.nwlStatusCb(l, 46);
                } else if ((raw >= 0x99 && raw <= 0x9C) || raw == 0x9D) {
                    l->status = static_cast<std::uint16_t>(HTTP_NIF_MapLinkStatus(raw));
                    if (cb.nwlStatusCb) cb.nwlStatusCb(l, l->status);
                }
            } else {
                taken = false;
            }
            break;
        case L_WAIT_CLOSE_RESP:
            if (e->id != kCloseLinkResp) return false;
            if (l->settings ? l->settings->bearerKind == 2 : true) {
                EndLink(l);
                to = L_NULL;
                if (cb.NetworkCloseOpenCb) cb.NetworkCloseOpenCb(l, l->owner, l->status);
            } else {
                to = L_WAIT_CLOSING;
            }
            break;
        case L_WAIT_CLOSING:
            if (e->id != kStatusInd || (raw != 0x81 && raw != 0x90)) return false;
            EndLink(l);
            to = L_NULL;
            if (cb.NetworkCloseOpenCb) cb.NetworkCloseOpenCb(l, l->owner, l->status);
            break;
        default: return false;
    }
    if (!taken) return false;
    if (!l->ended) l->state = to;
    Transition(kLinkStates, from, to);
    return true;
}

// ---- Socket ----

void EndSocket(NifSocket* s) {
    s->ended = 1;
    Unlist(G().sockets, s);
}

void SendScktClose(NifSocket* s) {
    ScktObjectMsg r{0, s->descriptor};
    nif_send(SCKT_RESOURCE, sckt_close_req_pack(SCKT_CLOSE_REQ, &r));
}

void SendTerminate(NifSocket* s, std::uint32_t graceful) {
    auto* m = reinterpret_cast<SSL_SocketStatus*>(CM_KMFMes_Alloc(sizeof(SSL_SocketStatus)));
    if (!m) return;
    *m = SSL_SocketStatus{0, SSL_TERMINATE_REQ, s->descriptor, static_cast<std::uint8_t>(graceful ? 1 : 0)};
    nif_send(SSL_RESOURCE, reinterpret_cast<std::uint8_t*>(m));
}

void SendHandshake(NifSocket* s, const NifEvent* e) {
    const bool v6 = e->address.family == 1;
    const std::uint32_t alen = v6 ? 16 : 4;
    const std::size_t size = SSL_HANDSHAKE_REQ_HEADER + alen + s->identityLength;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!m) return;
    std::memset(m, 0, size);
    m[1] = SSL_HANDSHAKE_REQ;
    m[2] = s->descriptor;
    m[3] = static_cast<std::uint8_t>(s->appId);
    m[4] = (s->securityOptions & 1) ? 0 : 1;
    m[5] = (s->securityOptions & 2) ? 0 : 1;
    m[6] = v6 ? 1 : 0;
    m[7] = static_cast<std::uint8_t>(alen + 2);
    m[8] = s->identityLength;
    m[9] = static_cast<std::uint8_t>(e->port >> 8);
    m[10] = static_cast<std::uint8_t>(e->port);
    std::memcpy(m + 11, e->address.bytes, alen);
    if (s->identityLength) std::memcpy(m + 11 + alen, s->identity, s->identityLength);
    nif_send(SSL_RESOURCE, m);
}

// The handshake result: security info from the answer's sub-blocks.
void SecureDone(NifSocket* s, NifEvent* e, std::uint32_t status) {
    const HTTP_NIF_Callbacks& cb = G().cb;
    if (status != 1) {
        if (cb.SecureCb) cb.SecureCb(s->descriptor, nullptr, status);
        return;
    }
    auto* info = static_cast<HTTP_NIF_SecInfo*>(HTTP_Mem_Alloc(sizeof(HTTP_NIF_SecInfo)));
    bool ok = info != nullptr;
    if (info) *info = HTTP_NIF_SecInfo{};
    const std::uint32_t n = e->msg ? kmf_payload_available(e->msg) : 0;
    if (ok && n >= 8) {
        std::uint32_t at = 8;
        for (unsigned i = 0; i < e->msg[7] && at + 4 <= n; ++i) {
            const std::uint16_t id = static_cast<std::uint16_t>(e->msg[at] << 8 | e->msg[at + 1]);
            const std::uint16_t len = static_cast<std::uint16_t>(e->msg[at + 2] << 8 | e->msg[at + 3]);
            if (len < 4 || at + len > n) break;
            std::uint8_t** slot = id == 0xFE01 ? &info->connection
                                  : id == 0xFF06 ? &info->certificate
                                  : id == 0xFF08 ? &info->extra
                                                 : nullptr;
            if (slot && !*slot) {
                *slot = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(len));
                if (!*slot) {
                    ok = false;
                    break;
                }
                std::memcpy(*slot, e->msg + at, len);
            }
            at += len;
        }
    }
    if (!ok) {
        HTTP_NIF_SecInfo_Free(info);
        s->status = 3;
        if (cb.SecureCb) cb.SecureCb(s->descriptor, nullptr, 3);
        return;
    }
    if (cb.SecureCb) cb.SecureCb(s->descriptor, info, 1);
}

bool SocketStep(NifSocket* s, NifEvent* e) {
    const HTTP_NIF_Callbacks& cb = G().cb;
    const std::uint8_t from = s->state;
    std::uint8_t to = from;
    const std::uint16_t id = e->id;
    const bool ok = e->status == 0;
    switch (s->state) {
        case S_NULL: {
            if (id != HTTP_NIF_SOCKET_NEW_REQ_R) return false;
            s->owner = e->owner;
            s->localPort = e->localPort;
            s->linkId = e->linkId;
            s->requestTid = HTTP_NIF_NextTid();
            ScktSocketReq r{s->requestTid, SCKT_AF_INET, 1, 6, s->linkId};
            nif_send(SCKT_RESOURCE, sckt_socket_req_pack(SCKT_SOCKET_REQ, &r));
            to = S_WAIT_SOCKET;
            break;
        }
        case S_WAIT_SOCKET:
            if (id != kSocketResp) return false;
            s->status = HTTP_NIF_MapSocketStatus(e->status);
            if (ok) {
                s->descriptor = e->object;
                ScktAddressMsg r{};
                r.socket = s->descriptor;
                r.address.family = SCKT_AF_INET;
                r.address.length = 6;
                r.address.port = s->localPort;
                nif_send(SCKT_RESOURCE, sckt_bind_req_pack(SCKT_BIND_REQ, &r));
                to = S_WAIT_BINDING;
            } else {
                EndSocket(s);
                to = S_NULL;
                if (cb.NewSocketCb) cb.NewSocketCb(s->owner, s->descriptor, s->status);
            }
            break;
        case S_WAIT_BINDING:
            if (id != kBindResp) return false;
            s->status = HTTP_NIF_MapSocketStatus(e->status);
            if (ok) {
                auto* m = reinterpret_cast<SSL_InitReq*>(CM_KMFMes_Alloc(sizeof(SSL_InitReq)));
                if (m) {
                    *m = SSL_InitReq{};
                    m->id = SSL_INIT_REQ;
                    m->socket = s->descriptor;
                    m->mode = s->securityMode == 0 ? 1 : s->securityMode == 2 ? 2 : 0;
                    m->param[0] = static_cast<std::uint8_t>(s->securityParam >> 8);
                    m->param[1] = static_cast<std::uint8_t>(s->securityParam);
                    nif_send(SSL_RESOURCE, reinterpret_cast<std::uint8_t*>(m));
                }
                to = S_WAIT_SSL_INIT;
            } else {
                SendScktClose(s);
                to = S_CLOSING_DUE_TO_FAIL;
            }
            break;
        case S_WAIT_SSL_INIT:
            if (id != kSslInitResp) return false;
            if (ok) {
                s->state = to = S_NONSEC_READY;
                if (cb.NewSocketCb) cb.NewSocketCb(s->owner, s->descriptor, s->status);
            } else {
                s->status = HTTP_NIF_MapSslStatus(e->status);
                SendScktClose(s);
                to = S_CLOSING_DUE_TO_FAIL;
            }
            break;
        case S_NONSEC_READY:
            if (id == HTTP_NIF_SOCKET_CLOSE_REQ_R) {
                SendTerminate(s, 0);
                to = S_WAIT_SSL_TERM;
            } else if (id == HTTP_NIF_SOCKET_SECURE_REQ_R) {
                SendHandshake(s, e);
                to = S_WAIT_SSL_HS;
            } else {
                return false;
            }
            break;
        case S_WAIT_SSL_HS:
            if (id == kHandshakeResp) {
                s->state = to = ok ? S_SEC_READY : S_SEC_FAILED;
                if (!ok) s->status = HTTP_NIF_MapSslStatus(e->status);
                SecureDone(s, e, ok ? 1 : s->status);
            } else if (id == HTTP_NIF_SOCKET_SECURE_CLOSE_REQ_R) {
                SendTerminate(s, e->graceful);
                to = S_SEC_WAIT_SSL_TERM;
            } else {
                return false;
            }
            break;
        case S_WAIT_SSL_TERM:
            if (id != kTerminateResp) return false;
            s->status = HTTP_NIF_MapSslStatus(e->status);
            SendScktClose(s);
            to = S_CLOSING_BY_REQ;
            break;
        case S_CLOSING_BY_REQ:
        case S_SEC_CLOSING_BY_REQ:
            if (id != kCloseResp) return false;
            s->status = HTTP_NIF_MapSocketStatus(e->status);
            EndSocket(s);
            to = S_NULL;
            if (cb.CloseCb) cb.CloseCb(s->descriptor, s->status);
            break;
        case S_CLOSING_DUE_TO_FAIL:
            if (id != kCloseResp) return false;
            EndSocket(s);
            to = S_NULL;
            if (cb.NewSocketCb) cb.NewSocketCb(s->owner, s->descriptor, s->status);
            break;
        case S_SEC_FAILED:
            if (id != HTTP_NIF_SOCKET_SECURE_CLOSE_REQ_R) return false;
            SendTerminate(s, e->graceful);
            to = S_SEC_WAIT_SSL_TERM;
            break;
        case S_SEC_READY:
            if (id == HTTP_NIF_SOCKET_SECURE_CLOSE_REQ_R) {
                SendTerminate(s, e->graceful);
                to = S_SEC_WAIT_SSL_TERM;
            } else if (id == kTerminateNtf) {
                s->status = HTTP_NIF_MapSslStatus(e->status);
                s->state = to = S_SEC_WAIT_CLOSE_REQ;
                if (cb.secureStatusCb) cb.secureStatusCb(s->descriptor, s->status);
            } else {
                return false;
            }
            break;
        case S_SEC_WAIT_SSL_TERM:
            if (id == kTerminateResp) {
                s->status = HTTP_NIF_MapSslStatus(e->status);
                s->state = to = S_SEC_WAIT_CLOSE_REQ;
                if (cb.SecureCloseCb) cb.SecureCloseCb(s->descriptor, s->status);
            } else if (id != kTerminateNtf) {
                return false;
            }
            break;
        case S_SEC_WAIT_CLOSE_REQ:
            if (id != HTTP_NIF_SOCKET_CLOSE_REQ_R) return false;
            SendScktClose(s);
            to = S_SEC_CLOSING_BY_REQ;
            break;
        default: return false;
    }
    if (!s->ended) s->state = to;
    Transition(kSocketStates, from, to);
    return true;
}

template <class Rec, class Step>
void Run(Rec* r, NifEvent* e, Step step, void (*release)(Rec*)) {
    Push(r->queue, e);
    if (r->busy) return;
    r->busy = 1;
    while (!r->ended) {
        NifEvent* next = Pop(r->queue);
        if (!next) break;
        if (step(r, next)) {
            HTTP_Trace(1, "EVENT_INPUT %04X\n", next->id);
            nif_event_delete(next);
            Restore(r->queue, r->saved);
        } else {
            HTTP_Trace(1, "ANYSTATE > ANYSTATE EVENT_SAVE %04X\n", next->id);
            Push(r->saved, next);
        }
        HTTP_Trace(1, "} /* %s */\n", "event");
    }
    r->busy = 0;
    if (r->ended) release(r);
}

}  // namespace

void nif_link_free(NifLink* l) {
    if (!l) return;
    Clear(l->queue);
    Clear(l->saved);
    HTTP_Mem_Free(&l);
}

void nif_socket_free(NifSocket* s) {
    if (!s) return;
    Clear(s->queue);
    Clear(s->saved);
    HTTP_Mem_Free(&s->identity);
    HTTP_Mem_Free(&s);
}

void nif_link_event(NifLink* l, NifEvent* e) { Run(l, e, LinkStep, nif_link_free); }
void nif_socket_event(NifSocket* s, NifEvent* e) { Run(s, e, SocketStep, nif_socket_free); }
