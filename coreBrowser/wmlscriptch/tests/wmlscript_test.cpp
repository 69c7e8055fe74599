// The WMLScript content handler under a WML deck (the WML 1.x handler) of a
// document root: what the script proxy is given at construction and at the
// run (URL, query by the query rule, referer, bytecode, charset), the WAE
// context's current proxy, the call tables forwarding to the deck, aborts
// on suspend and cancel, GainFocus's message 304; and on the UI task with
// the phone's network, a deck loading a script compiled by Tessaly from a
// server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "AppServices.h"
#include "msg_recorder.h"
#include "Tessaly.h"
#include "hed_test_support.h"
#include "network_ui_test.h"
#include "page_server.h"
#include "pmm.h"
#include "root_test_support.h"
#include "runtime_harness.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_wbxml_dictionary.h"
#include "rz_wae.h"
#include "rz_wml1x_contenthandler.h"
#include "rz_wml_interp.h"
#include "rz_wmlscript_contenthandler.h"
#include "rzx_ctx_ujx.h"
#include "rzx_string.h"
#include "scrproxy_test_support.h"

namespace wmlscript_test {

namespace {

constexpr RZ_Uint16 kWmlText = 0x08;
constexpr RZ_Uint16 kWmlScriptc = 0x15;
const std::string kBytecode("\x01\x00\x6A\x00\x01\x02\x03", 7);

std::string S16(const std::u16string& s) { return bt::S(s); }

// An embedded load of the script URL for the deck, under the key of the
// deck's script child, as a WML task starts it: the root's status.
RZ_Status_t LoadScript(RZ_HED_DocumentNode_t* deck, const std::string& url) {
    RZ_HED_DocumentNode_t* top = RZ_HED_DocumentNode_GetRootNode(deck);
    if (!RZ_HED_DocumentRoot_IsRoot(top)) return RZ_STAT_FAILURE;
    RZ_Text_Abstract_t* text = ht::NewText(url);
    const RZ_Status_t status = RZ_HED_DocumentRoot_StartLoad(reinterpret_cast<RZ_HED_DocumentRoot_t*>(top), deck,
                                                             text, RZ_HED_REASON_EMBEDDED, RZ_Wml_ScriptChildKey());
    RZ_Object_Delete(text);
    return status;
}

// A variable of the deck's interpreter (UTF-8), "-" when unset.
std::string DeckVar(RZ_HED_ContentHandler_t* deck, const char16_t* name) {
    RZ_Ucs2* value = nullptr;
    const RZ_Status_t got = RZ_Wml_GetVar(RZ_Wml1x_GetInterpreter(deck), bt::P(name), &value);
    const std::string out = got == RZ_STAT_SUCCESS && value ? bt::S(value) : "-";
    RZ_Mem_Free(value);
    return out;
}

// A root over the browser's MIME table and the recording services, a deck
// as its page, and the WAE context in the browser's context table.
class WmlScriptHandler : public bt::BrowserTest {
protected:
    void SetUp() override {
        bt::BrowserTest::SetUp();
        RZ_Ctx_Get(RZ_CTX_VIEW_WIDGET, 0);  // the table, made on first use, stays
        RZ_WBXML_Dictionary_registerBrowserDictionaries();  // the deck is WML text
        baseline_ = bt::LiveBlocks();
        wae_ = new RZ_Wae_Context_t{};
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, wae_);
        RZ_HED_AppServices_Calls().clear();
        root_ = hr::NewRoot();
        ASSERT_NE(root_, nullptr);
        const std::string url = "http://example.test/dir/deck.wml";
        RZ_Text_Abstract_t* text = ht::NewText(url);
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, 1, 0);
        RZ_Object_Delete(text);
        ht::LoaderAnswer answer;
        answer.contentType = kWmlText;
        answer.contentTypeText = "text/vnd.wap.wml";
        answer.body = "<wml><card id=\"c\"><p>deck</p></card></wml>";
        RZ_HED_UrlResponse_t* response = ht::NewResponse(url, answer);
        ASSERT_EQ(hr::PushEntry(root_, request, response), RZ_STAT_SUCCESS);
        deck_ = static_cast<RZ_HED_ContentHandler_t*>(
            RZ_Object_New(&RZ_Wml1x_ContentHandler_Class, &root_->super, request));
        ASSERT_NE(deck_, nullptr);
        hr::SetPage(root_, deck_);
        ASSERT_EQ(RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(deck_)->initialize(&deck_->super, response),
                  RZ_STAT_SUCCESS);
    }
    void TearDown() override {
        if (root_) {
            hr::DropLoads(root_);
            RZ_Object_Delete(root_);
        }
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
        delete wae_;
        EXPECT_EQ(bt::LiveBlocks(), baseline_) << "phone memory left in use";
        bt::BrowserTest::TearDown();
    }

    // The deck loads the script URL; the load answered with the bytecode
    // from `responseUrl` (the request's when empty). The script's handler,
    // null when the deck keeps none.
    RZ_WmlScript_ContentHandler_t* Run(const std::string& url, const std::string& responseUrl = "") {
        EXPECT_EQ(LoadScript(&deck_->super, url), RZ_STAT_SUCCESS);
        const std::vector<ht::LoaderLoad> loads = ht::Running(root_->loader);
        if (loads.empty()) return nullptr;
        ht::LoaderAnswer answer;
        answer.body = kBytecode;
        answer.contentType = kWmlScriptc;
        answer.contentTypeText = "application/vnd.wap.wmlscriptc";
        answer.url = responseUrl;
        ht::Answer(root_->loader, loads.back().transactionId, answer);
        return Script();
    }
    RZ_WmlScript_ContentHandler_t* Script() {
        RZ_HED_DocumentNode_t* child = RZ_HED_CompositeNode_LookupChild(
            &reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(deck_)->composite, RZ_Wml_ScriptChildKey());
        return RZ_Object_IsInstanceOf(child, &RZ_WmlScript_ContentHandler_Class)
                   ? reinterpret_cast<RZ_WmlScript_ContentHandler_t*>(child)
                   : nullptr;
    }

    RZ_Wae_Context_t* wae_ = nullptr;
    RZ_HED_DocumentRoot_t* root_ = nullptr;
    RZ_HED_ContentHandler_t* deck_ = nullptr;
    std::uint32_t baseline_ = 0;
    spt::RecordingServer server_;
};

TEST_F(WmlScriptHandler, TheProxyGetsTheTablesTheRunAndIsTheWaeContextsWhileTheHandlerLives) {
    RZ_WmlScript_ContentHandler_t* script = Run("http://example.test/dir/s.wmlsc");
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->super.embeddable);
    RZ_ScrProxy_t* proxy = script->scriptProxy;
    ASSERT_NE(proxy, nullptr);
    // The handler as context, its two tables, the services table with the
    // entries from index 5 (WTA requests), 35 (state) and 3 (error note).
    EXPECT_EQ(RZ_ScrProxy_GetOwner(proxy), script);
    EXPECT_EQ(proxy->scrBrowserApi, RZ_WmlScript_GetBrowserLibApi());
    EXPECT_EQ(proxy->scrListenerApi, RZ_WmlScript_GetScrListenerApi());
    EXPECT_EQ(static_cast<const void*>(proxy->scrDlgApi), RZ_HED_RecordingServicesTable);
    EXPECT_EQ(static_cast<const void*>(proxy->scrWtaiApi), &RZ_HED_RecordingServicesTable[5]);
    EXPECT_EQ(static_cast<const void*>(proxy->scrAppApi), &RZ_HED_RecordingServicesTable[35]);
    EXPECT_EQ(static_cast<const void*>(proxy->scrErrorFn), &RZ_HED_RecordingServicesTable[3]);
    EXPECT_EQ(proxy->state, SCR_STATE_RUN_REQ);
    EXPECT_EQ(RZ_Wae_GetScriptProxy(wae_), proxy);

    ASSERT_EQ(spt::runs().size(), 1u);
    const spt::Run& run = spt::runs()[0];
    EXPECT_EQ(S16(run.url), "http://example.test/dir/s.wmlsc");
    EXPECT_FALSE(run.hasQuery);
    // The referring URL is the deck's current card.
    EXPECT_EQ(S16(run.referer), "http://example.test/dir/deck.wml#c");
    EXPECT_EQ(std::string(run.content.begin(), run.content.end()), kBytecode);
    EXPECT_EQ(RZ_Str_StrcmpConst(RZ_WmlScript_ContentHandler_GetUrl(script), "http://example.test/dir/s.wmlsc"), 0);
    // The deck's library and listener are the script's; the start reported
    // as progress.
    EXPECT_EQ(script->wmlBrowserLib, RZ_Object_QuerySecondary(deck_, &IWmlBrowserLib_Class));
    EXPECT_EQ(script->wmlScrListener, RZ_Object_QuerySecondary(deck_, &IWmlScriptListener_Class));
    EXPECT_NE(script->wmlBrowserLib, nullptr);
    EXPECT_EQ(RZ_HED_AppServices_Calls(), (std::vector<std::string>{"16"}));
    // No box tree, no title.
    RZ_LMgr_Box_t* tree = reinterpret_cast<RZ_LMgr_Box_t*>(1);
    EXPECT_EQ(RZ_HED_DocumentNode_CallGetBoxTree(&script->super.super, &tree), RZ_STAT_SUCCESS);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(script)->getTitle(&script->super), nullptr);

    // A second run while this one goes is refused.
    ht::LoaderAnswer more;
    more.body = kBytecode;
    RZ_HED_UrlResponse_t* again = ht::NewResponse("http://example.test/dir/s.wmlsc", more);
    EXPECT_EQ(RZ_WmlScript_ContentHandler_Initialize(&script->super.super, again), 163);
    RZ_Object_Delete(again);

    // The interpreter's finish: the deck removes the handler, which aborts
    // nothing, clears the WAE context and deletes the proxy.
    spt::calls().clear();
    EXPECT_EQ(spt::Finish(proxy), RZ_STAT_SUCCESS);
    EXPECT_EQ(Script(), nullptr);
    EXPECT_EQ(RZ_Wae_GetScriptProxy(wae_), nullptr);
    EXPECT_TRUE(spt::calls().empty());
    EXPECT_EQ(RZ_HED_AppServices_Calls(),
              (std::vector<std::string>{"16", "17 http://example.test/dir/s.wmlsc"}));
}

TEST_F(WmlScriptHandler, TheQueryGoesOnlyWhenTheScriptsOwnUrlHasNone) {
    struct Case {
        const char* url;
        const char* responseUrl;
        bool hasQuery;
        const char* query;
    };
    const Case cases[] = {
        {"http://example.test/s.wmlsc?a=1", "http://example.test/s.wmlsc?b=2", false, ""},
        {"http://example.test/s.wmlsc", "http://example.test/t.wmlsc?b=2", true, "b=2"},
        {"http://example.test/s.wmlsc", "", false, ""},
        {"http://example.test/s.wmlsc#f()", "http://example.test/s.wmlsc?x=%41#f()", true, "x=%41"},
    };
    for (const Case& c : cases) {
        spt::runs().clear();
        RZ_WmlScript_ContentHandler_t* script = Run(c.url, c.responseUrl);
        ASSERT_NE(script, nullptr) << c.url;
        ASSERT_EQ(spt::runs().size(), 1u) << c.url;
        EXPECT_EQ(spt::runs()[0].hasQuery, c.hasQuery) << c.url;
        EXPECT_EQ(S16(spt::runs()[0].query), c.query) << c.url;
        EXPECT_EQ(spt::Finish(script->scriptProxy), RZ_STAT_SUCCESS);
        EXPECT_EQ(Script(), nullptr);
    }
}

TEST_F(WmlScriptHandler, SuspendingTheDeckAbortsTheScriptAndCancelReportsTheProgressStopped) {
    RZ_WmlScript_ContentHandler_t* script = Run("http://example.test/dir/s.wmlsc");
    ASSERT_NE(script, nullptr);
    spt::calls().clear();
    EXPECT_EQ(RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(deck_)->suspend(&deck_->super), RZ_STAT_SUCCESS);
    EXPECT_EQ(spt::calls(), (std::vector<std::string>{"abort"}));
    RZ_Bool running = false;
    EXPECT_EQ(RZ_ScrProxy_IsRunning(script->scriptProxy, &running), RZ_STAT_SUCCESS);
    EXPECT_TRUE(running) << "aborting until the interpreter answers";

    // Cancel: the abort and the load progress stopped without a URL.
    RZ_HED_AppServices_Calls().clear();
    script = Run("http://example.test/dir/t.wmlsc");
    ASSERT_NE(script, nullptr);
    spt::calls().clear();
    RZ_HED_AppServices_Calls().clear();
    EXPECT_EQ(RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(script)->cancel(&script->super.super, RZ_HED_CANCEL_BY_SHELL),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(spt::calls(), (std::vector<std::string>{"abort"}));
    EXPECT_EQ(RZ_HED_AppServices_Calls(), (std::vector<std::string>{"17 "}));
}

TEST_F(WmlScriptHandler, TheTablesForwardToTheDeckAndTheListenerEntriesAnswer1WithoutAListener) {
    RZ_WmlScript_ContentHandler_t* script = Run("http://example.test/dir/s.wmlsc");
    ASSERT_NE(script, nullptr);
    const RZ_WmlScript_BrowserLibApi_t* lib = RZ_WmlScript_GetBrowserLibApi();
    RZ_Wml_Interp_t* interp = RZ_Wml1x_GetInterpreter(deck_);
    ASSERT_NE(interp, nullptr);
    RZ_Ucs2* value = nullptr;
    EXPECT_NE(lib->getVar(script, bt::P(u"v"), &value), RZ_STAT_SUCCESS);
    RZ_Mem_Free(value);
    EXPECT_EQ(lib->setVar(script, bt::P(u"v"), bt::P(u"1")), RZ_STAT_SUCCESS);
    EXPECT_EQ(DeckVar(deck_, u"v"), "1");
    value = nullptr;
    EXPECT_EQ(lib->getVar(script, bt::P(u"v"), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(bt::S(value), "1");
    RZ_Mem_Free(value);
    // A go and a prev are only recorded for the script's end.
    EXPECT_EQ(lib->go(script, bt::P(u"next.wml"), nullptr, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(bt::S(interp->pendingGoUrl), "next.wml");
    EXPECT_EQ(lib->prev(script), RZ_STAT_SUCCESS);
    EXPECT_EQ(interp->pendingGoUrl, nullptr);
    EXPECT_EQ(interp->pendingPrev, 1);
    EXPECT_EQ(lib->newContext(script), RZ_STAT_SUCCESS);
    EXPECT_EQ(DeckVar(deck_, u"v"), "-");
    EXPECT_EQ(lib->refresh(script), RZ_STAT_SUCCESS);
    EXPECT_TRUE(ht::Running(root_->loader).empty()) << "nothing loads while the script runs";
    // Without a listener (a page that offers none) both entries answer 1.
    RZ_Object_t* listener = script->wmlScrListener;
    script->wmlScrListener = nullptr;
    RZ_HED_AppServices_Calls().clear();
    EXPECT_EQ(RZ_WmlScript_GetScrListenerApi()->started(script, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_WmlScript_GetScrListenerApi()->finished(script, 0, 0), RZ_STAT_SUCCESS);
    EXPECT_TRUE(RZ_HED_AppServices_Calls().empty());
    EXPECT_NE(Script(), nullptr);
    script->wmlScrListener = listener;
}

TEST_F(WmlScriptHandler, APageWithoutTheBrowserLibraryRunsNothing) {
    // A handler under the root itself: its parent offers no library.
    RZ_Text_Abstract_t* text = ht::NewText("http://example.test/s.wmlsc");
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, 7, 0);
    RZ_Object_Delete(text);
    RZ_WmlScript_ContentHandler_t* script = RZ_WmlScript_ContentHandler_New(&root_->super, request);
    ASSERT_NE(script, nullptr);
    ht::LoaderAnswer answer;
    answer.body = kBytecode;
    RZ_HED_UrlResponse_t* response = ht::NewResponse("http://example.test/s.wmlsc", answer);
    EXPECT_EQ(RZ_WmlScript_ContentHandler_Initialize(&script->super.super, response), RZ_STAT_FAILURE);
    EXPECT_TRUE(spt::runs().empty());
    RZ_Object_Delete(response);
    RZ_Object_Delete(script);
    RZ_Object_Delete(request);
    // Without a WAE context the construction fails with its status.
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
    text = ht::NewText("http://example.test/s.wmlsc");
    request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, 7, 0);
    RZ_Object_Delete(text);
    EXPECT_EQ(RZ_WmlScript_ContentHandler_New(&deck_->super, request), nullptr);
    RZ_Object_Delete(request);
}

// ---- On the UI task ----

std::atomic<int> g_focusFlag{-1};
std::atomic<int> g_focusStatus{-1};
bool CatchFocusMessage(RZ_Msg_t* msg) {
    if (msg->type == RZ_WMLSCRIPT_GAIN_FOCUS_MESSAGE) {
        g_focusFlag.store(msg->tid);
        g_focusStatus.store(msg->status);
    }
    return false;
}
bool Told(std::uint16_t type) {
    for (const BrowserHandlerCall& call : browser_handler_calls())
        if (call.type == type) return true;
    return false;
}

TEST(WmlScriptHandlerOnTheUiTask, GainFocusTellsTheScriptEngineWithMessage304) {
    const int rc = brt::run([] {
        brt::shell_start(nullptr);
        RZ_Wae_Context_t* wae = new RZ_Wae_Context_t{};
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, wae);
        browser_handler_calls_clear();
        g_focusFlag.store(-1);
        g_focusStatus.store(-1);
        browser_handler_hook_set(CatchFocusMessage);
        RZ_HED_DocumentRoot_t* root = hr::NewRoot();
        ASSERT_NE(root, nullptr);
        RZ_Text_Abstract_t* text = ht::NewText("http://example.test/s.wmlsc");
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, 7, 0);
        RZ_Object_Delete(text);
        RZ_WmlScript_ContentHandler_t* script = RZ_WmlScript_ContentHandler_New(&root->super, request);
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(script)->gainFocus(&script->super), RZ_STAT_SUCCESS);
        EXPECT_TRUE(brt::pump_until([] { return Told(RZ_WMLSCRIPT_GAIN_FOCUS_MESSAGE); }));
        EXPECT_EQ(g_focusFlag.load(), 1);
        // Status 1: the engine goes on with a paused script; any other
        // status would end a script that waits on a dialog.
        EXPECT_EQ(g_focusStatus.load(), RZ_STAT_SUCCESS);
        browser_handler_hook_set(nullptr);
        RZ_Object_Delete(script);
        RZ_Object_Delete(request);
        RZ_Object_Delete(root);
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
        delete wae;
        brt::shell_stop();
    });
    EXPECT_EQ(rc, 0);
}

// ---- From a server on 127.0.0.1 ----

using netphone::PageServer;

PageServer* g_server = nullptr;
std::vector<std::string>& g_events = netphone::DocumentEvents();
RZ_Object_t* const g_listener = netphone::RecordingDocumentListener();
std::string Base() { return "http://127.0.0.1:" + std::to_string(g_server->port); }
std::string Reply(const std::string& type, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}


bool Seen(const std::string& event) { return netphone::DocumentEventSeen(event); }

RZ_Status_t Load(RZ_HED_DocumentRoot_t* root, const std::string& url) {
    RZ_Text_Abstract_t* text = ht::NewText(url);
    const RZ_Status_t status = RZ_HED_DocumentRoot_StartLoad(root, &root->super, text, RZ_HED_REASON_USER, 0);
    RZ_Object_Delete(text);
    return status;
}

// The script's source compiled by Tessaly, as a server's WMLScript compiler
// would.
std::string Compile(const std::string& source) {
    WMLS_Startup();
    int length = 0;
    unsigned char* unit = nullptr;
    const int rc = WMLS_Encode(static_cast<int>(source.size()), source.c_str(), &length, &unit, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, 0);
    std::string out = unit ? std::string(reinterpret_cast<const char*>(unit), static_cast<std::size_t>(length)) : "";
    WMLS_FreeBuffers(&unit, nullptr, nullptr);
    return out;
}

class WmlScriptFromTheServer : public BrowserNetworkTest {};

void DeckLoadsAScriptFromTheServer() {
    const std::string bytecode = Compile(
        "extern function show(n) { WMLBrowser.setVar(\"n\", n + 1); WMLBrowser.refresh(); }");
    ASSERT_FALSE(bytecode.empty());
    PageServer server;
    server.Start();
    g_server = &server;
    pmm_init();
    ASSERT_TRUE(pmm_started());
    RZ_WBXML_Dictionary_registerBrowserDictionaries();
    brt::shell_start(nullptr);
    RZ_Wae_Context_t* wae = new RZ_Wae_Context_t{};
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, wae);
    spt::RecordingServer recording;
    RZ_HED_AppServices_Calls().clear();
    server.Answer("/dir/deck.wml", Reply("text/vnd.wap.wml", "<wml><card id=\"c\"><p>deck</p></card></wml>"));
    server.Answer("/dir/s.wmlsc", "HTTP/1.1 302 Found\r\nLocation: " + Base() +
                                      "/dir/t.wmlsc?n=5\r\nContent-Length: 0\r\n\r\n");
    server.Answer("/dir/t.wmlsc?n=5", Reply("application/vnd.wap.wmlscriptc; charset=utf-8", bytecode));
    server.Answer("/top.wmlsc", Reply("application/vnd.wap.wmlscriptc", bytecode));
    RZ_HED_DocumentRoot_t* root = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
    ASSERT_NE(root, nullptr);
    RZ_HED_DocumentRoot_SetDocumentListener(root, g_listener);

    // A compiled script as the page itself gets no handler: handed on (39).
    g_events.clear();
    ASSERT_EQ(Load(root, Base() + "/top.wmlsc"), RZ_STAT_SUCCESS);
    EXPECT_TRUE(brt::pump_until([] { return Seen("LoadingStateChanged(0)"); }));
    EXPECT_TRUE(Seen("LoadComplete(1, 39)")) << ::testing::PrintToString(g_events);
    EXPECT_TRUE(spt::runs().empty());

    // The deck, then its script through the redirect.
    g_events.clear();
    const std::string deckUrl = Base() + "/dir/deck.wml";
    ASSERT_EQ(Load(root, deckUrl), RZ_STAT_SUCCESS);
    EXPECT_TRUE(brt::pump_until([] { return Seen("LoadingStateChanged(0)"); }));
    ASSERT_TRUE(RZ_Object_IsInstanceOf(root->childNode, &RZ_Wml1x_ContentHandler_Class));
    RZ_HED_DocumentNode_t* deck = root->childNode;
    ASSERT_EQ(LoadScript(deck, Base() + "/dir/s.wmlsc"), RZ_STAT_SUCCESS);
    EXPECT_TRUE(brt::pump_until([] { return !spt::runs().empty(); }));
    ASSERT_EQ(spt::runs().size(), 1u);
    const spt::Run& run = spt::runs()[0];
    EXPECT_EQ(S16(run.url), Base() + "/dir/s.wmlsc");
    EXPECT_TRUE(run.hasQuery);
    EXPECT_EQ(S16(run.query), "n=5");
    EXPECT_EQ(S16(run.referer), deckUrl + "#c");
    EXPECT_EQ(std::string(run.content.begin(), run.content.end()), bytecode);
    EXPECT_EQ(run.charset, 106) << "UTF-8";
    EXPECT_EQ(RZ_HED_AppServices_Calls(), (std::vector<std::string>{"16"}));
    ASSERT_NE(RZ_Wae_GetScriptProxy(wae), nullptr);

    // Suspending the deck aborts the script.
    spt::calls().clear();
    EXPECT_EQ(RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(deck)->suspend(deck), RZ_STAT_SUCCESS);
    EXPECT_EQ(spt::calls(), (std::vector<std::string>{"abort"}));

    RZ_Object_Delete(root);
    EXPECT_EQ(RZ_Wae_GetScriptProxy(wae), nullptr);
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
    delete wae;
    brt::shell_stop();
    pmm_stop();
    server.Stop();
    g_server = nullptr;
}

TEST_F(WmlScriptFromTheServer, ADeckLoadsAScriptCompiledByTessaly) { EXPECT_EQ(Run(DeckLoadsAScriptFromTheServer), 0); }

}  // namespace

}  // namespace wmlscript_test
