// The phone HTTP loader client on running tasks: loads through its own
// HTTPLoaderDelegate reach a server of the test's own on 127.0.0.1 through
// the HTTP server and the socket server, and come back as URL responses;
// file: URLs are read from host files the test writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "wap_conn_script.h"
#include "cm_commgr.h"
#include "hed_test_support.h"
#include "net_phone.h"
#include "page_client.h"
#include "page_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rz_hed_loader.h"
#include "rz_hed_loaderclient.h"
#include "rzx_buffer.h"

namespace http_loader_client_test {

namespace {

using netphone::PageServer;

// Copy of one answer, filled by Record because the response is deleted before the callback
// returns. Load starts a request, Record appends its answer under the client's id, and Fetch polls
// until that id appears. Everything is shared through globals, since the test bodies are plain
// function pointers that can capture nothing.
struct Got {
    RZ_Uint32 clientId;
    std::string url;
    RZ_Uint32 loadStatus, statusCode, completion;
    bool hasBody, hasHeader;
    std::string body;
    RZ_Uint16 contentType, charset;
};
// Of and Fetch return references into this vector, so a result must be read before another load
// can append and move the elements.
std::vector<Got> g_got;

RZ_Status_t Record(RZ_HED_LoaderClient_t*, RZ_HED_UrlResponse_t* response, RZ_Uint32 id, RZ_Word) {
    Got g{id, "<none>", 0, 0, 0, false, false, "", 0, 0};
    if (response) {
        g.url = bt::S(RZ_HED_UrlResponse_GetRawUrl(response));
        g.loadStatus = RZ_HED_UrlResponse_GetLoadStatus(response);
        g.statusCode = RZ_HED_UrlResponse_GetStatusCode(response);
        g.completion = RZ_HED_UrlResponse_GetCompletion(response);
        g.hasHeader = RZ_HED_UrlResponse_GetHeader(response) != nullptr;
        if (RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(response)) {
            g.hasBody = true;
            // Copied by length, so the body needs no terminator and may contain zero bytes.
            g.body.assign(reinterpret_cast<const char*>(body->data), body->length);
        }
        g.contentType = RZ_HED_UrlResponse_GetContentType(response);
        g.charset = RZ_HED_UrlResponse_GetCharset(response);
        // Has to come before the response is deleted, because the pointer is read from it.
        RZ_HED_UjxLoaderClient_FreeSecurity(static_cast<RZ_SecInfo*>(RZ_HED_UrlResponse_GetSecurityInfo(response)));
        RZ_Object_Delete(response);
    }
    g_got.push_back(g);
    return RZ_STAT_SUCCESS;
}

// Points at a local of WithClient and is null outside it, so Base() works only inside a test body.
PageServer* g_server = nullptr;
RZ_HED_HttpLoaderClient_t* g_client = nullptr;
std::string g_dir;
std::vector<RZ_HED_UrlRequest_t*> g_requests;
WapConnScript g_settings;
// WithClient takes no arguments, so Run leaves the body and the settings in globals for it.
void (*g_body)() = nullptr;

std::string Base() { return "http://127.0.0.1:" + std::to_string(g_server->port); }

// The length is counted from the body, so the two cannot disagree. Text in extra must be whole
// header lines, each with its own line end.
std::string Page(const std::string& status, const std::string& type, const std::string& body,
                 const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The search starts with a line end, so a name inside another header's value does not match; upper
// and lower case must agree.
std::string HeaderValue(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    // The 4 covers the line end before the name and the colon and space after it: for "Host" the
    // value starts 8 characters past the match.
    const std::size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
}

// Starts a load of the URL (UTF-8); the status, with the client's id.
RZ_Status_t Load(const std::string& url, RZ_Uint32* id, RZ_Uint8 method = 0, const std::string& body = "") {
    RZ_Text_Abstract_t* text = ht::NewText(url);
    RZ_Buffer* buffer = nullptr;
    // An empty body leaves the buffer null, so a GET carries no body object at all.
    if (!body.empty()) {
        buffer = RZ_Buffer_New(static_cast<RZ_Uint32>(body.size()));
        std::memcpy(buffer->data, body.data(), body.size());
        // The length is set by hand after the copy; the size given to RZ_Buffer_New only makes the
        // room.
        buffer->length = static_cast<RZ_Uint32>(body.size());
    }
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, method, nullptr, buffer, RZ_HED_REASON_USER, 0);
    RZ_Object_Delete(text);
    // The open transaction points into the request: it lives as long as the
    // client (the loader keeps it until delivery).
    g_requests.push_back(request);
    return RZ_HED_LoaderClient_Load(&g_client->super, request, id);
}

bool Has(RZ_Uint32 id) {
    for (const Got& g : g_got)
        if (g.clientId == id) return true;
    return false;
}
const Got& Of(RZ_Uint32 id) {
    for (const Got& g : g_got)
        if (g.clientId == id) return g;
    // An id without an answer gives this zeroed record, so checks after a timed-out poll fail
    // instead of reading past the vector.
    static const Got none{};
    return none;
}

// Loads and waits for the answer.
const Got& Fetch(const std::string& url, RZ_Uint8 method = 0, const std::string& body = "") {
    RZ_Uint32 id = 0;
    EXPECT_EQ(Load(url, &id, method, body), RZ_STAT_SUCCESS) << url;
    EXPECT_NE(id, 0u);
    // The answer comes from other tasks, so the load call returning says nothing yet about the
    // result.
    EXPECT_TRUE(netphone::poll([id] { return Has(id); })) << url;
    return Of(id);
}

// Runs inside the task environment started by netphone::run. Server, connection script and client
// come up in that order, the body runs, and then the client has to be gone before the requests,
// the tasks and the server it uses.
void WithClient() {
    PageServer server;
    server.Start();
    g_server = &server;
    pmm_init();
    ASSERT_TRUE(pmm_started());
    wap_conn_script_create(netphone::kWapConnObject);
    CM_ComMgr_SetReady(CM_ComMgr_FindServer(WAP_CONN_RESOURCE));
    // The scripted answers must be in place before the client exists, since its delegate exchanges
    // settings with this connection server.
    wap_conn_script_answers(g_settings);
    // Records left by an earlier test could otherwise pass for answers to this client's loads.
    g_got.clear();
    g_client = RZ_HED_HttpLoaderClient_New(1);
    ASSERT_NE(g_client, nullptr);
    RZ_HED_LoaderClient_SetResponseCallback(&g_client->super, Record);

    g_body();

    // The phone half goes once its delegate has shut down, and the
    // delegate's context with its connections.
    RZ_Object_Delete(g_client);
    g_client = nullptr;
    EXPECT_TRUE(netphone::poll([] { return g_server->open.load() == 0; }));
    // Only now, with the client deleted and its connections closed, does nothing point into the
    // requests any more.
    for (RZ_HED_UrlRequest_t* request : g_requests) RZ_Object_Delete(request);
    g_requests.clear();
    pmm_stop();
    server.Stop();
    g_server = nullptr;
}

class HedHttpLoaderClient : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char dir[] = "/tmp/hed-files-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        g_dir = dir;
    }
    void TearDown() override { std::system(("rm -rf " + g_dir).c_str()); }
    // The folder and the settings server are locals, so they outlast the whole task run and are
    // cleaned up after it. A browser is added only if the manager has none.
    void Run(void (*body)(), const WapConnScript& settings = wap_conn_script_packet_set()) {
        PmmTestFolder folder;
        netphone::SettingsServerInClientTask objects;
        if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
        g_settings = settings;
        g_body = body;
        EXPECT_EQ(netphone::run(WithClient), 0);
    }
    static void Write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a load can read it.
        std::ofstream(g_dir + "/" + name, std::ios::binary) << bytes;
    }
};

TEST_F(HedHttpLoaderClient, LoadsReachTheServerAndComeBackAsResponses) {
    Write("page.xhtml", "<html><body>local</body></html>");
    Write("big.xhtml", std::string(70000, 'x'));
    // 65535 bytes is the largest length that fits in 16 bits; this file still loads, while the one
    // of 70000 does not.
    Write("limit.xhtml", std::string(65535, 'y'));
    Run([] {
        g_server->Answer("/page", Page("200 OK", "text/html; charset=utf-8", "<p>hello</p>"));
        // Registered in the form that goes over the wire: the UTF-8 bytes C3 A9 and E4 B8 AD of
        // the two characters, percent-encoded.
        g_server->Answer("/%C3%A9%E4%B8%AD", Page("200 OK", "text/plain", "wide"));
        g_server->Answer("/missing", Page("404 Not Found", "text/html", "gone"));
        g_server->Answer("/old", "HTTP/1.1 302 Found\r\nLocation: " + Base() + "/new\r\nContent-Length: 0\r\n\r\n");
        g_server->Answer("/new", Page("200 OK", "text/plain", "moved"));
        g_server->Answer("/form", Page("200 OK", "text/plain", "posted"));

        const Got& page = Fetch(Base() + "/page#top");
        EXPECT_EQ(page.url, Base() + "/page#top");  // the fragment comes back on the response
        EXPECT_EQ(page.loadStatus, RZ_STAT_SUCCESS);
        // The status code is packed: 200 arrives as 0x20 and 404 as 0x44, the hundreds digit in
        // the upper four bits.
        EXPECT_EQ(page.statusCode, 0x20u);
        EXPECT_EQ(page.completion, RZ_HED_COMPLETION_COMPLETE);
        EXPECT_EQ(page.body, "<p>hello</p>");
        EXPECT_EQ(page.contentType, 2);
        // 106 is the IANA number of UTF-8, which the answer's Content-Type names.
        EXPECT_EQ(page.charset, 106);
        {
            // The server's own thread fills heads. The block ends the lock before the next Fetch,
            // which would otherwise wait for a server that cannot record the request.
            std::lock_guard<std::mutex> g(g_server->lock);
            ASSERT_EQ(g_server->heads.size(), 1u);
            const std::string head = g_server->heads[0];
            EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /page HTTP/1.1");  // "#top" is not sent
            // The browser's default header reaches the server.
            RZ_HED_HttpHeader_t* defaults = RZ_HED_HttpHeader_New(nullptr, 0, 0);
            for (const std::string& line : ht::Lines(&defaults->super)) {
                const std::string name = line.substr(0, line.find(':'));
                // Skips the name, the colon and the space: in "Accept-Language: en, fi" the name
                // has 15 characters and the value starts at 17.
                EXPECT_EQ(HeaderValue(head, name), line.substr(name.size() + 2)) << name;
            }
            RZ_Object_Delete(defaults);
            EXPECT_EQ(HeaderValue(head, "Accept-Charset"), "ISO-8859-1, US-ASCII, UTF-8;q=0.800, ISO-10646-UCS-2;q=0.600");
            EXPECT_EQ(HeaderValue(head, "Accept-Language"), "en, fi");
        }

        const Got& wide = Fetch(Base() + "/\u00e9\u4e2d");
        EXPECT_EQ(wide.loadStatus, RZ_STAT_SUCCESS);
        EXPECT_EQ(wide.body, "wide");
        EXPECT_EQ(wide.charset, 4);  // none given: ISO-8859-1
        {
            std::lock_guard<std::mutex> g(g_server->lock);
            const std::string head = g_server->heads.back();
            EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /%C3%A9%E4%B8%AD HTTP/1.1");
        }

        const Got& missing = Fetch(Base() + "/missing");
        // An HTTP error keeps its number and gains the failed bit, yet the load counts as complete
        // and its header and body are delivered.
        EXPECT_EQ(missing.loadStatus, 404u | RZ_HED_LOAD_FAILED_BIT);
        EXPECT_EQ(missing.statusCode, 0x44u);
        EXPECT_EQ(missing.completion, RZ_HED_COMPLETION_COMPLETE);
        EXPECT_TRUE(missing.hasHeader);
        EXPECT_EQ(missing.body, "gone");

        const Got& moved = Fetch(Base() + "/old");
        EXPECT_EQ(moved.url, Base() + "/new");  // the final URL, not the requested one
        EXPECT_EQ(moved.body, "moved");

        // Method 1 goes out as POST, with the buffer as its body.
        const Got& posted = Fetch(Base() + "/form", 1, "a=1&b=2");
        EXPECT_EQ(posted.body, "posted");
        {
            std::lock_guard<std::mutex> g(g_server->lock);
            EXPECT_EQ(g_server->heads.back().substr(0, 10), "POST /form");
            EXPECT_EQ(g_server->bodies.back(), "a=1&b=2");
        }

        // Host files: read when the delegate answers.
        const Got& local = Fetch("file://" + g_dir + "/page.xhtml");
        EXPECT_EQ(local.loadStatus, RZ_STAT_SUCCESS);
        EXPECT_EQ(local.statusCode, 0x20u);
        EXPECT_EQ(local.body, "<html><body>local</body></html>");
        EXPECT_EQ(local.contentType, 2);
        EXPECT_EQ(local.charset, 4);
        const Got& limit = Fetch("file://" + g_dir + "/limit.xhtml");
        EXPECT_EQ(limit.loadStatus, RZ_STAT_SUCCESS);
        EXPECT_EQ(limit.body.size(), 65535u);
        const Got& big = Fetch("file://" + g_dir + "/big.xhtml");
        // Too long a file is refused as a whole, with 9 in place of an HTTP status, not cut to the
        // limit.
        EXPECT_EQ(big.loadStatus, 9u | RZ_HED_LOAD_FAILED_BIT);
        EXPECT_EQ(big.statusCode, 0x09u);
        const Got& none = Fetch("file://" + g_dir + "/none.xhtml");
        EXPECT_EQ(none.loadStatus, 404u | RZ_HED_LOAD_FAILED_BIT);
        EXPECT_EQ(none.statusCode, 0x44u);
        // No host file goes to the server.
        std::lock_guard<std::mutex> g(g_server->lock);
        // The six are page, the wide path, missing, old, new and form.
        EXPECT_EQ(g_server->heads.size(), 6u);  // the redirect took two
    });
}

TEST_F(HedHttpLoaderClient, ACancelAnswersEveryOpenLoadWithThirtyNine) {
    Run([] {
        // Keeps the answers back, so all three loads are still open when the cancel comes.
        g_server->holdAll = true;
        for (const char* path : {"/a", "/b", "/c"}) g_server->Answer(path, Page("200 OK", "text/plain", "x"));
        std::vector<RZ_Uint32> ids(3);
        ASSERT_EQ(Load(Base() + "/a", &ids[0]), RZ_STAT_SUCCESS);
        ASSERT_EQ(Load(Base() + "/b", &ids[1]), RZ_STAT_SUCCESS);
        ASSERT_EQ(Load(Base() + "/c", &ids[2]), RZ_STAT_SUCCESS);
        EXPECT_EQ(ids[1], ids[0] + 1);  // one phone half, the delegate's counter
        EXPECT_EQ(RZ_HED_LoaderClient_GetTransactionCount(&g_client->super), 3);
        // Waits until the requests are at the server, so the cancel meets loads in progress and
        // not ones still being sent.
        EXPECT_TRUE(netphone::poll([] { return g_server->HeadCount() == 3; }));
        // Names one id, but the cancel covers the whole client: a and c are answered as cancelled
        // too.
        EXPECT_EQ(RZ_HED_LoaderClient_Cancel(&g_client->super, ids[1]), RZ_STAT_SUCCESS);
        EXPECT_EQ(g_client->super.cancelPending, 1);
        EXPECT_EQ(RZ_HED_LoaderClient_Cancel(&g_client->super, ids[2]), RZ_STAT_SUCCESS);  // sends nothing more
        // Three answers alone are not enough; the pending flag must drop as well before the cancel
        // is finished.
        EXPECT_TRUE(netphone::poll([] { return g_got.size() == 3 && !g_client->super.cancelPending; }));
        for (const Got& g : g_got) EXPECT_EQ(g.loadStatus, RZ_STAT_LOAD_CANCELLED) << g.clientId;
        g_server->holdAll = false;
    });
}

// A delegate whose settings exchange failed answers every later load
// inside the load call: the answer is kept and handed on once the load is
// recorded, so host files still load.
TEST_F(HedHttpLoaderClient, AnAnswerDuringTheLoadCallIsKept) {
    Write("a.xhtml", "<p>first</p>");
    Write("b.xhtml", "<p>second</p>");
    WapConnScript failing = wap_conn_script_packet_set();
    // Changes only this test's copy, which goes to Run as its second argument.
    failing.settingSetFails = {5};
    Run(
        [] {
            const Got& first = Fetch("file://" + g_dir + "/a.xhtml");
            EXPECT_EQ(first.body, "<p>first</p>");
            RZ_Uint32 id = 0;
            // Load and not Fetch, because polling would hide whether the answer was there when the
            // call returned.
            ASSERT_EQ(Load("file://" + g_dir + "/b.xhtml", &id), RZ_STAT_SUCCESS);
            // Already answered when the call returned.
            ASSERT_TRUE(Has(id));
            EXPECT_EQ(Of(id).loadStatus, RZ_STAT_SUCCESS);
            EXPECT_EQ(Of(id).body, "<p>second</p>");
            EXPECT_EQ(RZ_HED_LoaderClient_GetTransactionCount(&g_client->super), 0);
            // An http load fails with the delegate's status.
            const Got& web = Fetch(Base() + "/page");
            // Only the failed bit is checked, not the exact status. Unlike the 404 above, no HTTP
            // answer came, so the completion is failed too.
            EXPECT_NE(web.loadStatus & RZ_HED_LOAD_FAILED_BIT, 0u);
            EXPECT_EQ(web.completion, RZ_HED_COMPLETION_FAILED);
        },
        failing);
}

}  // namespace

}  // namespace http_loader_client_test
