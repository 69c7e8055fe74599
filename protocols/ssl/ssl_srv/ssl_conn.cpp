// The life of a connection record (construction, the handshake's
// parameters, destruction), the pass over its queue and its companions'
// queues, the status it reports, and the session records.
#include <cstring>

#include "cert.h"
#include "cryptolib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ssl_flowctrl.h"
#include "ssl_hs_msg.h"
#include "ssl_rec_process.h"
#include "ssl_rec_send.h"
#include "ssl_hs_msgs.h"
#include "ssl_srv.h"
#include "ssl_wim_req.h"

namespace {

constexpr std::uint8_t kHashMd5 = 16;
constexpr std::uint8_t kHashSha1 = 32;

// Clearing the pointer makes a second call harmless, which lets the release functions run on
// records that are partly filled or already released.
void FreeBlock(std::uint8_t** p) {
    if (*p) os_block_dealloc(*p);
    *p = nullptr;
}
void FreeBuffer(SslBuffer* b) {
    FreeBlock(&b->data);
    b->length = 0;
}

// No C++ constructor runs here, so callers set the record up themselves, mostly through its
// construct function. The result is null when allocation fails, and the block goes back through
// os_block_dealloc.
template <class T>
T* New() {
    return static_cast<T*>(ssl_record_alloc(sizeof(T)));
}

void FreeCapabilities(SslConnection* conn) {
    while (WapNode* n = conn->capabilities.head) {
        wap_node_unlink(n);
        os_block_dealloc(n);
    }
    conn->offeredSuites = 0;
}

SSLServer* Server() { return ssl_event_owner.server; }

}  // namespace

// ---- Connections ----

void SSLServer_conn_construct(SslConnection* conn, void* client, std::uint16_t user_interaction,
                              std::uint8_t socket) {
    // Zero means absent for the pointers of this record, and both the destructor and
    // SSLServer_conn_init_handshake_params test them for that, so the clearing must come before
    // anything is set.
    std::memset(conn, 0, sizeof *conn);
    wap_node_construct(&conn->node);
    wap_event_queue_construct(&conn->queue);
    wap_ref_set(&conn->client, client);
    wap_ref_lock(&conn->client);
    wap_list_construct(&conn->capabilities);
    conn->userInteraction = user_interaction;
    conn->socket = socket;
    conn->version = 0x0301;
    conn->state = SSL_STATE_NOT_STARTED;
    // Construction has no return value; a failed allocation shows only as a null flowControl,
    // which SSLServer_conn_new checks before handing the connection out.
    if (auto* fc = New<FlowControl>()) {
        SSLServer_send_fc_construct(fc, socket, ssl_srv_links());
        conn->flowControl = fc;
    }
}

SslConnection* SSLServer_conn_new(void* client, std::uint16_t user_interaction, std::uint8_t socket) {
    auto* conn = New<SslConnection>();
    if (!conn) return nullptr;
    SSLServer_conn_construct(conn, client, user_interaction, socket);
    if (!conn->flowControl) {
        SSLServer_conn_delete(conn);
        return nullptr;
    }
    return conn;
}

// Takes down what the connection owns but leaves its own memory, which SSLServer_conn_delete
// returns. Each companion is destructed before its block is freed, and its pointer is then
// cleared.
void SSLServer_conn_destruct(SslConnection* conn) {
    wap_event_queue_destruct(&conn->queue);
    wap_node_unlink(&conn->node);
    if (conn->flowControl) {
        SSLServer_send_fc_destruct(conn->flowControl);
        os_block_dealloc(conn->flowControl);
        conn->flowControl = nullptr;
    }
    if (conn->recordSend) {
        SSLServer_rec_send_destruct(conn->recordSend);
        os_block_dealloc(conn->recordSend);
        conn->recordSend = nullptr;
    }
    if (conn->recordProcess) {
        SSLServer_rec_process_destruct(conn->recordProcess);
        os_block_dealloc(conn->recordProcess);
        conn->recordProcess = nullptr;
    }
    if (conn->handshakeMessages) {
        SSLServer_hs_msg_destruct(conn->handshakeMessages);
        os_block_dealloc(conn->handshakeMessages);
        conn->handshakeMessages = nullptr;
    }
    wap_event_dispose(conn->savedApplicationData);
    conn->savedApplicationData = nullptr;
    wap_event_dispose(conn->heldClose);
    conn->heldClose = nullptr;
    SSLServer_conn_release_handshake_params(conn);
    if (conn->session) {
        // A session still held keeps what it was.
        SSLServer_sess_release(conn->session, conn->session->resumable);
        conn->session = nullptr;
    }
    wap_ref_release(&conn->client);
}

void SSLServer_conn_delete(SslConnection* conn) {
    if (!conn) return;
    SSLServer_conn_destruct(conn);
    os_block_dealloc(conn);
}

// Drops the handshake's data but leaves the companions, the queue and the session in place. It can
// be called repeatedly, as pointers are cleared and lengths and counts go back to zero with them.
void SSLServer_conn_release_handshake_params(SslConnection* conn) {
    cryptolib_hash_free(&conn->md5);
    cryptolib_hash_free(&conn->sha1);
    cryptolib_rsa_key_free(&conn->keyExchangeKey);
    FreeBlock(&conn->clientRandom);
    FreeBlock(&conn->serverRandom);
    FreeBuffer(&conn->serverCertificates);
    FreeBlock(&conn->sessionId);
    conn->sessionIdLength = 0;
    FreeBlock(&conn->certificateTypes);
    conn->certificateTypeCount = 0;
    FreeBlock(&conn->distinguishedNames);
    conn->distinguishedNamesLength = 0;
    FreeBlock(&conn->finished);
    conn->finishedLength = 0;
    FreeBuffer(&conn->outgoing);
    FreeBuffer(&conn->peerId);
    FreeCapabilities(conn);
}

// Prepares the connection for a handshake from the request's payload. Objects that already exist
// are kept, so a repeated call allocates only what is lacking. On failure lastError says why, and
// whatever was created stays with the connection until it is released or destructed.
bool SSLServer_conn_init_handshake_params(SslConnection* conn, const WapEvent* event) {
    WapTraceScope scope(SSL_TRACE_MACHINE, "SSLServer_conn_init_handshake_params");
    const auto* p = static_cast<const std::uint8_t*>(event->data);
    const std::uint32_t n = kmf_payload_available(p);
    // The header size is tested first because p[7] and p[8] lie inside the header. p[7] counts two
    // port bytes plus the address, so a value below 2 would make the subtraction wrap. With p[7] =
    // 6 and p[8] = 11, 4 + 11 bytes must follow the header.
    if (n < SSL_HANDSHAKE_REQ_HEADER || p[7] < 2 || SSL_HANDSHAKE_REQ_HEADER + (p[7] - 2u) + p[8] > n) {
        conn->lastError = SSL_ERR_ILLEGAL_PARAMETER;
        return false;
    }
    conn->handshakeTransaction = p[0];
    conn->clientIdentity = p[3];
    // The selector is the inverse of the request byte: 0 gives 1, any other value gives 0.
    conn->wimSelector = p[4] == 0 ? 1 : 0;
    bool ok = true;
    if (!conn->md5) conn->md5 = cryptolib_hash_new(kHashMd5);
    if (!conn->sha1) conn->sha1 = cryptolib_hash_new(kHashSha1);
    if (!conn->md5 || !conn->sha1) {
        conn->lastError = SSL_ERR_INTERNAL;
        ok = false;
    }
    const SslServerLinks* links = ssl_srv_links();
    if (!conn->recordSend) {
        if ((conn->recordSend = New<RecordSend>())) SSLServer_rec_send_construct(conn->recordSend, conn->socket, links);
    }
    if (!conn->recordProcess) {
        if ((conn->recordProcess = New<RecordProcess>()))
            SSLServer_rec_process_construct(conn->recordProcess, conn->socket, links);
    }
    if (!conn->handshakeMessages) {
        if ((conn->handshakeMessages = New<HandshakeMessageHandler>()))
            SSLServer_hs_msg_construct(conn->handshakeMessages, conn->socket, links);
    }
    if (!conn->recordSend || !conn->recordProcess || !conn->handshakeMessages) {
        conn->lastError = SSL_ERR_NO_MEMORY;
        ok = false;
    }
    // The peer identifier: length, client identity, port, address, host.
    const std::uint32_t address = p[7] - 2u;
    const std::uint32_t host = p[8];
    // The length includes its own two bytes. A 4-byte address and an 11-byte host give 2 + 1 + 2 +
    // 4 + 11 = 20, stored as 00 14. The largest case, 253 + 255 + 5 = 513, fits the 16-bit field.
    const std::uint32_t length = 2 + 1 + 2 + address + host;
    // The old identifier goes first, so a failed allocation leaves the connection with none, and
    // SSLServer_conn_lookup_resumable_session then finds nothing.
    FreeBuffer(&conn->peerId);
    auto* id = static_cast<std::uint8_t*>(os_block_alloc_no_wait(length));
    if (!id) {
        conn->lastError = SSL_ERR_NO_MEMORY;
        return false;
    }
    id[0] = static_cast<std::uint8_t>(length >> 8);
    id[1] = static_cast<std::uint8_t>(length);
    id[2] = p[3];
    id[3] = p[9];
    id[4] = p[10];
    std::memcpy(id + 5, p + SSL_HANDSHAKE_REQ_HEADER, address + host);
    conn->peerId = SslBuffer{id, length};
    // Still false if a hash context or companion could not be created, although the peer
    // identifier has been built by then.
    return ok;
}

// Takes at most one event from each queue per pass, so no queue can hold up the others, and stops
// after a pass that finds all of them empty. A return of true means the connection has been freed
// and the caller must not touch it again.
bool SSLServer_conn_ProcessEvents(SslConnection* conn) {
    for (long pass = 0;; ++pass) {
        bool found = false;
        if (WapEvent* e = wap_event_queue_get(&conn->queue, 0)) {
            ssl_trace_line("Found events from connection class");
            found = true;
            ssl_conn_state_machine(conn, e);
            // The flag is examined only after an event from the connection's own queue. Deletion
            // has to wait until the state machine has returned, since that function still works on
            // the record.
            if (conn->flags & SSL_CONN_DELETE_ME) {
                ssl_trace_line("SSL_Srv: %d Connection is deleted", conn->socket);
                SSLServer_conn_delete(conn);
                return true;
            }
        }
        // The companion pointers are tested anew on every pass, because they stay null until a
        // handshake is prepared.
        if (conn->handshakeMessages) {
            if (WapEvent* e = wap_event_queue_get(&conn->handshakeMessages->queue, 0)) {
                ssl_trace_line("Found events from Handshake message handler class");
                found = true;
                ssl_hs_msg_process_events(conn->handshakeMessages, e);
            }
        }
        if (conn->recordSend) {
            if (WapEvent* e = wap_event_queue_get(&conn->recordSend->queue, 0)) {
                ssl_trace_line("Found events from RecordSend class");
                found = true;
                ssl_rec_send_process_events(conn->recordSend, e);
            }
        }
        if (conn->recordProcess) {
            if (WapEvent* e = wap_event_queue_get(&conn->recordProcess->queue, 0)) {
                ssl_trace_line("Found events from RecordProcess class");
                found = true;
                ssl_rec_process_process_events(conn->recordProcess, e);
            }
        }
        if (conn->flowControl) {
            if (WapEvent* e = wap_event_queue_get(&conn->flowControl->queue, 0)) {
                ssl_trace_line("Found events from FlowControl class");
                found = true;
                ssl_send_fc_state_machine(conn->flowControl, e);
            }
        }
        if (!found) return false;
    }
}

std::uint8_t SSLServer_conn_get_status_code(const SslConnection* conn) {
    // The high byte names the source of the reason and the low byte carries its detail: 0x0228
    // maps alert 0x28, and 0x0603 returns 3 directly. Sources 4 and 5 ignore the low byte and use
    // the status saved in the connection.
    const std::uint16_t reason = conn->closeReason;
    switch (reason >> 8) {
        case 0x00: return conn->lastError;
        case 0x01: return 7;
        case 0x02:
        case 0x03: return SSLServer_conn_map_alert_to_ssl_status(static_cast<std::uint8_t>(reason));
        case 0x04: return SSLServer_conn_map_wim_status_to_ssl(conn->lastWimStatus);
        case 0x05: return SSLServer_conn_map_sckt_status_to_ssl(conn->socketStatus);
        case 0x06: return static_cast<std::uint8_t>(reason);
        default: return 1;
    }
}

std::uint8_t SSLServer_conn_map_sckt_status_to_ssl(std::uint8_t s) {
    // The flow control's map, but for the two flow-control answers, which
    // are failures here.
    if (s == 26 || s == 49) return 1;
    return SSLServer_fc_map_sckt_status(s);
}

// ---- Sessions ----

SslSession* SSLServer_sess_construct() {
    auto* s = New<SslSession>();
    if (!s) return nullptr;
    wap_node_construct(&s->node);
    // The first reference belongs to the caller. The session is in no list yet;
    // SSLServer_conn_create_new_session adds it to the server's.
    s->references = 1;
    s->resumable = 1;
    return s;
}

// Unlike SSLServer_conn_destruct this also frees the record, so the pointer is dead afterwards.
// The node is unlinked first, or the server's list would keep pointing at freed memory.
void SSLServer_sess_destruct(SslSession* s) {
    if (!s) return;
    ssl_trace_line("session record deallocated");
    FreeBlock(&s->sessionId);
    s->sessionIdLength = 0;
    FreeBuffer(&s->peerId);
    if (s->certificate.certificate) {
        auto* cert = static_cast<CertObject*>(s->certificate.certificate);
        // cert_release gets the address of a local copy, so the session's own field is cleared
        // separately.
        cert_release(&cert);
        s->certificate.certificate = nullptr;
    }
    wap_node_unlink(&s->node);
    os_block_dealloc(s);
}

void SSLServer_sess_add_ref(SslSession* s) {
    // Stops at 255, since wrapping to 0 would make a held session look unused.
    if (s && s->references < 0xFF) ++s->references;
}

void SSLServer_sess_release(SslSession* s, std::uint8_t keep) {
    if (!s) return;
    // keep can only take resumability away: once the flag is 0, a later release with keep set does
    // not bring it back.
    if (s->resumable) s->resumable = keep ? 1 : 0;
    if (s->references) --s->references;
    // Both conditions are needed. A resumable session with no references stays in the server's
    // list for a later lookup; one that is nonresumable but still referenced waits for its last
    // release.
    if (s->references == 0 && !s->resumable) SSLServer_sess_destruct(s);
}

void SSLServer_sess_set_nonresumable(SslSession* s) {
    if (!s) return;
    s->resumable = 0;
    // With no holder left there will be no further release to destroy the session, so it happens
    // here, and the caller must treat the pointer as possibly freed.
    if (s->references == 0) SSLServer_sess_destruct(s);
}

// Moves the session id and peer identifier instead of copying them. The connection's pointers are
// cleared so that each block has one owner and is freed once; the connection has no peer
// identifier of its own afterwards.
void SSLServer_sess_take_over(SslSession* s, SslConnection* conn) {
    FreeBlock(&s->sessionId);
    s->sessionId = conn->sessionId;
    s->sessionIdLength = conn->sessionIdLength;
    conn->sessionId = nullptr;
    conn->sessionIdLength = 0;
    FreeBuffer(&s->peerId);
    s->peerId = conn->peerId;
    conn->peerId = SslBuffer{nullptr, 0};
    s->clientIdentity = conn->clientIdentity;
    s->version = conn->version;
    s->suite = conn->suite;
    s->compression = conn->compression;
    // Without a session id there is nothing a later ClientHello could name, so the session ends
    // with its last holder.
    if (s->sessionIdLength == 0) s->resumable = 0;
}

bool SSLServer_conn_create_new_session(SslConnection* conn) {
    SslSession* s = SSLServer_sess_construct();
    if (!s) {
        conn->lastError = SSL_ERR_NO_MEMORY;
        return false;
    }
    // Adding at the head makes the lookup meet the newest session of a peer first.
    if (SSLServer* server = Server()) wap_list_add_head(&server->sessions, &s->node);
    conn->session = s;
    // After the ServerHello (its random is there) the session takes its
    // fields over.
    if (conn->serverRandom) SSLServer_sess_take_over(s, conn);
    return true;
}

SslSession* SSLServer_conn_lookup_resumable_session(SslConnection* conn) {
    SSLServer* server = Server();
    if (!server || !conn->peerId.data) return nullptr;
    for (WapNode* n = server->sessions.head; n; n = n->next) {
        auto* s = reinterpret_cast<SslSession*>(n);
        // Equal lengths are required before the comparison, which reads that many bytes from both
        // blocks.
        if (!s->resumable || s->peerId.length != conn->peerId.length || !s->peerId.data) continue;
        if (std::memcmp(s->peerId.data, conn->peerId.data, conn->peerId.length) != 0) continue;
        // The reference is taken for the connection, which gives it back in
        // SSLServer_conn_destruct.
        SSLServer_sess_add_ref(s);
        conn->session = s;
        return s;
    }
    return nullptr;
}

// Ends resumption for sessions whose wimSession matches no entry in this connection's capability
// list. The list has to be filled beforehand: with an empty one, every session counts as unknown.
void SSLServer_conn_remove_invalid_sessions(SslConnection* conn) {
    SSLServer* server = Server();
    if (!server) return;
    WapNode* next = nullptr;
    for (WapNode* n = server->sessions.head; n; n = next) {
        // The successor is read first because SSLServer_sess_set_nonresumable may free the session
        // that holds this node.
        next = n->next;
        auto* s = reinterpret_cast<SslSession*>(n);
        bool known = false;
        for (WapNode* c = conn->capabilities.head; c && !known; c = c->next) {
            known = reinterpret_cast<SslCapEntry*>(c)->wimSession == s->wimSession;
        }
        // A session still in use by a connection only loses its resumable flag here and remains in
        // the list until released.
        if (!known) SSLServer_sess_set_nonresumable(s);
    }
}
