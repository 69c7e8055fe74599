// The SSL server's internal events: their ids, the records they carry
// between the connection and its companion objects (record sender, record
// receiver, handshake-message reassembly, send flow control), where each id
// is queued, and the release of what a record still references.
//
// Records are phone memory blocks owned by their event. Data pointers in
// them are pointer-sized; the blocks they name are phone memory blocks (a
// cipher context is the crypto layer's). Whoever takes a buffer over clears
// the pointer and the length in the record, so that deleting the event
// frees nothing more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wap_common.h"

struct CryptolibCipher;

// ---- Event ids ----
// Received messages keep their message key (resource << 8 | message id).
enum SslEventId : std::uint16_t {
    // From the socket server (resource 0x2B).
    SSL_EV_SCKT_RECV_RESP = 0x2B16,
    SSL_EV_SCKT_SEND_RESP = 0x2B19,
    SSL_EV_SCKT_FLOWCONTROL_NTF = 0x2B31,
    // Client requests (resource 0x6C).
    SSL_EV_INIT_REQ = 0x6C00,
    SSL_EV_HANDSHAKE_REQ = 0x6C02,
    SSL_EV_TERMINATE_REQ = 0x6C04,
    SSL_EV_SEND_REQ = 0x6C07,
    SSL_EV_RECV_REQ = 0x6C09,
    SSL_EV_USER_INTERACTION_RESULT_REQ = 0x6C12,
    // WIM responses (resource 0x71).
    SSL_EV_WIM_VERIFY_PIN_RESP = 0x7105,
    SSL_EV_WIM_CERT_VERIFY_RESP = 0x7121,
    SSL_EV_WIM_RANDOM_RESP = 0x7134,
    SSL_EV_WIM_TLS_CAPABILITY_RESP = 0x7136,
    SSL_EV_WIM_TLS_CONTEXT_RESP = 0x7138,
    SSL_EV_WIM_TLS_SESS_SET_RESP = 0x713A,
    SSL_EV_WIM_TLS_KEYEXCHKEY_SET_RESP = 0x713C,
    SSL_EV_WIM_TLS_CLIENTKEYEXCH_GET_RESP = 0x713E,
    SSL_EV_WIM_TLS_FINISHED_GET_RESP = 0x7142,
    SSL_EV_WIM_TLS_KEYS_GET_RESP = 0x7144,
    SSL_EV_WIM_TLS_CONTEXT_RELEASE_RESP = 0x7146,
    SSL_EV_WIM_TLS_SESSNONRESUMABLE_SET_RESP = 0x7148,
    // Between the server's own objects.
    SSL_RS_SEND_REQ = 0x6C80,
    SSL_RS_SEND_RESP = 0x6C81,
    SSL_RS_PENDING_KEYS = 0x6C82,
    SSL_RP_RECV_REQ = 0x6C90,
    SSL_RP_PROCESS_REQ = 0x6C91,
    SSL_RP_PENDING_KEYS = 0x6C92,
    SSL_RP_ALERT_IND = 0x6C93,
    SSL_RP_CCSP_IND = 0x6C94,
    SSL_RP_APPL_DATA_IND = 0x6C95,
    SSL_RP_HANDSHAKE_IND = 0x6C96,
    SSL_RP_FAIL_IND = 0x6C97,
    SSL_RP_SET_VERSION = 0x6C98,
    SSL_FC_SEND_REQ = 0x6CA0,
    SSL_FC_SEND_RESP = 0x6CA1,
    SSL_FC_STATUS_NTF = 0x6CA2,
    SSL_HS_MSG_RECV_REQ = 0x6CB0,
    SSL_HS_MSG_RECV_RESP = 0x6CB1,
};

// The queue of a connection an event id belongs in.
enum class SslEventTarget : std::uint8_t {
    none,            // not an id of the server's
    connection,      // the connection's own queue
    flow_control,    // FlowControl
    record_send,     // RecordSend
    record_process,  // RecordProcess
    handshake,       // HandshakeMessageHandler
};
SslEventTarget ssl_event_target(std::uint16_t id);

// SSL statuses of the record layer (the TLS alert numbers where one fits).
constexpr std::uint8_t SSL_ST_INTERNAL = 1;
constexpr std::uint8_t SSL_ST_NO_MEMORY = 2;
constexpr std::uint8_t SSL_ST_BAD_RECORD_MAC = 32;
constexpr std::uint8_t SSL_ST_DECRYPTION_FAILED = 33;
constexpr std::uint8_t SSL_ST_RECORD_OVERFLOW = 34;
constexpr std::uint8_t SSL_ST_DECODE_ERROR = 36;
constexpr std::uint8_t SSL_ST_PROTOCOL_VERSION = 41;
constexpr std::uint8_t SSL_ST_UNEXPECTED_MESSAGE = 49;
constexpr std::uint8_t SSL_ST_INTERNAL_ERROR = 52;

// The state of every machine before its first run.
constexpr std::uint8_t SSL_STATE_NOT_STARTED = 255;

// ---- Records ----

// Content types of the records.
constexpr std::uint8_t SSL_CT_CHANGE_CIPHER_SPEC = 20;
constexpr std::uint8_t SSL_CT_ALERT = 21;
constexpr std::uint8_t SSL_CT_HANDSHAKE = 22;
constexpr std::uint8_t SSL_CT_APPLICATION_DATA = 23;

// SSL_RS_SEND_REQ: one block of one content type to send as records.
struct SslRsSendReq {
    std::uint8_t* data;  // passes to the record sender
    std::uint32_t length;
    std::uint16_t version;
    std::uint8_t content_type;
    std::uint8_t zero;
};
// SSL_RS_SEND_RESP: every record of the request is out (status 0) or one failed.
struct SslRsSendResp {
    std::uint8_t status;
    std::uint8_t content_type;
    std::uint8_t zero;
};
// SSL_RS_PENDING_KEYS and SSL_RP_PENDING_KEYS: the keys the next
// ChangeCipherSpec of that direction makes current.
struct SslPendingKeys {
    CryptolibCipher* cipher;   // the crypto layer's; null for the null cipher
    std::uint8_t* mac_secret;  // a phone memory block holding a copy of the secret
    std::uint32_t secret_length;
    std::uint16_t suite;
};
// SSL_RP_RECV_REQ and SSL_HS_MSG_RECV_REQ: one byte, 0.
struct SslRecvReq {
    std::uint8_t zero;
};
// SSL_RP_PROCESS_REQ: bytes the socket server delivered.
struct SslRpProcessReq {
    std::uint8_t* data;
    std::uint16_t length;
    std::uint8_t zero;
};
// SSL_RP_SET_VERSION.
struct SslRpSetVersion {
    std::uint16_t version;
};
// SSL_RP_ALERT_IND, SSL_RP_CCSP_IND, SSL_RP_APPL_DATA_IND and
// SSL_RP_HANDSHAKE_IND: the content of one record (the block passes on).
struct SslRpContentInd {
    std::uint8_t* data;
    std::uint16_t length;
};
// SSL_RP_FAIL_IND.
struct SslRpFailInd {
    std::uint8_t status;
};
// SSL_FC_SEND_REQ (flags: SSL_FC_BY_REFERENCE, SSL_FC_RETURN_UNSENT).
struct SslFcSendReq {
    WapEventQueue* reply;  // where the SSL_FC_SEND_RESP goes
    std::uint8_t* data;
    std::uint16_t length;
    std::uint8_t socket;   // not read by the flow control
    std::uint8_t flags;
};
constexpr std::uint8_t SSL_FC_BY_REFERENCE = 0x20;
constexpr std::uint8_t SSL_FC_RETURN_UNSENT = 0x40;
// SSL_FC_SEND_RESP.
struct SslFcSendResp {
    std::uint8_t* unsent;  // may be null
    std::uint16_t sent;
    std::uint16_t unsent_length;
    std::uint8_t status;   // an SSL status
    std::uint8_t flags;    // 0x20 and 0x40 of the socket server's answer
};
// SSL_FC_STATUS_NTF: 1 flow control on, 0 off.
struct SslFcStatusNtf {
    std::uint8_t on;
};
// SSL_HS_MSG_RECV_RESP: one handshake message (from its 4-byte header) or
// the content of a ChangeCipherSpec record; the block passes on.
struct SslHsMsgRecvResp {
    std::uint8_t* data;
    std::uint32_t length;
    std::uint8_t status;        // non-zero: the reassembly failed, no data
    std::uint8_t content_type;  // 22 or 20
};

// ---- Events of the server ----

// A new event owning `record` (a phone memory block), whose deletion frees
// what the record still references; null without memory (the record is
// then freed with what it references).
WapEvent* ssl_event_new(std::uint16_t id, void* record);
// The same for a received message (its payload).
WapEvent* ssl_event_new_msg(std::uint16_t id, std::uint8_t* message);
// A new phone memory block of `size` bytes, zeroed, taken without waiting;
// null when none is free.
void* ssl_record_alloc(std::size_t size);
// Frees what the record or message of an event with this id still
// references, clearing each pointer: the socket server's answers with
// referenced data (0x2B16, 0x2B19) and the records of the ids above; other
// ids are left alone (false).
bool ssl_event_data_release(std::uint16_t id, void* data);
// Wipes a secret and frees its block (null ignored).
void ssl_secret_free(std::uint8_t** secret, std::uint32_t length);

// ---- What the companion objects need of their server ----
struct SslServerLinks {
    void* server;                 // the SSL server object: sender of socket requests
    const WapRef* socket_server;  // the object serving resource 0x2B
    // Hands an event to the connection of `socket`, which queues it where
    // ssl_event_target says (an event that finds no connection is deleted).
    void (*route)(void* server, std::uint8_t socket, WapEvent* event);
};
// Routes through the links; deletes the event when nothing can take it.
void ssl_event_route(const SslServerLinks* links, std::uint8_t socket, WapEvent* event);
// Sends a socket request (a payload) from the server object to resource
// 0x2B; frees it when there is no socket server.
void ssl_sckt_request_send(const SslServerLinks* links, std::uint8_t* message);

// ---- Traces of the record layer ----
// Threshold of the state machines and their actions.
constexpr std::uint8_t SSL_TRACE_MACHINE = 3;
// A line with one socket descriptor in it (format with "%d").
void ssl_trace_line(const char* format, int socket = 0);
// "%s (%s) --> %s (%s)" and EVENT_INPUT or EVENT_SAVE.
void ssl_trace_transition(const char* from, const char* to, bool saved);
