/*
 * Collects handshake record contents in one buffer and hands the connection one whole message per
 * request, or the first error found. A request or a record enters through
 * ssl_hs_msg_process_events; the completeness check then either sends a response and returns to
 * idle, or asks the record receiver for more and waits. The buffer outlives a response, so several
 * messages from one record serve several requests without further records. The status is shared by
 * all steps and outranks any data when a response is made. The handler must be constructed before
 * its first event.
 */
#include "ssl_hs_msg.h"

#include <cstring>

#include "os_mem.h"


namespace {

constexpr std::uint8_t kBuild = 6;
// One type byte and three length bytes; the length field does not count these four.
constexpr std::uint32_t kHeader = 4;

const char* StateName(std::uint8_t s) {
    switch (s) {
        case SSL_HS_STATE_IDLE: return "Idle";
        case SSL_HS_STATE_WAIT_FOR_DATA: return "Wait for data";
        default: return "ANYSTATE";
    }
}

// Nulling the pointer lets destruct and the error path free the same field again without harm.
void FreeBlock(std::uint8_t** p) {
    if (*p) os_block_dealloc(*p);
    *p = nullptr;
}

// A type outside this list, such as 3, is refused before its length field is used, so the handler
// does not wait for a body of meaningless size.
bool KnownType(std::uint8_t type) {
    switch (type) {
        case 0:   // hello_request
        case 1:   // client_hello
        case 2:   // server_hello
        case 11:  // certificate
        case 12:  // server_key_exchange
        case 13:  // certificate_request
        case 14:  // server_hello_done
        case 15:  // certificate_verify
        case 16:  // client_key_exchange
        case 20:  // finished
            return true;
        default: return false;
    }
}

// The length is big-endian and the result includes the header: 0B 00 01 02 gives 4 + 258 = 262. At
// least four bytes must be buffered.
std::uint32_t MessageLength(const std::uint8_t* p) {
    return kHeader + (std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]);
}

void SaveDataToBuffer(HandshakeMessageHandler* hs, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_hs_save_data_to_buffer");
    if (event->id != SSL_RP_HANDSHAKE_IND) return;
    auto* ind = static_cast<SslRpContentInd*>(event->data);
    if (!ind) return;
    // With nothing buffered the record's block is adopted without a copy. Clearing the event's
    // pointer moves ownership here, so disposing of the event does not free it.
    if (!hs->buffer) {
        hs->buffer = ind->data;
        hs->buffered = hs->buffer ? ind->length : 0;
        ind->data = nullptr;
        ind->length = 0;
        return;
    }
    if (ind->length == 0 || !ind->data) {
        hs->status = SSL_ST_INTERNAL_ERROR;
        return;
    }
    // The joined block is made before either source is freed, so a failed allocation leaves the
    // buffer and the event as they were and only sets the status.
    auto* joined = static_cast<std::uint8_t*>(os_block_alloc_no_wait(hs->buffered + ind->length));
    if (!joined) {
        hs->status = SSL_ST_NO_MEMORY;
        return;
    }
    std::memcpy(joined, hs->buffer, hs->buffered);
    std::memcpy(joined + hs->buffered, ind->data, ind->length);
    FreeBlock(&hs->buffer);
    FreeBlock(&ind->data);
    hs->buffer = joined;
    hs->buffered += ind->length;
    ind->length = 0;
}

// Takes over data in every case: it goes into the response, or is freed when the response cannot
// be allocated. Callers must not touch it afterwards. Without data the length is forced to 0.
void Send(HandshakeMessageHandler* hs, std::uint8_t* data, std::uint32_t length, std::uint8_t status,
          std::uint8_t type) {
    auto* r = static_cast<SslHsMsgRecvResp*>(os_block_alloc(sizeof(SslHsMsgRecvResp)));
    if (!r) {
        if (data) os_block_dealloc(data);
        return;
    }
    r->data = data;
    r->length = data ? length : 0;
    r->status = status;
    r->content_type = type;
    ssl_event_route(hs->links, hs->socket, ssl_event_new(SSL_HS_MSG_RECV_RESP, r));
}

// One message, the ChangeCipherSpec or the error to the connection.
void HandshakeMsgRecvResp(HandshakeMessageHandler* hs, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_hs_handshake_msg_recv_resp");
    // An error comes first: the buffered bytes are dropped and the response carries only the
    // status. As the status stays set, later responses repeat it.
    if (hs->status) {
        FreeBlock(&hs->buffer);
        hs->buffered = 0;
        Send(hs, nullptr, 0, hs->status, 0);
        return;
    }
    if (event->id == SSL_RP_CCSP_IND) {
        if (hs->buffered) hs->status = SSL_ST_DECODE_ERROR;  // a message cut by the ChangeCipherSpec
        // The content moves from the event into the response, so the event's pointer is cleared
        // before the event is disposed of.
        auto* ind = static_cast<SslRpContentInd*>(event->data);
        std::uint8_t* data = ind ? ind->data : nullptr;
        const std::uint32_t length = ind ? ind->length : 0;
        if (ind) {
            ind->data = nullptr;
            ind->length = 0;
        }
        Send(hs, data, length, hs->status, SSL_CT_CHANGE_CIPHER_SPEC);
        return;
    }
    // Reached only after the completeness check succeeded with no status set, so the buffer holds
    // at least length bytes. With 300 buffered and a message of 262, rest is 38; those bytes move
    // to a new block and start the next message.
    const std::uint32_t length = MessageLength(hs->buffer);
    std::uint8_t* message = hs->buffer;
    const std::uint32_t rest = hs->buffered - length;
    hs->buffer = nullptr;
    hs->buffered = 0;
    if (rest) {
        hs->buffer = static_cast<std::uint8_t*>(os_block_alloc_no_wait(rest));
        if (!hs->buffer) {
            // The message goes with what follows it: the handler reports 2 from now on.
            os_block_dealloc(message);
            hs->status = SSL_ST_NO_MEMORY;
            Send(hs, nullptr, 0, hs->status, 0);
            return;
        }
        std::memcpy(hs->buffer, message + length, rest);
        hs->buffered = rest;
    }
    // The message keeps the old, possibly larger block; the length field alone marks its end,
    // header included.
    Send(hs, message, length, 0, SSL_CT_HANDSHAKE);
}

void RequestRecords(HandshakeMessageHandler* hs) {
    auto* r = static_cast<SslRecvReq*>(os_block_alloc(sizeof(SslRecvReq)));
    if (!r) return;
    r->zero = 0;
    ssl_event_route(hs->links, hs->socket, ssl_event_new(SSL_RP_RECV_REQ, r));
}

void SetState(HandshakeMessageHandler* hs, std::uint8_t to) {
    // Traced before the assignment, because the trace needs the state being left.
    ssl_trace_transition(StateName(hs->state), StateName(to), false);
    hs->state = to;
}

// "Check if complete msg in buffer".
void DeliverOrWait(HandshakeMessageHandler* hs, WapEvent* event) {
    // An unknown type also counts as complete here, so its error is answered at once. A message
    // still in the buffer from an earlier record is delivered without asking for another.
    if (SSLServer_hs_check_if_complete_msg(hs)) {
        HandshakeMsgRecvResp(hs, event);
        SetState(hs, SSL_HS_STATE_IDLE);
    } else {
        RequestRecords(hs);
        SetState(hs, SSL_HS_STATE_WAIT_FOR_DATA);
    }
}

}  // namespace

// Changes the status as well as answering: an unknown type sets it and returns true, so callers go
// on to the response, which then reports the error.
bool SSLServer_hs_check_if_complete_msg(HandshakeMessageHandler* hs) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_hs_check_if_complete_msg");
    if (hs->buffered < kHeader || !hs->buffer) return false;
    if (!KnownType(hs->buffer[0])) {
        hs->status = SSL_ST_UNEXPECTED_MESSAGE;
        return true;
    }
    return hs->buffered >= MessageLength(hs->buffer);
}

void SSLServer_hs_msg_construct(HandshakeMessageHandler* hs, std::uint8_t socket, const SslServerLinks* links) {
    WapTraceScope t(kBuild, "SSLServer_hs_msg_construct");
    wap_event_queue_construct(&hs->queue);
    hs->buffer = nullptr;
    hs->buffered = 0;
    hs->status = 0;
    hs->socket = socket;
    // The first event turns this into idle; until then no event has been handled.
    hs->state = SSL_STATE_NOT_STARTED;
    hs->links = links;
}

void SSLServer_hs_msg_destruct(HandshakeMessageHandler* hs) {
    WapTraceScope t(kBuild, "SSLServer_hs_msg_destruct");
    wap_event_queue_destruct(&hs->queue);
    FreeBlock(&hs->buffer);
    hs->buffered = 0;
}

void ssl_hs_msg_process_events(HandshakeMessageHandler* hs, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "ssl_hs_msg_process_events");
    if (hs->state == SSL_STATE_NOT_STARTED) hs->state = SSL_HS_STATE_IDLE;
    while (event) {
        bool consumed = true;
        // A request made while another is still waiting for data does not match here and goes back
        // to the queue.
        if (hs->state == SSL_HS_STATE_IDLE && event->id == SSL_HS_MSG_RECV_REQ) {
            DeliverOrWait(hs, event);
        } else if (hs->state == SSL_HS_STATE_IDLE && event->id == SSL_RP_HANDSHAKE_IND) {
            SaveDataToBuffer(hs, event);
            // A record nobody asked for is accepted only if the buffer starts with type 0. Such a
            // message of four bytes is delivered at once; with fewer bytes the handler waits for
            // the rest.
            if (hs->buffered >= 1 && hs->buffer && hs->buffer[0] == 0) {
                DeliverOrWait(hs, event);  // a HelloRequest
            } else {
                hs->status = SSL_ST_UNEXPECTED_MESSAGE;
                HandshakeMsgRecvResp(hs, event);
                SetState(hs, SSL_HS_STATE_IDLE);
            }
        } else if (hs->state == SSL_HS_STATE_WAIT_FOR_DATA && event->id == SSL_RP_HANDSHAKE_IND) {
            // The new bytes must be joined before the check, which looks only at the buffer.
            SaveDataToBuffer(hs, event);
            DeliverOrWait(hs, event);
        } else if (hs->state == SSL_HS_STATE_WAIT_FOR_DATA && event->id == SSL_RP_CCSP_IND) {
            HandshakeMsgRecvResp(hs, event);
            SetState(hs, SSL_HS_STATE_IDLE);
        } else {
            consumed = false;
        }
        if (consumed) {
            wap_event_dispose(event);
        } else {
            ssl_trace_transition(StateName(hs->state), StateName(hs->state), true);
            // An event that does not fit the state is kept, not disposed of, since its payload is
            // still needed. The next fetch passes 1 after a handled event and 0 after one put
            // back.
            wap_event_queue_put(&hs->queue, event);
        }
        event = wap_event_queue_get(&hs->queue, consumed ? 1 : 0);
    }
}
