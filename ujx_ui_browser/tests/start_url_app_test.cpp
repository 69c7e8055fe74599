// The start-URL application on a running UI task: test objects in the
// places of the browser application (object 0x56, recording its load
// requests), the widget interface (object 0x59, recording notes and the
// address editor) and a scripted time server (object 0x1D of resource
// 0x19) that the real date and time delegate reads; the test caller as the
// requester; the Java launcher and WAP settings stand-ins scripted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "java_launcher_deleg.h"
#include "java_wait_note.h"
#include "SimDevice.h"
#include "wapsett_test_store.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "edit_app.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "os.h"
#include "panel.h"
#include "panel_server.h"
#include "rtc_deleg_test_clock.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "start_url_app.h"
#include "text.h"
#include "time_msg.h"
#include "wgt_java.h"
#include "zn.h"

namespace start_url_app_test {

namespace {

using namespace dialog_test;

constexpr std::uint16_t kLoadUrl = 0x4211;
constexpr std::uint16_t kCloseMenu = 0x9850;
// The time server's object number, whose fixed name is resource 0x19.
constexpr int kTimeServer = 0x1D;

std::string Narrow(const RZ_Ucs2* s) {
    std::string out;
    for (; s && *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
    return out;
}
std::u16string Wide(const RZ_Ucs2* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// ---- Test objects in the UI task ----

struct Load {
    std::u16string url;
    OocWord listener, word;
};
struct Request {
    std::uint16_t event;
    OocWord a1, a2;
    std::u16string editorText;
    RZWidgetIF_EditorRecord editor{};
};
std::vector<Load> g_loads;
std::vector<Request> g_dialogs;

OocWord BrowserLoad(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_loads.push_back({Wide(ooc_as<const RZ_Ucs2>(a1)), a2, a3});
    return 1;
}
OocWord WidgetRequest(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    Request r{id, a1, a2, {}, {}};
    if (id == RZWIDGETIF_EDITOR && a1) {
        r.editor = *ooc_as<RZWidgetIF_EditorRecord>(a1);
        r.editorText = Wide(r.editor.buffer);
    }
    g_dialogs.push_back(r);
    return 0;
}
const OocEvent kBrowserEvents[] = {{kLoadUrl, BrowserLoad}, {0, nullptr}};
const OocClass kBrowserClass = {&kBrowserClass, &ConnLayer_Class, kBrowserEvents, 1, sizeof(ConnLayer), "TestBrowser"};
const OocEvent kWidgetEvents[] = {{RZWIDGETIF_NOTE, WidgetRequest}, {RZWIDGETIF_EDITOR, WidgetRequest}, {0, nullptr}};
const OocClass kWidgetClass = {&kWidgetClass, &ConnLayer_Class, kWidgetEvents, 2, sizeof(ConnLayer), "TestWidgetIF"};
ConnLayer g_browser, g_widget;
// The time sets the application sent.
std::vector<rtc_test_clock::Bytes> Sets() { return rtc_test_clock::Received(TIME_SET_REQ); }

StartUrlApp* App() { return StartUrlApp_Instance(); }

// With `widgetInterface` the real widget interface takes object 0x59.
void Start(bool widgetInterface = false) {
    g_loads.clear();
    g_dialogs.clear();
    // A fresh settings store; the active set (0) without a home page.
    ASSERT_TRUE(wapsett_test_store_anew());
    ASSERT_EQ(WapSett_WriteString(WapSett_StringId(0, 0), "", WAPSETT_MAX_HOME_PAGE), WAPSETT_OK);
    rtc_test_clock::Reset();
    // The time server's object is routed to the UI task, where the test's
    // stands in its place.
    static std::uint8_t routes[0x140];
    for (std::uint16_t o = 0; o < sizeof routes; ++o) routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    InUi([widgetInterface] {
        routes[kTimeServer] = static_cast<std::uint8_t>(os_running_task_get());
        zn_object_table_use(routes, sizeof routes);
        for (auto [object, cls, number, resource] :
             {std::tuple{&g_browser, &kBrowserClass, 0x56, 0}, std::tuple{&g_widget, &kWidgetClass, 0x59, 0}}) {
            if (widgetInterface && object == &g_widget) {
                RZWidgetIF_Create(RZWIDGETIF_OBJECT);
                continue;
            }
            *object = ConnLayer{cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
            ASSERT_NE(CM_ComMgr_Register(object, static_cast<std::uint16_t>(number),
                                         static_cast<std::uint8_t>(resource)),
                      0);
            CM_ComMgr_SetReady(object);
        }
        rtc_test_clock::Stop();
        rtc_test_clock::Create(kTimeServer);
        // The UI task made it at its start, before the test's objects: made
        // anew.
        if (StartUrlApp* made = StartUrlApp_Instance()) CM_ComMgr_Unregister(made);
        StartUrlApp_Create(START_URL_APP_OBJECT);
    });
    ASSERT_NE(App(), nullptr);
    ClearResults();
}

// A UCS-2 phone block of the text, as the host posts it.
RZ_Ucs2* Block(const std::u16string& text) {
    auto* b = static_cast<RZ_Ucs2*>(os_block_alloc((text.size() + 1) * sizeof(RZ_Ucs2)));
    std::memcpy(b, text.data(), text.size() * sizeof(RZ_Ucs2));
    b[text.size()] = 0;
    return b;
}

void HostUrl(const std::u16string& url) {
    InUi([&] { ooc_send1(App(), START_URL_APP_EVENT_URL, ooc_ptr(Block(url))); });
}

// ---- Cases ----

// At its group's start the phone clock is set from the PC's: one 16-byte
// time set request to resource 0x19; none at creation.
void SetsTheClockAtItsGroupStart() {
    Start();
    EXPECT_TRUE(Sets().empty()) << "the time server may not be there at the UI task's start";
    InUi([] { ooc_send0(App(), CL_START); });
    ASSERT_EQ(Sets().size(), 1u);
    const std::vector<std::uint8_t> m = Sets()[0];
    ASSERT_GE(m.size(), 16u);
    const std::uint8_t head[] = {0, TIME_SET_REQ, 0, 1, TIME_SB_TIME, 12, 1, 3};
    EXPECT_EQ(std::memcmp(m.data(), head, sizeof head), 0);
    std::int32_t t[6] = {};
    SimHostLocalTime(t);
    EXPECT_EQ(m[8] << 8 | m[9], t[0]);
    EXPECT_EQ(m[10], t[1]);
    EXPECT_EQ(m[11], t[2]);
    EXPECT_LT(m[12], 24);
    EXPECT_LT(m[13], 60);
    EXPECT_LT(m[14], 61);
    EXPECT_EQ(m[15], 0);
}

// Host URLs reach the browser application repaired, with the application
// itself as listener and word; no settings or clock check, no note.
void HostUrlsAreRepaired() {
    Start();
    const std::u16string x300(300, u'x');
    const struct {
        std::u16string given, sent;
    } cases[] = {
        {u"example.com/a", u"http://example.com/a"},
        {u"127.0.0.1:8080/page.html", u"http://127.0.0.1:8080/page.html"},
        {u"http://h/s?q=a%26b&r=1", u"http://h/s?q=a%26b&r=1"},
        {u"HTTPS://h/", u"HTTPS://h/"},
        {u"http://h/a b|c", u"http://h/a%20b%7Cc"},
        {u"http://h/caf\u00e9?\u4e2d=1", u"http://h/caf\u00e9?\u4e2d=1"},
        {u"file:///tmp/a.wml", u"file:///tmp/a.wml"},
        // Cut to 255 characters, then "http://" in front, cut again.
        {x300, u"http://" + std::u16string(248, u'x')},
        {u"http://" + x300, u"http://" + std::u16string(248, u'x')},
    };
    const unsigned blocks = LiveBlocks();
    for (const auto& c : cases) {
        g_loads.clear();
        HostUrl(c.given);
        ASSERT_EQ(g_loads.size(), 1u) << Narrow(reinterpret_cast<const RZ_Ucs2*>(c.given.c_str()));
        EXPECT_EQ(g_loads[0].url, c.sent) << Narrow(reinterpret_cast<const RZ_Ucs2*>(c.given.c_str()));
        EXPECT_EQ(g_loads[0].listener, ooc_ptr(App()));
        EXPECT_EQ(g_loads[0].word, ooc_ptr(App()));
        EXPECT_EQ(App()->state, START_URL_IDLE);
        EXPECT_EQ(App()->url, nullptr);
    }
    // A host event without text is dropped.
    g_loads.clear();
    InUi([] { ooc_send1(App(), START_URL_APP_EVENT_URL, 0); });
    EXPECT_TRUE(g_loads.empty());
    EXPECT_EQ(App()->state, START_URL_IDLE);
    EXPECT_TRUE(g_dialogs.empty());
    EXPECT_TRUE(rtc_test_clock::Starts().empty()) << "host URLs pass no clock check";
    EXPECT_EQ(LiveBlocks(), blocks) << "every url block freed";
    // The load's end for a host URL goes to the application itself, which
    // does nothing with it.
    InUi([] { ooc_send(App(), START_URL_APP_LOAD_FINISHED, 1, ooc_ptr(App()), 0); });
    EXPECT_TRUE(Results().empty());
    // The host URLs taken are kept for the tests of a booted phone.
    const auto seen = StartUrlApp_HostUrlsForTest();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().size(), START_URL_MAX);
}

// A URL that does not parse after repair shows the error note; its end
// answers the requester with 0x4313(0).
void InvalidAddressShowsTheErrorNote() {
    Start();
    const unsigned blocks = LiveBlocks();
    // A second '#', and a '%' that starts no escape.
    for (const char16_t* url : {u"http://h/a#b#c", u"http://h/100%zz"}) {
        g_dialogs.clear();
        ClearResults();
        InUi([&] { ooc_send(App(), START_URL_APP_LOAD_URL, ooc_ptr(Caller()), ooc_ptr(Block(url)), 0); });
        EXPECT_TRUE(g_loads.empty());
        ASSERT_EQ(g_dialogs.size(), 1u);
        EXPECT_EQ(g_dialogs[0].event, RZWIDGETIF_NOTE);
        EXPECT_EQ(g_dialogs[0].a1, ooc_ptr(TEXT_ID(START_URL_TEXT_ERROR)));
        EXPECT_EQ(g_dialogs[0].a2, 3u);
        EXPECT_EQ(App()->state, START_URL_ERROR);
        EXPECT_TRUE(Results().empty());
        InUi([] { ooc_send(App(), START_URL_APP_DIALOG_CLOSED, 0, 0, 0); });
        const auto r = Results();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].event, START_URL_APP_DONE);
        EXPECT_EQ(r[0].a1, 0u);
        EXPECT_EQ(App()->state, START_URL_IDLE);
    }
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The load's end goes to the requester as 0x4313 with the success byte.
void LoadEndAnswersTheRequester() {
    Start();
    InUi([] { ooc_send(App(), START_URL_APP_LOAD_URL, ooc_ptr(Caller()), ooc_ptr(Block(u"wap.example")), 0); });
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(g_loads[0].url, u"http://wap.example");
    EXPECT_EQ(g_loads[0].word, ooc_ptr(Caller()));
    EXPECT_TRUE(Results().empty());
    for (OocWord success : {OocWord{1}, OocWord{0}}) {
        ClearResults();
        InUi([&] { ooc_send(App(), START_URL_APP_LOAD_FINISHED, success, ooc_ptr(Caller()), 0); });
        const auto r = Results();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].event, START_URL_APP_DONE);
        EXPECT_EQ(r[0].a1, success);
    }
}

// The home page with the checks: an empty setting shows the error note; a
// set one opens the clock dialog the first time after power-on only.
void HomePageWithChecks() {
    Start();
    InUi([] { ooc_send(App(), START_URL_APP_HOME_PAGE, ooc_ptr(Caller()), 1, 0); });
    ASSERT_EQ(g_dialogs.size(), 1u) << "an empty home page";
    EXPECT_EQ(g_dialogs[0].a1, ooc_ptr(TEXT_ID(START_URL_TEXT_ERROR)));
    EXPECT_TRUE(rtc_test_clock::Starts().empty());
    InUi([] { ooc_send(App(), START_URL_APP_DIALOG_CLOSED, 0, 0, 0); });
    ASSERT_EQ(Events(), (std::vector<std::uint16_t>{START_URL_APP_DONE}));
    EXPECT_EQ(Results()[0].a1, 0u);

    // Set 1 active with its home page.
    ASSERT_EQ(WapSett_SetActiveSet(0, 1), WAPSETT_OK);
    WapSett_WriteString(WapSett_StringId(1, 0), "wap.example/start", WAPSETT_MAX_HOME_PAGE);
    for (int round = 0; round < 2; ++round) {
        g_loads.clear();
        ClearResults();
        InUi([] { ooc_send(App(), START_URL_APP_HOME_PAGE, ooc_ptr(Caller()), 1, 0); });
        ASSERT_EQ(g_loads.size(), 1u) << round;
        EXPECT_EQ(g_loads[0].url, u"http://wap.example/start");
        EXPECT_EQ(g_loads[0].word, ooc_ptr(Caller()));
        const auto asked = rtc_test_clock::Starts();
        ASSERT_EQ(asked.size(), 1u) << "the clock dialog once after power-on";
        EXPECT_EQ(rtc_test_clock::Words(asked[0]), (std::vector<std::uint32_t>{1, 8, 0, 0, 0, 1, 1}));
        EXPECT_EQ(rtc_deleg_live(), 0u) << "with date and time set the delegate answered at once";
        EXPECT_EQ(App()->clockConfirmed, 1);
    }
}

// A refused clock dialog (the clock not set, the delegate's question to
// set it left with the end key) closes the options menu (the requester)
// and answers 0x4313(0); nothing loads.
void RefusedClockFails() {
    Start();
    rtc_test_clock::SetParts(false, false);
    InUi([] { ooc_send(App(), START_URL_APP_LOAD_URL, ooc_ptr(Caller()), ooc_ptr(Block(u"http://a/")), 1); });
    EXPECT_EQ(App()->state, START_URL_CLOCK);
    EXPECT_TRUE(Results().empty()) << "the delegate asks first";
    bool ended = false;
    InUi([&ended] { ended = rtc_test_clock::EndNote(false); });
    ASSERT_TRUE(ended) << "the delegate's question shown";
    EXPECT_TRUE(g_loads.empty());
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{kCloseMenu, START_URL_APP_DONE}));
    EXPECT_EQ(Results().back().a1, 0u);
    EXPECT_EQ(App()->clockConfirmed, 0);
    EXPECT_EQ(App()->url, nullptr);
}

// A request while another waits overwrites it: the earlier url is freed and
// the earlier requester never answered; a late clock answer finds nothing.
void RequestWhileWaitingReplacesTheEarlier() {
    Start();
    rtc_test_clock::Hold(true);
    const unsigned blocks = LiveBlocks();
    InUi([] { ooc_send(App(), START_URL_APP_LOAD_URL, ooc_ptr(Caller()), ooc_ptr(Block(u"http://first/")), 1); });
    EXPECT_EQ(App()->state, START_URL_CLOCK);
    ASSERT_NE(App()->url, nullptr);
    HostUrl(u"http://second/");
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(g_loads[0].url, u"http://second/");
    EXPECT_EQ(App()->state, START_URL_IDLE);
    InUi([] { EXPECT_EQ(rtc_test_clock::AnswerHeld(), 1u); });
    EXPECT_EQ(g_loads.size(), 1u) << "the clock answer after the host URL starts nothing";
    EXPECT_TRUE(Results().empty()) << "the replaced request is not answered";
    EXPECT_EQ(LiveBlocks(), blocks);
}

// Entering an address: the editor starts with "http://" (title 3002, at most
// 255 characters, flags 0x410); cancel answers 0x4313(0), an entry loads.
void EnterAddress() {
    Start();
    const unsigned blocks = LiveBlocks();
    InUi([] { ooc_send(App(), START_URL_APP_ENTER_ADDRESS, ooc_ptr(Caller()), 0, 0); });
    ASSERT_EQ(g_dialogs.size(), 1u);
    const Request editor = g_dialogs[0];
    EXPECT_EQ(editor.event, RZWIDGETIF_EDITOR);
    EXPECT_EQ(editor.a2, RZWIDGETIF_KIND_PROMPT);
    EXPECT_EQ(editor.editorText, u"http://");
    EXPECT_EQ(editor.editor.title, TEXT_ID(START_URL_TEXT_ADDRESS));
    EXPECT_EQ(editor.editor.firstText, nullptr);
    EXPECT_EQ(editor.editor.secondText, nullptr);
    EXPECT_EQ(editor.editor.maxLength, 255);
    EXPECT_EQ(editor.editor.flags, 0x410u);
    EXPECT_EQ(App()->state, START_URL_ENTER);
    // Cancelled: the buffer unchanged comes back with the cancel flag.
    InUi([&] { ooc_send(App(), START_URL_APP_DIALOG_CLOSED, 0, 1, ooc_ptr(editor.editor.buffer)); });
    EXPECT_TRUE(g_loads.empty());
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{START_URL_APP_DONE}));
    EXPECT_EQ(Results()[0].a1, 0u);
    EXPECT_EQ(LiveBlocks(), blocks);

    ClearResults();
    g_dialogs.clear();
    InUi([] { ooc_send(App(), START_URL_APP_ENTER_ADDRESS, ooc_ptr(Caller()), 0, 0); });
    ASSERT_EQ(g_dialogs.size(), 1u);
    RZ_Ucs2* buffer = g_dialogs[0].editor.buffer;
    const char16_t typed[] = u"http://typed.example/a b";
    std::memcpy(buffer, typed, sizeof typed);
    InUi([&] { ooc_send(App(), START_URL_APP_DIALOG_CLOSED, 0, 0, ooc_ptr(buffer)); });
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(g_loads[0].url, u"http://typed.example/a%20b");
    EXPECT_EQ(g_loads[0].word, ooc_ptr(Caller()));
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The host's Java start: the installed suite goes to the Java launcher,
// which shows it in a panel with the Java widget; once the widget reports
// the suite's exit and end the launcher closes its panel and is gone.
std::uint32_t LauncherPanel() {
    void* l = java_launcher_deleg_instance();
    return l ? static_cast<PanelApp*>(l)->handle : 0;
}
void JavaStartGoesToTheLauncher() {
    Start();
    // The launcher's wait note keeps a block from its first use on.
    static void* note = nullptr;
    InUi([] {
        static const JavaWaitNoteRequest r{TEXT_ID(789), nullptr};
        note = java_waitnote_delegApplication_Create(0, App());
        ooc_send1(note, JAVA_WAIT_NOTE_START, ooc_ptr(&r));
    });
    Settle();
    InUi([] { ooc_send0(note, JAVA_WAIT_NOTE_END); });
    ASSERT_TRUE(SettleUntil([] { return !java_waitnote_exists(); }));
    Settle();
    const unsigned blocks = LiveBlocks();
    InUi([] { ooc_send0(App(), START_URL_APP_EVENT_INSTALL); });
    InUi([] { EXPECT_NE(java_launcher_deleg_instance(), nullptr); });
    ASSERT_TRUE(SettleUntil([] { return LauncherPanel() != 0; }));
    InUi([] {
        auto* panel = static_cast<Panel*>(PanelServer_look_up(LauncherPanel()));
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(ooc_class_of(panel->children[0]), &JavaWidget_Class.base);
        CoreWidget_Report(panel->children[0], JAVA_NOTE_EXIT_CODE, 0, 0);
        CoreWidget_Report(panel->children[0], JAVA_NOTE_ENDED, 0, 0);
    });
    EXPECT_TRUE(SettleUntil([] {
        void* l = nullptr;
        InUi([&l] { l = java_launcher_deleg_instance(); });
        return l == nullptr;
    }));
    Settle();
    // The widget's endpoint stays for the Java server's answer to its start,
    // and there is no Java server here.
    EXPECT_EQ(LiveBlocks(), blocks + 1);
}

// Through the widget interface itself: the error note's end and the address
// editor's answers come back through the callback the application
// registers; the editor's record and buffer are the application's to free.
void DialogsThroughTheWidgetInterface() {
    Start(true);
    RZWidgetIF* w = RZWidgetIF_Instance();
    ASSERT_NE(w, nullptr);
    const unsigned blocks = LiveBlocks();
    InUi([] { ooc_send(App(), START_URL_APP_LOAD_URL, ooc_ptr(Caller()), ooc_ptr(Block(u"http://h/a#b#c")), 0); });
    EXPECT_EQ(w->callbackObject, ooc_ptr(App()));
    EXPECT_EQ(w->kind, RZWIDGETIF_KIND_NOTE_3);
    InUi([w] { ooc_send(w, PANELAPP_NOTIFIED, 65, 0, 0); });
    ASSERT_EQ(Events(), (std::vector<std::uint16_t>{START_URL_APP_DONE}));
    EXPECT_EQ(Results()[0].a1, 0u);
    EXPECT_EQ(App()->state, START_URL_IDLE);
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);

    const struct {
        const char* what;
        std::uint16_t event;
        OocWord answer;
        const char16_t* typed;
        bool loads;
    } answers[] = {
        {"cancel", EDIT_DELEG_ENDED, 1, u"ignored.example", false},
        {"an entry", EDIT_DELEG_OPTION, 0, u"typed.example/a b", true},
        {"the editor's \"OK\"", EDIT_DELEG_ENDED, 2, u"typed.example/a b", true},
    };
    // The first editor leaves what the editor keeps for the system's life
    // (the text library's two result buffers: its input method reads its
    // key texts and labels through both); every later one leaves nothing.
    unsigned editorBlocks = 0;
    for (const auto& c : answers) {
        ClearResults();
        g_loads.clear();
        InUi([] { ooc_send(App(), START_URL_APP_ENTER_ADDRESS, ooc_ptr(Caller()), 0, 0); });
        ASSERT_TRUE(SettleUntil([w] { return w->editDelegate && DialogFrame_LiveCount() == 1; })) << c.what;
        auto* edit = static_cast<EditDelegStart*>(w->editRequest);
        ASSERT_NE(edit, nullptr) << c.what;
        EXPECT_EQ(Wide(edit->text), u"http://") << c.what;
        std::memcpy(edit->text, c.typed, (std::char_traits<char16_t>::length(c.typed) + 1) * sizeof(char16_t));
        InUi([&] { ooc_send(w, c.event, c.answer, 0, 0); });
        ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << c.what;
        if (c.loads) {
            ASSERT_EQ(g_loads.size(), 1u) << c.what;
            EXPECT_EQ(g_loads[0].url, u"http://typed.example/a%20b");
            EXPECT_TRUE(Results().empty()) << c.what;
        } else {
            EXPECT_TRUE(g_loads.empty()) << c.what;
            EXPECT_EQ(Events(), (std::vector<std::uint16_t>{START_URL_APP_DONE})) << c.what;
        }
        EXPECT_EQ(App()->state, START_URL_IDLE) << c.what;
        if (editorBlocks == 0) editorBlocks = LiveBlocks();
        EXPECT_EQ(LiveBlocks(), editorBlocks) << c.what;
        EXPECT_LE(editorBlocks, blocks + 2) << c.what;
    }
}

TEST(StartUrlApp, SetsTheClockAtItsGroupStart) { dialog_test::Run(SetsTheClockAtItsGroupStart); }
TEST(StartUrlApp, HostUrlsAreRepaired) { dialog_test::Run(HostUrlsAreRepaired); }
TEST(StartUrlApp, InvalidAddressShowsTheErrorNote) { dialog_test::Run(InvalidAddressShowsTheErrorNote); }
TEST(StartUrlApp, LoadEndAnswersTheRequester) { dialog_test::Run(LoadEndAnswersTheRequester); }
TEST(StartUrlApp, HomePageWithChecks) { dialog_test::Run(HomePageWithChecks); }
TEST(StartUrlApp, RefusedClockFails) { dialog_test::Run(RefusedClockFails); }
TEST(StartUrlApp, RequestWhileWaitingReplacesTheEarlier) { dialog_test::Run(RequestWhileWaitingReplacesTheEarlier); }
TEST(StartUrlApp, EnterAddress) { dialog_test::Run(EnterAddress); }
TEST(StartUrlApp, JavaStartGoesToTheLauncher) { dialog_test::Run(JavaStartGoesToTheLauncher); }
TEST(StartUrlApp, DialogsThroughTheWidgetInterface) { dialog_test::Run(DialogsThroughTheWidgetInterface); }

}  // namespace

}  // namespace start_url_app_test
