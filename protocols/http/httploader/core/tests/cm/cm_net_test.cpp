// The connection manager on running tasks: the socket server in the UI
// task, the HTTP server and the SSL server stand-in in APPL_PROT_TASK, and
// servers of the test's own on 127.0.0.1. The manager's operations run on
// APPL_PROT_TASK through the HTTP server's message hook; a client task waits,
// bounded by a minute of phone time, for what its callbacks record.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../../tests/loopback_script_server.h"
#include "http_cm.h"
#include "http_mem.h"
#include "net_phone.h"
#include "os_mem.h"

namespace cm_net_test {

namespace {

// ---- A test server: answers every request; counts its connections ----

struct TestServer {
    enum Mode { KeepAlive, CloseAfterAnswer, CloseWhenIdle };
    int listener = -1;
    std::uint16_t port = 0;
    Mode mode = KeepAlive;
    std::string body = "hello";
    std::atomic<int> accepted{0}, open{0}, requests{0};
    std::atomic<bool> stop{false};
    std::thread thread;
    std::mutex lock;
    std::vector<std::string> seen;
    std::vector<std::string> tlsRecords;

    static std::atomic<int> s_open, s_maxOpen;

    void Start(Mode m) {
        mode = m;
        listener = netphone::listen_on_loopback(&port);
        thread = std::thread([this] { Run(); });
    }
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
        ::close(listener);
    }
    void Run() {
        const auto closed = [this] {
            --open;
            --s_open;
        };
        loader_test::ServeConnections(
            listener, stop,
            [this](int) {
                ++accepted;
                ++open;
                const int now = ++s_open;
                int seen_max = s_maxOpen.load();
                while (now > seen_max && !s_maxOpen.compare_exchange_weak(seen_max, now)) {
                }
            },
            [this](int s, std::string& bytes) {
                // A TLS record (a ClientHello) is no request of this plain
                // server: it is kept and the connection closed.
                if (!bytes.empty() && bytes[0] == '\x16') {
                    std::lock_guard<std::mutex> g(lock);
                    tlsRecords.push_back(bytes);
                    return false;
                }
                std::size_t end;
                while ((end = bytes.find("\r\n\r\n")) != std::string::npos) {
                    {
                        std::lock_guard<std::mutex> g(lock);
                        seen.push_back(bytes.substr(0, end + 4));
                    }
                    bytes.erase(0, end + 4);
                    ++requests;
                    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                               (mode == CloseAfterAnswer ? "\r\nConnection: close" : "") +
                                               "\r\n\r\n" + body;
                    ::send(s, answer.data(), answer.size(), MSG_NOSIGNAL);
                    if (mode != KeepAlive) return false;
                }
                return true;
            },
            closed);
    }
};
std::atomic<int> TestServer::s_open{0};
std::atomic<int> TestServer::s_maxOpen{0};

// ---- What the manager reported (written on APPL_PROT_TASK) ----

struct Event {
    std::string kind;
    HTTP_CM_Conn* conn;
    void* who;
    std::uint32_t status;
    std::string data;
};
std::mutex g_lock;
std::vector<Event> g_events;

void Record(Event e) {
    std::lock_guard<std::mutex> g(g_lock);
    g_events.push_back(std::move(e));
}
std::vector<Event> Of(const std::string& kind, void* who = nullptr) {
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<Event> out;
    for (const Event& e : g_events) {
        if (e.kind == kind && (!who || e.who == who)) out.push_back(e);
    }
    return out;
}
// Where the first event of a kind (of one context, or of one connection)
// stands in the order the manager reported them; -1 when none came.
long Position(const std::string& kind, void* who, HTTP_CM_Conn* conn = nullptr) {
    std::lock_guard<std::mutex> g(g_lock);
    for (std::size_t i = 0; i < g_events.size(); ++i) {
        const Event& e = g_events[i];
        if (e.kind == kind && (!who || e.who == who) && (!conn || e.conn == conn)) return static_cast<long>(i);
    }
    return -1;
}
std::string Received(void* tr) {
    std::string all;
    for (const Event& e : Of("response", tr)) all += e.data;
    return all;
}

// The test's "core": a new connection sends the request it was opened for;
// every response asks for more until the answer is whole (Content-Length).
std::map<void*, std::string> g_requests;  // ctx -> request text (set before the connection is asked for)
std::map<void*, std::size_t> g_expect;    // ctx -> answer size

std::uint32_t Send(HTTP_CM_Conn* c, void* tr) {
    const std::string& r = g_requests[tr];
    const std::uint8_t pl = 0;
    return HTTP_CM_Request(c, tr, reinterpret_cast<const std::uint8_t*>(r.data()), static_cast<std::uint32_t>(r.size()),
                           0, &pl);
}

std::uint32_t GetConn(HTTP_CM_Conn* c, void* ctx, void*) {
    Record({"getConn", c, ctx, 1, ""});
    if (c) Send(c, ctx);
    return 1;
}
std::uint32_t NewConn(HTTP_CM_Conn* c, void* ctx, void*, std::uint32_t s) {
    Record({"newConn", c, ctx, s, ""});
    if (c && s == 1 && g_requests.count(ctx)) Send(c, ctx);
    return 1;
}
std::uint32_t Request(void* tr, std::uint32_t s) {
    Record({"request", nullptr, tr, s, ""});
    if (s == 1) HTTP_CM_Receive(tr, 1200);
    return 1;
}
std::uint32_t Response(void* tr, std::uint8_t* d, std::uint32_t n, std::uint32_t s) {
    Record({"response", nullptr, tr, s, d ? std::string(reinterpret_cast<char*>(d), n) : ""});
    HTTP_Mem_Free(&d);
    if (s == 1 && n > 0) {
        if (Received(tr).size() < g_expect[tr]) {
            HTTP_CM_Receive(tr, 1200);
        } else {
            HTTP_CM_TransactionDone(tr, nullptr);
            Record({"done", nullptr, tr, 1, ""});
        }
    }
    return 1;
}
std::uint32_t LinkStatus(void* app, std::uint32_t s) {
    Record({"linkStatus", nullptr, app, s, ""});
    return 1;
}
std::uint32_t ConnClosed(HTTP_CM_Conn* c, std::uint32_t s) {
    Record({"connClosed", c, nullptr, s, ""});
    return 1;
}
std::uint32_t Secured(HTTP_CM_Conn* c, void* ctx, HTTP_NIF_SecInfo* info, std::uint32_t s) {
    HTTP_NIF_SecInfo_Free(info);
    Record({"secured", c, ctx, s, ""});
    return 1;
}
std::uint32_t CloseDone(void* app, std::uint32_t s) {
    Record({"closeConnsDone", nullptr, app, s, ""});
    return 1;
}
const HTTP_CM_Callbacks kCallbacks = {GetConn, NewConn, Request, Response, LinkStatus, ConnClosed, Secured, CloseDone};

void* const kApp = reinterpret_cast<void*>(0xA1);
void* Tr(std::uintptr_t n) { return reinterpret_cast<void*>(n); }
HttpConnSettings* g_settings = nullptr;

bool Poll(const std::function<bool()>& done) { return netphone::poll(done); }
bool OnServer(std::function<void()> f) { return netphone::on_server(std::move(f)); }

void (*g_scenario)() = nullptr;

// The manager answers this test's callbacks while the scenario runs.
void WithTestCallbacks() {
    if (OnServer([] {
            HTTP_CM_Destroy();
            HTTP_CM_Init(0, &kCallbacks);
            g_settings = static_cast<HttpConnSettings*>(HTTP_Mem_Alloc(sizeof(HttpConnSettings)));
            HttpConnSettings_Init(g_settings);
        })) {
        g_scenario();
        // Every socket is closed before the phone stops (no receive thread stays behind).
        OnServer([] { HTTP_CM_CloseConnsByAppCtx(kApp); });
        EXPECT_TRUE(Poll([] { return !Of("closeConnsDone").empty(); }));
        OnServer([] {
            HTTP_CM_Destroy();
            HttpConnSettings_Free(g_settings);
            HTTP_Mem_Free(&g_settings);
        });
    }
}

int RunPhone(void (*scenario)()) {
    g_scenario = scenario;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_events.clear();
    }
    g_requests.clear();
    g_expect.clear();
    TestServer::s_open = 0;
    TestServer::s_maxOpen = 0;
    return netphone::run(WithTestCallbacks);
}

std::string Get(const TestServer& s, const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port) + "\r\n\r\n";
}
std::string Answer(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// ---- Scenarios ----
// The phone runs in a child process: the servers are started there.

struct Running {
    std::vector<TestServer*> servers;
    Running(std::initializer_list<TestServer*> list, TestServer::Mode mode) : servers(list) {
        for (TestServer* s : servers) s->Start(mode);
    }
    ~Running() {
        for (TestServer* s : servers) s->Stop();
    }
};

TestServer g_one;
TestServer g_six[6];

void KeepAliveScenario() {
    Running r({&g_one}, TestServer::KeepAlive);
    // The first load opens the link and a connection.
    g_requests[Tr(1)] = Get(g_one, "/a");
    g_expect[Tr(1)] = Answer("hello").size();
    ASSERT_TRUE(OnServer([] { HTTP_CM_NewConnection(Tr(1), kApp, "127.0.0.1", g_one.port, 0, g_settings); }));
    ASSERT_TRUE(Poll([] { return !Of("done", Tr(1)).empty() || !Of("newConn").empty() && Of("newConn")[0].status != 1; }));
    ASSERT_EQ(Of("newConn").size(), 1u);
    EXPECT_EQ(Of("newConn")[0].status, 1u);
    EXPECT_EQ(Received(Tr(1)), Answer("hello"));
    // The second finds the connection through a lookup and reuses its socket.
    g_requests[Tr(2)] = Get(g_one, "/b");
    g_expect[Tr(2)] = Answer("hello").size();
    ASSERT_TRUE(OnServer([] { HTTP_CM_GetConnection(Tr(2), kApp, "127.0.0.1", g_one.port, 0); }));
    ASSERT_TRUE(Poll([] { return !Of("done", Tr(2)).empty() || !Of("getConn", Tr(2)).empty() && !Of("getConn", Tr(2))[0].conn; }));
    ASSERT_EQ(Of("getConn", Tr(2)).size(), 1u);
    EXPECT_EQ(Of("getConn", Tr(2))[0].conn, Of("newConn")[0].conn);
    EXPECT_EQ(Received(Tr(2)), Answer("hello"));
    EXPECT_EQ(g_one.accepted.load(), 1);
    {
        std::lock_guard<std::mutex> g(g_one.lock);
        EXPECT_EQ(g_one.seen, (std::vector<std::string>{Get(g_one, "/a"), Get(g_one, "/b")}));
    }
    // Securing the connection sends the SSL server's ClientHello (a TLS 1.0
    // handshake record) to this plain server, which closes: the failed
    // handshake is reported and the connection goes.
    HTTP_CM_Conn* conn = Of("newConn")[0].conn;
    ASSERT_TRUE(OnServer([conn] { Record({"secure", nullptr, nullptr, HTTP_CM_Secure(conn, "127.0.0.1", 443, Tr(9)), ""}); }));
    EXPECT_EQ(Of("secure")[0].status, 1u);
    ASSERT_TRUE(Poll([] { return !Of("secured").empty(); }));
    EXPECT_EQ(Of("secured")[0].status, 0u);
    EXPECT_EQ(Of("secured")[0].who, Tr(9));
    ASSERT_TRUE(Poll([] { return g_one.open.load() == 0; }));  // and its socket is closed
    {
        std::lock_guard<std::mutex> g(g_one.lock);
        ASSERT_EQ(g_one.tlsRecords.size(), 1u);
        const std::string& hello = g_one.tlsRecords[0];
        ASSERT_GE(hello.size(), 6u);
        EXPECT_EQ(hello.substr(0, 3), std::string("\x16\x03\x01", 3));
        EXPECT_EQ(hello[5], '\x01');  // ClientHello
    }
}

TEST(CMNet, KeepAliveConnectionCarriesTwoLoads) {
    EXPECT_EQ(RunPhone(KeepAliveScenario), 0);
}

void SixServersScenario() {
    Running r({&g_six[0], &g_six[1], &g_six[2], &g_six[3], &g_six[4], &g_six[5]}, TestServer::CloseAfterAnswer);
    // Six servers closing after each answer, loaded at once.
    for (int i = 0; i < 6; ++i) {
        g_requests[Tr(10 + i)] = Get(g_six[i], "/");
        g_expect[Tr(10 + i)] = Answer("hello").size();
    }
    ASSERT_TRUE(OnServer([] {
        for (int i = 0; i < 6; ++i) HTTP_CM_NewConnection(Tr(10 + i), kApp, "127.0.0.1", g_six[i].port, 0, g_settings);
        Record({"census", nullptr, nullptr, HTTP_CM_GetCensus().pending, ""});
    }));
    EXPECT_EQ(Of("census")[0].status, 1u);  // the sixth waits
    ASSERT_TRUE(Poll([] {
        for (int i = 0; i < 6; ++i) {
            if (Of("done", Tr(10 + i)).empty()) return false;
        }
        return true;
    }));
    EXPECT_LE(TestServer::s_maxOpen.load(), 5);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g_six[i].requests.load(), 1) << i;
}

TEST(CMNet, SixServersClosingAfterEachAnswerAllComplete) {
    EXPECT_EQ(RunPhone(SixServersScenario), 0);
}

void SixKeepAliveServersScenario() {
    Running r({&g_six[0], &g_six[1], &g_six[2], &g_six[3], &g_six[4], &g_six[5]}, TestServer::KeepAlive);
    for (int i = 0; i < 6; ++i) {
        void* tr = Tr(20 + i);
        g_requests[tr] = Get(g_six[i], "/");
        g_expect[tr] = Answer("hello").size();
        ASSERT_TRUE(OnServer([i, tr] { HTTP_CM_NewConnection(tr, kApp, "127.0.0.1", g_six[i].port, 0, g_settings); }));
        ASSERT_TRUE(Poll([tr] { return !Of("done", tr).empty(); })) << i;
    }
    // The sixth took the place of the least recently used idle connection.
    ASSERT_EQ(Of("connClosed").size(), 1u);
    EXPECT_EQ(Of("connClosed")[0].conn, Of("newConn", Tr(20))[0].conn);
    EXPECT_EQ(Of("connClosed")[0].status, 27u);
    // The phone closed the first before it opened the sixth. (The servers
    // notice a close only when their threads next look, so their own count
    // of open connections can briefly show six.)
    const long closed = Position("connClosed", nullptr, Of("newConn", Tr(20))[0].conn);
    ASSERT_GE(closed, 0);
    EXPECT_LT(closed, Position("newConn", Tr(25)));
    ASSERT_TRUE(Poll([] { return g_six[0].open.load() == 0; }));
}

TEST(CMNet, SixKeepAliveServersOneAfterAnotherEvictTheLeastRecentlyUsed) {
    EXPECT_EQ(RunPhone(SixKeepAliveServersScenario), 0);
}

void IdleCloseAndClosedPortScenario() {
    Running r({&g_one}, TestServer::CloseWhenIdle);
    g_requests[Tr(1)] = Get(g_one, "/1");
    g_expect[Tr(1)] = Answer("hello").size();
    ASSERT_TRUE(OnServer([] { HTTP_CM_NewConnection(Tr(1), kApp, "127.0.0.1", g_one.port, 0, g_settings); }));
    ASSERT_TRUE(Poll([] { return !Of("done", Tr(1)).empty(); }));
    // The server has closed the idle keep-alive socket: the next request is
    // sent again on a new socket and the core hears of it once.
    ASSERT_TRUE(Poll([] { return g_one.open.load() == 0; }));
    g_requests[Tr(2)] = Get(g_one, "/2");
    g_expect[Tr(2)] = Answer("hello").size();
    HTTP_CM_Conn* conn = Of("newConn")[0].conn;
    ASSERT_TRUE(OnServer([conn] { Send(conn, Tr(2)); }));
    ASSERT_TRUE(Poll([] { return !Of("done", Tr(2)).empty(); }));
    EXPECT_EQ(Of("request", Tr(2)).size(), 1u);
    EXPECT_EQ(Received(Tr(2)), Answer("hello"));
    EXPECT_EQ(g_one.accepted.load(), 2);
    // A closed port: the connection fails with 0.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
    static std::uint16_t closed;
    closed = ntohs(a.sin_port);
    ::close(probe);
    ASSERT_TRUE(OnServer([] { HTTP_CM_NewConnection(Tr(3), kApp, "127.0.0.1", closed, 0, g_settings); }));
    ASSERT_TRUE(Poll([] { return Of("newConn", Tr(3)).size() == 1; }));
    EXPECT_EQ(Of("newConn", Tr(3))[0].status, 0u);
}

TEST(CMNet, IdleSocketClosedByTheServerIsReplacedAndAClosedPortFails) {
    EXPECT_EQ(RunPhone(IdleCloseAndClosedPortScenario), 0);
}

}  // namespace

}  // namespace cm_net_test
