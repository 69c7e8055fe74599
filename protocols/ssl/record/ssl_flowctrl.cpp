/*
 * Lets one send at a time go out to the socket server for a connection and holds back the others.
 * A send request becomes a socket message and the machine waits for the answer, which is passed to
 * the requester's queue. If the answer says flow control has started, unsent bytes are put back as
 * a new request and sending stops until the socket server's notification arrives. Sends that come
 * in meanwhile are saved in the queue and taken up in order. Construct must run before the state
 * machine and destruct after its last run.
 */
#include "ssl_flowctrl.h"

#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"

namespace {

constexpr std::uint8_t kBuild = 6;
constexpr std::uint8_t kScktSendReq = 0x18;
constexpr std::size_t kRespHeader = 12;  // SCKT_SEND_RESP up to the unsent bytes
constexpr std::uint8_t kScktFlowControl1 = 26;
constexpr std::uint8_t kScktFlowControl2 = 49;

const char* StateName(std::uint8_t s) {
    switch (s) {
        case SSL_FC_STATE_IDLE: return "IDLE";
        case SSL_FC_STATE_WAIT_SEND_RESP: return "Wait for send response";
        case SSL_FC_STATE_FLOWCONTROL_ON: return "Flowcontrol on";
        default: return "ANYSTATE";
    }
}

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void SetState(FlowControl* fc, std::uint8_t to) {
    // Traced before the assignment, while fc->state still holds the old state.
    ssl_trace_transition(StateName(fc->state), StateName(to), false);
    fc->state = to;
}

// The unsent bytes a SCKT_SEND_RESP hands back: a block the caller owns,
// taken over (by reference) or copied; the message then holds none. False
// when the answer announces bytes it does not carry.
bool TakeUnsent(std::uint8_t* m, std::uint8_t** data, std::uint16_t* length) {
    *data = nullptr;
    *length = 0;
    // Reading bytes 10 and 11 relies on the caller having checked for the 12-byte header, as
    // IsMessage does in the state machine.
    const std::uint32_t n = kmf_payload_available(m);
    const std::uint16_t unsent = Be16(m + 10);
    if (unsent == 0) return true;
    // A count without the return flag announces bytes that the message does not contain.
    if (!(m[3] & SSL_FC_RETURN_UNSENT)) return false;
    if (m[3] & SSL_FC_BY_REFERENCE) {
        if (n < kRespHeader + sizeof(void*)) return false;
        void* p = nullptr;
        std::memcpy(&p, m + kRespHeader, sizeof p);
        // The block must be known to the allocator and at least as large as the announced count,
        // or later reads would run past its end. On failure the pointer stays in the message,
        // whose release deals with it.
        if (!p || !os_block_known(p) || os_block_requested_size(p) < unsent) return false;
        *data = static_cast<std::uint8_t*>(p);
        p = nullptr;
        // Ownership has moved to the caller; a pointer left here would be freed again with the
        // message.
        std::memcpy(m + kRespHeader, &p, sizeof p);
    } else {
        if (n < kRespHeader + unsent) return false;
        *data = static_cast<std::uint8_t*>(os_block_alloc_no_wait(unsent));
        if (!*data) return false;
        std::memcpy(*data, m + kRespHeader, unsent);
    }
    *length = unsent;
    // With the count at 0, releasing the message skips the block and a second call finds no unsent
    // bytes.
    m[10] = 0;
    m[11] = 0;
    return true;
}

// Turns a request into a socket message: transaction, message id, socket, flags, two zero bytes,
// then the length big-endian in bytes 6 and 7. The data follows from byte 8, either as a pointer
// or as the bytes themselves.
void ScktSendReq(FlowControl* fc, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_fc_sckt_send_req");
    auto* req = static_cast<SslFcSendReq*>(event->data);
    if (!req) return;
    const bool by_ref = req->flags & SSL_FC_BY_REFERENCE;
    // By value, 300 bytes of data need 308; by reference the size is 8 plus one pointer, whatever
    // the length.
    const std::uint32_t size = by_ref ? 8 + sizeof(void*) : 8u + req->length;
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    m[0] = fc->transaction++;
    m[1] = kScktSendReq;
    m[2] = fc->socket;
    m[3] = static_cast<std::uint8_t>((req->flags & SSL_FC_RETURN_UNSENT) | (by_ref ? SSL_FC_BY_REFERENCE : 0));
    m[4] = 0;
    m[5] = 0;
    m[6] = static_cast<std::uint8_t>(req->length >> 8);
    m[7] = static_cast<std::uint8_t>(req->length);
    if (by_ref) {
        std::memcpy(m + 8, &req->data, sizeof req->data);  // the block passes to the socket server
        // Cleared so that disposing of the request event does not free a block that now travels
        // with the message.
        req->data = nullptr;
    } else {
        // A request with a length but no data sends that many zero bytes.
        if (req->data) std::memcpy(m + 8, req->data, req->length);
        else std::memset(m + 8, 0, req->length);
        if (req->data) os_block_dealloc(req->data);
        req->data = nullptr;
    }
    // Remembered here because the request is disposed of before the answer comes in a later event.
    fc->reply = req->reply;
    req->reply = nullptr;
    req->length = 0;
    ssl_sckt_request_send(fc->links, m);
}

// The answer to the requester; `status` overrides the mapped status when
// non-zero.
void ScktSendResp(FlowControl* fc, WapEvent* event, std::uint8_t status = 0) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_fc_sckt_send_resp");
    auto* m = static_cast<std::uint8_t*>(event->data);
    auto* r = static_cast<SslFcSendResp*>(os_block_alloc(sizeof(SslFcSendResp)));
    if (!r) return;
    r->unsent = nullptr;
    r->sent = Be16(m + 8);
    r->unsent_length = 0;
    // The override is needed where the socket status would map to 0 although the send has failed.
    r->status = status ? status : SSLServer_fc_map_sckt_status(m[2]);
    r->flags = m[3] & (SSL_FC_BY_REFERENCE | SSL_FC_RETURN_UNSENT);
    // If the bytes cannot be taken, the answer still goes out, with a null block and an unsent
    // length of 0.
    if ((m[3] & SSL_FC_RETURN_UNSENT) && !TakeUnsent(m, &r->unsent, &r->unsent_length))
        ssl_trace_line("SSL_Srv: %d unsent bytes not in the answer", fc->socket);
    fc->last_status = r->status;
    WapEvent* answer = ssl_event_new(SSL_FC_SEND_RESP, r);
    if (!answer) return;
    // Linked straight onto the requester's active list, without going through the routing
    // function. With no reply queue the answer is dropped, along with any unsent block it owns.
    if (fc->reply) wap_list_add_tail(&fc->reply->active, &answer->node);
    else wap_event_dispose(answer);
}

// Keeps what the socket server did not send as the next request to go out
// once flow control ends; false when the answer does not carry it.
bool SaveUnsentData(FlowControl* fc, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_fc_save_unsent_data");
    auto* m = static_cast<std::uint8_t*>(event->data);
    const std::uint8_t flags = m[3];
    std::uint8_t* data = nullptr;
    std::uint16_t length = 0;
    if (!TakeUnsent(m, &data, &length)) return false;
    auto* req = static_cast<SslFcSendReq*>(os_block_alloc(sizeof(SslFcSendReq)));
    if (!req) {
        if (data) os_block_dealloc(data);
        return false;
    }
    // The requester is carried over, so the answer to the remainder still reaches it. Of 1000
    // bytes with 600 unsent, the new request holds those 600 and the requester hears nothing yet.
    req->reply = fc->reply;
    req->data = data;
    req->length = length;
    req->socket = fc->socket;
    // The same flags are kept, so the remainder travels the way the first part did, by reference
    // or by value.
    req->flags = static_cast<std::uint8_t>((flags & SSL_FC_BY_REFERENCE) | (flags & SSL_FC_RETURN_UNSENT));
    WapEvent* again = ssl_event_new(SSL_FC_SEND_REQ, req);
    // ssl_event_new has already freed the request and its data when it returns null.
    if (!again) return false;
    // Ahead of the sends that waited behind it, so the bytes keep their order.
    wap_list_add_head(&fc->queue.saved, &again->node);
    return true;
}

void StatusNtf(FlowControl* fc, std::uint8_t on) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_fc_status_ntf");
    auto* n = static_cast<SslFcStatusNtf*>(os_block_alloc(sizeof(SslFcStatusNtf)));
    if (!n) return;
    n->on = on;
    // Reaches the connection's own queue, so that it learns when sending stops (1) and resumes
    // (0).
    ssl_event_route(fc->links, fc->socket, ssl_event_new(SSL_FC_STATUS_NTF, n));
}

// A SCKT_SEND_RESP while waiting for it.
void OnSendResp(FlowControl* fc, WapEvent* event) {
    auto* m = static_cast<std::uint8_t*>(event->data);
    const std::uint8_t status = m[2];
    if (status == kScktFlowControl1 || status == kScktFlowControl2) {
        // Everything was sent although flow control began, so the requester gets its answer now.
        // Otherwise the answer waits until the remainder has gone out.
        if (Be16(m + 10) == 0) {
            ScktSendResp(fc, event);
        } else if (!SaveUnsentData(fc, event)) {
            // The unsent bytes cannot be sent again: the send failed.
            ssl_trace_line("SSL_Srv: %d unsent bytes lost", fc->socket);
            // Status 26 or 49 would map to 0, which reads as success, so the failure is forced in.
            ScktSendResp(fc, event, SSL_ST_INTERNAL);
            SetState(fc, SSL_FC_STATE_IDLE);
            return;
        }
        StatusNtf(fc, 1);
        SetState(fc, SSL_FC_STATE_FLOWCONTROL_ON);
        return;
    }
    ScktSendResp(fc, event);
    SetState(fc, SSL_FC_STATE_IDLE);
}

// Guards the fixed-offset reads of the answer handlers: a record, a null payload or a message
// shorter than `need` is refused.
bool IsMessage(const WapEvent* event, std::size_t need) {
    return (event->flags & WAP_EVENT_DATA_MSG) && event->data &&
           kmf_payload_available(static_cast<std::uint8_t*>(event->data)) >= need;
}

}  // namespace

// Maps a socket status to an SSL status. The two flow control values give 0, because they ask for
// a pause and do not report a failed send; a value not listed becomes 1.
std::uint8_t SSLServer_fc_map_sckt_status(std::uint8_t s) {
    switch (s) {
        case 0:
        case kScktFlowControl1:
        case kScktFlowControl2: return 0;
        case 6: return 11;
        case 7: return 10;
        case 10:
        case 11: return 8;
        case 12: return 2;
        case 14: return 13;
        case 18: return 12;
        case 19: return 9;
        case 20: return 5;
        default: return 1;
    }
}

void SSLServer_send_fc_construct(FlowControl* fc, std::uint8_t socket, const SslServerLinks* links) {
    WapTraceScope t(kBuild, "SSLServer_send_fc_construct");
    wap_event_queue_construct(&fc->queue);
    fc->reply = nullptr;
    fc->state = SSL_STATE_NOT_STARTED;
    fc->last_status = 0;
    fc->transaction = 1;
    fc->socket = socket;
    // Only the pointer is kept, so the links must outlive this object.
    fc->links = links;
}

// The links and the reply queue are merely pointed to and are left untouched.
void SSLServer_send_fc_destruct(FlowControl* fc) {
    WapTraceScope t(kBuild, "SSLServer_send_fc_destruct");
    wap_event_queue_destruct(&fc->queue);
}

// Takes over the event passed in, then keeps running on events from its own queue until that
// returns null. Each event ends up either disposed of or saved.
void ssl_send_fc_state_machine(FlowControl* fc, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "ssl_send_fc_state_machine");
    if (fc->state == SSL_STATE_NOT_STARTED) fc->state = SSL_FC_STATE_IDLE;
    while (event) {
        bool consumed = true;
        if (fc->state == SSL_FC_STATE_IDLE && event->id == SSL_FC_SEND_REQ) {
            ScktSendReq(fc, event);
            SetState(fc, SSL_FC_STATE_WAIT_SEND_RESP);
        } else if (fc->state == SSL_FC_STATE_WAIT_SEND_RESP && event->id == SSL_EV_SCKT_SEND_RESP &&
                   IsMessage(event, kRespHeader)) {
            // The length check in the condition keeps a short answer away from OnSendResp, which
            // reads up to byte 11.
            OnSendResp(fc, event);
        } else if (fc->state == SSL_FC_STATE_FLOWCONTROL_ON && event->id == SSL_EV_SCKT_FLOWCONTROL_NTF) {
            StatusNtf(fc, 0);
            SetState(fc, SSL_FC_STATE_IDLE);
        } else {
            consumed = false;
        }
        if (consumed) {
            wap_event_dispose(event);
            // Each consumed event sets the state, so a send saved earlier may fit now. The
            // argument is 1 only here; after a saved or dropped event the state is unchanged and 0
            // is passed.
            event = wap_event_queue_get(&fc->queue, 1);
        } else if (event->id == SSL_FC_SEND_REQ) {
            ssl_trace_transition(StateName(fc->state), StateName(fc->state), true);
            // The queue owns the event again, so it must not be disposed of here.
            wap_event_queue_put(&fc->queue, event);
            event = wap_event_queue_get(&fc->queue, 0);
        } else {
            if (event->id == SSL_EV_SCKT_SEND_RESP && !IsMessage(event, kRespHeader))
                ssl_trace_line("SSL_Srv: %d short SCKT_SEND_RESP dropped", fc->socket);
            // Only sends are worth keeping for a later state; an answer or notification that does
            // not fit the present one is dropped.
            wap_event_dispose(event);
            event = wap_event_queue_get(&fc->queue, 0);
        }
    }
}
