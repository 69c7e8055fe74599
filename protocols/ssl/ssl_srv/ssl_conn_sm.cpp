// The connection's state machine: the non-secure phase, the full and the
// resumed handshake with the WIM, the secure session, and the two ways a
// connection ends (during the handshake, during the session), both of which
// always answer the client.
#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ssl_cipher.h"
#include "ssl_hs_msgs.h"
#include "ssl_srv.h"
#include "ssl_wim_req.h"
#include "wim_msg.h"

namespace {

// ---- States ----
enum State : std::uint8_t {
    // The numbers are identifiers, not an order. A full handshake runs 40, 41, 42, 37, 38, 34, 35,
    // 24, 19, then 20 and 22 if those messages come, 18, 14, 15, 13, 8, 9, 11, 12 and ends in 7. A
    // resumed one leaves that path after 34 with 31, 27, 28, 30, 25, 26 and 7. State 23 is
    // inserted when the user must judge the certificate, 16 and 17 or 32 and 33 when a PIN is
    // needed. The endings run 6, 5, 4 in the handshake and 3, 2 in the session.
    S_NULL = 1,
    S_NONSEC = 40,
    S_WAIT_CAPAB = 41,
    S_WAIT_CONTEXT = 42,
    S_WAIT_RANDOM = 37,
    S_WAIT_SERVER_HELLO = 38,
    S_WAIT_SESS_SET = 34,
    S_WAIT_CERTIFICATE = 35,
    S_WAIT_CERT_VERIFY = 24,
    S_WAIT_USER_ACK = 23,
    S_SKE_CR_SHD = 19,
    S_AFTER_SKE = 20,
    S_AFTER_CR = 22,
    S_WAIT_KEY_SET = 18,
    S_WAIT_CKE = 14,
    S_WAIT_PIN = 16,
    S_WAIT_PIN_VERIFY = 17,
    S_WAIT_KEYS = 15,
    S_WAIT_CLIENT_FINISHED = 13,
    S_WAIT_CCSP = 8,
    S_WAIT_FINISHED = 9,
    S_WAIT_SERVER_FINISHED = 11,
    S_WAIT_RELEASE = 12,
    S_R_WAIT_KEYS = 31,
    S_R_WAIT_PIN = 32,
    S_R_WAIT_PIN_VERIFY = 33,
    S_R_WAIT_CCSP = 27,
    S_R_WAIT_FINISHED = 28,
    S_R_WAIT_SERVER_FINISHED = 30,
    S_R_WAIT_CLIENT_FINISHED = 25,
    S_R_WAIT_RELEASE = 26,
    S_SECURE = 7,
    S_HS_WAIT_RS = 6,
    S_HS_WAIT_RELEASE = 5,
    S_HS_WAIT_TERMINATE = 4,
    S_SEC_WAIT_RS = 3,
    S_SEC_WAIT_NONRESUMABLE = 2,
};

// Used for traces alone: the machine branches on the numeric state. `number` may be an empty
// string, which the trace prints as empty brackets.
struct StateName {
    std::uint8_t state;
    const char* name;
    const char* number;
};
// A new state needs a row here as well as an enumerator; without one the machine still works, but
// its transitions are traced as "?".
const StateName kNames[] = {
    {S_NULL, "NULL", "1.0"},
    {S_NONSEC, "Non-sec connection active", "1.1"},
    {S_WAIT_CAPAB, "Waiting capab resp", ""},
    {S_WAIT_CONTEXT, "Waiting WIM context", ""},
    {S_WAIT_RANDOM, "Wait client random", ""},
    {S_WAIT_SERVER_HELLO, "Wait for ServerHello", ""},
    {S_WAIT_SESS_SET, "Wait for set session response", ""},
    {S_WAIT_CERTIFICATE, "Wait for server Certificate", ""},
    {S_WAIT_CERT_VERIFY, "Wait for certificate verification", ""},
    {S_WAIT_USER_ACK, "Wait for user ack req", ""},
    {S_SKE_CR_SHD, "ServerKeyExch, CertRequest and ServerHelloDone", "6.0"},
    {S_AFTER_SKE, "Wait for a handshake msg", ""},
    {S_AFTER_CR, "Wait for a handshake msg", ""},
    {S_WAIT_KEY_SET, "Wait for key set resp", ""},
    {S_WAIT_CKE, "Wait for ClientKeyExchange data", ""},
    {S_WAIT_PIN, "Wait for PIN code", ""},
    {S_WAIT_PIN_VERIFY, "Wait for PIN verification", ""},
    {S_WAIT_KEYS, "Wait for key computation", ""},
    {S_WAIT_CLIENT_FINISHED, "Wait for Finished data", ""},
    {S_WAIT_CCSP, "Wait for CCSP", "9.0"},
    {S_WAIT_FINISHED, "Wait for Finished", ""},
    {S_WAIT_SERVER_FINISHED, "Wait for Finished data", ""},
    {S_WAIT_RELEASE, "Wait for context release resp", ""},
    {S_R_WAIT_KEYS, "Wait for key computation", ""},
    {S_R_WAIT_PIN, "Wait for PIN code", ""},
    {S_R_WAIT_PIN_VERIFY, "Wait for PIN verification", ""},
    {S_R_WAIT_CCSP, "Wait for CCSP (abbr.handshake)", "4.2.0"},
    {S_R_WAIT_FINISHED, "Wait for Finished", ""},
    {S_R_WAIT_SERVER_FINISHED, "Wait for Finished data", ""},
    {S_R_WAIT_CLIENT_FINISHED, "Wait for Finished data", ""},
    {S_R_WAIT_RELEASE, "Wait for context release response", ""},
    {S_SECURE, "Sec session active", ""},
    {S_HS_WAIT_RS, "Wait RS_SEND_RESP", ""},
    {S_HS_WAIT_RELEASE, "Waiting WIM_TLS_CONTEXT_RELEASE_RESP", ""},
    {S_HS_WAIT_TERMINATE, "Waiting SSL_TERMINATE_REQ", ""},
    {S_SEC_WAIT_RS, "Wait RS_SEND_RESP", ""},
    {S_SEC_WAIT_NONRESUMABLE, "Waiting WIM_TLS_SESSNONRESUMABLE_SET_RESP", ""},
};

const StateName& NameOf(std::uint8_t state) {
    // Static because the function returns a reference: the fallback must outlive the call just as
    // the table rows do.
    static const StateName unknown{0, "?", ""};
    for (const StateName& n : kNames)
        if (n.state == state) return n;
    return unknown;
}

// A step name the traces show on the way.
void Step(const char* name) {
    if (wap_trace_level < SSL_TRACE_MACHINE) return;
    wap_trace_indent();
    wap_trace_print("%s\n", name);
}

// Changes the state and runs nothing: the new state sees the next event, not the present one. The
// old name is looked up before the assignment, since the trace prints both.
void Goto(SslConnection* conn, std::uint8_t to) {
    if (wap_trace_level >= SSL_TRACE_MACHINE) {
        const StateName& a = NameOf(conn->state);
        const StateName& b = NameOf(to);
        wap_trace_indent();
        wap_trace_print("%s (%s) --> %s (%s)\n", a.name, a.number, b.name, b.number);
        wap_trace_indent();
        wap_trace_print("%s\n", "EVENT_INPUT");
    }
    conn->state = to;
}

// Two message bytes, high byte first: 0x01 0x2C gives 300.
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
template <class T>
T* GetPtr(const std::uint8_t* p) {
    // A pointer carried inside a byte message is copied out with memcpy, as the bytes carry no
    // promise of alignment or type for a direct read through a cast.
    T* v = nullptr;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void PutPtr(std::uint8_t* p, const void* v) { std::memcpy(p, &v, sizeof v); }

// An event carries either a byte message or a typed record, told apart by WAP_EVENT_DATA_MSG. Msg
// gives null for a record event and Rec gives null for a message event, so a wrong kind is seen as
// a missing payload.
std::uint8_t* Msg(const WapEvent* e) {
    return (e->flags & WAP_EVENT_DATA_MSG) ? static_cast<std::uint8_t*>(e->data) : nullptr;
}
template <class T>
T* Rec(const WapEvent* e) {
    // The cast is unchecked: the caller must have matched the event id to the record type before
    // asking for it.
    return (e->flags & WAP_EVENT_DATA_MSG) ? nullptr : static_cast<T*>(e->data);
}

// True when the client itself asked for the end. Its terminate request then has to be answered
// with a response, where the other reasons lead to a notification or to a handshake answer.
bool IsClosing(std::uint16_t reason) { return reason == SSL_CLOSE_TERMINATE || reason == SSL_CLOSE_TERMINATE_HARD; }
std::uint16_t ReasonOfMode(std::uint8_t mode) { return mode == 0 ? SSL_CLOSE_TERMINATE : SSL_CLOSE_TERMINATE_HARD; }

// ---- Events the machine reads ----
const SslHsMsgRecvResp* HsResp(const WapEvent* e) {
    if (e->id != SSL_HS_MSG_RECV_RESP) return nullptr;
    return Rec<SslHsMsgRecvResp>(e);
}
// A handshake message of type `type` (any type but 0 when type is 0xFF).
bool IsHs(const WapEvent* e, std::uint8_t type = 0xFF) {
    // The length test comes before the first byte is read, because that byte holds the handshake
    // type.
    const SslHsMsgRecvResp* r = HsResp(e);
    if (!r || r->status != 0 || r->content_type != SSL_CT_HANDSHAKE || !r->data || r->length < 1) return false;
    // A HelloRequest is refused even if its own type was asked for. It therefore falls through the
    // waiting states to HandleMessage, which skips it and asks for the next message while the
    // state stays as it was.
    if (r->data[0] == SSL_HS_HELLO_REQUEST) return false;
    return type == 0xFF || r->data[0] == type;
}
bool IsCcs(const WapEvent* e) {
    const SslHsMsgRecvResp* r = HsResp(e);
    return r && r->status == 0 && r->content_type == SSL_CT_CHANGE_CIPHER_SPEC;
}

// ---- Sends to the companions and the client ----
void ToCompanion(SslConnection* conn, std::uint16_t id, void* record) {
    if (WapEvent* e = ssl_event_new(id, record)) SSLServer_conn_send_msg(conn, e);
}

// One request brings one message. A state that waits for a handshake message or a
// change-cipher-spec is therefore entered after one such request; a transition that forgot it
// would leave the handshake waiting for good.
bool AskHandshakeMessage(SslConnection* conn) {
    auto* r = static_cast<SslRecvReq*>(ssl_record_alloc(sizeof(SslRecvReq)));
    if (!r) {
        conn->lastError = SSL_ERR_NO_MEMORY;
        return false;
    }
    ToCompanion(conn, SSL_HS_MSG_RECV_REQ, r);
    return true;
}

// The session's counterpart of AskHandshakeMessage. It is called on entry to the secure state and
// again after application data has been handed to the client, so reading goes on one record at a
// time.
bool AskRecord(SslConnection* conn) {
    auto* r = static_cast<SslRecvReq*>(ssl_record_alloc(sizeof(SslRecvReq)));
    if (!r) {
        conn->lastError = SSL_ERR_NO_MEMORY;
        return false;
    }
    ToCompanion(conn, SSL_RP_RECV_REQ, r);
    return true;
}

// Hands `data` (a phone memory block, which passes) to the record sender.
bool SendRecord(SslConnection* conn, std::uint8_t content_type, std::uint8_t* data, std::uint32_t length) {
    auto* r = static_cast<SslRsSendReq*>(ssl_record_alloc(sizeof(SslRsSendReq)));
    if (!r) {
        // The block is given up on failure too, so callers must not free or reuse `data` after
        // this call, whatever it returns.
        if (data) os_block_dealloc(data);
        conn->lastError = SSL_ERR_NO_MEMORY;
        return false;
    }
    r->data = data;
    r->length = length;
    // The version is read at the time of sending: the ClientHello goes out with the value set at
    // construction, 0x0301, and later records with the one taken from the ServerHello.
    r->version = conn->version;
    r->content_type = content_type;
    ToCompanion(conn, SSL_RS_SEND_REQ, r);
    return true;
}

// The outgoing buffer as one record.
bool SendOutgoing(SslConnection* conn, std::uint8_t content_type) {
    std::uint8_t* data = conn->outgoing.data;
    const std::uint32_t length = conn->outgoing.length;
    // The buffer is emptied before the hand-over, since SendRecord owns the block from then on
    // whether it succeeds or not. Anything that still needs the built message, such as the
    // handshake hash, must run before this call.
    conn->outgoing = SslBuffer{nullptr, 0};
    return SendRecord(conn, content_type, data, length);
}

bool SendCcs(SslConnection* conn) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc_no_wait(1));
    if (!b) {
        conn->lastError = SSL_ERR_NO_MEMORY;
        return false;
    }
    // The change-cipher-spec message is the single byte 1. It is a content type of its own and not
    // a handshake message, so no hash update goes with it.
    b[0] = 1;
    return SendRecord(conn, SSL_CT_CHANGE_CIPHER_SPEC, b, 1);
}

std::uint8_t Status(const SslConnection* conn) { return SSLServer_conn_get_status_code(conn); }
void* Client(SslConnection* conn) { return conn->client.object; }

// Ends the send request in progress: the pending flag and the length are cleared with the answer,
// so a later ending does not answer the same request twice. `accepted` is passed by value, so a
// caller may give conn->sendLength itself.
void SendRespPlain(SslConnection* conn, std::uint8_t status, std::uint16_t accepted) {
    ssl_msg_send_ssl_send_resp(Client(conn), conn->sendTransaction, conn->socket, status, conn->sendFlags, accepted,
                               0, nullptr);
    conn->flags &= static_cast<std::uint16_t>(~SSL_CONN_SEND_PENDING);
    conn->sendLength = 0;
}

// Answers the waiting receive request without data and clears its flag, for failures and endings.
// The transaction and flags must already be those of the request being answered.
void RecvRespEmpty(SslConnection* conn, std::uint8_t status) {
    ssl_msg_send_ssl_recv_resp(Client(conn), conn->receiveTransaction, conn->socket, status, conn->receiveFlags, 0,
                               nullptr);
    conn->flags &= static_cast<std::uint16_t>(~SSL_CONN_RECV_PENDING);
}

// SSL_SEND_RESP from the flow control's answer.
void SendRespFromFc(SslConnection* conn, SslFcSendResp* r) {
    std::uint16_t accepted = 0;
    std::uint16_t unsent_length = 0;
    std::uint8_t* unsent = nullptr;
    // Without returned data a success counts as the whole request and a failure as nothing
    // accepted.
    if (r->status == 0) accepted = conn->sendLength;
    if ((conn->sendFlags & SSL_FLAG_RETURN_UNSENT) && r->unsent && r->unsent_length) {
        // The unsent length is capped at the request's length so that the subtraction cannot go
        // below zero. With 1000 bytes asked and 300 unsent, 700 are accepted; a reported 1200
        // unsent is cut to 1000 and gives 0 accepted.
        unsent_length = r->unsent_length <= conn->sendLength ? r->unsent_length : conn->sendLength;
        accepted = static_cast<std::uint16_t>(conn->sendLength - unsent_length);
        unsent = r->unsent;
    }
    ssl_msg_send_ssl_send_resp(Client(conn), conn->sendTransaction, conn->socket, r->status, conn->sendFlags, accepted,
                               unsent_length, unsent);
    // With the reference flag the client receives the block itself, so the record must let go of
    // it before the event is disposed of. Without the flag the record keeps its block.
    if (unsent && (conn->sendFlags & SSL_FLAG_REFERENCE)) {
        r->unsent = nullptr;  // the client's now
        r->unsent_length = 0;
    }
    conn->flags &= static_cast<std::uint16_t>(~SSL_CONN_SEND_PENDING);
    conn->sendLength = 0;
}

// The data of an SSL_SEND_REQ as a block of our own (taken over or copied);
// null without memory (last error 2) or for no data.
std::uint8_t* TakeSendData(SslConnection* conn, std::uint8_t* m) {
    // In an SSL_SEND_REQ byte 3 holds the flags, bytes 6 and 7 the length, and byte 8 starts
    // either the data or, with the reference flag, a pointer to it.
    const std::uint16_t length = Be16(m + 6);
    if (m[3] & SSL_FLAG_REFERENCE) {
        auto* data = GetPtr<std::uint8_t>(m + 8);
        // Clearing the pointer in the message leaves one owner for the block, which now belongs to
        // the caller.
        PutPtr(m + 8, nullptr);
        return data;
    }
    // An empty request still gets a one-byte block, because null is how callers recognise a
    // failure. The length stays 0, so nothing is copied.
    auto* b = static_cast<std::uint8_t*>(os_block_alloc_no_wait(length ? length : 1));
    if (!b) {
        conn->lastError = SSL_ERR_NO_MEMORY;
        return nullptr;
    }
    std::memcpy(b, m + 8, length);
    return b;
}

// The bytes of an SCKT_RECV_RESP as a block of our own; `length` set; null
// for none or without memory (*no_memory set).
std::uint8_t* TakeSocketData(std::uint8_t* m, std::uint16_t* length, bool* no_memory) {
    *no_memory = false;
    *length = Be16(m + 6);
    // No data and no memory both return null; the two are told apart by *no_memory, which stays
    // false here.
    if (*length == 0) return nullptr;
    // The flags are in byte 4 of this message, one further than in a send request, because byte 3
    // holds the socket status.
    if (m[4] & SSL_FLAG_REFERENCE) {
        auto* data = GetPtr<std::uint8_t>(m + 8);
        PutPtr(m + 8, nullptr);
        // Pointer and length are cleared together, so that the message no longer describes a block
        // it does not own. A caller that needs the length must read it before this call.
        m[6] = m[7] = 0;
        if (!data) *length = 0;
        return data;
    }
    auto* b = static_cast<std::uint8_t*>(os_block_alloc_no_wait(*length));
    if (!b) {
        *no_memory = true;
        *length = 0;
        return nullptr;
    }
    std::memcpy(b, m + 8, *length);
    return b;
}

// Bytes from the socket into the record receiver; false without memory.
bool ToRecordProcess(SslConnection* conn, std::uint8_t* m) {
    std::uint16_t length = 0;
    bool no_memory = false;
    std::uint8_t* data = TakeSocketData(m, &length, &no_memory);
    // The caller sets the last error, as this function only reports the failure. No block exists
    // at this point, so there is nothing to free.
    if (no_memory) return false;
    auto* r = static_cast<SslRpProcessReq*>(ssl_record_alloc(sizeof(SslRpProcessReq)));
    if (!r) {
        // The block was already taken out of the message, so nobody else would free it.
        if (data) os_block_dealloc(data);
        return false;
    }
    r->data = data;
    r->length = length;
    ToCompanion(conn, SSL_RP_PROCESS_REQ, r);
    return true;
}

// ---- Termination ----
void CloseConnection(SslConnection* conn);
// Both endings are cut into numbered steps because they wait for answers in between. Step 1 may
// wait for the alert to be sent, step 2 for the WIM, and step 3 answers the client. Ending calls
// the next step when the awaited answer comes; a step with nothing to wait for calls it directly.
void TerminateHandshake2(SslConnection* conn);
void TerminateHandshake3(SslConnection* conn);
void TerminateSecure2(SslConnection* conn);
void TerminateSecure3(SslConnection* conn);

// The connection is flagged and not freed, because callers up the stack still use it.
// ssl_conn_state_machine sees the flag once the current event is finished and stops reading the
// queue.
void MarkDeleted(SslConnection* conn) {
    Step("delete connection");
    conn->flags |= SSL_CONN_DELETE_ME;
    Goto(conn, S_NULL);
}

void ReleaseSession(SslConnection* conn, std::uint8_t keep) {
    // The pointer is cleared after the release, so the connection gives its reference back once
    // even if two ending steps call this.
    if (!conn->session) return;
    SSLServer_sess_release(conn->session, keep);
    conn->session = nullptr;
}

// Sends the alert for the close reason; true when one went out.
bool SendCloseAlert(SslConnection* conn) {
    // Under flow control an alert would not get out, so a client's terminate skips it. The reason
    // changes from 0x0101 to 0x0102, which later makes TerminateSecure2 mark the session
    // non-resumable, since the peer was not told of the close. Other reasons still try to send
    // their alert.
    if ((conn->flags & SSL_CONN_FLOW_CONTROL_ON) && IsClosing(conn->closeReason)) {
        conn->closeReason = SSL_CLOSE_TERMINATE_HARD;
        return false;
    }
    // Not every reason produces an alert. With false the caller goes straight to its second step
    // and does not wait for a send answer that would not come.
    if (!SSLServer_conn_make_alert_msg_from_close_reason(conn)) return false;
    return SendOutgoing(conn, SSL_CT_ALERT);
}

void TerminateHandshake(SslConnection* conn) {
    Step("Terminating Handshake");
    Step("check if client_hello has been sent");
    // The peer has seen nothing before the ClientHello, so an alert makes sense only after it. The
    // phase is set right after that message is handed to the record sender.
    if (conn->phase == SSL_PHASE_HELLO_SENT) {
        Step("Check if an alert message can send");
        if (SendCloseAlert(conn)) {
            Goto(conn, S_HS_WAIT_RS);
            return;
        }
    }
    TerminateHandshake2(conn);
}

void TerminateHandshake2(SslConnection* conn) {
    Step("Check if WIM TLS Context exists");
    // The context must be given back before the client is answered. With no context, or if the
    // request cannot be sent, waiting would have no end, so the third step runs at once.
    if (conn->wimContext && SSLServer_conn_wim_tls_context_release_req(conn, SSL_WIM_RELEASE_ABANDONED)) {
        Goto(conn, S_HS_WAIT_RELEASE);
        return;
    }
    TerminateHandshake3(conn);
}

void TerminateHandshake3(SslConnection* conn) {
    Step("Sending handshake resp");
    // When the client has already asked to terminate, it is owed two answers: one for the
    // handshake request, with the fixed status 7, and one for the terminate request. After both
    // the connection can go.
    if (IsClosing(conn->closeReason)) {
        ssl_msg_send_ssl_handshake_resp(Client(conn), conn->handshakeTransaction, conn->socket, 7);
        ssl_msg_send_ssl_terminate_resp(Client(conn), conn->terminateTransaction, conn->socket, 0);
        ReleaseSession(conn, 0);
        MarkDeleted(conn);
        return;
    }
    // The client has not asked for an end yet, so it learns of the failure from the handshake
    // answer. The connection then stays until the SSL_TERMINATE_REQ arrives and is answered in
    // Ending.
    ssl_msg_send_ssl_handshake_resp(Client(conn), conn->handshakeTransaction, conn->socket, Status(conn));
    Goto(conn, S_HS_WAIT_TERMINATE);
}

void TerminateSecure(SslConnection* conn) {
    Step("Terminating secure connection");
    Step("Check if an alert message was made");
    // Once an alert is on its way the rest of the ending waits for its send answer, so that the
    // connection is not deleted while the record is still with the sender.
    if (SendCloseAlert(conn)) {
        Goto(conn, S_SEC_WAIT_RS);
        return;
    }
    TerminateSecure2(conn);
}

void TerminateSecure2(SslConnection* conn) {
    Step("Set session non-resumable");
    // Two reasons leave the session resumable: an orderly terminate, and an alert reason with
    // nothing added, 0x0300 + 0, which is the peer's close_notify. Another alert, such as 0x0300 +
    // 40, takes the branch below.
    if (conn->closeReason == SSL_CLOSE_TERMINATE || conn->closeReason == SSL_CLOSE_ALERT) {
        ReleaseSession(conn, 1);
    } else if (conn->session) {
        // The request is made while conn->session is still set, since ReleaseSession clears the
        // pointer. Its result is kept in `sent` because the session is released either way, but
        // waiting makes sense only if a request went out.
        const bool sent = SSLServer_conn_wim_tls_sessnonresumable_req(conn);
        ReleaseSession(conn, 0);
        if (sent) {
            Goto(conn, S_SEC_WAIT_NONRESUMABLE);
            return;
        }
    }
    TerminateSecure3(conn);
}

void TerminateSecure3(SslConnection* conn) {
    Step("Check if SEND_REQ is pending");
    // Open requests are answered before the terminate message, which is the last thing the client
    // hears on this connection.
    if (conn->flags & SSL_CONN_SEND_PENDING) SendRespPlain(conn, Status(conn), 0);
    Step("Check if RECV_REQ is pending");
    if (conn->flags & SSL_CONN_RECV_PENDING) RecvRespEmpty(conn, Status(conn));
    Step("Send terminate ntf or resp");
    // A client that asked for the end gets a response with its own transaction; otherwise the end
    // is news to it and goes out as a notification with transaction 0.
    if (IsClosing(conn->closeReason)) {
        ssl_msg_send_ssl_terminate_resp(Client(conn), conn->terminateTransaction, conn->socket, 0);
    } else {
        ssl_msg_send_ssl_terminate_ntf(Client(conn), 0, conn->socket, Status(conn));
    }
    MarkDeleted(conn);
}

void CloseConnection(SslConnection* conn) {
    Step("Closing connection");
    // The phase, not the state, picks the ending. A handshake that fails in its very first step,
    // while the state is still S_NONSEC, thus takes the handshake ending and gets its handshake
    // answer.
    if (conn->phase == SSL_PHASE_SECURE) TerminateSecure(conn);
    else TerminateHandshake(conn);
}

// The ending sets the next state itself, so a caller must return right after this. A Goto that
// followed would overwrite the ending state and the awaited answer would be lost.
void Fail(SslConnection* conn, std::uint16_t reason) {
    conn->closeReason = reason;
    CloseConnection(conn);
}
// The error goes into the low byte: SSL_ERR_DECRYPT, 39, gives 0x0600 + 0x27 = 0x0627.
void FailError(SslConnection* conn, std::uint8_t e) { Fail(conn, static_cast<std::uint16_t>(SSL_CLOSE_ERROR + e)); }
// A step may fail without having set a last error; it then counts as internal error 1, reason
// 0x0601.
void FailLast(SslConnection* conn) { FailError(conn, conn->lastError ? conn->lastError : SSL_ERR_INTERNAL); }
void FailWim(SslConnection* conn, std::uint8_t s) {
    // Kept apart from the close reason, which holds the same status in its low byte: status 5
    // gives 0x0405.
    conn->lastWimStatus = s;
    Fail(conn, static_cast<std::uint16_t>(SSL_CLOSE_WIM + s));
}

// ---- Steps shared by several transitions ----

void HandshakeDone(SslConnection* conn) {
    Step("Handshake done");
    // Built before the handshake parameters are released, as it is made from the connection. If
    // this fails the phase is not yet secure, so the failure still reaches the client as a
    // handshake answer.
    std::uint8_t* m = ssl_conn_handshake_resp_ok_build(conn, Status(conn));
    if (!m) {
        FailLast(conn);
        return;
    }
    SSLServer_conn_release_handshake_params(conn);
    // With no client left to address, the built message has no taker and is freed here.
    if (void* client = Client(conn)) {
        ConnLayer_SendWithResource(client, ssl_event_owner.server, SSL_RESOURCE, m);
    } else {
        CM_KMFMes_Free(m);
    }
    // From here on a failure takes the secure ending. The client already has its handshake answer,
    // so a failing AskRecord right below must end in a terminate notification and not in a second
    // handshake answer.
    conn->phase = SSL_PHASE_SECURE;
    if (!AskRecord(conn)) {
        FailLast(conn);
        return;
    }
    Goto(conn, S_SECURE);
}

// The client's orderly or hard terminate in the non-secure phase.
void TerminateNonSecure(SslConnection* conn, const std::uint8_t* m) {
    conn->closeReason = ReasonOfMode(m[3]);
    conn->terminateTransaction = m[0];
    // No alert and no WIM step is needed outside a secure session, so this ending finishes within
    // one event: open send and receive requests first, then the terminate response.
    if (conn->flags & SSL_CONN_SEND_PENDING) SendRespPlain(conn, Status(conn), 0);
    if (conn->flags & SSL_CONN_RECV_PENDING) RecvRespEmpty(conn, Status(conn));
    ssl_msg_send_ssl_terminate_resp(Client(conn), conn->terminateTransaction, conn->socket, 0);
    Step("Delete connection");
    MarkDeleted(conn);
}

// What the PIN notification needs: with a user-interaction address a kind-2
// notification; without one the handshake closes.
void AskPin(SslConnection* conn, std::uint8_t* wim_resp, std::uint8_t next) {
    Step("check if user interaction is suppressed");
    // An address of 0 means that nobody can be asked for the PIN. The handshake then closes as if
    // the PIN had been declined, reason 0x0103.
    if (!conn->userInteraction) {
        Step("closing handshake");
        Fail(conn, SSL_CLOSE_PIN_DECLINED);
        return;
    }
    if (!SSLServer_conn_ssl_user_interaction_needed_ntf(conn, SSL_UI_KIND_PIN, wim_resp)) {
        FailLast(conn);
        return;
    }
    Goto(conn, next);
}

// SSL_USER_INTERACTION_RESULT_REQ with the PIN.
void PinAnswer(SslConnection* conn, std::uint8_t* m, std::uint8_t next) {
    // Stored before the answer is checked. On a continue the response to this request is held back
    // until the WIM has judged the PIN, and PinVerified sends it then.
    conn->interactionTransaction = m[0];
    if (ssl_ui_result_req_answer(m) != SSL_UI_ANSWER_CONTINUE) {
        Step("closing handshake");
        Fail(conn, SSL_CLOSE_PIN_DECLINED);
        return;
    }
    if (!SSLServer_conn_wim_verify_pin_req(conn, m)) {
        FailLast(conn);
        return;
    }
    Goto(conn, next);
}

void GetClientKeyExchange(SslConnection* conn) {
    Step("Get ClientKeyExch data from WIM");
    // Reached twice when a PIN is needed: after the key is set, and again after the PIN is
    // verified, because the first request was turned down with status 4 and has to be repeated.
    if (!SSLServer_conn_wim_tls_clientkeyexch_get_req(conn)) {
        FailLast(conn);
        return;
    }
    Goto(conn, S_WAIT_CKE);
}

void ResumedKeys(SslConnection* conn) {
    Step("Key computation (abbr.handshake)");
    // The resumed handshake has no ClientKeyExchange, so this is where the WIM may ask for the
    // PIN. After a verified PIN the same request is made again.
    if (!SSLServer_conn_wim_tls_keys_get_req(conn)) {
        FailLast(conn);
        return;
    }
    Goto(conn, S_R_WAIT_KEYS);
}

// WIM_VERIFY_PIN_RESP (both handshakes).
void PinVerified(SslConnection* conn, std::uint8_t s, bool resumed) {
    // The status is stored before the result response goes out, and the user hears the outcome
    // before the handshake moves on or closes. Status 0 repeats the request that needed the PIN.
    // Status 2 returns to the PIN state without a new notification, to wait for another attempt.
    // Any other status closes.
    conn->lastWimStatus = s;
    SSLServer_conn_ssl_user_interaction_result_resp(conn);
    switch (s) {
        case 0:
            if (resumed) ResumedKeys(conn);
            else GetClientKeyExchange(conn);
            return;
        case 2: Goto(conn, resumed ? S_R_WAIT_PIN : S_WAIT_PIN); return;
        default: FailWim(conn, s); return;
    }
}

void HashAndProcess(SslConnection* conn, const WapEvent* e, std::uint8_t (*process)(SslConnection*, const WapEvent*),
                    std::uint8_t next) {
    // The hash takes the messages in the order they are received, so the update comes before the
    // processing and before the next message is asked for. `process` returns 0 for success or an
    // error code for the close reason.
    SSLServer_conn_update_incomplete_hash(conn, e);
    if (const std::uint8_t err = process(conn, e)) {
        FailError(conn, err);
        return;
    }
    if (!AskHandshakeMessage(conn)) {
        FailLast(conn);
        return;
    }
    Goto(conn, next);
}

void ServerHelloDone(SslConnection* conn, const WapEvent* e) {
    Step("Check message type (server_hello)");
    SSLServer_conn_update_incomplete_hash(conn, e);
    Step("Set key exchange key for WIM");
    Step("check if key length is OK");
    // The key is checked before it goes to the WIM, so one of a refused length ends the handshake
    // without being set. No further handshake message is requested after this one, since it is the
    // client's turn to send.
    if (const std::uint8_t err = SSLServer_conn_check_key_exch_key_length(conn)) {
        FailError(conn, err);
        return;
    }
    if (!SSLServer_conn_wim_tls_keyexchkey_set_req(conn)) {
        FailLast(conn);
        return;
    }
    Goto(conn, S_WAIT_KEY_SET);
}

// ---- The states ----
enum class Taken { no, yes, kept };

Taken NonSecure(SslConnection* conn, WapEvent* e) {
    std::uint8_t* m = Msg(e);
    switch (e->id) {
        case SSL_EV_SEND_REQ: {
            Step("OK to send FC_SEND_REQ ?");
            // Transaction, flags and length are stored before memory is requested, because the
            // failure answer below is built from them.
            conn->sendTransaction = m[0];
            conn->sendFlags = m[3];
            conn->flags |= SSL_CONN_SEND_PENDING;
            conn->sendLength = Be16(m + 6);
            std::uint8_t* data = TakeSendData(conn, m);
            auto* r = data ? static_cast<SslFcSendReq*>(ssl_record_alloc(sizeof(SslFcSendReq))) : nullptr;
            // Running out of memory costs the client this request but not the connection; the
            // secure state, by contrast, closes after the same failure. A block already taken is
            // freed when only the record could not be allocated.
            if (!r) {
                if (data) os_block_dealloc(data);
                SendRespPlain(conn, SSL_ERR_NO_MEMORY, 0);
                return Taken::yes;
            }
            // The answer comes back through the connection's own queue as SSL_FC_SEND_RESP, and
            // the send request stays pending until then.
            r->reply = &conn->queue;
            r->data = data;
            r->length = conn->sendLength;
            r->socket = conn->socket;
            // Only the two bits the flow control knows are passed on; the full flags stay in
            // conn->sendFlags for the answer to the client.
            r->flags = static_cast<std::uint8_t>(conn->sendFlags & (SSL_FC_BY_REFERENCE | SSL_FC_RETURN_UNSENT));
            ToCompanion(conn, SSL_FC_SEND_REQ, r);
            return Taken::yes;
        }
        case SSL_FC_SEND_RESP:
            if (auto* r = Rec<SslFcSendResp>(e)) SendRespFromFc(conn, r);
            return Taken::yes;
        case SSL_EV_RECV_REQ:
            conn->receiveTransaction = m[0];
            conn->receiveFlags = m[3];
            conn->flags |= SSL_CONN_RECV_PENDING;
            // If the request cannot be passed to the socket server no answer would come back, so
            // the client gets an empty one at once.
            if (!SSLServer_conn_sckt_recv_req(conn, m)) RecvRespEmpty(conn, SSL_ERR_NO_MEMORY);
            return Taken::yes;
        case SSL_EV_SCKT_RECV_RESP: {
            // The socket's answer settles the waiting request, so the flag goes before the
            // response is sent. If the data cannot be copied, TakeSocketData has set the length to
            // 0 and the mapped socket status gives way to the memory error.
            conn->flags &= static_cast<std::uint16_t>(~SSL_CONN_RECV_PENDING);
            conn->socketStatus = m[3];
            std::uint8_t status = SSLServer_conn_map_sckt_status_to_ssl(m[3]);
            std::uint16_t length = 0;
            bool no_memory = false;
            std::uint8_t* data = TakeSocketData(m, &length, &no_memory);
            if (no_memory) status = SSL_ERR_NO_MEMORY;
            ssl_msg_send_ssl_recv_resp(Client(conn), conn->receiveTransaction, conn->socket, status,
                                       conn->receiveFlags, length, data);
            return Taken::yes;
        }
        case SSL_EV_TERMINATE_REQ: TerminateNonSecure(conn, m); return Taken::yes;
        case SSL_EV_HANDSHAKE_REQ:
            Step("Handshake requested");
            // The parameters come first, and if they fail the WIM is not asked. A failure here
            // takes the handshake ending, since the phase is not secure.
            if (!SSLServer_conn_init_handshake_params(conn, e) || !SSLServer_conn_wim_tls_capability_req(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_CAPAB);
            return Taken::yes;
        default: return Taken::no;
    }
}

// A WIM answer of `id`: its status, or false when the event is another.
bool WimAnswer(const WapEvent* e, std::uint16_t id, std::uint8_t* s) {
    // *s is written only when the function returns true. A false makes the states return
    // Taken::no, which sends the event on to Common instead of having it wait for this state.
    if (e->id != id || !Msg(e)) return false;
    *s = SSLServer_conn_check_wim_status(e);
    return true;
}

// Each case waits for particular events and hands any other to Common through Taken::no. A case
// that fails has already started the ending, which is why it reports the event as taken and
// returns without a Goto of its own.
Taken Handshake(SslConnection* conn, WapEvent* e) {
    std::uint8_t* m = Msg(e);
    std::uint8_t s = 0;
    switch (conn->state) {
        case S_WAIT_CAPAB:
            if (!WimAnswer(e, SSL_EV_WIM_TLS_CAPABILITY_RESP, &s)) return Taken::no;
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            if (!SSLServer_conn_save_wim_tls_capability(conn, m)) {
                FailLast(conn);
                return Taken::yes;
            }
            // Invalid sessions are removed before the lookup, so the lookup cannot pick one of
            // them. Its result in conn->session is the session whose identifier is compared with
            // the ServerHello's later.
            SSLServer_conn_remove_invalid_sessions(conn);
            SSLServer_conn_lookup_resumable_session(conn);
            if (!SSLServer_conn_wim_tls_context_req(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_CONTEXT);
            return Taken::yes;
        case S_WAIT_CONTEXT:
            if (!WimAnswer(e, SSL_EV_WIM_TLS_CONTEXT_RESP, &s)) return Taken::no;
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            // A non-zero context must be given back from now on, at the end of the handshake or by
            // TerminateHandshake2 on failure.
            conn->wimContext = ssl_wim_context_resp_context(m);
            Step("Get client random");
            if (!SSLServer_conn_wim_random_req(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_RANDOM);
            return Taken::yes;
        case S_WAIT_RANDOM: {
            if (!WimAnswer(e, SSL_EV_WIM_RANDOM_RESP, &s)) return Taken::no;
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            // A buffer already present is used again, so it is not lost by a second allocation.
            if (!conn->clientRandom) conn->clientRandom = static_cast<std::uint8_t*>(os_block_alloc_no_wait(32));
            if (!conn->clientRandom) {
                FailError(conn, SSL_ERR_NO_MEMORY);
                return Taken::yes;
            }
            std::memcpy(conn->clientRandom, ssl_wim_random_resp_random(m), 32);
            if (const std::uint8_t err = SSLServer_conn_make_client_hello_msg(conn)) {
                FailError(conn, err);
                return Taken::yes;
            }
            // A null event stands for a message of our own. The update sits between building and
            // sending, because SendOutgoing gives the outgoing buffer away.
            SSLServer_conn_update_incomplete_hash(conn, nullptr);
            if (!SendOutgoing(conn, SSL_CT_HANDSHAKE)) {
                FailLast(conn);
                return Taken::yes;
            }
            // Set only after the send succeeded: from this line on a failure owes the peer an
            // alert.
            conn->phase = SSL_PHASE_HELLO_SENT;
            if (!AskHandshakeMessage(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_SERVER_HELLO);
            return Taken::yes;
        }
        case S_WAIT_SERVER_HELLO: {
            Step("Check handshake type");
            if (!IsHs(e, SSL_HS_SERVER_HELLO)) return Taken::no;
            SSLServer_conn_update_incomplete_hash(conn, e);
            if (const std::uint8_t err = SSLServer_conn_process_server_hello_msg(conn, e)) {
                FailError(conn, err);
                return Taken::yes;
            }
            if (auto* v = static_cast<SslRpSetVersion*>(ssl_record_alloc(sizeof(SslRpSetVersion)))) {
                v->version = conn->version;
                ToCompanion(conn, SSL_RP_SET_VERSION, v);
            }
            Step("Decide abbreviated handshake or full");
            SslSession* found = conn->session;
            // Resumption needs the server to return exactly the identifier of the session found. A
            // length of 0 is refused first, since two empty identifiers would compare as equal
            // over zero bytes. A 32-byte identifier returned unchanged resumes; a different or
            // empty one leads to a full handshake.
            if (found && found->sessionIdLength && found->sessionIdLength == conn->sessionIdLength &&
                conn->sessionId && std::memcmp(found->sessionId, conn->sessionId, conn->sessionIdLength) == 0) {
                Step("Additional params check for abbrev handshake");
                // The same identifier is not enough: the other parameters are checked too, and a
                // mismatch ends the handshake instead of falling back to a full one.
                if (const std::uint8_t err = SSLServer_conn_check_abbrev_handshake_params(conn)) {
                    FailError(conn, err);
                    return Taken::yes;
                }
                conn->flags |= SSL_CONN_RESUMED;
            } else {
                // The session found earlier was declined by the server, so this reference is
                // dropped before a new record takes its place in conn->session.
                ReleaseSession(conn, 0);
                Step("Create new session record");
                if (!SSLServer_conn_create_new_session(conn)) {
                    FailLast(conn);
                    return Taken::yes;
                }
            }
            Step("Set session to WIM");
            if (!SSLServer_conn_wim_tls_sess_set_req(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_SESS_SET);
            return Taken::yes;
        }
        case S_WAIT_SESS_SET:
            if (!WimAnswer(e, SSL_EV_WIM_TLS_SESS_SET_RESP, &s)) return Taken::no;
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            // The handle belongs to the session and not to the connection, so that it is still
            // known when a later connection resumes the session.
            if (conn->session) conn->session->wimSession = ssl_wim_sess_set_resp_session(m);
            Step("Check resumed handshake");
            // A resumed handshake has no certificate or key exchange messages and goes straight to
            // the keys. The server's next message is requested once these are set, in
            // S_R_WAIT_KEYS.
            if (conn->flags & SSL_CONN_RESUMED) {
                ResumedKeys(conn);
                return Taken::yes;
            }
            if (!AskHandshakeMessage(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_CERTIFICATE);
            return Taken::yes;
        case S_WAIT_CERTIFICATE:
            if (!IsHs(e, SSL_HS_CERTIFICATE)) return Taken::no;
            SSLServer_conn_update_incomplete_hash(conn, e);
            if (const std::uint8_t err = SSLServer_conn_process_certificate_msg(conn, e)) {
                FailError(conn, err);
                return Taken::yes;
            }
            Step("Certificate verification");
            if (!SSLServer_conn_wim_cert_verify_req(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_CERT_VERIFY);
            return Taken::yes;
        case S_WAIT_CERT_VERIFY:
            if (!WimAnswer(e, SSL_EV_WIM_CERT_VERIFY_RESP, &s)) return Taken::no;
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            conn->lastWimStatus = 0;
            // There are two results here: `s` tells whether the WIM could do the check, while
            // certificateStatus, filled by this call, tells what the check found. A completed
            // check can still report a bad certificate.
            if (!SSLServer_conn_save_cert_verify_result(conn, m)) {
                FailLast(conn);
                return Taken::yes;
            }
            if (conn->certificateStatus == 0) {
                if (!AskHandshakeMessage(conn)) {
                    FailLast(conn);
                    return Taken::yes;
                }
                Goto(conn, S_SKE_CR_SHD);
                return Taken::yes;
            }
            Step("Invalid server cert (ask from the user)");
            // Without a user-interaction address nobody can accept the certificate, so it counts
            // as rejected, reason 0x022A.
            if (!conn->userInteraction) {
                Fail(conn, SSL_CLOSE_CERTIFICATE_REJECTED);
                return Taken::yes;
            }
            if (!SSLServer_conn_ssl_user_interaction_needed_ntf(conn, SSL_UI_KIND_CERTIFICATE, nullptr)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_USER_ACK);
            return Taken::yes;
        case S_WAIT_USER_ACK:
            if (e->id != SSL_EV_USER_INTERACTION_RESULT_REQ || !m) return Taken::no;
            conn->interactionTransaction = m[0];
            // The response goes out before the answer is looked at, unlike the PIN case, because
            // nothing further has to be checked before the client can be answered.
            SSLServer_conn_ssl_user_interaction_result_resp(conn);
            if (ssl_ui_result_req_answer(m) != SSL_UI_ANSWER_CONTINUE) {
                Fail(conn, SSL_CLOSE_CERTIFICATE_REJECTED);
                return Taken::yes;
            }
            // The user's acceptance lets the handshake go on; the status
            // stays, so that the client sees the session as not fully
            // verified.
            if (!AskHandshakeMessage(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_SKE_CR_SHD);
            return Taken::yes;
        case S_SKE_CR_SHD:
        case S_AFTER_SKE:
        case S_AFTER_CR:
            Step("Check message type");
            // The state keeps the order of the optional messages. ServerKeyExchange is taken in
            // state 19 alone, CertificateRequest in 19 or 20, and ServerHelloDone in all three. A
            // second ServerKeyExchange in state 20 matches no branch and ends as an unexpected
            // message, reason 0x020A.
            if (conn->state == S_SKE_CR_SHD && IsHs(e, SSL_HS_SERVER_KEY_EXCHANGE)) {
                HashAndProcess(conn, e, SSLServer_conn_process_server_key_exch_msg, S_AFTER_SKE);
                return Taken::yes;
            }
            if (conn->state != S_AFTER_CR && IsHs(e, SSL_HS_CERTIFICATE_REQUEST)) {
                // Remembered until the key is set in the WIM, because the reply may be sent only
                // after ServerHelloDone and has to go before the ClientKeyExchange.
                conn->flags |= SSL_CONN_CERT_REQUEST;
                HashAndProcess(conn, e, SSLServer_conn_process_cert_req_msg, S_AFTER_CR);
                return Taken::yes;
            }
            if (IsHs(e, SSL_HS_SERVER_HELLO_DONE)) {
                ServerHelloDone(conn, e);
                return Taken::yes;
            }
            return Taken::no;
        case S_WAIT_KEY_SET:
            if (!WimAnswer(e, SSL_EV_WIM_TLS_KEYEXCHKEY_SET_RESP, &s)) return Taken::no;
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            Step("Check if CertificateRequest has been received");
            if (conn->flags & SSL_CONN_CERT_REQUEST) {
                Step("Send empty cert or no cert alert");
                Step("Check version");
                bool sent = false;
                // No client certificate is offered, and the two protocols say so differently. TLS
                // 1.0 sends an empty Certificate message, which is part of the handshake hash. SSL
                // 3.0 sends a two-byte warning alert, which is not a handshake message and is left
                // out of the hash.
                if (conn->version == SSL_PROTOCOL_TLS10) {
                    if (const std::uint8_t err = SSLServer_conn_make_certificate_msg(conn)) {
                        FailError(conn, err);
                        return Taken::yes;
                    }
                    SSLServer_conn_update_incomplete_hash(conn, nullptr);
                    sent = SendOutgoing(conn, SSL_CT_HANDSHAKE);
                } else if (auto* b = static_cast<std::uint8_t*>(os_block_alloc_no_wait(2))) {
                    b[0] = SSL_ALERT_WARNING;
                    b[1] = SSL_ALERT_NO_CERTIFICATE;
                    sent = SendRecord(conn, SSL_CT_ALERT, b, 2);
                } else {
                    conn->lastError = SSL_ERR_NO_MEMORY;
                }
                if (!sent) {
                    FailLast(conn);
                    return Taken::yes;
                }
                conn->flags &= static_cast<std::uint16_t>(~SSL_CONN_CERT_REQUEST);
            }
            GetClientKeyExchange(conn);
            return Taken::yes;
        case S_WAIT_CKE:
            if (!WimAnswer(e, SSL_EV_WIM_TLS_CLIENTKEYEXCH_GET_RESP, &s)) return Taken::no;
            // Status 4 is not a failure: the WIM needs the PIN first. After it is verified,
            // GetClientKeyExchange repeats the request and this state is entered again.
            if (s == 4) {
                AskPin(conn, m, S_WAIT_PIN);
                return Taken::yes;
            }
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            if (const std::uint8_t err =
                    SSLServer_conn_make_client_key_exchange_msg(conn, reinterpret_cast<WimTlsClientKeyExchGetResp*>(m))) {
                FailError(conn, err);
                return Taken::yes;
            }
            SSLServer_conn_update_incomplete_hash(conn, nullptr);
            // The order matters: the ClientKeyExchange must be with the record sender before the
            // change-cipher-spec that follows the keys. If the send fails, the keys are not
            // requested.
            if (!SendOutgoing(conn, SSL_CT_HANDSHAKE) || !SSLServer_conn_wim_tls_keys_get_req(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_KEYS);
            return Taken::yes;
        case S_WAIT_PIN:
        case S_R_WAIT_PIN:
            if (e->id != SSL_EV_USER_INTERACTION_RESULT_REQ || !m) return Taken::no;
            PinAnswer(conn, m, conn->state == S_WAIT_PIN ? S_WAIT_PIN_VERIFY : S_R_WAIT_PIN_VERIFY);
            return Taken::yes;
        case S_WAIT_PIN_VERIFY:
        case S_R_WAIT_PIN_VERIFY:
            if (!WimAnswer(e, SSL_EV_WIM_VERIFY_PIN_RESP, &s)) return Taken::no;
            PinVerified(conn, s, conn->state == S_R_WAIT_PIN_VERIFY);
            return Taken::yes;
        case S_WAIT_KEYS:
            if (!WimAnswer(e, SSL_EV_WIM_TLS_KEYS_GET_RESP, &s)) return Taken::no;
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            // The keys are only pending here. They must be in place before SendCcs, because the
            // change-cipher-spec announces that the records after it use them.
            if (const std::uint8_t err = SSLServer_conn_set_pending_keys(conn, reinterpret_cast<WimTlsKeysGetResp*>(m))) {
                FailError(conn, err);
                return Taken::yes;
            }
            Step("Check if client auth");
            Step("Send CCSP");
            // The 1 asks for the client's verify data, a 0 elsewhere for the server's. The hash at
            // this point covers the handshake up to the ClientKeyExchange.
            if (!SendCcs(conn) || !SSLServer_conn_tls_finished_get_req(conn, 1)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_CLIENT_FINISHED);
            return Taken::yes;
        case S_WAIT_CLIENT_FINISHED:
            if (!WimAnswer(e, SSL_EV_WIM_TLS_FINISHED_GET_RESP, &s)) return Taken::no;
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            if (const std::uint8_t err = SSLServer_conn_make_finished_msg(conn, reinterpret_cast<WimTlsDataResp*>(m))) {
                FailError(conn, err);
                return Taken::yes;
            }
            // The server's Finished covers the client's in a full handshake, so this message
            // enters the hash before the server's verify data is requested in S_WAIT_FINISHED.
            SSLServer_conn_update_incomplete_hash(conn, nullptr);
            if (!SendOutgoing(conn, SSL_CT_HANDSHAKE) || !AskHandshakeMessage(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_WAIT_CCSP);
            return Taken::yes;
        case S_WAIT_CCSP:
        case S_R_WAIT_CCSP:
            if (!IsCcs(e)) return Taken::no;
            Step("check CCSP message validity");
            if (const std::uint8_t err = SSLServer_conn_process_ccsp_msg(conn, e)) {
                FailError(conn, err);
                return Taken::yes;
            }
            if (!AskHandshakeMessage(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            // The current state tells which of the two handshakes is running and so picks the
            // matching Finished state.
            Goto(conn, conn->state == S_WAIT_CCSP ? S_WAIT_FINISHED : S_R_WAIT_FINISHED);
            return Taken::yes;
        case S_WAIT_FINISHED:
        case S_R_WAIT_FINISHED: {
            Step("Check msg type");
            if (!IsHs(e, SSL_HS_FINISHED)) return Taken::no;
            const bool resumed = conn->state == S_R_WAIT_FINISHED;
            // The expected data is over the handshake up to the server's
            // Finished; in a resumed handshake the client's Finished then
            // covers it too.
            if (!SSLServer_conn_tls_finished_get_req(conn, 0)) {
                FailLast(conn);
                return Taken::yes;
            }
            // Adding the message before the request above would make the expected data cover the
            // very message that carries it, and the comparison would fail. In a full handshake
            // nothing is computed after this message, so it is left out of the hash.
            if (resumed) SSLServer_conn_update_incomplete_hash(conn, e);
            // This stores the received verify data; the comparison waits for the WIM's answer in
            // the next state.
            if (const std::uint8_t err = SSLServer_conn_process_finished_msg(conn, e)) {
                FailError(conn, err);
                return Taken::yes;
            }
            Goto(conn, resumed ? S_R_WAIT_SERVER_FINISHED : S_WAIT_SERVER_FINISHED);
            return Taken::yes;
        }
        case S_WAIT_SERVER_FINISHED:
        case S_R_WAIT_SERVER_FINISHED: {
            if (!WimAnswer(e, SSL_EV_WIM_TLS_FINISHED_GET_RESP, &s)) return Taken::no;
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            if (const std::uint8_t err = SSLServer_conn_compare_finished(conn, reinterpret_cast<WimTlsDataResp*>(m))) {
                FailError(conn, err);
                return Taken::yes;
            }
            // In a full handshake the client's Finished has already gone out, so a match completes
            // it. In a resumed one the server finishes first, and the client's change-cipher-spec
            // and Finished are still to be sent.
            if (conn->state == S_WAIT_SERVER_FINISHED) {
                if (!SSLServer_conn_wim_tls_context_release_req(conn, SSL_WIM_RELEASE_DONE)) {
                    FailLast(conn);
                    return Taken::yes;
                }
                Goto(conn, S_WAIT_RELEASE);
                return Taken::yes;
            }
            Step("Send CCSP (abbr.handshake)");
            if (!SendCcs(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Step("check status (digest ops)");
            if (!SSLServer_conn_tls_finished_get_req(conn, 1)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_R_WAIT_CLIENT_FINISHED);
            return Taken::yes;
        }
        case S_R_WAIT_CLIENT_FINISHED:
            if (!WimAnswer(e, SSL_EV_WIM_TLS_FINISHED_GET_RESP, &s)) return Taken::no;
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            if (const std::uint8_t err = SSLServer_conn_make_finished_msg(conn, reinterpret_cast<WimTlsDataResp*>(m))) {
                FailError(conn, err);
                return Taken::yes;
            }
            // No hash update comes before this send, as no later message covers the client's
            // Finished here. Nothing more is asked of the peer either, because this is the last
            // handshake message.
            if (!SendOutgoing(conn, SSL_CT_HANDSHAKE) ||
                !SSLServer_conn_wim_tls_context_release_req(conn, SSL_WIM_RELEASE_DONE)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_R_WAIT_RELEASE);
            return Taken::yes;
        case S_R_WAIT_KEYS:
            if (!WimAnswer(e, SSL_EV_WIM_TLS_KEYS_GET_RESP, &s)) return Taken::no;
            if (s == 4) {
                AskPin(conn, m, S_R_WAIT_PIN);
                return Taken::yes;
            }
            if (s) {
                FailWim(conn, s);
                return Taken::yes;
            }
            if (const std::uint8_t err = SSLServer_conn_set_pending_keys(conn, reinterpret_cast<WimTlsKeysGetResp*>(m))) {
                FailError(conn, err);
                return Taken::yes;
            }
            // The server's change-cipher-spec is requested only once the keys are pending, since
            // the records after it are protected with them.
            if (!AskHandshakeMessage(conn)) {
                FailLast(conn);
                return Taken::yes;
            }
            Goto(conn, S_R_WAIT_CCSP);
            return Taken::yes;
        case S_WAIT_RELEASE:
        case S_R_WAIT_RELEASE:
            if (!WimAnswer(e, SSL_EV_WIM_TLS_CONTEXT_RELEASE_RESP, &s)) return Taken::no;
            // Cleared first, so that an ending started from HandshakeDone does not release the
            // context a second time.
            conn->wimContext = 0;
            HandshakeDone(conn);
            return Taken::yes;
        default: return Taken::no;
    }
}

// The peer's orderly close (its close_notify, or the end of the socket)
// in the session: application data that came before it is the client's
// first. While some waits for the client, or the client is reading an
// answer (data came since its last send) with no receive request waiting,
// the close is held (the first one; a later one is dropped) and taken once
// a receive request finds nothing more to read, which it then answers as
// the end of the data. A close at any other time ends the session at once.
Taken HoldClose(SslConnection* conn, WapEvent* e) {
    // Example: a record went to a waiting receive request, which cleared the pending flag, and the
    // client has sent nothing since. A close that arrives now is held. Had the client already sent
    // its next receive request, the close would end the session at once and answer that request.
    const bool reading = conn->dataSinceSend && !(conn->flags & SSL_CONN_RECV_PENDING);
    if (!conn->savedApplicationData && !reading) return Taken::no;
    if (conn->heldClose) return Taken::yes;
    Step("Peer closed: held for the client's next receive");
    conn->heldClose = e;
    // The event now belongs to conn->heldClose, and `kept` stops the main loop from disposing of
    // it.
    return Taken::kept;
}

Taken Secure(SslConnection* conn, WapEvent* e) {
    std::uint8_t* m = Msg(e);
    switch (e->id) {
        case SSL_RS_SEND_RESP: {
            auto* r = Rec<SslRsSendResp>(e);
            // A failed send and the answers for handshake or alert records are left to
            // HandleMessage. It closes on an error and ignores the successes.
            if (!r || r->status != 0 || r->content_type != SSL_CT_APPLICATION_DATA) return Taken::no;
            SendRespPlain(conn, 0, conn->sendLength);
            return Taken::yes;
        }
        case SSL_EV_SEND_REQ: {
            Step("check status");
            // A new request means that the client has finished with the previous answer. A close
            // arriving before newer data is then no longer held on account of that answer.
            conn->dataSinceSend = 0;
            conn->sendTransaction = m[0];
            conn->sendFlags = m[3];
            conn->flags |= SSL_CONN_SEND_PENDING;
            conn->sendLength = Be16(m + 6);
            std::uint8_t* data = TakeSendData(conn, m);
            if (!data) {
                if (!conn->lastError) conn->lastError = SSL_ERR_NO_MEMORY;
                SendRespPlain(conn, conn->lastError, 0);
                // The client gets two messages: first the answer to this send, which clears its
                // pending flag, then whatever the ending sends. Without the first, the ending
                // would have to answer the send itself.
                FailError(conn, SSL_ERR_NO_MEMORY);
                return Taken::yes;
            }
            if (!SendRecord(conn, SSL_CT_APPLICATION_DATA, data, conn->sendLength)) {
                SendRespPlain(conn, conn->lastError, 0);
                FailLast(conn);
            }
            return Taken::yes;
        }
        case SSL_EV_RECV_REQ:
            conn->receiveTransaction = m[0];
            conn->receiveFlags = m[3];
            if (WapEvent* saved = conn->savedApplicationData) {
                conn->savedApplicationData = nullptr;
                auto* r = Rec<SslRpContentInd>(saved);
                std::uint8_t* data = r ? r->data : nullptr;
                const std::uint16_t length = r ? r->length : 0;
                if (r) {
                    // The block goes to the client with the response below. The record lets go of
                    // it first, so that disposing of the event does not touch it.
                    r->data = nullptr;
                    r->length = 0;
                }
                ssl_msg_send_ssl_recv_resp(Client(conn), conn->receiveTransaction, conn->socket, 0,
                                           conn->receiveFlags, length, data);
                wap_event_dispose(saved);
                // No record was requested while this one was waiting, so reading from the peer
                // resumes here.
                if (!AskRecord(conn)) FailLast(conn);
                return Taken::yes;
            }
            conn->flags |= SSL_CONN_RECV_PENDING;
            if (WapEvent* held = conn->heldClose) {
                conn->heldClose = nullptr;
                // The close returns to the connection's queue and the main loop brings it back to
                // this state. The pending flag is set by then and no data is saved, so HoldClose
                // declines it and the ending answers this receive request. Events queued earlier
                // are handled first.
                wap_list_add_tail(&conn->queue.active, &held->node);
            }
            return Taken::yes;
        case SSL_RP_ALERT_IND: {
            auto* r = Rec<SslRpContentInd>(e);
            // An alert is two bytes, level and description. Only a close_notify can be held; other
            // alerts go on to HandleMessage and end the session.
            if (r && r->data && r->length == 2 && r->data[1] == SSL_ALERT_CLOSE_NOTIFY) return HoldClose(conn, e);
            return Taken::no;
        }
        case SSL_RP_APPL_DATA_IND: {
            auto* r = Rec<SslRpContentInd>(e);
            if (!r) return Taken::no;
            conn->dataSinceSend = 1;
            if (!(conn->flags & SSL_CONN_RECV_PENDING)) {
                wap_event_dispose(conn->savedApplicationData);
                // The whole event is kept until the client asks. No new record is requested
                // meanwhile, so a slow client holds back the reading and at most one record waits
                // here.
                conn->savedApplicationData = e;
                return Taken::kept;
            }
            std::uint8_t* data = r->data;
            const std::uint16_t length = r->length;
            r->data = nullptr;
            r->length = 0;
            ssl_msg_send_ssl_recv_resp(Client(conn), conn->receiveTransaction, conn->socket, 0, conn->receiveFlags,
                                       length, data);
            conn->flags &= static_cast<std::uint16_t>(~SSL_CONN_RECV_PENDING);
            if (!AskRecord(conn)) FailLast(conn);
            return Taken::yes;
        }
        case SSL_EV_SCKT_RECV_RESP:
            Step("Handle SCKT_RECV_RESP");
            Step("Check socket closure");
            conn->socketStatus = m[3];
            // Status 0 with bytes is data for the record receiver. Status 0 without bytes is the
            // end of the socket and may be held like a close_notify. Any other status is an error:
            // 3 gives reason 0x0503.
            if (m[3] == 0 && Be16(m + 6) != 0) {
                if (!ToRecordProcess(conn, m)) {
                    conn->lastError = SSL_ERR_NO_MEMORY;
                    CloseConnection(conn);
                }
                return Taken::yes;
            }
            if (m[3] == 0) {
                const Taken held = HoldClose(conn, e);
                if (held != Taken::no) return held;
            }
            Step("Socket error");
            // Also reached by an end of the socket that was not held; with status 0 the reason is
            // then 0x0500.
            Fail(conn, static_cast<std::uint16_t>(SSL_CLOSE_SOCKET + m[3]));
            return Taken::yes;
        default: return Taken::no;
    }
}

// The states of the two endings.
Taken Ending(SslConnection* conn, WapEvent* e) {
    std::uint8_t* m = Msg(e);
    switch (conn->state) {
        case S_HS_WAIT_RS:
        case S_SEC_WAIT_RS: {
            // Three events end the wait for the alert: its send answer, a client's terminate while
            // flow control is on, and flow control coming on after the client asked to terminate.
            // The last two exist because a blocked alert may bring no send answer for a long time.
            bool go_on = false;
            if (e->id == SSL_RS_SEND_RESP) {
                go_on = true;
            } else if (e->id == SSL_EV_TERMINATE_REQ && m && (conn->flags & SSL_CONN_FLOW_CONTROL_ON)) {
                conn->terminateTransaction = m[0];
                conn->closeReason = SSL_CLOSE_TERMINATE_HARD;
                go_on = true;
            } else if (e->id == SSL_FC_STATUS_NTF && IsClosing(conn->closeReason)) {
                auto* r = Rec<SslFcStatusNtf>(e);
                if (r && r->on == 1) {
                    conn->flags |= SSL_CONN_FLOW_CONTROL_ON;
                    go_on = true;
                }
            }
            if (!go_on) return Taken::no;
            // The state still tells which ending is under way, so one wait serves both.
            if (conn->state == S_HS_WAIT_RS) TerminateHandshake2(conn);
            else TerminateSecure2(conn);
            return Taken::yes;
        }
        case S_HS_WAIT_RELEASE:
            if (e->id != SSL_EV_WIM_TLS_CONTEXT_RELEASE_RESP) return Taken::no;
            // Cleared so that the context is not released again; the ending goes on whatever
            // status the answer has.
            conn->wimContext = 0;
            TerminateHandshake3(conn);
            return Taken::yes;
        case S_HS_WAIT_TERMINATE:
            if (e->id != SSL_EV_TERMINATE_REQ || !m) return Taken::no;
            // The handshake was answered before this state was entered, so the terminate response
            // is the last message owed. Other requests arriving here are answered by
            // HandleClosing.
            conn->terminateTransaction = m[0];
            ssl_msg_send_ssl_terminate_resp(Client(conn), conn->terminateTransaction, conn->socket, 0);
            ReleaseSession(conn, 0);
            MarkDeleted(conn);
            return Taken::yes;
        case S_SEC_WAIT_NONRESUMABLE:
            if (e->id != SSL_EV_WIM_TLS_SESSNONRESUMABLE_SET_RESP) return Taken::no;
            TerminateSecure3(conn);
            return Taken::yes;
        default: return Taken::no;
    }
}

Taken ByState(SslConnection* conn, WapEvent* e) {
    switch (conn->state) {
        case S_NULL: {
            // A new connection accepts nothing but its init request. The answer takes its
            // transaction from byte 0 of that message.
            if (e->id != SSL_EV_INIT_REQ || !Msg(e)) return Taken::no;
            ssl_msg_send_ssl_init_resp(Client(conn), Msg(e)[0], conn->socket, 0);
            Goto(conn, S_NONSEC);
            return Taken::yes;
        }
        case S_NONSEC: return NonSecure(conn, e);
        case S_SECURE: return Secure(conn, e);
        case S_HS_WAIT_RS:
        case S_SEC_WAIT_RS:
        case S_HS_WAIT_RELEASE:
        case S_HS_WAIT_TERMINATE:
        case S_SEC_WAIT_NONRESUMABLE: return Ending(conn, e);
        // The remaining states all belong to the handshake; a value unknown there too gives
        // Taken::no and goes to Common.
        default: return Handshake(conn, e);
    }
}

// ---- What no state takes ----
void FlowControlStatus(SslConnection* conn, const WapEvent* e) {
    auto* r = Rec<SslFcStatusNtf>(e);
    if (!r) return;
    // This only records the condition. It is read when an alert is about to be sent and while one
    // is awaited.
    if (r->on) conn->flags |= SSL_CONN_FLOW_CONTROL_ON;
    else conn->flags &= static_cast<std::uint16_t>(~SSL_CONN_FLOW_CONTROL_ON);
}

void HandleClosing(SslConnection* conn, WapEvent* e) {
    Step("Handle closing");
    std::uint8_t* m = Msg(e);
    switch (e->id) {
        case SSL_EV_TERMINATE_REQ:
            // An ending is already under way, so the request is only noted and the step that
            // follows answers it. If it comes in S_HS_WAIT_RELEASE, TerminateHandshake3 finds a
            // client's reason and answers both the handshake and the terminate, instead of waiting
            // for a terminate request that has already come.
            conn->terminateTransaction = m[0];
            conn->closeReason = ReasonOfMode(m[3]);
            break;
        case SSL_FC_STATUS_NTF: FlowControlStatus(conn, e); break;
        case SSL_EV_RECV_REQ:
            conn->receiveTransaction = m[0];
            conn->receiveFlags = m[3];
            // New receive and send requests are answered right away, so the client is not left
            // waiting on a connection that is closing.
            RecvRespEmpty(conn, Status(conn));
            break;
        case SSL_EV_SEND_REQ:
            conn->sendTransaction = m[0];
            conn->sendFlags = m[3];
            SendRespPlain(conn, Status(conn), 0);
            break;
        // Other events are dropped: the close reason is already set and the ending must not be
        // started twice.
        default: break;
    }
}

// Reached when no close reason is set and the state did not take the event. A `return` below means
// that the event is harmless and the connection goes on; a `break` leads to CloseConnection at the
// end.
void HandleMessage(SslConnection* conn, WapEvent* e) {
    Step("Handling message");
    std::uint8_t* m = Msg(e);
    switch (e->id) {
        case SSL_FC_STATUS_NTF: FlowControlStatus(conn, e); return;
        case SSL_FC_SEND_RESP: return;
        case SSL_RS_SEND_RESP: {
            auto* r = Rec<SslRsSendResp>(e);
            // Successful sends of handshake records come here, as the handshake does not wait for
            // them.
            if (!r || r->status == 0) return;
            conn->closeReason = static_cast<std::uint16_t>(SSL_CLOSE_ERROR + r->status);
            // Answering now clears the pending flag, so TerminateSecure3 does not answer the same
            // send again.
            if (r->content_type == SSL_CT_APPLICATION_DATA) SendRespPlain(conn, Status(conn), 0);
            break;
        }
        case SSL_HS_MSG_RECV_RESP: {
            const SslHsMsgRecvResp* r = HsResp(e);
            if (!r) return;
            if (r->status != 0) {
                conn->closeReason = static_cast<std::uint16_t>(SSL_CLOSE_ERROR + r->status);
            } else if (r->content_type == SSL_CT_HANDSHAKE && r->data && r->length >= 1 &&
                       r->data[0] == SSL_HS_HELLO_REQUEST) {
                // The HelloRequest used up the outstanding request, so another is made and the
                // state goes on waiting for the message it needs.
                if (!AskHandshakeMessage(conn)) break;
                return;
            } else {
                conn->closeReason = SSL_CLOSE_UNEXPECTED_MESSAGE;
            }
            break;
        }
        // Application data is taken in the secure state alone. Anywhere else it breaks the
        // protocol.
        case SSL_RP_APPL_DATA_IND: conn->closeReason = SSL_CLOSE_UNEXPECTED_MESSAGE; break;
        case SSL_EV_SCKT_RECV_RESP:
            conn->socketStatus = m[3];
            if (m[3] != 0) {
                conn->closeReason = static_cast<std::uint16_t>(SSL_CLOSE_SOCKET + m[3]);
            } else if (Be16(m + 6) == 0) {
                // The end of the socket before the session is secure counts as if the peer had
                // sent a handshake_failure alert, since no orderly close is possible at that
                // point.
                conn->closeReason = SSL_CLOSE_ALERT + SSL_ALERT_HANDSHAKE_FAILURE;
            } else {
                // During the handshake, socket bytes go to the record receiver just as in the
                // session; the messages they contain come back later as events of their own.
                if (ToRecordProcess(conn, m)) return;
                conn->lastError = SSL_ERR_NO_MEMORY;
            }
            break;
        // Whatever its level, an alert that gets this far ends the connection, because
        // CloseConnection follows.
        case SSL_RP_ALERT_IND: SSLServer_conn_process_alert_msg(conn, e); break;
        case SSL_EV_TERMINATE_REQ:
            conn->terminateTransaction = m[0];
            conn->closeReason = ReasonOfMode(m[3]);
            break;
        case SSL_RP_FAIL_IND: {
            auto* r = Rec<SslRpFailInd>(e);
            conn->closeReason = static_cast<std::uint16_t>(SSL_CLOSE_ERROR + (r ? r->status : SSL_ERR_INTERNAL));
            break;
        }
        default:
            if (wap_trace_level >= SSL_TRACE_MACHINE) {
                wap_trace_indent();
                wap_trace_print("%s: %04x\n", "SSL_Srv: Unknown Msg ", e->id);
            }
            // An event nobody knows ends the connection with reason 0x0604.
            conn->closeReason = SSL_CLOSE_ERROR + 4;
            break;
    }
    CloseConnection(conn);
}

void Common(SslConnection* conn, WapEvent* e) {
    // The first close reason decides: before it an untaken event may start an ending, after it
    // events are only answered, noted or dropped.
    if (conn->closeReason != SSL_CLOSE_NONE) HandleClosing(conn, e);
    else HandleMessage(conn, e);
}

}  // namespace

void ssl_conn_state_machine(SslConnection* conn, WapEvent* event) {
    if (conn->state == SSL_STATE_NOT_STARTED) conn->state = S_NULL;
    while (event) {
        // The result settles who owns the event. With `yes` it is finished, with `no` Common has
        // the last word, and in both cases it is disposed of here. With `kept` the connection has
        // stored it and will dispose of it or queue it again.
        const Taken t = ByState(conn, event);
        if (t == Taken::no) Common(conn, event);
        if (t != Taken::kept) wap_event_dispose(event);
        // Tested after the event is disposed of and before the queue is touched, so a deleted
        // connection handles no further events. The flag is left for the caller to act on.
        if (conn->flags & SSL_CONN_DELETE_ME) return;
        // The loop goes on until the queue is empty, so events that a step put there, such as a
        // held close, are handled in the same call.
        event = wap_event_queue_get(&conn->queue, 1);
    }
}
