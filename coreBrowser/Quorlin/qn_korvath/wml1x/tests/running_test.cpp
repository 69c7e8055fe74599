// WML decks of a server of the test's own on 127.0.0.1 on the UI task of
// the browser's runtime harness with the phone's network beside it: through
// the document root, its loader, the phone's HTTP loader client and the HTTP
// stack. The cards' links are activated by their element ids as the shell
// does. A jump to a card of the same deck sends nothing; another deck and
// prev; a deck's access element; posts to the same compiled deck; the
// referer; the card timer on the browser's millisecond clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "host_bridge_fake.h"
#include "network_ui_test.h"
#include "page_server.h"
#include "pmm.h"
#include "runtime_harness.h"
#include "rz_hed_history.h"
#include "rz_hed_urlresponse.h"
#include "rz_lmgr_container.h"
#include "rz_wbxml_dictionary.h"
#include "rz_wml1x_display.h"
#include "rz_wml_decoder.h"
#include "rz_wml_interp.h"
#include "rz_wml_timer.h"
#include "rzx_ctx_ujx.h"
#include "rzx_settings_ujx.h"
#include "wml1x_test_support.h"

namespace running_test {

namespace {

using netphone::PageServer;
using w1t::CardName;

std::vector<std::string>& g_events = netphone::DocumentEvents();
RZ_Object_t* const g_listener = netphone::RecordingDocumentListener();
PageServer* g_server = nullptr;
RZ_HED_DocumentRoot_t* g_root = nullptr;
std::string g_dir;  // the host files of a case

std::string Base() { return "http://127.0.0.1:" + std::to_string(g_server->port); }

std::string Reply(const std::string& type, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}
std::string Wml(const std::string& body) { return Reply("text/vnd.wap.wml", body); }

bool Seen(const std::string& event) { return netphone::DocumentEventSeen(event); }
bool SeenStatus(const std::string& code) {
    for (const std::string& e : g_events)
        if (e.find(", " + code + ")") != std::string::npos) return true;
    return false;
}

RZ_Wml1x_ContentHandler_t* Page() {
    RZ_HED_DocumentNode_t* child = g_root ? g_root->childNode : nullptr;
    return RZ_Object_IsInstanceOf(child, &RZ_Wml1x_ContentHandler_Class)
               ? reinterpret_cast<RZ_Wml1x_ContentHandler_t*>(child)
               : nullptr;
}
std::string Card() { return Page() ? CardName(&Page()->interp) : "-"; }

// Loads the URL as the user does and waits for the end of its load cycle.
bool Show(const std::string& url) {
    g_events.clear();
    RZ_Text_Abstract_t* text = w1t::NewText(url);
    const RZ_Status_t status = RZ_HED_DocumentRoot_StartLoad(g_root, &g_root->super, text, RZ_HED_REASON_USER, 0);
    RZ_Object_Delete(text);
    EXPECT_EQ(status, RZ_STAT_SUCCESS) << url;
    return brt::pump_until([] { return Seen("LoadingStateChanged(0)"); });
}

// The element ids of the card's links (active boxes), in document order.
void LinkIds(RZ_LMgr_Box_t* box, std::vector<RZ_Int16>& ids) {
    if (!box) return;
    RZ_Int32 id = -1;
    if (RZ_LMgr_Box_IsA(box, &RZ_LMgr_ActiveContainerBox_Class) &&
        RZ_LMgr_Box_GetPropertyValue(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer, &id) ==
            RZ_STAT_SUCCESS)
        ids.push_back(static_cast<RZ_Int16>(id));
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return;
    auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container); ++i)
        LinkIds(RZ_LMgr_ContainerBox_GetChild(container, i), ids);
}

// Activates the card's link `n` (0 the first) as the user's selection does;
// waits for a load cycle it starts.
RZ_Status_t Follow(std::size_t n, bool waitForLoad) {
    RZ_Wml1x_ContentHandler_t* ch = Page();
    if (!ch) return RZ_STAT_FAILURE;
    std::vector<RZ_Int16> ids;
    LinkIds(ch->super.super.boxTree, ids);
    EXPECT_LT(n, ids.size()) << "links of card " << Card();
    if (n >= ids.size()) return RZ_STAT_FAILURE;
    g_events.clear();
    const RZ_Status_t status = RZ_Wml_ActivateElement(&ch->interp, ids[n], nullptr);
    // Only a load that started is waited for.
    if (waitForLoad && (g_root->loading || Seen("LoadingStateChanged(1)")))
        EXPECT_TRUE(brt::pump_until([] { return Seen("LoadingStateChanged(0)"); }));
    else if (waitForLoad)
        ADD_FAILURE() << "no load started (" << status << ")";
    return status;
}

std::size_t Heads() { return g_server->HeadCount(); }
std::string LastHead() {
    std::lock_guard<std::mutex> g(g_server->lock);
    return g_server->heads.empty() ? "" : g_server->heads.back();
}
std::string LastBody() {
    std::lock_guard<std::mutex> g(g_server->lock);
    return g_server->bodies.empty() ? "" : g_server->bodies.back();
}
std::string HeaderValue(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    const std::size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
}

std::string CurrentResponseUrl() {
    RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(g_root->historyStack, RZ_HED_HISTORY_CURRENT);
    return entry && entry->urlResponse ? w1t::Utf8(RZ_HED_UrlResponse_GetRawUrl(entry->urlResponse)) : "-";
}

// The server, the permanent memory, the browser's shell and the WAE
// context; a root with the test's listener.
void Begin(PageServer& server) {
    server.Start();
    g_server = &server;
    pmm_init();
    EXPECT_TRUE(pmm_started());
    RZ_WBXML_Dictionary_registerBrowserDictionaries();
    // The browser timers' framework timers reach the card timer.
    brt::shell_start(brt::timer_client());
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, RZ_Wae_New());
    g_events.clear();
    g_root = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
    EXPECT_NE(g_root, nullptr);
    if (g_root) RZ_HED_DocumentRoot_SetDocumentListener(g_root, g_listener);
}

void End(PageServer& server) {
    if (g_root) RZ_Object_Delete(g_root);
    g_root = nullptr;
    auto* wae = static_cast<RZ_Wae_Context_t*>(RZ_Ctx_Get(RZ_CTX_WAE_USER_AGENT, 0));
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
    RZ_Wae_Delete(wae);
    brt::shell_stop();
    pmm_stop();
    server.Stop();
    g_server = nullptr;
}

// Begin at construction, End when the scenario returns (a failed
// assertion included).
struct Session {
    PageServer server;
    Session() { Begin(server); }
    ~Session() { End(server); }
};

// ---- Scenarios ----

void FragmentAnotherDeckAndPrev() {
    Session session;
    PageServer& server = session.server;
    server.Answer("/dir/deck.wml", Wml("<wml><card id=\"c1\"><p><a href=\"#c2\">two</a></p></card>"
                                       "<card id=\"c2\"><p><a href=\"other.wml\">other</a></p></card></wml>"));
    server.Answer("/dir/other.wml",
                  Wml("<wml><card id=\"o\"><p><anchor>back<prev/></anchor></p></card></wml>"));
    const std::string url = Base() + "/dir/deck.wml";
    ASSERT_TRUE(Show(url));
    ASSERT_EQ(Card(), "c1");
    const std::size_t heads = Heads();
    const RZ_Uint32 entries = RZ_HED_HistoryStack_GetCount(g_root->historyStack);

    // To #c2: nothing sent, one entry more, its response URL the card's.
    EXPECT_EQ(Follow(0, false), RZ_STAT_SUCCESS);
    EXPECT_EQ(Card(), "c2");
    EXPECT_EQ(Heads(), heads);
    EXPECT_EQ(RZ_HED_HistoryStack_GetCount(g_root->historyStack), entries + 1);
    const std::string pushed = CurrentResponseUrl();
    EXPECT_EQ(pushed.substr(pushed.size() - 3), "#c2") << pushed;

    // Another deck, then prev back to the card.
    Follow(0, true);
    ASSERT_EQ(Card(), "o");
    EXPECT_EQ(Heads(), heads + 1);
    Follow(0, true);
    EXPECT_EQ(Card(), "c2");
}

void AccessWithoutDomain() {
    Session session;
    PageServer& server = session.server;
    const std::string closed = "<wml><head><access/></head><card id=\"s\"><p>secret</p></card></wml>";
    server.Answer("/closed.wml", Wml(closed));
    server.Answer("/open.wml", Wml("<wml><card id=\"f\"><p><a href=\"closed.wml\">closed</a></p></card></wml>"));
    std::ofstream(g_dir + "/local.wml", std::ios::binary)
        << "<wml><card id=\"l\"><p><a href=\"" << Base() << "/closed.wml\">closed</a></p></card></wml>";

    // Opened first: refused.
    ASSERT_TRUE(Show(Base() + "/closed.wml"));
    EXPECT_TRUE(SeenStatus("144")) << ::testing::PrintToString(g_events);
    EXPECT_NE(Card(), "s");
    // From a host file: refused.
    ASSERT_TRUE(Show("file://" + g_dir + "/local.wml"));
    ASSERT_EQ(Card(), "l");
    Follow(0, true);
    EXPECT_TRUE(SeenStatus("144")) << ::testing::PrintToString(g_events);
    EXPECT_NE(Card(), "s");
    // From a deck of the same server: shown.
    ASSERT_TRUE(Show(Base() + "/open.wml"));
    ASSERT_EQ(Card(), "f");
    Follow(0, true);
    EXPECT_EQ(Card(), "s");
}

void PostToTheSameCompiledDeck() {
    Session session;
    PageServer& server = session.server;
    const std::string deck = w1t::Convert(
        "<wml><card id=\"p\"><p>"
        "<anchor>post<go href=\"d.wmlc\" method=\"post\"><postfield name=\"a\" value=\"1\"/></go></anchor>"
        "<anchor>fresh<go href=\"d.wmlc\" method=\"post\" cache-control=\"no-cache\">"
        "<postfield name=\"b\" value=\"2\"/></go></anchor></p></card></wml>");
    ASSERT_FALSE(deck.empty());
    server.Answer("/d.wmlc", Reply("application/vnd.wap.wmlc", deck));
    ASSERT_TRUE(Show(Base() + "/d.wmlc"));
    ASSERT_EQ(Card(), "p");
    // A post to the deck itself loads it again, without the fields.
    std::size_t heads = Heads();
    Follow(0, true);
    ASSERT_EQ(Heads(), heads + 1);
    EXPECT_EQ(LastHead().substr(0, 11), "GET /d.wmlc") << LastHead();
    EXPECT_EQ(LastBody(), "");
    EXPECT_EQ(Card(), "p");
    // With cache-control="no-cache" the server receives them.
    heads = Heads();
    Follow(1, true);
    ASSERT_EQ(Heads(), heads + 1);
    EXPECT_EQ(LastHead().substr(0, 12), "POST /d.wmlc") << LastHead();
    EXPECT_EQ(LastBody(), "b=2");
    EXPECT_EQ(Card(), "p");
}

void Referer() {
    Session session;
    PageServer& server = session.server;
    const std::string deck =
        "<wml><card id=\"r\"><p><anchor>go<go href=\"" + std::string("%TARGET%") +
        "\" sendreferer=\"true\"/></anchor></p></card></wml>";
    auto with = [&](const std::string& target) {
        std::string d = deck;
        d.replace(d.find("%TARGET%"), 8, target);
        return d;
    };
    server.Answer("/dir/ref.wml", Wml(with("echo.wml")));
    server.Answer("/dir/echo.wml", Wml("<wml><card id=\"e\"><p>echo</p></card></wml>"));
    std::ofstream(g_dir + "/ref.wml", std::ios::binary) << with(Base() + "/dir/echo.wml");

    // From a deck of the same server: the relative form.
    ASSERT_TRUE(Show(Base() + "/dir/ref.wml"));
    ASSERT_EQ(Card(), "r");
    Follow(0, true);
    EXPECT_EQ(Card(), "e");
    EXPECT_EQ(HeaderValue(LastHead(), "Referer"), "ref.wml") << LastHead();
    // From a host file, shown at a fragment: the absolute form without it.
    ASSERT_TRUE(Show("file://" + g_dir + "/ref.wml#r"));
    ASSERT_EQ(Card(), "r");
    Follow(0, true);
    EXPECT_EQ(Card(), "e");
    EXPECT_EQ(HeaderValue(LastHead(), "Referer"), "file://" + g_dir + "/ref.wml") << LastHead();
}

void TimerValue5() {
    Session session;
    PageServer& server = session.server;
    server.Answer("/t.wml",
                  Wml("<wml><card id=\"t\" ontimer=\"#done\"><timer value=\"5\"/><p>t</p></card>"
                      "<card id=\"done\"><onevent type=\"onenterforward\"><refresh>"
                      "<setvar name=\"n\" value=\"$(n)x\"/></refresh></onevent><p>done</p></card></wml>"));
    const RZ_Uint32 before = rzx_Time_GetMilliSeconds();
    ASSERT_TRUE(Show(Base() + "/t.wml"));
    ASSERT_TRUE(brt::pump_until([] { return Card() == "done"; }));
    const RZ_Uint32 fired = rzx_Time_GetMilliSeconds();
    EXPECT_GE(fired - before, 500u);
    // A second of the clock later it has still run once.
    ASSERT_TRUE(brt::pump_until([&] { return rzx_Time_GetMilliSeconds() - fired >= 1000; }));
    EXPECT_EQ(Card(), "done");
    EXPECT_EQ(w1t::Var(&Page()->interp, "n"), "x");
}

class Wml1xOnTheUiTask : public BrowserNetworkTest {
protected:
    void SetUp() override {
        BrowserNetworkTest::SetUp();
        char dir[] = "/tmp/wml1x-files-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        g_dir = dir;
    }
    void TearDown() override {
        for (const char* name : {"/local.wml", "/ref.wml"}) ::unlink((g_dir + name).c_str());
        ::rmdir(g_dir.c_str());
        BrowserNetworkTest::TearDown();
    }
};

TEST_F(Wml1xOnTheUiTask, AJumpToACardSendsNothingThenAnotherDeckAndPrev) {
    EXPECT_EQ(Run(FragmentAnotherDeckAndPrev), 0);
}
TEST_F(Wml1xOnTheUiTask, AnAccessElementWithoutDomainLetsOnlyDecksOfTheSameServerIn) {
    EXPECT_EQ(Run(AccessWithoutDomain), 0);
}
TEST_F(Wml1xOnTheUiTask, APostToTheSameCompiledDeckReloadsItAndSendsItsFieldsOnlyWithNoCache) {
    EXPECT_EQ(Run(PostToTheSameCompiledDeck), 0);
}
TEST_F(Wml1xOnTheUiTask, TheRefererIsRelativeFromTheSameServerAndAbsoluteFromAFile) { EXPECT_EQ(Run(Referer), 0); }
TEST_F(Wml1xOnTheUiTask, ATimerOfValue5RunsItsTaskOnceAfter500Milliseconds) { EXPECT_EQ(Run(TimerValue5), 0); }

}  // namespace

}  // namespace running_test
