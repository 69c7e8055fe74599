// The keyguard on a running UI task: the real panel server, note service,
// indicator service, idle editor, multipart editor and menu server with the
// phone's tree; the real permanent memory on a test folder for the settings
// of group 0xCB; a call server (0x01) and an accessory server (0x1C) that
// record what they are told and answer as the test sets; a dialler double
// in Dial GSM Common's place. Keys go through the keyboard server. Short
// timers run on the phone's clock (their counts read under kt::ClockHold);
// the automatic keyguard's long runs are read with CM_Timer_Remaining and
// ended by their expiry event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "NvdServer.h"
#include "SettingsRecordSets.h"
#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_common_double.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "gdi.h"
#include "golden.h"
#include "indicator_app.h"
#include "indicators.h"
#include "kernel_harness.h"
#include "keyguard_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "srvms.h"
#include "multipart_deleg.h"
#include "note_app.h"
#include "panel_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace keyguard_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;
using A = keyguardApplication;

constexpr std::uint16_t kCallObject = 0x46, kAccessoryObject = 0x1F;
constexpr std::uint8_t kCallResource = 0x01, kAccessoryResource = 0x1C;

A* App() { return keyguardApplication_get(); }

// ---- The call server and the accessory server ----

StandinServer g_call, g_accessory;
std::vector<Bytes> g_call_got, g_accessory_got;
// What they answer: the emergency number that matches at the end of the
// keys (empty: none), the number of calls, the accessory flags.
std::u16string g_emergency;
std::uint8_t g_calls = 0;
std::uint8_t g_accessory_flags = 0;

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

std::uint16_t CallHandle(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    g_call_got.push_back(Bytes(p, p + n));
    if (n >= 2 && p[1] == 0x20) standin_server_answer(self, sender, Message({0, 0x21, g_calls}));
    if (n >= 3 && p[1] == 0x61) {
        std::u16string keys;
        for (unsigned i = 0; i < p[2] && 3 + 2 * i + 1 < n; ++i)
            keys += static_cast<char16_t>(p[3 + 2 * i] << 8 | p[4 + 2 * i]);
        const bool match = !g_emergency.empty() && keys.size() >= g_emergency.size() &&
                           keys.compare(keys.size() - g_emergency.size(), g_emergency.size(), g_emergency) == 0;
        standin_server_answer(self, sender,
                              Message({0, 0x62, static_cast<std::uint8_t>(match ? 1 : 0),
                                       static_cast<std::uint8_t>(match ? g_emergency.size() : 0)}));
    }
    return 0;
}
std::uint16_t AccessoryHandle(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    g_accessory_got.push_back(Bytes(p, p + n));
    if (n >= 2 && p[1] == 0x10) standin_server_answer(self, sender, Message({0, 0x11, g_accessory_flags, 0}));
    return 0;
}
unsigned CallRequests(std::uint8_t id) {
    unsigned k = 0;
    for (const Bytes& b : g_call_got) k += b.size() >= 2 && b[1] == id;
    return k;
}

// An indication from one of the servers.
void Indicate(StandinServer* from, const Bytes& b) {
    InUi([from, b] { standin_server_answer(from, App(), Message(b)); });
}
// A message as the communication manager hands it to the keyguard (for the
// services whose real server runs here: the panel server's display
// context, the menu server, the calendar server, the data server).
void Deliver(std::uint16_t key, const Bytes& b) {
    InUi([key, b] { ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(Message(b)), key); });
}
// The display context: 52 bytes, the flag bytes given set.
void Display(std::initializer_list<unsigned> set) {
    Bytes b(52, 0);
    b[1] = 0x54;
    for (unsigned i : set) b[i] = 1;
    Deliver(KEYGUARD_KEY_DISPLAY, b);
}

// ---- Settings ----

Bytes Record(std::uint16_t record, std::uint16_t length) {
    Bytes b(length, 0xEE);
    pmm_defrec_request r{KEYGUARD_SETTINGS_ITEM + record, 0, length, -1, b.data()};
    if (keyguard_settings_access(PMM_DEFREC_KIND_READ, &r) != 0) return {};
    return b;
}
void WriteRecord(std::uint16_t record, const Bytes& b) {
    Bytes copy = b;
    pmm_defrec_request r{KEYGUARD_SETTINGS_ITEM + record, 0, static_cast<std::uint16_t>(copy.size()), -1,
                         copy.data()};
    ASSERT_EQ(keyguard_settings_access(PMM_DEFREC_KIND_WRITE, &r), 0);
}

// ---- The keyguard as the user sees it ----

bool In(std::uint8_t state) {
    return SettleUntil([state] { return App()->state == state; });
}
// The keypad-locked indicator as the indicator service holds it.
bool IndicatorShown() {
    unsigned n = 0;
    InUi([&] { n = IndicatorApp_entries(KEYGUARD_INDICATOR); });
    return n > 0;
}
std::uint32_t Remaining() {
    std::uint32_t r = 0;
    InUi([&] { r = CM_Timer_Remaining(App()->timer); });
    return r;
}
// The ticks the running count was started with.
std::uint32_t Started() {
    std::uint32_t r = 0;
    InUi([&] { r = CM_Timer_Started(App()->timer); });
    return r;
}
// A long run ended from the UI task by its expiry.
void EndRun() {
    InUi([] {
        CM_Timer_Stop(App()->timer);
        ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, 1, 0);
    });
}
std::u16string Digits() {
    std::u16string s;
    InUi([&] {
        for (const ucs2_char* d = App()->digits; *d; ++d) s += static_cast<char16_t>(*d);
    });
    return s;
}

// The idle editor's text.
std::u16string IdleText() {
    char16_t typed[16] = {};
    InUi([&] { ooc_send(EditorApp_object(), EDITOR_GET_TEXT, 0, ooc_ptr(typed), 15); });
    return typed;
}

// The lock command of the star-key shortcut: {0, 0, item 0, 0, 0, 1}.
void LockCommand() { Deliver(KEYGUARD_KEY_MENU_SELECTED, {0, 0, 0, 0, 0, 1}); }
// Locked from the armed state and past the locked note.
void Locked() {
    LockCommand();
    ASSERT_TRUE(In(KG_LOCKED)) << "the locked note ends after 300 ticks";
}

void Fresh() {
    g_call_got.clear();
    g_accessory_got.clear();
    g_emergency.clear();
    g_calls = 0;
    g_accessory_flags = 0;
    dial_double::Reset();
}

// The keyguard made and started as the start table does, on stored settings.
void Start() {
    InUi([] {
        keyguardApplication_create(KEYGUARD_OBJECT);
        CM_ComMgr_SetReady(App());
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(In(KG_ARMED));
    ASSERT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
}

void RunPhone(void (*scenario)()) {
    static void (*g_scenario)() = nullptr;
    g_scenario = scenario;
    PhoneExtras extras;
    extras.ui_start = {{UI_SERVICE_INDICATORS, 0, IndicatorApp_create}, {UI_SERVICE_NOTES, 0, NoteApp_create}};
    extras.routes = {{MENU_SERVER_OBJECT, ui_scenario::kUi},
                     {KEYGUARD_OBJECT, ui_scenario::kUi},
                     {kCallObject, ui_scenario::kUi},
                     {kAccessoryObject, ui_scenario::kUi},
                     {DIAL_GSM_COMMON_OBJECT, ui_scenario::kUi}};
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        ASSERT_TRUE(pmm_started());
        Fresh();
        InUi([] {
            standin_server_create(&g_call, kCallObject, kCallResource, CallHandle);
            CM_ComMgr_SetReady(&g_call);
            standin_server_create(&g_accessory, kAccessoryObject, kAccessoryResource, AccessoryHandle);
            CM_ComMgr_SetReady(&g_accessory);
            ASSERT_TRUE(dial_double::Create());
            EditorApp_create(EDITOR_APP_OBJECT);
            ooc_send0(EditorApp_object(), CL_START);
            MenuServer_tree_use(nullptr, nullptr);
            MenuServer_create(MENU_SERVER_OBJECT);
            ooc_send0(MenuServer_object(), CL_START);
        });
        if (!::testing::Test::HasFatalFailure()) g_scenario();
        pmm_stop();
    });
}

// ---- The main road ----

// Locked through the menu's star-key shortcut (the menu soft key, then
// '*'): the locked note, the indicator, the keyguard-on notification and
// record 0; keys typed while locked reach nothing but the keyguard; soft
// key 1 and then '*' unlock.
void MainRoad() {
    Start();
    EXPECT_EQ(Record(KEYGUARD_RECORD_ACTIVE, 1), Bytes{0});
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return MenuServer_open(); })) << "the menu soft key opens the main menu";
    Key('*');
    ASSERT_TRUE(SettleUntil([] { return App()->state == KG_LOCKED_NOTE || App()->state == KG_LOCKED; }));
    EXPECT_FALSE(MenuServer_open()) << "the shortcut leaves the menus";
    EXPECT_EQ(g_accessory_got.size(), 1u) << "the accessory status asked first";
    EXPECT_TRUE(IndicatorShown());
    EXPECT_EQ(Record(KEYGUARD_RECORD_ACTIVE, 1), Bytes{1});
    ASSERT_TRUE(In(KG_LOCKED));
    ASSERT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));

    // Keys do nothing but the hint: no menu, no idle text, still locked.
    for (std::uint16_t k : {std::uint16_t{'5'}, std::uint16_t{0xE004}, std::uint16_t{0xE005}}) {
        Key(k);
        ASSERT_TRUE(In(KG_HINT)) << k;
        EXPECT_FALSE(MenuServer_open()) << k;
        ASSERT_TRUE(In(KG_LOCKED)) << "the hint ends after 300 ticks";
    }
    EXPECT_EQ(CallRequests(0x61), 3u) << "each key's history checked";
    EXPECT_EQ(IdleText(), u"") << "no key reached the idle editor";
    EXPECT_TRUE(IndicatorShown());
    EXPECT_TRUE(dial_double::Requests().empty());

    Key(0xE003);
    ASSERT_TRUE(In(KG_UNLOCK_WINDOW));
    Key('*');
    ASSERT_TRUE(In(KG_UNLOCKED_NOTE));
    EXPECT_FALSE(IndicatorShown());
    EXPECT_EQ(Record(KEYGUARD_RECORD_ACTIVE, 1), Bytes{0});
    ASSERT_TRUE(In(KG_ARMED)) << "the unlocked note ends after 300 ticks";
    EXPECT_EQ(App()->stack.depth, 0) << "every return point taken back";
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return MenuServer_open(); })) << "the keys work again";
}

// ---- Emergency numbers ----

// 1, 1, 2 with the call server matching three keys: the emergency panel
// shows "112" for 800 ticks and the send key dials it; another key goes
// back to the hint with a new check.
void Emergency() {
    Start();
    Locked();
    g_emergency = u"112";
    Key('1');
    ASSERT_TRUE(In(KG_HINT));
    Key('1');
    ASSERT_TRUE(In(KG_HINT));
    {
        kt::ClockHold hold;
        Key('2');
        ASSERT_TRUE(In(KG_EMERGENCY));
        EXPECT_EQ(Remaining(), KEYGUARD_TICKS_EMERGENCY);
    }
    EXPECT_EQ(Digits(), u"112");
    const Bytes& check = g_call_got.back();
    ASSERT_EQ(check.size(), 16u);
    EXPECT_EQ(check[2], 6) << "six keys";
    EXPECT_EQ(check[15], 1) << "the trailing digits tried";
    Key(0xE005);
    ASSERT_TRUE(SettleUntil([] { return !dial_double::Requests().empty(); }));
    EXPECT_EQ(dial_double::Requests()[0].number, u"112");
    EXPECT_EQ(dial_double::Requests()[0].call_kind, DIAL_CALL_KIND_VOICE);
    EXPECT_EQ(App()->state, KG_EMERGENCY) << "the call's start suspends the lock";
    EXPECT_EQ(App()->timer_owner, 0);

    Indicate(&g_call, {0, 0x0C, 1});
    ASSERT_TRUE(In(KG_SUSPENDED)) << "the emergency call suspends the lock";
    EXPECT_FALSE(IndicatorShown());
    EXPECT_EQ(IdleText(), u"112") << "the number into the idle editor";
}

void EmergencyOtherKey() {
    Start();
    Locked();
    g_emergency = u"112";
    for (std::uint16_t k : {std::uint16_t{'1'}, std::uint16_t{'1'}, std::uint16_t{'2'}}) Key(k);
    ASSERT_TRUE(In(KG_EMERGENCY));
    const unsigned checks = CallRequests(0x61);
    Key('3');
    ASSERT_TRUE(In(KG_HINT));
    EXPECT_EQ(CallRequests(0x61), checks + 1) << "a new check";
    EXPECT_TRUE(dial_double::Requests().empty());
    ASSERT_TRUE(In(KG_LOCKED));
    // The emergency panel ending by itself clears the history.
    for (std::uint16_t k : {std::uint16_t{'1'}, std::uint16_t{'1'}, std::uint16_t{'2'}}) Key(k);
    ASSERT_TRUE(In(KG_EMERGENCY));
    ASSERT_TRUE(In(KG_LOCKED)) << "after 800 ticks";
    InUi([] {
        for (unsigned i = 0; i < KEYGUARD_HISTORY; ++i) EXPECT_EQ(App()->history[i], KEYGUARD_KEY_NONE);
    });
}

// Answers out of turn and short ones change nothing; one that names more
// keys than the history holds takes the whole history.
void EmergencyAnswerCounts() {
    Start();
    Locked();
    Key('9');
    ASSERT_TRUE(In(KG_HINT));
    Indicate(&g_call, {0, 0x62, 1, 3});
    EXPECT_EQ(App()->state, KG_HINT) << "out of turn";
    ASSERT_TRUE(In(KG_LOCKED));
    g_emergency = u"9";  // the stand-in matches; the answer below is the test's
    InUi([] { SM_StatePush(App()->stack.stack(), 3); });
    InUi([] {
        // A check is pending: the short answer is dropped, the long count
        // kept to the history.
        SM_StatePush(App()->stack.stack(), 6);
        App()->state = KG_EMERGENCY_CHECK;
    });
    Indicate(&g_call, {0, 0x62, 1});
    EXPECT_EQ(App()->state, KG_EMERGENCY_CHECK) << "a short answer is dropped";
    Indicate(&g_call, {0, 0x62, 1, 200});
    ASSERT_TRUE(In(KG_EMERGENCY));
    EXPECT_EQ(Digits().size(), KEYGUARD_HISTORY);
}

// ---- The unlock window ----

// '*' more than 300 ticks after soft key 1: the window has closed.
void StarTooLate() {
    Start();
    Locked();
    {
        kt::ClockHold hold;
        Key(0xE003);
        ASSERT_TRUE(In(KG_UNLOCK_WINDOW));
        EXPECT_EQ(Remaining(), KEYGUARD_TICKS_NOTE);
    }
    ASSERT_TRUE(In(KG_LOCKED)) << "the window closes after 300 ticks";
    Key('*');
    ASSERT_TRUE(In(KG_HINT)) << "a '*' alone is a key while locked";
    EXPECT_TRUE(IndicatorShown());
    EXPECT_EQ(Record(KEYGUARD_RECORD_ACTIVE, 1), Bytes{1});
}

// Soft key 1 twice in the window: the press-star note again with a new
// window; '*' then unlocks.
void SoftKeyTwice() {
    Start();
    Locked();
    Key(0xE003);
    ASSERT_TRUE(In(KG_UNLOCK_WINDOW));
    {
        kt::ClockHold hold;
        Key(0xE003);
        ASSERT_TRUE(In(KG_UNLOCK_WINDOW)) << "through the repeated state once the note has closed";
        EXPECT_EQ(Remaining(), KEYGUARD_TICKS_NOTE) << "a new window";
    }
    Key('*');
    ASSERT_TRUE(In(KG_UNLOCKED_NOTE));
    ASSERT_TRUE(In(KG_ARMED));
}

// ---- The automatic keyguard's delay ----

// The runs of a stored delay: at most 60000 ticks each, then the check.
void DelayRuns() {
    struct Case {
        const char* stored;
        std::vector<std::uint32_t> runs;
    };
    const Case cases[] = {
        {"1230", {60000, 60000, 30000}},
        {"0459", {59800}},
        {"0500", {60000, 0}},
        {"0010", {2000}},
        {"6000", {60000, 60000, 60000, 60000, 60000, 60000, 60000, 60000, 60000, 60000, 60000, 60000, 0}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteRecord(KEYGUARD_RECORD_DELAY, Bytes(c.stored, c.stored + 4));
        WriteRecord(KEYGUARD_RECORD_AUTO, {0});
        InUi([] {
            CM_Timer_Stop(App()->timer);
            App()->timer_owner = 0;
        });
        // Each run's ticks read under the held clock from its start.
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            kt::ClockHold hold;
            if (i == 0) {
                Deliver(KEYGUARD_KEY_RESTORED, {0, 0x09});
                ASSERT_TRUE(In(KG_ARMED));
            } else {
                EndRun();
            }
            // A run of 0 ticks (no minutes left after runs of 5) starts as 1.
            EXPECT_EQ(Remaining(), c.runs[i] == 0 ? 1u : c.runs[i]) << "run " << i;
        }
        EndRun();
        EXPECT_EQ(App()->timer_owner, KG_ARMED) << "the check, not allowed: no new run";
        EXPECT_EQ(App()->state, KG_ARMED);
    }
}

// The delay editor (the real multipart editor, its text typed): entries
// outside 00:10 to 60:00 corrected with a note and the editor shown again
// with the limit, seconds of 60 or more become 59 without a note, 60:00
// taken and stored.
bool EditorShown() {
    return SettleUntil([] {
        auto* f = static_cast<DialogFrame*>(App()->editor);
        return App()->state == KG_DELAY_EDITOR && f && f->state == 2 && f->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
}
void TypeDelay(const char16_t* text) {
    InUi([text] { ooc_send(App()->editor, PANELAPP_NOTIFIED, MP_NTF_TEXT, 0, ooc_ptr(text)); });
}
void EditorEntries() {
    Start();
    struct Case {
        const char16_t* typed;
        std::uint16_t shown_m, shown_s;  // what the editor shows again
        std::uint16_t note;              // the note's text id, 0 none
    };
    const Case cases[] = {
        {u"00:05", 0, 10, KEYGUARD_TXT_TOO_SHORT}, {u"00:09", 0, 10, KEYGUARD_TXT_TOO_SHORT},
        {u"60:30", 60, 0, KEYGUARD_TXT_TOO_LONG},  {u"60:01", 60, 0, KEYGUARD_TXT_TOO_LONG},
        {u"10:75", 10, 59, 0},                      {u"10:60", 10, 59, 0},
    };
    Deliver(KEYGUARD_KEY_MENU_SELECTED, {0, 0, 0x07, 0x4B, 3, 0});
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(App()->editor_request->values[0], 1) << "the stored 01:00";
    EXPECT_EQ(App()->editor_request->values[1], 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.typed).size());
        const ucs2_char* before = keyguard_last_note_text();
        void* editor = App()->editor;
        TypeDelay(c.typed);
        ASSERT_TRUE(SettleUntil([editor] { return App()->editor != editor; }));
        ASSERT_TRUE(EditorShown()) << "the editor shown again";
        EXPECT_EQ(App()->editor_request->values[0], c.shown_m);
        EXPECT_EQ(App()->editor_request->values[1], c.shown_s);
        if (c.note) EXPECT_EQ(keyguard_last_note_text(), TEXT_ID(c.note));
        else EXPECT_EQ(keyguard_last_note_text(), before) << "no note";
        EXPECT_EQ(Record(KEYGUARD_RECORD_DELAY, 4), Bytes({'0', '1', '0', '0'})) << "nothing stored";
    }
    TypeDelay(u"60:00");
    ASSERT_TRUE(In(KG_ARMED));
    EXPECT_EQ(keyguard_last_note_text(), TEXT_ID(KEYGUARD_TXT_DELAY_SET));
    EXPECT_EQ(Record(KEYGUARD_RECORD_DELAY, 4), Bytes({'6', '0', '0', '0'}));
    EXPECT_EQ(Record(KEYGUARD_RECORD_AUTO, 1), Bytes{1});
    EXPECT_EQ(App()->auto_on, 1);
    EXPECT_EQ(App()->auto_ticks, KEYGUARD_TICKS_RUN);
    EXPECT_EQ(App()->editor_request, nullptr);
    EXPECT_EQ(App()->stack.depth, 0);
    EXPECT_EQ(App()->auto_subtitle, TEXT_ID(KEYGUARD_TXT_AUTO_ON));
    // Off: record 1 := 0, its note and the value text of 0x074A.
    Deliver(KEYGUARD_KEY_MENU_SELECTED, {0, 0, 0x07, 0x4C, 3, 0});
    ASSERT_TRUE(SettleUntil([] { return App()->auto_on == 0; }));
    EXPECT_EQ(Record(KEYGUARD_RECORD_AUTO, 1), Bytes{0});
    EXPECT_EQ(keyguard_last_note_text(), TEXT_ID(KEYGUARD_TXT_AUTO_OFF_NOTE));
    EXPECT_EQ(App()->auto_subtitle, TEXT_ID(KEYGUARD_TXT_AUTO_OFF));
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << "no editor left";
}

// On the real menu server: the automatic keyguard's row under Settings
// shows the value the keyguard set; entering it has the keyguard's current
// choice (off) highlighted, and choosing "On" opens the delay editor.
void SettingsMenu() {
    Start();
    InUi([] { srvms_open_menu_request(KEYGUARD_ITEM_AUTO, 0); });
    ASSERT_TRUE(SettleUntil([] {
        return MenuServer_open() && MenuServer_current() &&
               menu_child_by_id(MenuServer_current(), KEYGUARD_ITEM_AUTO) != nullptr;
    }));
    InUi([] {
        const MENU_ELEMENT* row = menu_child_by_id(MenuServer_current(), KEYGUARD_ITEM_AUTO);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->items[1].data->value, ooc_ptr(TEXT_ID(KEYGUARD_TXT_AUTO_OFF))) << "the value by request 3";
    });
    Key(0xE003);
    ASSERT_TRUE(SettleUntil(
        [] { return MenuServer_current() && menu_id(MenuServer_current()) == KEYGUARD_ITEM_AUTO; }));
    // Off is current, as the keyguard made it: "On" is the row above.
    static std::uint8_t g_off = 0;
    g_off = MenuServer_focused_index();
    Key(0xE007);
    ASSERT_TRUE(SettleUntil([] { return MenuServer_focused_index() != g_off; }));
    Key(0xE003);
    ASSERT_TRUE(EditorShown()) << "On opens the delay editor";
}

// ---- Suspension ----

// A call while locked suspends the keyguard; when the last call ends the
// lock returns unless the accessory lifts it, a call is still active or
// the display holds an alert.
void CallSuspension() {
    struct Case {
        const char* name;
        std::uint8_t lock_flags;   // the accessory answer when locking
        std::uint8_t later_flags;  // at the call's end
        std::uint8_t calls;
        bool idle_display;  // a display context with the idle flag (37)
        std::uint8_t state;
    };
    const Case cases[] = {
        {"locks again", 0, 0, 0, true, KG_LOCKED_NOTE},
        {"accessory 0x40", 0, 0x40, 0, true, KG_SUSPENDED},
        {"accessory 0x81", 0, 0x81, 0, true, KG_SUSPENDED},
        {"accessory 0x42", 0, 0x42, 0, true, KG_LOCKED_NOTE},
        {"accessory when locked 0x40", 0x40, 0x40, 0, true, KG_LOCKED_NOTE},
        {"another call", 0, 0, 1, true, KG_SUSPENDED},
        {"alert shown", 0, 0, 0, false, KG_LOCK_PENDING},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_accessory_flags = c.lock_flags;
        Locked();
        Indicate(&g_call, {0, 0x0C, 1});
        ASSERT_TRUE(In(KG_SUSPENDED));
        EXPECT_FALSE(IndicatorShown());
        // The display context the lock's return reads: the last one.
        Settle();
        if (c.idle_display) Display({37});
        else Display({});
        g_accessory_flags = c.later_flags;
        g_calls = c.calls;
        Indicate(&g_call, {0, 0x0C, 0x10});
        ASSERT_TRUE(In(c.state));
        EXPECT_EQ(IndicatorShown(), c.state == KG_LOCKED_NOTE);
        // Back to the armed state for the next case.
        if (c.state == KG_LOCK_PENDING) {
            Display({37});
            ASSERT_TRUE(In(KG_LOCKED_NOTE));
        }
        if (App()->state == KG_SUSPENDED) {
            LockCommand();
            ASSERT_TRUE(In(KG_LOCKED_NOTE)) << "the lock command while suspended locks";
        }
        ASSERT_TRUE(In(KG_LOCKED));
        Key(0xE003);
        ASSERT_TRUE(In(KG_UNLOCK_WINDOW));
        Key('*');
        ASSERT_TRUE(In(KG_ARMED));
    }
}

// A calendar alarm while locked lifts the lock while the display shows the
// alarm, and the lock returns when it shows none.
void CalendarAlarm() {
    Start();
    Locked();
    Deliver(KEYGUARD_KEY_ALARM, {0, 0x97});
    ASSERT_TRUE(SettleUntil([] { return App()->alarm_pending == 1; }));
    EXPECT_EQ(App()->state, KG_LOCKED);
    Display({28, 39});
    ASSERT_TRUE(In(KG_ALERT_RELEASE));
    EXPECT_FALSE(IndicatorShown());
    Display({39});
    EXPECT_EQ(App()->state, KG_ALERT_RELEASE) << "an alert of kind 1 holds the release";
    Display({37});
    ASSERT_TRUE(In(KG_ALERT));
    Display({37});
    ASSERT_TRUE(In(KG_LOCKED));
    EXPECT_TRUE(IndicatorShown());
}

// ---- The automatic keyguard ----

// Auto-lock not allowed when the delay runs out: no check, and no new run
// until the next activity, which starts one.
void AutoNotAllowed() {
    WriteRecord(KEYGUARD_RECORD_DELAY, {'0', '0', '1', '0'});
    WriteRecord(KEYGUARD_RECORD_AUTO, {1});
    Start();
    {
        kt::ClockHold hold;
        Display({22});  // not the idle screen
        EXPECT_EQ(App()->auto_allowed, 0);
        // The count began at the start, before the clock was held: the
        // phone's clock may have ticked since, so its length is read.
        EXPECT_EQ(Started(), 2000u);
    }
    EndRun();
    Settle();
    EXPECT_EQ(App()->state, KG_ARMED);
    EXPECT_TRUE(g_accessory_got.empty()) << "no lock attempt";
    EXPECT_EQ(Remaining(), 0u) << "the count is not restarted";
    EXPECT_EQ(App()->timer_owner, KG_ARMED);
    kt::ClockHold hold;
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, KEYGUARD_NTF_END, 0, 0); });
    EXPECT_EQ(App()->auto_allowed, 1);
    EXPECT_EQ(Remaining(), 2000u) << "the end key starts the count again";
}

// The automatic keyguard locks when its delay's timer is ended on the idle
// screen: the menus are left, the accessory and the calls are asked.
void AutoLocks() {
    WriteRecord(KEYGUARD_RECORD_DELAY, {'0', '0', '1', '0'});
    WriteRecord(KEYGUARD_RECORD_AUTO, {1});
    Start();
    {
        kt::ClockHold hold;
        Display({22, 37});
        EXPECT_EQ(App()->auto_allowed, 1);
        EXPECT_EQ(Remaining(), 2000u);
    }
    EndRun();
    ASSERT_TRUE(In(KG_LOCKED_NOTE));
    EXPECT_EQ(g_accessory_got.size(), 2u) << "the automatic check and the lock's";
    EXPECT_EQ(CallRequests(0x20), 1u);
    EXPECT_TRUE(IndicatorShown());
    ASSERT_TRUE(In(KG_LOCKED));
    // An accessory that blocks it (bits 0xCC) keeps the keypad unlocked.
    Key(0xE003);
    ASSERT_TRUE(In(KG_UNLOCK_WINDOW));
    Key('*');
    ASSERT_TRUE(In(KG_ARMED));
    Display({22, 37});
    g_accessory_flags = 0x04;
    InUi([] { App()->timer_owner = KG_ARMED; });
    EndRun();
    ASSERT_TRUE(SettleUntil([] { return g_accessory_got.size() == 3; }));
    ASSERT_TRUE(In(KG_ARMED));
    EXPECT_FALSE(IndicatorShown());
}

// The settings set of group 0xCB: its defaults, whole-record access only,
// in the data server's list, whose restore brings the defaults back; the
// keyguard reloads them on the settings-restored indication.
void SettingsSet() {
    EXPECT_EQ(Record(KEYGUARD_RECORD_ACTIVE, 1), Bytes{0});
    EXPECT_EQ(Record(KEYGUARD_RECORD_AUTO, 1), Bytes{0});
    EXPECT_EQ(Record(KEYGUARD_RECORD_DELAY, 4), Bytes({'0', '1', '0', '0'}));
    EXPECT_TRUE(Record(KEYGUARD_RECORD_DELAY, 3).empty()) << "a part of a record";
    EXPECT_TRUE(Record(KEYGUARD_RECORD_DELAY + 1, 4).empty()) << "beyond the set";
    const auto sets = nvd_sets();
    EXPECT_NE(std::find(sets.begin(), sets.end(), keyguard_settings_set()), sets.end());
    WriteRecord(KEYGUARD_RECORD_AUTO, {1});
    WriteRecord(KEYGUARD_RECORD_DELAY, {'2', '0', '0', '0'});
    Start();
    EXPECT_EQ(App()->auto_on, 1);
    EXPECT_EQ(App()->minutes, 20);
    EXPECT_EQ(nvd_set_reset(KEYGUARD_SETTINGS_GROUP), 0);
    EXPECT_EQ(Record(KEYGUARD_RECORD_AUTO, 1), Bytes{0});
    EXPECT_EQ(Record(KEYGUARD_RECORD_DELAY, 4), Bytes({'0', '1', '0', '0'}));
    Deliver(KEYGUARD_KEY_RESTORED, {0, 0x09});
    ASSERT_TRUE(SettleUntil([] { return App()->auto_on == 0 && App()->minutes == 1; }));
    // A stored delay that is no delay reads as 01:00.
    WriteRecord(KEYGUARD_RECORD_DELAY, {0xFF, 0xFF, 0xFF, 0xFF});
    Deliver(KEYGUARD_KEY_RESTORED, {0, 0x09});
    ASSERT_TRUE(SettleUntil([] { return App()->minutes == 1 && App()->auto_ticks == 12000; }));
}

TEST(KeyguardSettings, RecordSetOfGroup0xCB) { RunPhone(SettingsSet); }
TEST(KeyguardRoad, LockedByTheStarShortcutAndUnlocked) { RunPhone(MainRoad); }
TEST(KeyguardEmergency, MatchShowsTheDigitsAndSendDials) { RunPhone(Emergency); }
TEST(KeyguardEmergency, AnotherKeyChecksAgain) { RunPhone(EmergencyOtherKey); }
TEST(KeyguardEmergency, AnswersAreRead) { RunPhone(EmergencyAnswerCounts); }
TEST(KeyguardUnlock, StarAfterTheWindowStaysLocked) { RunPhone(StarTooLate); }
TEST(KeyguardUnlock, SoftKeyTwiceGivesANewWindow) { RunPhone(SoftKeyTwice); }
TEST(KeyguardAuto, DelayRuns) { RunPhone(DelayRuns); }
TEST(KeyguardAuto, EditorEntries) { RunPhone(EditorEntries); }
TEST(KeyguardAuto, SettingsMenuOnTheRealMenuServer) { RunPhone(SettingsMenu); }
TEST(KeyguardAuto, NotAllowedWaitsForActivity) { RunPhone(AutoNotAllowed); }
TEST(KeyguardAuto, LocksWhenTheDelayIsEnded) { RunPhone(AutoLocks); }
TEST(KeyguardSuspend, CallAndAccessoryFlags) { RunPhone(CallSuspension); }
TEST(KeyguardSuspend, CalendarAlarm) { RunPhone(CalendarAlarm); }

// ---- The stored delay ----

// The keypad-locked mark goes to the indicator bar's right group: without a
// group it lands in the left group's first place, over the signal
// indicator of the idle screen.
TEST(KeyguardIndicator, StandsInTheBarsRightGroup) {
    const auto count = static_cast<unsigned>(keyguard_indicator_value[0]);
    bool right = false, left = false;
    for (unsigned i = 1; i < count; ++i) {
        right = right || keyguard_indicator_value[i] == 0xC0060002u;
        left = left || keyguard_indicator_value[i] == 0xC0060001u;
    }
    EXPECT_TRUE(right);
    EXPECT_FALSE(left);
}

TEST(KeyguardDelay, StoredTextDecoded) {
    struct Case {
        Bytes bytes;
        bool ok;
        int m, s;
    };
    const Case cases[] = {
        {{'0', '1', '0', '0'}, true, 1, 0},   {{'1', '2', '3', '0'}, true, 12, 30},
        {{'6', '0', '0', '0'}, true, 60, 0},  {{'0', '0', '1', '0'}, true, 0, 10},
        {{'5', 0, '3', '0'}, true, 5, 30},    {{'1', '2', '7', 0}, true, 12, 7},
        {{'6', '0', '0', '1'}, false, 0, 0},  {{'0', '0', '0', '9'}, false, 0, 0},
        {{'0', '5', '6', '0'}, false, 0, 0},  {{'9', '9', '0', '0'}, false, 0, 0},
        {{'0', 'A', '0', '0'}, false, 0, 0},  {{0xFF, 0xFF, 0xFF, 0xFF}, false, 0, 0},
        {{0, 0, 0, 0}, false, 0, 0},          {{'0', '1', '0'}, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t m = 0xAA, s = 0xAA;
        const bool ok = keyguard_delay_decode(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), &m, &s);
        EXPECT_EQ(ok, c.ok) << std::string(c.bytes.begin(), c.bytes.end());
        if (ok && c.ok) {
            EXPECT_EQ(m, c.m);
            EXPECT_EQ(s, c.s);
        }
    }
}

TEST(KeyguardDelay, EnteredDelayChecked) {
    struct Case {
        unsigned m, s;
        std::uint8_t result;
        const char16_t* digits;
    };
    const Case cases[] = {
        {0, 5, 3, u"0010"},  {0, 9, 3, u"0010"},  {0, 10, 0, u"0010"}, {59, 59, 0, u"5959"}, {60, 0, 0, u"6000"},
        {60, 1, 2, u"6000"}, {60, 30, 2, u"6000"}, {61, 0, 2, u"6000"}, {10, 75, 1, u"1059"}, {10, 60, 1, u"1059"},
        {12, 30, 0, u"1230"},
    };
    for (const Case& c : cases) {
        ucs2_char d[5] = {};
        EXPECT_EQ(keyguard_delay_validate(c.m, c.s, d), c.result) << c.m << ":" << c.s;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(d)), c.digits) << c.m << ":" << c.s;
    }
    EXPECT_EQ(keyguard_delay_ticks(12, 30), 150000u);
    EXPECT_EQ(keyguard_delay_ticks(4, 59), 59800u);
}

}  // namespace
}  // namespace keyguard_test
