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
#include <deque>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimBrowserManager.h"
#include "SimHostBridge.h"
#include "cm_commgr.h"
#include "http_core.h"
#include "http_delegate.h"
#include "../../../tests/loader_test_client.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"
#include "interaction_handler.h"
#include "net_phone.h"
#include "page_client.h"
#include "page_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "zn.h"

namespace page_fetch_test {

namespace {

using netphone::Answered;
using netphone::EventsOf;
using netphone::kGet;
using netphone::kHead;
using netphone::kPost;
using netphone::kWapConnObject;
using netphone::Load;
using netphone::PageServer;
using netphone::SettingsServerInClientTask;

// ---- The loader client ----

using loader_test::Event;
using loader_test::Line;
using loader_test::LoaderClient;

std::string HeaderValue(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    const std::size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
}

std::string RequestLine(const std::string& head) { return head.substr(0, head.find("\r\n")); }

// ---- The phone with a loader client, a server and the settings of a packet bearer ----

PageServer* g_server = nullptr;
LoaderClient g_client;
SimWord g_handle = 100;
void (*g_body)() = nullptr;
bool g_viaProxy = false;  // the server is also the proxy of the setting set

std::string Ok(const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Base() { return "http://127.0.0.1:" + std::to_string(g_server->port); }

// Loads a URL and waits for its answer; its events (the last the response).
std::vector<Event> Fetch(const std::string& url, std::uint32_t method = kGet, const std::string& body = "") {
    const SimWord h = ++g_handle;
    Load(g_client, url, h, method, body);
    EXPECT_TRUE(netphone::poll([h] { return Answered(g_client, h); })) << url;
    return EventsOf(g_client, h);
}

void WithClient() {
    PageServer server;  // in the phone's own process
    server.Start();
    g_server = &server;
    pmm_init();
    ASSERT_TRUE(pmm_started());
    ASSERT_TRUE(netphone::UsePacketSet(g_viaProxy ? "127.0.0.1" : nullptr,
                                       g_viaProxy ? static_cast<std::uint16_t>(server.port) : 0));
    ASSERT_TRUE(netphone::StartLoaderClient(g_client));

    g_body();

    // The shutdown closes the context and with it the connections.
    EXPECT_TRUE(netphone::StopLoaderClient(g_client));
    EXPECT_TRUE(netphone::poll([] { return g_server->open.load() == 0; }));
    pmm_stop();
    server.Stop();
    g_server = nullptr;
}

// Runs `body` on the phone with a started server.
class PageFetch : public ::testing::Test {
protected:
    void Run(void (*body)(), bool viaProxy = false) {
        g_viaProxy = viaProxy;
        PmmTestFolder folder;
        SettingsServerInClientTask objects;
        if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
        g_body = body;
        EXPECT_EQ(netphone::run(WithClient), 0);
    }
};

// ---- What the host is told ----

// The host bridge's queue, kept by the test: the reports of sent requests
// and received responses, in order.
struct HostReports {
    std::mutex lock;
    std::vector<std::string> lines;  // "request <method> <url>", "response <status> <url> <from-cache>"
    SimHostBridge bridge;
    static HostReports* self;
    static int Push(SimHostCallback callback, SimHostRecord* record) {
        std::lock_guard<std::mutex> g(self->lock);
        if (callback == SimHostCallback::BrowserRequestSent) {
            const auto* r = static_cast<SimRequestRecord*>(record);
            self->lines.push_back("request " + r->method + " " + r->url);
        } else if (callback == SimHostCallback::BrowserResponseReceived) {
            const auto* r = static_cast<SimResponseRecord*>(record);
            self->lines.push_back("response " + std::to_string(r->status) + " " + r->requestUrl + " " +
                                  std::to_string(r->flag));
        }
        delete record;
        return 0;
    }
    HostReports() : bridge(SimHost()) {
        self = this;
        bridge.queuePush = Push;
        SimHostBridgeRegister(&bridge);
    }
    ~HostReports() { SimHostBridgeRegister(nullptr); }
};
HostReports* HostReports::self = nullptr;

// ---- Plain pages ----

struct PageCase {
    const char* path;
    std::string answer;
    std::uint32_t httpStatus;
    const char* reason;
    std::string body;
    const char* header;  // a header line the client gets
};

void ExpectPage(const std::vector<Event>& ev, const PageCase& c) {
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

void PlainGets() {
    std::string big(64 << 10, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i * 7 % 26);
    const PageCase cases[] = {
        {"/ten", Ok("0123456789"), 200, "OK", "0123456789", "Content-Length: 10|"},
        {"/empty", Ok(""), 200, "OK", "", "Content-Length: 0|"},
        {"/big", Ok(big, "Cache-Control: no-store\r\n"), 200, "OK", big, "Content-Type: text/plain|"},
        {"/missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nX-Test: gone\r\n\r\nnot here!", 404, "Not Found",
         "not here!", "X-Test: gone|"},
        {"/after-big", Ok("next"), 200, "OK", "next", "Content-Length: 4|"},
    };
    for (const PageCase& c : cases) g_server->Answer(c.path, c.answer);
    HostReports host;
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.path);
        ExpectPage(Fetch(Base() + c.path), c);
    }
    // The host saw each request go and its answer come, none from the cache.
    {
        std::vector<std::string> expected;
        for (const PageCase& c : cases) {
            expected.push_back("request GET " + Base() + c.path);
            expected.push_back("response " + std::to_string(c.httpStatus) + " " + Base() + c.path + " 0");
        }
        std::lock_guard<std::mutex> g(host.lock);
        EXPECT_EQ(host.lines, expected);
    }

    // An https page opens a connection of its own whose first bytes are the
    // SSL server's ClientHello; this plain server closes it, the load fails
    // and no byte of the request reaches the server in plain text.
    {
        const int acceptedBefore = g_server->accepted.load();
        const std::vector<Event> ev = Fetch("https://127.0.0.1:" + std::to_string(g_server->port) + "/secure");
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back().id, PM_HTTPDELEGATE_LOAD_RESP);
        EXPECT_EQ(ev.back().a3, 0u);
        EXPECT_EQ(g_server->accepted.load(), acceptedBefore + 1);
        std::lock_guard<std::mutex> g(g_server->lock);
        ASSERT_EQ(g_server->tlsRecords.size(), 1u);
        EXPECT_EQ(g_server->tlsRecords[0].substr(0, 3), std::string("\x16\x03\x01", 3));
    }

    // All other loads went over one kept connection (also the one after
    // 64 KiB); each request named the server's port, the phone and kept the
    // connection.
    std::lock_guard<std::mutex> g(g_server->lock);
    ASSERT_EQ(g_server->heads.size(), std::size(cases));
    EXPECT_EQ(g_server->accepted.load(), 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string& head = g_server->heads[i];
        EXPECT_EQ(g_server->connectionOf[i], 1) << cases[i].path;
        EXPECT_EQ(RequestLine(head), std::string("GET ") + cases[i].path + " HTTP/1.1");
        EXPECT_EQ(HeaderValue(head, "Host"), "127.0.0.1:" + std::to_string(g_server->port));
        EXPECT_NE(HeaderValue(head, "User-Agent"), "(none)");
        EXPECT_EQ(HeaderValue(head, "Connection"), "Keep-Alive");
    }
}

TEST_F(PageFetch, GetsThroughTheDelegateOverOneKeepAliveConnection) { Run(PlainGets); }

// A page of 1 MiB arrives whole in the phone's 3 MiB loader heap. It is not
// to be cached: storing it would save the persistent image once per part.
void OneMebibyte() {
    std::string huge(1 << 20, '\0');
    for (std::size_t i = 0; i < huge.size(); ++i) huge[i] = static_cast<char>(i * 131 + i / 251);
    const PageCase c{"/huge", Ok(huge, "Cache-Control: no-store\r\n"), 200, "OK", huge, "Content-Length: 1048576|"};
    g_server->Answer(c.path, c.answer);
    ExpectPage(Fetch(Base() + c.path), c);
}

TEST_F(PageFetch, OneMebibytePageArrivesWhole) { Run(OneMebibyte); }

}  // namespace

namespace {

// ---- Answers of every shape ----

struct AnswerCase {
    const char* path;
    std::uint32_t method;
    std::string answer;
    bool close;               // the server closes after answering
    std::uint32_t status;     // of the load
    std::uint32_t httpStatus;  // when the load succeeds
    std::string body;
};

void ExpectAnswer(const std::vector<Event>& ev, const AnswerCase& c) {
    ASSERT_FALSE(ev.empty());
    ASSERT_EQ(ev.back().id, PM_HTTPDELEGATE_LOAD_RESP);
    EXPECT_EQ(ev.back().a3, c.status);
    if (c.status != 1) return;
    EXPECT_EQ(ev.back().httpStatus, c.httpStatus);
    EXPECT_EQ(ev.back().body, c.body);
}

void AnswersOfEveryShape() {
    const AnswerCase cases[] = {
        {"/chunked", kGet,
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n6\r\n world\r\n0\r\n"
         "X-Trailer: end\r\n\r\n",
         false, 1, 200, "hello world"},
        {"/old", kGet, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the close", true, 1, 200,
         "until the close"},
        {"/no-content", kGet, "HTTP/1.1 204 No Content\r\nX-Empty: yes\r\n\r\n", false, 1, 204, ""},
        {"/continue", kGet,
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nafter", false, 1, 200, "after"},
        {"/head", kHead, "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n", false, 1, 200, ""},
        {"/odd", kGet, "HTTP/1.1 299 Odd\r\nContent-Length: 3\r\n\r\nodd", false, 1, 200, "odd"},
        {"/hang-up", kGet, "", true, 0, 0, ""},
        {"/after", kGet, Ok("still served"), false, 1, 200, "still served"},
    };
    for (const AnswerCase& c : cases) g_server->Answer(c.path, c.answer, c.close);
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.path);
        ExpectAnswer(Fetch(Base() + c.path, c.method), c);
    }
    // The HEAD went out as one; the answers without a close kept the connection.
    std::lock_guard<std::mutex> g(g_server->lock);
    const auto head = std::find_if(g_server->heads.begin(), g_server->heads.end(),
                                   [](const std::string& h) { return h.find(" /head ") != std::string::npos; });
    ASSERT_NE(head, g_server->heads.end());
    EXPECT_EQ(RequestLine(*head), "HEAD /head HTTP/1.1");
}

TEST_F(PageFetch, AnswersOfEveryShape) { Run(AnswersOfEveryShape); }

// After a first load, five loads at once share the kept connection's sockets.
void FiveParallelLoads() {
    for (int i = 0; i < 6; ++i) g_server->Answer("/p" + std::to_string(i), Ok("page " + std::to_string(i)));
    ASSERT_EQ(Fetch(Base() + "/p0").back().body, "page 0");
    const SimWord first = g_handle + 1;
    for (int i = 1; i <= 5; ++i) Load(g_client, Base() + "/p" + std::to_string(i), ++g_handle);
    ASSERT_TRUE(netphone::poll([first] {
        for (SimWord h = first; h < first + 5; ++h) {
            if (!Answered(g_client, h)) return false;
        }
        return true;
    }));
    for (int i = 1; i <= 5; ++i) {
        const std::vector<Event> ev = EventsOf(g_client, first + i - 1);
        EXPECT_EQ(ev.back().a3, 1u);
        EXPECT_EQ(ev.back().body, "page " + std::to_string(i));
    }
    EXPECT_LE(g_server->accepted.load(), 3);
}

TEST_F(PageFetch, FiveParallelLoadsShareTheConnection) { Run(FiveParallelLoads); }

// ---- Redirects ----

std::string Redirect(int code, const std::string& location) {
    return "HTTP/1.1 " + std::to_string(code) + " Moved\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
}

void Redirects() {
    // Five redirects of every kind, relative and absolute, are followed.
    g_server->Answer("/a1", Redirect(301, "/a2"));
    g_server->Answer("/a2", Redirect(302, Base() + "/a3"));
    g_server->Answer("/a3", Redirect(303, "a4"));
    g_server->Answer("/a4", Redirect(307, "/a5"));
    g_server->Answer("/a5", Redirect(302, "/a6"));
    g_server->Answer("/a6", Ok("five followed"));
    g_server->Answer("/a0", Redirect(302, "/a1"));
    {
        const std::vector<Event> ev = Fetch(Base() + "/a1");
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back().a3, 1u);
        EXPECT_EQ(ev.back().httpStatus, 200u);
        EXPECT_EQ(ev.back().body, "five followed");
        EXPECT_EQ(ev.back().finalUrl, Base() + "/a6");
    }
    // The sixth is one too many.
    {
        const std::vector<Event> ev = Fetch(Base() + "/a0");
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back().id, PM_HTTPDELEGATE_LOAD_RESP);
        EXPECT_EQ(ev.back().a3, 0u);
    }
    // A 303 after a POST fetches its target with GET and without the body.
    g_server->Answer("/form", Redirect(303, "/thanks"));
    g_server->Answer("/thanks", Ok("thanks"));
    {
        const std::vector<Event> ev = Fetch(Base() + "/form", kPost, "name=value");
        EXPECT_EQ(ev.back().body, "thanks");
    }
    // A 305 is delivered as it stands: no proxy named by the server is used.
    g_server->Answer("/use-proxy", "HTTP/1.1 305 Use Proxy\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n");
    {
        const std::vector<Event> ev = Fetch(Base() + "/use-proxy");
        EXPECT_EQ(ev.back().a3, 1u);
        EXPECT_EQ(ev.back().httpStatus, 305u);
    }
    // A 301 is remembered: the moved URL is not asked for again.
    g_server->Answer("/moved", Redirect(301, "/new-home"));
    g_server->Answer("/new-home", Ok("home"));
    EXPECT_EQ(Fetch(Base() + "/moved").back().body, "home");
    EXPECT_EQ(Fetch(Base() + "/moved").back().body, "home");

    std::lock_guard<std::mutex> g(g_server->lock);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < g_server->heads.size(); ++i) {
        lines.push_back(RequestLine(g_server->heads[i]));
        if (lines.back() == "GET /thanks HTTP/1.1") {
            EXPECT_EQ(HeaderValue(g_server->heads[i], "Content-Length"), "(none)");
            EXPECT_EQ(g_server->bodies[i], "");
        }
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /a6 HTTP/1.1"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "POST /form HTTP/1.1"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /thanks HTTP/1.1"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /moved HTTP/1.1"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /new-home HTTP/1.1"), 2);
}

TEST_F(PageFetch, RedirectsAreFollowedFiveTimes) { Run(Redirects); }

// A 302 after a POST asks the interaction handler whether to send the form
// again: refused, the 302 itself is delivered; confirmed, the POST goes to
// the new place with its body.
std::vector<netphone::InteractionQuestion> g_questions;
std::deque<netphone::InteractionReply> g_replies;
netphone::InteractionHandler g_interaction;

void RedirectAfterPost() {
    netphone::StartInteraction(&g_interaction, &g_questions, &g_replies);
    g_server->Answer("/order", Redirect(302, "/ordered"));
    g_server->Answer("/ordered", Ok("ordered"));
    struct Case {
        const char* name;
        bool refuse;
        std::uint32_t httpStatus;
        const char* body;
        int postsToNewPlace;
    };
    const Case cases[] = {{"refused", true, 302, "", 0}, {"confirmed", false, 200, "ordered", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_questions.clear();
        g_replies.assign({{c.refuse, "", ""}});
        const std::string form = std::string("item=") + c.name;
        const std::vector<Event> ev = Fetch(Base() + "/order", kPost, form);
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back().a3, 1u);
        EXPECT_EQ(ev.back().httpStatus, c.httpStatus);
        EXPECT_EQ(ev.back().body, c.body);
        ASSERT_EQ(g_questions.size(), 1u);
        EXPECT_EQ(g_questions[0].kind, 6);
        EXPECT_EQ(g_questions[0].first, Base() + "/order");
        std::lock_guard<std::mutex> g(g_server->lock);
        int posted = 0;
        for (std::size_t i = 0; i < g_server->heads.size(); ++i) {
            if (RequestLine(g_server->heads[i]) != "POST /ordered HTTP/1.1" || g_server->bodies[i] != form) continue;
            ++posted;
            EXPECT_EQ(HeaderValue(g_server->heads[i], "Content-Length"), std::to_string(form.size()));
        }
        EXPECT_EQ(posted, c.postsToNewPlace);
    }
    std::lock_guard<std::mutex> g(g_server->lock);
    EXPECT_EQ(std::count_if(g_server->heads.begin(), g_server->heads.end(),
                            [](const std::string& h) { return RequestLine(h) == "GET /ordered HTTP/1.1"; }),
              0);
}

TEST_F(PageFetch, RedirectAfterPostAsksTheUser) { Run(RedirectAfterPost); }

// An https target reached by a redirect gets the SSL server's ClientHello
// first and no byte in plain text; this listener is no TLS server and
// closes, and the load fails.
void RedirectToHttps() {
    std::uint16_t port = 0;
    const int secure = netphone::listen_on_loopback(&port);
    std::string first;
    std::thread peer([secure, &first] {
        pollfd p{secure, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) return;
        const int s = ::accept(secure, nullptr, nullptr);
        if (s < 0) return;
        pollfd q{s, POLLIN, 0};
        if (::poll(&q, 1, 60000) > 0) {
            char buf[4096];
            const ssize_t got = ::recv(s, buf, sizeof buf, 0);
            if (got > 0) first.assign(buf, static_cast<std::size_t>(got));
        }
        ::close(s);
    });
    g_server->Answer("/to-secure", Redirect(302, "https://127.0.0.1:" + std::to_string(port) + "/"));
    const std::vector<Event> ev = Fetch(Base() + "/to-secure");
    peer.join();
    ::close(secure);
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back().id, PM_HTTPDELEGATE_LOAD_RESP);
    EXPECT_EQ(ev.back().a3, 0u);
    ASSERT_GE(first.size(), 6u);
    EXPECT_EQ(first.substr(0, 3), std::string("\x16\x03\x01", 3));
    EXPECT_EQ(first[5], '\x01');  // ClientHello
    EXPECT_EQ(first.find("GET "), std::string::npos);
}

TEST_F(PageFetch, RedirectToHttpsSendsNoPlainByte) { Run(RedirectToHttps); }

}  // namespace

namespace {

// ---- Through a proxy ----

void ThroughAProxy() {
    const std::string target = "127.0.0.1:" + std::to_string(g_server->port + 1);
    g_server->Answer("/via", Ok("proxied"));
    {
        const std::vector<Event> ev = Fetch("http://pages.example/via");
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back().a3, 1u);
        EXPECT_EQ(ev.back().body, "proxied");
    }
    // An https target through a redirect asks the proxy for a tunnel; through
    // one the proxy opens goes the ClientHello, which this proxy answers by
    // closing; a plain 200 OK is no tunnel.
    g_server->Answer("/to-tunnel", Redirect(302, "https://" + target + "/"));
    const char* const tunnelAnswers[] = {"HTTP/1.1 200 Connection established\r\n\r\n",
                                         "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
    for (const char* answer : tunnelAnswers) {
        SCOPED_TRACE(answer);
        g_server->Answer(target, answer);
        const std::vector<Event> ev = Fetch("http://pages.example/to-tunnel");
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back().id, PM_HTTPDELEGATE_LOAD_RESP);
        EXPECT_EQ(ev.back().a3, 0u);
    }

    std::lock_guard<std::mutex> g(g_server->lock);
    ASSERT_GE(g_server->heads.size(), 3u);
    const std::string& first = g_server->heads[0];
    EXPECT_EQ(RequestLine(first), "GET http://pages.example/via HTTP/1.1");
    EXPECT_EQ(HeaderValue(first, "Proxy-Connection"), "Keep-Alive");
    EXPECT_EQ(HeaderValue(first, "Host"), "pages.example");
    int connects = 0;
    for (const std::string& head : g_server->heads) {
        if (head.compare(0, 8, "CONNECT ") != 0) continue;
        ++connects;
        EXPECT_EQ(RequestLine(head), "CONNECT " + target + " HTTP/1.1");
        EXPECT_EQ(HeaderValue(head, "Host"), target);
        EXPECT_EQ(HeaderValue(head, "Content-Length"), "0");
    }
    EXPECT_EQ(connects, 2);
}

TEST_F(PageFetch, ThroughAProxyOfTheTestsOwn) { Run(ThroughAProxy, true); }

}  // namespace

namespace {

// ---- Connections: a failure and the server's close, as the client sees them
// (the limit of five and its evictions: the connection manager's tests) ----

void ClosedPortAndIdleClose() {
    // A port nobody listens on.
    std::uint16_t port = 0;
    ::close(netphone::listen_on_loopback(&port));
    {
        const std::vector<Event> ev = Fetch("http://127.0.0.1:" + std::to_string(port) + "/");
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back().id, PM_HTTPDELEGATE_LOAD_RESP);
        EXPECT_EQ(ev.back().a3, 0u);
    }
    // The server closes a kept connection while it is idle: the next load
    // takes a new one.
    g_server->Answer("/kept", Ok("kept"));
    EXPECT_EQ(Fetch(Base() + "/kept").back().body, "kept");
    g_server->dropAll = true;
    ASSERT_TRUE(netphone::poll([] { return g_server->open.load() == 0; }));
    const std::vector<Event> ev = Fetch(Base() + "/kept");
    EXPECT_EQ(ev.back().a3, 1u);
    EXPECT_EQ(ev.back().body, "kept");
    EXPECT_EQ(g_server->accepted.load(), 2);
}

TEST_F(PageFetch, ClosedPortFailsAndAnIdleCloseIsReplaced) { Run(ClosedPortAndIdleClose); }



}  // namespace

namespace {

// Pipelined requests answered in one write arrive in order. The kept
// connection's first socket came before the server was known to speak
// HTTP/1.1: a load that finds it busy opens a socket that pipelines, and the
// load after that goes behind it there.
void Pipelined() {
    g_server->Answer("/first", Ok("first"));
    g_server->Answer("/one", Ok("one"));
    g_server->Answer("/two", Ok("two!"));
    g_server->Answer("/three", Ok("three"));
    {
        const SimWord h = ++g_handle;
        Load(g_client, Base() + "/first", h, kGet, "", true);
        ASSERT_TRUE(netphone::poll([h] { return Answered(g_client, h); }));
        EXPECT_EQ(EventsOf(g_client, h).back().body, "first");
    }
    // The first socket stays busy with /one until /two and /three are answered.
    g_server->heldConnection = 1;
    g_server->pairedConnection = 2;
    const SimWord one = ++g_handle, two = ++g_handle, three = ++g_handle;
    Load(g_client, Base() + "/one", one, kGet, "", true);
    ASSERT_TRUE(netphone::poll([] { return g_server->HeadCount() == 2; }));
    Load(g_client, Base() + "/two", two, kGet, "", true);
    Load(g_client, Base() + "/three", three, kGet, "", true);
    const bool pair = netphone::poll([&] { return Answered(g_client, two) && Answered(g_client, three); });
    g_server->heldConnection = 0;
    const bool answered = pair && netphone::poll([&] { return Answered(g_client, one); });
    std::lock_guard<std::mutex> g(g_server->lock);
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < g_server->heads.size(); ++i) {
        seen.push_back(std::to_string(g_server->connectionOf[i]) + " " + RequestLine(g_server->heads[i]));
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(seen, (std::vector<std::string>{"1 GET /first HTTP/1.1", "1 GET /one HTTP/1.1", "2 GET /two HTTP/1.1",
                                              "2 GET /three HTTP/1.1"}));
    EXPECT_EQ(EventsOf(g_client, one).back().body, "one");
    EXPECT_EQ(EventsOf(g_client, two).back().body, "two!");
    EXPECT_EQ(EventsOf(g_client, three).back().body, "three");
    // The two answers of one write reached the client in order.
    std::vector<SimWord> order;
    for (const Event& e : g_client.events) {
        if (e.id == PM_HTTPDELEGATE_LOAD_RESP && (e.a2 == two || e.a2 == three)) order.push_back(e.a2);
    }
    EXPECT_EQ(order, (std::vector<SimWord>{two, three}));
}

TEST_F(PageFetch, PipelinedAnswersInOneWriteArriveInOrder) { Run(Pipelined); }

}  // namespace

namespace {

// A server that takes the request and stays silent: the load ends with 4
// (timed out) on the second tick of the loader's timer after the request
// went, and not before.
void SilentServer() {
    g_server->heldConnection = 1;
    g_server->Answer("/silent", Ok("too late"));
    const SimWord h = ++g_handle;
    Load(g_client, Base() + "/silent", h);
    ASSERT_TRUE(netphone::poll([] { return g_server->HeadCount() == 1; }));
    // The receive may still be on its way when the first tick comes (and
    // arm the timer anew): tick until the load ends.
    int ticks = 0;
    while (!Answered(g_client, h) && ticks < 10) {
        ASSERT_TRUE(netphone::on_server([] { HTTP_Core_TimerTick(); }));
        ++ticks;
        netphone::poll([] { return true; });  // the client's messages
        if (ticks == 1) {
            EXPECT_FALSE(Answered(g_client, h));
        }
    }
    ASSERT_TRUE(netphone::poll([h] { return Answered(g_client, h); }));
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(EventsOf(g_client, h).back().a3, 4u) << ticks;
    g_server->heldConnection = 0;
}

TEST_F(PageFetch, ASilentServerTimesOutOnTheSecondTick) { Run(SilentServer); }

}  // namespace

namespace {

// ---- Cancel-all through the delegate ----

// The LOAD_RESP statuses of `handles`, in the order the client heard them,
// and where the cancel-all answer came among the client's events.
struct CancelOutcome {
    std::map<SimWord, std::vector<SimWord>> statuses;  // handle -> statuses of its LOAD_RESPs
    std::size_t lastLoadResp = 0, cancelAllResp = 0;   // event positions (1-based, 0: none)
    SimWord cancelAllStatus = 0;
};

CancelOutcome OutcomeOf(const std::vector<SimWord>& handles, std::size_t from) {
    CancelOutcome o;
    for (std::size_t i = from; i < g_client.events.size(); ++i) {
        const Event& e = g_client.events[i];
        if (e.id == PM_HTTPDELEGATE_LOAD_RESP &&
            std::find(handles.begin(), handles.end(), e.a2) != handles.end()) {
            o.statuses[e.a2].push_back(e.a3);
            o.lastLoadResp = i + 1;
        } else if (e.id == PM_HTTPDELEGATE_CANCELALL_RESP && o.cancelAllResp == 0) {
            o.cancelAllResp = i + 1;
            o.cancelAllStatus = e.a1;
        }
    }
    return o;
}

// Loads whose requests reached a server that holds its answers are all
// ended by a cancel-all: each hears 8 once, then the client hears the
// cancel-all; the server's late answers change nothing, and the next load
// to that server is served.
void CancelAllOfWaitingLoads() {
    g_server->Answer("/first", Ok("first"));
    g_server->Answer("/after", Ok("after"));
    for (int i = 0; i < 3; ++i) g_server->Answer("/held" + std::to_string(i), Ok("held " + std::to_string(i)));
    ASSERT_EQ(Fetch(Base() + "/first").back().body, "first");  // the context is ready

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        g_server->holdAll = true;
        const std::size_t heads = g_server->HeadCount();
        const std::size_t from = g_client.events.size();
        std::vector<SimWord> handles;
        for (int i = 0; i < 3; ++i) {
            handles.push_back(++g_handle);
            Load(g_client, Base() + "/held" + std::to_string(i), handles.back());
        }
        ASSERT_TRUE(netphone::poll([heads] { return g_server->HeadCount() == heads + 3; }));
        ooc_send0(g_client.delegate, PM_HTTPDELEGATE_CANCELALL);
        ASSERT_TRUE(netphone::poll([] {
            return std::any_of(g_client.events.begin(), g_client.events.end(),
                               [](const Event& e) { return e.id == PM_HTTPDELEGATE_CANCELALL_RESP; });
        }));
        // The held answers go now, to sockets the phone has given up.
        g_server->holdAll = false;
        const std::vector<Event> next = Fetch(Base() + "/after");
        ASSERT_FALSE(next.empty());
        EXPECT_EQ(next.back().a3, 1u);
        EXPECT_EQ(next.back().body, "after");

        const CancelOutcome o = OutcomeOf(handles, from);
        for (SimWord h : handles) EXPECT_EQ(o.statuses.at(h), std::vector<SimWord>{8}) << h;
        EXPECT_EQ(o.cancelAllStatus, 1u);
        EXPECT_GT(o.cancelAllResp, o.lastLoadResp);
        // Clear the events of this round: the next cancel-all answer is its own.
        g_client.events.clear();
    }
}

TEST_F(PageFetch, CancelAllEndsLoadsWaitingForTheServer) { Run(CancelAllOfWaitingLoads); }

// A cancel-all that follows loads at once meets them at every step:
// looking for a connection, connecting, sending, or already answered. Each
// load ends once (served, or cancelled with 8), all before the client
// hears the cancel-all, and the loader serves the next load.
void CancelAllOfFreshLoads() {
    g_server->Answer("/first", Ok("first"));
    for (int i = 0; i < 4; ++i) g_server->Answer("/fresh" + std::to_string(i), Ok("fresh " + std::to_string(i)));
    ASSERT_EQ(Fetch(Base() + "/first").back().body, "first");  // the context is ready

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        g_client.events.clear();
        std::vector<SimWord> handles;
        for (int i = 0; i < 4; ++i) {
            handles.push_back(++g_handle);
            Load(g_client, Base() + "/fresh" + std::to_string(i), handles.back());
        }
        ooc_send0(g_client.delegate, PM_HTTPDELEGATE_CANCELALL);
        ASSERT_TRUE(netphone::poll([] {
            return std::any_of(g_client.events.begin(), g_client.events.end(),
                               [](const Event& e) { return e.id == PM_HTTPDELEGATE_CANCELALL_RESP; });
        }));
        const std::vector<Event> next = Fetch(Base() + "/fresh0");
        ASSERT_FALSE(next.empty());
        EXPECT_EQ(next.back().a3, 1u);
        EXPECT_EQ(next.back().body, "fresh 0");

        const CancelOutcome o = OutcomeOf(handles, 0);
        for (std::size_t i = 0; i < handles.size(); ++i) {
            ASSERT_EQ(o.statuses.count(handles[i]), 1u) << i;
            const std::vector<SimWord>& s = o.statuses.at(handles[i]);
            ASSERT_EQ(s.size(), 1u) << i;
            EXPECT_TRUE(s[0] == 1 || s[0] == 8) << i << ": " << s[0];
            if (s[0] == 1) {
                EXPECT_EQ(EventsOf(g_client, handles[i]).back().body, "fresh " + std::to_string(i));
            }
        }
        EXPECT_EQ(o.cancelAllStatus, 1u);
        EXPECT_GT(o.cancelAllResp, o.lastLoadResp);
    }
    // Cancelled sockets were closed, not left behind: the server sees at
    // most the five connections the phone may hold.
    EXPECT_TRUE(netphone::poll([] { return g_server->open.load() <= 5; }));
}

TEST_F(PageFetch, CancelAllMeetsFreshLoadsAtEveryStep) { Run(CancelAllOfFreshLoads); }

}  // namespace

}  // namespace page_fetch_test
