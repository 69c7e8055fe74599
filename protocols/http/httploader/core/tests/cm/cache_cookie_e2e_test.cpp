// The loader's memory end to end: cookies, the cache and Basic credentials
// over whole page fetches on running tasks, against servers of the test's
// own on 127.0.0.1 (and Python's file server for dated files), with the
// host's reports telling what came from the cache.
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "SimHostBridge.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "http_cache_store.h"
#include "http_clock.h"
#include "http_cookie_store.h"
#include "http_delegate.h"
#include "../../../tests/loader_test_client.h"
#include "../../../tests/loopback_script_server.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_messages.h"
#include "http_msg.h"
#include "http_ps.h"
#include "../http_store_fixture.h"
#include "http_str.h"
#include "host_bridge_fake.h"
#include "interaction_handler.h"
#include "kmf_msg.h"
#include "net_phone.h"
#include "page_client.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "python_server.h"
#include "zn.h"

namespace cache_cookie_e2e_test {

namespace {

using loader_test::Event;
using loader_test::HeaderValue;
using loader_test::Line;
using loader_test::LoaderClient;

using loader_test::Request;
using loader_test::ScriptServer;
using netphone::kWapConnObject;
using netphone::SettingsServerInClientTask;

std::string Answer(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// An HTTP date: now on the loader's test clock, moved by `offset` seconds.
std::string HttpDate(std::int64_t offset = 0) {
    const std::time_t t = std::time(nullptr) + HTTP_Time_OffsetForTest() + offset;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

// ---- Python's file server: Last-Modified from the file's time, 304 to an
// If-Modified-Since not older than it; each request logged as
// "<If-Modified-Since>|<request line> <status> <size>" ----

const char kFileServer[] = R"(
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        sys.stderr.write("%s|%s\n" % (self.headers.get("If-Modified-Since", "-"), fmt % args))
        sys.stderr.flush()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
server.serve_forever()
)";

struct FileServer : netphone::PythonServer {
    std::string dir, log;

    bool Start(const std::string& folder) {
        dir = folder + "/files";
        log = folder + "/files.log";
        std::filesystem::create_directories(dir);
        return PythonServer::Start(kFileServer, log, {dir});
    }
    // Writes a file whose time lies `age` seconds back; its HTTP date.
    std::string Put(const std::string& name, const std::string& text, std::int64_t age) const {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        const std::time_t t = std::time(nullptr) - age;
        const utimbuf times{t, t};
        ::utime((dir + "/" + name).c_str(), &times);
        return HttpDate(t - std::time(nullptr) - HTTP_Time_OffsetForTest());
    }
    // The logged requests: the If-Modified-Since sent ("-" without) and the
    // status answered, in order.
    std::vector<std::pair<std::string, int>> Requests() const {
        std::vector<std::pair<std::string, int>> out;
        std::ifstream in(log);
        for (std::string l; std::getline(in, l);) {
            const std::size_t bar = l.find('|'), quote = l.rfind('"');
            if (bar == std::string::npos || quote == std::string::npos) continue;
            out.push_back({l.substr(0, bar), std::atoi(l.c_str() + quote + 1)});
        }
        return out;
    }
};

// ---- The loader client and the host's reports ----

LoaderClient g_client;
SimWord g_handle = 100;

// Loads `url` (load type 3 reloads) and waits for its answer; the answer
// event.
Event Load(const std::string& url, std::uint8_t loadType = 0) {
    HTTP_Delegate_LoadRecord r{};
    r.url = HTTP_Str_Dup(url.c_str());
    r.headers = HTTP_List_New();
    r.loadType = loadType;
    HTTP_Headers_Add(r.headers, Line("Accept: */*"));
    std::uint32_t id = 0;
    const SimWord h = ++g_handle;
    ooc_send(g_client.delegate, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), h, ooc_ptr(&id));
    const auto answered = [h] {
        return std::any_of(g_client.events.begin(), g_client.events.end(),
                           [h](const Event& e) { return e.id == PM_HTTPDELEGATE_LOAD_RESP && e.a2 == h; });
    };
    EXPECT_TRUE(netphone::poll(answered)) << url;
    for (const Event& e : g_client.events) {
        if (e.id == PM_HTTPDELEGATE_LOAD_RESP && e.a2 == h) return e;
    }
    return {};
}

// Sends a client event that the delegate answers with `answer`, and waits.
bool Ask(std::uint16_t event, std::uint16_t answer) {
    const std::size_t before = g_client.events.size();
    ooc_send(g_client.delegate, event, 1, 0, 0);
    return netphone::poll([&] {
        return std::any_of(g_client.events.begin() + static_cast<std::ptrdiff_t>(before), g_client.events.end(),
                           [&](const Event& e) { return e.id == answer; });
    });
}

// The settings server, cookies on (the browser's environment record), the
// loader client's delegate; false when the delegate could not be made.
bool StartLoader(const char* proxyHost = nullptr, std::uint16_t proxyPort = 0) {
    EXPECT_TRUE(netphone::UsePacketSet(proxyHost, proxyPort));
    std::vector<std::uint8_t> env(522, 0);
    env[4] = 1;  // cookies on
    EXPECT_EQ(pmm_record_write(76, 0, env.data(), static_cast<std::int32_t>(env.size())), PMM_OK);
    SimBrowserManagerGet()->SetProperty("WapIsCacheEnabled", "true");  // as the host's start applies it
    return netphone::StartLoaderClient(g_client);
}

void StopLoader() { EXPECT_TRUE(netphone::StopLoaderClient(g_client)); }

// What every scenario's phone needs of the test process: the settings
// server's object in the client task and the browser the host reports go to.
struct Phone {
    SettingsServerInClientTask objects;
    Phone() {
        if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    }
};

// ---- Cookies and the cache ----

ScriptServer g_server;

const std::string kFarFuture = "Wed, 01 Jan 2031 00:00:00 GMT";

std::string CookiesAndCacheAnswer(const Request& r) {
    static int etagVersion = 1;
    if (r.path == "/set200") {
        return Answer("200 OK",
                      "Set-Cookie: first=one; path=/; expires=" + kFarFuture +
                          "\r\nSet-Cookie: safe=hidden; path=/; secure\r\n",
                      "set");
    }
    if (r.path == "/set302") {
        return Answer("302 Found", "Location: /landing\r\nSet-Cookie: second=two; path=/\r\n", "");
    }
    if (r.path == "/fresh") return Answer("200 OK", "Date: " + HttpDate() + "\r\nCache-Control: max-age=600\r\n", "fresh body");
    if (r.path == "/tagged") {
        const std::string tag = "\"v" + std::to_string(etagVersion) + "\"";
        if (HeaderValue(r.head, "If-None-Match") == tag) {
            return "HTTP/1.1 304 Not Modified\r\nDate: " + HttpDate() + "\r\nETag: " + tag + "\r\n\r\n";
        }
        return Answer("200 OK", "Date: " + HttpDate() + "\r\nCache-Control: max-age=600\r\nETag: " + tag + "\r\n",
                      "tagged body " + std::to_string(etagVersion));
    }
    if (r.path == "/tagged-change") {
        ++etagVersion;
        return Answer("200 OK", "", "changed");
    }
    return Answer("200 OK", "Cache-Control: no-cache\r\n", "plain " + r.path);
}

// Moves the loader's clock on.
void Advance(std::int64_t seconds) { HTTP_Time_SetOffsetForTest(HTTP_Time_OffsetForTest() + seconds); }

void CookiesScenario() {
    ASSERT_TRUE(pmm_started());
    FakeHostBridge host;
    g_server.handler = CookiesAndCacheAnswer;
    g_server.Start();
    ASSERT_TRUE(StartLoader());
    const std::string base = g_server.Base();

    // A 200 and a 302 set cookies; the redirected request and the next one
    // carry them; the secure cookie stays off plain http.
    EXPECT_EQ(Load(base + "/set200").httpStatus, 200u);
    const Event redirected = Load(base + "/set302");
    EXPECT_EQ(redirected.httpStatus, 200u);
    EXPECT_EQ(redirected.finalUrl, base + "/landing");
    const std::string landing = HeaderValue(g_server.LastHead("/landing"), "Cookie");
    EXPECT_NE(landing.find("first=one"), std::string::npos) << landing;
    EXPECT_NE(landing.find("second=two"), std::string::npos) << landing;
    EXPECT_EQ(landing.find("safe"), std::string::npos) << landing;
    Load(base + "/next");
    const std::string next = HeaderValue(g_server.LastHead("/next"), "Cookie");
    EXPECT_EQ(next.rfind("$Version=\"1\"; ", 0), 0u) << next;
    EXPECT_NE(next.find("first=one"), std::string::npos) << next;
    EXPECT_NE(next.find("second=two"), std::string::npos) << next;
    EXPECT_EQ(next.find("safe"), std::string::npos) << next;
    EXPECT_EQ(HeaderValue(g_server.LastHead("/next"), "Cookie2"), "$Version=\"1\"");

    // Clearing the cookies: the next request has none to carry.
    EXPECT_TRUE(Ask(PM_HTTPDELEGATE_CLEARCOOKIE, PM_HTTPDELEGATE_CLEARCOOKIE_RESP));
    EXPECT_TRUE(netphone::on_server([] { EXPECT_FALSE(HTTP_Cookies_Storage_Exists("127.0.0.1")); }));
    Load(base + "/after-clear");
    EXPECT_EQ(HeaderValue(g_server.LastHead("/after-clear"), "Cookie"), "(none)");

    StopLoader();
    g_server.Stop();
}

void CacheScenario() {
    ASSERT_TRUE(pmm_started());
    FakeHostBridge host;
    g_server.handler = CookiesAndCacheAnswer;
    g_server.Start();
    ASSERT_TRUE(StartLoader());
    const std::string base = g_server.Base();

    // A fresh resource is answered from the cache the second time.
    const std::string fresh = base + "/fresh";
    for (int i = 0; i < 2; ++i) {
        const Event e = Load(fresh);
        EXPECT_EQ(e.httpStatus, 200u);
        EXPECT_EQ(e.body, "fresh body");
    }
    EXPECT_EQ(g_server.CountOf("/fresh"), 1u);
    EXPECT_EQ(host.ResponseFlags(fresh), (std::vector<int>{0, 1}));

    // A reload goes to the server and says so.
    EXPECT_EQ(Load(fresh, 3).body, "fresh body");
    ASSERT_EQ(g_server.CountOf("/fresh"), 2u);
    const std::string reload = g_server.LastHead("/fresh");
    EXPECT_EQ(HeaderValue(reload, "Pragma"), "no-cache") << reload;
    EXPECT_NE(reload.find("\r\nCache-Control:no-cache,max-age=0\r\n"), std::string::npos) << reload;

    // The host's cache switch off: to the server; on again: from the cache.
    SimBrowserManagerGet()->SetProperty("WapIsCacheEnabled", "false");
    Load(fresh);
    EXPECT_EQ(g_server.CountOf("/fresh"), 3u);
    SimBrowserManagerGet()->SetProperty("WapIsCacheEnabled", "true");
    Load(fresh);
    EXPECT_EQ(g_server.CountOf("/fresh"), 3u);
    EXPECT_EQ(host.ResponseFlags(fresh), (std::vector<int>{0, 1, 0, 0, 1}));

    // Made stale by the clock, an entry with an ETag is revalidated: 304
    // answers from the cache, a changed resource replaces the entry.
    const std::string tagged = base + "/tagged";
    EXPECT_EQ(Load(tagged).body, "tagged body 1");
    Advance(1200);
    EXPECT_EQ(Load(tagged).body, "tagged body 1");
    ASSERT_EQ(g_server.CountOf("/tagged"), 2u);
    EXPECT_EQ(HeaderValue(g_server.LastHead("/tagged"), "If-None-Match"), "\"v1\"");
    Load(base + "/tagged-change");
    Advance(1200);
    EXPECT_EQ(Load(tagged).body, "tagged body 2");
    EXPECT_EQ(HeaderValue(g_server.LastHead("/tagged"), "If-None-Match"), "\"v1\"");
    EXPECT_EQ(Load(tagged).body, "tagged body 2");  // fresh again: from the cache
    EXPECT_EQ(g_server.CountOf("/tagged"), 3u);
    EXPECT_EQ(host.ResponseFlags(tagged), (std::vector<int>{0, 1, 0, 1}));

    // Clearing the cache: the resource comes from the server again.
    EXPECT_TRUE(Ask(PM_HTTPDELEGATE_CLEARCACHE, PM_HTTPDELEGATE_CLEARCACHE_RESP));
    EXPECT_TRUE(netphone::on_server([&] { EXPECT_FALSE(HTTP_Cache_Storage_Exists(fresh.c_str())); }));
    Load(fresh);
    EXPECT_EQ(g_server.CountOf("/fresh"), 4u);

    StopLoader();
    g_server.Stop();
    HTTP_Time_SetOffsetForTest(0);
}


// ---- A full cache ----

// Pages of 1500 bytes in a storage whose group other data has filled but
// for about 4400 bytes: two pages fit, the third makes room by evicting the
// least recently used one, and a page larger than the whole room is still
// delivered whole, stored nowhere, every entry having gone while trying.
std::string FullCacheBody(const std::string& path) {
    std::string body(path == "/huge" ? 10000 : 1500, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(path[1] + i * 7 % 251);
    return body;
}

std::string FullCacheAnswer(const Request& r) {
    return Answer("200 OK", "Date: " + HttpDate() + "\r\nCache-Control: max-age=600\r\n", FullCacheBody(r.path));
}

void FullCacheScenario() {
    ASSERT_TRUE(pmm_started());
    FakeHostBridge host;
    g_server.handler = FullCacheAnswer;
    g_server.Start();
    ASSERT_TRUE(StartLoader());
    bool filled = false;
    ASSERT_TRUE(netphone::on_server([&] { filled = FillGroupBytes(4400); }));
    ASSERT_TRUE(filled);
    const std::string base = g_server.Base();
    const auto load = [&](const char* path) {
        const Event e = Load(base + path);
        EXPECT_EQ(e.httpStatus, 200u) << path;
        EXPECT_TRUE(e.body == FullCacheBody(path)) << path << ": " << e.body.size() << " bytes";
    };
    for (const char* path : {"/a", "/b"}) {
        load(path);
        Advance(10);  // /a is the least recently used
    }
    load("/c");
    // /a made room for /c; /b and /c come from the cache, whole.
    load("/c");
    load("/b");
    EXPECT_EQ(g_server.CountOf("/b"), 1u);
    EXPECT_EQ(g_server.CountOf("/c"), 1u);
    EXPECT_EQ(host.ResponseFlags(base + "/c"), (std::vector<int>{0, 1}));
    EXPECT_TRUE(netphone::on_server([&] { EXPECT_FALSE(HTTP_Cache_Storage_Exists((base + "/a").c_str())); }));

    // Larger than the room: delivered whole each time, never stored.
    load("/huge");
    load("/huge");
    EXPECT_EQ(g_server.CountOf("/huge"), 2u);
    EXPECT_TRUE(netphone::on_server([&] {
        for (const char* path : {"/a", "/b", "/c", "/huge"}) {
            EXPECT_FALSE(HTTP_Cache_Storage_Exists((base + path).c_str())) << path;
        }
    }));
    StopLoader();
    g_server.Stop();
    HTTP_Time_SetOffsetForTest(0);
}

// ---- Basic credentials ----

using Reply = netphone::InteractionReply;
std::vector<netphone::InteractionQuestion> g_questions;
std::deque<Reply> g_replies;
netphone::InteractionHandler g_interaction;

void StartInteraction() { netphone::StartInteraction(&g_interaction, &g_questions, &g_replies); }

// "user:secret", "other:pw" and "proxy:pass" in Base64.
const char kUserSecret[] = "Basic dXNlcjpzZWNyZXQ=";
const char kOtherPw[] = "Basic b3RoZXI6cHc=";
const char kProxyPass[] = "Basic cHJveHk6cGFzcw==";

// Directories and the credentials each accepts: /private/ (realm
// "Private", Digest offered first), /wrong/ and /refuse/.
std::string OriginAnswer(const Request& r) {
    const std::string given = HeaderValue(r.head, "Authorization");
    struct Dir {
        const char* prefix;
        const char* realm;
        const char* accepted;
    };
    static const Dir kDirs[] = {{"/private/", "Private", kUserSecret}, {"/wrong/", "Wrong", kOtherPw},
                                {"/refuse/", "Refuse", kOtherPw}};
    for (const Dir& d : kDirs) {
        if (r.path.rfind(d.prefix, 0) != 0) continue;
        if (given == d.accepted) return Answer("200 OK", "", "welcome to " + r.path);
        return Answer("401 Unauthorized",
                      std::string("WWW-Authenticate: Digest realm=\"") + d.realm + "\", nonce=\"n1\"\r\n" +
                          "WWW-Authenticate: Basic realm=\"" + d.realm + "\"\r\n",
                      "");
    }
    return Answer("404 Not Found", "", "");
}

std::string ProxyAnswer(const Request& r) {
    if (HeaderValue(r.head, "Proxy-Authorization") != kProxyPass) {
        return Answer("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"Proxy\"\r\n", "no");
    }
    return Answer("200 OK", "", "through the proxy");
}

ScriptServer g_other, g_proxy;

void AuthScenario() {
    ASSERT_TRUE(pmm_started());
    g_server.handler = OriginAnswer;
    g_other.handler = OriginAnswer;
    g_proxy.handler = ProxyAnswer;
    g_server.Start();
    g_other.Start();
    g_proxy.Start();
    ASSERT_TRUE(StartLoader());
    StartInteraction();
    const std::string a = g_server.Base(), b = g_other.Base();

    struct Case {
        const char* name;
        std::string url;
        std::vector<Reply> replies;
        std::uint32_t httpStatus;
        std::size_t questions;  // asked during the load
        std::size_t requests;   // that reached the server
        const char* lastAuthorization;
        const char* realm;
    };
    const Case cases[] = {
        {"asked, answered", a + "/private/a", {{false, "user", "secret"}}, 200, 1, 2, kUserSecret, "\"Private\""},
        {"same directory: not asked", a + "/private/b", {}, 200, 0, 1, kUserSecret, ""},
        {"another port: asked again", b + "/private/a", {{false, "user", "secret"}}, 200, 1, 2, kUserSecret,
         "\"Private\""},
        {"three wrong answers: the fourth 401",
         a + "/wrong/x",
         {{false, "user", "bad1"}, {false, "user", "bad2"}, {false, "user", "bad3"}},
         401,
         3,
         4,
         "Basic dXNlcjpiYWQz",
         "\"Wrong\""},
        {"refused: the 401", a + "/refuse/x", {{true, "", ""}}, 401, 1, 1, "(none)", "\"Refuse\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_replies.assign(c.replies.begin(), c.replies.end());
        const std::size_t asked = g_questions.size();
        ScriptServer& server = c.url.rfind(a, 0) == 0 ? g_server : g_other;
        const std::string path = c.url.substr(c.url.find('/', 7));
        const std::size_t before = server.CountOf(path);
        const Event e = Load(c.url);
        EXPECT_EQ(e.httpStatus, c.httpStatus);
        if (c.httpStatus == 200) {
            EXPECT_EQ(e.body, "welcome to " + path);
        }
        ASSERT_EQ(g_questions.size() - asked, c.questions);
        for (std::size_t i = asked; i < g_questions.size(); ++i) {
            EXPECT_EQ(g_questions[i].kind, 5);
            EXPECT_EQ(g_questions[i].first, "127.0.0.1");
            EXPECT_EQ(g_questions[i].second, c.realm);  // as the challenge gives it, quotes included
        }
        EXPECT_EQ(server.CountOf(path) - before, c.requests);
        EXPECT_EQ(HeaderValue(server.LastHead(path), "Authorization"), c.lastAuthorization);
        EXPECT_TRUE(g_replies.empty());
    }
    StopLoader();

    // Through a proxy of the test's own that asks for its own credentials.
    ASSERT_TRUE(StartLoader("127.0.0.1", static_cast<std::uint16_t>(g_proxy.port)));
    g_replies.assign({{false, "proxy", "pass"}});
    const std::size_t asked = g_questions.size();
    const Event e = Load("http://origin.example/page");
    EXPECT_EQ(e.httpStatus, 200u);
    EXPECT_EQ(e.body, "through the proxy");
    EXPECT_EQ(g_questions.size() - asked, 1u);
    const std::vector<Request> through = g_proxy.Requests();
    ASSERT_EQ(through.size(), 2u);
    EXPECT_EQ(through[0].path, "http://origin.example/page");
    EXPECT_EQ(HeaderValue(through[0].head, "Proxy-Authorization"), "(none)");
    EXPECT_EQ(HeaderValue(through[1].head, "Proxy-Authorization"), kProxyPass);
    EXPECT_EQ(HeaderValue(through[1].head, "Authorization"), "(none)");
    StopLoader();

    for (ScriptServer* s : {&g_server, &g_other, &g_proxy}) s->Stop();
}

// Python's file server and dated files: a file ten days old stays fresh for
// eleven days (its age and a tenth); twelve days on, If-Modified-Since
// brings 304 and the stored page; a newer file brings 200 and replaces the
// entry, which, stale at once, is revalidated with its own date.
std::string g_folder;

void LastModifiedScenario() {
    ASSERT_TRUE(pmm_started());
    FakeHostBridge host;
    FileServer files;
    ASSERT_TRUE(files.Start(g_folder));
    constexpr std::int64_t kDay = 86400;
    const std::string oldDate = files.Put("page.txt", "old page", 10 * kDay);
    ASSERT_TRUE(StartLoader());
    const std::string url = "http://127.0.0.1:" + std::to_string(files.port) + "/page.txt";

    EXPECT_EQ(Load(url).body, "old page");
    EXPECT_EQ(Load(url).body, "old page");
    Advance(12 * kDay);
    EXPECT_EQ(Load(url).body, "old page");
    const std::string newDate = files.Put("page.txt", "new page", kDay);
    Advance(12 * kDay);
    EXPECT_EQ(Load(url).body, "new page");
    EXPECT_EQ(Load(url).body, "new page");
    EXPECT_EQ(host.ResponseFlags(url), (std::vector<int>{0, 1, 1, 0, 1}));
    using Logged = std::pair<std::string, int>;
    EXPECT_EQ(files.Requests(),
              (std::vector<Logged>{{"-", 200}, {oldDate, 304}, {oldDate, 200}, {newDate, 304}}));

    StopLoader();
    files.Stop();
    HTTP_Time_SetOffsetForTest(0);
}

// ---- A second process on the same data folder ----

// The listener both runs serve on: opened by the test, so that the cached
// URL names the same port in both.
int g_sharedListener = -1;

std::string KeptAnswer(const Request& r) {
    if (r.path == "/login") {
        return Answer("200 OK",
                      "Set-Cookie: keep=2; path=/; expires=" + kFarFuture + "\r\nSet-Cookie: sess=1; path=/\r\n",
                      "in");
    }
    if (r.path == "/cached") return Answer("200 OK", "Date: " + HttpDate() + "\r\nCache-Control: max-age=3600\r\n", "cached body");
    return Answer("200 OK", "Cache-Control: no-cache\r\n", "echo");
}

// The first process stores a page and both cookies and ends without the
// HTTP server's shutdown (as when the emulator is killed).
void FirstProcess() {
    ASSERT_TRUE(pmm_started());
    FakeHostBridge host;
    g_server.handler = KeptAnswer;
    g_server.Start(g_sharedListener);
    ASSERT_TRUE(StartLoader());
    EXPECT_EQ(Load(g_server.Base() + "/login").httpStatus, 200u);
    EXPECT_EQ(Load(g_server.Base() + "/cached").body, "cached body");
    Load(g_server.Base() + "/echo");
    const std::string cookies = HeaderValue(g_server.LastHead("/echo"), "Cookie");
    EXPECT_NE(cookies.find("keep=2"), std::string::npos) << cookies;
    EXPECT_NE(cookies.find("sess=1"), std::string::npos) << cookies;
    // The client leaves (its context and connection close); the HTTP server
    // and its stores are not shut down.
    StopLoader();
    g_server.Stop();
}

// The second process serves the page from the cache and sends the
// persistent cookie, not the session cookie.
void SecondProcess() {
    ASSERT_TRUE(pmm_started());
    FakeHostBridge host;
    g_server.handler = KeptAnswer;
    g_server.Start(g_sharedListener);
    ASSERT_TRUE(StartLoader());
    const std::string cached = g_server.Base() + "/cached";
    EXPECT_EQ(Load(cached).body, "cached body");
    EXPECT_EQ(host.ResponseFlags(cached), (std::vector<int>{1}));
    EXPECT_EQ(g_server.CountOf("/cached"), 0u);
    Load(g_server.Base() + "/echo");
    const std::string cookies = HeaderValue(g_server.LastHead("/echo"), "Cookie");
    EXPECT_NE(cookies.find("keep=2"), std::string::npos) << cookies;
    EXPECT_EQ(cookies.find("sess"), std::string::npos) << cookies;
    StopLoader();
    g_server.Stop();
}

TEST(CacheCookieEndToEnd, ASecondProcessOnTheSameFolderKeepsPageAndPersistentCookieOnly) {
    PmmTestFolder folder;
    Phone phone;
    std::uint16_t port = 0;
    g_sharedListener = loader_test::ListenOnLoopback(&port);
    EXPECT_EQ(netphone::run_with_storage(FirstProcess), 0);
    EXPECT_EQ(netphone::run_with_storage(SecondProcess), 0);
    ::close(g_sharedListener);
}

TEST(CacheCookieEndToEnd, LastModifiedRevalidationAgainstPythonsFileServer) {
    PmmTestFolder folder;
    Phone phone;
    g_folder = folder.path;
    EXPECT_EQ(netphone::run_with_storage(LastModifiedScenario), 0);
}

TEST(CacheCookieEndToEnd, BasicCredentialsAskedOnceReusedAndProxyCredentials) {
    PmmTestFolder folder;
    Phone phone;
    EXPECT_EQ(netphone::run_with_storage(AuthScenario), 0);
}

TEST(CacheCookieEndToEnd, CookiesOver200And302SecureAndClear) {
    PmmTestFolder folder;
    Phone phone;
    EXPECT_EQ(netphone::run_with_storage(CookiesScenario), 0);
}

TEST(CacheCookieEndToEnd, AFullCacheEvictsTheLeastRecentlyUsedAndStillDeliversWhatCannotBeStored) {
    PmmTestFolder folder;
    Phone phone;
    EXPECT_EQ(netphone::run_with_storage(FullCacheScenario), 0);
}

TEST(CacheCookieEndToEnd, FreshReloadSwitchRevalidationAndClear) {
    PmmTestFolder folder;
    Phone phone;
    EXPECT_EQ(netphone::run_with_storage(CacheScenario), 0);
}

}  // namespace

}  // namespace cache_cookie_e2e_test
