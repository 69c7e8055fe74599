// The countdown timer on a running UI task: the real permanent memory on a
// test folder, a menu server (0x18) and a call server (0x01) that record
// what they are told, the real idle editor, multipart time editor, text
// query and confirmation query; notes, indicators and soft notifications
// seen at the recording services. The countdown moves only when the test
// fires its timer (the expiry sent after checking the phase it waits in).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "StandinServer.h"
#include "cdtimer_app.h"
#include "cdtimer_sets.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "confq_deleg.h"
#include "edit_app.h"
#include "opt_app.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "gdi.h"
#include "gen_app.h"
#include "golden.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "multipart_deleg.h"
#include "note_panels.h"
#include "panel_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "pnl_list.h"
#include "query_deleg.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "wgt_phonenum.h"

namespace cdtimer_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kCallObject = 0x46, kMenuObject = 0x3F;
constexpr std::uint8_t kCallResource = 0x01, kMenuResource = 0x18;
constexpr std::uint16_t kKeySoft = 0xE004;
constexpr std::uint16_t kKeyLeft = 0xE003, kKeySelect = 0xE005, kKeyClear = 0xE006, kKeyEnd = 0xE002,
                        kKeyDown = 0xE008, kKeyUp = 0xE007;

StandinServer g_call, g_menu;
std::vector<Bytes> g_menu_got;

std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    g_menu_got.push_back(Bytes(p, p + n));
    return 0;
}

std::vector<Bytes> MenuGot(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const Bytes& b : g_menu_got)
        if (b.size() >= 2 && b[1] == id) out.push_back(b);
    return out;
}

using A = int_cdtimerApplication;
A* App() { return cdtimer_instance(); }

std::u16string U(const ucs2_char* t) {
    const ucs2_char* s = text_get(t, text_current_language);
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"<none>";
}
std::u16string Txt(std::uint16_t id) { return U(TEXT_ID(id)); }

// The texts sent for an item's line, in order.
std::vector<std::u16string> Lines(std::uint16_t item, std::uint8_t line) {
    std::vector<std::u16string> out;
    for (const Bytes& b : MenuGot(MENU_REQ_ITEM_VALUE)) {
        MENU_ITEM_VALUE_REQ r;
        if (b.size() < sizeof r) continue;
        std::memcpy(&r, b.data(), sizeof r);
        if ((r.item[0] << 8 | r.item[1]) != item || r.slot != line) continue;
        EXPECT_EQ(r.value_type, 1);
        out.push_back(U(reinterpret_cast<const ucs2_char*>(r.value)));
    }
    return out;
}
std::u16string LastLine(std::uint16_t item, std::uint8_t line) {
    const auto l = Lines(item, line);
    return l.empty() ? u"<none>" : l.back();
}
std::vector<std::uint16_t> Items(std::uint8_t id) {
    std::vector<std::uint16_t> out;
    for (const Bytes& b : MenuGot(id)) out.push_back(static_cast<std::uint16_t>(b[2] << 8 | b[3]));
    return out;
}

// The notes shown: {first (warning) note, text}.
struct NoteSeen {
    bool warning;
    std::u16string text;
};
std::vector<NoteSeen> Notes() {
    std::vector<NoteSeen> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        if (m.a2 == 0) continue;
        const auto* w = reinterpret_cast<const AttrWord*>(m.a2);
        out.push_back({m.a1 == ooc_ptr(&NOTE_WARNING), U(reinterpret_cast<const ucs2_char*>(w[2]))});
    }
    return out;
}
NoteSeen LastNote() {
    const auto n = Notes();
    return n.empty() ? NoteSeen{false, u"<none>"} : n.back();
}

// The countdown indicator as last told: 1 on, 0 off, -1 never.
int IndicatorSeen() {
    int state = -1;
    const auto* d = indicator_descriptor(0x27);
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
        if (m.a1 != ooc_ptr(d)) continue;
        const int code = m.code[0] | m.code[1];
        if (code == 1) state = 1;
        else if (code == 3) state = 0;
    }
    return state;
}
// Soft notification requests: {code, descriptor}.
std::vector<std::pair<int, OocWord>> SoftNotifs() {
    std::vector<std::pair<int, OocWord>> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS))
        out.push_back({m.code[1] - 0x1F, m.a1});  // 0x7320 + request - 1
    return out;
}

bool In(std::uint8_t state) {
    return SettleUntil([state] { return App() && App()->g.state == state; });
}

void Menu(std::uint8_t msg, std::uint16_t item, std::uint8_t kind, std::uint8_t flag = 0) {
    InUi([=] {
        std::uint8_t* m = CM_KMFMes_Alloc(6);
        const std::uint8_t b[] = {0, msg, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), kind,
                                  flag};
        std::memcpy(m, b, sizeof b);
        standin_server_answer(&g_menu, App(), m);
    });
}
void Select(std::uint16_t item) { Menu(0x00, item, 3); }

// The countdown's timer fired, after checking the phase it waits in.
void Fire(std::uint8_t phase) {
    InUi([phase] {
        ASSERT_EQ(App()->phase, phase);
        ASSERT_EQ(App()->g.timer_purpose, phase) << "the timer runs";
        CM_Timer_Stop(App()->g.timer);
        ooc_send(App(), CM_TIMER_EXPIRY, App()->g.timer, 1, 0);
    });
}
void Ticks(unsigned n) {
    for (unsigned i = 0; i < n && !::testing::Test::HasFatalFailure(); ++i) Fire(App()->g.state);
}

DialogFrame* TimeEditor() { return App() ? static_cast<DialogFrame*>(App()->time_editor) : nullptr; }
bool TimeEditorShown() {
    return SettleUntil([] {
        return App()->g.state == CDT_W_TIME_EDITOR && TimeEditor() && TimeEditor()->state == 2 &&
               TimeEditor()->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
}
// The editor's start values: {hours, minutes, seconds}.
std::vector<std::uint16_t> EditorStart() {
    const multipart_number_req* r = App()->time_block;
    if (!r) return {};
    return {r->values[0], r->values[1], r->values[2]};
}
void TypeTime(const char16_t* text) {
    InUi([text] { ooc_send(TimeEditor(), PANELAPP_NOTIFIED, MP_NTF_TEXT, 0, ooc_ptr(text)); });
}
bool QueryShown() {
    return SettleUntil([] {
        return App()->g.state == CDT_W_NOTE_QUERY && App()->query && PanelOf(App()->query) != nullptr;
    });
}
std::u16string QueryText() { return App()->query_text ? U(App()->query_text) : u"<none>"; }
void AcceptNote(const char16_t* text) {
    InUi([text] { ooc_send(App()->query, PANELAPP_NOTIFIED, QUERY_NTF_ACCEPT, ooc_ptr(text), 0); });
}
void LeaveQuery() {
    InUi([] { ooc_send(App()->query, PANELAPP_NOTIFIED, QUERY_NTF_LEFT, 0, 0); });
}
void EndNote() {
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, 65, 2, 0); });
}
void SoftNotif(std::uint16_t code) {
    InUi([code] { ooc_send(App(), PANELAPP_NOTIFIED, code, ooc_ptr(App()->sn_descriptor), 0); });
}

void IdleText(const char16_t* text) {
    InUi([text] { ooc_send(EditorApp_object(), EDITOR_SET_TEXT, 0, ooc_ptr(text), 0); });
}

void Fresh() {
    service_recorder::reset();
    g_menu_got.clear();
}

// The countdown made and started as the start table does.
void Start() {
    InUi([] {
        cdtimer_destroy();
        int_cdtimerApplication_create(CDTIMER_OBJECT);
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(In(CDT_W_RESTING));
}

// A countdown of `time` ("HH:MM:SS") with `note`, started from the submenu.
void Countdown(const char16_t* time, const char16_t* note) {
    Select(CDT_ITEM_COUNTDOWN);
    ASSERT_TRUE(In(CDT_W_SUBMENU));
    Select(CDT_ITEM_SINGLE);
    ASSERT_TRUE(TimeEditorShown());
    TypeTime(time);
    ASSERT_TRUE(QueryShown());
    AcceptNote(note);
    ASSERT_TRUE(In(CDT_W_RESTING));
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
}

// ---- Texts and digits ----

TEST(CdtimerText, RemainingTimeAndIdleDigits) {
    struct F {
        std::uint32_t seconds;
        const char16_t* text;
    };
    const F formats[] = {{0, u"00:00:00"},         {1, u"00:00:01"},
                         {3661, u"01:01:01"},      {CDT_MAX_SECONDS, u"99:59:59"},
                         {360000, u"00:00:00"},    {360000 + 59, u"00:00:59"}};
    for (const F& f : formats) {
        ucs2_char out[CDT_TIME_TEXT_UNITS];
        cdtimer_format(f.seconds, out);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), f.text) << f.seconds;
    }
    struct I {
        const char16_t* typed;
        bool taken;
        std::uint32_t seconds;
    };
    const I idle[] = {
        {u"130", true, 90},
        {u"999999", true, CDT_MAX_SECONDS},
        {u"1234567", false, 0},  // seven digits: one over
        {u"123456", true, 12 * 3600 + 34 * 60 + 56},
        {u"5", true, 5},
        {u"70", true, 59},       // a tens-of-seconds digit above 5
        {u"7000", true, 59 * 60},  // a tens-of-minutes digit above 5
        {u"1a", false, 0},
        {u"*5", false, 0},
        {u"", false, 0},
    };
    for (const I& c : idle) {
        std::uint32_t s = 0;
        const auto* t = reinterpret_cast<const ucs2_char*>(c.typed);
        EXPECT_EQ(cdtimer_idle_seconds(t, static_cast<unsigned>(std::char_traits<char16_t>::length(c.typed)), &s),
                  c.taken)
            << std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
        if (c.taken) EXPECT_EQ(s, c.seconds);
    }
}

// ---- On the UI task ----

// Start-up: the setting record 0 read as on only when it holds 1; the
// menu's current choice and item 1625's second line follow it.
void StartUpSetting() {
    struct Case {
        const char* name;
        int stored;  // -1 none
        std::uint16_t current;
        std::uint16_t line;
    };
    const Case cases[] = {{"no record", -1, CDT_ITEM_AUTO_OFF, CDT_TXT_AUTO_OFF},
                          {"1", 1, CDT_ITEM_AUTO_ON, CDT_TXT_AUTO_ON},
                          {"0", 0, CDT_ITEM_AUTO_OFF, CDT_TXT_AUTO_OFF},
                          {"2 counts as off", 2, CDT_ITEM_AUTO_OFF, CDT_TXT_AUTO_OFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        InUi([&c] {
            if (c.stored < 0) {
                pmm_record_delete(CDTIMER_PMM_GROUP, CDT_REC_SETTING);
            } else {
                std::uint8_t b = static_cast<std::uint8_t>(c.stored);
                ASSERT_EQ(pmm_record_write(CDTIMER_PMM_GROUP, CDT_REC_SETTING, &b, 1), PMM_OK);
            }
        });
        Start();
        EXPECT_EQ(Items(MENU_REQ_CURRENT), (std::vector<std::uint16_t>{c.current}));
        EXPECT_EQ(Lines(CDT_ITEM_AUTO, 2), (std::vector<std::u16string>{Txt(c.line)}));
        EXPECT_EQ(App()->phase, CDT_W_RESTING) << "resting runs a period";
    }
}

// A countdown of 1 s ends on the first tick: the item shows 00:00:00, the
// alarm's notification carries the note, the panel is asked for, the
// 10 s time-out runs.
void OneSecond() {
    Fresh();
    Start();
    Countdown(u"00:00:01", u"Tea");
    EXPECT_EQ(LastNote().text, Txt(CDT_TXT_STARTED));
    EXPECT_FALSE(LastNote().warning);
    EXPECT_EQ(IndicatorSeen(), 1);
    EXPECT_EQ(LastLine(CDT_ITEM_COUNTDOWN, 1), Txt(CDT_TXT_COUNTDOWN));
    EXPECT_EQ(LastLine(CDT_ITEM_COUNTDOWN, 2), u"00:00:01");
    EXPECT_EQ(Items(0x13).size(), 1u) << "back from the menu command";
    Fire(CDT_W_RESTING);
    ASSERT_TRUE(In(CDT_W_ALARM));
    EXPECT_EQ(LastLine(CDT_ITEM_COUNTDOWN, 2), u"00:00:00");
    EXPECT_EQ(App()->running, 0);
    EXPECT_EQ(App()->phase, CDT_PHASE_ALARM);
    EXPECT_EQ(App()->activation, CDT_ACT_ALARM);
    EXPECT_EQ(IndicatorSeen(), 0);
    const auto sn = SoftNotifs();
    ASSERT_EQ(sn.size(), 1u);
    EXPECT_EQ(sn[0], (std::pair<int, OocWord>{1, ooc_ptr(cdtimer_sn_single())}));
    std::u16string want = U(text_format(text_get(TEXT_ID(CDT_TXT_ALARM), text_current_language), u"Tea"));
    EXPECT_EQ(U(cdtimer_sn_text()), want);
    EXPECT_TRUE(SettleUntil([] { return App()->g.panel_state == SM_PANEL_OPEN_RELEASABLE; })) << "the alarm panel";
    EXPECT_EQ(U(cdtimer_last_note()), u"Tea");
    // Alarm's end: dismissed clears the countdown item.
    SoftNotif(CDT_SN_DISMISSED_A);
    ASSERT_TRUE(In(CDT_W_RESTING));
    EXPECT_EQ(SoftNotifs().back(), (std::pair<int, OocWord>{3, ooc_ptr(cdtimer_sn_single())}));
    EXPECT_EQ(LastLine(CDT_ITEM_COUNTDOWN, 2), Txt(CDT_TXT_NOT_RUNNING));
    EXPECT_TRUE(SettleUntil([] { return App()->g.panel_state == SM_PANEL_NONE; }));
    EXPECT_EQ(App()->sn_block, nullptr);
}

// Accepting the alarm in single mode offers the same time again, and the
// note query the last note; a call closes the alarm panel and keeps the
// notification and its time-out.
void AcceptAndCall() {
    Fresh();
    Start();
    Countdown(u"00:00:03", u"Eggs");
    Ticks(3);
    ASSERT_TRUE(In(CDT_W_ALARM));
    ASSERT_TRUE(SettleUntil([] { return App()->g.panel_state == SM_PANEL_OPEN_RELEASABLE; }));
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(3);
        const std::uint8_t b[] = {0, 0x05, 1};
        std::memcpy(m, b, sizeof b);
        CM_ComMgr_SendInd(&g_call, m);
    });
    EXPECT_TRUE(SettleUntil([] { return App()->g.panel_state == SM_PANEL_NONE; }));
    EXPECT_EQ(App()->g.state, CDT_W_ALARM);
    EXPECT_EQ(App()->sn_descriptor, cdtimer_sn_single()) << "the notification stays";
    EXPECT_EQ(App()->g.timer_purpose, CDT_PHASE_ALARM) << "and its time-out";
    // Without auto-continue and a set the time-out changes nothing.
    Fire(CDT_PHASE_ALARM);
    EXPECT_EQ(App()->g.state, CDT_W_ALARM);
    SoftNotif(CDT_SN_ACCEPTED);
    ASSERT_TRUE(TimeEditorShown());
    EXPECT_EQ(EditorStart(), (std::vector<std::uint16_t>{0, 0, 3}));
    EXPECT_EQ(SoftNotifs().back().first, 3) << "removed";
    TypeTime(u"00:00:03");
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(QueryText(), u"Eggs");
    AcceptNote(u"Eggs");
    ASSERT_TRUE(In(CDT_W_RESTING));
    EXPECT_EQ(App()->running, 1);
    EXPECT_EQ(App()->sn_block, nullptr);
}

// Changing a running countdown opens the editor with the remaining time;
// the note query's result 2 restores the set time and the countdown runs on.
void ChangeRunning() {
    Fresh();
    Start();
    Countdown(u"00:01:30", u"");
    EXPECT_EQ(U(cdtimer_sn_text()), Txt(CDT_TXT_ALARM_PLAIN)) << "without a note";
    Ticks(10);
    EXPECT_EQ(App()->remaining, 80u);
    Select(CDT_ITEM_COUNTDOWN);
    ASSERT_TRUE(In(CDT_W_SUBMENU));
    EXPECT_EQ(Items(0x04).back(), CDT_ITEM_MENU_RUNNING);
    Fire(CDT_W_SUBMENU);  // the submenu counts as well
    EXPECT_EQ(App()->remaining, 79u);
    Select(CDT_ITEM_CHANGE);
    ASSERT_TRUE(TimeEditorShown());
    EXPECT_EQ(EditorStart(), (std::vector<std::uint16_t>{0, 1, 19}));
    Fire(CDT_W_TIME_EDITOR);  // and the editor
    TypeTime(u"00:05:00");
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(App()->set_time, 300u);
    Fire(CDT_W_NOTE_QUERY);  // and the query
    EXPECT_EQ(App()->remaining, 77u);
    LeaveQuery();
    ASSERT_TRUE(In(CDT_W_RESTING));
    EXPECT_EQ(App()->set_time, 90u) << "the set time before the change";
    EXPECT_EQ(App()->running, 1);
    EXPECT_EQ(App()->remaining, 77u);
    // Stop from the submenu: the stopped note, the item shows 1804.
    Select(CDT_ITEM_COUNTDOWN);
    ASSERT_TRUE(In(CDT_W_SUBMENU));
    Select(CDT_ITEM_STOP);
    ASSERT_TRUE(In(CDT_W_RESTING));
    EXPECT_EQ(LastNote().text, Txt(CDT_TXT_STOPPED));
    EXPECT_EQ(IndicatorSeen(), 0);
    EXPECT_EQ(LastLine(CDT_ITEM_COUNTDOWN, 2), Txt(CDT_TXT_NOT_RUNNING));
    EXPECT_EQ(App()->running, 0);
}

// A zero time: refused with note 484 and the editor again; zero while a
// countdown runs stops it.
void ZeroTime() {
    Fresh();
    Start();
    Select(CDT_ITEM_COUNTDOWN);
    Select(CDT_ITEM_SINGLE);
    ASSERT_TRUE(TimeEditorShown());
    TypeTime(u"00:00:00");
    ASSERT_TRUE(In(CDT_W_ZERO_NOTE));
    EXPECT_TRUE(LastNote().warning);
    EXPECT_EQ(LastNote().text, Txt(CDT_TXT_ZERO));
    EndNote();
    ASSERT_TRUE(TimeEditorShown());
    TypeTime(u"00:00:10");
    ASSERT_TRUE(QueryShown());
    AcceptNote(u"x");
    ASSERT_TRUE(In(CDT_W_RESTING));
    Select(CDT_ITEM_COUNTDOWN);
    Select(CDT_ITEM_CHANGE);
    ASSERT_TRUE(TimeEditorShown());
    TypeTime(u"00:00:00");
    ASSERT_TRUE(In(CDT_W_RESTING));
    EXPECT_EQ(App()->running, 0);
    EXPECT_EQ(LastNote().text, Txt(CDT_TXT_STOPPED));
    // Back from the editor opened in the submenu returns to the submenu.
    Select(CDT_ITEM_COUNTDOWN);
    Select(CDT_ITEM_SINGLE);
    ASSERT_TRUE(TimeEditorShown());
    Key(kKeySoft);
    ASSERT_TRUE(In(CDT_W_SUBMENU));
    EXPECT_EQ(App()->phase, CDT_W_SUBMENU);
    // The submenu closed: resting.
    Menu(0x02, CDT_ITEM_MENU_IDLE, 0, 8);
    ASSERT_TRUE(In(CDT_W_RESTING));
}

// Digits typed on the idle screen.
void IdleDigits() {
    Fresh();
    Start();
    IdleText(u"130");
    Menu(0x00, CDT_ITEM_IDLE_DIGITS, 1);
    ASSERT_TRUE(TimeEditorShown());
    EXPECT_EQ(EditorStart(), (std::vector<std::uint16_t>{0, 1, 30}));
    TypeTime(u"00:01:30");
    ASSERT_TRUE(QueryShown());
    AcceptNote(u"");
    ASSERT_TRUE(In(CDT_W_RESTING));
    EXPECT_EQ(U(cdtimer_time_text()), u"00:01:30");
    EXPECT_EQ(Items(0x13).size(), 1u);
    Menu(0x02, CDT_ITEM_COUNTDOWN, 0, 4);  // the item asks for its texts
    EXPECT_EQ(LastLine(CDT_ITEM_COUNTDOWN, 2), u"00:01:30");
    EXPECT_EQ(App()->running, 1);

    struct Case {
        const char16_t* typed;
        bool editor;
        std::vector<std::uint16_t> start;
    };
    const Case cases[] = {{u"1234567", false, {}}, {u"12:3", false, {}}, {u"999999", true, {99, 59, 59}}};
    for (const Case& c : cases) {
        Fresh();
        IdleText(c.typed);
        Menu(0x00, CDT_ITEM_IDLE_DIGITS, 1);
        if (!c.editor) {
            ASSERT_TRUE(In(CDT_W_RESTING));
            EXPECT_EQ(LastNote().text, Txt(CDT_TXT_BAD_IDLE));
            EXPECT_TRUE(LastNote().warning);
            EXPECT_EQ(Items(0x13).size(), 1u);
            continue;
        }
        ASSERT_TRUE(TimeEditorShown());
        EXPECT_EQ(EditorStart(), c.start);
        // Ended otherwise (the end key's exit): resting, the idle text cleared.
        InUi([] { ooc_send0(TimeEditor(), MULTIPART_DELEG_CANCEL_REQ); });
        ASSERT_TRUE(In(CDT_W_RESTING));
        EXPECT_TRUE(SettleUntil([] { return EditorApp_text().empty(); }));
    }
}

// The auto-continue setting: written only when it changes; a failed write
// keeps it and shows the error note.
std::uint8_t FailWrite(std::uint8_t, std::uint16_t, void*, std::int32_t, std::uint8_t*) { return PMM_UNKNOWN_GROUP; }
void Setting() {
    Fresh();
    InUi([] { pmm_record_delete(CDTIMER_PMM_GROUP, CDT_REC_SETTING); });
    Start();
    Select(CDT_ITEM_COUNTDOWN);
    Select(CDT_ITEM_AUTO_ON);
    ASSERT_TRUE(In(CDT_W_SUBMENU));
    EXPECT_EQ(LastNote().text, Txt(CDT_TXT_ON_NOTE));
    EXPECT_EQ(LastLine(CDT_ITEM_AUTO, 2), Txt(CDT_TXT_AUTO_ON));
    std::uint8_t b = 0;
    InUi([&b] { ASSERT_EQ(pmm_record_read(CDTIMER_PMM_GROUP, CDT_REC_SETTING, 0, 1, &b), PMM_OK); });
    EXPECT_EQ(b, 1);
    EXPECT_EQ(App()->phase, CDT_W_SUBMENU) << "the submenu stays and counts";
    static CdtimerStorePorts failing;
    failing = *cdtimer_store_ports();
    failing.write = FailWrite;
    cdtimer_store_ports_set(&failing);
    const auto lines = Lines(CDT_ITEM_AUTO, 2).size();
    Select(CDT_ITEM_AUTO_OFF);
    EXPECT_TRUE(LastNote().warning);
    EXPECT_EQ(LastNote().text, Txt(CDT_TXT_ERROR));
    EXPECT_EQ(App()->auto_continue, 1);
    EXPECT_EQ(Lines(CDT_ITEM_AUTO, 2).size(), lines) << "the shown setting unchanged";
    cdtimer_store_ports_set(nullptr);
    InUi([&b] { ASSERT_EQ(pmm_record_read(CDTIMER_PMM_GROUP, CDT_REC_SETTING, 0, 1, &b), PMM_OK); });
    EXPECT_EQ(b, 1);
}

// ---- Interval sets ----

// A set stored with timers of these names and seconds; its record.
std::uint16_t StoreSet(const char16_t* name, std::vector<std::pair<const char16_t*, std::uint32_t>> timers) {
    std::uint16_t set = CDT_NO_RECORD;
    InUi([&] {
        CdtSetImage s{};
        for (auto& t : s.timers) t = CDT_NO_RECORD;
        std::memcpy(s.name, name, std::char_traits<char16_t>::length(name) * 2);
        for (std::size_t i = 0; i < timers.size(); ++i) {
            CdtTimerImage t{};
            std::memcpy(t.name, timers[i].first, std::char_traits<char16_t>::length(timers[i].first) * 2);
            t.seconds = timers[i].second;
            std::uint16_t r = CDT_NO_RECORD;
            ASSERT_TRUE(cdt_write_timer(&r, &t));
            s.timers[i] = r;
        }
        ASSERT_TRUE(cdt_write_set(&set, &s));
        std::uint16_t slots[CDT_MAX_SETS];
        cdt_load_slots(slots);
        for (auto& sl : slots)
            if (sl == CDT_NO_RECORD) {
                sl = set;
                break;
            }
        ASSERT_TRUE(cdt_write_slots(slots));
    });
    return set;
}

void RunSet(std::uint16_t set, std::uint8_t first) {
    InUi([set, first] {
        App()->set_record = set;
        ASSERT_TRUE(cdt_sets_run(App(), first));
    });
}

// Runs to the alarm of the running timer.
void RunOut() {
    const std::uint32_t n = App()->remaining;
    Ticks(n);
    ASSERT_TRUE(In(CDT_W_ALARM));
}

// With auto-continue on, an interval set goes on 10 s after each
// intermediate alarm; off, the alarm waits for the user; the last timer's
// alarm uses the single notification.
void AutoContinue() {
    for (int on = 1; on >= 0; --on) {
        SCOPED_TRACE(on ? "on" : "off");
        Fresh();
        InUi([on] {
            std::uint8_t b = static_cast<std::uint8_t>(on);
            ASSERT_EQ(pmm_record_write(CDTIMER_PMM_GROUP, CDT_REC_SETTING, &b, 1), PMM_OK);
        });
        Start();
        const std::uint16_t set = StoreSet(u"Tea", {{u"Steep", 3}, {u"Cool", 2}});
        RunSet(set, 1);
        ASSERT_TRUE(In(CDT_W_RESTING));
        EXPECT_EQ(U(App()->running_name), u"Steep");
        EXPECT_EQ(LastNote().text, U(text_format(text_get(TEXT_ID(CDT_TXT_TIMER_STARTED), text_current_language),
                                                  u"Steep")));
        RunOut();
        EXPECT_EQ(SoftNotifs().back(), (std::pair<int, OocWord>{1, ooc_ptr(cdtimer_sn_interval())}));
        EXPECT_EQ(LastLine(CDT_ITEM_COUNTDOWN, 1), u"Steep");
        Fire(CDT_PHASE_ALARM);
        if (!on) {
            EXPECT_EQ(App()->g.state, CDT_W_ALARM) << "waits for the user";
            SoftNotif(CDT_SN_ACCEPTED);
        }
        ASSERT_TRUE(In(CDT_W_RESTING));
        EXPECT_EQ(App()->current_timer, 2);
        EXPECT_EQ(U(App()->running_name), u"Cool");
        EXPECT_EQ(App()->remaining, 2u);
        RunOut();
        EXPECT_EQ(LastLine(CDT_ITEM_COUNTDOWN, 1), u"Cool");
        EXPECT_EQ(SoftNotifs().back(), (std::pair<int, OocWord>{1, ooc_ptr(cdtimer_sn_single())})) << "the last one";
        Fire(CDT_PHASE_ALARM);
        EXPECT_EQ(App()->g.state, CDT_W_ALARM) << "the last alarm stays";
        SoftNotif(CDT_SN_DISMISSED_B);
        ASSERT_TRUE(In(CDT_W_RESTING));
        EXPECT_EQ(App()->interval, 0);
        // Idle digits while a set runs are refused with 486.
        RunSet(set, 1);
        Fresh();
        IdleText(u"12");
        Menu(0x00, CDT_ITEM_IDLE_DIGITS, 1);
        ASSERT_TRUE(In(CDT_W_RESTING));
        EXPECT_EQ(LastNote().text, Txt(CDT_TXT_SET_RUNNING));
        // Stopping with timers to come asks whether to go on; no stops.
        Select(CDT_ITEM_COUNTDOWN);
        Select(CDT_ITEM_STOP);
        ASSERT_TRUE(In(CDT_W_CONFIRM));
        InUi([] {
            void* q = App()->confq;
            ooc_send(App(), CONFQ_DELEG_ANSWER, 2, 0, 0);
            if (q) ooc_send0(q, GEN_APP_TERMINATE);
        });
        ASSERT_TRUE(In(CDT_W_RESTING));
        EXPECT_EQ(LastNote().text, Txt(CDT_TXT_STOPPED));
        EXPECT_EQ(App()->running, 0);
        EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0 && GenApp_LiveCount() == 0; }));
    }
}

// The records as stored: exact little-endian bytes; read back the same
// after the permanent memory is closed and opened again on the folder.
void RecordsPersist() {
    Fresh();
    Start();
    const std::uint16_t set = StoreSet(u"Tea", {{u"Steep", 240}, {u"Cool", 70000}});
    Bytes set_bytes, timer_bytes;
    std::uint16_t first = 0;
    InUi([&] {
        std::uint32_t n = 0;
        ASSERT_EQ(pmm_record_size_get(CDTIMER_PMM_GROUP, set, &n), PMM_OK);
        set_bytes.resize(n);
        ASSERT_EQ(pmm_record_read(CDTIMER_PMM_GROUP, set, 0, static_cast<std::int32_t>(n), set_bytes.data()), PMM_OK);
        first = static_cast<std::uint16_t>(set_bytes[0] | set_bytes[1] << 8);
        ASSERT_EQ(pmm_record_size_get(CDTIMER_PMM_GROUP, first, &n), PMM_OK);
        timer_bytes.resize(n);
        ASSERT_EQ(pmm_record_read(CDTIMER_PMM_GROUP, first, 0, static_cast<std::int32_t>(n), timer_bytes.data()),
                  PMM_OK);
    });
    ASSERT_EQ(set_bytes.size(), 20u + 8u) << "ten indices, then \"Tea\" and its terminator";
    for (unsigned i = 2; i < 10; ++i) EXPECT_EQ(set_bytes[2 * i] | set_bytes[2 * i + 1] << 8, 0xFFFF);
    EXPECT_EQ(Bytes(set_bytes.begin() + 20, set_bytes.end()), (Bytes{'T', 0, 'e', 0, 'a', 0, 0, 0}));
    EXPECT_EQ(timer_bytes, (Bytes{240, 0, 0, 0, 'S', 0, 't', 0, 'e', 0, 'e', 0, 'p', 0, 0, 0}));
    pmm_stop();
    pmm_init();
    ASSERT_TRUE(pmm_started());
    InUi([&] {
        std::uint16_t slots[CDT_MAX_SETS];
        cdt_load_slots(slots);
        EXPECT_EQ(slots[0], set);
        EXPECT_EQ(slots[1], CDT_NO_RECORD);
        CdtSetImage s;
        ASSERT_TRUE(cdt_read_set(set, &s));
        EXPECT_EQ(U(s.name), u"Tea");
        EXPECT_EQ(cdt_timer_count(&s), 2);
        CdtTimerImage t;
        ASSERT_TRUE(cdt_read_timer(s.timers[1], &t));
        EXPECT_EQ(U(t.name), u"Cool");
        EXPECT_EQ(t.seconds, 70000u);
    });
}

// Stored bytes that are not ours are read within bounds: a long name is
// cut, a duration above 99:59:59 is taken as the limit, a short record is
// not a set.
void BadRecords() {
    Fresh();
    Start();
    InUi([] {
        Bytes longset(20, 0xFF);
        for (int i = 0; i < 40; ++i) longset.insert(longset.end(), {'x', 0});
        std::uint16_t r = 10;
        ASSERT_EQ(pmm_record_write(CDTIMER_PMM_GROUP, r, longset.data(), static_cast<std::int32_t>(longset.size())),
                  PMM_OK);
        CdtSetImage s;
        ASSERT_TRUE(cdt_read_set(r, &s));
        EXPECT_EQ(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(s.name)), CDT_NAME_UNITS - 1);
        EXPECT_EQ(cdt_timer_count(&s), 0);
        Bytes t = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0};
        r = 11;
        ASSERT_EQ(pmm_record_write(CDTIMER_PMM_GROUP, r, t.data(), static_cast<std::int32_t>(t.size())), PMM_OK);
        CdtTimerImage ti;
        ASSERT_TRUE(cdt_read_timer(r, &ti));
        EXPECT_EQ(ti.seconds, CDT_MAX_SECONDS);
        EXPECT_EQ(U(ti.name), u"a");
        Bytes shortset(19, 0);
        r = 12;
        ASSERT_EQ(pmm_record_write(CDTIMER_PMM_GROUP, r, shortset.data(), 19), PMM_OK);
        EXPECT_FALSE(cdt_read_set(r, &s));
        // Used slots come first: one after a free slot is not taken.
        Bytes slots = {5, 0, 0xFF, 0xFF, 7, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        ASSERT_EQ(pmm_record_write(CDTIMER_PMM_GROUP, CDT_REC_SLOTS, slots.data(), 12), PMM_OK);
        std::uint16_t got[CDT_MAX_SETS];
        cdt_load_slots(got);
        EXPECT_EQ(got[0], 5);
        EXPECT_EQ(got[2], CDT_NO_RECORD);
    });
}

// On a fresh folder (no record in group 24) the first set is created.
void FirstSetOnAFreshFolder() {
    Fresh();
    std::uint16_t cursor = PMM_CURSOR_NONE;
    InUi([&cursor] { EXPECT_EQ(pmm_record_next(CDTIMER_PMM_GROUP, &cursor), PMM_INDEX_RANGE); });
    InUi([] {
        CdtSetImage s{};
        for (auto& t : s.timers) t = CDT_NO_RECORD;
        s.name[0] = 'N';
        std::uint16_t r = CDT_NO_RECORD;
        EXPECT_TRUE(cdt_write_set(&r, &s));
        EXPECT_EQ(r, 2) << "past the setting and the slots";
    });
}


// ---- The sets' dialogs ----

bool OptionsShown() {
    return SettleUntil([] { return App()->g.state == CDT_W_OPTIONS && App()->options && PanelOf(App()->options); });
}
// The list of sets' items as the list shows them.
void ChooseSet(std::uint8_t index) {
    InUi([index] {
        void* o = App()->options;
        ooc_send(App(), OPT_DELEG_CHOSEN, index, 0, 0);
        ooc_send0(o, OPT_DELEG_WITHDRAW);
    });
}
bool NameEditorShown() {
    return SettleUntil([] {
        return App()->g.state == CDT_W_TEXT_EDITOR && App()->text_editor && PanelOf(App()->text_editor);
    });
}
std::u16string NameShown() { return App()->name_buffer ? U(App()->name_buffer) : u"<none>"; }
void EnterName(const char16_t* name) {
    InUi([name] {
        void* e = App()->text_editor;
        App()->name_buffer[0] = 0;
        ucs2_strncat(App()->name_buffer, reinterpret_cast<const ucs2_char*>(name), 14);
        ooc_send(App(), EDIT_DELEG_ENDED, 0, 0, 0);
        ooc_send0(e, EDIT_DELEG_CLOSE);
    });
}
void Answer(OocWord answer) {
    InUi([answer] {
        void* q = App()->confq;
        ooc_send(App(), CONFQ_DELEG_ANSWER, answer, 0, 0);
        if (q) ooc_send0(q, GEN_APP_TERMINATE);
    });
}
// The stored set of the slot: its name and its timers' names in order.
std::vector<std::u16string> Stored(unsigned slot) {
    std::vector<std::u16string> out;
    InUi([&] {
        std::uint16_t slots[CDT_MAX_SETS];
        cdt_load_slots(slots);
        CdtSetImage s;
        if (slots[slot] == CDT_NO_RECORD || !cdt_read_set(slots[slot], &s)) return;
        out.push_back(U(s.name));
        for (unsigned i = 0; i < cdt_timer_count(&s); ++i) {
            CdtTimerImage t;
            if (cdt_read_timer(s.timers[i], &t)) out.push_back(U(t.name));
        }
    });
    return out;
}
void ToSetList() {
    Select(CDT_ITEM_COUNTDOWN);
    ASSERT_TRUE(In(CDT_W_SUBMENU));
    Select(CDT_ITEM_INTERVAL);
    ASSERT_TRUE(OptionsShown());
}
void ToSetMenu(std::uint8_t slot) {
    ToSetList();
    ChooseSet(slot);
    ASSERT_TRUE(In(CDT_W_SET_MENU));
}
// The set list panel open with every row of the set in its list.
ListPanel* TheList() { return static_cast<ListPanel*>(ChildOf(App(), 4)); }
bool ListShown() {
    return SettleUntil([] {
        const A* a = App();
        if (a->g.state != CDT_W_TIMER_LIST || a->g.panel_state != SM_PANEL_OPEN_RELEASABLE) return false;
        const ListPanel* l = TheList();
        return l && a->outstanding == a->timer_count && l->valid.count == a->timer_count;
    });
}
// The panel left: every row handed back.
bool RowsBack() {
    return SettleUntil([] {
        for (const CdtListRow* r : App()->list_rows)
            if (r) return false;
        return App()->outstanding == 0;
    });
}
// The set list panel left with the end key: resting, every row back.
void LeaveList() {
    Key(kKeyEnd);
    ASSERT_TRUE(In(CDT_W_RESTING));
    EXPECT_TRUE(RowsBack());
    EXPECT_TRUE(SettleUntil([] { return App()->g.panel_state == SM_PANEL_NONE; }));
}
// The first timer's submenu through the set list panel in view mode.
void ToTimerMenu(std::uint8_t slot) {
    ToSetMenu(slot);
    Select(CDT_ITEM_SET_VIEW);
    ASSERT_TRUE(ListShown());
    Key(kKeyLeft);
    ASSERT_TRUE(In(CDT_W_TIMER_MENU));
}
// The submenu of timer `n` of the set in slot 0.
void ToTimer(unsigned n) {
    ToSetMenu(0);
    Select(CDT_ITEM_SET_VIEW);
    ASSERT_TRUE(ListShown());
    for (unsigned i = 1; i < n; ++i) Key(kKeyDown);
    Key(kKeyLeft);
    ASSERT_TRUE(In(CDT_W_TIMER_MENU));
    ASSERT_EQ(App()->current_timer, n);
}

// The first set on a fresh folder: the list offers 487; its name, its
// first timer's name and time, each saved with its note; then the set's
// timers in the set list panel, and back from it the set's submenu.
void FirstSet() {
    Fresh();
    Start();
    ToSetList();
    ChooseSet(0);
    ASSERT_TRUE(NameEditorShown());
    EXPECT_EQ(Items(MENU_REQ_CURRENT).back(), CDT_ITEM_SET_NEW);
    EnterName(u"Tea");
    ASSERT_TRUE(In(CDT_W_SET_NOTE));
    EXPECT_FALSE(LastNote().warning);
    EndNote();
    ASSERT_TRUE(NameEditorShown());
    EXPECT_EQ(NameShown(), u"");
    EnterName(u"Steep");
    ASSERT_TRUE(TimeEditorShown());
    EXPECT_EQ(EditorStart(), (std::vector<std::uint16_t>{0, 0, 0}));
    TypeTime(u"00:04:00");
    ASSERT_TRUE(In(CDT_W_SAVED_NOTE));
    EndNote();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(App()->list_mode, 0);
    Key(kKeySoft);
    ASSERT_TRUE(In(CDT_W_SET_MENU));
    EXPECT_EQ(Items(0x04).back(), CDT_ITEM_SET_MENU);
    EXPECT_EQ(Stored(0), (std::vector<std::u16string>{u"Tea", u"Steep"}));
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
}

// A timer added in the middle goes after the current one.
void AddInTheMiddle() {
    Fresh();
    Start();
    StoreSet(u"Run", {{u"A", 5}, {u"B", 5}, {u"C", 5}});
    ToTimerMenu(0);
    EXPECT_EQ(App()->current_timer, 1);
    Select(CDT_ITEM_TIMER_ADD);
    ASSERT_TRUE(NameEditorShown());
    EnterName(u"X");
    ASSERT_TRUE(TimeEditorShown());
    TypeTime(u"00:00:07");
    ASSERT_TRUE(In(CDT_W_SAVED_NOTE));
    EndNote();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Stored(0), (std::vector<std::u16string>{u"Run", u"A", u"X", u"B", u"C"}));
    ASSERT_EQ(App()->timer_count, 4);
    EXPECT_EQ(U(App()->list_rows[1]->name), u"X") << "the panel shows the set as stored";
    EXPECT_EQ(U(App()->list_rows[1]->time), u"00:00:07");
    LeaveList();
}

// Deleting the last timer keeps the set and shows 481, then the list of
// sets; deleting the only set shows the note, then 482, then the countdown
// submenu.
void Deletions() {
    Fresh();
    Start();
    StoreSet(u"One", {{u"A", 5}});
    ToTimerMenu(0);
    Select(CDT_ITEM_TIMER_DELETE);
    ASSERT_TRUE(In(CDT_W_CONFIRM));
    Answer(1);
    ASSERT_TRUE(In(CDT_W_DELETED_NOTE));
    EndNote();
    ASSERT_TRUE(In(CDT_W_NO_SETS_NOTE));
    EXPECT_EQ(LastNote().text, Txt(CDT_TXT_NO_TIMERS));
    EndNote();
    ASSERT_TRUE(OptionsShown());
    EXPECT_EQ(Stored(0), (std::vector<std::u16string>{u"One"}));
    ChooseSet(0);
    ASSERT_TRUE(In(CDT_W_SET_MENU));
    Select(CDT_ITEM_SET_DELETE);
    ASSERT_TRUE(In(CDT_W_CONFIRM));
    Answer(1);
    ASSERT_TRUE(In(CDT_W_DELETED_NOTE));
    EndNote();
    ASSERT_TRUE(In(CDT_W_NO_SETS_NOTE));
    EXPECT_EQ(LastNote().text, Txt(CDT_TXT_NO_SETS));
    EndNote();
    ASSERT_TRUE(In(CDT_W_SUBMENU));
    EXPECT_EQ(Items(0x04).back(), CDT_ITEM_MENU_IDLE);
    EXPECT_TRUE(Stored(0).empty());
}

// Six sets: a new set asks to delete one; after the deletion the name
// editor opens for the new set.
void SixSets() {
    Fresh();
    Start();
    const char16_t* names[] = {u"S1", u"S2", u"S3", u"S4", u"S5", u"S6"};
    for (const char16_t* n : names) StoreSet(n, {{u"t", 3}});
    ToSetMenu(0);
    Select(CDT_ITEM_SET_NEW);
    ASSERT_TRUE(In(CDT_W_CONFIRM));
    EXPECT_EQ(App()->confirm_kind, CDT_CONFIRM_SIX_SETS);
    Answer(1);
    ASSERT_TRUE(OptionsShown());
    EXPECT_EQ(App()->list_mode, 2);
    ChooseSet(2);
    ASSERT_TRUE(In(CDT_W_CONFIRM));
    EXPECT_EQ(App()->confirm_kind, CDT_CONFIRM_DELETE_SET);
    Answer(1);
    ASSERT_TRUE(In(CDT_W_DELETED_NOTE));
    EndNote();
    ASSERT_TRUE(NameEditorShown());
    EnterName(u"S7");
    ASSERT_TRUE(In(CDT_W_SET_NOTE));
    EXPECT_EQ(Stored(2), (std::vector<std::u16string>{u"S4", u"t"}));
    EXPECT_EQ(Stored(5), (std::vector<std::u16string>{u"S7"}));
}

// Storage failures: saving a name shows the error note before resting; a
// failed timer deletion shows it and returns to the set's timers (the set
// list panel).
std::uint8_t FailRemove(std::uint8_t, std::uint16_t, std::uint8_t*) { return PMM_UNKNOWN_GROUP; }
void StorageFailures() {
    Fresh();
    Start();
    StoreSet(u"Keep", {{u"A", 5}});
    static CdtimerStorePorts failing;
    failing = *cdtimer_store_ports();
    failing.write = FailWrite;
    ToSetMenu(0);
    Select(CDT_ITEM_SET_RENAME);
    ASSERT_TRUE(NameEditorShown());
    EXPECT_EQ(NameShown(), u"Keep");
    cdtimer_store_ports_set(&failing);
    EnterName(u"Lost");
    ASSERT_TRUE(In(CDT_W_RESTING));
    EXPECT_TRUE(LastNote().warning);
    EXPECT_EQ(LastNote().text, Txt(CDT_TXT_ERROR));
    cdtimer_store_ports_set(nullptr);
    EXPECT_EQ(Stored(0), (std::vector<std::u16string>{u"Keep", u"A"}));
    failing = *cdtimer_store_ports();
    failing.remove = FailRemove;
    ToTimerMenu(0);
    Select(CDT_ITEM_TIMER_DELETE);
    ASSERT_TRUE(In(CDT_W_CONFIRM));
    cdtimer_store_ports_set(&failing);
    Answer(1);
    ASSERT_TRUE(ListShown()) << "back at the set's timers";
    EXPECT_EQ(LastNote().text, Txt(CDT_TXT_ERROR));
    cdtimer_store_ports_set(nullptr);
    EXPECT_EQ(Stored(0), (std::vector<std::u16string>{u"Keep", u"A"}));
    LeaveList();
}

// Saving a timer or deleting a set that the storage refuses: the error
// note, then resting, with what was stored before kept. A timer's time
// editor that ends neither accepted nor with back returns to the set's
// timers (the set list panel).
void MoreFailures() {
    struct Case {
        const char* name;
        bool timer;  // saving a timer; else deleting the set
    };
    const Case cases[] = {{"saving a timer", true}, {"deleting a set", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Start();
        InUi([] {
            for (std::uint16_t r = 1; r < CDT_GROUP_RECORDS; ++r) pmm_record_delete(CDTIMER_PMM_GROUP, r);
        });
        StoreSet(u"Keep", {{u"A", 5}});
        static CdtimerStorePorts failing;
        failing = *cdtimer_store_ports();
        failing.write = FailWrite;
        failing.remove = FailRemove;
        ToTimerMenu(0);
        if (c.timer) {
            Select(CDT_ITEM_TIMER_CHANGE);
            ASSERT_TRUE(NameEditorShown());
            EXPECT_EQ(NameShown(), u"A");
            EnterName(u"B");
            ASSERT_TRUE(TimeEditorShown());
            EXPECT_EQ(EditorStart(), (std::vector<std::uint16_t>{0, 0, 5}));
            cdtimer_store_ports_set(&failing);
            TypeTime(u"00:00:09");
        } else {
            Menu(0x00, CDT_ITEM_TIMER_MENU, 4);  // back to the set's timers, and to the set
            ASSERT_TRUE(ListShown());
            Key(kKeySoft);
            ASSERT_TRUE(In(CDT_W_SET_MENU));
            Select(CDT_ITEM_SET_DELETE);
            ASSERT_TRUE(In(CDT_W_CONFIRM));
            cdtimer_store_ports_set(&failing);
            Answer(1);
        }
        ASSERT_TRUE(In(CDT_W_RESTING));
        EXPECT_TRUE(LastNote().warning);
        EXPECT_EQ(LastNote().text, Txt(CDT_TXT_ERROR));
        cdtimer_store_ports_set(nullptr);
        EXPECT_EQ(Stored(0), (std::vector<std::u16string>{u"Keep", u"A"}));
    }
    // The time editor ended otherwise.
    ToTimerMenu(0);
    Select(CDT_ITEM_TIMER_CHANGE);
    ASSERT_TRUE(NameEditorShown());
    EnterName(u"A");
    ASSERT_TRUE(TimeEditorShown());
    InUi([] { ooc_send0(TimeEditor(), MULTIPART_DELEG_CANCEL_REQ); });
    ASSERT_TRUE(ListShown());
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    LeaveList();
}

// ---- The set list panel ----

// A soft key's text as the panel shows it.
std::u16string ButtonText(std::uint16_t child) {
    std::u16string out = u"<none>";
    InUi([&] {
        void* w = ChildOf(App(), child);
        const auto* t = w ? ooc_as<const ucs2_char>(ooc_send1(w, WGT_GET_ATTRIBUTE, ATTR_TEXT)) : nullptr;
        if (t) out = U(t);
    });
    return out;
}
std::u16string LeftKey() { return ButtonText(1); }
std::u16string RightKey() { return ButtonText(2); }
// The title indicator as last told: its text while shown, empty once
// removed.
std::u16string TitleSeen() {
    std::u16string out = u"<never>";
    const auto* d = indicator_descriptor(INDICATOR_MENU_TITLE);
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
        if (m.a1 != ooc_ptr(d)) continue;
        const int code = m.code[0] | m.code[1];
        if (code == 1) out = U(reinterpret_cast<const ucs2_char*>(reinterpret_cast<const AttrWord*>(m.a2)[2]));
        else if (code == 3) out = u"";
    }
    return out;
}
void Moves(int moves) {
    for (int i = 0; i < moves; ++i) Key(kKeyDown);
    for (int i = 0; i > moves; --i) Key(kKeyUp);
}

// Ten timers T1 to T10 of 1 to 10 s, in slot 0.
const char16_t* const kTenNames[] = {u"T1", u"T2", u"T3", u"T4", u"T5", u"T6", u"T7", u"T8", u"T9", u"T10"};
std::uint16_t StoreTen() {
    std::vector<std::pair<const char16_t*, std::uint32_t>> timers;
    for (std::uint32_t i = 0; i < 10; ++i) timers.push_back({kTenNames[i], i + 1});
    return StoreSet(u"Ten", timers);
}

// What opens the set list panel, in which mode, from where and with the
// focus on which timer.
struct Opener {
    const char* name;
    void (*open)();
    std::uint8_t mode;
    std::uint8_t from;
    std::uint8_t current;
};
std::uint16_t g_ten = CDT_NO_RECORD;
const Opener kOpeners[] = {
    {"view the set (1615)", [] { ToSetMenu(0); Select(CDT_ITEM_SET_VIEW); }, 0, CDT_LIST_FROM_SET_MENU, 1},
    {"start the set (1614)", [] { ToSetMenu(0); Select(CDT_ITEM_SET_START); }, 1, CDT_LIST_FROM_SET_MENU, 1},
    {"start from the timer (1623)", [] { ToTimer(3); Select(CDT_ITEM_TIMER_START_FROM); }, 1,
     CDT_LIST_FROM_TIMER_MENU, 3},
    {"back from the timer submenu", [] { ToTimer(3); Menu(0x00, CDT_ITEM_TIMER_MENU, 4); }, 0,
     CDT_LIST_FROM_TIMER_MENU, 3},
    {"ten timers reached, yes",
     [] {
         ToTimer(2);
         Select(CDT_ITEM_TIMER_ADD);
         ASSERT_TRUE(In(CDT_W_CONFIRM));
         ASSERT_EQ(App()->confirm_kind, CDT_CONFIRM_TEN_TIMERS);
         Answer(1);
     },
     2, CDT_LIST_FROM_TIMER_MENU, 2},
    {"no to deleting the timer to make room",
     [] {
         ToTimer(2);
         Select(CDT_ITEM_TIMER_ADD);
         Answer(1);
         ASSERT_TRUE(ListShown());
         Key(kKeyDown);
         Key(kKeyLeft);
         ASSERT_TRUE(In(CDT_W_CONFIRM));
         ASSERT_EQ(App()->confirm_kind, CDT_CONFIRM_DELETE_TIMER);
         Answer(2);
     },
     2, CDT_LIST_FROM_TIMER_MENU, 3},
    {"a timer saved",
     [] {
         ToTimer(2);
         Select(CDT_ITEM_TIMER_CHANGE);
         ASSERT_TRUE(NameEditorShown());
         EnterName(u"T2");
         ASSERT_TRUE(TimeEditorShown());
         TypeTime(u"00:00:02");
         ASSERT_TRUE(In(CDT_W_SAVED_NOTE));
         EndNote();
     },
     0, CDT_LIST_FROM_SET_MENU, 1},
    {"the set's last timer's alarm accepted",
     [] {
         RunSet(g_ten, 10);
         RunOut();
         ASSERT_EQ(App()->sn_descriptor, cdtimer_sn_single());
         SoftNotif(CDT_SN_ACCEPTED);
     },
     1, CDT_LIST_FROM_ALARM, 10},
    // Last: it takes T10 away.
    {"a timer deleted",
     [] {
         ToTimer(10);
         Select(CDT_ITEM_TIMER_DELETE);
         Answer(1);
         ASSERT_TRUE(In(CDT_W_DELETED_NOTE));
         EndNote();
     },
     0, CDT_LIST_FROM_SET_MENU, 1},
};
enum { kView, kStart, kStartFromTimer, kViewFromTimer, kDeleteTen, kDeleteNo, kSaved, kAfterAlarm };

// Each way in: the mode, the focus on the current timer, a row per timer
// with its name and duration, the title (the set's name, 479 in start
// mode) and the soft keys' texts (left 2782 start, 2745 delete, 2776 view;
// right 2746 after an alarm, else 2731). The end key leaves it to resting.
void PanelOpeners() {
    Fresh();
    Start();
    g_ten = StoreTen();
    for (const Opener& o : kOpeners) {
        SCOPED_TRACE(o.name);
        Fresh();
        Start();
        o.open();
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(ListShown());
        EXPECT_EQ(App()->list_mode, o.mode);
        EXPECT_EQ(App()->list_from, o.from);
        EXPECT_EQ(App()->current_timer, o.current);
        EXPECT_EQ(TheList()->focus, o.current - 1);
        const unsigned n = App()->timer_count;
        for (unsigned i = 0; i < n; ++i) {
            ASSERT_NE(App()->list_rows[i], nullptr);
            EXPECT_EQ(U(App()->list_rows[i]->name), kTenNames[i]);
            ucs2_char t[CDT_TIME_TEXT_UNITS];
            cdtimer_format(i + 1, t);
            EXPECT_EQ(U(App()->list_rows[i]->time), U(t));
        }
        EXPECT_EQ(TitleSeen(), o.mode == 1 ? Txt(479) : u"Ten");
        EXPECT_EQ(LeftKey(), Txt(o.mode == 1 ? 2782 : o.mode == 2 ? 2745 : 2776));
        EXPECT_EQ(RightKey(), Txt(o.from == CDT_LIST_FROM_ALARM ? 2746 : CDT_TXT_BACK));
        Key(kKeyEnd);
        ASSERT_TRUE(In(CDT_W_RESTING));
        EXPECT_TRUE(RowsBack());
        EXPECT_EQ(TitleSeen(), u"");
        EXPECT_TRUE(SettleUntil([] { return App()->g.panel_state == SM_PANEL_NONE; }));
    }
    EXPECT_EQ(Stored(0).size(), 10u) << "T10 deleted";
}

// Each mode's keys: select (left soft key, select), back (right soft key,
// clear) and exit (the end key), after the focus moved.
void PanelKeys() {
    struct Case {
        const char* name;
        int opener;
        int moves;
        std::uint16_t key;
        std::uint8_t lands;
        std::function<void()> check;
    };
    const auto timer_menu_of = [](std::uint8_t n) {
        return [n] {
            EXPECT_EQ(App()->current_timer, n);
            EXPECT_EQ(Items(0x04).back(), CDT_ITEM_TIMER_MENU);
            EXPECT_EQ(U(App()->timer_image->name), Stored(0)[n]);
        };
    };
    const auto runs = [](const char16_t* name, bool from_menu) {
        return [=] {
            EXPECT_EQ(App()->running, 1);
            EXPECT_EQ(U(App()->running_name), name);
            EXPECT_EQ(Items(0x13).size(), from_menu ? 1u : 0u);
        };
    };
    const auto set_menu = [] { EXPECT_EQ(Items(0x04).back(), CDT_ITEM_SET_MENU); };
    const auto idle = [] { EXPECT_EQ(App()->running, 0); };
    const Case cases[] = {
        {"view, select", kView, 1, kKeyLeft, CDT_W_TIMER_MENU, timer_menu_of(2)},
        {"view, the select key", kView, 0, kKeySelect, CDT_W_TIMER_MENU, timer_menu_of(1)},
        {"view, back", kView, 1, kKeySoft, CDT_W_SET_MENU, set_menu},
        {"view, clear", kView, 0, kKeyClear, CDT_W_SET_MENU, set_menu},
        {"view from the timer submenu, back", kViewFromTimer, 0, kKeySoft, CDT_W_SET_MENU, set_menu},
        {"view, exit", kView, 1, kKeyEnd, CDT_W_RESTING, idle},
        {"start, select", kStart, 2, kKeyLeft, CDT_W_RESTING, runs(u"T3", true)},
        {"start, back", kStart, 2, kKeySoft, CDT_W_SET_MENU, set_menu},
        {"start, exit", kStart, 0, kKeyEnd, CDT_W_RESTING, idle},
        {"start from the timer, select", kStartFromTimer, 1, kKeySelect, CDT_W_RESTING, runs(u"T4", true)},
        {"start from the timer, back", kStartFromTimer, 1, kKeyClear, CDT_W_TIMER_MENU, timer_menu_of(4)},
        {"start from the timer, exit", kStartFromTimer, 0, kKeyEnd, CDT_W_RESTING, idle},
        {"start after the alarm, select", kAfterAlarm, -9, kKeyLeft, CDT_W_RESTING, runs(u"T1", false)},
        {"start after the alarm, back", kAfterAlarm, 0, kKeySoft, CDT_W_RESTING, idle},
        {"start after the alarm, exit", kAfterAlarm, 0, kKeyEnd, CDT_W_RESTING, idle},
        {"delete, select", kDeleteTen, 1, kKeyLeft, CDT_W_CONFIRM,
         [] {
             EXPECT_EQ(App()->confirm_kind, CDT_CONFIRM_DELETE_TIMER);
             EXPECT_EQ(App()->new_after_delete, 1) << "to make room";
             EXPECT_EQ(U(App()->timer_image->name), u"T3");
             Answer(0);  // neither: resting
             EXPECT_TRUE(In(CDT_W_RESTING));
         }},
        {"delete, back", kDeleteTen, 1, kKeySoft, CDT_W_TIMER_MENU,
         [=] {
             timer_menu_of(1)();
             EXPECT_EQ(App()->new_after_delete, 0);
         }},
        {"delete, exit", kDeleteTen, 1, kKeyEnd, CDT_W_RESTING, [] { EXPECT_EQ(App()->new_after_delete, 0); }},
    };
    Fresh();
    Start();
    g_ten = StoreTen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Start();
        kOpeners[c.opener].open();
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(ListShown());
        const std::uint8_t before = App()->current_timer;
        Moves(c.moves);
        EXPECT_EQ(App()->current_timer, before + c.moves) << "the focused timer is the current one";
        Fresh();
        Key(c.key);
        ASSERT_TRUE(In(c.lands));
        if (c.key == kKeyLeft || c.key == kKeySelect) EXPECT_EQ(Items(MENU_REQ_CURRENT).front(), CDT_ITEM_TIMER_CHANGE);
        EXPECT_TRUE(RowsBack());
        EXPECT_EQ(TitleSeen(), u"") << "the title removed";
        c.check();
        EXPECT_TRUE(SettleUntil([] { return App()->g.panel_state == SM_PANEL_NONE; }));
    }
}

// Starting from the third timer runs 3, 4 to the end: the set started,
// the focus moved to the third timer, selected.
void FromTheThird() {
    Fresh();
    InUi([] {
        std::uint8_t b = 1;
        ASSERT_EQ(pmm_record_write(CDTIMER_PMM_GROUP, CDT_REC_SETTING, &b, 1), PMM_OK);
    });
    Start();
    StoreSet(u"Run", {{u"A", 1}, {u"B", 1}, {u"C", 1}, {u"D", 2}});
    ToSetMenu(0);
    Select(CDT_ITEM_SET_START);
    ASSERT_TRUE(ListShown());
    Key(kKeyDown);
    Key(kKeyDown);
    EXPECT_EQ(App()->current_timer, 3);
    Key(kKeyLeft);
    ASSERT_TRUE(In(CDT_W_RESTING));
    std::vector<std::u16string> ran;
    for (int i = 0; i < 4 && !::testing::Test::HasFatalFailure(); ++i) {
        ran.push_back(U(App()->running_name));
        RunOut();
        if (App()->sn_descriptor == cdtimer_sn_single()) break;
        Fire(CDT_PHASE_ALARM);
        ASSERT_TRUE(In(CDT_W_RESTING));
    }
    EXPECT_EQ(ran, (std::vector<std::u16string>{u"C", u"D"}));
    SoftNotif(CDT_SN_DISMISSED_A);
    ASSERT_TRUE(In(CDT_W_RESTING));
}

// A key while the list still holds rows: the panel released and the title
// removed at once, the key carried out once the last row is back (a
// second key meanwhile is not taken). The set submenu closing under the
// panel changes nothing.
void KeyWaitsForTheRows() {
    Fresh();
    Start();
    StoreTen();
    ToSetMenu(0);
    Select(CDT_ITEM_SET_VIEW);
    ASSERT_TRUE(ListShown());
    Menu(0x02, CDT_ITEM_SET_MENU, 0, 8);
    Settle();
    EXPECT_EQ(App()->g.state, CDT_W_TIMER_LIST);
    Fresh();
    InUi([] {
        ooc_send(App(), PANELAPP_NOTIFIED, CDT_NTF_LIST_BACK, 0, 0);
        EXPECT_EQ(App()->g.state, CDT_W_SET_LIST);
        EXPECT_EQ(App()->outstanding, 10);
        ooc_send(App(), PANELAPP_NOTIFIED, CDT_NTF_LIST_SELECT, 0, 0);
        EXPECT_EQ(App()->list_key, CDT_NTF_LIST_BACK);
        EXPECT_TRUE(Items(0x04).empty()) << "not carried out yet";
    });
    ASSERT_TRUE(In(CDT_W_SET_MENU));
    EXPECT_EQ(TitleSeen(), u"");
    EXPECT_EQ(App()->outstanding, 0);
    EXPECT_EQ(Items(0x04), (std::vector<std::uint16_t>{CDT_ITEM_SET_MENU})) << "back, once";
    EXPECT_TRUE(SettleUntil([] { return App()->g.panel_state == SM_PANEL_NONE; }));
}

// The panel's requests for rows and their returns, on a loaded set of ten
// with no panel to send the rows to: at most ten rows a request (eleven
// are refused whole), positions past the set's last timer not fed, each
// position once; a return for another row, or for a position past the
// set, is dropped; focus moves past the set are not taken.
void RowRequests() {
    Fresh();
    Start();
    StoreTen();
    ToSetMenu(0);
    Select(CDT_ITEM_SET_VIEW);
    ASSERT_TRUE(ListShown());
    Key(kKeySoft);
    ASSERT_TRUE(In(CDT_W_SET_MENU));
    ASSERT_TRUE(RowsBack());
    ASSERT_TRUE(SettleUntil([] { return App()->g.app.handle == 0; }));
    const auto out = [] {
        std::vector<int> v;
        for (int i = 0; i < 10; ++i)
            if (App()->list_rows[i]) v.push_back(i);
        return v;
    };
    struct Request {
        OocWord first, count;
        std::vector<int> out;
    };
    const Request requests[] = {
        {0, 0, {}},
        {0, 11, {}},
        {8, 5, {8, 9}},
        {10, 1, {8, 9}},
        {0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    InUi([] { App()->g.state = CDT_W_TIMER_LIST; });
    for (const Request& r : requests) {
        InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, CDT_NTF_LIST_ROWS, r.first, r.count); });
        EXPECT_EQ(out(), r.out) << r.first << " " << r.count;
        EXPECT_EQ(App()->outstanding, static_cast<std::uint8_t>(r.out.size()));
    }
    InUi([] {
        A* a = App();
        const OocWord third = ooc_ptr(a->list_rows[3]);
        ooc_send(a, PANELAPP_NOTIFIED, CDT_NTF_LIST_RETURNED, 3, ooc_ptr(a->list_rows[4]));
        EXPECT_NE(a->list_rows[3], nullptr) << "another row's record";
        ooc_send(a, PANELAPP_NOTIFIED, CDT_NTF_LIST_RETURNED, 10, third);
        EXPECT_EQ(a->outstanding, 10);
        ooc_send(a, PANELAPP_NOTIFIED, CDT_NTF_LIST_RETURNED, 3, third);
        EXPECT_EQ(a->list_rows[3], nullptr);
        ooc_send(a, PANELAPP_NOTIFIED, CDT_NTF_LIST_RETURNED, 3, third);
        EXPECT_EQ(a->outstanding, 9) << "once";
        ooc_send(a, PANELAPP_NOTIFIED, CDT_NTF_LIST_RETURNED, 4, 0);  // a row the list never took
        EXPECT_EQ(a->list_rows[4], nullptr);
        EXPECT_EQ(a->outstanding, 8);
        ooc_send(a, PANELAPP_NOTIFIED, CDT_NTF_LIST_FOCUS, 0, 9);
        EXPECT_EQ(a->current_timer, 10);
        EXPECT_EQ(U(a->position_text), u"10");
        ooc_send(a, PANELAPP_NOTIFIED, CDT_NTF_LIST_FOCUS, 9, 10);
        EXPECT_EQ(a->current_timer, 10) << "past the set";
        for (int i = 0; i < 10; ++i)
            if (a->list_rows[i]) ooc_send(a, PANELAPP_NOTIFIED, CDT_NTF_LIST_RETURNED, i, 0);
        EXPECT_EQ(a->outstanding, 0);
        cdt_rest(a);
    });
}

// Deleting a timer to make room: the chosen one deleted, the new timer
// named and timed in its place; then the set's timers in view mode.
void DeleteToMakeRoom() {
    Fresh();
    Start();
    StoreTen();
    ToTimer(1);
    Select(CDT_ITEM_TIMER_ADD);
    Answer(1);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(App()->list_mode, 2);
    Key(kKeyDown);
    Key(kKeyDown);
    Key(kKeyLeft);
    ASSERT_TRUE(In(CDT_W_CONFIRM));
    EXPECT_EQ(U(App()->confirm.question), U(text_format(text_get(TEXT_ID(503), text_current_language), u"T3")));
    Answer(1);
    ASSERT_TRUE(In(CDT_W_DELETED_NOTE));
    EndNote();
    ASSERT_TRUE(NameEditorShown());
    EXPECT_EQ(App()->insert_at, 2) << "in the deleted timer's place";
    EnterName(u"X");
    ASSERT_TRUE(TimeEditorShown());
    TypeTime(u"00:00:05");
    ASSERT_TRUE(In(CDT_W_SAVED_NOTE));
    EndNote();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(App()->list_mode, 0);
    EXPECT_EQ(Stored(0), (std::vector<std::u16string>{u"Ten", u"T1", u"T2", u"X", u"T4", u"T5", u"T6", u"T7", u"T8",
                                                      u"T9", u"T10"}));
    EXPECT_EQ(U(App()->list_rows[2]->name), u"X");
    LeaveList();
}

// The panel as drawn: a set's timers with their durations, the focus on
// the second, the view mode's soft keys.
void PanelPicture() {
    Fresh();
    Start();
    StoreSet(u"Intervals", {{u"Warm up", 300}, {u"Sprint", 45}, {u"Rest", 90}, {u"Cool down", 3600 + 600}});
    ToSetMenu(0);
    Select(CDT_ITEM_SET_VIEW);
    ASSERT_TRUE(ListShown());
    Key(kKeyDown);
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("cdtimer_set_list", gdi_lcd_disp));
    LeaveList();
}

// Factory settings restored (indication 0x3001, 0x01) while resting: the
// countdown is reset and its indicator removed; in another state nothing.
void FactorySettings() {
    Fresh();
    Start();
    Countdown(u"00:10:00", u"x");
    EXPECT_EQ(IndicatorSeen(), 1);
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(2);
        const std::uint8_t b[] = {0, 0x01};
        std::memcpy(m, b, sizeof b);
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), 0x3001);
        CM_KMFMes_Free(m);
    });
    EXPECT_EQ(App()->running, 0);
    EXPECT_EQ(App()->remaining, 0u);
    EXPECT_EQ(App()->g.timer_purpose, 0) << "the timer stopped";
    EXPECT_EQ(IndicatorSeen(), 0);
}

void RunPhone(void (*scenario)()) {
    static void (*g_scenario)() = nullptr;
    g_scenario = scenario;
    PhoneExtras extras;
    extras.routes = {{kMenuObject, ui_scenario::kUi},
                     {CDTIMER_OBJECT, ui_scenario::kUi},
                     {EDITOR_APP_OBJECT, ui_scenario::kUi}};
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        PmmTestFolder folder;
        pmm_init();
        ASSERT_TRUE(pmm_started());
        cdtimer_store_ports_set(nullptr);
        InUi([] {
            standin_server_create(&g_call, kCallObject, kCallResource, nullptr);
            CM_ComMgr_SetReady(&g_call);
            standin_server_create(&g_menu, kMenuObject, kMenuResource, MenuHandle);
            CM_ComMgr_SetReady(&g_menu);
            // The idle editor holds the idle screen's text.
            if (!EditorApp_object()) EditorApp_create(EDITOR_APP_OBJECT);
        });
        if (!::testing::Test::HasFatalFailure()) g_scenario();
        cdtimer_store_ports_set(nullptr);
        InUi([] { cdtimer_destroy(); });
        pmm_stop();
    });
}

TEST(Cdtimer, StartUpReadsTheSetting) { RunPhone(StartUpSetting); }
TEST(Cdtimer, OneSecondEndsOnTheFirstTick) { RunPhone(OneSecond); }
TEST(Cdtimer, AcceptedAlarmOffersTheTimeAgainACallClosesThePanel) { RunPhone(AcceptAndCall); }
TEST(Cdtimer, ChangingARunningCountdown) { RunPhone(ChangeRunning); }
TEST(Cdtimer, ZeroTime) { RunPhone(ZeroTime); }
TEST(Cdtimer, IdleDigits) { RunPhone(IdleDigits); }
TEST(Cdtimer, AutoContinueSetting) { RunPhone(Setting); }
TEST(CdtimerSets, AutoContinueRunsTheNextTimer) { RunPhone(AutoContinue); }
TEST(CdtimerSets, StartingFromTheThirdTimer) { RunPhone(FromTheThird); }
TEST(CdtimerSets, RecordsReadBackAfterReopening) { RunPhone(RecordsPersist); }
TEST(CdtimerSets, ForeignRecordsAreReadWithinBounds) { RunPhone(BadRecords); }
TEST(CdtimerSets, FirstSetOnAFreshFolder) { RunPhone(FirstSetOnAFreshFolder); }
TEST(CdtimerSets, FirstSetWithItsFirstTimer) { RunPhone(FirstSet); }
TEST(CdtimerSets, TimerAddedInTheMiddle) { RunPhone(AddInTheMiddle); }
TEST(CdtimerSets, DeletingTheLastTimerAndTheOnlySet) { RunPhone(Deletions); }
TEST(CdtimerSets, SixSetsAskToDeleteOne) { RunPhone(SixSets); }
TEST(CdtimerSets, StorageFailuresShowTheErrorNote) { RunPhone(StorageFailures); }
TEST(CdtimerSets, FailedTimerSaveAndSetDeletionAndAnEditorEndedOtherwise) { RunPhone(MoreFailures); }
TEST(Cdtimer, FactorySettingsResetTheCountdown) { RunPhone(FactorySettings); }
TEST(CdtimerSetList, EachWayInWithItsModeFocusTitleAndSoftKeys) { RunPhone(PanelOpeners); }
TEST(CdtimerSetList, EachModesKeys) { RunPhone(PanelKeys); }
TEST(CdtimerSetList, AKeyWaitsForTheRowsToComeBack) { RunPhone(KeyWaitsForTheRows); }
TEST(CdtimerSetList, RowRequestsAndReturnsWithinTheSet) { RunPhone(RowRequests); }
TEST(CdtimerSetList, DeletingATimerToMakeRoom) { RunPhone(DeleteToMakeRoom); }
TEST(CdtimerSetList, Picture) { RunPhone(PanelPicture); }

}  // namespace
}  // namespace cdtimer_test
