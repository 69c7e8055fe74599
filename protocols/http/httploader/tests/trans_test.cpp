// Transactions and their filters over a connection manager the test plays:
// the request bytes each load hands over, the response bytes fed back in
// any split, and what the upper layer hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fake_http_cm.h"
#include "SimBrowserManager.h"
#include "http_core.h"
#include "http_core_ctx.h"
#include "http_filters.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"
#include "os_mem.h"

namespace trans_test {

namespace {

// What the upper layer heard of one transaction.
struct Heard {
    // Used only as a key. It is still compared after the transaction has ended, so it must not be
    // followed.
    HttpCoreTrans* trans = nullptr;
    std::vector<std::string> events;  // "req:1", "head:1", "body:1", "cancel"
    std::uint32_t httpStatus = 0;
    std::string url, reason, headers, body;
    // Taken from the latest body part, so it stays false for a load that fails before its body.
    bool last = false;
};
// One entry for each transaction heard of. Tests clear it between loads, since the address of an
// ended transaction can be given to a new one, whose events would then be added to the old entry.
std::vector<Heard> g_heard;

// Finds the entry or adds an empty one, so asking for a silent transaction gives an empty record.
// Adding can move the vector's contents: a returned reference must not be used after anything that
// may add another entry.
Heard& Of(HttpCoreTrans* t) {
    for (Heard& h : g_heard) {
        if (h.trans == t) return h;
    }
    g_heard.push_back(Heard{});
    g_heard.back().trans = t;
    return g_heard.back();
}

// The event is noted before the response is asked for, so the order stays right even if that call
// leads straight to further callbacks.
void ReqCB(std::uint32_t ctx, HttpCoreTrans* t, std::uint32_t status) {
    Of(t).events.push_back("req:" + std::to_string(status));
    // As the server does: the response is asked for at once.
    if (status == 1) HTTP_Core_Api_LoadResp(ctx, t);
}
// Fills two places in the callback table whose events these tests do not look at.
void Nothing(std::uint32_t, HttpCoreTrans*, std::uint32_t) {}
// Copies everything the tests look at out of the head, then frees the head. A failed load may come
// without one; the fields then keep their empty defaults and only the event tells the status.
void HeadCB(std::uint32_t ctx, HttpCoreTrans* t, HttpCoreHead* head, std::uint32_t status) {
    Heard& h = Of(t);
    h.events.push_back("head:" + std::to_string(status));
    if (head) {
        h.httpStatus = head->status;
        h.url = head->url ? head->url : "";
        h.reason = head->reason ? head->reason : "";
        if (head->headers) {
            for (HTTP_ListNode* n = head->headers->head; n; n = n->next) {
                const auto* line = static_cast<const HTTP_Buffer*>(n->item);
                // A line is known by its length, not by a terminator. The "|" keeps neighbouring
                // lines apart in the joined text.
                h.headers.append(reinterpret_cast<const char*>(line->data), line->length).append("|");
            }
        }
    }
    HTTP_Core_Head_Free(&head);
    // Asks for the body only after the head is freed and the entry is complete; h is not used
    // after this call.
    if (status == 1) HTTP_Core_Api_LoadResp(ctx, t);
}
// Adds the part to the text so far, frees it and asks for the next one until the last. Any status
// other than 1 stops the asking.
void BodyCB(std::uint32_t ctx, HttpCoreTrans* t, HTTP_Buffer* part, std::uint32_t status, std::uint8_t last) {
    Heard& h = Of(t);
    h.events.push_back("body:" + std::to_string(status));
    // A last part may carry no bytes, as for a 204, so both the part and its data can be null.
    if (part && part->data) h.body.append(reinterpret_cast<const char*>(part->data), part->length);
    HTTP_Buffer_Delete(part);
    h.last = last;
    if (status == 1 && !last) HTTP_Core_Api_LoadResp(ctx, t);
}
void CancelCB(std::uint32_t, HttpCoreTrans* t) { Of(t).events.push_back("cancel"); }

// The position decides which event a function gets. The core is given the address of this table,
// which therefore has to exist for as long as the core runs.
const HttpCoreCallbacks kCallbacks = {ReqCB, Nothing, Nothing, HeadCB, BodyCB, CancelCB, nullptr, nullptr, nullptr};

// Made-up addresses that only tell connections apart: Conn(2) is 0x2000. Count from 1, because
// Conn(0) would be a null pointer.
HTTP_CM_Conn* Conn(int n) { return reinterpret_cast<HTTP_CM_Conn*>(std::uintptr_t{0x1000} * n); }

class Trans : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        g_heard.clear();
        http_cm_fake_calls().clear();
        http_cm_fake_answer(1);
        http_cm_fake_next(nullptr);
        // The browser stays from one test to the next, so it is added only when there is none yet.
        if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
        ASSERT_EQ(HTTP_Core_Init(&kCallbacks), 1u);
        // The stores have tests of their own; these loads go past them.
        HTTP_CacheFilter_SetOff(1);
        HTTP_CookieFilter_SetOff(1);
        // The default context has no proxy; it is created last because it needs the running core.
        ctx = Context(nullptr);
    }
    void TearDown() override {
        HTTP_Core_Done();
        http_cm_fake_next(nullptr);
    }

    // Creates a context, direct when proxy is null. The port is filled in either way and matters
    // only with a host: the direct cases in RequestBytes go to 80 or 8081, not to 3128.
    std::uint32_t Context(const char* proxy) {
        auto* s = static_cast<HttpCoreCtxSettings*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtxSettings)));
        *s = HttpCoreCtxSettings{};
        s->proxyHost1 = proxy ? HTTP_Str_Dup(proxy) : nullptr;
        s->proxyPort1 = 3128;
        std::uint32_t id = 0;
        EXPECT_EQ(HTTP_Core_Api_CreateContext(s, 0, 0, &id), 1u);
        return id;
    }

    // Starts a load in the given context, or in the fixture's own when context is 0. The body's
    // length comes from strlen, so a body with a zero byte in it cannot be passed.
    HttpCoreTrans* Load(const char* url, std::uint32_t method = HTTP_CORE_METHOD_GET, const char* body = nullptr,
                        std::uint32_t cacheMode = 0, std::uint32_t context = 0) {
        std::uint8_t* b = nullptr;
        const std::uint32_t n = body ? static_cast<std::uint32_t>(std::strlen(body)) : 0;
        if (body) {
            b = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(n));
            std::memcpy(b, body, n);
        }
        // The parameters themselves live on the stack, while the url and body they point to are
        // heap blocks that this function does not free.
        HttpCoreLoadParams req{HTTP_Str_Dup(url), method, nullptr, n, b};
        auto* options = static_cast<HttpCoreLoadOptions*>(HTTP_Mem_Alloc(sizeof(HttpCoreLoadOptions)));
        *options = HttpCoreLoadOptions{cacheMode, 0, 0};
        HttpCoreTrans* t = nullptr;
        HTTP_Core_LoadArgs args{context ? context : ctx, &t, &req, options};
        // EXPECT and not ASSERT, since ASSERT needs a function without a return value. A refused
        // load can therefore return null, which callers have to check where it matters.
        EXPECT_EQ(HTTP_Core_Api_LoadReq(&args), 1u) << url;
        return t;
    }

    // The last call of a kind the manager saw.
    HttpCmCall Last(char kind) {
        const auto& calls = http_cm_fake_calls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->kind == kind) return *it;
        }
        return HttpCmCall{0, nullptr, "", 0, 0, nullptr};
    }
    std::size_t Count(char kind) {
        std::size_t n = 0;
        // The comparison counts as 1 or 0.
        for (const auto& c : http_cm_fake_calls()) n += c.kind == kind;
        return n;
    }

    // A connection for a transaction waiting for one; the request bytes it
    // handed over; the manager reports them sent.
    std::string Connect(HttpCoreTrans* t, HTTP_CM_Conn* conn) {
        // Counted first, so that a connection on which nothing is sent gives "" and not the
        // request of an earlier one.
        const std::size_t before = Count('r');
        // The state tells which question the transaction is waiting on: a connection that may be
        // shared, or a new one of its own. The answer must come through the matching callback.
        if (t->state == HTTP_TS_GETCONN) {
            HTTP_Core_ConnMgrCB_getConn(conn, t, nullptr);
        } else {
            HTTP_Core_ConnMgrCB_newConn(conn, t, nullptr, 1);
        }
        // Happens on secured connections, where the handshake comes first. Nothing was sent, so
        // nothing is reported as sent either.
        if (Count('r') == before) return "";
        const std::string sent = Last('r').host;
        HTTP_Core_ConnMgrCB_request(t, 1);
        return sent;
    }

    // Response bytes in pieces of the given sizes (0: the rest).
    void Feed(HttpCoreTrans* t, const std::string& bytes, const std::vector<std::size_t>& cuts = {}) {
        std::size_t at = 0;
        std::size_t i = 0;
        // Looked up before each piece, because an earlier piece may have ended the transaction;
        // the bytes after that are dropped.
        while (at < bytes.size() && HTTP_Core_Trans_Find(t)) {
            std::size_t n = i < cuts.size() && cuts[i] ? cuts[i] : bytes.size() - at;
            // A cut longer than what is left is shortened. As there is at least one byte left
            // here, each turn moves forward.
            n = std::min(n, bytes.size() - at);
            ++i;
            auto* block = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(n)));
            std::memcpy(block, bytes.data() + at, n);
            at += n;
            HTTP_Core_ConnMgrCB_response(t, block, static_cast<std::uint32_t>(n), 1);
        }
    }
    // A null block of length 0 with the good status 1 stands for the server closing the
    // connection. Does nothing when the transaction has already ended.
    void Close(HttpCoreTrans* t) {
        if (HTTP_Core_Trans_Find(t)) HTTP_Core_ConnMgrCB_response(t, nullptr, 0, 1);
    }

    std::uint32_t ctx = 0;
};

// The length matches the ten digits, so the load ends with the last digit and needs no close.
const char* const kOk = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789";

TEST_F(Trans, ResponseFramingsInAnySplit) {
    const struct {
        const char* name;
        std::uint32_t method;
        std::string response;
        bool close;  // the server closes after the bytes
        // The status the upper layer is given, not always the one on the wire: 299 arrives as 200
        // and 418 as 400, while 600 stays. 0 means that no head was delivered.
        std::uint32_t httpStatus;
        std::string body;
        std::vector<std::string> events;
    } cases[] = {
        {"length", HTTP_CORE_METHOD_GET, kOk, false, 200, "0123456789", {"req:1", "head:1", "body:1"}},
        {"empty", HTTP_CORE_METHOD_GET, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, 200, "",
         {"req:1", "head:1", "body:1"}},
        {"chunked", HTTP_CORE_METHOD_GET,
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nX-T: 1\r\n\r\n",
         false, 200, "hello world", {"req:1", "head:1", "body:1"}},
        {"to the close", HTTP_CORE_METHOD_GET, "HTTP/1.0 200 OK\r\n\r\nuntil the end", true, 200, "until the end",
         {"req:1", "head:1", "body:1"}},
        {"no content", HTTP_CORE_METHOD_GET, "HTTP/1.1 204 No Content\r\n\r\n", false, 204, "",
         {"req:1", "head:1", "body:1"}},
        {"continue first", HTTP_CORE_METHOD_GET, std::string("HTTP/1.1 100 Continue\r\n\r\n") + kOk, false, 200,
         "0123456789", {"req:1", "head:1", "body:1"}},
        {"head", HTTP_CORE_METHOD_HEAD, "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n", false, 200, "",
         {"req:1", "head:1", "body:1"}},
        {"299", HTTP_CORE_METHOD_GET, "HTTP/1.1 299 Odd\r\nContent-Length: 0\r\n\r\n", false, 200, "",
         {"req:1", "head:1", "body:1"}},
        {"418", HTTP_CORE_METHOD_GET, "HTTP/1.1 418 Teapot\r\nContent-Length: 0\r\n\r\n", false, 400, "",
         {"req:1", "head:1", "body:1"}},
        {"600", HTTP_CORE_METHOD_GET, "HTTP/1.1 600 Far\r\nContent-Length: 0\r\n\r\n", false, 600, "",
         {"req:1", "head:1", "body:1"}},
        {"404", HTTP_CORE_METHOD_GET, "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnot", false, 404, "not",
         {"req:1", "head:1", "body:1"}},
        {"closed before a head", HTTP_CORE_METHOD_GET, "HTTP/1.1 200", true, 0, "", {"req:1", "head:2"}},
        {"malformed", HTTP_CORE_METHOD_GET, "HTTP/1.1 20 OK\r\n\r\n", false, 0, "", {"req:1", "head:2"}},
    };
    // A fixed seed gives the same cuts in each run, so a failing split can be repeated.
    std::mt19937 random(45);
    for (const auto& c : cases) {
        // Split 0 feeds everything in one piece, split 1 byte by byte, split 2 in random pieces of
        // 1 to 7 bytes.
        for (int split = 0; split < 3; ++split) {
            SCOPED_TRACE(std::string(c.name) + " split " + std::to_string(split));
            g_heard.clear();
            HttpCoreTrans* t = Load("http://h.example/p", c.method);
            ASSERT_NE(t, nullptr);
            Connect(t, Conn(1));
            std::vector<std::size_t> cuts;
            if (split == 1) cuts.assign(c.response.size(), 1);
            if (split == 2) {
                // One cut for each byte is more than needed, but it is enough even if all cuts
                // were 1.
                for (std::size_t i = 0; i < c.response.size(); ++i) cuts.push_back(1 + random() % 7);
            }
            Feed(t, c.response, cuts);
            // Comes after the bytes. For the body without a length this ends it well; after the
            // unfinished status line it gives "head:2".
            if (c.close) Close(t);
            ASSERT_EQ(g_heard.size(), 1u);
            const Heard& h = g_heard[0];
            // Parts come as the bytes do: repeated part events count once.
            std::vector<std::string> events = h.events;
            // unique drops only neighbours that are equal: req:1, head:1, body:1, body:1 becomes
            // req:1, head:1, body:1. Without this the expected list would depend on the split.
            events.erase(std::unique(events.begin(), events.end()), events.end());
            EXPECT_EQ(events, c.events);
            EXPECT_EQ(h.httpStatus, c.httpStatus);
            EXPECT_EQ(h.body, c.body);
            // Failed loads have no body part, so there is no last one to expect.
            if (c.httpStatus) EXPECT_TRUE(h.last);
            EXPECT_EQ(HTTP_Core_Trans_Find(t), nullptr);  // ended
        }
    }
}

TEST_F(Trans, RequestBytes) {
    const std::uint32_t proxied = Context("proxy.example");
    const struct {
        const char* url;
        std::uint32_t method;
        const char* body;
        std::uint32_t cacheMode;
        bool proxy;
        std::string sent;
        // Where the connection goes, which is not always the server of the URL: with the proxy it
        // is proxy.example and 3128, while the Host line still says h.example:81.
        std::string host;
        std::uint16_t port;
    } cases[] = {
        {"http://h.example", HTTP_CORE_METHOD_GET, nullptr, 0, false,
         "GET / HTTP/1.1\r\nConnection: Keep-Alive\r\nUser-Agent: *\r\nHost: h.example\r\n\r\n", "h.example", 80},
        {"http://127.0.0.1:8081/a?b=1", HTTP_CORE_METHOD_GET, nullptr, 0, false,
         "GET /a?b=1 HTTP/1.1\r\nConnection: Keep-Alive\r\nUser-Agent: *\r\nHost: 127.0.0.1:8081\r\n\r\n",
         "127.0.0.1", 8081},
        {"http://h.example:80/", HTTP_CORE_METHOD_TRACE, nullptr, 0, false,
         "TRACE / HTTP/1.1\r\nConnection: Keep-Alive\r\nUser-Agent: *\r\nHost: h.example\r\n\r\n", "h.example", 80},
        {"http://h.example/f", HTTP_CORE_METHOD_POST, "a=1&b=2", 0, false,
         "POST /f HTTP/1.1\r\nContent-Length: 7\r\nConnection: Keep-Alive\r\nUser-Agent: *\r\nHost: "
         "h.example\r\n\r\na=1&b=2",
         "h.example", 80},
        {"http://h.example/r", HTTP_CORE_METHOD_GET, nullptr, 2, false,
         "GET /r HTTP/1.1\r\nConnection: Keep-Alive\r\nPragma: no-cache\r\nUser-Agent: *\r\nHost: h.example\r\n\r\n",
         "h.example", 80},
        {"http://h.example:81/x", HTTP_CORE_METHOD_GET, nullptr, 0, true,
         "GET http://h.example:81/x HTTP/1.1\r\nProxy-Connection: Keep-Alive\r\nUser-Agent: *\r\nHost: "
         "h.example:81\r\n\r\n",
         "proxy.example", 3128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        http_cm_fake_calls().clear();
        HttpCoreTrans* t = Load(c.url, c.method, c.body, c.cacheMode, c.proxy ? proxied : 0);
        ASSERT_NE(t, nullptr);
        // Kind 'g' is the request for a connection; it is made during Load, before any connection
        // is given.
        EXPECT_EQ(Last('g').host, c.host);
        EXPECT_EQ(Last('g').port, c.port);
        std::string sent = Connect(t, Conn(1));
        // The user agent is the product's own text.
        const std::size_t ua = sent.find("User-Agent: ");
        // Has to stop the test here, since replace with npos as its position would throw.
        ASSERT_NE(ua, std::string::npos);
        // 12 is the length of "User-Agent: ". Everything from there to the end of the line becomes
        // "*", the form used in the table.
        sent.replace(ua + 12, sent.find("\r\n", ua) - ua - 12, "*");
        EXPECT_EQ(sent, c.sent);
        // The load has no response to end it, so it is cancelled before the next case starts.
        HTTP_Core_Api_Cancel(t);
    }
}

TEST_F(Trans, RedirectsFollowedCountedAndRemembered) {
    // Five redirects are followed, each over a new connection; the sixth
    // fails the load with 140.
    HttpCoreTrans* t = Load("http://h.example/0");
    // Round i asks for /(i-1) and is sent on to /i, so round 6 answers the request for /5 with one
    // redirect too many.
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const std::string sent = Connect(t, Conn(i));
        const std::string expected = "GET /" + std::to_string(i - 1) + " HTTP/1.1";
        EXPECT_EQ(sent.substr(0, expected.size()), expected);
        // For i from 1 to 6 this gives 301, 302, 303, 307, 301, 303, so each followed code is used
        // at least once.
        const char* code = i % 4 == 0 ? "307" : i % 3 == 0 ? "303" : i % 2 == 0 ? "302" : "301";
        Feed(t, std::string("HTTP/1.1 ") + code + " Moved\r\nLocation: /" + std::to_string(i) +
                    "\r\nContent-Length: 0\r\n\r\n");
        // In the sixth round the transaction has already ended, and its state must not be read any
        // more.
        if (i < 6) {
            EXPECT_EQ(t->state, HTTP_TS_GETCONN);
            EXPECT_EQ(Last('d').trId, t);  // the old connection was let go
        }
    }
    ASSERT_EQ(g_heard.size(), 1u);
    // Six requests went out, but the upper layer hears of one only; the redirects in between are
    // not reported.
    EXPECT_EQ(g_heard[0].events, (std::vector<std::string>{"req:1", "head:140"}));
    EXPECT_EQ(HTTP_Core_Trans_Find(t), nullptr);

    // The 301 of /0 is remembered: a new load of /0 asks for /1 at once.
    g_heard.clear();
    t = Load("http://h.example/0");
    const std::string sent = Connect(t, Conn(9));
    // Only /0 was answered with a 301; /1 got a 302, which is not remembered, so the jump stops at
    // /1. The text compared is the request line and the start of the next line, 20 characters.
    EXPECT_EQ(sent.substr(0, 20), "GET /1 HTTP/1.1\r\nCon");
    Feed(t, kOk);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].url, "http://h.example/1");
}

TEST_F(Trans, RedirectAnswersByMethodAndStatus) {
    // 303 after a POST: a GET without body.
    HttpCoreTrans* t = Load("http://h.example/form", HTTP_CORE_METHOD_POST, "x=1");
    Connect(t, Conn(1));
    Feed(t, "HTTP/1.1 303 See Other\r\nLocation: http://o.example:8080/done\r\nContent-Length: 0\r\n\r\n");
    // The new request for a connection is made while the redirect is being fed, before the second
    // Connect.
    EXPECT_EQ(Last('g').host, "o.example");
    EXPECT_EQ(Last('g').port, 8080);
    const std::string sent = Connect(t, Conn(2));
    EXPECT_EQ(sent.substr(0, 20), "GET /done HTTP/1.1\r\n");
    // The body is dropped together with the POST, and so its length line must go too.
    EXPECT_EQ(sent.find("Content-Length"), std::string::npos);
    EXPECT_NE(sent.find("Host: o.example:8080\r\n"), std::string::npos);
    Feed(t, kOk);
    EXPECT_EQ(g_heard[0].url, "http://o.example:8080/done");
    EXPECT_EQ(g_heard[0].body, "0123456789");

    // 305 is delivered as it stands; so is a 3xx without Location.
    for (const char* response : {"HTTP/1.1 305 Use Proxy\r\nLocation: http://evil.example:3128/\r\nContent-Length: 2\r\n\r\nup",
                                 "HTTP/1.1 302 Found\r\nContent-Length: 2\r\n\r\nup"}) {
        g_heard.clear();
        http_cm_fake_calls().clear();
        t = Load("http://h.example/p");
        Connect(t, Conn(3));
        Feed(t, response);
        ASSERT_EQ(g_heard.size(), 1u);
        EXPECT_EQ(g_heard[0].events, (std::vector<std::string>{"req:1", "head:1", "body:1"}));
        EXPECT_EQ(g_heard[0].url, "http://h.example/p");
        EXPECT_EQ(g_heard[0].body, "up");
        // One request for a connection, the first one: the address in the 305 was not contacted.
        EXPECT_EQ(Count('g'), 1u);
    }

    // A Location of another scheme fails the load with 7.
    g_heard.clear();
    t = Load("http://h.example/p");
    Connect(t, Conn(4));
    Feed(t, "HTTP/1.1 302 Found\r\nLocation: ftp://h.example/f\r\nContent-Length: 0\r\n\r\n");
    // The scheme is refused when the head arrives, so the failure is heard in place of the head,
    // after the request was already reported as sent.
    EXPECT_EQ(g_heard[0].events, (std::vector<std::string>{"req:1", "head:7"}));
}

TEST_F(Trans, HttpsOnlyBehindTls) {
    // A direct https load asks for a new secured connection to port 443 (a
    // secure one is never reused) and sends nothing before the handshake; a
    // refused handshake fails its request once, with its status.
    HttpCoreTrans* direct = Load("https://s.example/d");
    ASSERT_NE(direct, nullptr);
    ASSERT_FALSE(http_cm_fake_calls().empty());
    // Looks at the first call and not the last, which shows that no shared connection was asked
    // for before the new one.
    EXPECT_EQ(http_cm_fake_calls()[0].kind, 'n');
    EXPECT_EQ(http_cm_fake_calls()[0].host, "s.example");
    EXPECT_EQ(http_cm_fake_calls()[0].port, 443);
    EXPECT_EQ(http_cm_fake_calls()[0].value, 1u);  // secure
    // The connection is there, but no request is on record, hence the empty text; the transaction
    // now waits in HTTP_TS_SECURE.
    EXPECT_EQ(Connect(direct, Conn(5)), "");
    EXPECT_EQ(direct->state, HTTP_TS_SECURE);
    HTTP_Core_ConnMgrCB_secure(Conn(5), direct, nullptr, 0);
    ASSERT_EQ(g_heard.size(), 1u);
    // No request was ever sent here, so the refusal is heard as the answer to the request. After a
    // redirect, as below, req:1 has already gone out and the same refusal arrives as a head.
    EXPECT_EQ(g_heard[0].events, (std::vector<std::string>{"req:0"}));
    EXPECT_EQ(Count('r'), 0u);
    g_heard.clear();
    http_cm_fake_calls().clear();

    // A redirect to https asks for a secured connection to port 443; its
    // refused handshake ends the load once, with its status.
    HttpCoreTrans* t = Load("http://h.example/");
    Connect(t, Conn(1));
    // Drops the record of the plain request, so that the count of 'r' at the end covers the https
    // part alone and must be 0.
    http_cm_fake_calls().clear();
    Feed(t, "HTTP/1.1 302 Found\r\nLocation: https://s.example/x\r\nContent-Length: 0\r\n\r\n");
    ASSERT_EQ(Last('n').trId, t);
    EXPECT_EQ(Last('n').host, "s.example");
    EXPECT_EQ(Last('n').port, 443);
    EXPECT_EQ(Last('n').value, 1u);  // secure
    EXPECT_EQ(Connect(t, Conn(2)), "");  // no byte before the handshake
    EXPECT_EQ(t->state, HTTP_TS_SECURE);
    HTTP_Core_ConnMgrCB_secure(Conn(2), t, nullptr, 0);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].events, (std::vector<std::string>{"req:1", "head:0"}));
    // The target was never reached, so the URL reported is still the one that was asked for.
    EXPECT_EQ(g_heard[0].url, "http://h.example/");
    EXPECT_EQ(Count('r'), 0u);
}

TEST_F(Trans, TunnelThroughTheProxy) {
    const std::uint32_t proxied = Context("proxy.example");
    const struct {
        const char* answer;
        std::vector<std::string> events;
        // Whether the answer to the CONNECT opens the tunnel. The two 200 answers differ in their
        // reason text and in the Content-Length line; the second one fails the load with 141.
        bool secured;
    } cases[] = {
        {"HTTP/1.1 200 Connection established\r\n\r\n", {"req:1"}, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", {"req:1", "head:141"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        g_heard.clear();
        http_cm_fake_calls().clear();
        HttpCoreTrans* t = Load("http://h.example/", HTTP_CORE_METHOD_GET, nullptr, 0, proxied);
        Connect(t, Conn(1));
        Feed(t, "HTTP/1.1 301 Moved\r\nLocation: https://s.example:8443/x\r\nContent-Length: 0\r\n\r\n");
        // A plain connection to the proxy carries the CONNECT first.
        EXPECT_EQ(Last('n').host, "proxy.example");
        EXPECT_EQ(Last('n').value, 0u);
        std::string sent = Connect(t, Conn(2));
        const std::size_t ua = sent.find("User-Agent: ");
        ASSERT_NE(ua, std::string::npos);
        sent.replace(ua + 12, sent.find("\r\n", ua) - ua - 12, "*");
        // Names the target's host and port only. The path /x is not shown to the proxy.
        EXPECT_EQ(sent, "CONNECT s.example:8443 HTTP/1.1\r\nUser-Agent: *\r\nHost: s.example:8443\r\nContent-Length: "
                        "0\r\n\r\n");
        Feed(t, c.answer);
        // An opened tunnel is not reported: the list still holds only the req:1 of the first
        // request.
        EXPECT_EQ(g_heard[0].events, c.events);
        if (c.secured) {
            // The handshake is with the target of the redirect, over the connection that was made
            // to the proxy.
            EXPECT_EQ(Last('s').host, "s.example");
            EXPECT_EQ(Last('s').port, 8443);
            HTTP_Core_ConnMgrCB_secure(Conn(2), t, nullptr, 9);  // the handshake is refused
            EXPECT_EQ(g_heard[0].events, (std::vector<std::string>{"req:1", "head:9"}));
        }
        // Holds for both cases: one was ended by the answer to the CONNECT, the other by the
        // refused handshake.
        EXPECT_EQ(HTTP_Core_Trans_Find(t), nullptr);
    }
}

TEST_F(Trans, PipelinedResponsesInOneBlock) {
    HttpCoreTrans* a = Load("http://h.example/a");
    HttpCoreTrans* b = Load("http://h.example/b");
    Connect(a, Conn(1));
    // The same connection as for a, with both requests sent before any response comes.
    Connect(b, Conn(1));
    // Set before feeding, because both responses arrive within that one call: once a has its ten
    // bytes, the core needs to know whose the rest of the block is.
    http_cm_fake_next(b);
    Feed(a, std::string(kOk) + "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nbbb");
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(Of(a).body, "0123456789");
    EXPECT_EQ(Of(b).body, "bbb");
    // b hears its full sequence although its bytes were handed in under a's name.
    EXPECT_EQ(Of(b).events, (std::vector<std::string>{"req:1", "head:1", "body:1"}));
    EXPECT_EQ(HTTP_Core_Trans_Find(a), nullptr);
    EXPECT_EQ(HTTP_Core_Trans_Find(b), nullptr);
}

TEST_F(Trans, EndingsOfStalledAndCancelledLoads) {
    // Two ticks without progress: time-out, heard once.
    HttpCoreTrans* t = Load("http://h.example/slow");
    Connect(t, Conn(1));
    HTTP_Core_TimerTick();
    EXPECT_NE(HTTP_Core_Trans_Find(t), nullptr);
    HTTP_Core_TimerTick();
    EXPECT_EQ(HTTP_Core_Trans_Find(t), nullptr);
    // The time-out comes after the request was sent but before a head, so the status 4 is heard as
    // a head.
    EXPECT_EQ(Of(t).events, (std::vector<std::string>{"req:1", "head:4"}));

    // Waiting for a connection: the client hears its request refused.
    g_heard.clear();
    t = Load("http://h.example/w");
    // Cancelled before any connection was given, so the refusal takes the place of the answer to
    // the request, and no separate "cancel" event is heard.
    HTTP_Core_Api_Cancel(t);
    EXPECT_EQ(Of(t).events, (std::vector<std::string>{"req:8"}));

    // A manager status other than 1 while receiving ends the load with it.
    g_heard.clear();
    t = Load("http://h.example/x");
    Connect(t, Conn(1));
    Feed(t, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    HTTP_Core_ConnMgrCB_response(t, nullptr, 0, 24);
    // The three bytes that came are delivered as a good part first. The failure follows as a body
    // event of its own, since the head was already delivered.
    EXPECT_EQ(Of(t).events, (std::vector<std::string>{"req:1", "head:1", "body:1", "body:24"}));
    EXPECT_EQ(Of(t).body, "abc");

    // A callback in the wrong state fails the load with 0.
    g_heard.clear();
    t = Load("http://h.example/y");
    // The load is still waiting for a connection, so there is no request that could have been
    // sent.
    HTTP_Core_ConnMgrCB_request(t, 1);
    EXPECT_EQ(Of(t).events, (std::vector<std::string>{"req:0"}));
}

}  // namespace

}  // namespace trans_test
