// The HTTP server's messages on the running APPL_PROT_TASK, with the test
// playing the connection manager below the core (the stand-in records the
// core's calls; the test answers them in the server's task).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_http_cm.h"
#include "appl_prot_harness.h"
#include "cm_timer.h"
#include "http_core.h"
#include "http_core_ctx.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_messages.h"
#include "http_msg.h"
#include "http_server.h"
#include "http_str.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace server_msg_test {

namespace {

using apt::c1;
using apt::key_count;
using apt::msg;
using apt::send;

// The shift binds tighter than the OR, so ZN_HTTP lands in the high byte and the message id in the
// low byte. This is the form in which received messages carry their key.
constexpr std::uint16_t Key(std::uint8_t id) { return static_cast<std::uint16_t>(ZN_HTTP << 8 | id); }

// No object lives at this address. The value only has to be non-null and stay the same, so it may
// be passed on and compared but not followed.
HTTP_CM_Conn* const kConn = reinterpret_cast<HTTP_CM_Conn*>(std::uintptr_t{0x1000});

// Builds a four-byte header (id high byte first, a zero, the length) followed by the body,
// zero-padded to a multiple of four.
std::vector<std::uint8_t> SubBlock(std::uint16_t id, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0};
    b.insert(b.end(), body.begin(), body.end());
    while (b.size() % 4) b.push_back(0);
    // Written after the padding because the length covers header, body and padding. For
    // ProxySub("p1", 8001) that is 4 + 6 = 10, padded to 12, so the byte is 12. One byte holds it,
    // so a sub-block can be at most 252 bytes long.
    b[3] = static_cast<std::uint8_t>(b.size());
    return b;
}
// The host goes in without a terminator, its length being in the second body byte. The port is
// high byte first: 8001 is 0x1F41, so 0x1F then 0x41.
std::vector<std::uint8_t> ProxySub(const std::string& host, std::uint16_t port) {
    std::vector<std::uint8_t> body{0, static_cast<std::uint8_t>(host.size()), static_cast<std::uint8_t>(port >> 8),
                                   static_cast<std::uint8_t>(port)};
    body.insert(body.end(), host.begin(), host.end());
    return SubBlock(4, body);
}
std::vector<std::uint8_t> ProfileSub(const std::string& url) {
    std::vector<std::uint8_t> body{0, static_cast<std::uint8_t>(url.size())};
    body.insert(body.end(), url.begin(), url.end());
    return SubBlock(22, body);
}

// A new context with the sub-blocks; its id (0 when refused). With an
// interaction address the handler is that object, else there is none.
std::uint32_t NewContext(std::uint8_t tid, const std::vector<std::vector<std::uint8_t>>& subs,
                         std::uint16_t interaction = 0) {
    // Holds the message from its third byte on, so each index here is two less than the offset in
    // the message: rest[17], the number of sub-blocks, is message byte 19, and the blocks start at
    // byte 20.
    std::vector<std::uint8_t> rest(18, 0);
    rest[1] = interaction ? 0 : 2;
    rest[4] = static_cast<std::uint8_t>(interaction >> 8);
    rest[5] = static_cast<std::uint8_t>(interaction);
    rest[17] = static_cast<std::uint8_t>(subs.size());
    for (const auto& s : subs) rest.insert(rest.end(), s.begin(), s.end());
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(rest.size() + 2));
    m[0] = tid;
    m[1] = HTTP_NEWCONTEXT_REQ;
    std::memcpy(m + 2, rest.data(), rest.size());
    // Counted before sending, so that the wait below is for one more answer and not for one left
    // from an earlier context.
    const std::size_t before = key_count(c1.got, Key(HTTP_NEWCONTEXT_RESP));
    send(&c1, ZN_HTTP, m);
    // If the wait gives up, the result is 0, the same value as for a refused context; callers test
    // for that one value.
    if (!apt::pump([before] { return key_count(c1.got, Key(HTTP_NEWCONTEXT_RESP)) == before + 1; })) return 0;
    // Relies on the answer being the newest message the client has. The id is in bytes 4 to 7,
    // high byte first.
    return http_be32_get(&c1.got.back().bytes[4]);
}

// Sends a load request whose url, header list and body are separate heap blocks referred to by
// pointers in the message. The test keeps no pointer to them and does not free them, so a block
// left behind shows up in the block count at the end of the scenario.
void SendLoad(std::uint8_t tid, std::uint32_t ctx, std::uint32_t req, const char* url, bool withHeaders = false,
              const char* body = nullptr) {
    std::uint8_t* m = msg(HTTP_SEND_REQ, {}, sizeof(HttpSendReq));
    m[0] = tid;
    auto* r = reinterpret_cast<HttpSendReq*>(m);
    http_be32_put(r->context, ctx);
    http_be32_put(r->load, req);
    r->url = HTTP_Str_Dup(url);
    if (withHeaders) {
        r->headers = HTTP_List_New();
        HTTP_Headers_Add(r->headers, HTTP_Buffer_New(HTTP_Str_Dup("Accept: */*"), 11, 1));
    }
    if (body) {
        r->method = 1;  // POST
        const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(body));
        // Exactly the body's bytes, with no terminator; the receiver has to go by bodyLength.
        // "x=1" gives a block of 3 bytes.
        r->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(n));
        std::memcpy(r->body, body, n);
        http_be32_put(r->bodyLength, n);
    }
    send(&c1, ZN_HTTP, m);
}

// The core transaction of a load (looked at in the server's task).
HttpCoreTrans* CoreOf(std::uint32_t ctx, std::uint32_t req) {
    // Goes from the context to the server's transaction to the core's. Any missing step gives
    // null, which callers take to mean that the load is gone or not yet taken up.
    HTTP_SrvContext* c = http_srv_ctx_find(ctx, nullptr);
    HTTP_SrvTrans* e = c ? http_srv_trans_find_by_id(c->transactions, req, nullptr) : nullptr;
    return e ? e->coreTrans : nullptr;
}

// Plays the manager for a load waiting for a connection: a connection, the
// request sent; the request bytes it carried.
std::string Connected(std::uint32_t ctx, std::uint32_t req) {
    // Stays empty when the load is not found or no request was handed over, so a comparison on the
    // result fails instead of the helper crashing.
    std::string sent;
    apt::on_http_task([&] {
        HttpCoreTrans* t = CoreOf(ctx, req);
        if (!t) return;
        // The core hands over its request during this call, which is why the recorded calls can be
        // searched right after it.
        HTTP_Core_ConnMgrCB_getConn(kConn, t, nullptr);
        // For calls of kind 'r' the host field carries the request bytes. The loop does not stop
        // at the first match: after a redirect the same transaction has two requests on record,
        // and the later one is wanted.
        for (const HttpCmCall& c : http_cm_fake_calls()) {
            if (c.kind == 'r' && c.trId == t) sent = c.host;
        }
        // Reports the request as sent, with status 1. This has to follow the connection callback,
        // which is what puts the request on its way.
        HTTP_Core_ConnMgrCB_request(t, 1);
    });
    return sent;
}

// Hands response bytes to the core as one block in the server's task. It can be called several
// times for one load to let a body arrive in parts, and does nothing once the load is gone.
void Respond(std::uint32_t ctx, std::uint32_t req, const std::string& bytes) {
    apt::on_http_task([&] {
        HttpCoreTrans* t = CoreOf(ctx, req);
        if (!t) return;
        // A fresh heap block for each call, handed over with the callback; the test does not touch
        // it afterwards.
        auto* block = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(bytes.size())));
        std::memcpy(block, bytes.data(), bytes.size());
        HTTP_Core_ConnMgrCB_response(t, block, static_cast<std::uint32_t>(bytes.size()), 1);
    });
}

// Frees what a message the client got refers to; its copy stays.
void FreeReferences(const apt::Got& g) {
    // Only the part before subBlocks has to be present, since what follows varies in size. The
    // structures are filled by memcpy, as the byte vector promises no suitable alignment.
    if (g.key == Key(HTTP_RECVHEAD_NTF) && g.bytes.size() >= offsetof(HttpRecvHeadNtf, subBlocks)) {
        HttpRecvHeadNtf n;
        std::memcpy(&n, g.bytes.data(), offsetof(HttpRecvHeadNtf, subBlocks));
        HTTP_Str_Free(&n.reason);
        HTTP_Str_Free(&n.finalUrl);
        HTTP_Headers_Delete(n.headers);
    } else if (g.key == Key(HTTP_RECVBODY_RESP) && g.bytes.size() >= sizeof(HttpRecvBodyResp)) {
        // After this the pointer in the client's copy is stale: it may still be compared with
        // null, but the body must have been read before.
        HttpRecvBodyResp b;
        std::memcpy(&b, g.bytes.data(), sizeof b);
        HTTP_Mem_Free(&b.body);
    }
}
// Starts from zeros and copies no more than the message holds, so fields missing from a short
// message read as 0 or null.
HttpRecvBodyResp BodyOf(const apt::Got& g) {
    HttpRecvBodyResp b{};
    std::memcpy(&b, g.bytes.data(), std::min(sizeof b, g.bytes.size()));
    return b;
}

// Has to go back to 0 whenever c1.got is cleared, or the next start position would lie past the
// end of the vector.
std::size_t g_seen = 0;  // messages of c1 already looked at
// Hands out each message once and frees what it refers to. Moving g_seen forward keeps the same
// references from being freed a second time. Bodies and URLs must be checked before this call.
std::vector<apt::Got> NewMessages() {
    std::vector<apt::Got> out(c1.got.begin() + static_cast<std::ptrdiff_t>(g_seen), c1.got.end());
    g_seen = c1.got.size();
    for (const apt::Got& g : out) FreeReferences(g);
    return out;
}
// Keeps the order of arrival, so comparing the result checks order and number of messages
// together.
std::vector<std::uint16_t> Keys(const std::vector<apt::Got>& got) {
    std::vector<std::uint16_t> keys;
    for (const apt::Got& g : got) keys.push_back(g.key);
    return keys;
}

// The steps build on each other: the expected counts are totals since the start, until c1.got is
// cleared in the redirect part. HTTP_SEND_RESP, for example, reaches 5 with loads 11, 12, 13, 18
// and 17, because load 14 is cancelled without one. A load added in the middle shifts the counts
// after it.
void Scenario() {
    // The first answer of the server to this client sets up the way back,
    // which stays. The loads here go past the cache and the cookies (their
    // stores have tests of their own).
    send(&c1, ZN_HTTP, msg(HTTP_SETADVANCEDOPT_REQ, {3}));
    send(&c1, ZN_HTTP, msg(HTTP_GETADVANCEDOPT_REQ));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_GETADVANCEDOPT_RESP)) == 1; }));
    ASSERT_TRUE(apt::settle());
    // Taken once the set-up has settled, so the lasting way back is part of the base and only what
    // the scenario itself leaves behind can change the count.
    const std::uint32_t base = apt::live_blocks();
    // Skips the set-up's messages, so that the key lists compared below start with the first load.
    g_seen = c1.got.size();
    // The test gives the supervision ticks itself.
    apt::on_http_task([] { CM_Timer_Stop(http_server_get()->timer); });

    // Three proxies: the first two are used. A profile goes into every
    // request, also one without a header list.
    const std::uint32_t ctx = NewContext(7, {ProxySub("p1", 8001), ProxySub("p2", 8002), ProxySub("p3", 8003),
                                             ProfileSub("http://p/ua.xml")});
    ASSERT_NE(ctx, 0u);
    EXPECT_EQ(c1.got.back().bytes[0], 7);
    EXPECT_EQ(c1.got.back().bytes[3], 1);
    NewMessages();
    // The settings are read in the server's task, where the core runs. A failing ASSERT inside the
    // lambda leaves only the lambda, not the scenario.
    apt::on_http_task([ctx] {
        const HttpCoreCtxSettings* s = HTTP_Core_Ctx_GetSettings(HTTP_Core_Ctx_Find(ctx));
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->proxyHost1, "p1");
        EXPECT_EQ(s->proxyPort1, 8001);
        EXPECT_STREQ(s->proxyHost2, "p2");
        EXPECT_EQ(s->proxyPort2, 8002);
    });
    http_cm_fake_calls().clear();
    // Load 11 has no header list and load 12 has one; the profile line has to turn up in both
    // requests.
    SendLoad(1, ctx, 11, "http://h.example/a");
    SendLoad(2, ctx, 12, "http://h.example/b", true);
    ASSERT_TRUE(apt::settle());
    for (std::uint32_t req : {11u, 12u}) {
        const std::string sent = Connected(ctx, req);
        EXPECT_NE(sent.find("x-wap-profile: http://p/ua.xml\r\n"), std::string::npos) << sent;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(sent.rfind("GET http://h.example/", 0), 0u) << sent;  // through the proxy
    }
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_SEND_RESP)) >= 2; }));
    // Both heads delivered, then cancel-all: one HTTP_CANCEL_NTF each, then
    // the answer, all with the cancel request's transaction byte.
    Respond(ctx, 11, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd");
    Respond(ctx, 12, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nefgh");
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_RECVHEAD_NTF)) == 2; }));
    // The exact list also proves that nothing else was sent, such as a body nobody had asked for.
    EXPECT_EQ(Keys(NewMessages()), (std::vector<std::uint16_t>{Key(HTTP_SEND_RESP), Key(HTTP_SEND_RESP),
                                                               Key(HTTP_RECVHEAD_NTF), Key(HTTP_RECVHEAD_NTF)}));
    // Eight bytes: the context id is at offset 4, and no load is named.
    std::uint8_t* cancel = msg(HTTP_CANCELALL_REQ, {}, 8);
    cancel[0] = 0x33;
    http_be32_put(cancel + 4, ctx);
    send(&c1, ZN_HTTP, cancel);
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_CANCELALL_RESP)) == 1; }));
    const std::vector<apt::Got> cancelled = NewMessages();
    ASSERT_EQ(Keys(cancelled), (std::vector<std::uint16_t>{Key(HTTP_CANCEL_NTF), Key(HTTP_CANCEL_NTF),
                                                           Key(HTTP_CANCELALL_RESP)}));
    for (const apt::Got& g : cancelled) {
        // The loads were sent with bytes 1 and 2; 0x33 shows that the notifications belong to the
        // cancel request and not to those loads.
        EXPECT_EQ(g.bytes[0], 0x33);
        EXPECT_EQ(g.bytes[3], 1);
    }

    // An empty body in one piece: one answer, last part, no bytes.
    SendLoad(3, ctx, 13, "http://h.example/empty");
    // The request must have been worked through first. Otherwise Connected finds no transaction
    // and quietly does nothing.
    ASSERT_TRUE(apt::settle());
    Connected(ctx, 13);
    Respond(ctx, 13, "HTTP/1.1 204 No Content\r\n\r\n");
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_RECVHEAD_NTF)) == 3; }));
    // Twelve bytes, with the context at offset 4 and the load at offset 8.
    std::uint8_t* recv = msg(HTTP_RECVBODY_REQ, {0, 0}, 12);
    http_be32_put(recv + 4, ctx);
    http_be32_put(recv + 8, 13);
    send(&c1, ZN_HTTP, recv);
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_RECVBODY_RESP)) == 1; }));
    HttpRecvBodyResp b = BodyOf(c1.got.back());
    EXPECT_EQ(b.status, 1);
    EXPECT_EQ(b.lastPart, 1);
    EXPECT_EQ(http_be32_get(b.bodyLength), 0u);
    EXPECT_EQ(b.body, nullptr);
    NewMessages();

    // A body arriving in parts, asked for in one piece: one answer with
    // every byte.
    std::string big;
    // Running numbers make each stretch of the text different, so a swapped or repeated part would
    // show. The text ends at exactly 10000 bytes and is fed as 3000, 5000 and 2000.
    for (int i = 0; big.size() < 10000; ++i) big += std::to_string(i) + ",";
    SendLoad(8, ctx, 18, "http://h.example/big");
    ASSERT_TRUE(apt::settle());
    Connected(ctx, 18);
    Respond(ctx, 18, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" +
                         big.substr(0, 3000));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_RECVHEAD_NTF)) == 4; }));
    recv = msg(HTTP_RECVBODY_REQ, {0, 0}, 12);
    http_be32_put(recv + 4, ctx);
    http_be32_put(recv + 8, 18);
    send(&c1, ZN_HTTP, recv);
    // Makes sure the request for the body is waiting before the rest arrives, which is the case
    // under test.
    ASSERT_TRUE(apt::settle());
    Respond(ctx, 18, big.substr(3000, 5000));
    Respond(ctx, 18, big.substr(8000));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_RECVBODY_RESP)) == 2; }));
    b = BodyOf(c1.got.back());
    EXPECT_EQ(b.lastPart, 1);
    // Must be an ASSERT: the next line reads big.size() bytes from the block, which is only
    // allowed when it is that long.
    ASSERT_EQ(http_be32_get(b.bodyLength), big.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.body), big.size()), big);
    NewMessages();

    // Cancelling a load that is still connecting: RECVBODY_RESP with 0x08.
    SendLoad(4, ctx, 14, "http://h.example/slow");
    ASSERT_TRUE(apt::settle());
    // The 2 makes this a cancel, where the earlier requests for a body have 0 in its place. Load
    // 14 was never given a connection.
    recv = msg(HTTP_RECVBODY_REQ, {0, 2}, 12);
    http_be32_put(recv + 4, ctx);
    http_be32_put(recv + 8, 14);
    send(&c1, ZN_HTTP, recv);
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_RECVBODY_RESP)) == 3; }));
    const std::vector<apt::Got> got = NewMessages();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().bytes[3], 0x08);

    // A server that stays silent: the load ends with 0x04 at the second
    // tick of the supervision timer (the ticks are given here).
    SendLoad(7, ctx, 17, "http://h.example/silent");
    ASSERT_TRUE(apt::settle());
    Connected(ctx, 17);
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_SEND_RESP)) == 5; }));
    apt::on_http_task([] { HTTP_Core_TimerTick(); });
    ASSERT_TRUE(apt::settle());
    // Still 4 after the first tick: one tick alone does not end a load.
    EXPECT_EQ(key_count(c1.got, Key(HTTP_RECVHEAD_NTF)), 4u);
    apt::on_http_task([] { HTTP_Core_TimerTick(); });
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_RECVHEAD_NTF)) == 5; }));
    // HTTP_RECVHEAD_NTF has its status in byte 2, while HTTP_SEND_RESP and HTTP_RECVBODY_RESP have
    // it in byte 3.
    EXPECT_EQ(c1.got.back().bytes[2], 0x04);
    NewMessages();

    // A load for an unknown context: 0x00, and what it carried is freed.
    SendLoad(5, ctx + 100, 15, "http://h.example/x", true, "body");
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_SEND_RESP)) == 6; }));
    EXPECT_EQ(c1.got.back().bytes[3], 0x00);
    NewMessages();

    // Option switches: set 1, read 1; set 3 again.
    send(&c1, ZN_HTTP, msg(HTTP_SETADVANCEDOPT_REQ, {1}));
    send(&c1, ZN_HTTP, msg(HTTP_GETADVANCEDOPT_REQ));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_GETADVANCEDOPT_RESP)) == 2; }));
    EXPECT_EQ(c1.got.back().bytes[2], 1);
    send(&c1, ZN_HTTP, msg(HTTP_SETADVANCEDOPT_REQ, {3}));

    // A 302 to a POST asks the interaction handler (the client here):
    // confirmed, the POST goes again with its body; refused, the 302 is
    // delivered.
    const std::uint16_t self = static_cast<std::uint16_t>(ooc_send0(&c1, CL_ADDRESS));
    // This context has no proxy, so its requests name only the path, as in "POST /form", and not
    // the whole URL.
    const std::uint32_t asking = NewContext(8, {}, self);
    ASSERT_NE(asking, 0u);
    NewMessages();
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirmed" : "refused");
        const std::uint32_t req = confirm ? 21 : 22;
        SendLoad(1, asking, req, "http://h.example/form", false, "x=1");
        ASSERT_TRUE(apt::settle());
        std::string sent = Connected(asking, req);
        EXPECT_EQ(sent.rfind("POST /form HTTP/1.1\r\n", 0), 0u) << sent;
        // Seven characters: the four of the empty line and the three of the body, so nothing may
        // follow the body.
        EXPECT_EQ(sent.substr(sent.size() - 7), "\r\n\r\nx=1");
        Respond(asking, req, "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 2\r\n\r\nmv");
        ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_USER_INTERACTION_NEEDED_NTF)) > 0; }));
        std::vector<apt::Got> got = NewMessages();
        ASSERT_EQ(got.back().key, Key(HTTP_USER_INTERACTION_NEEDED_NTF));
        const std::vector<std::uint8_t>& ntf = got.back().bytes;
        EXPECT_EQ(http_be32_get(&ntf[8]), req);
        EXPECT_EQ(ntf[17], 6);
        // Byte 20 is the length of the URL and its text starts at byte 21; here 21 characters,
        // bytes 21 to 41.
        EXPECT_EQ(std::string(ntf.begin() + 21, ntf.begin() + 21 + ntf[20]), "http://h.example/form");
        // Starts the counts afresh, so that both rounds can wait for exactly one result and one
        // head. The references were freed by NewMessages above, and ntf points into the local
        // copy, which stays.
        c1.got.clear();
        g_seen = 0;
        std::uint8_t* answer = msg(HTTP_USER_INTERACTION_RESULT_REQ, {}, 24);
        http_be32_put(answer + 4, asking);
        http_be32_put(answer + 8, req);
        answer[17] = 9;
        // 0 confirms the redirect, 1 refuses it.
        answer[20] = confirm ? 0 : 1;
        send(&c1, ZN_HTTP, answer);
        ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_USER_INTERACTION_RESULT_RESP)) == 1; }));
        if (confirm) {
            // Only the confirmed round needs another connection. In the refused round the 302
            // already received becomes the answer.
            sent = Connected(asking, req);
            EXPECT_EQ(sent.rfind("POST /next HTTP/1.1\r\nContent-Length: 3\r\n", 0), 0u) << sent;
            EXPECT_EQ(sent.substr(sent.size() - 7), "\r\n\r\nx=1");
            Respond(asking, req, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        }
        ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_RECVHEAD_NTF)) == 1; }));
        HttpRecvHeadNtf head{};
        // The head is searched for by key because the answer to the interaction result is among
        // the messages too. Its strings stay valid until NewMessages below.
        for (const apt::Got& g : c1.got) {
            if (g.key == Key(HTTP_RECVHEAD_NTF)) std::memcpy(&head, g.bytes.data(), offsetof(HttpRecvHeadNtf, subBlocks));
        }
        EXPECT_EQ(head.status, 1);
        EXPECT_EQ(http_be16_get(head.httpStatus), confirm ? 200 : 302);
        EXPECT_STREQ(head.finalUrl, confirm ? "http://h.example/next" : "http://h.example/form");
        NewMessages();
    }

    // Destroying the context ends its loads, then answers once its
    // connections are closed.
    SendLoad(6, ctx, 16, "http://h.example/pending");
    ASSERT_TRUE(apt::settle());
    std::uint8_t* destroy = msg(HTTP_DESTROYCONTEXT_REQ, {}, 8);
    destroy[0] = 9;
    http_be32_put(destroy + 4, ctx);
    send(&c1, ZN_HTTP, destroy);
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_DESTROYCONTEXT_RESP)) == 1; }));
    EXPECT_EQ(c1.got.back().bytes[0], 9);
    EXPECT_EQ(c1.got.back().bytes[3], 1);
    const std::vector<apt::Got> last = NewMessages();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2].key, Key(HTTP_SEND_RESP));
    EXPECT_EQ(last[last.size() - 2].bytes[3], 0x08);
    // The second context has to go as well, or its blocks would still be counted at the end.
    std::uint8_t* other = msg(HTTP_DESTROYCONTEXT_REQ, {}, 8);
    http_be32_put(other + 4, asking);
    send(&c1, ZN_HTTP, other);
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, Key(HTTP_DESTROYCONTEXT_RESP)) == 2; }));
    NewMessages();
    // Puts the timer and the options back, as both outlive this scenario. The block count is
    // compared only after that has settled.
    apt::on_http_task([] { CM_Timer_Start(http_server_get()->timer, HTTP_SUPERVISION_TICKS); });
    send(&c1, ZN_HTTP, msg(HTTP_SETADVANCEDOPT_REQ, {0}));
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(apt::live_blocks(), base);
}

// The scenario runs through the harness, which supplies the running tasks; the result 0 is what
// the test expects of it.
TEST(HttpServerMessages, ContextsLoadsCancelsAndOptions) { EXPECT_EQ(apt::run(Scenario), 0); }

}  // namespace

}  // namespace server_msg_test
