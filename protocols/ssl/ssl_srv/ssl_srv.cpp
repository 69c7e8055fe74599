// The SSL server object: its framework events, the routing of every
// received message to a connection, the answers of requests that find no
// connection, the common messages, the event routing between a connection
// and its companions and the release of message data.
#include "ssl_srv.h"

#include <cstdio>
#include <cstring>

#include "cert.h"
#include "cm_commgr.h"
#include "cryptolib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ssl_bytes.h"
#include "ssl_flowctrl.h"
#include "ssl_hs_msg.h"
#include "ssl_rec_process.h"
#include "ssl_rec_send.h"
#include "ssl_wim_req.h"
#include "wim_msg.h"
#include "zn.h"

namespace {

// The one server object. ssl_srv_create constructs it in place, and the lookups by socket and by
// transaction id walk its connection list directly rather than take a server argument.
SSLServer g_server;

void Route(void*, std::uint8_t socket, WapEvent* event) { ssl_srv_msg_send(socket, event); }

// Holds the address of the socketServer field and not its value, so a holder of the links sees the
// reference that Start fills in later.
SslServerLinks g_links = {&g_server, &g_server.socketServer, Route};

using ssl_bytes::Be16;
using ssl_bytes::GetPtr;
using ssl_bytes::Put16;
using ssl_bytes::PutPtr;

// Passes the line on to ssl_trace_line with socket 0 when the caller has no socket to name.
void Trace(const char* line, int socket = 0) { ssl_trace_line(line, socket); }

// Frees a phone memory block whose reference lies at `at` of a message
// long enough to hold it, and clears the reference.
void FreeRefAt(std::uint8_t* m, std::size_t at) {
    // Too short a message is left untouched: with 4-byte pointers a reference at 8 needs 12 bytes.
    if (kmf_payload_available(m) < at + sizeof(void*)) return;
    auto* p = GetPtr<std::uint8_t>(m + at);
    // A pointer the block allocator does not know is not freed, but it is cleared below all the
    // same, so a second release of the same message finds null.
    if (p && os_block_known(p)) os_block_dealloc(p);
    PutPtr(m + at, nullptr);
}

// Releases what the data refers to while the event still holds its id, because that id tells
// SSLServer_FreeMessageData how the data is laid out.
void EventDestroy(WapEvent* event) {
    if (!event) return;
    if (event->data) SSLServer_FreeMessageData(event->id, event->data);
    wap_event_delete(event);
}
const WapEventOps kMsgEventOps = {EventDestroy};

// ---- Sending to a client ----
void SendTo(void* proxy, std::uint8_t* m) {
    // Takes over the message: without a proxy it is freed here, otherwise it goes out through the
    // connection layer. The caller must not touch it after the call.
    if (!m) return;
    if (!proxy) {
        CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendWithResource(proxy, &g_server, SSL_RESOURCE, m);
}

// The message comes back zeroed, so the senders below set just the bytes that matter and the rest
// go out as 0. Null when there is no memory; the senders then drop their answer.
std::uint8_t* Alloc(std::size_t n) {
    std::uint8_t* m = CM_KMFMes_AllocNoWait(static_cast<std::uint32_t>(n));
    if (m) std::memset(m, 0, n);
    return m;
}

// Builds the 4-byte answers, which differ only in what the last two bytes carry: socket and status
// for most, status and 0 for the revoke answer.
void Send4(void* proxy, std::uint8_t tid, std::uint8_t id, std::uint8_t b2, std::uint8_t b3) {
    if (!proxy) return;
    std::uint8_t* m = Alloc(4);
    if (!m) return;
    m[0] = tid;
    m[1] = id;
    m[2] = b2;
    m[3] = b3;
    SendTo(proxy, m);
}

// ---- Checks of what comes in ----

// The least length of each request and answer the server routes; 0 for a
// key it does not route.
std::size_t MinimumLength(std::uint16_t key) {
    // A key has the resource in its high byte and the message id in its low byte. The lengths here
    // cover the fixed offsets that later code reads without a check of its own, so a new read
    // further into a message needs a larger minimum.
    switch (key) {
        case SSL_EV_INIT_REQ: return sizeof(SSL_InitReq);
        case SSL_EV_HANDSHAKE_REQ: return SSL_HANDSHAKE_REQ_HEADER;
        case SSL_EV_TERMINATE_REQ: return 4;
        case SSL_EV_SEND_REQ: return 8;
        case SSL_EV_RECV_REQ: return sizeof(SSL_RecvReq);
        case SSL_EV_USER_INTERACTION_RESULT_REQ: return SSL_UI_ANSWER_BYTES;
        case SSL_RESOURCE << 8 | SSL_REVOKE_SESSION_REQ: return 3;
        case SSL_RESOURCE << 8 | SSL_COMMON_MSG: return 3;
        case SSL_EV_SCKT_RECV_RESP: return 8;
        case SSL_EV_SCKT_SEND_RESP: return 12;
        case SSL_EV_SCKT_FLOWCONTROL_NTF: return 3;
        default: break;
    }
    // 0x71 is the number under which Start looks up the WIM, so a key with this high byte is an
    // answer of the WIM and its module knows the length.
    if ((key >> 8) == 0x71) return ssl_wim_resp_min_length(static_cast<std::uint8_t>(key));
    return 0;
}

// Whether the request's own lengths stay inside the message.
bool FitsItsLengths(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    // Must run after the least length has been checked, since it reads the length fields at their
    // fixed offsets straight away.
    switch (key) {
        case SSL_EV_HANDSHAKE_REQ: {
            // Below 2 the unsigned subtraction in the next line would wrap to a huge number.
            if (p[7] < 2) return false;
            // Two of the bytes p[7] counts already lie in the fixed header. With p[7] = 6 and p[8]
            // = 3 the message needs the header and 4 + 3 = 7 bytes more.
            return SSL_HANDSHAKE_REQ_HEADER + (p[7] - 2u) + p[8] <= n;
        }
        case SSL_EV_SEND_REQ: {
            // By reference, the length at 6 describes the block outside the message, so just the
            // pointer has to fit. Inline, 10 data bytes need a message of at least 18.
            if (p[3] & SSL_FLAG_REFERENCE) return n >= 8 + sizeof(void*);
            return 8u + Be16(p + 6) <= n;
        }
        case SSL_EV_USER_INTERACTION_RESULT_REQ: return ssl_ui_result_req_check(p, n);
        case SSL_EV_SCKT_RECV_RESP:
            // An answer by reference with length 0 may leave out the pointer, so 8 bytes are
            // enough for it.
            if (p[4] & SSL_FLAG_REFERENCE) return Be16(p + 6) == 0 || n >= 8 + sizeof(void*);
            return 8u + Be16(p + 6) <= n;
        default: break;
    }
    if ((key >> 8) == 0x71) return ssl_wim_resp_check(p, n);
    return true;
}

// Used for the trace name alone. The WIM's answers are routed by the default branch of
// SSLServer_RecvMessage, so leaving an id out here costs a trace line and no message.
bool IsWimResponse(std::uint16_t key) {
    switch (key) {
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
        case SSL_EV_WIM_TLS_SESSNONRESUMABLE_SET_RESP: return true;
        default: return false;
    }
}

// Null means that nothing is traced. The common message has no entry because Common traces its
// sub-messages itself.
const char* RequestName(std::uint16_t key) {
    switch (key) {
        case SSL_EV_INIT_REQ: return "SSL_Srv: SSL_INIT_REQ";
        case SSL_EV_HANDSHAKE_REQ: return "SSL_Srv: SSL_HANDSHAKE_REQ";
        case SSL_EV_TERMINATE_REQ: return "SSL_Srv: SSL_TERMINATE_REQ";
        case SSL_EV_SEND_REQ: return "SSL_Srv: SSL_SEND_REQ";
        case SSL_EV_RECV_REQ: return "SSL_Srv: SSL_RECV_REQ";
        case SSL_EV_USER_INTERACTION_RESULT_REQ: return "SSL_Srv: SSL_USER_INTERACTION_RESULT_REQ";
        case SSL_RESOURCE << 8 | SSL_REVOKE_SESSION_REQ: return "SSL_Srv: SSL_REVOKE_SESSION_REQ";
        case SSL_EV_SCKT_RECV_RESP: return "SSL_Srv: SCKT_RECV_RESP";
        case SSL_EV_SCKT_SEND_RESP: return "SSL_Srv: SCKT_SEND_RESP";
        case SSL_EV_SCKT_FLOWCONTROL_NTF: return "SSL_Srv: SCKT_FLOWCONTROL_NTF";
        case SSL_EV_WIM_TLS_SESSNONRESUMABLE_SET_RESP: return "SSL_Srv: WIM_TLS_SESSNONRESUMABLE_RESP";
        default: return IsWimResponse(key) ? "SSL_Srv: WIM response" : nullptr;
    }
}

// A request for a socket without connection: the answer of status 5. The
// data of an SSL_SEND_REQ by reference passes back to the client with flag
// 0x40 (the request forgets it).
void AnswerNoConnection(void* sender, std::uint16_t key, std::uint8_t* p) {
    // Reads the fixed offsets without checks, so the message must have passed MinimumLength and
    // FitsItsLengths. The message itself stays with the caller, which releases it afterwards.
    const std::uint8_t tid = p[0];
    const std::uint8_t socket = p[2];
    switch (key) {
        case SSL_EV_HANDSHAKE_REQ: ssl_msg_send_ssl_handshake_resp(sender, tid, socket, SSL_STATUS_NO_CONNECTION); break;
        case SSL_EV_TERMINATE_REQ: ssl_msg_send_ssl_terminate_resp(sender, tid, socket, SSL_STATUS_NO_CONNECTION); break;
        case SSL_EV_SEND_REQ: {
            const std::uint8_t flags = p[3];
            const std::uint16_t length = Be16(p + 6);
            // The client did not ask for its data back, so the answer carries none. A referenced
            // block stays in the request and is freed when the caller releases that message.
            if (!(flags & SSL_FLAG_RETURN_UNSENT)) {
                ssl_msg_send_ssl_send_resp(sender, tid, socket, SSL_STATUS_NO_CONNECTION, flags, 0, 0, nullptr);
                break;
            }
            if (flags & SSL_FLAG_REFERENCE) {
                auto* data = GetPtr<std::uint8_t>(p + 8);
                // The block now belongs to the answer. Left in the request, the reference would
                // make the caller's ReleaseMessage free the block a second time.
                PutPtr(p + 8, nullptr);
                ssl_msg_send_ssl_send_resp(sender, tid, socket, SSL_STATUS_NO_CONNECTION, flags, 0, data ? length : 0,
                                           data);
            } else {
                // Inline data is copied into the answer, so the request can be released afterwards
                // as usual.
                ssl_msg_send_ssl_send_resp(sender, tid, socket, SSL_STATUS_NO_CONNECTION, flags, 0, length, p + 8);
            }
            break;
        }
        case SSL_EV_RECV_REQ:
            ssl_msg_send_ssl_recv_resp(sender, tid, socket, SSL_STATUS_NO_CONNECTION, p[3], 0, nullptr);
            break;
        case SSL_EV_USER_INTERACTION_RESULT_REQ:
            ssl_msg_send_user_interaction_result_resp(sender, tid, socket, SSL_STATUS_NO_CONNECTION);
            break;
        default: break;
    }
}

// Marks the sessions of one client, named by byte 2, as not resumable. The answer is status OK
// even when no session matched.
void Revoke(void* sender, const std::uint8_t* p) {
    const std::uint8_t client = p[2];
    WapNode* next = nullptr;
    for (WapNode* n = g_server.sessions.head; n; n = next) {
        // Read before the session is changed, so the walk goes on even if the session leaves the
        // list in this pass.
        next = n->next;
        auto* s = reinterpret_cast<SslSession*>(n);
        if (s->clientIdentity != client) continue;
        // A session without a WIM session has nothing to revoke there and is marked just on this
        // side.
        if (s->wimSession) {
            WapTraceScope scope(SSL_TRACE_MACHINE, "SSLServer_srv_wim_tls_sessnonresumable_set_req");
            ssl_wim_sessnonresumable_send(0, s->wimSession);
        }
        SSLServer_sess_set_nonresumable(s);
    }
    ssl_msg_send_ssl_revoke_resp(sender, p[0], SSL_STATUS_OK);
}

// Byte 2 is the sub-message. These messages concern the server as a whole, so no connection is
// looked up.
void Common(void* sender, const std::uint8_t* p) {
    switch (p[2]) {
        case SSL_COMM_SERVER_VERSION_GET_REQ:
            Trace("SSL_Srv: VERSION_GET_REQ");
            ssl_msg_send_comm_server_version_get_resp(sender, p[0]);
            break;
        case SSL_COMM_KMF_VERSION_GET_REQ:
            Trace("SSL_Srv: KMF_VERSION_GET_REQ");
            ssl_msg_send_comm_kmf_version_get_resp(sender, p[0]);
            break;
        // Traced and not answered: a reply to this message would let two servers that do not know
        // each other's messages answer back and forth without end.
        case SSL_COMM_SERVICE_NOT_IDENTIFIED_RESP: Trace("SSL_Srv: SERVICE_NOT_IDENTIFIED_RESP"); break;
        default: ssl_msg_send_comm_service_not_identified(sender, p[0], SSL_COMMON_MSG, p[2]); break;
    }
}

// Destroys the connection when it has marked itself for deletion.
void DeleteIfMarked(SslConnection* conn) {
    // Deletion waits for this call because the state machine still uses the connection while it
    // runs; it sets the flag and the caller deletes once the machine has returned.
    if (!conn || !(conn->flags & SSL_CONN_DELETE_ME)) return;
    ssl_trace_line("SSL_Srv: %d Connection is deleted", conn->socket);
    SSLServer_conn_delete(conn);
}

// Runs the machine of the connection with a message wrapped as an event;
// false when no event could be made (the message is then released).
bool RunWith(SslConnection* conn, std::uint16_t key, std::uint8_t* payload, void* sender) {
    // The payload is gone for the caller whichever value comes back: the event holds it, or
    // ssl_srv_event_new_msg has released it. Callers therefore mark the message as taken before
    // this call.
    WapEvent* e = ssl_srv_event_new_msg(key, payload, sender);
    if (!e) return false;
    ssl_conn_state_machine(conn, e);
    return true;
}

// The order matters: the blocks are found through references inside the message, so they go before
// the message itself.
void ReleaseMessage(std::uint16_t key, std::uint8_t* payload) {
    SSLServer_FreeMessageData(key, payload);
    CM_KMFMes_Free(payload);
}

// a2 is the object number and a3 the resource under which the server registers. The parent class
// is constructed first, and a failed check is traced without stopping the construction.
OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SSLServer_Class, o, id, a1, a2, a3);
    auto* s = static_cast<SSLServer*>(o);
    if (static_cast<std::uint8_t>(a3) != SSL_RESOURCE) Trace("SSL_Srv: assertion failed: (uint8) p3 == ZN_SSL");
    const std::uint16_t ret = CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3));
    if (ret == 0) Trace("SSL_Srv: assertion failed: ret != 0");
    // Both references start empty and are looked up in Start, so the WIM and the socket server
    // need not be registered yet when this object is constructed.
    wap_ref_clear(&s->wim);
    wap_ref_clear(&s->socketServer);
    wap_list_construct(&s->sessions);
    wap_list_construct(&s->connections);
    ssl_event_owner.server = s;
    return 0;
}

// Sets both server references before the parent class sees the start event.
OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<SSLServer*>(o);
    wap_ref_set(&s->wim, CM_ComMgr_FindServer(0x71));
    wap_ref_set(&s->socketServer, CM_ComMgr_FindServer(0x2B));
    ooc_send_super(&SSLServer_Class, o, id, a1, a2, a3);
    return 0;
}

// Takes the server down in steps: off the communication manager first so that no new message is
// routed to it, then the connections, which can refer to a session, then the sessions. Both loops
// take the head until the list is empty, so they end only because each delete unlinks its own
// node.
OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<SSLServer*>(o);
    if (s->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    while (s->connections.head) SSLServer_conn_delete(reinterpret_cast<SslConnection*>(s->connections.head));
    while (s->sessions.head) SSLServer_sess_destruct(reinterpret_cast<SslSession*>(s->sessions.head));
    // Released after the loops above, so the references to the WIM and the socket server are still
    // there while connections and sessions are torn down.
    wap_ref_release(&s->wim);
    wap_ref_release(&s->socketServer);
    ooc_send_super(&SSLServer_Class, o, id, a1, a2, a3);
    return 0;
}

// Unpacks the event arguments: a1 is the sender, a2 the payload and a3 the key in its low 16 bits.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SSLServer_RecvMessage(static_cast<SSLServer*>(o), ooc_as<void>(a1), ooc_as<std::uint8_t>(a2),
                          static_cast<std::uint16_t>(a3));
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalise},
                            {CL_START, Start},
                            {CL_MESSAGE_IN, MessageIn},
                            {0, nullptr}};

}  // namespace

// The 4 counts the handlers in kEvents without the closing null entry, so it has to change
// together with that table.
const OocClass SSLServer_Class = {&SSLServer_Class, &ConnLayer_Class, kEvents, 4, sizeof(SSLServer), "SSLServer"};

// Statically set to the one server, so it is valid before Construct runs; Construct then stores
// the object it was called for.
SslEventOwner ssl_event_owner = {EventDestroy, &g_server};

// Goes out with the server version answer. A longer text must still pass the size assertion in
// that sender.
const char SSL_SERVER_VERSION_TEXT[] = "SSL Server, KPL R740 release wk41/2002";

void ssl_srv_create(std::uint16_t object) { ooc_new(&SSLServer_Class, &g_server, object, SSL_RESOURCE); }

SSLServer* ssl_srv_instance() { return &g_server; }

const SslServerLinks* ssl_srv_links() { return &g_links; }

// Takes over the payload even when it fails: without an event the message and the blocks it refers
// to are released and null is returned. The caller must not release the payload again.
WapEvent* ssl_srv_event_new_msg(std::uint16_t id, std::uint8_t* payload, void* sender) {
    WapEvent* e = wap_event_new_msg(id, payload);
    if (!e) {
        if (payload) ReleaseMessage(id, payload);
        return nullptr;
    }
    e->ops = &kMsgEventOps;
    // The event holds its own reference to the sender, for as long as it waits to be handled.
    if (sender) wap_ref_set(&e->sender, sender);
    return e;
}

// The payload belongs to this function from entry on. It checks the lengths, then hands the
// message to one connection or answers it here. After that it deletes a connection marked for
// deletion, releases a message nobody took and lets the connections work off the events queued
// meanwhile.
void SSLServer_RecvMessage(SSLServer* server, void* sender, std::uint8_t* payload, std::uint16_t key) {
    WapTraceScope scope(SSL_TRACE_MACHINE, "SSLServer_RecvMessage");
    Trace("SSL_Srv: RecvMessage");
    if (!payload) return;
    const std::uint32_t n = kmf_payload_available(payload);
    const std::size_t least = MinimumLength(key);
    if (least == 0) {
        Trace("SSL_Srv: UNKNOWN_MSG");
        // Only a message for this server's own resource gets an answer, and it must have the two
        // bytes that the answer quotes. Other unknown messages are dropped silently.
        if ((key >> 8) == SSL_RESOURCE && n >= 2) {
            ssl_msg_send_comm_service_not_identified(sender, payload[0], payload[1], 0);
        }
        // The layout of an unknown message is not known, so no references in it are looked for and
        // just the message is freed.
        CM_KMFMes_Free(payload);
        SSLServer_ProcessEvents(server);
        return;
    }
    // The least length comes first because FitsItsLengths reads fixed offsets without checking
    // them.
    if (n < least || !FitsItsLengths(key, payload, n)) {
        ssl_trace_line("SSL_Srv: malformed message %04x dropped", key);
        // Only the references the message still holds in its full length
        // are released: a short one holds none that can be read.
        if (n >= least) SSLServer_FreeMessageData(key, payload);
        CM_KMFMes_Free(payload);
        SSLServer_ProcessEvents(server);
        return;
    }
    if (const char* name = RequestName(key)) Trace(name);

    SslConnection* handled = nullptr;
    // True once an event or a failed attempt to make one has disposed of the payload; false leaves
    // it to ReleaseMessage at the end. A new case must set it whenever it passes the payload on.
    bool taken = false;
    switch (key) {
        case SSL_EV_INIT_REQ: {
            std::uint16_t ui = 0;
            // The object for user interaction comes from a name lookup, is 0 for none, or is the
            // number in bytes 4 and 5 of the request.
            if (payload[3] == SSL_UI_MODE_REGISTERED) ui = static_cast<std::uint16_t>(zn_name_query(SSL_USER_INTERACTION_NAME));
            else if (payload[3] != SSL_UI_MODE_NONE) ui = Be16(payload + 4);
            // One connection per socket: a second request for the same socket is refused and
            // leaves the existing connection alone. The lookups return the first match, so a
            // duplicate would never be reached.
            if (ssl_route_find_conn_by_sckt_descriptor(payload[2])) {
                ssl_msg_send_ssl_init_resp(sender, payload[0], payload[2], SSL_STATUS_CONNECTION_EXISTS);
                break;
            }
            SslConnection* conn = SSLServer_conn_new(sender, ui, payload[2]);
            if (!conn) {
                Trace("SSL_Srv: no memory for a connection");
                break;
            }
            // Linked in before the machine runs, because events sent during that run are delivered
            // by searching this list for the socket.
            wap_list_add_tail(&server->connections, &conn->node);
            taken = true;
            handled = conn;
            RunWith(conn, key, payload, sender);
            break;
        }
        case SSL_EV_HANDSHAKE_REQ:
        case SSL_EV_TERMINATE_REQ:
        case SSL_EV_SEND_REQ:
        case SSL_EV_RECV_REQ:
        case SSL_EV_USER_INTERACTION_RESULT_REQ: {
            SslConnection* conn = ssl_route_find_conn_by_sckt_descriptor(payload[2]);
            if (!conn) {
                AnswerNoConnection(sender, key, payload);
                break;
            }
            taken = true;
            handled = conn;
            RunWith(conn, key, payload, sender);
            break;
        }
        case SSL_RESOURCE << 8 | SSL_REVOKE_SESSION_REQ: Revoke(sender, payload); break;
        case SSL_RESOURCE << 8 | SSL_COMMON_MSG: Common(sender, payload); break;
        case SSL_EV_SCKT_RECV_RESP: {
            SslConnection* conn = ssl_route_find_conn_by_sckt_descriptor(payload[2]);
            // The socket's answer came after the connection had gone. It stays untaken, so the
            // data it refers to is released with it below.
            if (!conn) break;
            taken = true;
            handled = conn;
            RunWith(conn, key, payload, sender);
            break;
        }
        case SSL_EV_SCKT_SEND_RESP:
        case SSL_EV_SCKT_FLOWCONTROL_NTF: {
            // The send answer has its socket in byte 4, the flow control notification in byte 2.
            const std::uint8_t socket = key == SSL_EV_SCKT_SEND_RESP ? payload[4] : payload[2];
            SslConnection* conn = ssl_route_find_conn_by_sckt_descriptor(socket);
            // These two go straight to the flow control companion and not to the connection's
            // machine, so without that companion they are dropped.
            if (!conn || !conn->flowControl) break;
            taken = true;
            handled = conn;
            if (WapEvent* e = ssl_srv_event_new_msg(key, payload, sender)) ssl_send_fc_state_machine(conn->flowControl, e);
            break;
        }
        default: {
            // The WIM's answers, by transaction id.
            SslConnection* conn = ssl_route_find_conn_by_transaction_id(payload[0]);
            if (!conn) {
                // The WIM opened a context for a connection that no longer exists. Nobody else
                // would give it back, so it is released here; a failed answer (byte 3 not 0) has
                // none to release.
                if (key == SSL_EV_WIM_TLS_CONTEXT_RESP && payload[3] == 0) {
                    ssl_wim_context_release_send(0, payload[2], SSL_WIM_RELEASE_ABANDONED);
                }
                break;
            }
            taken = true;
            handled = conn;
            RunWith(conn, key, payload, sender);
            break;
        }
    }
    // Comes before SSLServer_ProcessEvents, so a connection marked by its machine is off the list
    // and is not run again.
    DeleteIfMarked(handled);
    if (!taken) ReleaseMessage(key, payload);
    SSLServer_ProcessEvents(server);
}

SslConnection* ssl_route_find_conn_by_sckt_descriptor(std::uint8_t socket) {
    for (WapNode* n = g_server.connections.head; n; n = n->next) {
        auto* c = reinterpret_cast<SslConnection*>(n);
        if (c->socket == socket) return c;
    }
    ssl_trace_line("SSL_Srv: %d NO connection found by socket descriptor", socket);
    return nullptr;
}

SslConnection* ssl_route_find_conn_by_transaction_id(std::uint8_t transaction) {
    // A connection waiting for no answer has 0 in wimTransaction, so an answer with id 0 would
    // otherwise match the first idle connection.
    if (transaction == 0) {
        Trace("Transaction ID == 0");
        return nullptr;
    }
    for (WapNode* n = g_server.connections.head; n; n = n->next) {
        auto* c = reinterpret_cast<SslConnection*>(n);
        if (c->wimTransaction == transaction) {
            // Each id matches once. After an answer with id 7 has been found here, a second one
            // with 7 finds nothing unless a new request has used that id.
            c->wimTransaction = 0;
            return c;
        }
    }
    ssl_trace_line("SSL_Srv: %d NO connection found by transaction ID", transaction);
    return nullptr;
}

// Takes over the event: it ends up in a queue of the connection, or is disposed of when the socket
// has no connection left.
void ssl_srv_msg_send(std::uint8_t socket, WapEvent* event) {
    if (!event) return;
    for (WapNode* n = g_server.connections.head; n; n = n->next) {
        auto* c = reinterpret_cast<SslConnection*>(n);
        if (c->socket == socket) {
            SSLServer_conn_send_msg(c, event);
            return;
        }
    }
    wap_event_dispose(event);
}

void SSLServer_conn_send_msg(SslConnection* conn, WapEvent* event) {
    if (!event) return;
    WapEventQueue* q = nullptr;
    // The event id alone decides which part of the connection gets the event. A companion that
    // does not exist leaves q null, and the event is disposed of below.
    switch (ssl_event_target(event->id)) {
        case SslEventTarget::connection: q = &conn->queue; break;
        case SslEventTarget::flow_control: q = conn->flowControl ? &conn->flowControl->queue : nullptr; break;
        case SslEventTarget::record_send: q = conn->recordSend ? &conn->recordSend->queue : nullptr; break;
        case SslEventTarget::record_process: q = conn->recordProcess ? &conn->recordProcess->queue : nullptr; break;
        case SslEventTarget::handshake: q = conn->handshakeMessages ? &conn->handshakeMessages->queue : nullptr; break;
        case SslEventTarget::none: break;
    }
    if (!q) {
        ssl_trace_line("SSL_Srv: %d event without a queue dropped", conn->socket);
        wap_event_dispose(event);
        return;
    }
    // Queued and not run here, so the sending machine finishes its own step first. Adding at the
    // tail keeps the events of one queue in the order they were sent.
    wap_list_add_tail(&q->active, &event->node);
}

void SSLServer_ProcessEvents(SSLServer* server) {
    WapNode* next = nullptr;
    for (WapNode* n = server->connections.head; n; n = next) {
        // Read first because the connection may be deleted while its events are processed.
        next = n->next;
        SSLServer_conn_ProcessEvents(reinterpret_cast<SslConnection*>(n));
    }
}

// Frees the blocks that the data refers to; for a message, the message itself is left to the
// caller. The id must be the one the data came with, since it selects the layout.
void SSLServer_FreeMessageData(std::uint16_t id, void* data) {
    if (!data) return;
    auto* m = static_cast<std::uint8_t*>(data);
    switch (id) {
        case SSL_EV_SCKT_RECV_RESP:
        case SSL_EV_SCKT_SEND_RESP: ssl_event_data_release(id, data); return;
        case SSL_EV_SEND_REQ: {
            const std::uint32_t n = kmf_payload_available(m);
            // With length 0 the pointer field is not taken for a block, and an inline request has
            // nothing outside the message.
            if (n >= 8 && (m[3] & SSL_FLAG_REFERENCE) && Be16(m + 6) != 0) FreeRefAt(m, 8);
            return;
        }
        case SSL_EV_USER_INTERACTION_RESULT_REQ: ssl_ui_result_req_release(m); return;
        case SSL_EV_WIM_CERT_VERIFY_RESP: ssl_wim_cert_verify_resp_release(m); return;
        case SSL_EV_WIM_TLS_CLIENTKEYEXCH_GET_RESP:
        // Both answers are read with the pointer offset of WimTlsKeysGetResp, so the two layouts
        // must keep that field at the same place.
        case SSL_EV_WIM_TLS_KEYS_GET_RESP: FreeRefAt(m, offsetof(WimTlsKeysGetResp, pointer)); return;
        default: break;
    }
    // The records of the server's own events.
    ssl_event_data_release(id, data);
}

// ---- Senders ----

void ssl_msg_send_ssl_init_resp(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status) {
    Send4(proxy, tid, SSL_INIT_RESP, socket, status);
}

// Makes the answer that carries a status and no further data; bytes 4 to 6 stay 0 from Alloc.
void ssl_msg_send_ssl_handshake_resp(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status) {
    if (!proxy) return;
    std::uint8_t* m = Alloc(SSL_HANDSHAKE_RESP_FAIL_BYTES);
    if (!m) return;
    m[0] = tid;
    m[1] = SSL_HANDSHAKE_RESP;
    m[2] = socket;
    m[3] = status;
    m[7] = 0;
    SendTo(proxy, m);
}

void ssl_msg_send_ssl_terminate_resp(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status) {
    Send4(proxy, tid, SSL_TERMINATE_RESP, socket, status);
}

void ssl_msg_send_ssl_terminate_ntf(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status) {
    Send4(proxy, tid, SSL_TERMINATE_NTF, socket, status);
}

void ssl_msg_send_ssl_send_resp(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status,
                                std::uint8_t flags, std::uint16_t accepted, std::uint16_t unsent_length,
                                std::uint8_t* unsent) {
    // The flag decides who owns unsent. By reference, the caller gives the block up with the call,
    // and its address goes into the answer when the length is not 0. Inline, the bytes are copied
    // and stay with the caller.
    const bool byRef = (flags & SSL_FLAG_REFERENCE) != 0;
    if (!unsent) unsent_length = 0;
    if (!proxy) {
        // Inline data is not freed, as it may lie in the middle of the caller's request.
        if (byRef && unsent) os_block_dealloc(unsent);
        return;
    }
    // Only inline data makes the message longer. By reference the fixed size is used, so it has to
    // include room for the pointer at SSL_SEND_RESP_DATA_AT.
    const std::size_t size = !byRef && unsent_length ? SSL_SEND_RESP_DATA_AT + unsent_length : SSL_SEND_RESP_BYTES;
    std::uint8_t* m = Alloc(size);
    if (!m) {
        if (byRef && unsent) os_block_dealloc(unsent);
        return;
    }
    m[0] = tid;
    m[1] = SSL_SEND_RESP;
    m[2] = socket;
    m[3] = status;
    m[4] = flags;
    Put16(m + 8, accepted);
    Put16(m + 10, unsent_length);
    if (unsent_length) {
        if (byRef) PutPtr(m + SSL_SEND_RESP_DATA_AT, unsent);
        else std::memcpy(m + SSL_SEND_RESP_DATA_AT, unsent, unsent_length);
    }
    SendTo(proxy, m);
}

void ssl_msg_send_ssl_recv_resp(void* proxy, std::uint8_t tid, std::uint8_t socket, std::uint8_t status,
                                std::uint8_t flags, std::uint16_t length, std::uint8_t* buffer) {
    // Unlike the send answer, this one takes over the buffer in both forms: by reference the
    // client gets the block, inline the bytes are copied and the block is freed here. The buffer
    // must therefore be a block of its own.
    const bool byRef = (flags & SSL_FLAG_REFERENCE) != 0;
    if (!buffer) length = 0;
    if (!proxy) {
        if (buffer) os_block_dealloc(buffer);
        return;
    }
    // 20 bytes inline make a message of 28; by reference the size does not depend on the length.
    const std::size_t size = byRef ? 8 + sizeof(void*) : 8u + length;
    std::uint8_t* m = Alloc(size);
    if (!m) {
        if (buffer) os_block_dealloc(buffer);
        return;
    }
    m[0] = tid;
    m[1] = SSL_RECV_RESP;
    m[2] = socket;
    m[3] = status;
    m[4] = flags;
    Put16(m + 6, length);
    if (byRef) {
        // An empty result goes out with a null pointer, and the unused block is freed here because
        // the client would not learn of it.
        PutPtr(m + 8, length ? buffer : nullptr);
        if (!length && buffer) os_block_dealloc(buffer);
    } else if (buffer) {
        std::memcpy(m + 8, buffer, length);
        os_block_dealloc(buffer);
    }
    SendTo(proxy, m);
}

void ssl_msg_send_ssl_revoke_resp(void* proxy, std::uint8_t tid, std::uint8_t status) {
    // A revocation concerns a client and no socket, so the status moves up to byte 2 and byte 3 is
    // 0.
    Send4(proxy, tid, SSL_REVOKE_SESSION_RESP, status, 0);
}

void ssl_msg_send_user_interaction_result_resp(void* proxy, std::uint8_t tid, std::uint8_t socket,
                                               std::uint8_t status) {
    Send4(proxy, tid, SSL_USER_INTERACTION_RESULT_RESP, socket, status);
}

void ssl_msg_send_comm_kmf_version_get_resp(void* proxy, std::uint8_t tid) {
    if (!proxy) return;
    std::uint8_t* m = Alloc(SSL_COMM_KMF_VERSION_GET_RESP_BYTES);
    if (!m) return;
    m[0] = tid;
    m[1] = SSL_COMMON_MSG;
    m[2] = SSL_COMM_KMF_VERSION_GET_RESP;
    m[3] = 0;
    m[4] = 4;
    SendTo(proxy, m);
}

void ssl_msg_send_comm_server_version_get_resp(void* proxy, std::uint8_t tid) {
    if (!proxy) return;
    std::uint8_t* m = Alloc(SSL_COMM_SERVER_VERSION_GET_RESP_BYTES);
    if (!m) return;
    m[0] = tid;
    m[1] = SSL_COMMON_MSG;
    m[2] = SSL_COMM_SERVER_VERSION_GET_RESP;
    m[3] = 0;
    m[4] = 4;
    m[5] = 41;
    m[6] = 2;
    m[7] = 9;
    m[8] = 30;
    // The length byte leaves out the terminating zero, but the copy includes it: the 38 characters
    // of the text give 38 in byte 9 and 39 bytes copied from byte 10 on.
    const std::size_t len = sizeof SSL_SERVER_VERSION_TEXT - 1;
    // Stops the build when the text and its terminator no longer fit behind the 10 header bytes.
    static_assert(sizeof SSL_SERVER_VERSION_TEXT <= SSL_COMM_SERVER_VERSION_GET_RESP_BYTES - 10);
    m[9] = static_cast<std::uint8_t>(len);
    std::memcpy(m + 10, SSL_SERVER_VERSION_TEXT, len + 1);
    SendTo(proxy, m);
}

void ssl_msg_send_comm_service_not_identified(void* proxy, std::uint8_t tid, std::uint8_t id, std::uint8_t sub_id) {
    if (!proxy) return;
    std::uint8_t* m = Alloc(SSL_COMM_SERVICE_NOT_IDENTIFIED_RESP_BYTES);
    if (!m) return;
    m[0] = tid;
    m[1] = SSL_COMMON_MSG;
    m[2] = SSL_COMM_SERVICE_NOT_IDENTIFIED_RESP;
    m[3] = id;
    m[4] = 0;
    // The sub id has a meaning only when the unknown message was a common one; for other ids the
    // field is 0, whatever the caller passed.
    m[5] = id == SSL_COMMON_MSG ? sub_id : 0;
    SendTo(proxy, m);
}
