// The server object: requests with and without a connection, the routing
// of the WIM's and the socket server's answers, the common messages, the
// revocation, and input that is too short or whose lengths run past it.
#include <gtest/gtest.h>

#include <cstring>

#include "os_mem.h"
#include "srv_harness.h"
#include "ssl_flowctrl.h"
#include "ssl_hs_msg.h"
#include "ssl_rec_process.h"
#include "ssl_rec_send.h"
#include "kmf_msg.h"
#include "wim_msg.h"
#include "zn.h"

namespace srv_test {
namespace {

using sh::Bytes;

std::uint16_t Be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }

int SeenOf(const sh::Harness& h, std::uint16_t id) {
    int n = 0;
    for (const auto& s : h.seen) n += s.id == id;
    return n;
}

TEST(SslServer, SecondInitForTheSocketIsRefusedAndTheFirstStays) {
    sh::Harness h;
    SslConnection* first = h.init(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->state, SSL_STATE_NOT_STARTED);
    EXPECT_EQ(h.client.got.size(), 0u);  // the machine answers, not the server
    h.from_client({9, SSL_INIT_REQ, 7, 2, 0, 0, 0, 0});
    auto got = h.client.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{9, SSL_INIT_RESP, 7, SSL_STATUS_CONNECTION_EXISTS}));
    EXPECT_EQ(ssl_route_find_conn_by_sckt_descriptor(7), first);
    EXPECT_EQ(SeenOf(h, SSL_EV_INIT_REQ), 1);
    EXPECT_EQ(h.server->connections.head, &first->node);
    EXPECT_EQ(first->node.next, nullptr);
}

TEST(SslServer, InitModesGiveTheUserInteractionAddress) {
    sh::Harness h;
    EXPECT_EQ(h.init(1, 2, 0x0123)->userInteraction, 0);
    EXPECT_EQ(h.init(2, 5, 0x0123)->userInteraction, 0x0123);
    zn_name_add(SSL_USER_INTERACTION_NAME, ZN_DEV_OWN, 0x95, 0);
    EXPECT_EQ(h.init(3, 0, 0x0123)->userInteraction & 0x3FF, 0x95);
    zn_name_remove(SSL_USER_INTERACTION_NAME);
    EXPECT_EQ(h.init(4, 0, 0x0123)->userInteraction, 0);
    // The connection holds the client's proxy with a use count of its own.
    SslConnection* c = ssl_route_find_conn_by_sckt_descriptor(4);
    EXPECT_EQ(c->client.object, &h.client);
    EXPECT_EQ(c->version, 0x0301);
    EXPECT_NE(c->flowControl, nullptr);
}

TEST(SslServer, SendWithFlags60OnAnUnknownSocketReturnsTheReference) {
    sh::Harness h;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(5));
    std::memcpy(block, "hello", 5);
    Bytes req = {3, SSL_SEND_REQ, 9, 0x60, 0, 0, 0, 5};
    Bytes ref = sh::ptr_bytes(block);
    req.insert(req.end(), ref.begin(), ref.end());
    h.from_client(req);
    auto got = h.client.take();
    ASSERT_EQ(got.size(), 1u);
    const Bytes& m = got[0].payload;
    EXPECT_EQ(m.size(), SSL_SEND_RESP_BYTES);
    EXPECT_EQ(m[0], 3);
    EXPECT_EQ(m[1], SSL_SEND_RESP);
    EXPECT_EQ(m[2], 9);
    EXPECT_EQ(m[3], SSL_STATUS_NO_CONNECTION);
    EXPECT_EQ(m[4], 0x60);
    EXPECT_EQ(Be16(m, 8), 0);  // accepted
    EXPECT_EQ(Be16(m, 10), 5);  // all unsent
    EXPECT_EQ(Bytes(m.begin() + 12, m.end()), ref);  // the very block
    EXPECT_EQ(got[0].data, (Bytes{'h', 'e', 'l', 'l', 'o'}));  // which the client took over (freed by the recorder)
}

TEST(SslServer, SendOnAnUnknownSocketInlineAndWithoutReturn) {
    sh::Harness h;
    h.from_client({4, SSL_SEND_REQ, 9, 0x40, 0, 0, 0, 3, 'a', 'b', 'c'});
    h.from_client({5, SSL_SEND_REQ, 9, 0x00, 0, 0, 0, 3, 'a', 'b', 'c'});
    auto got = h.client.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, (Bytes{4, SSL_SEND_RESP, 9, 5, 0x40, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'}));
    Bytes none(SSL_SEND_RESP_BYTES, 0);
    none[0] = 5;
    none[1] = SSL_SEND_RESP;
    none[2] = 9;
    none[3] = 5;
    EXPECT_EQ(got[1].payload, none);  // bytes 12-15 (the reference) are 0
}

TEST(SslServer, RequestsWithoutConnectionAreAnsweredWithStatus5) {
    struct Case {
        Bytes request;
        Bytes answer;
    };
    const Case cases[] = {
        {{1, SSL_HANDSHAKE_REQ, 4, 1, 0, 0, 0, 6, 0, 1, 187, 127, 0, 0, 1}, {1, SSL_HANDSHAKE_RESP, 4, 5, 0, 0, 0, 0}},
        {{2, SSL_TERMINATE_REQ, 4, 0}, {2, SSL_TERMINATE_RESP, 4, 5}},
        {{3, SSL_RECV_REQ, 4, 0, 0, 0, 0x10, 0}, {3, SSL_RECV_RESP, 4, 5, 0, 0, 0, 0}},
        {{4, SSL_USER_INTERACTION_RESULT_REQ, 4, 0, 0, 0, 0, 0}, {4, SSL_USER_INTERACTION_RESULT_RESP, 4, 5}},
    };
    for (const Case& c : cases) {
        sh::Harness h;
        h.from_client(c.request);
        auto got = h.client.take();
        ASSERT_EQ(got.size(), 1u) << int(c.request[1]);
        EXPECT_EQ(got[0].payload, c.answer) << int(c.request[1]);
        EXPECT_TRUE(h.seen.empty());
    }
}

TEST(SslServer, RequestsForAConnectionReachItsMachine) {
    sh::Harness h;
    h.init(4);
    h.from_client({1, SSL_HANDSHAKE_REQ, 4, 1, 0, 0, 0, 6, 0, 1, 187, 127, 0, 0, 1});
    h.from_client({2, SSL_TERMINATE_REQ, 4, 0});
    h.from_client({3, SSL_RECV_REQ, 4, 0, 0, 0, 0x10, 0});
    h.from_client({4, SSL_SEND_REQ, 4, 0, 0, 0, 0, 1, 'x'});
    h.from_ui({5, SSL_USER_INTERACTION_RESULT_REQ, 4, 1, 0, 0, 0, 0});
    h.from_socket({0, 0x16, 4, 0, 0, 0, 0, 0});
    EXPECT_TRUE(h.client.got.empty());
    ASSERT_EQ(h.seen.size(), 7u);
    const std::uint16_t ids[] = {SSL_EV_INIT_REQ, SSL_EV_HANDSHAKE_REQ, SSL_EV_TERMINATE_REQ, SSL_EV_RECV_REQ,
                                 SSL_EV_SEND_REQ, SSL_EV_USER_INTERACTION_RESULT_REQ, SSL_EV_SCKT_RECV_RESP};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(h.seen[i].id, ids[i]);
    EXPECT_EQ(h.seen[4].payload, (Bytes{4, SSL_SEND_REQ, 4, 0, 0, 0, 0, 1, 'x'}));
}

TEST(SslServer, AConnectionMarkedForDeletionGoesAfterTheMessage) {
    sh::Harness h;
    h.init(4);
    h.machine = [](SslConnection* c, WapEvent* e) {
        if (e->id == SSL_EV_TERMINATE_REQ) c->flags |= SSL_CONN_DELETE_ME;
        wap_event_dispose(e);
    };
    h.from_client({2, SSL_TERMINATE_REQ, 4, 0});
    EXPECT_EQ(h.server->connections.head, nullptr);
    EXPECT_EQ(h.client.released, 1);  // the connection's use count of the client
}

TEST(SslServer, WimAnswersReachTheWaitingConnectionOnce) {
    sh::Harness h;
    SslConnection* c = h.init(4);
    c->wimTransaction = 0;
    // Transaction id 0 never reaches a connection, even one whose
    // outstanding id is 0.
    h.from_wim({0, WIM_TLS_CONTEXT_RELEASE_RESP, 1});
    EXPECT_EQ(SeenOf(h, SSL_EV_WIM_TLS_CONTEXT_RELEASE_RESP), 0);
    c->wimTransaction = 42;
    h.from_wim({41, WIM_TLS_CONTEXT_RELEASE_RESP, 1});
    EXPECT_EQ(SeenOf(h, SSL_EV_WIM_TLS_CONTEXT_RELEASE_RESP), 0);
    h.from_wim({42, WIM_TLS_CONTEXT_RELEASE_RESP, 1});
    EXPECT_EQ(SeenOf(h, SSL_EV_WIM_TLS_CONTEXT_RELEASE_RESP), 1);
    EXPECT_EQ(c->wimTransaction, 0);
    h.from_wim({42, WIM_TLS_CONTEXT_RELEASE_RESP, 1});
    EXPECT_EQ(SeenOf(h, SSL_EV_WIM_TLS_CONTEXT_RELEASE_RESP), 1);
    EXPECT_TRUE(h.wim.got.empty());
}

TEST(SslServer, AGrantedContextNobodyWaitsForIsReleased) {
    sh::Harness h;
    h.from_wim({9, WIM_TLS_CONTEXT_RESP, 3, 0});  // granted: context 3
    h.from_wim({10, WIM_TLS_CONTEXT_RESP, 4, 7});  // refused: nothing to release
    auto got = h.wim.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{0, WIM_TLS_CONTEXT_RELEASE_REQ, 3, 16}));
}

TEST(SslServer, CommonMessages) {
    sh::Harness h;
    h.from_client({7, SSL_COMMON_MSG, SSL_COMM_SERVER_VERSION_GET_REQ});
    h.from_client({8, SSL_COMMON_MSG, SSL_COMM_KMF_VERSION_GET_REQ});
    h.from_client({9, SSL_COMMON_MSG, SSL_COMM_SERVICE_NOT_IDENTIFIED_RESP, 0, 0, 0, 0, 0});
    h.from_client({10, SSL_COMMON_MSG, 0x55});
    h.from_client({11, 0x30, 0, 0});  // no such request
    h.deliver(&h.client, 0x2B99, {12, 0x99, 0, 0});  // another resource's unknown message
    auto got = h.client.take();
    ASSERT_EQ(got.size(), 4u);
    const Bytes& v = got[0].payload;
    ASSERT_EQ(v.size(), 136u);
    EXPECT_EQ(Bytes(v.begin(), v.begin() + 9), (Bytes{7, 0xF0, 0x03, 0, 4, 41, 2, 9, 30}));
    const std::size_t len = std::strlen(SSL_SERVER_VERSION_TEXT);
    EXPECT_EQ(v[9], len);
    EXPECT_EQ(std::string(v.begin() + 10, v.begin() + 10 + len), SSL_SERVER_VERSION_TEXT);
    EXPECT_EQ(v[10 + len], 0);
    EXPECT_EQ(std::string(SSL_SERVER_VERSION_TEXT).rfind("SSL Server, KPL ", 0), 0u);
    EXPECT_EQ(std::string(SSL_SERVER_VERSION_TEXT).substr(len - 18), " release wk41/2002");
    EXPECT_EQ(got[1].payload, (Bytes{8, 0xF0, 0x13, 0, 4, 0, 0, 0}));
    EXPECT_EQ(got[2].payload, (Bytes{10, 0xF0, 0x01, 0xF0, 0, 0x55, 0, 0}));
    EXPECT_EQ(got[3].payload, (Bytes{11, 0xF0, 0x01, 0x30, 0, 0, 0, 0}));
}

TEST(SslServer, RevokeMakesTheIdentitysSessionsNonResumable) {
    sh::Harness h;
    // No sessions at all: still answered, status 0.
    h.from_client({5, SSL_REVOKE_SESSION_REQ, 1, 0});
    auto got = h.client.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{5, SSL_REVOKE_SESSION_RESP, 0, 0}));
    EXPECT_TRUE(h.wim.got.empty());

    SslSession* a = SSLServer_sess_construct();
    SslSession* b = SSLServer_sess_construct();
    SslSession* other = SSLServer_sess_construct();
    a->clientIdentity = 1;
    a->wimSession = 0x01020304;
    b->clientIdentity = 1;  // no WIM session
    b->references = 1;      // held by a connection: stays until released
    other->clientIdentity = 4;
    other->wimSession = 9;
    a->references = 0;
    other->references = 0;
    for (SslSession* s : {a, b, other}) wap_list_add_head(&h.server->sessions, &s->node);
    h.from_client({6, SSL_REVOKE_SESSION_REQ, 1, 0});
    got = h.client.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{6, SSL_REVOKE_SESSION_RESP, 0, 0}));
    auto wim = h.wim.take();
    ASSERT_EQ(wim.size(), 1u);
    EXPECT_EQ(wim[0].payload, (Bytes{0, WIM_TLS_SESSNONRESUMABLE_REQ, 0, 0, 1, 2, 3, 4}));
    // a was freed; b stays, not resumable; the other identity's is untouched.
    int count = 0;
    for (WapNode* n = h.server->sessions.head; n; n = n->next) ++count;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(b->resumable, 0);
    EXPECT_EQ(other->resumable, 1);
}

// Input from outside that is short, or whose own lengths run past its end,
// is dropped: no connection sees it and nothing is answered.
TEST(SslServer, MalformedInputIsDropped) {
    struct Case {
        const char* what;
        std::uint16_t key;
        Bytes payload;
    };
    const Case cases[] = {
        {"init of 7 bytes", 0x6C00, {1, 0, 4, 2, 0, 0, 0}},
        {"handshake header short", 0x6C02, {1, 2, 4, 1, 0, 0, 0, 6, 0, 1}},
        {"handshake address past the end", 0x6C02, {1, 2, 4, 1, 0, 0, 0, 6, 0, 1, 187, 127, 0, 0}},
        {"handshake host past the end", 0x6C02, {1, 2, 4, 1, 0, 0, 0, 6, 2, 1, 187, 127, 0, 0, 1, 'a'}},
        {"handshake address length below 2", 0x6C02, {1, 2, 4, 1, 0, 0, 0, 1, 0, 1, 187}},
        {"terminate of 3 bytes", 0x6C04, {1, 4, 4}},
        {"send inline past the end", 0x6C07, {1, 7, 4, 0, 0, 0, 0, 4, 'a', 'b', 'c'}},
        {"send reference short", 0x6C07, {1, 7, 4, 0x20, 0, 0, 0, 4, 0, 0, 0, 0}},
        {"recv of 7 bytes", 0x6C09, {1, 9, 4, 0, 0, 0, 0}},
        {"ui answer sub-block past the end", 0x6C12, {1, 0x12, 4, 0, 0, 0, 0, 1, 0xFF, 0x09, 0, 16, 0, 4}},
        {"ui answer PIN count past its block", 0x6C12,
         {1, 0x12, 4, 0, 0, 0, 0, 1, 0xFF, 0x09, 0, 13, 0, 2, 0, 0, 0, 0, 0, 0, '1'}},
        {"socket answer inline past the end", 0x2B16, {0, 0x16, 4, 0, 0, 0, 0, 9, 'x'}},
        {"capability entries past the end", 0x7136, {1, 0x36, 0, 2, 0, 0, 0, 12, 0, 5, 0, 3, 0, 0, 0, 0}},
        {"finished data past the end", 0x7142, {1, 0x42, 1, 0, 0, 12, 1, 2, 3}},
        {"random short", 0x7134, {1, 0x34, 0, 32, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        sh::Harness h;
        SslConnection* conn = h.init(4);
        conn->wimTransaction = 1;
        h.seen.clear();
        h.deliver(&h.client, c.key, c.payload);
        EXPECT_TRUE(h.seen.empty()) << c.what;
        EXPECT_TRUE(h.client.got.empty()) << c.what;
        EXPECT_EQ(conn->wimTransaction, 1) << c.what;
    }
}

// The certificate check's sub-blocks are walked by their lengths: one that
// runs past the message drops it.
TEST(SslServer, CertificateCheckWithASubBlockPastTheEndIsDropped) {
    sh::Harness h;
    SslConnection* conn = h.init(4);
    conn->wimTransaction = 3;
    h.seen.clear();
    Bytes m(WIM_CERT_VERIFY_HEAD_BYTES, 0);
    m[0] = 3;
    m[1] = WIM_CERT_VERIFY_RESP;
    m[WIM_CERT_VERIFY_HEAD_BYTES - 1] = 1;
    Bytes block = {0x00, 0x04, 0, static_cast<std::uint8_t>(WIM_CHAIN_KEY_BLOCK_BYTES + 4), 0, 0, 0, 0};
    m.insert(m.end(), block.begin(), block.end());
    h.from_wim(m);
    EXPECT_TRUE(h.seen.empty());
    // Its length right (a null key): it arrives.
    m.resize(WIM_CERT_VERIFY_HEAD_BYTES);
    block.assign(WIM_CHAIN_KEY_BLOCK_BYTES, 0);
    block[1] = 0x04;
    block[3] = WIM_CHAIN_KEY_BLOCK_BYTES;
    m.insert(m.end(), block.begin(), block.end());
    h.from_wim(m);
    EXPECT_EQ(SeenOf(h, SSL_EV_WIM_CERT_VERIFY_RESP), 1);
}

TEST(SslServer, SocketAnswersGoToTheFlowControlAndUnknownSocketsDrop) {
    sh::Harness h;
    h.init(4);
    h.seen.clear();
    h.from_socket({0, 0x31, 4});        // SCKT_FLOWCONTROL_NTF
    h.from_socket({0, 0x31, 5});        // no connection
    h.from_socket({0, 0x16, 5, 0, 0, 0, 0, 0});
    EXPECT_TRUE(h.seen.empty());
    EXPECT_TRUE(h.client.got.empty());
}

TEST(SslServer, EventsAreQueuedWhereTheirIdBelongs) {
    sh::Harness h;
    SslConnection* c = h.init(4);
    h.from_client({1, SSL_HANDSHAKE_REQ, 4, 1, 0, 0, 0, 6, 0, 1, 187, 127, 0, 0, 1});
    // The double took the handshake request; the companions come with the
    // handshake parameters.
    WapEvent handshake{};
    std::uint8_t* m = CM_KMFMes_Alloc(15);
    const std::uint8_t bytes[] = {1, SSL_HANDSHAKE_REQ, 4, 1, 0, 0, 0, 6, 0, 1, 187, 127, 0, 0, 1};
    std::memcpy(m, bytes, sizeof bytes);
    wap_event_construct(&handshake, SSL_EV_HANDSHAKE_REQ);
    handshake.data = m;
    handshake.flags = WAP_EVENT_DATA_MSG;
    ASSERT_TRUE(SSLServer_conn_init_handshake_params(c, &handshake));
    wap_event_destruct(&handshake);

    struct Case {
        std::uint16_t id;
        WapEventQueue* queue;
    };
    const Case cases[] = {
        {SSL_RP_SET_VERSION, &c->recordProcess->queue}, {SSL_HS_MSG_RECV_REQ, &c->handshakeMessages->queue},
        {SSL_RS_SEND_REQ, &c->recordSend->queue},       {SSL_FC_SEND_REQ, &c->flowControl->queue},
        {SSL_RS_SEND_RESP, &c->queue},
    };
    for (const Case& k : cases) {
        WapEvent* e = ssl_event_new(k.id, ssl_record_alloc(32));
        ssl_srv_msg_send(4, e);
        EXPECT_EQ(k.queue->active.tail, &e->node) << std::hex << k.id;
        wap_node_unlink(&e->node);
        wap_event_dispose(e);
    }
    // No connection for the socket, or an id of no queue: released.
    ssl_srv_msg_send(5, ssl_event_new(SSL_RS_SEND_RESP, ssl_record_alloc(4)));
    ssl_srv_msg_send(4, ssl_event_new(0x6CEE, ssl_record_alloc(4)));
    EXPECT_EQ(c->queue.active.head, nullptr);
    // The record layer's links route through the server.
    EXPECT_EQ(ssl_srv_links()->server, h.server);
    EXPECT_EQ(ssl_srv_links()->socket_server->object, &h.socket);
}

// Answers nobody waits for, and requests that find no connection, still
// give back the blocks they reference.
TEST(SslServer, DroppedAnswersReleaseTheirBlocks) {
    sh::Harness h;
    Bytes keys(offsetof(WimTlsKeysGetResp, bytes) + 1, 0);
    keys[0] = 77;
    keys[1] = WIM_TLS_KEYS_GET_RESP;
    void* block = os_block_alloc(48);
    Bytes ref = sh::ptr_bytes(block);
    std::copy(ref.begin(), ref.end(), keys.begin() + offsetof(WimTlsKeysGetResp, pointer));
    h.from_wim(keys);
    EXPECT_FALSE(os_block_known(block));
    Bytes send = {3, SSL_SEND_REQ, 9, 0x20, 0, 0, 0, 5};
    block = os_block_alloc(5);
    ref = sh::ptr_bytes(block);
    send.insert(send.end(), ref.begin(), ref.end());
    h.from_client(send);  // no connection, no 0x40: the block is freed here
    EXPECT_FALSE(os_block_known(block));
    Bytes recv = {0, 0x16, 9, 0, 0x20, 0, 0, 4};
    block = os_block_alloc(4);
    ref = sh::ptr_bytes(block);
    recv.insert(recv.end(), ref.begin(), ref.end());
    h.from_socket(recv);
    EXPECT_FALSE(os_block_known(block));
    EXPECT_TRUE(h.seen.empty());
}

TEST(SslServer, ReceiveAnswerInlineOrByReference) {
    sh::Harness h;
    auto* a = static_cast<std::uint8_t*>(os_block_alloc(3));
    std::memcpy(a, "abc", 3);
    ssl_msg_send_ssl_recv_resp(&h.client, 5, 4, 0, 0, 3, a);  // copied inline, the block freed
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(3));
    std::memcpy(b, "xyz", 3);
    ssl_msg_send_ssl_recv_resp(&h.client, 6, 4, 0, 0x20, 3, b);  // the block passes on
    auto got = h.client.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, (Bytes{5, SSL_RECV_RESP, 4, 0, 0, 0, 0, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(got[1].payload.size(), 8 + sizeof(void*));
    EXPECT_EQ(Bytes(got[1].payload.begin(), got[1].payload.begin() + 8), (Bytes{6, SSL_RECV_RESP, 4, 0, 0x20, 0, 0, 3}));
    EXPECT_EQ(got[1].data, (Bytes{'x', 'y', 'z'}));
}

}  // namespace
}  // namespace srv_test
