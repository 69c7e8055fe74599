// The browser application and its view widget on the running UI task: the
// shell made on demand, the options-list choices and timer ticks as panel
// commands, stop, close, resume, the light request, the library-call
// answers, the deferred close of message 501; the view widget's display
// bounds, key translation, digit activation and the key it passes on,
// the unused control keys and the back key's query, a widget without view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "BrowserMimeTable.h"
#include "SimBrowserManager.h"
#include "script_handler_view.h"
#include "rz_wae.h"
#include "rz_wml_interp.h"
#include "app_test_support.h"
#include "hed_test_support.h"
#include "host_bridge_fake.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "panel.h"
#include "panel_server.h"
#include "rz_browser_application.h"
#include "rz_browser_viewwidget.h"
#include "rz_hed_urlrequest.h"
#include "rz_mvc_ujxshell.h"
#include "rz_optionslist.h"
#include "rz_widgetif.h"
#include "runtime_harness.h"
#include "test_loader_client.h"
#include "rz_browser_wtaif.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg.h"
#include "rzx_string.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_str.h"
#include "text.h"
#include "wait_note_app.h"
#include "wta_recorder.h"

namespace application_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

RZ_Browser_Application* App() { return RZ_Browser_Application_Get(); }

// What a scenario watches: the panel server's commands, the options list,
// the widget interface, the wait note and the picture viewer.
struct Watch {
    bapp::RecordingServer panelServer;
    bapp::RecordingObject options, widgets, waitNote, picture;
    std::vector<bapp::Event> optionEvents, widgetEvents, waitEvents, pictureEvents;
    std::unique_ptr<FakeHostBridge> bridge;
};
Watch* g_watch = nullptr;

void BeginWatch() {
    static Watch watch;
    g_watch = &watch;
    watch.optionEvents.clear();
    watch.widgetEvents.clear();
    watch.waitEvents.clear();
    watch.pictureEvents.clear();
    watch.bridge = std::make_unique<FakeHostBridge>();
    SimBrowserManagerGet()->ResetForTest();
    SimBrowserManagerGet()->AddBrowser(0);
    bapp::recording_server_create(&watch.panelServer, PANEL_SERVER_OBJECT, PANEL_SERVER_RESOURCE);
    bapp::recording_object_create(&watch.options, OPTIONSLIST_OBJECT, &watch.optionEvents);
    bapp::recording_object_create(&watch.widgets, RZWIDGETIF_OBJECT, &watch.widgetEvents);
    bapp::recording_object_create(&watch.waitNote, WAIT_NOTE_APP_OBJECT, &watch.waitEvents);
    bapp::recording_object_create(&watch.picture, 0x66, &watch.pictureEvents);
}

void EndWatch() {
    ooc_send0(App(), RZ_BROWSER_EV_CLOSE);
    ooc_send0(App(), OOC_FINALIZE);  // the closed shell goes too
    g_watch->bridge.reset();
    SimBrowserManagerGet()->ResetForTest();
}

// The panel commands the panel server got so far (after a pump).
std::vector<bapp::PanelCommand> Commands() {
    CM_ComMgr_DrainLocalQueue();
    return bapp::panel_commands(g_watch->panelServer);
}

// The box tree the shell's posted redisplay hands the panel once it has
// run; 0 when none came within the wait.
OocWord PostedBoxTree() {
    static OocWord tree;
    tree = 0;
    brt::pump_until([] {
        for (const bapp::PanelCommand& c : Commands())
            if (c.code == RZ_BROWSER_CMD_SET_BOX_TREE && c.a && *ooc_as<RZ_LMgr_Box_t*>(c.a)) tree = c.a;
        return tree != 0;
    });
    return tree;
}

const RZ_Ucs2 kUrl[] = {'h', 't', 't', 'p', ':', '/', '/', '1', '2', '7', '.', '0', '.', '0', '.', '1', ':', '9', '/', 0};

// Opens the browser on a page load (its answer never comes).
void Open() {
    ooc_send(App(), RZ_BROWSER_EV_LOAD, ooc_ptr(kUrl), 0, 0);
    ASSERT_NE(App()->shell, nullptr);
}

TEST(BrowserApplication, AFirstLoadMakesTheShellOpensThePanelAndResetsTheOptions) {
    const int rc = brt::run([] {
        BeginWatch();
        EXPECT_EQ(App()->shell, nullptr);
        Open();
        EXPECT_TRUE(RZ_Browser_IsFocused());
        // The page options: the owner, then an empty item and the options
        // item, both hidden.
        const auto& o = g_watch->optionEvents;
        ASSERT_EQ(o.size(), 3u);
        EXPECT_EQ(o[0].id, OPTIONSLIST_START);
        EXPECT_EQ(o[0].a1, ooc_ptr(App()));
        EXPECT_EQ(o[1].id, OPTIONSLIST_ADD);
        EXPECT_EQ(o[1].a1, 0u);
        EXPECT_EQ(o[2].a1, ooc_ptr(TEXT_ID(1313)));
        EXPECT_EQ(o[2].a2, 254u);
        EXPECT_EQ(o[2].a3, 0u);
        ASSERT_EQ(g_watch->pictureEvents.size(), 1u);
        EXPECT_EQ(g_watch->pictureEvents[0].id, 0x7220);
        // The panel opens with the browser panel's definition.
        CM_ComMgr_DrainLocalQueue();
        bool opened = false;
        for (const bapp::Payload& p : g_watch->panelServer.got) {
            if (p.bytes.size() < sizeof(PANEL_MSG_OPEN) || p.bytes[1] != PANEL_MSG_ID_OPEN) continue;
            PANEL_MSG_OPEN m;
            std::memcpy(&m, p.bytes.data(), sizeof m);
            opened = m.definition == &RZ_Browser_PanelDefinition;
        }
        EXPECT_TRUE(opened);
        // A second load keeps the shell and resets the options again.
        RZ_MVC_UJXShell_t* shell = App()->shell;
        ooc_send(App(), RZ_BROWSER_EV_LOAD_URL, ooc_ptr(kUrl), 0, 0);
        EXPECT_EQ(App()->shell, shell);
        EXPECT_EQ(g_watch->optionEvents.size(), 6u);
        EndWatch();
        EXPECT_EQ(App()->shell, nullptr);
    });
    EXPECT_EQ(rc, 0);
}

TEST(BrowserApplication, OptionsListChoicesAndTimerTicksBecomePanelCommands) {
    struct Case {
        std::int32_t id;
        std::uint16_t command;  // 0: none
        OocWord a;
    };
    static const Case kCases[] = {
        {-1, RZ_BROWSER_CMD_ACTIVATE, 0},       {-3, RZ_BROWSER_CMD_SAVE_TO_PHONEBOOK, 0},
        {0x10000, RZ_BROWSER_CMD_TAB_ITEM, 0x10000}, {0x10005, RZ_BROWSER_CMD_TAB_ITEM, 0x10005},
        {0x1FFFF, RZ_BROWSER_CMD_TAB_ITEM, 0x1FFFF}, {0x20000, 0, 0},
    };
    const int rc = brt::run([] {
        BeginWatch();
        for (const Case& c : kCases) {
            g_watch->panelServer.got.clear();
            ooc_send1(App(), RZ_BROWSER_EV_OPTIONS_CHOICE, static_cast<OocWord>(static_cast<std::uint32_t>(c.id)));
            const auto commands = Commands();
            if (c.command == 0) {
                EXPECT_TRUE(commands.empty()) << c.id;
                continue;
            }
            ASSERT_EQ(commands.size(), 1u) << c.id;
            EXPECT_EQ(commands[0].code, c.command) << c.id;
            EXPECT_EQ(commands[0].a, c.a) << c.id;
        }
        // -2: the picture viewer's second action.
        ooc_send1(App(), RZ_BROWSER_EV_OPTIONS_CHOICE, static_cast<OocWord>(0xFFFFFFFEu));
        ASSERT_EQ(g_watch->pictureEvents.size(), 1u);
        EXPECT_EQ(g_watch->pictureEvents[0].id, 0x4360);
        EXPECT_EQ(g_watch->pictureEvents[0].a1, 1u);
        // A browser timer's tick: command 0x846A with the user byte.
        g_watch->panelServer.got.clear();
        ooc_send2(App(), RZ_BROWSER_EV_TIMER, 0x1234, 0x107);
        const auto ticks = Commands();
        ASSERT_EQ(ticks.size(), 1u);
        EXPECT_EQ(ticks[0].code, RZ_BROWSER_CMD_TIMER);
        EXPECT_EQ(ticks[0].a, 7u);
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

TEST(BrowserApplication, FocusChangesOnceAndStopClosesOnlyAfterAPage) {
    const int rc = brt::run([] {
        BeginWatch();
        Open();
        ooc_send0(App(), RZ_BROWSER_EV_GAIN_FOCUS_2);
        EXPECT_TRUE(RZ_Browser_IsFocused());
        ooc_send0(App(), RZ_BROWSER_EV_LOSE_FOCUS_2);
        ooc_send0(App(), RZ_BROWSER_EV_LOSE_FOCUS);
        EXPECT_FALSE(RZ_Browser_IsFocused());
        // Before any page: flag 1 only cancels.
        const auto hides = [] {
            return std::count_if(g_watch->waitEvents.begin(), g_watch->waitEvents.end(),
                                 [](const bapp::Event& e) { return e.id == WAIT_NOTE_HIDE; });
        };
        ooc_send1(App(), RZ_BROWSER_EV_STOP, 1);
        EXPECT_NE(App()->shell, nullptr);
        EXPECT_EQ(hides(), 0);
        // After a page: the wait note goes and the browser closes.
        App()->state.pageShown = 1;
        App()->state.loadDepth = 2;
        ooc_send1(App(), RZ_BROWSER_EV_WAIT_STOP, 1);
        EXPECT_EQ(App()->shell, nullptr);
        EXPECT_EQ(App()->state.loadDepth, 0);
        EXPECT_EQ(App()->state.pageShown, 0);
        EXPECT_EQ(hides(), 1);
        // The close cleared the options list; requests without a shell do
        // nothing.
        EXPECT_EQ(g_watch->optionEvents.back().id, OPTIONSLIST_CLEAR);
        EXPECT_EQ(ooc_send0(App(), RZ_BROWSER_EV_GET_URL), 0u);
        EXPECT_EQ(ooc_send0(App(), RZ_BROWSER_EV_PHONE_NUMBERS), 0u);
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

TEST(BrowserApplication, AResumeWithoutASavedPageClosesAndShowsTheGeneralError) {
    const int rc = brt::run([] {
        BeginWatch();
        static std::vector<bapp::Event> told;
        static bapp::RecordingObject requester;
        told.clear();
        bapp::recording_object_create(&requester, 97, &told);
        ooc_send1(App(), RZ_BROWSER_EV_RESUME, ooc_ptr(&requester));
        EXPECT_EQ(App()->shell, nullptr);
        ASSERT_FALSE(g_watch->widgetEvents.empty());
        EXPECT_EQ(g_watch->widgetEvents.back().id, RZWIDGETIF_NOTE);
        EXPECT_EQ(g_watch->widgetEvents.back().a1, ooc_ptr(TEXT_ID(3096)));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].id, RZ_BROWSER_EV_RESUMED);
        // A suspend without a page keeps nothing and tells the requester.
        ooc_send1(App(), RZ_BROWSER_EV_SUSPEND, ooc_ptr(&requester));
        EXPECT_EQ(App()->savedBrowserState, nullptr);
        EXPECT_EQ(told.back().id, RZ_BROWSER_EV_SUSPENDED);
        // 0x4221 closes and then tells the object.
        Open();
        ooc_send1(App(), RZ_BROWSER_EV_CLOSE_AND_TELL, ooc_ptr(&requester));
        EXPECT_EQ(App()->shell, nullptr);
        EXPECT_EQ(told.back().id, RZ_BROWSER_EV_CLOSED);
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

// What the task still has queued runs.
void RunQueued() {
    static int rounds;
    rounds = 0;
    brt::pump_until([] { return ++rounds > 5; });
}

// A saved page the shell cannot start (a scheme no loader client serves):
// the browser closes, shows the error and tells the requester; the refused
// request is deleted (the second round, after what the first shell keeps for
// good, leaves no block behind).
TEST(BrowserApplication, AResumeWhoseSavedPageCannotStartClosesAndShowsTheError) {
    const int rc = brt::run([] {
        BeginWatch();
        static std::vector<bapp::Event> told;
        static bapp::RecordingObject requester;
        told.clear();
        bapp::recording_object_create(&requester, 97, &told);
        std::uint32_t live = 0;
        for (int round = 0; round < 2; ++round) {
            RunQueued();
            if (round == 1) live = brt::live_blocks();
            RZ_Text_Abstract_t* url = ht::NewText("nowhere:page");
            App()->savedBrowserState = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, 1, 0);
            RZ_Object_Delete(url);
            ASSERT_NE(App()->savedBrowserState, nullptr);
            g_watch->widgetEvents.clear();
            told.clear();
            ooc_send1(App(), RZ_BROWSER_EV_RESUME, ooc_ptr(&requester));
            EXPECT_EQ(App()->shell, nullptr);
            EXPECT_EQ(App()->savedBrowserState, nullptr);
            ASSERT_FALSE(g_watch->widgetEvents.empty());
            EXPECT_EQ(g_watch->widgetEvents.back().id, RZWIDGETIF_NOTE);
            EXPECT_EQ(g_watch->widgetEvents.back().a1, ooc_ptr(TEXT_ID(3096)));
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].id, RZ_BROWSER_EV_RESUMED);
        }
        RunQueued();
        EXPECT_EQ(brt::live_blocks(), live);
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

RZ_Uint32 NoFreeBytes() { return 0; }
// The browser heap refuses every request (but the one size always served)
// until it is given back.
void WithoutBrowserHeap(bool without) {
    RZ_Mem_ResetForTest();
    RZ_Mem_SetFreeBytesReaderForTest(without ? NoFreeBytes : nullptr);
}

// The messages that leave the UI task for another task's server (its
// resource and payload), as the communication manager traces them.
std::vector<bapp::Payload> g_sent;
void TraceSent(std::uint8_t code, const std::uint8_t* h, const std::uint8_t* payload) {
    if (code != 0x19) return;
    const std::size_t n = zn_length(h) >= 2 ? zn_length(h) - 2u : 0u;
    g_sent.push_back({static_cast<std::uint16_t>(zn_resource(h) << 8 | (n > 1 ? payload[1] : 0)),
                      Bytes(payload, payload + n)});
}
void TraceSends() {
    g_sent.clear();
    CM_ComMgr_SetTraceCallback(TraceSent);
    CM_ComMgr_SetTraceFlags(0x7F);
}
std::vector<Bytes> SentTo(std::uint8_t resource) {
    std::vector<Bytes> out;
    for (const bapp::Payload& p : g_sent)
        if ((p.key >> 8) == resource) out.push_back(p.bytes);
    return out;
}

TEST(BrowserApplication, Message501ClosesTheBrowserAfterTheEventAndAFailedLoadSendsIt) {
    const int rc = brt::run([] {
        BeginWatch();
        Open();
        EXPECT_EQ(RZ_Msg_Send(RZ_Msg_New(0, 1, 1, RZ_BROWSER_MSG_CLOSE_LATER)), RZ_STAT_SUCCESS);
        EXPECT_NE(App()->shell, nullptr);
        EXPECT_TRUE(brt::pump_until([] { return App()->shell == nullptr; }));
        // A load that fails at once without memory (neither its text nor the
        // message can be made): closed at once, the out-of-memory note.
        Open();
        WithoutBrowserHeap(true);
        const OocWord status = ooc_send(App(), RZ_BROWSER_EV_LOAD, ooc_ptr(kUrl), 0, 0);
        WithoutBrowserHeap(false);
        EXPECT_EQ(status, RZ_STAT_OUT_OF_MEMORY);
        EXPECT_EQ(App()->shell, nullptr);
        ASSERT_FALSE(g_watch->widgetEvents.empty());
        EXPECT_EQ(g_watch->widgetEvents.back().id, RZWIDGETIF_NOTE);
        EXPECT_EQ(g_watch->widgetEvents.back().a1, ooc_ptr(TEXT_ID(3083)));
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

TEST(BrowserApplication, TheLightRequestAndLibraryCallAnswers) {
    const int rc = brt::run([] {
        BeginWatch();
        TraceSends();
        ooc_send0(App(), RZ_BROWSER_EV_DISPLAY_LIGHT);
        EXPECT_EQ(App()->state.pageShown, 1);
        EXPECT_EQ(SentTo(RZ_BROWSER_RESOURCE_LIGHT), (std::vector<Bytes>{{0, 5, 3, 1, 0, 0, 0, 1, 5, 4, 1, 15}}));
        CM_ComMgr_SetTraceCallback(nullptr);

        // Library-call answers count only while a shell exists; the value
        // answered is what the waiting script's WTAPublic.makeCall("123")
        // gives, and the script returns it.
        struct Case {
            std::int16_t value;
            const char* pushed;
        };
        static const Case kCases[] = {
            {0, "s:"}, {-2, "invalid"}, {-200, "invalid"}, {-199, "i:-199"}, {7, "i:7"}};
        const auto answer = [](std::int16_t value) {
            std::uint8_t* m = CM_KMFMes_Alloc(4);
            m[0] = 0;
            m[1] = 7;
            std::memcpy(m + 2, &value, 2);
            ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), 0x8807);
        };
        // main() { return WTAPublic.makeCall("123"); }
        static const std::uint8_t kUnit[] = {0x01, 0x19, 0x01, 0x6A, 0x04, 0x03, '1', '2', '3', 0x00, 0x01, 0x01,
                                             0x00, 0x04, 'm',  'a',  'i',  'n',  0x00, 0x00, 0x06, 0x50, 0x0B, 0x00,
                                             0x02, 0x00, 0x3A};
        const auto wait = [] {
            RZ_Script_InitLibraries();
            RZ_Script_Ctx_SetState(SCRIPT_STATE_RUNNING);
            RZ_Script_Run(RZ_Str_Strdup(reinterpret_cast<const RZ_Ucs2*>(u"http://h/s.wmlsc#main()")), nullptr,
                          RZ_Str_Strdup(reinterpret_cast<const RZ_Ucs2*>(u"http://h/deck.wml")), kUnit,
                          sizeof(kUnit), 106);
        };
        const auto pushed = []() -> std::string {
            ScriptContext* ctx = RZ_Script_Ctx_Get();
            if (!ctx || !ctx->es || ctx->es->size == 0) return "none";
            const ScriptVar& v = ctx->es->values[ctx->es->size - 1];
            if (v.type == VAL_TYPE_INT) return "i:" + std::to_string(v.val.i);
            if (v.type == VAL_TYPE_INVALID) return "invalid";
            if (v.type == VAL_TYPE_STR) return v.val.s && str_length(v.val.s) ? "s:<text>" : "s:";
            return "other";
        };
        script_handler_clear();
        wait();
        ASSERT_EQ(script_handler_events().size(), 1u);
        EXPECT_EQ(script_handler_events()[0].type, 700);
        answer(5);
        EXPECT_EQ(pushed(), "none");
        RZ_Script_Ctx_Reset(RZ_Script_Ctx_Get());
        Open();
        for (const Case& c : kCases) {
            script_handler_clear();
            wait();
            answer(c.value);
            EXPECT_EQ(pushed(), c.pushed) << c.value;
            ASSERT_FALSE(script_handler_events().empty()) << c.value;
            EXPECT_EQ(script_handler_events().back().type, 120) << c.value;
            EXPECT_EQ(script_handler_events().back().code, 1) << c.value;
            RZ_Script_Ctx_Reset(RZ_Script_Ctx_Get());
        }
        script_handler_clear();
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

// The shell made beside the application with a test loader client: the
// page of the next load is the test's.
ht::TestLoaderClient* ShellWithTestClient() {
    App()->shell = RZ_MVC_UJXShell_New(ooc_ptr(App()), &RZ_Browser_MimeTable, &RZ_Browser_AppServicesTable, App());
    if (!App()->shell) return nullptr;
    return ht::UseTestLoaderClient(App()->shell->super.documentRoot->loader);
}

// Loads the URL and answers it with the body of that type; true once the
// page is the root's child.
bool ShowPage(ht::TestLoaderClient* client, const std::string& body, RZ_Uint16 type, const char* typeText) {
    static RZ_HED_DocumentNode_t* before;
    before = App()->shell->super.documentRoot->childNode;
    ooc_send(App(), RZ_BROWSER_EV_LOAD, ooc_ptr(kUrl), 0, 0);
    if (client->loads->empty()) return false;
    ht::LoaderAnswer answer;
    answer.body = body;
    answer.contentType = type;
    answer.contentTypeText = typeText;
    if (ht::AnswerClientLoad(client, client->loads->back().clientId, answer) != RZ_STAT_SUCCESS) return false;
    return brt::pump_until([] {
        RZ_HED_DocumentNode_t* now = App()->shell ? App()->shell->super.documentRoot->childNode : nullptr;
        return now != nullptr && now != before;
    });
}

TEST(BrowserApplication, ThePagesNumbersComeEachEndedByACarriageReturn) {
    const int rc = brt::run([] {
        BeginWatch();
        ht::TestLoaderClient* client = ShellWithTestClient();
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(ShowPage(client, "<html><body><p>123</p><div>45</div></body></html>", 0x02, "text/html; charset=utf-8"));
        auto* numbers = ooc_as<RZ_Ucs2>(ooc_send0(App(), RZ_BROWSER_EV_PHONE_NUMBERS));
        ASSERT_NE(numbers, nullptr);
        const RZ_Ucs2 expected[] = {'1', '2', '3', 13, '4', '5', 13, 0};
        for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(numbers[i], expected[i]) << i;
        RZ_Mem_Free(numbers);
        // A page without texts to call: an empty string.
        ASSERT_TRUE(ShowPage(client, "<html><body></body></html>", 0x02, "text/html; charset=utf-8"));
        numbers = ooc_as<RZ_Ucs2>(ooc_send0(App(), RZ_BROWSER_EV_PHONE_NUMBERS));
        ASSERT_NE(numbers, nullptr);
        EXPECT_EQ(numbers[0], 0);
        RZ_Mem_Free(numbers);
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

// A WTA answer {result, variable name} to the application.
void WtaAnswer(std::int16_t result, const std::u16string& name) {
    const Bytes payload = wta_recorder::payload({WTA_MSG_WTAI_URL_RESP, result, name});
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::memcpy(m, payload.data(), payload.size());
    ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), IFWTA_KEY_ANSWER);
}

// A WML interpreter of the test's own made the WAE context's current one
// (the shown WML handler's is, while it is current).
struct TestInterpreter {
    TestInterpreter() {
        static const RZ_Wml_DisplayApi_t display{};
        static const RZ_Wml_TimerApi_t timer{};
        static const RZ_Wml_Api_t api{&display, &timer};
        interp.mem_segment_general = RZ_WML_NO_SEGMENT;
        interp.mem_segment_card = RZ_WML_NO_SEGMENT;
        EXPECT_EQ(RZ_Wml_Init(&interp, &api, nullptr, RZ_WML_TASK_GO), RZ_STAT_SUCCESS);
        previous = RZ_Wae_Get()->wml;
        RZ_Wae_Get()->wml = &interp;
    }
    ~TestInterpreter() {
        RZ_Wae_Get()->wml = previous;
        RZ_Wml_Reset(&interp);
    }
    // The entries, newest first, as "name=value" ("name=" for an empty one).
    std::vector<std::u16string> Variables() {
        std::vector<std::u16string> out;
        for (RZ_Wml_VarEntry_t* e = interp.var_list->next; e; e = e->next)
            out.push_back(std::u16string(reinterpret_cast<const char16_t*>(e->name)) + u"=" +
                          (e->value ? std::u16string(reinterpret_cast<const char16_t*>(e->value)) : u""));
        return out;
    }
    RZ_Wml_Interp_t interp{};
    RZ_Wml_Interp_t* previous = nullptr;
};

TEST(BrowserApplication, WtaAnswersSetAVariableOfAWmlDeckOnly) {
    const int rc = brt::run([] {
        BeginWatch();
        ht::TestLoaderClient* client = ShellWithTestClient();
        ASSERT_NE(client, nullptr);
        {
            // An XHTML page: nothing changes.
            ASSERT_TRUE(ShowPage(client, "<html><body><p>x</p></body></html>", 0x02, "text/html; charset=utf-8"));
            TestInterpreter wml;
            App()->state.pageShown = 1;
            WtaAnswer(3, u"v");
            EXPECT_TRUE(wml.Variables().empty());
        }
        // A WML deck: the result as a decimal number, 0 as an empty value;
        // an empty name sets nothing.
        ASSERT_TRUE(ShowPage(client, "<wml><card><p>w</p></card></wml>", 0x08, "text/vnd.wap.wml"));
        {
            TestInterpreter wml;
            WtaAnswer(-12, u"n");
            WtaAnswer(0, u"zero");
            WtaAnswer(5, u"");
            EXPECT_EQ(wml.Variables(), (std::vector<std::u16string>{u"zero=", u"n=-12"}));
        }
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

// ---- The view widget ----

const PANEL_CHILD_ENTRY kWidgetEntry = {RZ_BROWSER_PANEL_VIEW, 0, &RZ_MVC_ViewWidget_Class.base,
                                        RZ_BROWSER_PANEL_VIEW_ZONE, 0, nullptr, nullptr, 0};

RZ_MVC_ViewWidget* NewWidget() {
    PANEL_CREATION creation{nullptr, nullptr, 0, 0, RZ_BROWSER_PANEL_LAYOUT};
    return static_cast<RZ_MVC_ViewWidget*>(ooc_new(&RZ_MVC_ViewWidget_Class.base, nullptr, ooc_ptr(&kWidgetEntry),
                                                   ooc_ptr(&creation)));
}

TEST(BrowserViewWidget, DrawsInItsAreaLessTheScrollBarsAndTakesTheShellsView) {
    const int rc = brt::run([] {
        BeginWatch();
        Open();
        RZ_MVC_ViewWidget* w = NewWidget();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->view, nullptr);
        EXPECT_EQ(App()->shell->super.view, &w->view->super);
        EXPECT_EQ(w->view->widget, w);
        ooc_send0(App(), RZ_BROWSER_EV_LOSE_FOCUS);
        const WIDGET_RECT area = {0, 9, 128, 119};
        ooc_send1(w, WGT_DRAW, ooc_ptr(&area));
        const RZ_GDI_Rectangle_t shown = RZ_MVC_View_GetVisibleRectangle(&w->view->super);
        EXPECT_EQ(shown.width, 124);
        EXPECT_EQ(shown.height, 115);
        // Drawing gives the browser the focus.
        EXPECT_TRUE(RZ_Browser_IsFocused());
        ooc_send0(w, OOC_DELETE);
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

TEST(BrowserViewWidget, KeysDigitsAndTheUnusedControlKeys) {
    const int rc = brt::run([] {
        BeginWatch();
        TraceSends();
        RZ_MVC_ViewWidget* w = NewWidget();
        ASSERT_NE(w, nullptr);
        RZ_MVC_UJXView_t* v = w->view;
        // A digit no box consumes is kept pending; its activation with no
        // box to take it sends nothing and uses the key up.
        ooc_send0(App(), RZ_BROWSER_EV_GAIN_FOCUS);
        ooc_send1(w, RZ_MVC_VIEWWIDGET_KEY_PRESS, '5');
        EXPECT_EQ(v->lastKey, '5');
        EXPECT_EQ(v->lastKeyChar, '5');
        EXPECT_EQ(v->keyPending, 1);
        ooc_send0(w, RZ_MVC_VIEWWIDGET_DIGIT_ACTIVATE);
        EXPECT_EQ(v->keyPending, 0);
        EXPECT_EQ(v->lastKey, 0xFFFF);
        EXPECT_EQ(v->lastKeyChar, 0xFFFF);
        EXPECT_TRUE(SentTo(RZ_MVC_VIEWWIDGET_KEYBOARD_RESOURCE).empty());
        // A key outside the table changes nothing.
        ooc_send1(w, RZ_MVC_VIEWWIDGET_KEY_PRESS, '7');
        ooc_send1(w, RZ_MVC_VIEWWIDGET_KEY_PRESS, 0xE010);
        EXPECT_EQ(v->lastKey, '7');
        ooc_send0(w, RZ_MVC_VIEWWIDGET_KEY_RELEASE);
        EXPECT_EQ(v->keyPending, 0);
        // The key a box let through goes to the widget interface, whose
        // editor types it first, not round through the keyboard server (the
        // order against the keys typed after it: the widget interface's
        // tests).
        g_watch->widgetEvents.clear();
        RZ_MVC_ViewWidget_SendKey(RZ_MVC_ViewWidget_DigitKeyValue('5'));
        ASSERT_EQ(g_watch->widgetEvents.size(), 1u);
        EXPECT_EQ(g_watch->widgetEvents[0].id, RZWIDGETIF_FIRST_KEY);
        EXPECT_EQ(g_watch->widgetEvents[0].a1, static_cast<OocWord>('5'));
        EXPECT_TRUE(SentTo(RZ_MVC_VIEWWIDGET_KEYBOARD_RESOURCE).empty());
        CM_ComMgr_SetTraceCallback(nullptr);

        // Control key 0 (0xE005) on a page without focused box opens the
        // options list, unless a load is in progress; 9 (0xE003) always.
        struct Case {
            std::uint16_t key;
            std::uint8_t loadDepth;
            bool opens;
        };
        static const Case kCases[] = {{0xE005, 0, true}, {0xE005, 1, false}, {0xE009, 0, true}, {0xE003, 1, true}};
        for (const Case& c : kCases) {
            g_watch->optionEvents.clear();
            App()->state.loadDepth = c.loadDepth;
            ooc_send0(App(), RZ_BROWSER_EV_GAIN_FOCUS);
            ooc_send1(w, RZ_MVC_VIEWWIDGET_KEY_PRESS, c.key);
            const bool opened = !g_watch->optionEvents.empty() && g_watch->optionEvents[0].id == OPTIONSLIST_SHOW;
            EXPECT_EQ(opened, c.opens) << std::hex << c.key << " " << int(c.loadDepth);
            EXPECT_EQ(RZ_Browser_IsFocused(), !c.opens) << std::hex << c.key;
        }
        App()->state.loadDepth = 0;
        ooc_send0(w, OOC_DELETE);
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

// The clear key the page leaves alone closes the browser, as the red key
// does: the screen closes toward the idle screen. While the browser does not
// have the focus (a list of its own in front) the key is the view's to drop.
TEST(BrowserViewWidget, TheClearKeyClosesTheBrowserThatHasTheFocus) {
    static bool focused = false;
    for (const bool f : {true, false}) {
        focused = f;
        const int rc = brt::run([] {
            BeginWatch();
            Open();
            RZ_MVC_ViewWidget* w = NewWidget();
            ASSERT_NE(w, nullptr);
            ASSERT_NE(App()->shell, nullptr);
            ooc_send0(App(), focused ? RZ_BROWSER_EV_GAIN_FOCUS : RZ_BROWSER_EV_LOSE_FOCUS);
            ooc_send1(w, RZ_MVC_VIEWWIDGET_KEY_PRESS, 0xE006);
            EXPECT_EQ(App()->shell == nullptr, focused) << "focused " << focused;
            ooc_send0(w, OOC_DELETE);
            EndWatch();
        });
        EXPECT_EQ(rc, 0) << "focused " << focused;
    }
}

TEST(BrowserViewWidget, BackWithoutHistoryAsksTheQuery) {
    const int rc = brt::run([] {
        BeginWatch();
        Open();
        RZ_MVC_ViewWidget* w = NewWidget();
        ASSERT_NE(w, nullptr);
        g_watch->widgetEvents.clear();
        ooc_send1(w, RZ_MVC_VIEWWIDGET_KEY_PRESS, 0xE004);
        ASSERT_FALSE(g_watch->widgetEvents.empty());
        const bapp::Event& query = g_watch->widgetEvents.back();
        EXPECT_EQ(query.id, RZWIDGETIF_QUERY);
        const auto* record = ooc_as<RZWidgetIF_MessageRecord>(query.a1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->message, TEXT_ID(RZ_MVC_VIEWWIDGET_TEXT_QUERY));
        EXPECT_EQ(record->firstText, TEXT_ID(RZ_MVC_VIEWWIDGET_TEXT_YES));
        EXPECT_EQ(record->secondText, TEXT_ID(RZ_MVC_VIEWWIDGET_TEXT_NO));
        RZWidgetIF_MessageRecord_Delete(const_cast<RZWidgetIF_MessageRecord*>(record));
        ooc_send0(w, OOC_DELETE);
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

// The view widget on a page: the box tree the phone shell sends the panel
// (command 0x8464) goes to the widget as the panel's map would send it.
TEST(BrowserViewWidget, AnOptionsListTabItemActivatesThatEntryOfThePage) {
    const int rc = brt::run([] {
        BeginWatch();
        ht::TestLoaderClient* client = ShellWithTestClient();
        ASSERT_NE(client, nullptr);
        RZ_MVC_ViewWidget* w = NewWidget();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(ShowPage(client,
                             "<html><body><p><a href=\"/one\">one</a></p><p><a href=\"/two\">two</a></p>"
                             "</body></html>",
                             0x02, "text/html; charset=utf-8"));
        // The redisplay is posted: the tree comes once it has run.
        const OocWord tree = PostedBoxTree();
        ASSERT_NE(tree, 0u);
        ooc_send1(w, RZ_MVC_VIEWWIDGET_SET_BOX_TREE, tree);
        const WIDGET_RECT area = {0, 9, 128, 112};
        ooc_send1(w, WGT_DRAW, ooc_ptr(&area));
        static std::size_t loads;
        static ht::TestLoaderClient* c;
        loads = client->loads->size();
        c = client;
        // The options list's id 0x10001: the second entry of the tab list.
        ooc_send1(w, RZ_MVC_VIEWWIDGET_SELECT_TAB_ITEM, 0x10001);
        ASSERT_TRUE(brt::pump_until([] { return c->loads->size() == loads + 1; }));
        EXPECT_EQ(client->loads->back().url, "http://127.0.0.1:9/two");
        // A held key's repeat uses the key up.
        ooc_send1(w, RZ_MVC_VIEWWIDGET_KEY_PRESS, '5');
        ooc_send0(w, RZ_MVC_VIEWWIDGET_KEY_REPEAT);
        EXPECT_EQ(w->view->lastKeyChar, 0xFFFF);
        EXPECT_EQ(w->view->keyPending, 0);
        ooc_send0(w, OOC_DELETE);
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

// The browser panel made with its own definition: keys come as the panel
// server posts them (press, long press, release) and reach the view widget
// through the panel's map.
Panel* NewBrowserPanel() {
    const PANEL_CHILD_ENTRY entry{1, 0, &Panel_Class.base, 0, 0, nullptr, &RZ_Browser_PanelDefinition, 0};
    const PANEL_CREATION creation{nullptr, nullptr, 0, 0, 0};
    return static_cast<Panel*>(ooc_new(&Panel_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
}

void PressKey(Panel* panel, std::uint16_t key, bool held) {
    panel_post(panel, key | UI_KEY_PRESS, UI_KIND_KEY, 0, 0, 3);
    if (held) panel_post(panel, key | UI_KEY_PRESS, UI_KIND_KEY_LONG, 0, 0, 4);
    panel_post(panel, key | UI_KEY_RELEASE, UI_KIND_KEY, 0, 0, 6);
}

// One access key on two links: only the first gets its options-list item
// and only the first opens. A short press offers the digit to the focused
// link, which does not take it: nothing loads and no key goes to the
// keyboard server. Held, the key opens the link. (The page starts with no
// load running: a new page waits while the root cancels the one before it,
// and the tests' loader client never ends a cancel.)
TEST(BrowserViewWidget, AHeldKeyOpensTheFirstLinkWithThatAccessKeyAShortPressOnlyOffersIt) {
    const int rc = brt::run([] {
        BeginWatch();
        ht::TestLoaderClient* client = ShellWithTestClient();
        ASSERT_NE(client, nullptr);
        Panel* panel = NewBrowserPanel();
        ASSERT_NE(panel, nullptr);
        auto* w = static_cast<RZ_MVC_ViewWidget*>(panel_child_by_id(panel, RZ_BROWSER_PANEL_VIEW));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(ShowPage(client,
                             "<?xml version=\"1.0\"?><!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
                             "\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">"
                             "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Keys</title></head><body>"
                             "<p><a href=\"/one\">one</a></p>"
                             "<p><a href=\"/five\" accesskey=\"5\">five</a></p>"
                             "<p><a href=\"/again\" accesskey=\"5\">again</a></p></body></html>",
                             0x45, "application/vnd.wap.xhtml+xml; charset=utf-8"));
        const OocWord tree = PostedBoxTree();
        ASSERT_NE(tree, 0u);
        g_watch->optionEvents.clear();
        ooc_send1(w, RZ_MVC_VIEWWIDGET_SET_BOX_TREE, tree);
        const WIDGET_RECT area = {0, 9, 128, 112};
        ooc_send1(w, WGT_DRAW, ooc_ptr(&area));
        std::vector<OocWord> items;
        for (const bapp::Event& e : g_watch->optionEvents)
            if (e.id == OPTIONSLIST_ADD) items.push_back(e.a2);
        EXPECT_EQ(items, (std::vector<OocWord>{0x10001}));
        const std::size_t loads = client->loads->size();

        TraceSends();
        PressKey(panel, '5', false);
        EXPECT_EQ(w->view->keyPending, 0);
        EXPECT_EQ(w->view->lastKey, 0xFFFF);
        CM_ComMgr_DrainLocalQueue();
        EXPECT_TRUE(SentTo(RZ_MVC_VIEWWIDGET_KEYBOARD_RESOURCE).empty());
        CM_ComMgr_SetTraceCallback(nullptr);
        EXPECT_EQ(client->loads->size(), loads);

        PressKey(panel, '5', true);
        static std::size_t before;
        static ht::TestLoaderClient* c;
        before = loads;
        c = client;
        ASSERT_TRUE(brt::pump_until([] { return c->loads->size() > before; }));
        ASSERT_EQ(client->loads->size(), loads + 1);
        EXPECT_EQ(client->loads->back().url, "http://127.0.0.1:9/five");
        ooc_send0(panel, OOC_DELETE);
        EndWatch();
    });
    EXPECT_EQ(rc, 0);
}

TEST(BrowserViewWidget, AWidgetWhoseViewCannotBeMadeIsNotCreated) {
    const int rc = brt::run([] {
        WithoutBrowserHeap(true);
        RZ_MVC_ViewWidget* w = NewWidget();
        WithoutBrowserHeap(false);
        EXPECT_EQ(w, nullptr);
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace

}  // namespace application_test
