// The browser application on the UI task with the phone's network beside
// it: a URL event 0x4211 as the start-URL application sends it loads a page
// from a server of the test's own on 127.0.0.1 through the shell, the
// document root and the phone's HTTP stack; the requester hears the load's
// end, the history is pushed to the host, and the page's URL and title are
// the application's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "wap_conn_script.h"
#include "app_test_support.h"
#include "host_bridge_fake.h"
#include "network_ui_test.h"
#include "page_client.h"
#include "page_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "os_mem.h"
#include "rz_browser_application.h"
#include "start_url_app.h"
#include "rz_mvc_shell.h"
#include "rz_mvc_ujxshell.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_history.h"
#include "rz_hed_urlrequest.h"
#include "rzx_mem_ujx.h"
#include "runtime_harness.h"
#include "zn.h"

namespace app_page_runtime_test {

namespace {

using netphone::PageServer;

PageServer* g_server = nullptr;

RZ_Browser_Application* App() { return RZ_Browser_Application_Get(); }
std::string Base() { return "http://127.0.0.1:" + std::to_string(g_server->port); }
std::string Reply(const std::string& type, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string S(const RZ_Ucs2* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
}

std::vector<std::string> Pushed() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> guard(BrowserNetworkTest::Bridge()->lock);
    for (const FakeHostBridge::Queued& q : BrowserNetworkTest::Bridge()->queued)
        if (q.callback == SimHostCallback::BrowserHistoryPushed)
            out.push_back(dynamic_cast<const SimTextRecord*>(q.record.get())->text);
    return out;
}

// The requests the server got so far, and the request line of the i-th.
std::size_t HeadCount(PageServer& server) {
    std::lock_guard<std::mutex> g(server.lock);
    return server.heads.size();
}
std::string RequestLine(PageServer& server, std::size_t i) {
    std::lock_guard<std::mutex> g(server.lock);
    return i < server.heads.size() ? server.heads[i].substr(0, server.heads[i].find("\r\n")) : std::string();
}

// The end of a scenario: the application finalised, the permanent memory
// stopped, the server stopped.
void EndOfTheServer(PageServer& server) {
    ooc_send0(App(), OOC_FINALIZE);
    pmm_stop();
    server.Stop();
    g_server = nullptr;
}

// Starts the test's server with its first page ("First") and the permanent
// memory, and makes the requester (object 97) that records what it is told;
// `url` gets the page's URL as the browser is given it. False when the
// permanent memory did not start.
bool ServeTheFirstPage(PageServer& server, std::vector<bapp::Event>& told, bapp::RecordingObject& requester,
                       std::vector<RZ_Ucs2>& url) {
    server.Start();
    g_server = &server;
    pmm_init();
    if (!pmm_started()) return false;
    server.Answer("/page.html",
                  Reply("text/html; charset=utf-8", "<html><head><title>First</title></head><body><p>Hello</p>"
                                                    "</body></html>"));
    told.clear();
    bapp::recording_object_create(&requester, 97, &told);
    const std::u16string text = U16(Base() + "/page.html");
    url.assign(text.begin(), text.end());
    url.push_back(0);
    return true;
}

void PageFromTheServer() {
    PageServer server;
    static std::vector<bapp::Event> told;
    static bapp::RecordingObject requester;
    std::vector<RZ_Ucs2> chars;
    ASSERT_TRUE(ServeTheFirstPage(server, told, requester, chars));
    // As the start-URL application sends it: itself as listener, its
    // requester as the word.
    EXPECT_EQ(ooc_send(App(), RZ_BROWSER_EV_LOAD_URL, ooc_ptr(chars.data()), ooc_ptr(&requester), 0x77),
              RZ_STAT_SUCCESS);
    ASSERT_TRUE(brt::pump_until([] { return !told.empty(); }));
    EXPECT_EQ(told[0].id, RZ_BROWSER_LOAD_FINISHED_EVENT);
    EXPECT_EQ(told[0].a1, 1u);
    EXPECT_EQ(told[0].a2, 0x77u);
    EXPECT_EQ(Pushed(), (std::vector<std::string>{Base() + "/page.html"}));
    ASSERT_EQ(HeadCount(server), 1u);
    EXPECT_EQ(RequestLine(server, 0), "GET /page.html HTTP/1.1");
    auto* shownUrl = ooc_as<RZ_Ucs2>(ooc_send0(App(), RZ_BROWSER_EV_GET_URL));
    auto* title = ooc_as<RZ_Ucs2>(ooc_send0(App(), RZ_BROWSER_EV_GET_TITLE));
    EXPECT_EQ(S(shownUrl), Base() + "/page.html");
    EXPECT_EQ(S(title), "First");
    RZ_Mem_Free(shownUrl);
    RZ_Mem_Free(title);
    ooc_send0(App(), RZ_BROWSER_EV_CLOSE);
    EndOfTheServer(server);
}

// The host's URL (event 0x1B57 to the start-URL application, a phone block
// it takes over) without a scheme and with an escape: the server is asked
// for the path as given, "http://" added, "%26" kept.
void HostUrlThroughTheStartUrlApplication() {
    PageServer server;
    server.Start();
    g_server = &server;
    pmm_init();
    ASSERT_TRUE(pmm_started());
    server.Answer("/p%26q.html", Reply("text/html; charset=utf-8", "<html><body><p>Q</p></body></html>"));
    if (StartUrlApp* made = StartUrlApp_Instance()) CM_ComMgr_Unregister(made);
    StartUrlApp_Create(START_URL_APP_OBJECT);
    const std::u16string url = U16("127.0.0.1:" + std::to_string(server.port) + "/p%26q.html");
    auto* block = static_cast<RZ_Ucs2*>(os_block_alloc((url.size() + 1) * sizeof(RZ_Ucs2)));
    std::memcpy(block, url.data(), url.size() * sizeof(RZ_Ucs2));
    block[url.size()] = 0;
    void* app = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, START_URL_APP_OBJECT));
    ASSERT_NE(app, nullptr);
    ooc_send1(app, START_URL_APP_EVENT_URL, ooc_ptr(block));
    ASSERT_TRUE(brt::pump_until([] { return !Pushed().empty(); }));
    EXPECT_EQ(Pushed(), (std::vector<std::string>{Base() + "/p%26q.html"}));
    ASSERT_EQ(HeadCount(server), 1u);
    EXPECT_EQ(RequestLine(server, 0), "GET /p%26q.html HTTP/1.1");
    ooc_send0(App(), RZ_BROWSER_EV_CLOSE);
    EndOfTheServer(server);
}

// Another application borrows the screen (0x4225) while the page shows: the
// browser keeps a copy of the page's request and closes; 0x4226 opens it
// again on that page, loaded anew from the server into the new shell's own
// history. A second resume has no saved page: the browser closes and shows
// the general error.
void SuspendAndResumeShowThePageAgain() {
    PageServer server;
    static std::vector<bapp::Event> told;
    static bapp::RecordingObject requester;
    std::vector<RZ_Ucs2> chars;
    ASSERT_TRUE(ServeTheFirstPage(server, told, requester, chars));
    ooc_send(App(), RZ_BROWSER_EV_LOAD_URL, ooc_ptr(chars.data()), 0, 0);
    ASSERT_TRUE(brt::pump_until([] { return Pushed().size() == 1; }));
    ASSERT_NE(App()->shell, nullptr);

    ooc_send1(App(), RZ_BROWSER_EV_SUSPEND, ooc_ptr(&requester));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].id, RZ_BROWSER_EV_SUSPENDED);
    EXPECT_EQ(App()->shell, nullptr);
    ASSERT_NE(App()->savedBrowserState, nullptr);
    EXPECT_EQ(S(RZ_HED_UrlRequest_GetRawUrl(App()->savedBrowserState)), Base() + "/page.html");

    ooc_send1(App(), RZ_BROWSER_EV_RESUME, ooc_ptr(&requester));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].id, RZ_BROWSER_EV_RESUMED);
    EXPECT_EQ(App()->savedBrowserState, nullptr);
    ASSERT_NE(App()->shell, nullptr);
    EXPECT_TRUE(RZ_Browser_IsFocused());
    ASSERT_TRUE(brt::pump_until([] { return Pushed().size() == 2; }));
    EXPECT_EQ(Pushed(), (std::vector<std::string>{Base() + "/page.html", Base() + "/page.html"}));
    ASSERT_EQ(HeadCount(server), 2u);
    EXPECT_EQ(RequestLine(server, 1), "GET /page.html HTTP/1.1");
    RZ_HED_DocumentRoot_t* root = App()->shell->super.documentRoot;
    EXPECT_NE(root->childNode, nullptr);
    EXPECT_EQ(RZ_HED_HistoryStack_GetCount(root->historyStack), 1u);
    auto* title = ooc_as<RZ_Ucs2>(ooc_send0(App(), RZ_BROWSER_EV_GET_TITLE));
    EXPECT_EQ(S(title), "First");
    RZ_Mem_Free(title);

    // Nothing saved now: the browser closes and tells the requester.
    ooc_send1(App(), RZ_BROWSER_EV_RESUME, ooc_ptr(&requester));
    EXPECT_EQ(App()->shell, nullptr);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].id, RZ_BROWSER_EV_RESUMED);
    EndOfTheServer(server);
}

class BrowserApplicationOnTheNetwork : public BrowserNetworkTest {};

TEST_F(BrowserApplicationOnTheNetwork, AUrlEventLoadsAPageFromTheServerAndTellsTheRequester) {
    EXPECT_EQ(Run(PageFromTheServer), 0);
}

TEST_F(BrowserApplicationOnTheNetwork, AHostUrlWithoutSchemeReachesTheServerAsGiven) {
    EXPECT_EQ(Run(HostUrlThroughTheStartUrlApplication), 0);
}

TEST_F(BrowserApplicationOnTheNetwork, ASuspendedPageIsLoadedAndShownAgainOnResume) {
    EXPECT_EQ(Run(SuspendAndResumeShowThePageAgain), 0);
}

}  // namespace

}  // namespace app_page_runtime_test
