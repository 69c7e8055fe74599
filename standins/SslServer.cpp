// Stand-in for the SSL server until TLS exists: sockets are registered and
// terminated at once, the bytes of sockets without a secure session pass on
// to the socket server and back unchanged, and every handshake is refused.
#include "ssl_srv_msgs.h"

#include <cstdio>
#include <cstring>

#include "ProtocolServers.h"
#include "SimTrace.h"
#include "StandinServer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sckt_messages.h"

namespace {
StandinServer g_ssl;
// Each entry is a duplicate owned by this table and released by Forget. Descriptors are one byte,
// so 256 places cover them all.
void* g_clients[256];  // per socket descriptor: the proxy of the object that registered it
void* g_socketServer = nullptr;
int g_revokes = 0;  // revocation requests answered

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// Takes over the message: it is sent to the proxy, or freed when there is nobody to answer. A null
// message is ignored, so callers need not check the result of an allocation.
void Reply(void* to, std::uint8_t* m) {
    if (to && m) ooc_send2(to, CL_SEND_RESPONSE, ooc_ptr(&g_ssl), ooc_ptr(m));
    else if (m) CM_KMFMes_Free(m);
}

void ToSocketServer(std::uint8_t* m) {
    // The lookup is repeated on each call until it succeeds, so the socket server may be
    // registered later than this one. Until then messages are freed unsent.
    if (!g_socketServer) g_socketServer = CM_ComMgr_FindServer(SCKT_RESOURCE);
    if (g_socketServer && m) ConnLayer_SendWithResource(g_socketServer, &g_ssl, SCKT_RESOURCE, m);
    else if (m) CM_KMFMes_Free(m);
}

void SocketStatus(void* to, std::uint8_t id, std::uint8_t socket, std::uint8_t status) {
    auto* m = reinterpret_cast<SSL_SocketStatus*>(CM_KMFMes_Alloc(sizeof(SSL_SocketStatus)));
    if (!m) return;
    *m = SSL_SocketStatus{0, id, socket, status};
    Reply(to, reinterpret_cast<std::uint8_t*>(m));
}

// Socket-server status of a data answer as an SSL status: a failed send or
// a reset reads as a dead socket (9) so that the request is retried.
std::uint8_t DataStatus(std::uint8_t s) {
    switch (s) {
        case 0: return 0;
        case 0x13: case 6: case 9: case 10: return 9;
        default: return 1;
    }
}

// Can be called for a socket that was never registered, and twice for the same one, as the entry
// is null afterwards.
void Forget(std::uint8_t socket) {
    if (g_clients[socket]) ooc_send0(g_clients[socket], CL_RELEASE);
    g_clients[socket] = nullptr;
}

// Serves both directions: requests of SSL clients and answers of the socket server, told apart by
// the resource in the high byte of the key. Messages too short for their case, or that do not
// unpack, are dropped without an answer.
std::uint16_t Handle(StandinServer*, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    switch (key) {
        case SSL_RESOURCE << 8 | SSL_INIT_REQ:
            if (n < 4) return 0;
            // Registering a descriptor again releases the earlier proxy first; otherwise that
            // duplicate would be lost.
            Forget(p[2]);
            // Data answers arrive in later messages, so the table needs a proxy of its own that
            // lasts beyond this one.
            g_clients[p[2]] = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
            SocketStatus(sender, SSL_INIT_RESP, p[2], 0);
            return 0;
        case SSL_RESOURCE << 8 | SSL_TERMINATE_REQ:
            if (n < 4) return 0;
            SocketStatus(sender, SSL_TERMINATE_RESP, p[2], 0);
            Forget(p[2]);
            return 0;
        case SSL_RESOURCE << 8 | SSL_HANDSHAKE_REQ: {
            if (n < SSL_HANDSHAKE_REQ_HEADER) return 0;
            char line[96];
            const std::uint16_t port = Get16(p + 9);
            // The four address bytes are read only when byte 6 is 0 and the message is long enough
            // to hold them. The port is big-endian: 0x01 0xBB reads as 443.
            if (p[6] == 0 && n >= SSL_HANDSHAKE_REQ_HEADER + 4) {
                std::snprintf(line, sizeof line, "SSL server stand-in: handshake with %u.%u.%u.%u:%u refused", p[11],
                              p[12], p[13], p[14], port);
            } else {
                std::snprintf(line, sizeof line, "SSL server stand-in: handshake with an IPv6 host port %u refused",
                              port);
            }
            SimTraceWrite(line);
            std::uint8_t* m = CM_KMFMes_Alloc(sizeof(SSL_HandshakeResp));
            if (!m) return 0;
            std::memset(m, 0, sizeof(SSL_HandshakeResp));
            m[1] = SSL_HANDSHAKE_RESP;
            m[2] = p[2];
            // The non-zero status is the refusal; the rest of the answer stays zero apart from the
            // id and the socket.
            m[3] = 1;
            Reply(sender, m);
            return 0;
        }
        case SSL_RESOURCE << 8 | SSL_REVOKE_SESSION_REQ: {
            // No secure session is ever made here: there is nothing to drop.
            if (n < 3) return 0;
            // Counted before the allocation, so a request whose answer could not be made counts
            // too.
            ++g_revokes;
            auto* m = reinterpret_cast<SSL_RevokeSessionResp*>(CM_KMFMes_Alloc(sizeof(SSL_RevokeSessionResp)));
            if (!m) return 0;
            *m = SSL_RevokeSessionResp{p[0], SSL_REVOKE_SESSION_RESP, 0, 0};
            Reply(sender, reinterpret_cast<std::uint8_t*>(m));
            return 0;
        }
        case SSL_RESOURCE << 8 | SSL_SEND_REQ: {
            if (n < sizeof(SSL_SendReq)) return 0;
            const auto* r = reinterpret_cast<const SSL_SendReq*>(p);
            ScktDataMsg m{};
            m.socket = r->socket;
            // The data goes on by pointer and is not copied; the block is freed when the socket
            // server's send answer brings the pointer back.
            m.flags = SCKT_FLAG_REFERENCE;
            m.length = Get16(r->length);
            m.data = r->data;
            std::uint8_t* out = sckt_send_req_pack(SCKT_SEND_REQ, &m);
            // Without a packed message no answer will ever return the block, so it is freed here.
            // ToSocketServer then ignores the null.
            if (!out) os_block_dealloc(r->data);
            ToSocketServer(out);
            return 0;
        }
        case SSL_RESOURCE << 8 | SSL_RECV_REQ: {
            if (n < sizeof(SSL_RecvReq)) return 0;
            const auto* r = reinterpret_cast<const SSL_RecvReq*>(p);
            ScktRecvReq m{0, r->socket, SCKT_FLAG_REFERENCE, Get16(r->limit), Get16(r->length)};
            ToSocketServer(sckt_recv_req_pack(SCKT_RECV_REQ, &m));
            return 0;
        }
        case SCKT_RESOURCE << 8 | SCKT_SEND_RESP: {
            ScktDataMsg r{};
            if (sckt_send_resp_unpack(p, n, &r) != SCKT_UNPACK_OK) return 0;
            if (r.data) os_block_dealloc(r.data);
            auto* m = reinterpret_cast<SSL_SendResp*>(CM_KMFMes_Alloc(sizeof(SSL_SendResp)));
            if (!m) return 0;
            std::memset(m, 0, sizeof *m);
            m->id = SSL_SEND_RESP;
            m->socket = r.socket;
            m->status = DataStatus(r.status);
            // The count is passed on only with status 0. A socket status of 0x13, for example,
            // gives the client status 9 and 0 bytes sent.
            Put16(m->sent, r.status == 0 ? r.length : 0);
            // The entry is null once the socket was terminated; Reply then frees the answer.
            Reply(g_clients[r.socket], reinterpret_cast<std::uint8_t*>(m));
            return 0;
        }
        case SCKT_RESOURCE << 8 | SCKT_RECV_RESP: {
            ScktDataMsg r{};
            if (sckt_recv_resp_unpack(p, n, &r) != SCKT_UNPACK_OK) return 0;
            auto* m = reinterpret_cast<SSL_RecvResp*>(CM_KMFMes_Alloc(sizeof(SSL_RecvResp)));
            // The received block travels inside the answer, and freeing the message alone would
            // leave it behind. So the client is checked here, before Reply, and the block is freed
            // when the answer cannot be delivered.
            if (!m || !g_clients[r.socket]) {
                if (m) CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(m));
                if (r.data) os_block_dealloc(r.data);
                return 0;
            }
            std::memset(m, 0, sizeof *m);
            m->id = SSL_RECV_RESP;
            m->socket = r.socket;
            m->status = DataStatus(r.status);
            // Without a data block the length is 0, whatever the socket server gave.
            Put16(m->length, r.data ? r.length : 0);
            // From here on the block is the client's to free.
            m->data = static_cast<std::uint8_t*>(r.data);
            Reply(g_clients[r.socket], reinterpret_cast<std::uint8_t*>(m));
            return 0;
        }
        default: return 0;
    }
}
}  // namespace

void ssl_server_create(std::uint16_t object) { standin_server_create(&g_ssl, object, SSL_RESOURCE, Handle); }

int ssl_server_revokes_for_test() { return g_revokes; }
