// The USSD applications on a running UI task (the dialog harness) with the
// real SS server on resource 6 and the network simulation behind it: the
// network's text in the real text viewer, the user's strings through the
// query delegate (answered by its test driver), the notes recorded where the note service would show
// them. A listener on the SS server's indications sees what every client
// sees; it also plays another client of the server (an SS string from the
// idle screen) and a menu server on resource 0x18.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "gsm_lib.h"
#include "kavo_cs_ss.h"
#include "kmf_msg.h"
#include "note_app.h"
#include "os.h"
#include "os_mem.h"
#include "panel_server.h"
#include "query_deleg_driver.h"
#include "service_recorder.h"
#include "ss_server.h"
#include "text.h"
#include "ui_services.h"
#include "ussd_apps.h"
#include "zn.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kListenerObject = 0xB6, kMenuObject = 0x3F;  // the menu server's number
constexpr std::uint8_t kMenuResource = 0x18;
constexpr std::uint16_t kLeftSoftKey = 0xE003, kRightSoftKey = 0xE004;

// ---- The listener and the menu server's place ----

struct Recorder {
    ConnLayer cl;
};
Recorder g_listener, g_menu;
std::vector<Bytes> g_heard;     // indications of resource 6, in order
std::vector<Bytes> g_menu_got;  // messages to the menu server

OocWord RecorderIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (p) {
        Bytes b(p, p + kmf_payload_available(p));
        (o == &g_menu ? g_menu_got : g_heard).push_back(b);
        CM_KMFMes_Free(p);
    }
    return 0;
}
const OocEvent kRecorderEvents[] = {{CL_MESSAGE_IN, RecorderIn}, {0, nullptr}};
const OocClass kRecorderClass = {&kRecorderClass, &ConnLayer_Class, kRecorderEvents, 1, sizeof(Recorder),
                                 "UssdTestRecorder"};

SS_Server g_server;

// The SS server, the listener, the menu server's place and the USSD
// application on the UI task; the network back at its start.
std::uint8_t g_routes[0x140];

void Phone() {
    InUi([] {
        // The menu server's number routed to this task.
        for (std::uint16_t o = 0; o < sizeof g_routes; ++o) g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        g_routes[kMenuObject] = static_cast<std::uint8_t>(os_running_task_get());
        zn_object_table_use(g_routes, sizeof g_routes);
        // The GSM alphabet from the language pack, as the phone loads it.
        gsm_alphabet_table_load();
        ASSERT_NE(gsm_alphabet_table(), nullptr);
        ss_sim_reset();
        ASSERT_TRUE(SS_Server_create(&g_server, nullptr, SS_SERVER_OBJECT, nullptr));
        for (Recorder* r : {&g_listener, &g_menu}) {
            std::memset(static_cast<void*>(r), 0, sizeof *r);
            r->cl = ConnLayer{&kRecorderClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        }
        ASSERT_NE(CM_ComMgr_Register(&g_listener, kListenerObject, 0), 0);
        static const std::uint16_t kHear[] = {0xFFFF, 0x0602, 0x0603, 0x0604, 0x0606, 0x0607, 0x0609, 0};
        static const std::uint16_t* const kLists[] = {kHear, nullptr};
        CM_ComMgr_SetSubscriptions(&g_listener, kLists);
        CM_ComMgr_SetReady(&g_listener);
        ASSERT_NE(CM_ComMgr_Register(&g_menu, kMenuObject, kMenuResource), 0);
        CM_ComMgr_SetReady(&g_menu);
        ussdApplication_create(USSD_APP_OBJECT);
        ooc_send0(ussdApplication_get(), CL_START);
    });
    service_recorder::reset();
    g_heard.clear();
    g_menu_got.clear();
}

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

// Errors of resource 6 the listener heard: {transaction, kind}.
std::vector<std::pair<int, int>> ErrorsHeard() {
    std::vector<std::pair<int, int>> out;
    for (const Bytes& b : g_heard)
        if (b.size() >= 4 && b[1] == SS_ERROR_RESP) out.emplace_back(b[0], b[3]);
    return out;
}
// Transactions of the USSD indications the listener heard.
std::vector<int> UssdHeard() {
    std::vector<int> out;
    for (const Bytes& b : g_heard)
        if (b.size() >= 2 && b[1] == SS_USSD_IND) out.push_back(b[0]);
    return out;
}

// A release from the listener (another client): the server's pending
// step ends and its supervision stops.
void Release() {
    InUi([] { CM_ComMgr_SendToResource(SS_RESOURCE, &g_listener, Message({0x33, SS_RELEASE_REQ})); });
}

// ---- The delegate and what it shows ----

ussd_delegApplication* Deleg() { return ussd_deleg_current(); }

std::u16string U16(const ucs2_char* t) {
    std::u16string out;
    for (std::size_t i = 0; t && t[i] && i < 400; ++i) out.push_back(static_cast<char16_t>(t[i]));
    return out;
}
std::u16string Text(std::uint16_t id) { return U16(text_get(TEXT_ID(id), text_current_language)); }

// The display texts of the delegate's 0x934A reports to the test's caller.
std::vector<std::u16string> g_reported;
void RecordTexts() {
    g_reported.clear();
    OnResult([](const Result& r) {
        if (r.event == USSD_DELEG_TEXT) g_reported.push_back(U16(ooc_as<const ucs2_char>(r.a1)));
    });
}

// The viewer the delegate opened, shown on the display.
bool ViewerShown() {
    return SettleUntil([] {
        const ussd_delegApplication* d = Deleg();
        return d && d->state == USSD_ST_VIEWER && d->viewer && PanelOf(d->viewer) != nullptr;
    });
}
bool QueryOpen() {
    return SettleUntil([] { return query_driver::Shown() && Deleg() && Deleg()->state == USSD_ST_QUERY; });
}
bool DelegGone() {
    return SettleUntil([] { return Deleg() == nullptr; });
}

void Answer(const std::u16string& text) {
    InUi([&] { EXPECT_TRUE(query_driver::Accept(text)); });
}

UssdStart Sending(const char* text, std::uint8_t silent = 0) {
    UssdStart s{};
    std::strncpy(s.text.ascii, text, sizeof s.text.ascii - 1);
    s.coding = 0x0F;
    s.mode = USSD_MODE_SEND;
    s.length = static_cast<std::uint8_t>(std::strlen(text));
    s.silent = silent;
    return s;
}

// A delegate of the test's caller started with `start` by `event`.
void StartDeleg(const UssdStart& start, std::uint16_t event = USSD_DELEG_START_APP) {
    ClearResults();
    InUi([&] {
        void* d = ussd_delegApplication_create(0, Caller());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(ussd_delegApplication_create(0, Caller()), nullptr) << "one dialogue at a time";
        ooc_send1(d, event, ooc_ptr(&start));
    });
}

// The notes asked for: {definition, text id or 0 for a string, string}.
struct NoteSeen {
    const void* note;
    std::u16string text;
};
std::vector<NoteSeen> Notes(std::uint16_t code) {
    std::vector<NoteSeen> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        if (ps_get16(m.code) != code) continue;
        const auto* p = reinterpret_cast<const text_param*>(m.a2);
        out.push_back({reinterpret_cast<const void*>(m.a1),
                       p ? U16(text_get(reinterpret_cast<const ucs2_char*>(p->text), text_current_language))
                         : u""});
    }
    return out;
}

// The note service's report that the delegate's note has closed.
void NoteClosed() {
    InUi([] {
        if (Deleg()) ooc_send(Deleg(), PANELAPP_NOTIFIED, NOTE_FINISHED, 2, 0);
    });
}

// ---- The dialogue of the network's test menu ----

// The menu item starts a typed dialogue: "*702#" brings the network's
// menu with the answer soft key, "2" its second item, "E" the network's
// final reply; leaving it ends the dialogue and the application is idle
// again.
void NetworkMenu() {
    Phone();
    EXPECT_EQ(ussdApplication_get()->state, USSD_APP_IDLE);
    InUi([] {
        CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, USSD_APP_OBJECT), &g_menu, kMenuResource,
                                Message({0, 0x00, 0x03, 0x39, 1}));
    });
    ASSERT_TRUE(QueryOpen());
    EXPECT_EQ(ussdApplication_get()->state, USSD_APP_DELEGATE);
    const QueryParams* q = query_driver::ShownParams();
    EXPECT_EQ(q->prompt, TEXT_ID(USSD_TXT_PROMPT));
    EXPECT_EQ(q->second_label, TEXT_ID(USSD_TXT_BACK));
    EXPECT_EQ(q->max_length, USSD_STRING_MAX);
    EXPECT_EQ(q->editor_kind, 8);
    EXPECT_EQ(query_driver::ShownText(), u"") << "the input starts empty";

    Answer(u"*702#");
    ASSERT_TRUE(ViewerShown());
    EXPECT_EQ(U16(Deleg()->display), u"Menu: 1-Item 2-Item 3-Item");
    EXPECT_EQ(Deleg()->kind, 1);
    EXPECT_EQ(UssdHeard(), (std::vector<int>{SS_TID_UNSOLICITED})) << "a network request carries 0xFD";

    struct Step {
        const char16_t* typed;
        const char16_t* shown;
        std::uint8_t kind;
    } const steps[] = {{u"2", u"Item2: B-back E-exit", 1}, {u"E", u"Bye!", 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.typed, s.typed + 1));
        Key(kLeftSoftKey);  // the answer soft key
        ASSERT_TRUE(QueryOpen());
        Answer(s.typed);
        ASSERT_TRUE(ViewerShown());
        EXPECT_EQ(U16(Deleg()->display), s.shown);
        EXPECT_EQ(Deleg()->kind, s.kind);
        if (s.kind == 1) EXPECT_TRUE(golden::MatchesGolden("ussd_viewer_item2", gdi_lcd_disp));
    }
    EXPECT_EQ(UssdHeard().back(), USSD_TID_REQUEST) << "the final reply answers the delegate's own request";
    EXPECT_TRUE(golden::MatchesGolden("ussd_viewer_bye", gdi_lcd_disp));
    Key(kRightSoftKey);
    ASSERT_TRUE(DelegGone());
    EXPECT_EQ(ussdApplication_get()->state, USSD_APP_IDLE);
    EXPECT_EQ(ussdApplication_get()->ready, 2);
    EXPECT_TRUE(ErrorsHeard().empty()) << "a reply ends the dialogue without a release";
    InUi([] { ussdApplication_destroy(); });
}

TEST(UssdApps, TheNetworkMenuDialogue) { dialog_test::Run(NetworkMenu); }

// ---- The delegate's edge cases ----

// An empty answer shows notice 1860 and reports when the notice has
// closed; in a silent dialogue it reports at once and shows nothing. A
// reply and a notification are not shown in a silent dialogue either.
void EmptyAndSilent() {
    Phone();
    RecordTexts();
    struct Case {
        const char* sent;
        std::uint8_t silent;
        bool notice;
        const char16_t* reported;
    } const cases[] = {
        {"*7073#", 0, true, u""},
        {"*7073#", 1, false, u""},
        {"*703#", 1, false, u"USSD MO REPLY"},
        {"*701#", 1, false, u"USSD NOTIFY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sent) + (c.silent ? " silent" : ""));
        service_recorder::reset();
        g_reported.clear();
        g_heard.clear();
        StartDeleg(Sending(c.sent, c.silent));
        if (c.notice) {
            ASSERT_TRUE(SettleUntil([] { return Deleg() && Deleg()->state == USSD_ST_EMPTY_NOTE; }));
            const std::vector<NoteSeen> notes = Notes(1);
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].note, &NOTE_NOTICE);
            EXPECT_EQ(notes[0].text, Text(USSD_TXT_EMPTY));
            EXPECT_TRUE(g_reported.empty()) << "not before the notice has closed";
            NoteClosed();
        }
        ASSERT_TRUE(DelegGone());
        EXPECT_EQ(Events(), (std::vector<std::uint16_t>{USSD_DELEG_TEXT, USSD_DELEG_ENDED}));
        EXPECT_EQ(g_reported, (std::vector<std::u16string>{c.reported}));
        if (!c.notice) EXPECT_TRUE(Notes(1).empty());
        const std::uint8_t tid = c.silent ? USSD_TID_SILENT : USSD_TID_REQUEST;
        for (const Bytes& b : g_heard)
            if (b[1] == SS_ACCEPTED_RESP) EXPECT_EQ(b[0], tid) << "the request's transaction";
    }
    OnResult(nullptr);
}

TEST(UssdApps, EmptyAnswersAndSilentDialogues) { dialog_test::Run(EmptyAndSilent); }

// A network request whose viewer waits 60000 ticks: the delegate takes the
// answer soft key away and sends exactly one release; its answer (kind 14)
// leaves the viewer up, and leaving the viewer then ends the dialogue
// without a second release.
void ViewerTimeout() {
    Phone();
    RecordTexts();
    StartDeleg(Sending("*702#"));
    ASSERT_TRUE(ViewerShown());
    ussd_delegApplication* d = Deleg();
    EXPECT_EQ(d->timer_purpose, USSD_TIMER_VIEWER);
    std::uint32_t left = 0;
    InUi([&] { left = CM_Timer_Remaining(d->timer); });
    EXPECT_LE(left, USSD_VIEWER_TICKS);
    EXPECT_GT(left, USSD_VIEWER_TICKS - 200u) << "the viewer's wait is 60000 ticks";
    g_heard.clear();
    // The wait runs out (the phone's clock is not run for 300 s here).
    InUi([&] {
        CM_Timer_Stop(d->timer);
        ooc_send1(d, CM_TIMER_EXPIRY, d->timer);
    });
    ASSERT_TRUE(SettleUntil([&] { return Deleg() && Deleg()->state == USSD_ST_VIEWER_ENDING; }));
    EXPECT_EQ(ErrorsHeard(), (std::vector<std::pair<int, int>>{{USSD_TID_RELEASE, SS_ERR_RELEASED}}));
    EXPECT_EQ(d->release_sent, 1);
    EXPECT_TRUE(Results().empty()) << "the viewer is still up";
    EXPECT_NE(PanelOf(d->viewer), nullptr);
    Key(kLeftSoftKey);  // the answer soft key is gone
    EXPECT_EQ(Deleg(), d);
    Key(kRightSoftKey);
    ASSERT_TRUE(DelegGone());
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{USSD_DELEG_TEXT, USSD_DELEG_ENDED}));
    EXPECT_EQ(g_reported, (std::vector<std::u16string>{u"Menu: 1-Item 2-Item 3-Item"}));
    EXPECT_EQ(ErrorsHeard().size(), 1u) << "one release";

    // Leaving the viewer of a network request before the time-out sends
    // the release, and its answer ends the dialogue.
    g_heard.clear();
    StartDeleg(Sending("*702#"));
    ASSERT_TRUE(ViewerShown());
    Key(kRightSoftKey);
    ASSERT_TRUE(DelegGone());
    EXPECT_EQ(ErrorsHeard(), (std::vector<std::pair<int, int>>{{USSD_TID_RELEASE, SS_ERR_RELEASED}}));
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{USSD_DELEG_RELEASED, USSD_DELEG_ENDED}));
    OnResult(nullptr);
}

TEST(UssdApps, OneReleaseAfterTheViewerTimeOut) { dialog_test::Run(ViewerTimeout); }

// Leaving the first query: reason 2 reports 0x9344, another reason 0x9347,
// after which ussdApplication asks the menu server for item 825 again.
void FirstQueryLeft() {
    Phone();
    struct Case {
        OocWord reason;
        std::uint16_t event;
    } const cases[] = {{2, USSD_DELEG_RELEASED}, {1, USSD_DELEG_LEFT}, {3, USSD_DELEG_LEFT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        UssdStart typed{};
        typed.mode = USSD_MODE_TYPED;
        typed.coding = 0x0F;
        StartDeleg(typed);
        ASSERT_TRUE(QueryOpen());
        InUi([&] { EXPECT_TRUE(query_driver::Cancel(c.reason)); });
        ASSERT_TRUE(DelegGone());
        EXPECT_EQ(Events(), (std::vector<std::uint16_t>{c.event, USSD_DELEG_ENDED}));
    }
    EXPECT_TRUE(g_heard.empty()) << "nothing was sent";

    // Through the application: the menu server is asked for item 825.
    struct AppCase {
        OocWord reason;
        bool menu;
    } const app_cases[] = {{2, false}, {1, true}};
    for (const AppCase& c : app_cases) {
        SCOPED_TRACE(c.reason);
        g_menu_got.clear();
        InUi([] {
            CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, USSD_APP_OBJECT), &g_menu, kMenuResource,
                                    Message({0, 0x00, 0x03, 0x39, 1}));
        });
        ASSERT_TRUE(QueryOpen());
        InUi([&] { EXPECT_TRUE(query_driver::Cancel(c.reason)); });
        ASSERT_TRUE(DelegGone());
        EXPECT_EQ(ussdApplication_get()->state, USSD_APP_IDLE);
        if (c.menu) EXPECT_EQ(g_menu_got, (std::vector<Bytes>{{0, 0x04, 0x03, 0x39}}));
        else EXPECT_TRUE(g_menu_got.empty());
    }
    // Another item, the item with byte 4 other than 1, or a selection cut
    // short before byte 4 starts nothing.
    for (const Bytes& b : {Bytes{0, 0x00, 0x03, 0x3A, 1}, Bytes{0, 0x00, 0x03, 0x39, 0}, Bytes{0, 0x00, 0x03, 0x39}}) {
        InUi([&] {
            CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, USSD_APP_OBJECT), &g_menu, kMenuResource, Message(b));
        });
        EXPECT_EQ(Deleg(), nullptr);
    }
    InUi([] { ussdApplication_destroy(); });
}

TEST(UssdApps, LeavingTheFirstQuery) { dialog_test::Run(FirstQueryLeft); }

// While idle the application shows every USSD indication, whatever its
// transaction; one that comes while a dialogue runs is dropped.
void IndicationsWhileIdle() {
    Phone();
    struct Case {
        std::uint8_t transaction;
        std::uint8_t kind;
        const char* text;
    } const cases[] = {{SS_TID_UNSOLICITED, 3, "Balance 5"}, {0x21, 2, "Reply to the idle screen"},
                       {USSD_TID_REQUEST, 1, "Choose"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InUi([&] {
            UssdStringBlock* block = gsm_ussd_string_pack(2, c.text, 0x0F);
            UssdData data{};
            data.dcs = 0x0F;
            data.kind = c.kind;
            data.length = block->length;
            std::memcpy(data.data, block->data, block->length);
            os_block_dealloc(block);
            std::uint8_t* m = CM_KMFMes_Alloc(SS_USSD_IND_LEN);
            ss_msg_ussd_ind_pack(c.transaction, m, &data);
            CM_ComMgr_SendIndWithResource(&g_server, SS_RESOURCE, m);
        });
        ASSERT_TRUE(ViewerShown());
        EXPECT_EQ(ussdApplication_get()->state, USSD_APP_DELEGATE);
        const std::string text(c.text);
        EXPECT_EQ(U16(Deleg()->display), std::u16string(text.begin(), text.end()));
        EXPECT_EQ(Deleg()->kind, c.kind);
        ussd_delegApplication* first = Deleg();
        if (c.kind == 1) {
            // A second dialogue while one runs: the data is not shown.
            InUi([] { kavo_ussd_network_notify(); });
            Settle();
            EXPECT_EQ(Deleg(), first);
            EXPECT_EQ(U16(Deleg()->display), u"Choose");
        }
        Key(kRightSoftKey);
        ASSERT_TRUE(DelegGone());
        ASSERT_TRUE(SettleUntil([] { return ussdApplication_get()->state == USSD_APP_IDLE; }));
    }
    // The network's own notification.
    InUi([] { kavo_ussd_network_notify(); });
    ASSERT_TRUE(ViewerShown());
    EXPECT_EQ(U16(Deleg()->display), u"USSD notification received");
    Key(kRightSoftKey);
    ASSERT_TRUE(DelegGone());
    InUi([] { ussdApplication_destroy(); });
}

TEST(UssdApps, EveryIndicationWhileIdleIsShown) { dialog_test::Run(IndicationsWhileIdle); }

// A running delegate takes only its own transactions and the network's:
// the SS server's refusal of an SS string dialled meanwhile (busy, the
// string's own transaction) does not end it. Its own errors do, by kind.
void OwnTransactionsOnly() {
    Phone();
    // "*7097#": the network never answers, the request stays pending.
    StartDeleg(Sending("*7097#"));
    ASSERT_TRUE(SettleUntil([] { return Deleg() && Deleg()->state == USSD_ST_WAIT; }));
    g_heard.clear();
    InUi([] {
        Bytes b(SS_SERVICE_REQ_LEN);
        SsRequest r{};
        r.operation = SS_REQ_OP_INTERROGATE;
        r.ss_code = 43;
        ss_msg_service_req_pack(0x05, b.data(), &r);
        CM_ComMgr_SendToResource(SS_RESOURCE, &g_listener, Message(b));
    });
    ASSERT_TRUE(SettleUntil([] { return !ErrorsHeard().empty(); }));
    EXPECT_EQ(ErrorsHeard(), (std::vector<std::pair<int, int>>{{0x05, SS_ERR_BUSY}}));
    EXPECT_EQ(Deleg()->state, USSD_ST_WAIT) << "another client's answer is not the delegate's";
    EXPECT_TRUE(Results().empty());
    InUi([] { ooc_send0(Deleg(), USSD_DELEG_CANCEL); });
    ASSERT_TRUE(DelegGone());
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{USSD_DELEG_ENDED}));
    Release();

    // Its own errors while it waits, by kind, as the server sends them.
    struct Case {
        std::uint8_t transaction;
        std::uint8_t kind;
        std::vector<std::uint16_t> events;  // before the note, if any, closes
        bool note;
    } const cases[] = {
        {USSD_TID_REQUEST, 14, {USSD_DELEG_RELEASED, USSD_DELEG_ENDED}, false},
        {USSD_TID_REQUEST, 11, {USSD_DELEG_RESULT, USSD_DELEG_ENDED}, false},
        {USSD_TID_REQUEST, 2, {USSD_DELEG_RESULT, USSD_DELEG_ENDED}, false},
        {USSD_TID_REQUEST, 7, {}, true},
        {USSD_TID_REQUEST, 5, {}, false},  // ignored while waiting
        {0x44, 11, {}, false},             // not its transaction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        service_recorder::reset();
        StartDeleg(Sending("*7097#"));
        ASSERT_TRUE(SettleUntil([] { return Deleg() && Deleg()->state == USSD_ST_WAIT; }));
        InUi([&] {
            std::uint8_t* m = CM_KMFMes_Alloc(SS_ERROR_RESP_LEN);
            SsError e{SS_ORIGIN_CLIENT, c.kind, 9, 0};
            ss_msg_error_resp_pack(c.transaction, m, &e);
            CM_ComMgr_SendIndWithResource(&g_server, SS_RESOURCE, m);
        });
        Settle();
        if (c.events.empty()) {
            EXPECT_TRUE(Results().empty());
            if (c.note) {
                EXPECT_EQ(Deleg()->state, USSD_ST_ERROR_NOTE);
                const std::vector<NoteSeen> notes = Notes(1);
                ASSERT_EQ(notes.size(), 1u);
                EXPECT_EQ(notes[0].note, &NOTE_WARNING);
                EXPECT_EQ(notes[0].text, Text(USSD_TXT_ERROR));
                NoteClosed();
                ASSERT_TRUE(DelegGone());
                EXPECT_EQ(Events(), (std::vector<std::uint16_t>{USSD_DELEG_RESULT, USSD_DELEG_ENDED}));
            } else {
                EXPECT_EQ(Deleg()->state, USSD_ST_WAIT);
                InUi([] { ooc_send0(Deleg(), USSD_DELEG_CANCEL); });
                ASSERT_TRUE(DelegGone());
            }
        } else {
            ASSERT_TRUE(DelegGone());
            EXPECT_EQ(Events(), c.events);
        }
        Release();
    }
}

// The owner's cancel ends what is open: the viewer or the query is closed
// and answers first, then the dialogue ends with 0x9349 alone; with the
// notice up it ends when the notice has closed.
void Cancelled() {
    Phone();
    StartDeleg(Sending("*703#"));
    ASSERT_TRUE(ViewerShown());
    void* viewer = Deleg()->viewer;
    InUi([] { ooc_send0(Deleg(), USSD_DELEG_CANCEL); });
    EXPECT_EQ(Deleg() ? Deleg()->state : 0, USSD_ST_CANCEL_SUB) << "the viewer answers its close later";
    ASSERT_TRUE(DelegGone());
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{USSD_DELEG_ENDED}));
    InUi([&] { EXPECT_EQ(DialogOfClass(&text_viewer_delegApplication_Class), nullptr) << viewer; });

    UssdStart typed{};
    typed.mode = USSD_MODE_TYPED;
    typed.coding = 0x0F;
    StartDeleg(typed);
    ASSERT_TRUE(QueryOpen());
    InUi([] { ooc_send0(Deleg(), USSD_DELEG_CANCEL); });
    ASSERT_TRUE(DelegGone());
    EXPECT_FALSE(query_driver::Shown());
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{USSD_DELEG_ENDED}));

    StartDeleg(Sending("*7073#"));
    ASSERT_TRUE(SettleUntil([] { return Deleg() && Deleg()->state == USSD_ST_EMPTY_NOTE; }));
    InUi([] { ooc_send0(Deleg(), USSD_DELEG_CANCEL); });
    EXPECT_EQ(Deleg()->state, USSD_ST_CANCEL_NOTE);
    NoteClosed();
    ASSERT_TRUE(DelegGone());
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{USSD_DELEG_ENDED}));
}

TEST(UssdApps, TheOwnersCancelEndsWhatIsOpen) { dialog_test::Run(Cancelled); }

TEST(UssdApps, ARunningDelegateTakesOnlyItsOwnTransactions) { dialog_test::Run(OwnTransactionsOnly); }

}  // namespace
