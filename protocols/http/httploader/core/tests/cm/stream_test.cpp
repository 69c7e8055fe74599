// A body handed on in parts as it arrives: a client of the HTTP server in
// the client task asks for each part with HTTP_RECVBODY_REQ (mode 1) and
// gets it while the rest is still on its way from a server of the test's
// own on 127.0.0.1, which holds the rest of its answer until the client has
// the first part.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SimBrowserManager.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "http_delegate.h"
#include "http_delegate_settings.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_messages.h"
#include "http_str.h"
#include "kmf_msg.h"
#include "net_phone.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace stream_test {

namespace {

// ---- The server: the head and a first part of the body, then, once
// released, the rest; the connection stays open until the phone closes it ----

struct StagedServer {
    int listener = -1;
    std::uint16_t port = 0;
    std::string first, rest;
    std::atomic<bool> stop{false}, gotRequest{false}, restSent{false};
    std::mutex lock;
    std::condition_variable cv;
    bool released = false;
    std::thread thread;

    void Start(std::string head_and_first, std::string remainder) {
        first = std::move(head_and_first);
        rest = std::move(remainder);
        listener = netphone::listen_on_loopback(&port);
        thread = std::thread([this] { Run(); });
    }
    void Release() {
        std::lock_guard<std::mutex> g(lock);
        released = true;
        cv.notify_all();
    }
    void Stop() {
        stop = true;
        Release();
        if (thread.joinable()) thread.join();
        ::close(listener);
    }
    // Waits for `events` on `s` while the server runs; false when stopped.
    bool Wait(int s, short events) {
        while (!stop) {
            pollfd p{s, events, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }
    bool SendAll(int s, const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(s, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else if (!Wait(s, POLLOUT)) {
                return false;
            }
        }
        return true;
    }
    void Run() {
        if (!Wait(listener, POLLIN)) return;
        const int s = ::accept(listener, nullptr, nullptr);
        if (s < 0) return;
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && Wait(s, POLLIN)) {
            const ssize_t n = ::recv(s, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        gotRequest = true;
        if (SendAll(s, first)) {
            std::unique_lock<std::mutex> g(lock);
            cv.wait(g, [this] { return released; });
            g.unlock();
            if (!stop && SendAll(s, rest)) restSent = true;
        }
        // Until the phone closes the kept connection.
        while (Wait(s, POLLIN) && ::recv(s, buf, sizeof buf, 0) > 0) {
        }
        ::close(s);
    }
};

// ---- The client: an object of the client task that speaks the HTTP
// server's messages and keeps what comes back ----

struct Received {
    std::uint8_t tid = 0, id = 0, status = 0, last = 0;
    std::uint32_t load = 0, context = 0, httpStatus = 0;
    std::string body;
};

struct StreamClient {
    ConnLayer cl;
    void* server;
    std::vector<Received>* got;
};

std::vector<Received> g_got;

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    Received r;
    r.id = static_cast<std::uint8_t>(a3);
    if (static_cast<std::uint8_t>(a3 >> 8) == ZN_HTTP && kmf_payload_available(p) >= 8) {
        r.context = http_be32_get(p + 4);
        r.tid = p[0];
        r.status = p[3];
        if (r.id == HTTP_RECVHEAD_NTF) {
            auto* m = reinterpret_cast<HttpRecvHeadNtf*>(p);
            r.status = m->status;
            r.load = http_be32_get(m->load);
            r.httpStatus = http_be16_get(m->httpStatus);
            HTTP_Str_Free(&m->reason);
            HTTP_Str_Free(&m->finalUrl);
            HTTP_Headers_Delete(m->headers);
            m->headers = nullptr;
        } else if (r.id == HTTP_RECVBODY_RESP) {
            auto* m = reinterpret_cast<HttpRecvBodyResp*>(p);
            r.load = http_be32_get(m->load);
            r.last = m->lastPart;
            if (m->body) r.body.assign(reinterpret_cast<const char*>(m->body), http_be32_get(m->bodyLength));
            HTTP_Mem_Free(&m->body);
        } else if (kmf_payload_available(p) >= 12) {
            r.load = http_be32_get(p + 8);
        }
        g_got.push_back(r);
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord ClientConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord ClientFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kClientEvents[] = {{OOC_CONSTRUCT, ClientConstruct},
                                  {OOC_FINALIZE, ClientFinalize},
                                  {CL_MESSAGE_IN, ClientIn},
                                  {0, nullptr}};
const OocClass kStreamClientClass = {&kStreamClientClass, &ConnLayer_Class, kClientEvents, 3, sizeof(StreamClient),
                                     "TestStreamClient"};

OocWord ClientConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kStreamClientClass, o, id, a1, a2, a3);
    auto* c = static_cast<StreamClient*>(o);
    c->server = CM_ComMgr_FindServer(ZN_HTTP);
    CM_ComMgr_Register(o, 0, 0);
    CM_ComMgr_SetReady(o);
    return 1;
}

OocWord ClientFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* c = static_cast<StreamClient*>(o);
    if (c->server) ooc_send0(c->server, CL_RELEASE);
    c->server = nullptr;
    return ooc_send_super(&kStreamClientClass, o, id, a1, a2, a3);
}

StreamClient* g_stream = nullptr;

void ToServer(std::uint8_t* m) { ConnLayer_SendWithResource(g_stream->server, g_stream, ZN_HTTP, m); }

std::uint8_t* NewMessage(std::uint8_t id, std::uint32_t size) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    std::memset(m, 0, size);
    m[1] = id;
    return m;
}

// The first message `id` about `load` from position `from` on (its index), or -1.
int Find(std::uint8_t id, std::uint32_t load, std::size_t from = 0) {
    for (std::size_t i = from; i < g_got.size(); ++i) {
        if (g_got[i].id == id && (load == 0 || g_got[i].load == load)) return static_cast<int>(i);
    }
    return -1;
}

std::uint32_t OpenContext() {
    const HTTP_Delegate_ClientSettings client{0x1234, 0, 255, 0, 0, 1, 0, 1, 0, 1, 4};
    HttpDelegateSettings settings{};
    settings.bearer = 3;
    char apn[] = "internet";
    settings.dialString = apn;
    ToServer(http_delegate_newcontext_build(&client, &settings, nullptr));
    EXPECT_TRUE(netphone::poll([] { return Find(HTTP_NEWCONTEXT_RESP, 0) >= 0; }));
    const int i = Find(HTTP_NEWCONTEXT_RESP, 0);
    if (i < 0) return 0;
    EXPECT_EQ(g_got[i].status, 1);
    return g_got[i].context;
}

void SendGet(std::uint32_t ctx, std::uint32_t load, const std::string& url) {
    auto* m = reinterpret_cast<HttpSendReq*>(NewMessage(HTTP_SEND_REQ, sizeof(HttpSendReq)));
    http_be32_put(m->context, ctx);
    http_be32_put(m->load, load);
    m->url = HTTP_Str_Dup(url.c_str());
    ToServer(reinterpret_cast<std::uint8_t*>(m));
}

void AskForPart(std::uint32_t ctx, std::uint32_t load) {
    std::uint8_t* m = NewMessage(HTTP_RECVBODY_REQ, 12);
    m[3] = 1;  // each part as it arrives
    http_be32_put(m + 4, ctx);
    http_be32_put(m + 8, load);
    ToServer(m);
}

// One load whose answer comes in two stages: the first part reaches the
// client while the server still holds the rest; then the parts follow one
// request each until the last, and together they are the body.
struct StreamCase {
    const char* name;
    std::string head;   // the response head
    std::string first;  // the body bytes on the wire with the head
    std::string rest;   // the body bytes on the wire after the release
    std::string body;   // what the client is to get
    std::string firstPart;  // what the first part is to hold
    std::size_t minParts;   // at least this many parts
};

void StreamOne(std::uint32_t ctx, std::uint32_t load, const StreamCase& c) {
    SCOPED_TRACE(c.name);
    StagedServer server;
    server.Start(c.head + c.first, c.rest);
    const std::size_t from = g_got.size();
    SendGet(ctx, load, "http://127.0.0.1:" + std::to_string(server.port) + "/stream");
    ASSERT_TRUE(netphone::poll([&] { return Find(HTTP_RECVHEAD_NTF, load, from) >= 0; }));
    {
        const int send = Find(HTTP_SEND_RESP, load, from), head = Find(HTTP_RECVHEAD_NTF, load, from);
        ASSERT_GE(send, 0);
        EXPECT_LT(send, head);
        EXPECT_EQ(g_got[send].status, 1);
        EXPECT_EQ(g_got[head].status, 1);
        EXPECT_EQ(g_got[head].httpStatus, 200u);
    }
    // The parts of what the server sent first come while it holds the rest.
    std::vector<Received> parts;
    std::string body;
    auto next = [&] {
        const std::size_t at = g_got.size();
        AskForPart(ctx, load);
        const bool got = netphone::poll([&] { return Find(HTTP_RECVBODY_RESP, load, at) >= 0; });
        EXPECT_TRUE(got);
        if (!got) return false;
        parts.push_back(g_got[Find(HTTP_RECVBODY_RESP, load, at)]);
        body += parts.back().body;
        return parts.back().status == 1 && parts.back().last == 0 && parts.size() < 200;
    };
    while (body.size() < c.firstPart.size()) {
        ASSERT_TRUE(next()) << parts.size();
    }
    EXPECT_FALSE(server.restSent.load());
    EXPECT_TRUE(body == c.firstPart);
    // The rest, a part per request, until the last.
    server.Release();
    while (next()) {
    }
    EXPECT_GE(parts.size(), c.minParts);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].status, 1) << i;
        EXPECT_EQ(parts[i].last, i + 1 == parts.size() ? 1 : 0) << i;
        EXPECT_LE(parts[i].body.size(), 0xFFFFu) << i;  // one receive at most
    }
    EXPECT_EQ(body.size(), c.body.size());
    EXPECT_TRUE(body == c.body);
    // Nothing more comes for the load: it ended with its last part.
    ASSERT_TRUE(netphone::poll([] { return true; }));
    std::size_t bodies = 0;
    for (std::size_t i = from; i < g_got.size(); ++i) bodies += g_got[i].id == HTTP_RECVBODY_RESP && g_got[i].load == load;
    EXPECT_EQ(bodies, parts.size());
    server.Stop();  // the phone finds its kept connection closed
}

// Ends that meet loads after their heads: a cancel-all with two loads that
// wait for the client gives one HTTP_CANCEL_NTF each and then the answer,
// all with the cancel request's transaction byte; a body request with mode 2
// between two parts ends that load with 0x08 and nothing more.
void CancelsAfterHeads(std::uint32_t ctx) {
    const std::string head = "HTTP/1.1 200 OK\r\nCache-Control: no-store\r\nContent-Length: 10\r\n\r\n";
    StagedServer a, b, c;
    a.Start(head + "01234", "56789");
    b.Start(head + "abcde", "fghij");
    c.Start(head + "ABCDE", "FGHIJ");
    auto url = [](const StagedServer& s) { return "http://127.0.0.1:" + std::to_string(s.port) + "/"; };
    {
        SCOPED_TRACE("cancel-all");
        const std::size_t from = g_got.size();
        SendGet(ctx, 601, url(a));
        SendGet(ctx, 602, url(b));
        ASSERT_TRUE(netphone::poll(
            [&] { return Find(HTTP_RECVHEAD_NTF, 601, from) >= 0 && Find(HTTP_RECVHEAD_NTF, 602, from) >= 0; }));
        const std::size_t at = g_got.size();
        std::uint8_t* m = NewMessage(HTTP_CANCELALL_REQ, 8);
        m[0] = 0x33;
        http_be32_put(m + 4, ctx);
        ToServer(m);
        ASSERT_TRUE(netphone::poll([&] { return Find(HTTP_CANCELALL_RESP, 0, at) >= 0; }));
        ASSERT_TRUE(netphone::poll([] { return true; }));
        std::vector<std::pair<std::uint8_t, std::uint32_t>> seen;  // id, load
        for (std::size_t i = at; i < g_got.size(); ++i) {
            seen.emplace_back(g_got[i].id, g_got[i].id == HTTP_CANCELALL_RESP ? 0 : g_got[i].load);
            EXPECT_EQ(g_got[i].tid, 0x33) << i;
            EXPECT_EQ(g_got[i].status, 1) << i;
        }
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].first, HTTP_CANCEL_NTF);
        EXPECT_EQ(seen[1].first, HTTP_CANCEL_NTF);
        EXPECT_EQ(seen[0].second + seen[1].second, 601u + 602u);
        EXPECT_NE(seen[0].second, seen[1].second);
        EXPECT_EQ(seen[2].first, HTTP_CANCELALL_RESP);
    }
    {
        SCOPED_TRACE("cancel between parts");
        const std::size_t from = g_got.size();
        SendGet(ctx, 603, url(c));
        ASSERT_TRUE(netphone::poll([&] { return Find(HTTP_RECVHEAD_NTF, 603, from) >= 0; }));
        std::size_t at = g_got.size();
        AskForPart(ctx, 603);
        ASSERT_TRUE(netphone::poll([&] { return Find(HTTP_RECVBODY_RESP, 603, at) >= 0; }));
        EXPECT_EQ(g_got[Find(HTTP_RECVBODY_RESP, 603, at)].body, "ABCDE");
        at = g_got.size();
        std::uint8_t* m = NewMessage(HTTP_RECVBODY_REQ, 12);
        m[0] = 0x44;
        m[3] = 2;  // cancel
        http_be32_put(m + 4, ctx);
        http_be32_put(m + 8, 603);
        ToServer(m);
        ASSERT_TRUE(netphone::poll([&] { return Find(HTTP_RECVBODY_RESP, 603, at) >= 0; }));
        c.Release();  // the rest goes to a connection the phone gave up
        ASSERT_TRUE(netphone::poll([] { return true; }));
        ASSERT_EQ(g_got.size(), at + 1);
        EXPECT_EQ(g_got[at].tid, 0x44);
        EXPECT_EQ(g_got[at].status, 8);
        EXPECT_EQ(g_got[at].body, "");
    }
    a.Stop();
    b.Stop();
    c.Stop();
}

void Streams() {
    std::string big(200 << 10, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('A' + (i * 31 + i / 977) % 58);
    const std::string firstBig = big.substr(0, 1000);
    const StreamCase cases[] = {
        {"a body bigger than one receive",
         "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nCache-Control: no-store\r\nContent-Length: " +
             std::to_string(big.size()) + "\r\n\r\n",
         firstBig, big.substr(firstBig.size()), big, firstBig, 5},
        {"a chunked body",
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nCache-Control: no-store\r\nTransfer-Encoding: chunked\r\n\r\n",
         "5;part=1\r\nhello\r\n", "6\r\n world\r\n0\r\nX-Trailer: end\r\n\r\n", "hello world", "hello", 2},
    };
    g_got.clear();
    g_stream = static_cast<StreamClient*>(ooc_new(&kStreamClientClass, nullptr, 0, 0));
    ASSERT_NE(g_stream, nullptr);
    const std::uint32_t ctx = OpenContext();
    ASSERT_NE(ctx, 0u);
    std::uint32_t load = 500;
    for (const StreamCase& c : cases) StreamOne(ctx, ++load, c);
    CancelsAfterHeads(ctx);
    // Closing the context closes its connections.
    std::uint8_t* m = NewMessage(HTTP_DESTROYCONTEXT_REQ, 8);
    http_be32_put(m + 4, ctx);
    ToServer(m);
    EXPECT_TRUE(netphone::poll([] { return Find(HTTP_DESTROYCONTEXT_RESP, 0) >= 0; }));
    ooc_send0(std::exchange(g_stream, nullptr), OOC_DELETE);
}

void WithStorage() {
    pmm_init();
    ASSERT_TRUE(pmm_started());
    Streams();
    pmm_stop();
}

TEST(BodyStream, PartsArriveAsTheServerSendsThemAndCancelsEndThem) {
    PmmTestFolder folder;
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    EXPECT_EQ(netphone::run(WithStorage), 0);
}

}  // namespace

}  // namespace stream_test
