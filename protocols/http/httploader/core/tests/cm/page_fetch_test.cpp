// Whole page fetches on running tasks: a client in the client task loads
// through its HTTP loader delegate, the HTTP server runs the transaction
// and the connection manager reaches a server of the test's own on
// 127.0.0.1 through the socket server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimBrowserManager.h"
#include "WapConnServer.h"
#include "cm_commgr.h"
#include "http_delegate.h"
#include "../../../tests/loader_test_client.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"
#include "net_phone.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "zn.h"

namespace {

// ---- A server of exact bytes: each path has its answer, connections stay open ----

struct PageServer {
    int listener = -1;
    std::uint16_t port = 0;
    std::map<std::string, std::string> answers;  // path -> the whole answer
    std::atomic<int> accepted{0}, open{0};
    std::atomic<bool> stop{false};
    std::thread thread;
    std::mutex lock;
    std::vector<std::string> heads;  // the request heads, in order
    std::vector<int> connectionOf;   // of each head: its connection's number (1 the first accepted)

    void Start() {
        listener = netphone::listen_on_loopback(&port);
        thread = std::thread([this] { Run(); });
    }
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
        ::close(listener);
    }
    std::string AnswerTo(const std::string& head) {
        const std::size_t sp = head.find(' ');
        const std::string path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
        const auto it = answers.find(path);
        return it != answers.end() ? it->second : "HTTP/1.1 500 No Such Path\r\nContent-Length: 0\r\n\r\n";
    }
    static void SendAll(int s, const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(s, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
            } else {
                pollfd p{s, POLLOUT, 0};
                if (n < 0 && errno != EAGAIN && errno != EINTR) return;
                ::poll(&p, 1, 100);
            }
        }
    }
    struct Conn {
        std::string pending;
        int serial;
    };
    void Run() {
        std::vector<std::pair<int, Conn>> conns;
        while (!stop) {
            std::vector<pollfd> fds{{listener, POLLIN, 0}};
            for (auto& c : conns) fds.push_back({c.first, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int s = ::accept(listener, nullptr, nullptr);
                if (s >= 0) {
                    conns.push_back({s, Conn{"", ++accepted}});
                    ++open;
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                auto& c = conns[i - 1];
                char buf[4096];
                const ssize_t got = ::recv(c.first, buf, sizeof buf, 0);
                if (got > 0) c.second.pending.append(buf, static_cast<std::size_t>(got));
                std::size_t end;
                while (got > 0 && (end = c.second.pending.find("\r\n\r\n")) != std::string::npos) {
                    const std::string head = c.second.pending.substr(0, end + 4);
                    c.second.pending.erase(0, end + 4);
                    {
                        std::lock_guard<std::mutex> g(lock);
                        heads.push_back(head);
                        connectionOf.push_back(c.second.serial);
                    }
                    SendAll(c.first, AnswerTo(head));
                }
                if (got <= 0) {
                    ::close(c.first);
                    c.first = -1;
                    --open;
                }
            }
            conns.erase(std::remove_if(conns.begin(), conns.end(), [](auto& c) { return c.first < 0; }), conns.end());
        }
        for (auto& c : conns) {
            ::close(c.first);
            --open;
        }
    }
};

// ---- The loader client ----

using loader_test::BrowserSettings;
using loader_test::Event;
using loader_test::kLoaderClientClass;
using loader_test::Line;
using loader_test::LoaderClient;

void Load(LoaderClient& c, const std::string& url, SimWord handle) {
    HTTP_Delegate_LoadRecord r{};
    r.url = HTTP_Str_Dup(url.c_str());
    r.headers = HTTP_List_New();
    HTTP_Headers_Add(r.headers, Line("Accept: */*"));
    std::uint32_t id = 0;
    ooc_send(c.delegate, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), handle, ooc_ptr(&id));
}

// The events of one load (by client handle), in order.
std::vector<Event> EventsOf(const LoaderClient& c, SimWord handle) {
    std::vector<Event> out;
    for (const Event& e : c.events) {
        if ((e.id == PM_HTTPDELEGATE_LOAD_ACK && e.a1 == handle) || (e.id == PM_HTTPDELEGATE_LOAD_RESP && e.a2 == handle)) {
            out.push_back(e);
        }
    }
    return out;
}

bool Answered(const LoaderClient& c, SimWord handle) {
    const std::vector<Event> ev = EventsOf(c, handle);
    return std::any_of(ev.begin(), ev.end(), [](const Event& e) { return e.id == PM_HTTPDELEGATE_LOAD_RESP; });
}

std::string HeaderValue(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    const std::size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
}

// ---- Scenarios ----

constexpr std::uint16_t kWapConnObject = 0x3C;
PageServer g_server;
LoaderClient g_client;

WapConnScript PacketSetWithoutProxy() {
    WapConnScript s;
    s.activeSet = 2;
    s.set.bearer = 3;
    s.set.text = "internet";
    return s;
}

std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

void PlainGetsScenario() {
    pmm_init();
    ASSERT_TRUE(pmm_started());
    wap_conn_server_create(kWapConnObject);
    CM_ComMgr_SetReady(CM_ComMgr_FindServer(WAP_CONN_RESOURCE));  // a member of no group here
    wap_conn_standin_script(PacketSetWithoutProxy());

    std::string big(64 << 10, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i * 7 % 26);
    std::string huge(1 << 20, '\0');
    for (std::size_t i = 0; i < huge.size(); ++i) huge[i] = static_cast<char>(i * 131 + i / 251);
    struct Case {
        const char* path;
        std::string answer;
        std::uint32_t httpStatus;
        const char* reason;
        std::string body;
        const char* header;  // a header line the client gets
    };
    const Case cases[] = {
        {"/ten", Ok("0123456789"), 200, "OK", "0123456789", "Content-Length: 10|"},
        {"/empty", Ok(""), 200, "OK", "", "Content-Length: 0|"},
        {"/big", Ok(big), 200, "OK", big, "Content-Type: text/plain|"},
        {"/huge", Ok(huge), 200, "OK", huge, "Content-Length: 1048576|"},
        {"/missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nX-Test: gone\r\n\r\nnot here!", 404, "Not Found",
         "not here!", "X-Test: gone|"},
    };
    for (const Case& c : cases) g_server.answers[c.path] = c.answer;
    g_server.Start();

    g_client.cls = &kLoaderClientClass;
    g_client.delegate = http_delegate_new(&g_client, BrowserSettings());
    ASSERT_NE(g_client.delegate, nullptr);
    const std::string base = "http://127.0.0.1:" + std::to_string(g_server.port);
    SimWord handle = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const SimWord h = ++handle;
        Load(g_client, base + c.path, h);
        ASSERT_TRUE(netphone::poll([h] { return Answered(g_client, h); }));
        const std::vector<Event> ev = EventsOf(g_client, h);
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0].id, PM_HTTPDELEGATE_LOAD_ACK);
        EXPECT_EQ(ev[1].id, PM_HTTPDELEGATE_LOAD_RESP);
        EXPECT_EQ(ev[1].a3, 1u);
        EXPECT_EQ(ev[1].httpStatus, c.httpStatus);
        EXPECT_EQ(ev[1].reason, c.reason);
        EXPECT_NE(ev[1].headers.find(c.header), std::string::npos) << ev[1].headers;
        EXPECT_EQ(ev[1].body.size(), c.body.size());
        EXPECT_TRUE(ev[1].body == c.body);
    }

    // An https page ends with 7 before any connection: TLS is not there, and
    // no byte may reach the server in plain text.
    {
        const int acceptedBefore = g_server.accepted.load();
        const SimWord h = ++handle;
        Load(g_client, "https://127.0.0.1:" + std::to_string(g_server.port) + "/secure", h);
        ASSERT_TRUE(netphone::poll([h] { return Answered(g_client, h); }));
        const std::vector<Event> ev = EventsOf(g_client, h);
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back().id, PM_HTTPDELEGATE_LOAD_RESP);
        EXPECT_EQ(ev.back().a3, 7u);
        EXPECT_EQ(g_server.accepted.load(), acceptedBefore);
    }

    // The first two loads went over one connection; each request named the
    // server's port, the phone and kept the connection.
    {
        std::lock_guard<std::mutex> g(g_server.lock);
        ASSERT_EQ(g_server.heads.size(), std::size(cases));
        EXPECT_EQ(g_server.connectionOf[0], 1);
        EXPECT_EQ(g_server.connectionOf[1], 1);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const std::string& head = g_server.heads[i];
            EXPECT_EQ(head.substr(0, head.find("\r\n")), std::string("GET ") + cases[i].path + " HTTP/1.1");
            EXPECT_EQ(HeaderValue(head, "Host"), "127.0.0.1:" + std::to_string(g_server.port));
            EXPECT_NE(HeaderValue(head, "User-Agent"), "(none)");
            EXPECT_EQ(HeaderValue(head, "Connection"), "Keep-Alive");
        }
    }

    // The shutdown closes the context and with it the connection.
    ooc_send0(g_client.delegate, PM_HTTPDELEGATE_SHUTDOWN);
    EXPECT_TRUE(netphone::poll([] { return g_client.delegate == nullptr; }));
    EXPECT_TRUE(netphone::poll([] { return g_server.open.load() == 0; }));
    g_server.Stop();
    pmm_stop();
}

// The phone's object table with the WAP connection settings server (the
// stand-in) in the client task.
struct SettingsServerInClientTask {
    std::uint8_t objects[0x140];
    SettingsServerInClientTask() {
        for (std::uint16_t o = 0; o < sizeof objects; ++o) objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        objects[kWapConnObject] = netphone::kClientTask;
        zn_object_table_use(objects, sizeof objects);
    }
    ~SettingsServerInClientTask() { zn_object_table_use(nullptr, 0); }  // the phone's own table
};

TEST(PageFetch, GetsThroughTheDelegateOverOneKeepAliveConnection) {
    PmmTestFolder folder;
    SettingsServerInClientTask objects;
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    EXPECT_EQ(netphone::run(PlainGetsScenario), 0);
}

}  // namespace
