// Connection records and sessions: the handshake parameters, the event
// pass, the status reported by close reason, and the session list.
#include <gtest/gtest.h>

#include <cstring>

#include "ssl_hs_msgs.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srv_harness.h"
#include "ssl_rec_process.h"

namespace conn_test {
namespace {

using sh::Bytes;

// Runs the connection and session routines against a server harness and checks the fields and
// lists they leave behind. Client messages enter through from_client and internal ones through
// ssl_srv_msg_send; both end in h.machine, which plays the state machine and has to dispose the
// event it is handed. The session tests skip the handshake: Session puts a hand-made record at the
// head of the server's list, and Listed and Sessions walk that list to see what is left. Order of
// creation is therefore part of the set-up, as the session added last is met first.
std::uint8_t* Block(const Bytes& b) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size())));
    std::memcpy(p, b.data(), b.size());
    return p;
}

// The peer bytes are copied into a block of the session's own, so several sessions can be given
// the same identifier. Whether it is resumable stays as SSLServer_sess_construct leaves it; a test
// that needs another value sets it afterwards.
SslSession* Session(sh::Harness& h, const Bytes& peer, std::uint8_t refs = 0, std::uint32_t wim = 0) {
    SslSession* s = SSLServer_sess_construct();
    s->peerId = SslBuffer{Block(peer), static_cast<std::uint32_t>(peer.size())};
    s->references = refs;
    s->wimSession = wim;
    wap_list_add_head(&h.server->sessions, &s->node);
    return s;
}

int Sessions(const sh::Harness& h) {
    int n = 0;
    for (WapNode* p = h.server->sessions.head; p; p = p->next) ++n;
    return n;
}

// Compares node addresses and reads no field of s, because the tests also ask about sessions that
// a release has just taken off the list.
bool Listed(const sh::Harness& h, const SslSession* s) {
    for (WapNode* p = h.server->sessions.head; p; p = p->next)
        if (p == &s->node) return true;
    return false;
}

TEST(SslConnection, HandshakeParametersAndThePeerIdentifier) {
    sh::Harness h;
    SslConnection* c = h.init(4);
    // Bytes 7 and 8 give the lengths of the two runs at the end: 6 for 01 BB 7F 00 00 01 and 3 for
    // "abc".
    const Bytes req = {6, SSL_HANDSHAKE_REQ, 4, 1, 0, 0xEE, 0, 6, 3, 0x01, 0xBB, 127, 0, 0, 1, 'a', 'b', 'c'};
    h.machine = [&](SslConnection* conn, WapEvent* e) {
        if (e->id == SSL_EV_HANDSHAKE_REQ) EXPECT_TRUE(SSLServer_conn_init_handshake_params(conn, e));
        wap_event_dispose(e);
    };
    h.from_client(req);
    EXPECT_EQ(c->handshakeTransaction, 6);
    EXPECT_EQ(c->clientIdentity, 1);
    EXPECT_EQ(c->wimSelector, 1);  // byte 4 was 0
    EXPECT_NE(c->md5, nullptr);
    EXPECT_NE(c->sha1, nullptr);
    EXPECT_NE(c->recordSend, nullptr);
    EXPECT_NE(c->recordProcess, nullptr);
    EXPECT_NE(c->handshakeMessages, nullptr);
    // The expected identifier starts with its own total length in two bytes, 2 + 1 + 6 + 3 = 12,
    // then the client identity, then both runs of the request without their length bytes.
    const Bytes peer = {0, 12, 1, 0x01, 0xBB, 127, 0, 0, 1, 'a', 'b', 'c'};
    ASSERT_EQ(c->peerId.length, peer.size());
    EXPECT_EQ(Bytes(c->peerId.data, c->peerId.data + c->peerId.length), peer);
    // The release has to clear the pointers it frees, since the connection record lives on after
    // it.
    SSLServer_conn_release_handshake_params(c);
    EXPECT_EQ(c->peerId.data, nullptr);
    EXPECT_EQ(c->md5, nullptr);
}

TEST(SslConnection, ThePassRunsTheCompanionsQueues) {
    sh::Harness h;
    SslConnection* c = h.init(4);
    h.machine = [&](SslConnection* conn, WapEvent* e) {
        if (e->id == SSL_EV_HANDSHAKE_REQ) SSLServer_conn_init_handshake_params(conn, e);
        wap_event_dispose(e);
    };
    // Byte 4 is 1 here and the selector comes out as 0, the reverse of the request in the test
    // above. Byte 8 is 0, so nothing follows the six address bytes.
    h.from_client({6, SSL_HANDSHAKE_REQ, 4, 1, 1, 0, 0, 6, 0, 0x01, 0xBB, 127, 0, 0, 1});
    EXPECT_EQ(c->wimSelector, 0);
    // Drops what the handshake request has recorded, so that the count of 1 below covers the next
    // pass alone.
    h.seen.clear();
    auto* v = static_cast<SslRpSetVersion*>(ssl_record_alloc(sizeof(SslRpSetVersion)));
    v->version = 0x0300;
    // Of the two events sent to the connection, the version change must end in recordProcess and
    // stay out of the machine's sight, while the send answer must reach the machine.
    ssl_srv_msg_send(4, ssl_event_new(SSL_RP_SET_VERSION, v));
    ssl_srv_msg_send(4, ssl_event_new(SSL_RS_SEND_RESP, ssl_record_alloc(sizeof(SslRsSendResp))));
    EXPECT_FALSE(SSLServer_conn_ProcessEvents(c));
    EXPECT_EQ(c->recordProcess->version, 0x0300);
    ASSERT_EQ(h.seen.size(), 1u);
    EXPECT_EQ(h.seen[0].id, SSL_RS_SEND_RESP);
    // A connection that marks itself for deletion in the pass goes.
    h.machine = [](SslConnection* conn, WapEvent* e) {
        conn->flags |= SSL_CONN_DELETE_ME;
        wap_event_dispose(e);
    };
    ssl_srv_msg_send(4, ssl_event_new(SSL_RS_SEND_RESP, ssl_record_alloc(sizeof(SslRsSendResp))));
    // The server's pass is run here and not the connection's own, because the list the connection
    // has to leave belongs to the server.
    SSLServer_ProcessEvents(h.server);
    EXPECT_EQ(h.server->connections.head, nullptr);
}

TEST(SslConnection, StatusCodeByCloseReasonClass) {
    struct Case {
        std::uint16_t reason;
        std::uint8_t lastError, wim, socket, status;
    };
    // The reason's high byte picks the source of the status. Classes 2 and 3 map the low byte as
    // an alert (0x022A is alert 42), class 4 goes by the WIM status (3 gives 81), class 5 by the
    // socket status (19 gives 9), and class 6 returns the low byte itself, so 0x0620 gives 0x20 in
    // spite of lastError 5. Reason 0 passes lastError through; class 1 gives 7, and 0x0700 and
    // 0xFF01 give 1.
    const Case cases[] = {
        {0, 0, 0, 0, 0},          {0, 37, 0, 0, 37},         {0x0101, 2, 0, 0, 7},     {0x0103, 0, 0, 0, 7},
        {0x020A, 0, 0, 0, SSLServer_conn_map_alert_to_ssl_status(10)},
        {0x022A, 0, 0, 0, SSLServer_conn_map_alert_to_ssl_status(42)},
        {0x0328, 0, 0, 0, SSLServer_conn_map_alert_to_ssl_status(40)},   {0x0400, 0, 3, 0, 81},
        {0x0403, 0, 12, 0, 2},    {0x0500, 0, 0, 19, 9},     {0x0500, 0, 0, 99, 1},    {0x0620, 5, 0, 0, 0x20},
        {0x0604, 0, 0, 0, 4},     {0x0700, 9, 0, 0, 1},      {0xFF01, 0, 0, 0, 1},
    };
    for (const Case& k : cases) {
        SslConnection c{};
        c.closeReason = k.reason;
        c.lastError = k.lastError;
        c.lastWimStatus = k.wim;
        c.socketStatus = k.socket;
        EXPECT_EQ(SSLServer_conn_get_status_code(&c), k.status) << std::hex << k.reason;
    }
}

TEST(SslConnection, SocketStatusMapping) {
    // Read in step with the next array. The first ten statuses are mapped one by one, 10 and 11
    // sharing 8; the last five lie between or above them and fall to 1.
    const std::uint8_t from[] = {0, 6, 7, 10, 11, 12, 14, 18, 19, 20, 1, 5, 13, 21, 255};
    const std::uint8_t to[] = {0, 11, 10, 8, 8, 2, 13, 12, 9, 5, 1, 1, 1, 1, 1};
    for (std::size_t i = 0; i < sizeof from; ++i)
        EXPECT_EQ(SSLServer_conn_map_sckt_status_to_ssl(from[i]), to[i]) << int(from[i]);
}

TEST(SslSessions, LookupTakesTheNewestResumableOfThePeer) {
    sh::Harness h;
    SslConnection* c = h.init(4);
    const Bytes peer = {0, 6, 1, 1, 187, 9};
    c->peerId = SslBuffer{Block(peer), 6};
    // A walk from the head meets gone, newest, the two near misses and then old. The first is not
    // resumable, so newest must win, and old, though it has the same peer, must keep its count of
    // 0.
    SslSession* old = Session(h, peer);
    Session(h, {0, 6, 4, 1, 187, 9});                // another identity
    Session(h, {0, 7, 1, 1, 187, 9, 0});             // another length
    SslSession* newest = Session(h, peer);
    SslSession* gone = Session(h, peer);
    gone->resumable = 0;
    // The reference makes this a state that can occur: a session that is not resumable stays
    // listed only while somebody holds it.
    gone->references = 1;
    EXPECT_EQ(SSLServer_conn_lookup_resumable_session(c), newest);
    EXPECT_EQ(c->session, newest);
    // The lookup takes a reference for the connection together with setting its session pointer.
    EXPECT_EQ(newest->references, 1);
    EXPECT_EQ(old->references, 0);
    // Without a match: none.
    SslConnection* d = h.init(5);
    // Same length as the listed identifiers and different in the last byte alone, 8 for 9.
    d->peerId = SslBuffer{Block({0, 6, 1, 1, 187, 8}), 6};
    EXPECT_EQ(SSLServer_conn_lookup_resumable_session(d), nullptr);
    EXPECT_EQ(d->session, nullptr);
}

TEST(SslSessions, ReleaseKeepsOrDrops) {
    sh::Harness h;
    SslSession* kept = Session(h, {0, 3, 1}, 1);
    SslSession* dropped = Session(h, {0, 3, 2}, 1);
    SslSession* shared = Session(h, {0, 3, 3}, 2);
    // The second argument asks to keep the session, which counts once the references reach 0. Kept
    // goes from 1 to 0 and stays; dropped goes from 1 to 0 and is removed; shared goes from 2 to
    // 1, loses its resumable mark at that step, and is removed at 0 although the second release
    // asks to keep it.
    SSLServer_sess_release(kept, 1);
    EXPECT_TRUE(Listed(h, kept));  // at 0, resumable: stays for later
    EXPECT_EQ(kept->references, 0);
    SSLServer_sess_release(dropped, 0);
    EXPECT_FALSE(Listed(h, dropped));
    SSLServer_sess_release(shared, 0);
    EXPECT_TRUE(Listed(h, shared));  // still held
    EXPECT_EQ(shared->resumable, 0);
    SSLServer_sess_release(shared, 1);  // not resumable any more: keep does not bring it back
    EXPECT_FALSE(Listed(h, shared));
    EXPECT_EQ(Sessions(h), 1);
}

TEST(SslSessions, NonResumableAtCountZeroIsFreed) {
    sh::Harness h;
    SslSession* idle = Session(h, {0, 3, 1}, 0);
    SslSession* held = Session(h, {0, 3, 2}, 1);
    SSLServer_sess_set_nonresumable(idle);
    // With one reference left the session is only marked; its holder still points at it, so the
    // removal waits for the release below.
    SSLServer_sess_set_nonresumable(held);
    EXPECT_FALSE(Listed(h, idle));
    EXPECT_TRUE(Listed(h, held));
    EXPECT_EQ(held->resumable, 0);
    SSLServer_sess_release(held, 1);
    EXPECT_EQ(Sessions(h), 0);
}

TEST(SslSessions, RemoveInvalidByCapabilityHandles) {
    sh::Harness h;
    SslConnection* c = h.init(4);
    SslSession* known = Session(h, {0, 3, 1}, 0, 7);
    SslSession* unknown = Session(h, {0, 3, 2}, 0, 5);
    SslSession* unknownHeld = Session(h, {0, 3, 3}, 1, 6);
    // Of the three sessions' handles 7, 5 and 6, only 7 is in this list. The row with 0 matches
    // none of them.
    for (std::uint32_t handle : {7u, 0u}) {
        auto* e = static_cast<SslCapEntry*>(ssl_record_alloc(sizeof(SslCapEntry)));
        wap_node_construct(&e->node);
        e->wimSession = handle;
        wap_list_add_tail(&c->capabilities, &e->node);
    }
    SSLServer_conn_remove_invalid_sessions(c);
    EXPECT_TRUE(Listed(h, known));
    EXPECT_EQ(known->resumable, 1);
    EXPECT_FALSE(Listed(h, unknown));
    EXPECT_TRUE(Listed(h, unknownHeld));
    EXPECT_EQ(unknownHeld->resumable, 0);
}

TEST(SslSessions, ANewSessionTakesTheServerHellosFields) {
    sh::Harness h;
    SslConnection* c = h.init(4);
    // An older session on the list makes the head check below meaningful: added at the tail, the
    // new one would fail it.
    Session(h, {0, 3, 9});
    c->peerId = SslBuffer{Block({0, 3, 1}), 3};
    c->serverRandom = Block(Bytes(32, 0x5A));
    c->sessionId = Block({1, 2, 3, 4});
    c->sessionIdLength = 4;
    c->clientIdentity = 1;
    c->version = 0x0300;
    c->suite = 0x0005;
    ASSERT_TRUE(SSLServer_conn_create_new_session(c));
    SslSession* s = c->session;
    EXPECT_EQ(h.server->sessions.head, &s->node);  // at the head
    EXPECT_EQ(s->references, 1);
    EXPECT_EQ(s->resumable, 1);
    EXPECT_EQ(s->sessionIdLength, 4);
    EXPECT_EQ(Bytes(s->sessionId, s->sessionId + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(s->peerId.length, 3u);
    // The peer identifier and the session id move to the session and are not copied, so the
    // connection's pointers must be null or two owners would free one block.
    EXPECT_EQ(c->peerId.data, nullptr);
    EXPECT_EQ(c->sessionId, nullptr);
    EXPECT_EQ(s->version, 0x0300);
    EXPECT_EQ(s->suite, 0x0005);
    EXPECT_EQ(s->clientIdentity, 1);
    // An empty session id: not resumable.
    SslConnection* d = h.init(5);
    d->serverRandom = Block(Bytes(32, 1));
    ASSERT_TRUE(SSLServer_conn_create_new_session(d));
    // No session id was set on this connection, and without one there is nothing to offer the
    // server in a later hello.
    EXPECT_EQ(d->session->resumable, 0);
}

}  // namespace
}  // namespace conn_test
