/*
 * Builds, routes and releases the events that the record-layer objects pass to each other. An
 * event made here carries an operations table whose delete function first frees the blocks its
 * record or message still references, then the event itself. Release clears each pointer it frees,
 * and a receiver that takes a buffer clears the pointer too, so one block is not freed twice. The
 * routing and socket-send helpers take ownership of what they are given, including when there is
 * nobody to deliver it to.
 */
#include "ssl_events.h"

#include <cstring>

#include "cm_connlayer.h"
#include "cryptolib.h"
#include "kmf_msg.h"
#include "os_mem.h"

// A pure mapping from id to queue, with no look at the event's data. Requests and their answers
// usually part ways here: SSL_FC_SEND_REQ goes to flow control, SSL_FC_SEND_RESP to the
// connection. A new id must be added here, or it maps to none.
SslEventTarget ssl_event_target(std::uint16_t id) {
    switch (id) {
        case SSL_EV_SCKT_RECV_RESP:
        case SSL_EV_INIT_REQ:
        case SSL_EV_HANDSHAKE_REQ:
        case SSL_EV_TERMINATE_REQ:
        case SSL_EV_SEND_REQ:
        case SSL_EV_RECV_REQ:
        case SSL_EV_USER_INTERACTION_RESULT_REQ:
        case SSL_EV_WIM_VERIFY_PIN_RESP:
        case SSL_EV_WIM_CERT_VERIFY_RESP:
        case SSL_EV_WIM_RANDOM_RESP:
        case SSL_EV_WIM_TLS_CAPABILITY_RESP:
        case SSL_EV_WIM_TLS_CONTEXT_RESP:
        case SSL_EV_WIM_TLS_SESS_SET_RESP:
        case SSL_EV_WIM_TLS_KEYEXCHKEY_SET_RESP:
        case SSL_EV_WIM_TLS_CLIENTKEYEXCH_GET_RESP:
        case SSL_EV_WIM_TLS_FINISHED_GET_RESP:
        case SSL_EV_WIM_TLS_KEYS_GET_RESP:
        case SSL_EV_WIM_TLS_CONTEXT_RELEASE_RESP:
        case SSL_EV_WIM_TLS_SESSNONRESUMABLE_SET_RESP:
        case SSL_RS_SEND_RESP:
        case SSL_RP_ALERT_IND:
        case SSL_RP_APPL_DATA_IND:
        case SSL_RP_FAIL_IND:
        case SSL_FC_SEND_RESP:
        case SSL_FC_STATUS_NTF:
        case SSL_HS_MSG_RECV_RESP: return SslEventTarget::connection;
        case SSL_EV_SCKT_SEND_RESP:
        case SSL_EV_SCKT_FLOWCONTROL_NTF:
        case SSL_FC_SEND_REQ: return SslEventTarget::flow_control;
        case SSL_RS_SEND_REQ:
        case SSL_RS_PENDING_KEYS: return SslEventTarget::record_send;
        case SSL_RP_RECV_REQ:
        case SSL_RP_PROCESS_REQ:
        case SSL_RP_PENDING_KEYS:
        case SSL_RP_SET_VERSION: return SslEventTarget::record_process;
        case SSL_RP_CCSP_IND:
        case SSL_RP_HANDSHAKE_IND:
        case SSL_HS_MSG_RECV_REQ: return SslEventTarget::handshake;
        default: return SslEventTarget::none;
    }
}

namespace {

constexpr std::uint8_t kScktByReference = 0x20;
constexpr std::uint8_t kScktReturnUnsent = 0x40;

void FreeBlock(std::uint8_t** p) {
    if (*p) os_block_dealloc(*p);
    *p = nullptr;
}

// A reference stored pointer-sized in a message at `at`, when the message
// holds it.
void FreeMessageReference(std::uint8_t* m, std::size_t at) {
    // The length check comes first because a short message may end before the pointer does.
    if (kmf_payload_available(m) < at + sizeof(void*)) return;
    void* p = nullptr;
    // Copied bytewise, since the offset in the message need not be aligned for a pointer.
    std::memcpy(&p, m + at, sizeof p);
    // The value came in a message, so it is freed only if the block allocator recognises it.
    if (p && os_block_known(p)) os_block_dealloc(p);
    p = nullptr;
    // Null is written back so that a second release of the same message finds nothing to free.
    std::memcpy(m + at, &p, sizeof p);
}

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// Frees only the block a message points to, not the message. The two answers differ in layout: the
// receive answer has its flags in byte 4, length in bytes 6 and 7 and pointer at 8; the send
// answer has flags in byte 3, unsent length in bytes 10 and 11 and pointer at 12. A zero length
// means there is no block to free, which is how a taker marks the message as emptied.
void ReleaseMessage(std::uint16_t id, std::uint8_t* m) {
    const std::uint32_t n = kmf_payload_available(m);
    if (id == SSL_EV_SCKT_RECV_RESP && n >= 8 && (m[4] & kScktByReference) && Be16(m + 6) != 0) {
        FreeMessageReference(m, 8);
    } else if (id == SSL_EV_SCKT_SEND_RESP && n >= 12 && (m[3] & kScktByReference) && (m[3] & kScktReturnUnsent) &&
               Be16(m + 10) != 0) {
        FreeMessageReference(m, 12);
    }
}

// References go first, because they are read out of event->data. The flag tells a message payload
// from a record, as the two are laid out differently.
void DeleteEvent(WapEvent* event) {
    if (!event) return;
    if (event->data) {
        if (event->flags & WAP_EVENT_DATA_MSG) ReleaseMessage(event->id, static_cast<std::uint8_t*>(event->data));
        else ssl_event_data_release(event->id, event->data);
    }
    wap_event_delete(event);
}

const WapEventOps kSslEventOps = {DeleteEvent};

}  // namespace

void* ssl_record_alloc(std::size_t size) {
    void* p = os_block_alloc_no_wait(static_cast<std::uint32_t>(size));
    // Zeroing matters for release: a record that is only partly filled has null pointers, which
    // the release code skips.
    if (p) std::memset(p, 0, size);
    return p;
}

// The caller must pass the full length of the secret, since only that many bytes are wiped; with
// length 0 the block is freed unwiped. explicit_bzero is used because a plain memset just before a
// free may be optimised away.
void ssl_secret_free(std::uint8_t** secret, std::uint32_t length) {
    if (!*secret) return;
    if (length) ::explicit_bzero(*secret, length);
    os_block_dealloc(*secret);
    *secret = nullptr;
}

// True means the id is a known one, not that something was freed. The record itself stays
// allocated and remains the caller's or the event's to free.
bool ssl_event_data_release(std::uint16_t id, void* data) {
    if (!data) return false;
    switch (id) {
        case SSL_EV_SCKT_RECV_RESP:
        case SSL_EV_SCKT_SEND_RESP: ReleaseMessage(id, static_cast<std::uint8_t*>(data)); return true;
        case SSL_FC_SEND_REQ: {
            auto* r = static_cast<SslFcSendReq*>(data);
            FreeBlock(&r->data);
            r->length = 0;
            return true;
        }
        case SSL_RS_SEND_REQ: {
            auto* r = static_cast<SslRsSendReq*>(data);
            FreeBlock(&r->data);
            r->length = 0;
            return true;
        }
        case SSL_RP_PROCESS_REQ: {
            auto* r = static_cast<SslRpProcessReq*>(data);
            FreeBlock(&r->data);
            r->length = 0;
            return true;
        }
        case SSL_RP_ALERT_IND:
        case SSL_RP_CCSP_IND:
        case SSL_RP_APPL_DATA_IND:
        case SSL_RP_HANDSHAKE_IND: {
            auto* r = static_cast<SslRpContentInd*>(data);
            FreeBlock(&r->data);
            r->length = 0;
            return true;
        }
        case SSL_FC_SEND_RESP: {
            auto* r = static_cast<SslFcSendResp*>(data);
            FreeBlock(&r->unsent);
            r->unsent_length = 0;
            return true;
        }
        case SSL_HS_MSG_RECV_RESP: {
            auto* r = static_cast<SslHsMsgRecvResp*>(data);
            FreeBlock(&r->data);
            r->length = 0;
            return true;
        }
        case SSL_RS_PENDING_KEYS:
        case SSL_RP_PENDING_KEYS: {
            auto* r = static_cast<SslPendingKeys*>(data);
            cryptolib_cipher_ctx_free(&r->cipher);
            // The wipe needs secret_length, so the length is reset only afterwards.
            ssl_secret_free(&r->mac_secret, r->secret_length);
            r->secret_length = 0;
            return true;
        }
        case SSL_RS_SEND_RESP:
        case SSL_RP_RECV_REQ:
        case SSL_RP_SET_VERSION:
        case SSL_RP_FAIL_IND:
        case SSL_FC_STATUS_NTF:
        case SSL_HS_MSG_RECV_REQ: return true;  // nothing referenced
        default: return false;
    }
}

// The record belongs to this function from the call on, even on failure, so a caller must not
// touch or free it after a null result.
WapEvent* ssl_event_new(std::uint16_t id, void* record) {
    WapEvent* event = wap_event_new(id, record);
    if (!event) {
        // Must precede the free of the record, which holds the pointers being released.
        ssl_event_data_release(id, record);
        if (record) os_block_dealloc(record);
        return nullptr;
    }
    event->ops = &kSslEventOps;
    return event;
}

WapEvent* ssl_event_new_msg(std::uint16_t id, std::uint8_t* message) {
    WapEvent* event = wap_event_new_msg(id, message);
    if (!event) {
        if (message) {
            ReleaseMessage(id, message);
            // A message payload goes back through the message layer, unlike a record, which is a
            // plain block.
            CM_KMFMes_Free(message);
        }
        return nullptr;
    }
    event->ops = &kSslEventOps;
    return event;
}

// Consumes the event on each path. A null event is ignored, so the result of ssl_event_new can be
// passed in unchecked.
void ssl_event_route(const SslServerLinks* links, std::uint8_t socket, WapEvent* event) {
    if (!event) return;
    if (!links || !links->route) {
        wap_event_dispose(event);
        return;
    }
    links->route(links->server, socket, event);
}

void ssl_sckt_request_send(const SslServerLinks* links, std::uint8_t* message) {
    if (!message) return;
    if (!links || !links->socket_server || !links->socket_server->object) {
        // Byte 2 of a socket request is the socket descriptor, read here before the message is
        // freed.
        ssl_trace_line("SSL_Srv: %d no socket server", message[2]);
        CM_KMFMes_Free(message);
        return;
    }
    ConnLayer_SendWithResource(links->socket_server->object, links->server, 0x2B, message);
}

void ssl_trace_line(const char* format, int socket) {
    if (wap_trace_level < SSL_TRACE_MACHINE) return;
    wap_trace_indent();
    wap_trace_print(format, socket);
    wap_trace_print("\n");
}

// For a saved event the state machine passes the same state twice, since nothing changes.
void ssl_trace_transition(const char* from, const char* to, bool saved) {
    if (wap_trace_level < SSL_TRACE_MACHINE) return;
    wap_trace_indent();
    wap_trace_print("%s (%s) --> %s (%s)\n", from, "", to, "");
    wap_trace_indent();
    wap_trace_print("%s\n", saved ? "EVENT_SAVE" : "EVENT_INPUT");
}
