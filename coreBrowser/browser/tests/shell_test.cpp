// The phone shell over the real document root on the UI task of the
// browser's runtime harness: loads answered by the tests' loader client,
// the browser panel's commands and the browser application's events seen
// by recording phone objects, the services' error and load-progress parts
// by a table of the test's own; and the URL normalisation as a table of
// cases.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "SimBrowserManager.h"
#include "rz_wae.h"
#include "browser_test_support.h"
#include "hed_test_support.h"
#include "host_bridge_fake.h"
#include "phone_recorder.h"
#include "os_mem.h"
#include "rz_browser_appservices.h"
#include "rz_hed_contenthandler.h"
#include "rz_lmgr_box.h"
#include "rz_mvc_ujxshell.h"
#include "rz_mvc_ujxview.h"
#include "rz_mvc_view.h"
#include "rz_wml1x_contenthandler.h"
#include "rz_wml1x_display.h"
#include "rz_wml_decoder.h"
#include "runtime_harness.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "test_loader_client.h"

namespace shell_test {

namespace {

using bt::P;
using bt::S;
using bt::U;

// ---- URL normalisation ----

class ShellUrls : public bt::BrowserLeakTest {};

TEST_F(ShellUrls, NormalisationTrimsEscapesWithTheQuerySetAndAddsHttp) {
    struct Case {
        const char* typed;
        const char* loaded;
    };
    const Case cases[] = {
        {"  example.com/a b  ", "http://example.com/a%20b"},
        {"\t\r\nexample.com\n", "http://example.com"},
        {"http://h/s?q=a%26b", "http://h/s?q=a%26b"},  // an escape stays
        {"127.0.0.1:8080/page.html", "http://127.0.0.1:8080/page.html"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {"http://h/\xC3\xA9", "http://h/\xC3\xA9"},  // left to the loader client's UTF-8 escapes
        {"http://h/{x}|y", "http://h/%7Bx%7D%7Cy"},
        {"HTTPS://h/", "HTTPS://h/"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"file:///tmp/a.html", "file:///tmp/a.html"},
        {"wtai://wp/mc;123", "wtai://wp/mc;123"},
    };
    for (const Case& c : cases) {
        RZ_Text_Abstract_t* typed = ht::NewText(c.typed);
        RZ_Text_Abstract_t* loaded = RZ_MVC_Shell_NormalizeUrl(typed);
        EXPECT_EQ(loaded ? ht::Text(loaded) : "<none>", c.loaded) << c.typed;
        if (loaded) RZ_Object_Delete(loaded);
        RZ_Object_Delete(typed);
    }
    EXPECT_EQ(RZ_MVC_Shell_NormalizeUrl(nullptr), nullptr);
}

// ---- On the UI task ----

// The services the shell reads, recorded.
std::vector<std::string> g_services;
std::string Url(const RZ_Ucs2* url) { return url ? S(url) : "<none>"; }
RZ_Status_t ErrorNote(void*, RZ_Uint32 status, RZ_Word, RZ_Browser_DialogCallback_f) {
    g_services.push_back("error " + std::to_string(status));
    return RZ_STAT_SUCCESS;
}
RZ_Status_t HttpErrorNote(void*, RZ_Uint32 status, const RZ_Ucs2* url, RZ_Word, RZ_Browser_DialogCallback_f) {
    g_services.push_back("http " + std::to_string(status & 0xFFFF) + " " + Url(url));
    return RZ_STAT_SUCCESS;
}
int g_appContext = 0;
RZ_Status_t LoadStarted(void* context, const RZ_Ucs2* url) {
    EXPECT_EQ(context, &g_appContext);
    g_services.push_back("started " + Url(url));
    return RZ_STAT_SUCCESS;
}
RZ_Status_t LoadStopped(void* context, const RZ_Ucs2* url) {
    EXPECT_EQ(context, &g_appContext);
    g_services.push_back("stopped " + Url(url));
    return RZ_STAT_SUCCESS;
}
RZ_Browser_AppServices_t MakeServices() {
    RZ_Browser_AppServices_t services{};
    services.errorApi = {ErrorNote, HttpErrorNote};
    services.loadProgressApi = {LoadStarted, LoadStopped};
    services.engine = &RZ_HED_RecordingAppServices;
    return services;
}
const RZ_Browser_AppServices_t kServices = MakeServices();

RZ_Wae_Context_t* g_wae = nullptr;

struct Scene {
    RZ_MVC_UJXShell_t* shell = nullptr;
    ht::TestLoaderClient* client = nullptr;
    std::unique_ptr<FakeHostBridge> bridge;
    RZ_HED_DocumentRoot_t* root() const { return shell->super.documentRoot; }
    RZ_Object_t* listener() { return &shell->super.documentListener; }
    const RZ_HED_IDocumentListener_Class_t* ops() {
        return RZ_ClassOf<RZ_HED_IDocumentListener_Class_t>(listener());
    }
};

bool Begin(Scene& scene) {
    bat::InstallRecorders();
    g_services.clear();
    scene.bridge = std::make_unique<FakeHostBridge>();
    SimBrowserManagerGet()->ResetForTest();
    SimBrowserManagerGet()->AddBrowser(0);
    g_wae = RZ_Wae_New();
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, g_wae);
    scene.shell = RZ_MVC_UJXShell_New(0, &RZ_Browser_MimeTable, &kServices, &g_appContext);
    if (!scene.shell) return false;
    scene.client = ht::UseTestLoaderClient(scene.root()->loader);
    return scene.client != nullptr;
}

void End(Scene& scene) {
    if (scene.shell) RZ_Object_Delete(scene.shell);
    scene.shell = nullptr;
    bat::RemoveRecorders();
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
    RZ_Wae_Delete(g_wae);
    g_wae = nullptr;
    SimBrowserManagerGet()->ResetForTest();
    scene.bridge.reset();
}

ht::LoaderAnswer Page(const std::string& body) {
    ht::LoaderAnswer answer;
    answer.body = "<html><head><title>T</title></head><body>" + body + "</body></html>";
    answer.contentType = 0x02;
    answer.contentTypeText = "text/html; charset=utf-8";
    return answer;
}

// The client's last load, answered; then the UI task runs until the target
// of the load manager hears how the load ended.
bool AnswerLast(Scene& scene, const ht::LoaderAnswer& answer, std::uint16_t target) {
    if (scene.client->loads->empty()) return false;
    const std::size_t before = bat::SentTo(target).size();
    if (ht::AnswerClientLoad(scene.client, scene.client->loads->back().clientId, answer) != RZ_STAT_SUCCESS)
        return false;
    return brt::pump_until([&] { return bat::SentTo(target).size() > before; });
}

// Panel commands 0x8464: the box each held (0: cleared).
std::vector<std::uintptr_t> RootBoxes() {
    std::vector<std::uintptr_t> out;
    for (const bat::Sent& s : bat::SentTo(RZ_BROWSER_OBJECT_PANEL))
        if (s.id == 0x7225 && s.a1 == RZ_BROWSER_PANEL_SET_ROOT_BOX) out.push_back(s.rootBox);
    return out;
}
std::size_t Commands(std::uintptr_t command) {
    std::size_t n = 0;
    for (const bat::Sent& s : bat::SentTo(RZ_BROWSER_OBJECT_PANEL))
        if (s.id == 0x7225 && s.a1 == command) ++n;
    return n;
}
std::vector<std::uint16_t> AppEvents() {
    std::vector<std::uint16_t> out;
    for (const bat::Sent& s : bat::SentTo(RZ_BROWSER_OBJECT_APPLICATION)) out.push_back(s.id);
    return out;
}


constexpr std::uint16_t kRequesterRecorder = 0x66;

RZ_Object_t* Manager(RZ_Word word) {
    return RZ_Browser_LoadMgr_Listener(RZ_Browser_LoadMgr_New(bat::RecorderOf(kRequesterRecorder), word));
}

// A top-level load from typing to the page on the panel: the URL repaired,
// the load manager's one report, the redisplay (cleared, then laid out),
// the title, the light after loading, the load progress; then a second
// load replacing a running one, and a failed load while a page is shown.
void LoadsScenario() {

    Scene scene;
    ASSERT_TRUE(Begin(scene));
    EXPECT_EQ(g_wae->evLogApi, &kServices.eventLogApi);
    EXPECT_EQ(g_wae->loadProgApi, &kServices.loadProgressApi);
    RZ_Text_Abstract_t* typed = ht::NewText(" 127.0.0.1:8080/a b?q=a%26b ");
    EXPECT_EQ(RZ_MVC_Shell_LoadUrl(&scene.shell->super, typed, Manager(0x1234)), RZ_STAT_SUCCESS);
    RZ_Object_Delete(typed);
    ASSERT_EQ(scene.client->loads->size(), 1u);
    EXPECT_EQ(scene.client->loads->back().url, "http://127.0.0.1:8080/a%20b?q=a%26b");
    EXPECT_EQ(scene.client->loads->back().reason, 1);

    ASSERT_TRUE(AnswerLast(scene, Page("<p>one</p>"), kRequesterRecorder));
    std::vector<bat::Sent> told = bat::SentTo(kRequesterRecorder);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].id, 0x4314);
    EXPECT_EQ(told[0].a1, 1u);
    EXPECT_EQ(told[0].a2, 0x1234u);
    EXPECT_EQ(told[0].a3, 0u);
    // Laid out once the posted redisplay has run.
    EXPECT_TRUE(brt::pump_until([&] { return scene.shell->super.pendingChanges == 0 && Commands(0x8467) > 0; }));
    const std::vector<std::uintptr_t> boxes = RootBoxes();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes.front(), 0u);
    EXPECT_NE(boxes.back(), 0u);
    EXPECT_EQ(S(scene.shell->title), "T");
    // Loading stopped: the display light.
    EXPECT_TRUE(brt::pump_until([] {
        for (std::uint16_t id : AppEvents())
            if (id == RZ_BROWSER_APP_LIGHT) return true;
        return false;
    }));
    ASSERT_GE(g_services.size(), 2u);
    EXPECT_EQ(g_services.front().rfind("started", 0), 0u) << g_services.front();
    EXPECT_EQ(g_services.back(), "stopped http://127.0.0.1:8080/a%20b?q=a%26b");
    EXPECT_EQ(AppEvents(), (std::vector<std::uint16_t>{RZ_BROWSER_APP_LIGHT}));  // no close

    // A load started while another runs: the earlier listener hears 0 first.
    bat::SentEvents().clear();
    RZ_Text_Abstract_t* second = ht::NewText("http://h/2");
    RZ_Text_Abstract_t* third = ht::NewText("http://h/3");
    EXPECT_EQ(RZ_MVC_Shell_LoadUrl(&scene.shell->super, second, Manager(2)), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_MVC_Shell_LoadUrl(&scene.shell->super, third, Manager(3)), RZ_STAT_SUCCESS);
    RZ_Object_Delete(second);
    RZ_Object_Delete(third);
    told = bat::SentTo(kRequesterRecorder);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].a1, 0u);
    EXPECT_EQ(told[0].a2, 2u);

    // The third fails while the first page is shown: the browser stays open
    // and the page is shown again.
    RZ_HED_DocumentNode_t* shown = scene.root()->childNode;
    ht::LoaderAnswer failed;
    failed.loadStatus = 0x80000000u | 11;
    failed.noBody = true;
    ASSERT_TRUE(AnswerLast(scene, failed, kRequesterRecorder));
    told = bat::SentTo(kRequesterRecorder);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].a1, 0u);
    EXPECT_EQ(told[1].a2, 3u);
    EXPECT_EQ(scene.root()->childNode, shown);
    for (std::uint16_t id : AppEvents()) EXPECT_NE(id, RZ_BROWSER_APP_CLOSE);
    End(scene);
}

TEST(BrowserShell, LoadsRepairTheUrlReportOnceAndRedisplay) { EXPECT_EQ(brt::run(LoadsScenario), 0); }

// Document-root notifications straight to the shell's listener: three
// changes clear once and lay out once; LoadComplete(1, 205) is a success
// that still restores the page before; errors reach the services' error
// API (39 and 205 silent); a fragment no box carries gives 20; cookies,
// focus, element activation and a second view.
void NotificationsScenario() {
    Scene scene;
    ASSERT_TRUE(Begin(scene));
    RZ_MVC_Shell_t* shell = &scene.shell->super;
    RZ_Text_Abstract_t* url = ht::NewText("http://h/a");
    ASSERT_EQ(RZ_MVC_Shell_LoadUrl(shell, url, Manager(1)), RZ_STAT_SUCCESS);
    ASSERT_TRUE(AnswerLast(scene, Page("<p id=\"here\">a</p>"), kRequesterRecorder));
    RZ_HED_DocumentNode_t* first = scene.root()->childNode;
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(brt::pump_until([&] { return shell->pendingChanges == 0 && scene.root()->loading == 0; }));

    // Three changes in a row.
    bat::SentEvents().clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.ops()->documentChanged(scene.listener(), scene.root()), RZ_STAT_SUCCESS);
    EXPECT_EQ(shell->pendingChanges, 3);
    EXPECT_EQ(RootBoxes(), (std::vector<std::uintptr_t>{0}));
    ASSERT_TRUE(brt::pump_until([&] { return shell->pendingChanges == 0; }));
    const std::vector<std::uintptr_t> boxes = RootBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], 0u);
    EXPECT_NE(boxes[1], 0u);
    EXPECT_EQ(Commands(RZ_BROWSER_PANEL_SET_LABEL), 1u);

    // A fragment: the box carrying it is brought into view; an unknown one
    // gives 20 and sends nothing.
    bat::SentEvents().clear();
    auto* tree = reinterpret_cast<RZ_LMgr_Box_t*>(boxes[1]);
    RZ_Text_Abstract_t* here = ht::NewText("here");
    RZ_Text_Abstract_t* nowhere = ht::NewText("nowhere");
    EXPECT_EQ(scene.ops()->showFragment(scene.listener(), tree, nowhere), RZ_STAT_NOT_FOUND);
    EXPECT_EQ(Commands(RZ_BROWSER_PANEL_SHOW_BOX), 0u);
    EXPECT_EQ(scene.ops()->showFragment(scene.listener(), tree, here), RZ_STAT_SUCCESS);
    EXPECT_EQ(Commands(RZ_BROWSER_PANEL_SHOW_BOX), 1u);
    RZ_Object_Delete(here);
    RZ_Object_Delete(nowhere);

    // A second page, then LoadComplete(1, 205): success to the listener,
    // the first page back.
    RZ_Text_Abstract_t* url2 = ht::NewText("http://h/b");
    ASSERT_EQ(RZ_MVC_Shell_LoadUrl(shell, url2, nullptr), RZ_STAT_SUCCESS);
    ht::AnswerClientLoad(scene.client, scene.client->loads->back().clientId, Page("<p>b</p>"));
    ASSERT_TRUE(brt::pump_until([&] { return scene.root()->loading == 0 && shell->pendingChanges == 0; }));
    EXPECT_EQ(shell->prevDocument, first);
    bat::SentEvents().clear();
    shell->loadListener = Manager(205);
    EXPECT_EQ(scene.ops()->loadComplete(scene.listener(), scene.root(), 1, 205), RZ_STAT_SUCCESS);
    const std::vector<bat::Sent> told = bat::SentTo(kRequesterRecorder);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].a1, 1u);
    EXPECT_EQ(told[0].a2, 205u);
    EXPECT_EQ(shell->loadListener, nullptr);
    EXPECT_EQ(scene.root()->childNode, first);
    EXPECT_EQ(shell->prevDocument, nullptr);

    // Errors: what shows and what stays silent.
    g_services.clear();
    const struct {
        RZ_Uint16 errorClass;
        RZ_Uint32 code;
    } errors[] = {{1, 39}, {1, 205}, {1, 11}, {2, 0x80000000u | 404}, {3, 7}};
    for (const auto& e : errors)
        EXPECT_EQ(scene.ops()->reportError(scene.listener(), scene.root(), e.errorClass, e.code, nullptr),
                  RZ_STAT_SUCCESS);
    EXPECT_EQ(g_services, (std::vector<std::string>{"error 11", "http 404 http://h/a"}));

    // Cookies cleared, focus without a text-wrap change, activation on an
    // XHTML page, a second view.
    bat::SentEvents().clear();
    EXPECT_EQ(scene.ops()->cookiesCleared(scene.listener(), 7), RZ_STAT_SUCCESS);
    const std::vector<bat::Sent> app = bat::SentTo(RZ_BROWSER_OBJECT_APPLICATION);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].id, RZ_BROWSER_APP_COOKIES_CLEARED);
    EXPECT_EQ(app[0].a1, 7u);
    EXPECT_EQ(RZ_MVC_Shell_LoseFocus(shell), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_MVC_Shell_GainFocus(shell), RZ_STAT_SUCCESS);
    EXPECT_EQ(Commands(RZ_BROWSER_PANEL_SET_ROOT_BOX), 0u);
    // An XHTML page has no WML elements to activate.
    EXPECT_EQ(RZ_MVC_UJXShell_ActivateElement(shell, 3), RZ_STAT_SUCCESS);
    RZ_MVC_UJXView_t* view = RZ_MVC_UJXView_New(reinterpret_cast<RZ_Word>(&kServices));
    RZ_MVC_UJXView_t* other = RZ_MVC_UJXView_New(reinterpret_cast<RZ_Word>(&kServices));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(RZ_MVC_Shell_SetView(shell, &view->super), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_MVC_Shell_SetView(shell, &other->super), RZ_STAT_ALREADY_INITIALIZED);
    EXPECT_EQ(shell->view, &view->super);
    EXPECT_EQ(view->super.listener, &shell->viewListener);
    EXPECT_EQ(other->super.listener, nullptr);
    RZ_Object_Delete(other);
    // A request loaded as the user does; then the view fails: the failure
    // is reported and the page before comes back.
    RZ_HED_DocumentNode_t* before = scene.root()->childNode;
    RZ_Text_Abstract_t* url3 = ht::NewText("http://h/c");
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url3, 0, nullptr, nullptr, 1, 0);
    RZ_Object_Delete(url3);
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(RZ_MVC_Shell_LoadRequest(shell, request, Manager(4)), RZ_STAT_SUCCESS);
    EXPECT_EQ(scene.client->loads->back().url, "http://h/c");
    ASSERT_TRUE(AnswerLast(scene, Page("<p>c</p>"), kRequesterRecorder));
    ASSERT_TRUE(brt::pump_until([&] { return scene.root()->loading == 0 && shell->pendingChanges == 0; }));
    EXPECT_EQ(shell->prevDocument, before);
    g_services.clear();
    EXPECT_EQ(RZ_MVC_IViewListener_ViewStatus(&shell->viewListener, 179), RZ_STAT_SUCCESS);
    EXPECT_EQ(g_services, (std::vector<std::string>{"error 179"}));
    EXPECT_EQ(scene.root()->childNode, before);
    EXPECT_EQ(shell->prevDocument, nullptr);

    // A WML deck: the element of its link is activated, which shows the
    // second card.
    RZ_Text_Abstract_t* deck = ht::NewText("http://h/deck.wml");
    ASSERT_EQ(RZ_MVC_Shell_LoadUrl(shell, deck, Manager(8)), RZ_STAT_SUCCESS);
    ht::LoaderAnswer wml;
    wml.body = "<wml><card id=\"c1\"><p><a href=\"#c2\">two</a></p></card><card id=\"c2\"><p>two</p></card></wml>";
    wml.contentType = 0x08;
    wml.contentTypeText = "text/vnd.wap.wml";
    ASSERT_TRUE(AnswerLast(scene, wml, kRequesterRecorder));
    RZ_Wml_Interp_t* interp = RZ_Wml1x_GetInterpreter(scene.root()->childNode);
    ASSERT_NE(interp, nullptr);
    const auto cardName = [interp] {
        RZ_Ucs2* name = nullptr;
        RZ_Wml_Decoder_GetCardName(interp->decoder, &name);
        const std::string out = name ? S(name) : "-";
        RZ_Mem_Free(name);
        return out;
    };
    EXPECT_EQ(cardName(), "c1");
    // The link's id: the active box of the card's tree.
    RZ_Int32 linkId = -1;
    std::function<void(RZ_LMgr_Box_t*)> find = [&](RZ_LMgr_Box_t* box) {
        if (!box || linkId >= 0) return;
        if (RZ_LMgr_Box_IsA(box, &RZ_LMgr_ActiveContainerBox_Class))
            RZ_LMgr_Box_GetPropertyValue(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer, &linkId);
        if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return;
        auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
        for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container); ++i)
            find(RZ_LMgr_ContainerBox_GetChild(container, i));
    };
    find(reinterpret_cast<RZ_Wml1x_ContentHandler_t*>(scene.root()->childNode)->super.super.boxTree);
    ASSERT_GE(linkId, 0);
    EXPECT_EQ(RZ_MVC_UJXShell_ActivateElement(shell, linkId), RZ_STAT_SUCCESS);
    EXPECT_EQ(cardName(), "c2");
    RZ_Object_Delete(deck);
    RZ_Object_Delete(url);
    RZ_Object_Delete(url2);
    RZ_Object_Delete(view);
    End(scene);
}

TEST(BrowserShell, NotificationsRedisplayReportAndRestore) { EXPECT_EQ(brt::run(NotificationsScenario), 0); }

// The first load fails: the listener hears 0, the browser application is
// told to close and the root gets 25; without a WAE context the shell is
// not made.
void FirstLoadScenario() {
    Scene scene;
    ASSERT_TRUE(Begin(scene));
    RZ_MVC_Shell_t* shell = &scene.shell->super;
    RZ_Text_Abstract_t* url = ht::NewText("http://h/first");
    ASSERT_EQ(RZ_MVC_Shell_LoadUrl(shell, url, Manager(9)), RZ_STAT_SUCCESS);
    RZ_Object_Delete(url);
    EXPECT_EQ(scene.ops()->loadComplete(scene.listener(), scene.root(), 1, 11), RZ_STAT_BROWSER_CLOSED);
    const std::vector<bat::Sent> told = bat::SentTo(kRequesterRecorder);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].a1, 0u);
    EXPECT_EQ(AppEvents(), (std::vector<std::uint16_t>{RZ_BROWSER_APP_CLOSE}));

    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
    EXPECT_EQ(RZ_MVC_UJXShell_New(0, &RZ_Browser_MimeTable, &kServices, &g_appContext), nullptr);
    EXPECT_EQ(RZ_MVC_UJXShell_InstallErrorApi(nullptr, &RZ_Browser_AppServicesTable), RZ_STAT_FAILURE);
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, g_wae);
    EXPECT_EQ(RZ_MVC_UJXShell_InstallErrorApi(nullptr, &RZ_Browser_AppServicesTable), RZ_STAT_SUCCESS);
    EXPECT_EQ(g_wae->errorApi, &RZ_Browser_AppServicesTable.errorApi);
    End(scene);
}

TEST(BrowserShell, AFailedFirstLoadClosesTheBrowser) { EXPECT_EQ(brt::run(FirstLoadScenario), 0); }

// A first load that fails through the loader while the browser
// application deletes the shell (and with it the document root and the
// loader) as soon as it is told to close: nothing is touched after.
RZ_MVC_UJXShell_t* g_closing = nullptr;
OocWord CloseAtOnce(void*, std::uint16_t id, OocWord, OocWord, OocWord) {
    if (id == RZ_BROWSER_APP_CLOSE && g_closing) {
        RZ_Object_Delete(g_closing);
        g_closing = nullptr;
    }
    return 0;
}
const OocEvent kClosingEvents[] = {{OOC_DEFAULT, CloseAtOnce}, {0, nullptr}};
const OocClass kClosingClass = {&kClosingClass, nullptr, kClosingEvents, 1, sizeof(OocObject), "TestApplication"};
OocObject g_closingApp{&kClosingClass};
void* FindClosingApp(std::uint16_t number) { return number == RZ_BROWSER_OBJECT_APPLICATION ? &g_closingApp : nullptr; }

void CloseAtOnceScenario() {
    Scene scene;
    ASSERT_TRUE(Begin(scene));
    RZ_Browser_SetPhoneObjectFinderForTest(FindClosingApp);
    g_closing = scene.shell;
    scene.shell = nullptr;
    RZ_Text_Abstract_t* url = ht::NewText("http://h/first");
    ASSERT_EQ(RZ_MVC_Shell_LoadUrl(&g_closing->super, url, nullptr), RZ_STAT_SUCCESS);
    RZ_Object_Delete(url);
    ht::LoaderAnswer failed;
    failed.loadStatus = 0x80000000u | 11;
    failed.noBody = true;
    ASSERT_EQ(ht::AnswerClientLoad(scene.client, scene.client->loads->back().clientId, failed), RZ_STAT_SUCCESS);
    EXPECT_TRUE(brt::pump_until([] { return g_closing == nullptr; }));
    // What the task still has queued runs on.
    int rounds = 0;
    brt::pump_until([&] { return ++rounds > 5; });
    End(scene);
}

TEST(BrowserShell, AnApplicationClosingAtOnceAfterAFailedFirstLoad) { EXPECT_EQ(brt::run(CloseAtOnceScenario), 0); }

// Redisplays still queued when their shell is deleted (the browser closed
// and opened again at once) are dropped: the next shell's count of pending
// redisplays stays its own, and nothing touches the shell that went.
void DeletedShellsRedisplaysScenario() {
    Scene scene;
    ASSERT_TRUE(Begin(scene));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(scene.ops()->documentChanged(scene.listener(), scene.root()), RZ_STAT_SUCCESS);
    EXPECT_EQ(scene.shell->super.pendingChanges, 2);
    RZ_Object_Delete(scene.shell);
    scene.shell = RZ_MVC_UJXShell_New(0, &RZ_Browser_MimeTable, &kServices, &g_appContext);
    ASSERT_NE(scene.shell, nullptr);
    EXPECT_EQ(scene.ops()->documentChanged(scene.listener(), scene.root()), RZ_STAT_SUCCESS);
    RZ_MVC_Shell_t* shell = &scene.shell->super;
    EXPECT_EQ(shell->pendingChanges, 1);
    // The two orphans come first and leave the count alone; the new shell's
    // own redisplay then ends it.
    ASSERT_TRUE(brt::pump_until([&] { return shell->pendingChanges == 0; }));
    int rounds = 0;
    brt::pump_until([&] { return ++rounds > 3; });
    End(scene);
}

// Redisplays still queued when the last shell is deleted reach nobody (the
// dispatcher is off): each is deleted with its record as it comes out of
// the queue, so nothing of them stays behind.
void LastShellsRedisplaysScenario() {
    Scene scene;
    ASSERT_TRUE(Begin(scene));
    // The first redisplay lays down what a shell keeps; the later ones only post.
    EXPECT_EQ(scene.ops()->documentChanged(scene.listener(), scene.root()), RZ_STAT_SUCCESS);
    std::set<const void*> before;
    for (const os_live_block& b : os_live_blocks_for_test()) before.insert(b.p);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.ops()->documentChanged(scene.listener(), scene.root()), RZ_STAT_SUCCESS);
    std::set<const void*> posted;
    for (const os_live_block& b : os_live_blocks_for_test())
        if (!before.count(b.p)) posted.insert(b.p);
    EXPECT_FALSE(posted.empty()) << "the posted redisplays are blocks of their own";
    RZ_Object_Delete(scene.shell);
    scene.shell = nullptr;
    const auto left = [&] {
        unsigned n = 0;
        for (const os_live_block& b : os_live_blocks_for_test()) n += posted.count(b.p) ? 1u : 0u;
        return n;
    };
    EXPECT_TRUE(brt::pump_until([&] { return left() == 0; })) << left() << " blocks of the dropped redisplays in use";
    End(scene);
}

TEST(BrowserShell, RedisplaysQueuedWhenTheLastShellGoesAreFreed) {
    EXPECT_EQ(brt::run(LastShellsRedisplaysScenario), 0);
}

TEST(BrowserShell, RedisplaysQueuedForADeletedShellAreDropped) {
    EXPECT_EQ(brt::run(DeletedShellsRedisplaysScenario), 0);
}

}  // namespace

}  // namespace shell_test
