// Links of XHTML pages under the stand-in root: which a elements become
// links and telephone links, what activating them asks of the application
// and the root, the link style against author sheets, in-page navigation
// with its history entries (back and forward to fragments scroll without a
// load), the page scripts that links start (their go and prev, variables,
// links ignored while they run), and a response that replaces the page.
// The document view scrolls to a fragment as the root's document listener:
// its frames before and after the link to page.html#b and after Back equal
// golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppServices.h"
#include "test_loader_client.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "scrproxy_test_support.h"
#include "rz_wae.h"
#include "rz_wmlscript_contenthandler.h"
#include "rzx_ctx_ujx.h"
#include "font.h"
#include "gdi.h"
#include "golden.h"
#include "layout_fixture.h"
#include "pack_file.h"
#include "rz_evt.h"
#include "rz_system_timer_ujx.h"
#include "rz_xhtml_hypertext.h"
#include "rzx_buffer.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "xhtml_test_support.h"

namespace {

using xt::Page;

// The head part is optional and carries the style sheets of the colour test.
std::string Html(const std::string& body, const std::string& head = "") {
    return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

// The show-fragment calls a document root makes, answered like the root's
// own listener.
struct RecordingListener {
    static RZ_Status_t Show(RZ_Object_t* self, RZ_LMgr_Box_t* tree, RZ_Text_Abstract_t* fragment);
    // The root is given the address of this member, and Show gets the same address back as its
    // self argument.
    RZ_Object_Core_t listener{RZ_Class(&Class())};
    std::vector<std::string> shown;
    static const RZ_HED_IDocumentListener_Class_t& Class() {
        // Built on the first call and shared by all listeners, because the class table must
        // outlive each object that points to it.
        static const RZ_HED_IDocumentListener_Class_t cls = xt::ListenerClass(Show);
        return cls;
    }
};
RZ_Status_t RecordingListener::Show(RZ_Object_t* self, RZ_LMgr_Box_t* tree, RZ_Text_Abstract_t* fragment) {
        // Steps back from the embedded member to the struct around it. This holds only when self
        // is the listener member of a RecordingListener.
        auto* me = reinterpret_cast<RecordingListener*>(reinterpret_cast<char*>(self) -
                                                        offsetof(RecordingListener, listener));
    me->shown.push_back(xt::TextOf(fragment));
    // The answer depends on whether the page has such a box. It decides whether the navigation
    // gets a history entry, so a listener that reported success each time would change the
    // expected counts.
    return xt::BoxWithId(tree, xt::TextOf(fragment)) ? RZ_STAT_SUCCESS : RZ_STAT_NOT_FOUND;
}

// An activation event that is ready to send. It can be sent several times, and a test may change
// its activation type before sending.
struct Activate {
    RZ_Evt_ActivateEvent_t event{};
    Activate() { RZ_Evt_ActivateEvent_Initialize(&event); }
};

// Adds the recorder of application calls and a script context to the page fixture. The recorder is
// shared by all tests, so it is cleared both before and after each one.
class Links : public xt::XhtmlTest {
protected:
    void SetUp() override {
        xt::XhtmlTest::SetUp();
        RZ_HED_AppServices_Calls().clear();
        // The browser contexts' table, made on first use, stays.
        RZ_Ctx_Get(28, 0);
        // The WAE context where a script's proxy is registered.
        wae_ = RZ_Wae_Context_t{};
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, &wae_);
        // Comes last, so that what the lines above leave allocated, such as the contexts' table,
        // already belongs to the baseline.
        TakeBaseline();
    }
    void TearDown() override {
        // The context was registered by the address of a member, so it has to be unregistered
        // before this object is destroyed.
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
        RZ_HED_AppServices_Calls().clear();
        xt::XhtmlTest::TearDown();
    }
    RZ_Wae_Context_t wae_{};
    spt::RecordingServer server_;
    // Starts a request of the page for the URL as a link does (reason 5,
    // the owner that leaves the page); the root's status.
    static RZ_Status_t Follow(Page& page, const std::string& url, RZ_Uint8 reason = 5, RZ_Uint8 method = 0) {
        RZ_Text_Abstract_t* text = xt::NewText(url);
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, method, nullptr, nullptr, reason, 0);
        // The request no longer needs the caller's text once it has been made.
        RZ_Object_Delete(text);
        const RZ_Status_t status = RZ_XHTML_ContentHandler_StartRequest(page.handler(), request, RZ_XHTML_ScriptKey());
        // The handler takes the request over on success only. After a failure it still belongs to
        // this function and would leak.
        if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(request);
        return status;
    }
};

// ---- Telephone numbers ----

TEST_F(Links, PhoneNumbers) {
    // A number needs at least one digit and may have at most 24. A leading plus, spaces, tabs,
    // brackets, dashes and dots are accepted around the digits. A slash or comma part passes only
    // with the extension flag, and it needs a number in front: 123/45# passes, while /45 and
    // 123//4 do not.
    struct Case {
        const char16_t* number;
        bool extension;
        bool valid;
    } cases[] = {
        {u"+12 (34) 567-89.01", false, true},
        {u"12ab", false, false},
        {u"", false, false},
        {u"+", false, false},
        {u"*#-.()", false, false},
        {u"123456789012345678901234", false, true},   // 24 digits
        {u"1234567890123456789012345", false, false}, // 25 digits
        {u"1 2\t3", false, true},
        {u"123/45#", false, false},
        {u"123/45#", true, true},
        {u"123//4", true, false},
        {u"123/4/5,6*#", true, true},
        {u"123,", true, true},
        {u"/45", true, false},
        {u"123/4a", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RZ_XHTML_TelephonyServices_IsPhoneNumber(&RZ_XHTML_TelephonyServices,
                                                           reinterpret_cast<const RZ_Ucs2*>(c.number), c.extension),
                  c.valid)
            << bt::S(reinterpret_cast<const RZ_Ucs2*>(c.number)) << " extension " << c.extension;
    // A null number is answered with no and is not read.
    EXPECT_FALSE(RZ_XHTML_TelephonyServices_IsPhoneNumber(&RZ_XHTML_TelephonyServices, nullptr, true));
}

// ---- Link boxes and their activation ----

TEST_F(Links, WhichElementsBecomeLinksAndWhatActivatingThemDoes) {
    // A valid cti goes before the href, and an invalid one falls back to it: 123//4 with tel:555
    // calls 555. Without a usable target the element is no link. Kind 1 records a call and loads
    // nothing; kind 0 requests the resolved URL, with a space written as %20, and calls nothing.
    struct Case {
        std::string a;
        int linkKind;  // -1: no link (a plain container)
        std::vector<std::string> calls;
        std::vector<std::string> requests;
    } cases[] = {
        {R"(<a href="tel:+12 (34) 567-89.01">x</a>)", 1, {"33 +12 (34) 567-89.01"}, {}},
        {R"(<a href="tel:12ab">x</a>)", -1, {}, {}},
        {R"(<a href="tel:">x</a>)", -1, {}, {}},
        {R"(<a href="tel:1234567890123456789012345">x</a>)", -1, {}, {}},
        {R"(<a href="tel:123456789012345678901234">x</a>)", 1, {"33 123456789012345678901234"}, {}},
        {R"(<a cti="123/45#">x</a>)", 1, {"33 123/45#"}, {}},
        {R"(<a cti="123/45#" href="next.html">x</a>)", 1, {"33 123/45#"}, {}},
        {R"(<a cti="123//4">x</a>)", -1, {}, {}},
        {R"(<a cti="123//4" href="next.html">x</a>)", 0, {}, {"http://example.test/dir/next.html 5 script"}},
        {R"(<a cti="123//4" href="tel:555">x</a>)", 1, {"33 555"}, {}},
        {R"(<a href="next.html">x</a>)", 0, {}, {"http://example.test/dir/next.html 5 script"}},
        {R"(<a href="http://other.test/a b.html">x</a>)", 0, {}, {"http://other.test/a%20b.html 5 script"}},
        {R"(<a>x</a>)", -1, {}, {}},
        {R"(<a name="n">x</a>)", -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        Page page(Html("<p>" + c.a + "</p>"));
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        RZ_LMgr_Box_t* tree = page.Tree();
        ASSERT_NE(tree, nullptr);
        const auto active = xt::ActiveBoxes(tree);
        if (c.linkKind < 0) {
            EXPECT_TRUE(active.empty());
            // The text still shows, without the link style.
            bool plain = false;
            // Looks for the exact container class, so the active container of a link would not
            // count as plain. Property 144 belongs to the link style and must be absent here.
            for (RZ_LMgr_Box_t* box : xt::Boxes(tree))
                if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ContainerBox_Class)) {
                    plain = true;
                    EXPECT_EQ(xt::Props(box).find("144="), std::string::npos) << xt::Props(box);
                }
            EXPECT_TRUE(plain);
            continue;
        }
        ASSERT_EQ(active.size(), 1u);
        EXPECT_EQ(reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(active[0])->linkKind,
                  static_cast<RZ_Uint32>(c.linkKind));
        Activate activate;
        // The 1 says that the box absorbed the event; what came of it is read from the two
        // recorders below.
        EXPECT_EQ(xt::SendEvent(active[0], &activate.event), 1);
        EXPECT_EQ(RZ_HED_AppServices_Calls(), c.calls);
        EXPECT_EQ(xt::Requests(page.root()), c.requests);
        // The recorded calls outlive the page of this case, so they are cleared before the next
        // case compares its own.
        RZ_HED_AppServices_Calls().clear();
        xt::DropRequests(page.root());
    }
}

TEST_F(Links, EventsOtherThanActivationAndTheSaveCommand) {
    Page page(Html(R"(<p><a cti="0123" telbook="Ann" email="ann@example.test">x</a>)"
                   R"(<a href="tel:555">y</a><a href="next.html" accesskey="1">z</a></p>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    const auto active = xt::ActiveBoxes(page.Tree());
    ASSERT_EQ(active.size(), 3u);
    // Save to phone book: the cti with the name and e-mail, or the tel: number.
    RZ_Evt_SaveToPhoneBookEvent_t save{};
    RZ_Evt_SaveToPhoneBookEvent_Initialize(&save);
    EXPECT_EQ(xt::SendEvent(active[0], &save), 1);
    EXPECT_EQ(xt::SendEvent(active[1], &save), 1);
    // An entry is the code 34, the number, the name and the e-mail, with a space before each. The
    // tel: link has neither name nor e-mail, so its entry ends in two spaces.
    EXPECT_EQ(RZ_HED_AppServices_Calls(), (std::vector<std::string>{"34 0123 Ann ann@example.test", "34 555  "}));
    RZ_HED_AppServices_Calls().clear();
    // An access key follows the link; focus is absorbed and does nothing.
    RZ_Evt_AccessKeyEvent_t key{};
    RZ_Evt_AccessKeyEvent_Initialize(&key);
    // The event goes directly to the box, so no search for the box that owns the key takes place.
    EXPECT_EQ(xt::SendEvent(active[2], &key), 1);
    RZ_Evt_FocusEvent_t focus{};
    RZ_Evt_FocusEvent_Initialize(&focus, 1);
    EXPECT_EQ(xt::SendEvent(active[1], &focus), 1);
    // An activation of type 1 and other events are not absorbed.
    Activate typed;
    // Only the type differs from the activation that would place a call, so the 0 below is due to
    // it alone.
    typed.event.activationType = 1;
    EXPECT_EQ(xt::SendEvent(active[1], &typed.event), 0);
    RZ_Evt_TabEvent_t tab{};
    RZ_Evt_TabEvent_Initialize(&tab, 1);
    EXPECT_EQ(xt::SendEvent(active[1], &tab), 0);
    EXPECT_TRUE(RZ_HED_AppServices_Calls().empty());
    // The single request comes from the access key. With the empty call list above it shows that
    // the focus, the typed activation and the tab event started nothing.
    EXPECT_EQ(xt::Requests(page.root()), (std::vector<std::string>{"http://example.test/dir/next.html 5 script"}));
    xt::DropRequests(page.root());
}

TEST_F(Links, WithoutTheApplicationsServicesACallIsReportedAndNothingBreaks) {
    Page page(Html(R"(<p><a href="tel:555">y</a></p>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    // All members are zero, so the page finds a services table without a single service in it.
    RZ_HED_AppServices_t none{};
    page.root()->appServices = &none;
    const auto active = xt::ActiveBoxes(page.Tree());
    ASSERT_EQ(active.size(), 1u);
    Activate activate;
    // The event still counts as absorbed although no call could be made; the missing service does
    // not show in the event's result.
    EXPECT_EQ(xt::SendEvent(active[0], &activate.event), 1);
    RZ_Evt_SaveToPhoneBookEvent_t save{};
    RZ_Evt_SaveToPhoneBookEvent_Initialize(&save);
    EXPECT_EQ(xt::SendEvent(active[0], &save), 1);
    EXPECT_EQ(RZ_XHTML_TelephonyServices_MakeCall(&RZ_XHTML_TelephonyServices, page.handler(), nullptr, true),
              RZ_STAT_FAILURE);
}

TEST_F(Links, TheLinkColourGivesWayOnlyToImportantAuthorRules) {
    // The link style beats an ordinary author rule, so red gives way to 0000FF. Only the important
    // rule turns the colour into FF0000.
    struct Case {
        std::string sheet;
        std::string color;
    } cases[] = {
        {"", "136=13:0000FF"},
        {"a { color: red }", "136=13:0000FF"},
        {"a { color: red !important }", "136=13:FF0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        Page page(Html(R"(<p><a href="next.html">x</a></p>)", "<style>" + c.sheet + "</style>"));
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        const auto active = xt::ActiveBoxes(page.Tree());
        ASSERT_EQ(active.size(), 1u);
        const std::string props = xt::Props(active[0]);
        EXPECT_NE(props.find(c.color), std::string::npos) << props;
        // Property 144 is present in all three cases, so the important colour rule replaces the
        // colour and leaves the rest of the link style.
        EXPECT_NE(props.find("144=1:1"), std::string::npos) << props;
    }
}

// ---- In-page navigation ----

const std::string kParts = Html(R"(<p><a href="page.html#b">b</a></p><p id="a">A</p>)"
                                R"(<p id="b">B</p><p><a name="n">N</a></p><p id="sp%20ace">S</p>)");

TEST_F(Links, AFragmentOfThePageScrollsWithAnEntryOfItsOwnAndNoLoad) {
    Page page(kParts);
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RecordingListener listener;
    page.root()->documentListener = &listener.listener;
    ASSERT_NE(page.Tree(), nullptr);
    // The cases build on one another, because the entries add up from the single one of the loaded
    // page. Found fragments add one each and "nothere" adds none, so 3 stays 3. The escape %2520
    // is decoded once, to %20, and so matches the id "sp%20ace". Page.html differs in case and is
    // therefore another page, which loads.
    struct Case {
        std::string url;
        std::vector<std::string> shown;  // what the listener was asked
        std::size_t entries;             // the history's size after it
        std::vector<std::string> requests;
    } cases[] = {
        {"page.html#b", {"b"}, 2, {}},
        {"page.html#n", {"n"}, 3, {}},
        {"page.html#nothere", {"nothere"}, 3, {}},
        {"page.html#sp%2520ace", {"sp%20ace"}, 4, {}},
        {"http://example.test/dir/page.html#a", {"a"}, 5, {}},
        {"page.html", {}, 5, {"http://example.test/dir/page.html 5 script"}},
        {"other.html#b", {}, 5, {"http://example.test/dir/other.html#b 5 script"}},
        {"Page.html#b", {}, 5, {"http://example.test/dir/Page.html#b 5 script"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Cleared for each case, so that an empty list means the listener was not asked for this
        // URL.
        listener.shown.clear();
        EXPECT_EQ(Follow(page, c.url), RZ_STAT_SUCCESS);
        EXPECT_EQ(listener.shown, c.shown);
        EXPECT_EQ(xt::HistorySize(page.root()), c.entries);
        EXPECT_EQ(xt::Requests(page.root()), c.requests);
        // Each navigation, whether it scrolled or loaded, must leave the root's nesting count
        // where it started.
        EXPECT_EQ(page.root()->processingDepth, 0);
        xt::DropRequests(page.root());
    }
    // The handler's entry is the last fragment's.
    EXPECT_EQ(xt::TextOf(RZ_HED_UrlRequest_GetUrl(RZ_HED_ContentHandler_GetUrlRequest(&page.handler()->super.super))),
              "http://example.test/dir/page.html#a");
    // A POST to the page and a reload with a fragment always load.
    EXPECT_EQ(Follow(page, "page.html#b", 5, 1), RZ_STAT_SUCCESS);
    // The fragment is on the page in both calls. Method 1 above and reason 4 here are what keep
    // them from being handled as a scroll.
    EXPECT_EQ(Follow(page, "page.html#b", 4), RZ_STAT_SUCCESS);
    // The second waits for the first to be cancelled, as the root's own.
    EXPECT_EQ(xt::Requests(page.root()), (std::vector<std::string>{"http://example.test/dir/page.html#b 5 POST script",
                                                                   "http://example.test/dir/page.html#b 4"}));
    // The last case of the loop asked for nothing, so the list was already empty and the two loads
    // did not add to it.
    EXPECT_TRUE(listener.shown.empty());
    xt::DropRequests(page.root());
}

TEST_F(Links, BackAndForwardToFragmentEntriesScrollWithoutAnEntryOrALoad) {
    Page page(kParts);
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RecordingListener listener;
    page.root()->documentListener = &listener.listener;
    ASSERT_NE(page.Tree(), nullptr);
    // After the two fragments the history is page.html, #b and #a, with #a as the current entry.
    ASSERT_EQ(Follow(page, "page.html#b"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Follow(page, "page.html#a"), RZ_STAT_SUCCESS);
    listener.shown.clear();
    EXPECT_EQ(RZ_HED_DocumentRoot_HistoryLoad(page.root(), RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_DocumentRoot_HistoryLoad(page.root(), RZ_HED_HISTORY_FORWARD), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_DocumentRoot_HistoryLoad(page.root(), RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    // From #a, back shows b, forward shows a and back shows b again, each by way of the listener.
    EXPECT_EQ(listener.shown, (std::vector<std::string>{"b", "a", "b"}));
    // Moving through the history must not add entries, or going back and forth would make it grow.
    EXPECT_EQ(xt::HistorySize(page.root()), 3u);
    EXPECT_TRUE(xt::Requests(page.root()).empty());
    // Back to the entry without a fragment is the root's: a load.
    EXPECT_EQ(RZ_HED_DocumentRoot_HistoryLoad(page.root(), RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    EXPECT_EQ(listener.shown.size(), 3u);
    EXPECT_EQ(xt::Requests(page.root()), (std::vector<std::string>{"http://example.test/dir/page.html 2"}));
    // The step back has moved to the first entry already, although its load has not been answered,
    // so there is nothing before it.
    EXPECT_EQ(RZ_HED_DocumentRoot_HistoryLoad(page.root(), RZ_HED_HISTORY_BACK), RZ_STAT_NO_BACK_ENTRY);
    xt::DropRequests(page.root());
}

// ---- Scripts of the page ----

// Answers the page's pending script load with a WMLScript handler; the
// running script.
RZ_WmlScript_ContentHandler_t* RunScript(Page& page) {
    // Expects that a link has started the script's load; with nothing running the result is null,
    // which callers have to check.
    const std::vector<ht::LoaderLoad> loads = ht::Running(page.root()->loader);
    if (loads.empty()) return nullptr;
    ht::LoaderAnswer answer;
    // The length is given because the bytes contain a zero: built from the literal alone, the
    // string would end after its first byte.
    answer.body = std::string("\x01\x00\x6A\x00", 4);  // bytecode, as far as the page is concerned
    answer.contentType = 0x15;
    answer.contentTypeText = "application/vnd.wap.wmlscriptc";
    EXPECT_EQ(ht::Answer(page.root()->loader, loads.front().transactionId, answer), RZ_STAT_SUCCESS);
    // The script is a child of the page under the script key. The page itself stays in place,
    // unlike with a page response.
    RZ_HED_DocumentNode_t* child = RZ_HED_CompositeNode_LookupChild(&page.handler()->super.composite, RZ_XHTML_ScriptKey());
    return RZ_Object_IsInstanceOf(child, &RZ_WmlScript_ContentHandler_Class)
               ? reinterpret_cast<RZ_WmlScript_ContentHandler_t*>(child)
               : nullptr;
}

// The raw string uses the delimiter x because the markup has a bracket followed by a quote in
// f()". With the plain form the literal would end there.
const std::string kScriptPage =
    Html(R"x(<p><a href="script.wmlsc#f()">run</a> <a href="tel:555">call</a></p>)x");

TEST_F(Links, AScriptThatALinkReturnsRunsInThePageAndItsGoLoadsWhenItEnds) {
    Page page(kScriptPage);
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    auto active = xt::ActiveBoxes(page.Tree());
    ASSERT_EQ(active.size(), 2u);
    Activate activate;
    ASSERT_EQ(xt::SendEvent(active[0], &activate.event), 1);
    EXPECT_EQ(xt::Requests(page.root()),
              (std::vector<std::string>{"http://example.test/dir/script.wmlsc#f() 5 script"}));
    RZ_WmlScript_ContentHandler_t* script = RunScript(page);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(RZ_HED_AppServices_Calls(), (std::vector<std::string>{"16"}));
    // While it runs every event of a link is absorbed and nothing happens.
    active = xt::ActiveBoxes(page.Tree());
    // The box absorbs the event as usual. The direct call below shows the separate code by which
    // the handler tells that a running script was the reason.
    EXPECT_EQ(xt::SendEvent(active[1], &activate.event), 1);
    RZ_DOM_Node_t* a = page.Element("a", 1);
    EXPECT_EQ(RZ_XHTML_ElementHandler_ProcessEvent(RZ_XHTML_ContentHandler_GetElementHandler(page.handler(), a),
                                                   page.handler(), a, active[1], &activate.event),
              RZ_XHTML_ABSORBED_WHILE_SCRIPT);
    // Only the entry from the script's start is there, so neither event on the telephone link
    // placed a call.
    EXPECT_EQ(RZ_HED_AppServices_Calls().size(), 1u);
    // The script's variables and go.
    RZ_Object_t* lib = script->wmlBrowserLib;
    ASSERT_NE(lib, nullptr);
    // The library and its class table are used again after the script is gone. They go with the
    // page and not with the script: another test gets the same interface from the page's handler.
    const auto* cls = RZ_ClassOf<IWmlBrowserLib_Class_t>(lib);
    EXPECT_EQ(cls->init(lib), RZ_STAT_SUCCESS);
    EXPECT_EQ(cls->setVar(lib, reinterpret_cast<const RZ_Ucs2*>(u"x"), reinterpret_cast<const RZ_Ucs2*>(u"1")),
              RZ_STAT_SUCCESS);
    RZ_Ucs2* value = nullptr;
    EXPECT_EQ(cls->getVar(lib, reinterpret_cast<const RZ_Ucs2*>(u"x"), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(bt::S(value), "1");
    // A value that is read belongs to the caller and is freed with the memory module's own
    // function.
    RZ_Mem_Free(value);
    EXPECT_EQ(cls->getVar(lib, reinterpret_cast<const RZ_Ucs2*>(u"y"), &value), RZ_STAT_FAILURE);
    // The variable still held the freed pointer of the first read. A failed read must overwrite it
    // with null, so that it cannot be freed a second time.
    EXPECT_EQ(value, nullptr);
    // This go is replaced by the next one: a page keeps one pending go, and only next.html is
    // requested in the end.
    EXPECT_EQ(cls->go(lib, reinterpret_cast<const RZ_Ucs2*>(u"first.html"), nullptr, nullptr), RZ_STAT_SUCCESS);
    RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(nullptr, 0, 0);
    EXPECT_EQ(cls->go(lib, reinterpret_cast<const RZ_Ucs2*>(u"next.html"), reinterpret_cast<const RZ_Ucs2*>(u"p"),
                      &header->super.core),
              RZ_STAT_SUCCESS);
    // Deleted while the go is still pending, so the page must not depend on the caller's reference
    // to the header.
    RZ_Object_Delete(header);
    EXPECT_EQ(cls->refresh(lib), RZ_STAT_SUCCESS);
    // A go is only noted while the script runs, and the refresh does not start it either.
    EXPECT_TRUE(xt::Requests(page.root()).empty());
    // Ending the script removes it from the page and starts the pending go, which is why the
    // request is checked after this call.
    EXPECT_EQ(spt::Finish(script->scriptProxy), RZ_STAT_SUCCESS);
    // The script is gone, the later go starts from the page.
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&page.handler()->super.composite, RZ_XHTML_ScriptKey()), nullptr);
    EXPECT_EQ(RZ_HED_AppServices_Calls(),
              (std::vector<std::string>{"16", "17 http://example.test/dir/script.wmlsc#f()"}));
    EXPECT_EQ(xt::Requests(page.root()), (std::vector<std::string>{"http://example.test/dir/next.html 5 script"}));
    // Both pending fields must be empty after the start, or the end of a later script would start
    // the same go again.
    EXPECT_EQ(page.handler()->pendingGoUrl, nullptr);
    EXPECT_EQ(page.handler()->pendingGoHeader, nullptr);
    xt::DropRequests(page.root());
    // Links work again; new context clears the variables.
    active = xt::ActiveBoxes(page.Tree());
    EXPECT_EQ(xt::SendEvent(active[1], &activate.event), 1);
    EXPECT_EQ(RZ_HED_AppServices_Calls().back(), "33 555");
    // Clears the variables, so that x, which was readable above, is now reported as missing.
    EXPECT_EQ(cls->newContext(lib), RZ_STAT_SUCCESS);
    EXPECT_EQ(cls->getVar(lib, reinterpret_cast<const RZ_Ucs2*>(u"x"), &value), RZ_STAT_FAILURE);
}

TEST_F(Links, APrevAfterTheGoCancelsIt) {
    Page page(kScriptPage);
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    auto active = xt::ActiveBoxes(page.Tree());
    Activate activate;
    ASSERT_EQ(xt::SendEvent(active[0], &activate.event), 1);
    RZ_WmlScript_ContentHandler_t* script = RunScript(page);
    ASSERT_NE(script, nullptr);
    RZ_Object_t* lib = script->wmlBrowserLib;
    const auto* cls = RZ_ClassOf<IWmlBrowserLib_Class_t>(lib);
    EXPECT_EQ(cls->go(lib, reinterpret_cast<const RZ_Ucs2*>(u"next.html"), nullptr, nullptr), RZ_STAT_SUCCESS);
    // Comes after the go and replaces it, so the end of the script finds no pending URL and
    // nothing is requested.
    EXPECT_EQ(cls->prev(lib), RZ_STAT_SUCCESS);
    EXPECT_EQ(spt::Finish(script->scriptProxy), RZ_STAT_SUCCESS);
    EXPECT_TRUE(xt::Requests(page.root()).empty());
    // A go that is still pending when the page goes is freed with it.
    ASSERT_EQ(xt::SendEvent(xt::ActiveBoxes(page.Tree())[0], &activate.event), 1);
    // The first script has ended, so the link starts a new one, and both pointers have to be
    // fetched again.
    script = RunScript(page);
    ASSERT_NE(script, nullptr);
    lib = script->wmlBrowserLib;
    EXPECT_EQ(cls->go(lib, reinterpret_cast<const RZ_Ucs2*>(u"next.html"), nullptr, nullptr), RZ_STAT_SUCCESS);
}

TEST_F(Links, AUserStartedLoadClearsTheVariables) {
    Page first(Html("<p>x</p>"));
    ASSERT_EQ(first.status(), RZ_STAT_SUCCESS);
    RZ_HED_Context_t* context = RZ_XHTML_ContentHandler_GetVariableContext(first.handler());
    ASSERT_EQ(xt::SetVariable(context, u"x", u"1"), RZ_STAT_SUCCESS);
    RZ_Object_t* lib = RZ_Object_QuerySecondary(first.handler(), &IWmlBrowserLib_Class);
    ASSERT_NE(lib, nullptr);
    RZ_Ucs2* value = nullptr;
    EXPECT_EQ(RZ_ClassOf<IWmlBrowserLib_Class_t>(lib)->getVar(lib, reinterpret_cast<const RZ_Ucs2*>(u"x"), &value),
              RZ_STAT_SUCCESS);
    RZ_Mem_Free(value);
    // Borrowed from the history entry and used for both handlers below, so the reason is the only
    // thing that changes between them.
    RZ_HED_UrlRequest_t* request = xt::CurrentEntry(first.root())->urlRequest;
    // Making a handler is enough to trigger the decision about the variables; it is neither
    // attached to the root nor loaded. With the request's first reason the variable stays.
    RZ_XHTML_ContentHandler_t* other = RZ_XHTML_ContentHandler_New(&first.root()->super, request);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(xt::VariableOf(context, u"x"), "1");
    RZ_Object_Delete(other);
    // With this reason the next handler counts as the start of a load by the user, and its
    // construction clears x.
    RZ_HED_UrlRequest_SetReason(request, RZ_HED_REASON_USER);
    other = RZ_XHTML_ContentHandler_New(&first.root()->super, request);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(xt::VariableOf(context, u"x"), "<null>");
    RZ_Object_Delete(other);
}

TEST_F(Links, APageThatALinkReturnsReplacesThePage) {
    Page page(Html(R"(<p><a href="next.html">next</a></p>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    Activate activate;
    ASSERT_EQ(xt::SendEvent(xt::ActiveBoxes(page.Tree())[0], &activate.event), 1);
    const std::vector<ht::LoaderLoad> loads = ht::Running(page.root()->loader);
    ASSERT_EQ(loads.size(), 1u);
    ht::LoaderAnswer answer;
    answer.body = Html("<p>the next page</p>");
    answer.contentType = 0x02;
    answer.contentTypeText = "text/html; charset=utf-8";
    // Kept for comparing addresses only: once the answer replaces the page, this node must not be
    // dereferenced.
    RZ_HED_DocumentNode_t* before = page.root()->childNode;
    ASSERT_EQ(ht::Answer(page.root()->loader, loads.front().transactionId, answer), RZ_STAT_SUCCESS);
    ASSERT_NE(page.root()->childNode, nullptr);
    EXPECT_NE(page.root()->childNode, before);
    EXPECT_TRUE(RZ_Object_IsInstanceOf(page.root()->childNode, &RZ_XHTML_ContentHandler_Class));
    EXPECT_EQ(xt::HistorySize(page.root()), 2u);
    // The root now holds another handler than the one the page was made with, so the page has to
    // take it over before its content is dumped.
    page.Adopt();
    EXPECT_NE(page.Dump().find("the next page"), std::string::npos);
}

// ---- What the user sees ----

// The shell's part in showing a fragment: the view's origin moves down so
// that the top of the box whose anchor-id is the fragment is the top of the
// display area.
RZ_MVC_View_t* g_shownIn = nullptr;
// The callback's arguments do not name a view, so the view comes from the global that the fixture
// sets. Without a view or a matching box it answers not found, as the recording listener does for
// an unknown id.
RZ_Status_t ScrollToFragment(RZ_Object_t*, RZ_LMgr_Box_t* tree, RZ_Text_Abstract_t* fragment) {
    RZ_LMgr_Box_t* box = xt::BoxWithId(tree, xt::TextOf(fragment));
    if (!box || !g_shownIn) return RZ_STAT_NOT_FOUND;
    RZ_GDI_DC* dc = g_shownIn->deviceContext;
    // Only the vertical position changes; the horizontal one is read back from the device context
    // and kept.
    const RZ_GDI_Point_t origin{RZ_GDI_DeviceContext_GetOrigin(dc)->x, box->frame.y};
    return RZ_GDI_DeviceContext_SetOrigin(dc, &origin);
}

// Adds a view on the test display, so that what the user sees can be compared as pixels.
class LinkFrames : public Links {
protected:
    void SetUp() override {
        Links::SetUp();
        ASSERT_TRUE(lt::FramesStart());
        // Taken a second time, because starting the display allocates what stays until it is
        // stopped. The view is made after it and must be gone again at the end.
        TakeBaseline();
        view_ = xt::NewView();
        ASSERT_NE(view_, nullptr);
        g_shownIn = view_;
    }
    // Undoes the setup in reverse order: the global is cleared before its view is deleted, and the
    // view goes before the display stops.
    void TearDown() override {
        g_shownIn = nullptr;
        // Null when an assertion ended the setup early, since the teardown runs even then.
        if (view_) RZ_Object_Delete(view_);
        xt::ForgetView();
        lt::FramesStop();
        Links::TearDown();
    }
    // The page's tree formatted in the view and one screen rendered at the
    // view's origin.
    void Show(Page& page) {
        RZ_LMgr_Box_t* tree = page.Tree();
        // A failed assertion leaves this helper only; the calling test goes on.
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(RZ_MVC_View_SetBoxTree(view_, tree), RZ_STAT_SUCCESS);
        // Drops the record of what was drawn before, so that the whole tree is painted again.
        RZ_LMgr_RootBox_ClearRenderedBoxes(view_->rootBox);
        ASSERT_EQ(RZ_MVC_View_Draw(view_), RZ_STAT_SUCCESS);
    }
    // Returns a copy of the pixels, so a frame can still be compared after the display has been
    // drawn over.
    std::vector<std::uint8_t> Screen() const { return {gdi_lcd_disp.pixels, gdi_lcd_disp.pixels + GDI_LCD_BYTES}; }
    RZ_MVC_View_t* view_ = nullptr;
};

TEST_F(LinkFrames, TheLinkToAPartScrollsItToTheTopAndBackShowsThePageAgain) {
    Page page(xt::ReadFile("pages/links.html"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    // The class and the listener are static so that they live at least as long as the root that
    // points to them.
    static const RZ_HED_IDocumentListener_Class_t kFragments = xt::ListenerClass(ScrollToFragment);
    static RZ_Object_t fragments{RZ_Class(&kFragments)};
    page.root()->documentListener = &fragments;
    Show(page);
    EXPECT_TRUE(golden::MatchesGolden("links_before", gdi_lcd_disp));
    const auto before = Screen();
    // Copied by value, because the pointer would show the changed origin after the scroll.
    const RZ_GDI_Point_t home = *RZ_GDI_DeviceContext_GetOrigin(view_->deviceContext);
    // The user follows the first link.
    const auto active = xt::ActiveBoxes(page.Tree());
    ASSERT_EQ(active.size(), 3u);
    Activate activate;
    ASSERT_EQ(xt::SendEvent(active[0], &activate.event), 1);
    EXPECT_TRUE(xt::Requests(page.root()).empty());
    EXPECT_EQ(xt::HistorySize(page.root()), 2u);
    RZ_LMgr_Box_t* part = xt::BoxWithId(page.Tree(), "b");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetOrigin(view_->deviceContext)->y, part->frame.y);
    // The part must start below the first origin; otherwise the check above would hold without any
    // scrolling.
    EXPECT_GT(part->frame.y, home.y);
    // Draws without Show, because setting the tree anew would take the origin home and undo the
    // scroll.
    RZ_LMgr_RootBox_ClearRenderedBoxes(view_->rootBox);
    ASSERT_EQ(RZ_MVC_View_Draw(view_), RZ_STAT_SUCCESS);
    EXPECT_TRUE(golden::MatchesGolden("links_part_b", gdi_lcd_disp));
    EXPECT_FALSE(Screen() == before);
    // Back: the entry of page.html is loaded again and shown from its top.
    ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(page.root(), RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    EXPECT_EQ(xt::Requests(page.root()), (std::vector<std::string>{"http://example.test/dir/page.html 2"}));
    xt::DropRequests(page.root());
    // The view lets go of the old tree before the page is shown again and its boxes are replaced.
    RZ_MVC_View_SetBoxTree(view_, nullptr);
    // The load requested by Back was dropped, so this takes the place of its answer.
    ASSERT_EQ(page.Reshow(), RZ_STAT_SUCCESS);
    Show(page);  // from the top: the view's origin goes home
    EXPECT_EQ(RZ_GDI_DeviceContext_GetOrigin(view_->deviceContext)->y, home.y);
    EXPECT_TRUE(golden::MatchesGolden("links_back", gdi_lcd_disp));
    // Compares with the first frame of this run directly, in addition to the golden picture.
    EXPECT_TRUE(Screen() == before);
    // The page is destroyed at the end of this function, but the view lives until the teardown, so
    // it must not keep the page's tree.
    RZ_MVC_View_SetBoxTree(view_, nullptr);
    page.root()->documentListener = nullptr;
}

}  // namespace
