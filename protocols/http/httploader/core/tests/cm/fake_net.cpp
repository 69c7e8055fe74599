/*
 * Each request that reaches the send hook is taken apart by its key (resource in the high byte,
 * message id in the low byte), changes the one shared state and leaves its answer in the inbox.
 * Nothing is delivered from inside the hook, so the layer is not entered again while it is still
 * sending; Pump hands the answers over later. A receive is answered only once there are bytes or
 * the peer has ended the connection, whichever side comes first. Reset has to run before a test's
 * first message, and Uninstall after its last.
 */
#include "fake_net.h"

#include <cstring>

#include "ssl_srv_msgs.h"
#include "http_mem.h"
#include "http_nif_internal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sckt_messages.h"

namespace fake_net {

namespace {

// No lock guards this state, so the hook and the test's own calls must run on one thread.
Net g_net;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
// High byte first, and bits above 16 are dropped: 1000 is stored as 0x03 0xE8.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// The inbox owns the payload from here: Pump passes it to the layer, and Reset and Uninstall free
// what was not delivered with CM_KMFMes_Free.
void Queue(std::uint16_t key, std::uint8_t* m) { g_net.inbox.emplace_back(key, m); }

// Bind, connect and close answers carry tid 0 and name their socket in `object`; the answer to a
// socket request echoes the tid, since the asker does not know the new number yet.
void StatusAnswer(std::uint8_t id, std::uint8_t tid, std::uint8_t status, std::uint8_t object) {
    const ScktStatusResp r{tid, status, object};
    Queue(static_cast<std::uint16_t>(SCKT_RESOURCE << 8 | id), sckt_status_resp_pack(id, &r));
}

void SslStatus(std::uint8_t id, std::uint8_t socket, std::uint8_t status) {
    auto* m = reinterpret_cast<SSL_SocketStatus*>(CM_KMFMes_Alloc(sizeof(SSL_SocketStatus)));
    *m = SSL_SocketStatus{0, id, socket, status};
    Queue(static_cast<std::uint16_t>(SSL_RESOURCE << 8 | id), reinterpret_cast<std::uint8_t*>(m));
}

// A scripted failure wins over a known host, so a name in both maps fails with its scripted
// status; a name in neither gets 0x24.
void LookupAnswer(std::uint8_t tid, const std::string& name) {
    ScktHostEntry* e = nullptr;
    auto fail = g_net.lookupFailures.find(name);
    auto ok = g_net.hosts.find(name);
    if (fail == g_net.lookupFailures.end() && ok != g_net.hosts.end()) {
        const std::uint32_t ip = ok->second;
        // Top byte first: 0x7F000001 becomes 127, 0, 0, 1.
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(ip >> 24), static_cast<std::uint8_t>(ip >> 16),
                                       static_cast<std::uint8_t>(ip >> 8), static_cast<std::uint8_t>(ip)};
        const std::uint8_t* list[] = {bytes, nullptr};
        e = sckt_host_entry_new(4, list, nullptr, name.c_str());
        e->status = 0;
    } else {
        e = sckt_host_entry_new(4, nullptr, nullptr, name.c_str());
        e->status = fail != g_net.lookupFailures.end() ? fail->second : 0x24;
    }
    e->tid = tid;
    e->family = 4;
    Queue(SCKT_RESOURCE << 8 | SCKT_GETHOSTBYNAME_RESP, sckt_gethostbyname_resp_pack(SCKT_GETHOSTBYNAME_RESP, e));
    os_block_dealloc(e);
}

// Names of the held lookups by tid; heldLookups keeps their order. A tid must be unique while it
// is held, or the later name replaces the earlier one.
std::map<std::uint8_t, std::string> g_heldNames;

// Called both when a receive is asked for and when the peer's state changes, so either order
// works. One request gets one answer.
void RecvAnswer(Socket& s) {
    if (!s.recvPending) return;
    if (s.unread.empty() && !s.peerClosed && !s.peerReset) return;
    s.recvPending = false;
    auto* m = reinterpret_cast<SSL_RecvResp*>(CM_KMFMes_Alloc(sizeof(SSL_RecvResp)));
    std::memset(m, 0, sizeof *m);
    m->id = SSL_RECV_RESP;
    m->socket = s.id;
    // A reset goes ahead of unread bytes, which then stay undelivered.
    if (s.peerReset) {
        m->status = 9;  // the SSL server's dead socket
        Queue(SSL_RESOURCE << 8 | SSL_RECV_RESP, reinterpret_cast<std::uint8_t*>(m));
        return;
    }
    // An answer carries at most 1000 bytes: 2500 unread bytes take three receives of 1000, 1000
    // and 500. After a peer close the rest is handed out first, and only then comes the answer
    // with 0 bytes.
    const std::size_t n = s.unread.size() < 1000 ? s.unread.size() : 1000;
    if (n) {
        m->data = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(n)));
        std::memcpy(m->data, s.unread.data(), n);
        s.unread.erase(0, n);
    }
    Put16(m->length, static_cast<std::uint32_t>(n));
    Queue(SSL_RESOURCE << 8 | SSL_RECV_RESP, reinterpret_cast<std::uint8_t*>(m));
}

// Takes ownership of `p` and frees it at the end for every key, so whatever a test reads later is
// copied out. The key is recorded first, which makes unhandled messages count too.
void Hook(std::uint8_t resource, std::uint8_t* p) {
    const std::uint32_t n = kmf_payload_available(p);
    const std::uint16_t key = static_cast<std::uint16_t>(resource << 8 | p[1]);
    g_net.keys.push_back(key);
    switch (key) {
        case SCKT_RESOURCE << 8 | SCKT_OPENNWKLINK_REQ: {
            ScktLinkMsg* r = sckt_link_msg_new(0);
            r->tid = p[0];
            r->status = g_net.linkOpenStatus;
            r->link = g_net.linkId;
            Queue(SCKT_RESOURCE << 8 | SCKT_OPENNWKLINK_RESP, sckt_link_msg_pack(SCKT_OPENNWKLINK_RESP, r));
            os_block_dealloc(r);
            break;
        }
        case SCKT_RESOURCE << 8 | SCKT_CLOSENWKLINK_REQ: StatusAnswer(SCKT_CLOSENWKLINK_RESP, p[0], 0, 0); break;
        case SCKT_RESOURCE << 8 | SCKT_GETHOSTBYNAME_REQ: {
            ScktHostReq* r = nullptr;
            sckt_gethostbyname_req_unpack(p, n, &r);
            const std::string name = r && r->name ? r->name : "";
            if (g_net.holdLookups) {
                g_net.heldLookups.push_back(r->tid);
                g_heldNames[r->tid] = name;
            } else {
                LookupAnswer(r->tid, name);
            }
            sckt_gethostbyname_req_free(r);
            break;
        }
        case SCKT_RESOURCE << 8 | SCKT_SOCKET_REQ: {
            // Numbers start at 1, which leaves 0 free as SocketWith's "none" for up to 255 sockets
            // between resets.
            const std::uint8_t id = g_net.nextSocket++;
            g_net.sockets[id].id = id;
            StatusAnswer(SCKT_SOCKET_RESP, p[0], 0, id);
            break;
        }
        case SCKT_RESOURCE << 8 | SCKT_BIND_REQ: StatusAnswer(SCKT_BIND_RESP, 0, 0, p[2]); break;
        case SCKT_RESOURCE << 8 | SCKT_CONNECT_REQ: {
            ScktAddressMsg r{};
            sckt_connect_req_unpack(p, n, &r);
            Socket& s = g_net.sockets[r.socket];
            // The same byte order as in `hosts`, so the two values compare directly. The address
            // is recorded even when connectStatus scripts a failure.
            s.ip = static_cast<std::uint32_t>(r.address.address[0] << 24 | r.address.address[1] << 16 |
                                              r.address.address[2] << 8 | r.address.address[3]);
            s.port = r.address.port;
            StatusAnswer(SCKT_CONNECT_RESP, 0, g_net.connectStatus, r.socket);
            break;
        }
        case SCKT_RESOURCE << 8 | SCKT_CLOSE_REQ:
            g_net.sockets[p[2]].closed = true;
            StatusAnswer(SCKT_CLOSE_RESP, 0, 0, p[2]);
            break;
        case SSL_RESOURCE << 8 | SSL_INIT_REQ:
            g_net.sockets[p[2]].sslInit.assign(p, p + n);
            SslStatus(SSL_INIT_RESP, p[2], 0);
            break;
        case SSL_RESOURCE << 8 | SSL_TERMINATE_REQ: SslStatus(SSL_TERMINATE_RESP, p[2], 0); break;
        case SSL_RESOURCE << 8 | SSL_HANDSHAKE_REQ: {
            g_net.sockets[p[2]].handshake = true;
            g_net.sockets[p[2]].sslHandshake.assign(p, p + n);
            std::uint8_t* m = CM_KMFMes_Alloc(sizeof(SSL_HandshakeResp));
            std::memset(m, 0, sizeof(SSL_HandshakeResp));
            m[1] = SSL_HANDSHAKE_RESP;
            m[2] = p[2];
            m[3] = 1;
            Queue(SSL_RESOURCE << 8 | SSL_HANDSHAKE_RESP, m);
            break;
        }
        case SSL_RESOURCE << 8 | SSL_SEND_REQ: {
            auto* r = reinterpret_cast<SSL_SendReq*>(p);
            const std::uint16_t len = Get16(r->length);
            Socket& s = g_net.sockets[r->socket];
            // A dead send is still answered, but with 0 bytes, and its data does not show up in
            // `sent`.
            const bool dead = g_net.deadSends || s.peerClosed || s.peerReset;
            if (!dead) s.sent.append(reinterpret_cast<const char*>(r->data), len);
            // The data is a block of its own, which freeing the message below would not release.
            HTTP_Mem_Free(&r->data);
            auto* m = reinterpret_cast<SSL_SendResp*>(CM_KMFMes_Alloc(sizeof(SSL_SendResp)));
            std::memset(m, 0, sizeof *m);
            m->id = SSL_SEND_RESP;
            m->socket = r->socket;
            Put16(m->sent, dead ? 0 : len);
            Queue(SSL_RESOURCE << 8 | SSL_SEND_RESP, reinterpret_cast<std::uint8_t*>(m));
            break;
        }
        case SSL_RESOURCE << 8 | SSL_RECV_REQ: {
            Socket& s = g_net.sockets[p[2]];
            // Must be set before the call, which returns at once when no receive is pending.
            s.recvPending = true;
            RecvAnswer(s);
            break;
        }
        default: break;
    }
    CM_KMFMes_Free(p);
}

}  // namespace

unsigned Net::Count(std::uint16_t key) const {
    unsigned c = 0;
    for (std::uint16_t k : keys) c += k == key;
    return c;
}

Net& net() { return g_net; }

void Reset() {
    // Freed before the assignment below, which would drop the raw pointers.
    for (auto& m : g_net.inbox) CM_KMFMes_Free(m.second);
    g_net = Net{};
    g_heldNames.clear();
    HTTP_NIF_SetSendHookForTest(Hook);
}

// Only the inbox is emptied; sockets and keys can still be read afterwards.
void Uninstall() {
    for (auto& m : g_net.inbox) CM_KMFMes_Free(m.second);
    g_net.inbox.clear();
    HTTP_NIF_SetSendHookForTest(nullptr);
}

void Pump() {
    while (!g_net.inbox.empty()) {
        auto m = g_net.inbox.front();
        // Taken off the queue before delivery, because the layer may send again from inside the
        // call and the hook then appends to the inbox; the loop delivers those answers too.
        g_net.inbox.pop_front();
        HTTP_NIF_RecvMessage(m.first, nullptr, m.second);
    }
}

void Serve(std::uint8_t socket, const std::string& bytes) {
    Socket& s = g_net.sockets[socket];
    s.unread += bytes;
    RecvAnswer(s);
}

void PeerClose(std::uint8_t socket) {
    Socket& s = g_net.sockets[socket];
    s.peerClosed = true;
    RecvAnswer(s);
}

void PeerReset(std::uint8_t socket) {
    Socket& s = g_net.sockets[socket];
    s.peerReset = true;
    RecvAnswer(s);
}

// Names are resolved now and not when they were asked, so a test can change `hosts` or
// `lookupFailures` while lookups are held.
void ReleaseLookups() {
    for (std::uint8_t tid : g_net.heldLookups) LookupAnswer(tid, g_heldNames[tid]);
    g_net.heldLookups.clear();
    g_net.holdLookups = false;
}

// Searches in ascending socket number and returns the first open match. The text may span several
// sends, since `sent` is one string.
std::uint8_t SocketWith(const std::string& text) {
    for (auto& [id, s] : g_net.sockets) {
        if (!s.closed && s.sent.find(text) != std::string::npos) return id;
    }
    return 0;
}

// Delivered by the next Pump, behind the answers already queued.
void Inject(std::uint16_t key, std::uint8_t* payload) { Queue(key, payload); }

}  // namespace fake_net
