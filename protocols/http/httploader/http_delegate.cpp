/*
 * Carries a client's loads through one context of the HTTP server. A settings exchange comes first
 * and fills the settings from which the new-context request is built; the answer leads through an
 * options exchange to the ready state. Loads that arrive earlier wait in the list; once ready,
 * each is sent, acknowledged, given its head and body, and answered. If no context can be had,
 * Ended answers everything that waits. The client runs inside these answers and may add loads or
 * delete the delegate, so the order of unlinking, answering and touching the delegate matters
 * throughout.
 */
#include "http_delegate.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "wapsett_records.h"
#include "http_delegate_settings.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "http_messages.h"
#include "os_mem.h"

namespace {

constexpr std::uint8_t kRetryUser = 1;
// Stands in cookieSetting until a real setting has been read.
constexpr std::uint16_t kCookiesUnknown = 0xFEEE;
constexpr std::uint8_t kCancelledStatus = 8;
constexpr std::uint8_t kNoMemoryStatus = 3;

// Loads of every delegate count on one counter; phone tasks run one at a time.
std::uint32_t g_load_counter = 0;

const std::uint16_t* const kNoSubscriptions[] = {nullptr};

void Dropped(std::uint16_t key, const char* why) {
    char line[96];
    std::snprintf(line, sizeof line, "HTTP delegate: message 0x%04X dropped: %s", key, why);
    SimTraceWrite(line);
}

// Bytes a sender leaves alone go out as 0, and SubBlocks counts on that for its padding. Null when
// no memory is left, which ToServer accepts.
std::uint8_t* NewMessage(std::uint8_t id, std::uint32_t size) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (m) {
        std::memset(m, 0, size);
        m[1] = id;
    }
    return m;
}

// ---- To the HTTP server ----

bool ToServer(HTTPLoaderDelegate* d, std::uint8_t* m) {
    // Takes the message over in every case: it is sent, or freed when there is no server.
    // Accepting null spares the small senders a check of their own.
    if (!m) return false;
    if (!d->httpServer) {
        CM_KMFMes_Free(m);
        return false;
    }
    ConnLayer_SendWithResource(d->httpServer, d, ZN_HTTP, m);
    return true;
}

// HTTP_DESTROYCONTEXT_REQ and HTTP_CANCELALL_REQ: the context id only.
void SendContextRequest(HTTPLoaderDelegate* d, std::uint8_t id) {
    std::uint8_t* m = NewMessage(id, 8);
    if (m) http_be32_put(m + 4, d->contextId);
    ToServer(d, m);
}

void SendOptions(HTTPLoaderDelegate* d) {
    std::uint8_t* m = NewMessage(HTTP_SETADVANCEDOPT_REQ, 4);
    // Only setting 1 keeps cookies on; any other value, kCookiesUnknown included, turns them off.
    if (m) m[2] = d->cookieSetting == 1 ? 0 : 2;  // bit 1: cookies off
    ToServer(d, m);
}

void SendClear(HTTPLoaderDelegate* d, std::uint8_t id, OocWord flag) {
    std::uint8_t* m = NewMessage(id, 8);
    if (!m) return;
    // Without a context or client settings this field stays 0.
    if (d->contextId && d->clientSettings) http_be16_put(m + 2, d->clientSettings->valueA);
    m[4] = static_cast<std::uint8_t>(flag);
    ToServer(d, m);
}

void SendLoad(HTTPLoaderDelegate* d, HTTP_Delegate_Load* load) {
    std::uint8_t* m = NewMessage(HTTP_SEND_REQ, sizeof(HttpSendReq));
    if (!m) return;
    auto* req = reinterpret_cast<HttpSendReq*>(m);
    http_be32_put(req->context, d->contextId);
    http_be32_put(req->load, load->loadId);
    req->loadType = load->request.loadType;
    req->secondByte = load->request.secondByte;
    req->method = static_cast<std::uint8_t>(load->request.method);
    // The references move into the message, and the load's own pointers become null so that
    // FreeRequest does not free them a second time when the load ends.
    req->url = std::exchange(load->request.url, nullptr);
    req->headers = std::exchange(load->request.headers, nullptr);
    http_be32_put(req->bodyLength, load->request.bodyLength);
    req->body = std::exchange(load->request.body, nullptr);
    // Keeps SendUnsent from sending the load again after a later options exchange. If the message
    // could not be allocated, the load stays unsent and keeps its request.
    load->sent = 1;
    ToServer(d, m);
}

void SendRecvBody(HTTPLoaderDelegate* d, std::uint32_t loadId) {
    std::uint8_t* m = NewMessage(HTTP_RECVBODY_REQ, 12);  // [3] 0: the body in one piece
    if (!m) return;
    http_be32_put(m + 4, d->contextId);
    http_be32_put(m + 8, loadId);
    ToServer(d, m);
}

// ---- To the client ----

void ToClient(HTTPLoaderDelegate* d, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    if (d->client) ooc_send(d->client, id, a1, a2, a3);
}

// ---- Loads ----

void FreeRequest(HTTP_Delegate_LoadRecord& r) {
    // After SendLoad these pointers are null, so this frees something only for a load that was not
    // sent or could not be created.
    HTTP_Str_Free(&r.url);
    r.url = nullptr;
    HTTP_Headers_Delete(r.headers);
    r.headers = nullptr;
    HTTP_Mem_Free(&r.body);
}

// Returns the node and not the load, because ending a load needs the node to unlink it. Null is
// normal for a late message about a load already answered.
HTTP_ListNode* FindLoad(HTTPLoaderDelegate* d, std::uint32_t loadId) {
    for (HTTP_ListNode* n = HTTP_List_Head(d->loads); n; n = n->next) {
        if (static_cast<HTTP_Delegate_Load*>(n->item)->loadId == loadId) return n;
    }
    return nullptr;
}

// Unlinks and frees the load; its response record is handed back.
HTTP_Delegate_Response* RemoveLoad(HTTPLoaderDelegate* d, HTTP_ListNode* node, SimWord* handle) {
    auto* load = static_cast<HTTP_Delegate_Load*>(node->item);
    HTTP_List_Remove(d->loads, node);
    HTTP_List_DeleteNode(node);
    // Response and handle are taken out before the load is freed; the caller now owns the
    // response.
    HTTP_Delegate_Response* response = load->response;
    *handle = load->clientHandle;
    FreeRequest(load->request);
    HTTP_Mem_Free(&load);
    return response;
}

// The load ends: PM_HTTPDELEGATE_LOAD_RESP with its response record, which
// the client owns from then on. The load is gone before the client runs.
void Respond(HTTPLoaderDelegate* d, HTTP_ListNode* node, std::uint32_t status) {
    SimWord handle = 0;
    // The node and its load are gone after this, so callers must not use either once Respond
    // returns.
    HTTP_Delegate_Response* response = RemoveLoad(d, node, &handle);
    ToClient(d, PM_HTTPDELEGATE_LOAD_RESP, ooc_ptr(response), handle, status);
}

// Answers the loads queued now (not those the client adds meanwhile).
void RespondAll(HTTPLoaderDelegate* d, std::uint32_t status) {
    // The count is fixed beforehand: with three loads queued and one added during the first
    // answer, three are answered and the new one stays at the tail. The test for an empty list
    // covers a client that cancels from inside an answer and so shortens the list.
    for (std::uint32_t n = HTTP_List_Count(d->loads); n > 0; --n) {
        HTTP_ListNode* head = HTTP_List_Head(d->loads);
        if (!head) break;
        Respond(d, head, status);
    }
}

// Answers the loads that were queued when the cancel-all went to the
// server. A load the client added after it went out reached the server after
// the cancel, so the cancel did not end it: it stays and is answered as the
// server answers it.
// The list is read again from its head after each answer: the client may
// change it while it takes one.
void RespondCancelled(HTTPLoaderDelegate* d) {
    for (;;) {
        HTTP_ListNode* n = HTTP_List_Head(d->loads);
        while (n && !static_cast<HTTP_Delegate_Load*>(n->item)->inCancel) n = n->next;
        if (!n) return;
        Respond(d, n, kCancelledStatus);
    }
}

void SendUnsent(HTTPLoaderDelegate* d) {
    // SendLoad unlinks nothing, so following n->next is enough here, unlike in the loops that
    // answer the client.
    for (HTTP_ListNode* n = HTTP_List_Head(d->loads); n; n = n->next) {
        auto* load = static_cast<HTTP_Delegate_Load*>(n->item);
        if (!load->sent) SendLoad(d, load);
    }
}

// ---- Settings and context ----

// The credentials are blanked before the record goes.
void FreeSettings(HTTPLoaderDelegate* d) {
    if (!d->settings) return;
    // Must happen before the free below, while the strings can still be reached.
    for (char* secret : {d->settings->userName, d->settings->password}) {
        if (secret) std::memset(secret, 0, std::strlen(secret));
    }
    http_delegate_settings_free(&d->settings);
    d->settings = nullptr;
}

// No context can come any more: the queued loads are answered with the last
// status, later ones at once, and a waiting shutdown is answered. The
// client may delete the delegate on that last answer.
void Ended(HTTPLoaderDelegate* d) {
    // Set before the answers go out, so that a load the client adds while taking one is answered
    // at once by OnLoad and not left in the queue. Callers set lastStatus first, as it becomes the
    // status of all these answers.
    d->ended = 1;
    d->contextId = 0;
    d->state = HTTP_DELEGATE_PREPARING;
    RespondAll(d, d->lastStatus);
    if (d->shutdown) ToClient(d, PM_HTTPDELEGATE_SHUTDOWN_RESP);
}

void SendNewContext(HTTPLoaderDelegate* d) {
    std::uint8_t flag = 0;
    char* profile = nullptr;
    if (EnvSett_GetOptionFlag(&flag) == 0 && flag == 1) EnvSett_GetOptionString(&profile);
    // An empty profile counts as none and is dropped, which leaves its sub-block out of the
    // message.
    if (profile && !*profile) os_block_dealloc(std::exchange(profile, nullptr));
    // The message gets its own copies of the texts, so profile and settings can both go right
    // after it, whether or not it could be built.
    std::uint8_t* m = http_delegate_newcontext_build(d->clientSettings, d->settings, profile);
    if (profile) os_block_dealloc(profile);
    FreeSettings(d);
    if (!m) {
        d->lastStatus = kNoMemoryStatus;
        Ended(d);
    } else if (!ToServer(d, m)) {
        d->lastStatus = 0;
        Ended(d);
    }
}

// After a failure answer of the settings server: unless a retry is coming,
// the exchange is over without settings. When the busy retries are used up
// the exchange is reset as for a final failure. Without an unregistration
// to wait for, nothing will answer the loads later: they are answered now.
void AfterSettingsFailure(HTTPLoaderDelegate* d) {
    // Time left on the timer means a retry is due, and the exchange goes on from
    // http_delegate_timeout.
    if (CM_Timer_Remaining(d->retryTimer) > 0) return;
    if (d->lastStatus != 0) http_delegate_wap_conn_reset(d);
    // While a registration stands, the answer to its unregistration ends the exchange in
    // OnSettingsMessage.
    if (!d->registered) Ended(d);
}

void ContextAnswered(HTTPLoaderDelegate* d, const std::uint8_t* p) {
    // Byte 3 is the status, and 1 is success. It is stored first because Ended uses it to answer
    // the loads.
    d->lastStatus = p[3];
    if (p[3] != 1) {
        Ended(d);
        return;
    }
    d->contextId = http_be32_get(p + 4);
    if (d->shutdown) {  // the client left meanwhile: the context goes at once
        SendContextRequest(d, HTTP_DESTROYCONTEXT_REQ);
        // OnServerMessage accepts the destroy answer in the ready state only, and that answer is
        // what completes the shutdown.
        d->state = HTTP_DELEGATE_READY;
        return;
    }
    d->cookieSetting = EnvSett_GetValue(ENV_SETT_COOKIES);
    SendOptions(d);
    // Loads keep queuing in this state; the options answer makes the delegate ready and sends
    // them.
    d->state = HTTP_DELEGATE_OPTIONS;
}

// ---- Responses of the HTTP server ----

char* TakeText(char*& field, char* text) {
    // Frees the old text first, so a second head for the same load replaces the first without a
    // leak.
    HTTP_Str_Free(&field);
    return field = text;
}

std::uint8_t* CopySubBlock(const std::uint8_t* sb, std::uint16_t length) {
    // The copy includes the sub-block's 4-byte head, so its reader finds the id and length in
    // front of the data.
    auto* copy = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(length));
    if (copy) std::memcpy(copy, sb, length);
    return copy;
}

// Copies of the head's security sub-blocks 0xFF06, 0xFF08 and 0xFE01.
HTTP_Delegate_Security* SecurityOf(const HttpRecvHeadNtf* m, std::uint32_t size) {
    auto* s = static_cast<HTTP_Delegate_Security*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_Security)));
    // Without memory the response simply carries no security record; the load itself goes on.
    if (!s) return nullptr;
    *s = HTTP_Delegate_Security{m->security, nullptr, nullptr, nullptr};
    const auto* p = reinterpret_cast<const std::uint8_t*>(m);
    std::uint32_t at = offsetof(HttpRecvHeadNtf, subBlocks);
    for (unsigned i = 0; i < m->subBlockCount && at + 4 <= size; ++i) {
        const std::uint16_t id = http_be16_get(p + at), length = http_be16_get(p + at + 2);
        // A sub-block must cover its own head and end inside the message. size - at cannot wrap,
        // as the loop condition has just shown that at least 4 bytes are left.
        if (length < 4 || length > size - at) break;
        std::uint8_t** slot = id == 0xFF06 ? &s->subBlockFF06 : id == 0xFF08 ? &s->subBlockFF08
                              : id == 0xFE01 ? &s->subBlockFE01 : nullptr;
        // The first sub-block of each kind wins; a duplicate is skipped, which also keeps the
        // earlier copy from being lost. Other ids are stepped over by their length.
        if (slot && !*slot) *slot = CopySubBlock(p + at, length);
        at += length;
    }
    return s;
}

void FreeSecurity(HTTP_Delegate_Security* s) {
    if (!s) return;
    HTTP_Mem_Free(&s->subBlockFF06);
    HTTP_Mem_Free(&s->subBlockFF08);
    HTTP_Mem_Free(&s->subBlockFE01);
    HTTP_Mem_Free(&s);
}

void HeadArrived(HTTPLoaderDelegate* d, HttpRecvHeadNtf* m, std::uint32_t size) {
    HTTP_ListNode* node = FindLoad(d, http_be32_get(m->load));
    // For an unknown load the references stay in the message, and FreeReferences disposes of them
    // afterwards.
    if (!node) return;
    auto* load = static_cast<HTTP_Delegate_Load*>(node->item);
    HTTP_Delegate_Response* r = load->response;
    load->status = m->status;
    r->httpStatus = http_be16_get(m->httpStatus);
    // Each exchange moves a reference into the response and clears it in the message, which tells
    // FreeReferences that it has been taken.
    TakeText(r->reason, std::exchange(m->reason, nullptr));
    TakeText(r->finalUrl, std::exchange(m->finalUrl, nullptr));
    HTTP_Headers_Delete(r->headers);
    r->headers = std::exchange(m->headers, nullptr);
    FreeSecurity(std::exchange(r->security, nullptr));
    if (m->subBlockCount) r->security = SecurityOf(m, size);
    // Status 1 means the body can be fetched, so the load stays listed until BodyArrived. Any
    // other status ends it with whatever the head brought.
    if (m->status == 1) {
        SendRecvBody(d, load->loadId);
    } else {
        Respond(d, node, m->status);
    }
}

void BodyArrived(HTTPLoaderDelegate* d, HttpRecvBodyResp* m) {
    HTTP_ListNode* node = FindLoad(d, http_be32_get(m->load));
    if (!node) return;
    auto* load = static_cast<HTTP_Delegate_Load*>(node->item);
    load->status = m->status;
    // Releases an earlier body before the new one takes its place.
    HTTP_Mem_Free(&load->response->body);
    load->response->body = std::exchange(m->body, nullptr);
    load->response->bodyLength = http_be32_get(m->bodyLength);
    Respond(d, node, m->status);
}

void SendAnswered(HTTPLoaderDelegate* d, const std::uint8_t* p) {
    HTTP_ListNode* node = FindLoad(d, http_be32_get(p + 8));
    if (!node) return;
    auto* load = static_cast<HTTP_Delegate_Load*>(node->item);
    load->status = p[3];
    if (p[3] == 1) {
        // The load stays in the list after the acknowledgement; its head is still to come.
        ToClient(d, PM_HTTPDELEGATE_LOAD_ACK, load->clientHandle, load->loadId);
    } else {
        Respond(d, node, p[3]);
    }
}

// The references a message from the HTTP server carries that nobody took
// (an unknown load, a state that ignores the message).
void FreeReferences(std::uint16_t key, std::uint8_t* p) {
    if (key == (ZN_HTTP << 8 | HTTP_RECVHEAD_NTF)) {
        auto* m = reinterpret_cast<HttpRecvHeadNtf*>(p);
        HTTP_Str_Free(&m->reason);
        HTTP_Str_Free(&m->finalUrl);
        HTTP_Headers_Delete(std::exchange(m->headers, nullptr));
    } else if (key == (ZN_HTTP << 8 | HTTP_RECVBODY_RESP)) {
        HTTP_Mem_Free(&reinterpret_cast<HttpRecvBodyResp*>(p)->body);
    }
}

bool RefGood(const void* p) { return !p || os_block_known(p); }

// The shortest payload each handled message may have; messages with
// references come only from this device and name live blocks.
bool Acceptable(void* sender, std::uint16_t key, const std::uint8_t* p) {
    // Four bytes cover the status in byte 3, which most handlers read. A context id in bytes 4 to
    // 7 needs 8, and a load id in bytes 8 to 11 needs 12.
    std::uint32_t need = 4;
    switch (key) {
        case ZN_HTTP << 8 | HTTP_NEWCONTEXT_RESP: need = 8; break;
        case ZN_HTTP << 8 | HTTP_SEND_RESP:
        case ZN_HTTP << 8 | HTTP_CANCEL_NTF: need = 12; break;
        // A head without sub-blocks is complete at this offset; SecurityOf checks the sub-blocks
        // against the real size itself.
        case ZN_HTTP << 8 | HTTP_RECVHEAD_NTF: need = offsetof(HttpRecvHeadNtf, subBlocks); break;
        case ZN_HTTP << 8 | HTTP_RECVBODY_RESP: need = sizeof(HttpRecvBodyResp); break;
        default: break;
    }
    if (kmf_payload_available(p) < need) {
        Dropped(key, "too short");
        return false;
    }
    bool refs = true;
    if (key == (ZN_HTTP << 8 | HTTP_RECVHEAD_NTF)) {
        const auto* m = reinterpret_cast<const HttpRecvHeadNtf*>(p);
        refs = RefGood(m->reason) && RefGood(m->finalUrl) && RefGood(m->headers);
    } else if (key == (ZN_HTTP << 8 | HTTP_RECVBODY_RESP)) {
        refs = RefGood(reinterpret_cast<const HttpRecvBodyResp*>(p)->body);
    } else {
        // Messages without references need no more than the length check.
        return true;
    }
    if (!sender || ooc_send0(sender, CL_IS_LOCAL) != 1) {
        Dropped(key, "sender not on this device");
        return false;
    }
    if (!refs) Dropped(key, "reference to no live block");
    // On a refusal OnMessage skips FreeReferences too, so no address taken from a refused message
    // is ever freed.
    return refs;
}

// ---- The state machine ----

struct Event {
    // The arguments depend on the id: sender, payload and key for CL_MESSAGE_IN; request record,
    // client handle and a place for the load id for PM_HTTPDELEGATE_LOAD.
    std::uint16_t id;
    OocWord a1, a2, a3;
};

void OnLoad(HTTPLoaderDelegate* d, HTTP_Delegate_LoadRecord* rec, SimWord handle, std::uint32_t* idOut) {
    if (!rec) return;
    auto* load = static_cast<HTTP_Delegate_Load*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_Load)));
    auto* response = static_cast<HTTP_Delegate_Response*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_Response)));
    HTTP_ListNode* node = load ? HTTP_List_NewNode(load) : nullptr;
    if (!node || !response) {
        // The request's contents are consumed on failure as well. No load exists then, *idOut is
        // not written and no load response follows; lastStatus records the reason.
        FreeRequest(*rec);
        HTTP_Mem_Free(&load);
        HTTP_Mem_Free(&response);
        d->lastStatus = kNoMemoryStatus;
        return;
    }
    *load = HTTP_Delegate_Load{++g_load_counter, 1, handle, *rec, response, 0, 0};
    *response = HTTP_Delegate_Response{};
    response->loadId = load->loadId;
    // The load now owns these three; clearing them in the caller's record prevents a double free.
    // The record itself stays the caller's.
    rec->url = nullptr;
    rec->headers = nullptr;
    rec->body = nullptr;
    // Written before anything is answered, because on an ended delegate the response reaches the
    // client while this call is still running.
    if (idOut) *idOut = load->loadId;
    HTTP_List_Append(d->loads, node);
    if (d->ended) {
        Respond(d, node, d->lastStatus);
    } else if (d->state == HTTP_DELEGATE_READY) {
        const std::uint16_t cookies = EnvSett_GetValue(ENV_SETT_COOKIES);
        // Cookies changed since the options were last sent: the new options go first, and this
        // load waits in the list with the rest until they are confirmed and SendUnsent runs. In
        // the states not handled here the load just stays queued.
        if (cookies != d->cookieSetting) {
            d->cookieSetting = cookies;
            SendOptions(d);
            d->state = HTTP_DELEGATE_OPTIONS;
        } else {
            SendLoad(d, load);
        }
    }
}

void OnShutdown(HTTPLoaderDelegate* d) {
    if (d->state == HTTP_DELEGATE_READY) {
        // The client is told when the destroy answer arrives, not here.
        SendContextRequest(d, HTTP_DESTROYCONTEXT_REQ);
    } else if (d->state == HTTP_DELEGATE_OPTIONS) {
        d->shutdown = 1;
        SendContextRequest(d, HTTP_DESTROYCONTEXT_REQ);
        // Leaving the options state does two things: the destroy answer will be accepted, and the
        // pending options answer is ignored, so waiting loads are not sent into a context that is
        // going away.
        d->state = HTTP_DELEGATE_READY;
    } else if (d->ended) {
        ToClient(d, PM_HTTPDELEGATE_SHUTDOWN_RESP);
    } else {
        d->shutdown = 1;  // answered once the context came and went, or cannot come
    }
}

void OnCancelAll(HTTPLoaderDelegate* d) {
    if (d->state == HTTP_DELEGATE_READY) {
        // Marks what is queued at this moment; RespondCancelled later answers the marked loads and
        // leaves newer ones alone.
        for (HTTP_ListNode* n = HTTP_List_Head(d->loads); n; n = n->next)
            static_cast<HTTP_Delegate_Load*>(n->item)->inCancel = 1;
        SendContextRequest(d, HTTP_CANCELALL_REQ);
    } else if (d->state == HTTP_DELEGATE_PREPARING && d->contextId == 0) {
        d->lastStatus = 1;
        RespondAll(d, kCancelledStatus);
        ToClient(d, PM_HTTPDELEGATE_CANCELALL_RESP, d->lastStatus);
    }
}

// Messages of the settings server (state 0).
void OnSettingsMessage(HTTPLoaderDelegate* d, std::uint8_t id, const std::uint8_t* p) {
    switch (id) {
        case WAP_CONN_REGISTER_OK_RESP: http_delegate_recv_wap_conn_register_ok_resp(d, p); break;
        case WAP_CONN_ACTIVE_SET_READ_OK_RESP: http_delegate_recv_wap_conn_active_set_read_ok_resp(d, p); break;
        case WAP_CONN_SETTING_SET_READ_OK_RESP: http_delegate_recv_wap_conn_setting_set_read_ok_resp(d, p); break;
        case WAP_CONN_SETTINGS_CHANGED_IND: http_delegate_recv_wap_conn_settings_changed_ind(d, p); break;
        case WAP_CONN_REGISTER_FAIL_RESP:
            http_delegate_recv_wap_conn_register_fail_resp(d, p);
            AfterSettingsFailure(d);
            break;
        case WAP_CONN_ACTIVE_SET_READ_FAIL_RESP:
            http_delegate_recv_wap_conn_active_set_read_fail_resp(d, p);
            AfterSettingsFailure(d);
            break;
        case WAP_CONN_SETTING_SET_READ_FAIL_RESP:
            http_delegate_recv_wap_conn_setting_set_read_fail_resp(d, p);
            AfterSettingsFailure(d);
            break;
        case WAP_CONN_UNREGISTER_OK_RESP:
        case WAP_CONN_UNREGISTER_FAIL_RESP:
            // Unregistration is the last step of the exchange, and a failed one counts as done
            // too. A fetchState of 3 leads on to the context request; otherwise no context can
            // come.
            d->registered = 0;
            if (d->settings && d->settings->fetchState == 3) {
                SendNewContext(d);
            } else {
                d->lastStatus = 0;
                Ended(d);
            }
            break;
        default: break;  // the active-set write answers and the rest
    }
}

// Messages of the HTTP server, by state; false when the state ignores it.
bool OnServerMessage(HTTPLoaderDelegate* d, std::uint8_t id, std::uint8_t* p) {
    const std::uint32_t size = kmf_payload_available(p);
    const std::uint8_t state = d->state;
    const bool outside_options = state != HTTP_DELEGATE_OPTIONS;
    switch (id) {
        case HTTP_NEWCONTEXT_RESP:
            if (state != HTTP_DELEGATE_PREPARING) return false;
            ContextAnswered(d, p);
            return true;
        case HTTP_SETADVANCEDOPT_RESP:
            if (state != HTTP_DELEGATE_OPTIONS) return false;
            // Ready is set before the waiting loads go out, so that their answers find the state
            // that accepts them.
            d->state = HTTP_DELEGATE_READY;
            SendUnsent(d);
            return true;
        case HTTP_CONNSTATE_NTF:
            if (!outside_options) return false;
            ToClient(d, PM_HTTPDELEGATE_BEARER_STATUS, p[3], ooc_ptr(d));
            return true;
        case HTTP_CLEARCACHE_RESP:
        case HTTP_CLEARCOOKIE_RESP:
            if (!outside_options) return false;
            // Without a context the client is told 1, whatever status the server sent.
            ToClient(d, id == HTTP_CLEARCACHE_RESP ? PM_HTTPDELEGATE_CLEARCACHE_RESP : PM_HTTPDELEGATE_CLEARCOOKIE_RESP,
                     d->contextId ? p[3] : 1);
            return true;
        default: break;
    }
    // Everything below concerns a live context and its loads, so it is ignored in the other
    // states; OnMessage still frees the references.
    if (state != HTTP_DELEGATE_READY) return false;
    switch (id) {
        case HTTP_DESTROYCONTEXT_RESP:
            d->lastStatus = p[3];
            // Cleared before the client is told, since the delegate may not exist afterwards.
            d->contextId = 0;
            ToClient(d, PM_HTTPDELEGATE_SHUTDOWN_RESP);  // the client may delete the delegate now
            return true;
        case HTTP_SEND_RESP: SendAnswered(d, p); return true;
        case HTTP_RECVHEAD_NTF: HeadArrived(d, reinterpret_cast<HttpRecvHeadNtf*>(p), size); return true;
        case HTTP_RECVBODY_RESP: BodyArrived(d, reinterpret_cast<HttpRecvBodyResp*>(p)); return true;
        case HTTP_CANCEL_NTF:
            // A load that is no longer listed has already been answered, and the notice is then
            // ignored.
            if (HTTP_ListNode* node = FindLoad(d, http_be32_get(p + 8))) Respond(d, node, kCancelledStatus);
            return true;
        case HTTP_CANCELALL_RESP:
            d->lastStatus = p[3];
            // The single loads are answered first and the cancel-all last, so the client gets the
            // summary after its loads have ended.
            RespondCancelled(d);
            ToClient(d, PM_HTTPDELEGATE_CANCELALL_RESP, d->lastStatus);
            return true;
        case HTTP_SENDHEAD_RESP:
        case HTTP_SENDBODY_RESP: return true;
        default: return false;
    }
}

void OnMessage(HTTPLoaderDelegate* d, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8), id = static_cast<std::uint8_t>(key);
    if (resource == WAP_CONN_RESOURCE) {
        // Messages of the settings server count only until a context exists or the delegate has
        // ended; later ones are dropped and freed by the handler.
        if (d->state == HTTP_DELEGATE_PREPARING && !d->ended && kmf_payload_available(p) >= 2) {
            OnSettingsMessage(d, id, p);
        }
    } else if (resource == ZN_HTTP && Acceptable(sender, key, p)) {
        // References the handlers took are cleared in the message; the rest go.
        OnServerMessage(d, id, p);
        // Works on the message alone, because a client answered just above may have deleted the
        // delegate.
        FreeReferences(key, p);
    }
}

void StateMachine(HTTPLoaderDelegate* d, const Event& e) {
    switch (e.id) {
        case PM_HTTPDELEGATE_SHUTDOWN: OnShutdown(d); break;
        case PM_HTTPDELEGATE_LOAD:
            OnLoad(d, ooc_as<HTTP_Delegate_LoadRecord>(e.a1), e.a2, ooc_as<std::uint32_t>(e.a3));
            break;
        case PM_HTTPDELEGATE_CANCEL:
        case PM_HTTPDELEGATE_CANCELALL: OnCancelAll(d); break;
        case PM_HTTPDELEGATE_CLEARCACHE:
        case PM_HTTPDELEGATE_CLEARCOOKIE:
            // Ignored during the options exchange, matching OnServerMessage, which drops the clear
            // answers in that state.
            if (d->state != HTTP_DELEGATE_OPTIONS) {
                SendClear(d, e.id == PM_HTTPDELEGATE_CLEARCACHE ? HTTP_CLEARCACHE_REQ : HTTP_CLEARCOOKIE_REQ, e.a1);
            }
            break;
        case CL_MESSAGE_IN:
            OnMessage(d, ooc_as<void>(e.a1), ooc_as<std::uint8_t>(e.a2), static_cast<std::uint16_t>(e.a3));
            break;
        default: break;  // send head and send body do nothing
    }
}

// ---- Class events ----

OocWord http_delegate_handler(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    StateMachine(static_cast<HTTPLoaderDelegate*>(o), Event{id, a1, a2, a3});
    // The payload goes in every case; the delegate may be gone by now.
    if (id == CL_MESSAGE_IN) CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}

OocWord http_delegate_init(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&HTTPLoaderDelegate_Class, o, id, a1, a2, a3);
    auto* d = static_cast<HTTPLoaderDelegate*>(o);
    d->client = ooc_as<void>(a2);
    // The delegate owns the client settings from here on and frees them in http_delegate_dispose.
    d->clientSettings = ooc_as<HTTP_Delegate_ClientSettings>(a3);
    d->loads = HTTP_List_New();
    if (!d->loads) return kNoMemoryStatus;
    d->settings = static_cast<HttpDelegateSettings*>(HTTP_Mem_Alloc(sizeof(HttpDelegateSettings)));
    if (!d->settings) {
        HTTP_List_Delete(d->loads);
        // A null list is the sign of failed construction that http_delegate_new looks for, so this
        // later failure must clear it as well.
        d->loads = nullptr;
        return kNoMemoryStatus;
    }
    *d->settings = HttpDelegateSettings{};
    d->httpServer = CM_ComMgr_FindServer(ZN_HTTP);
    d->settingsServer = CM_ComMgr_FindServer(WAP_CONN_RESOURCE);  // a reference of our own
    d->contextId = 0;
    d->cookieSetting = kCookiesUnknown;
    d->state = HTTP_DELEGATE_PREPARING;
    d->lastStatus = 1;
    d->registered = 0;
    d->retryCount = 0;
    d->ended = d->shutdown = 0;
    d->retryTimer = CM_Timer_Create(CM_TIMER_ONESHOT, kRetryUser, o);
    CM_ComMgr_Register(o, 0, 0);
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    CM_ComMgr_SetReady(o);
    // Comes last: the answer drives the state machine, which needs the fields, the timer and the
    // registration above.
    http_delegate_send_wap_conn_register_req(d);
    return 1;
}

OocWord http_delegate_dispose(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* d = static_cast<HTTPLoaderDelegate*>(o);
    if (d->loads) {
        // Loads still queued are freed without an answer, their response records included; the
        // client hears nothing about them.
        while (HTTP_ListNode* n = HTTP_List_Head(d->loads)) {
            SimWord handle = 0;
            http_delegate_response_free(RemoveLoad(d, n, &handle));
        }
        HTTP_List_Delete(d->loads);
        d->loads = nullptr;
    }
    HTTP_Mem_Free(&d->clientSettings);
    // Construction may have failed before the timer and the servers were set up, hence the tests
    // here and below.
    if (d->retryTimer) CM_Timer_Delete(d->retryTimer);
    d->retryTimer = 0;
    for (void** server : {&d->httpServer, &d->settingsServer}) {
        if (*server) ooc_send0(*server, CL_RELEASE);
        *server = nullptr;
    }
    FreeSettings(d);
    // The base class goes last, after everything this class added has been released.
    return ooc_send_super(&HTTPLoaderDelegate_Class, o, id, a1, a2, a3);
}

OocWord http_delegate_timeout(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* d = static_cast<HTTPLoaderDelegate*>(o);
    CM_Timer_Stop(d->retryTimer);
    // Counts the retries made; the exchange then starts again from registration.
    ++d->retryCount;
    http_delegate_send_wap_conn_register_req(d);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, http_delegate_init},
    {OOC_FINALIZE, http_delegate_dispose},
    {CM_TIMER_EXPIRY, http_delegate_timeout},
    {CL_MESSAGE_IN, http_delegate_handler},
    {PM_HTTPDELEGATE_SHUTDOWN, http_delegate_handler},
    {PM_HTTPDELEGATE_LOAD, http_delegate_handler},
    {PM_HTTPDELEGATE_SENDHEAD, http_delegate_handler},
    {PM_HTTPDELEGATE_SENDBODY, http_delegate_handler},
    {PM_HTTPDELEGATE_CANCEL, http_delegate_handler},
    {PM_HTTPDELEGATE_CANCELALL, http_delegate_handler},
    {PM_HTTPDELEGATE_CLEARCACHE, http_delegate_handler},
    {PM_HTTPDELEGATE_CLEARCOOKIE, http_delegate_handler},
    {0, nullptr},
};

// ---- HTTP_NEWCONTEXT_REQ ----

std::uint8_t Len(const char* text) {
    // Lengths travel in one byte, so longer texts are cut: 300 characters go out as the first 255.
    // A null text has length 0.
    return static_cast<std::uint8_t>(text ? std::min<std::size_t>(std::strlen(text), 255) : 0);
}

void PutText(std::uint8_t* to, const char* text, std::uint8_t n) {
    // Length 0 may come with a null text, which memcpy must not be given. No terminator is copied.
    if (n) std::memcpy(to, text, n);
}

// Kind 0 with value0 2 gives 34; kind 1 with value1 5 gives 6, as the last two table entries are
// swapped. Any other combination gives 32.
std::uint8_t CallCode(std::uint8_t kind, std::uint8_t value0, std::uint8_t value1) {
    static const std::uint8_t kKind1[] = {1, 2, 3, 4, 6, 5};
    if (kind == 0 && value0 >= 1 && value0 <= 4) return static_cast<std::uint8_t>(32 + value0);
    if (kind == 1 && value1 >= 1 && value1 <= 6) return kKind1[value1 - 1];
    return 32;
}

std::uint8_t AuthFlags(std::uint8_t kind, std::uint8_t second) {
    if (kind == 0) return 1;
    if (kind == 1) return second == 0 ? 128 : 2;
    return 0;
}

// Writes the sub-blocks into `m` from `at` on (with `m` none it only
// measures); the count of sub-blocks written.
unsigned SubBlocks(std::uint8_t* m, std::uint32_t& at, const HttpDelegateSettings& s, const char* profile) {
    // Called twice by http_delegate_newcontext_build, first to measure and then to write. Both
    // passes run through the same conditions, so the size allocated is the size filled as long as
    // the arguments are the same.
    unsigned count = 0;
    // The head of a sub-block of `length` bytes (rounded up to 4); the
    // block to fill, or none while measuring.
    auto block = [&](std::uint16_t id, std::uint32_t length) -> std::uint8_t* {
        // A proxy address of 10 characters needs 18 bytes and takes 20; the 2 bytes of padding
        // keep the zeros from NewMessage.
        const auto rounded = static_cast<std::uint16_t>((length + 3) & ~3u);
        std::uint8_t* b = m ? m + at : nullptr;
        if (b) {
            http_be16_put(b, id);
            http_be16_put(b + 2, rounded);
        }
        // Offset and count advance while measuring too, although no block is returned to fill.
        at += rounded;
        ++count;
        return b;
    };
    if (s.proxyInUse == 1) {
        for (int k = 0; k < 2; ++k) {
            const std::uint8_t n = Len(s.proxyAddress[k]);
            // An empty address gets no sub-block, so there may be none, one or two proxies.
            if (!n) continue;
            if (std::uint8_t* b = block(HTTP_SB_PROXY, 8u + n)) {
                b[5] = n;
                http_be16_put(b + 6, s.proxyPort[k]);
                PutText(b + 8, s.proxyAddress[k], n);
            }
        }
    }
    if (s.bearer == 3) {
        const std::uint8_t n = Len(s.dialString);
        if (std::uint8_t* b = block(HTTP_SB_PACKET_DATA, 5u + n)) {
            b[4] = n;
            PutText(b + 5, s.dialString, n);
        }
    } else if (s.bearer == 1) {
        const std::uint8_t n = Len(s.accessPoint);
        if (std::uint8_t* b = block(HTTP_SB_DATA_CALL, 19u + n)) {
            b[4] = CallCode(s.bearerOption[1], s.bearerOption[2], s.bearerOption[3]);
            b[5] = n;
            PutText(b + 6, s.accessPoint, n);
        }
    }
    const std::uint8_t u = Len(s.userName), w = Len(s.password);
    // Written even without credentials, with both lengths 0. A 4-character name and a 6-character
    // password need 22 bytes, rounded to 24, and the password follows the name directly.
    // http_msg_trace_blank finds the credentials by these offsets.
    if (std::uint8_t* b = block(HTTP_SB_AUTHENTICATION, 12u + u + w)) {
        b[5] = s.bearer == 3 ? 2 : 0;
        b[8] = AuthFlags(s.bearerOption[0], s.bearerOption[4]);
        b[9] = u;
        b[10] = w;
        PutText(b + 12, s.userName, u);
        PutText(b + 12 + u, s.password, w);
    }
    if (std::uint8_t* b = block(HTTP_SB_COMPRESSION, 8)) {
        b[4] = 2;
        b[5] = 2;
    }
    if (profile && *profile) {
        const std::uint8_t n = Len(profile);
        if (std::uint8_t* b = block(HTTP_SB_PROFILE, 6u + n)) {
            b[5] = n;
            PutText(b + 6, profile, n);
        }
    }
    return count;
}

}  // namespace

// The 12 counts the entries of kEvents without the closing one; a new event needs both changed.
const OocClass HTTPLoaderDelegate_Class = {&HTTPLoaderDelegate_Class, &ConnLayer_Class, kEvents, 12,
                                           sizeof(HTTPLoaderDelegate), "HTTPLoaderDelegate"};

HTTPLoaderDelegate* http_delegate_new(void* client, HTTP_Delegate_ClientSettings* settings) {
    auto* d = static_cast<HTTPLoaderDelegate*>(ooc_new(&HTTPLoaderDelegate_Class, nullptr, ooc_ptr(client),
                                                       ooc_ptr(settings)));
    // The object exists even when its construction failed, so it is deleted here and the caller
    // sees null.
    if (d && !d->loads) {  // construction failed
        ooc_send0(d, OOC_DELETE);
        return nullptr;
    }
    return d;
}

// A forecast that holds until any delegate takes its next load: with the counter at 7 it gives 8.
std::uint32_t http_delegate_next_load_id() { return g_load_counter + 1; }

// Frees a record along with all it owns; the client calls this for the records it got with load
// responses, and null is accepted.
void http_delegate_response_free(HTTP_Delegate_Response* r) {
    if (!r) return;
    HTTP_Str_Free(&r->finalUrl);
    HTTP_Str_Free(&r->reason);
    HTTP_Headers_Delete(r->headers);
    FreeSecurity(r->security);
    HTTP_Mem_Free(&r->body);
    HTTP_Mem_Free(&r);
}

std::uint8_t* http_delegate_newcontext_build(const HTTP_Delegate_ClientSettings* c, const HttpDelegateSettings* s,
                                             const char* profile) {
    static const HTTP_Delegate_ClientSettings kNoClient{};
    static const HttpDelegateSettings kNoSettings{};
    // Default records let the code below read every field without testing for null each time.
    if (!c) c = &kNoClient;
    if (!s) s = &kNoSettings;
    std::uint32_t size = HTTP_NEWCONTEXT_SUBBLOCKS;
    // Measuring pass: size starts behind the fixed part and grows by each rounded sub-block.
    SubBlocks(nullptr, size, *s, profile);
    std::uint8_t* m = NewMessage(HTTP_NEWCONTEXT_REQ, size);
    if (!m) return nullptr;
    m[3] = c->mode1;
    m[4] = c->mode2;
    m[5] = c->mode3;
    // A value travels only when its mode is 0; with any other mode the field is 0.
    http_be16_put(m + 6, c->mode1 == 0 ? c->value1 : 0);
    http_be16_put(m + 8, c->mode2 == 0 ? c->value2 : 0);
    http_be16_put(m + 10, c->mode3 == 0 ? c->value3 : 0);
    http_be16_put(m + 12, c->valueA);
    m[14] = c->byteD;
    m[15] = c->byteC;
    std::uint32_t at = HTTP_NEWCONTEXT_SUBBLOCKS;
    // Writing pass, from the same start and with the same arguments as the measuring one. Byte 19
    // receives the count that readers of the message use to walk the sub-blocks.
    m[19] = static_cast<std::uint8_t>(SubBlocks(m, at, *s, profile));
    return m;
}
