// The clock on a running UI task: a scripted time server (resource 0x19)
// and a recording menu server (resource 0x18) in the UI task, the real date
// and time delegate with its editors (the calendar server gives the editors'
// date format), the indicators, soft indications and notes seen at the UI
// services, the settings record in the settings items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "RipApp.h"
#include "SettingsItems.h"
#include "StandinServer.h"
#include "cldr_test_peers.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "gen_app.h"
#include "golden.h"
#include "indicator_app.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rtc_app.h"
#include "rtc_deleg.h"
#include "service_recorder.h"
#include "soft_ind_appl.h"
#include "text.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace rtc_app_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kCalendarObject = 0x44, kCalendarTimeObject = 0x7E;
constexpr std::uint16_t kTimeObject = 0x1D, kMenuObject = 0x3F;
constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint16_t kKeyBack = 0xE004;

// ---- The scripted time server ----

struct TimeScript {
    std::uint16_t year = 2003;
    std::uint8_t month = 5, day = 17, hour = 10, minute = 0, second = 0;
    bool has_date = true, has_time = true;
    std::uint8_t alarm_state = 1, network_time = 3;
    bool alarm_pending = false;
};
TimeScript g_time;
StandinServer g_time_server;
StandinServer g_menu_server;
std::vector<Bytes> g_time_in, g_menu_in;

void Answer(StandinServer* server, void* sender, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    standin_server_answer(server, sender, m);
}

// The date-time sub-block and the status sub-block as the time server
// packs them in 0x0B (and its indications).
Bytes DateTime(std::uint8_t tid, std::uint8_t id) {
    const TimeScript& t = g_time;
    const bool any = t.has_date || t.has_time;
    const std::uint8_t kind = !any || (t.has_date && t.has_time) ? 3 : t.has_date ? 2 : 1;
    return {tid, id, 1, 2, 1, 12, 1, kind, static_cast<std::uint8_t>(t.year >> 8), static_cast<std::uint8_t>(t.year),
            t.has_date ? t.month : std::uint8_t{0xFF}, t.has_date ? t.day : std::uint8_t{0xFF},
            t.has_time ? t.hour : std::uint8_t{0xFF}, t.minute, t.second, 0, 4, 4,
            static_cast<std::uint8_t>(any ? 1 : 0), 0};
}

std::uint16_t TimeHandle(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2 || key >> 8 != kTimeResource) return 0;
    g_time_in.emplace_back(p, p + n);
    switch (p[1]) {
    case 0x0A: Answer(self, sender, DateTime(p[0], 0x0B)); break;
    case 0x01:
        if (n >= 16) {
            const std::uint8_t kind = p[7];
            if (kind == 2 || kind == 3) {
                g_time.year = static_cast<std::uint16_t>(p[8] << 8 | p[9]);
                g_time.month = p[10], g_time.day = p[11], g_time.has_date = true;
            }
            if (kind == 1 || kind == 3) {
                g_time.hour = p[12], g_time.minute = p[13], g_time.second = p[14], g_time.has_time = true;
            }
        }
        Answer(self, sender, {p[0], 0x02, 1, 0});
        break;
    case 0x0C: Answer(self, sender, {p[0], 0x0D, 1, 0}); break;
    case 0x1D: Answer(self, sender, {p[0], 0x1E, 1, 0}); break;
    case 0x1F:
        Answer(self, sender, {p[0], 0x20, 1, 2, 5, 8, 4, 0, 0, 1, 0, g_time.alarm_state, 5, 8, 8, 0, 0, 3, 0,
                              g_time.network_time});
        break;
    case 0x19:
        if (g_time.alarm_pending) Answer(self, sender, {p[0], 0x1A, 1, 1, 1, 12, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        else Answer(self, sender, {p[0], 0x1A, 1, 0});
        break;
    default: break;
    }
    return 0;
}

std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    g_menu_in.emplace_back(p, p + n);
    return 0;
}

std::vector<Bytes> TimeIn(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const Bytes& b : g_time_in)
        if (b.size() >= 2 && b[1] == id) out.push_back(b);
    return out;
}
// The menu server's messages of this id (item texts: {item, slot, text id
// or the text itself}).
std::vector<Bytes> MenuIn(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const Bytes& b : g_menu_in)
        if (b.size() >= 2 && b[1] == id) out.push_back(b);
    return out;
}
struct ItemText {
    std::uint16_t item;
    std::uint8_t slot;
    std::u16string text;
};
std::vector<ItemText> ItemTexts() {
    std::vector<ItemText> out;
    for (const Bytes& b : MenuIn(MENU_REQ_ITEM_VALUE)) {
        MENU_ITEM_VALUE_REQ m;
        if (b.size() < sizeof m) continue;
        std::memcpy(&m, b.data(), sizeof m);
        const auto* t = reinterpret_cast<const ucs2_char*>(m.value);
        const std::ptrdiff_t id = t - TEXT_ID(0);
        std::u16string text = id >= 0 && id < 0x10000 ? u"#" + std::u16string(1, static_cast<char16_t>(id))
                                                       : std::u16string(reinterpret_cast<const char16_t*>(t));
        out.push_back({static_cast<std::uint16_t>(m.item[0] << 8 | m.item[1]), m.slot, text});
    }
    return out;
}
std::u16string Id(std::uint16_t id) { return u"#" + std::u16string(1, static_cast<char16_t>(id)); }

// ---- What the UI services were asked ----

struct Screen {
    bool time = false, am_pm = false, date = false, blink = false;
    std::u16string time_text, date_text;
    std::uint16_t am_pm_text = 0;
    AttrWord layout = 0;  // the time indicator's font word
    unsigned requests = 0;
};
std::uint16_t Code(const PANEL_MSG_SERVICE& m) { return static_cast<std::uint16_t>(m.code[0] << 8 | m.code[1]); }
std::u16string TextOf(AttrWord w) { return std::u16string(reinterpret_cast<const char16_t*>(w)); }

// The idle screen's clock as the last requests left it (read in the UI
// task: the texts are the application's).
Screen Shown() {
    Screen s;
    InUi([&s] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
            const auto* d = reinterpret_cast<const PANEL_CHILD_ENTRY*>(m.a1);
            const bool time = d == indicator_descriptor(RTC_INDICATOR_TIME);
            const bool am_pm = d == indicator_descriptor(RTC_INDICATOR_AM_PM);
            if (!time && !am_pm) continue;
            ++s.requests;
            const bool show = Code(m) == 1;
            const auto* v = reinterpret_cast<const AttrWord*>(m.a2);
            if (time) {
                s.time = show;
                if (show) {
                    s.blink = v[0] == 7;
                    s.layout = v[v[0] - 3];
                    s.time_text = TextOf(v[v[0] - 1]);
                }
            } else {
                s.am_pm = show;
                if (show) s.am_pm_text = static_cast<std::uint16_t>(reinterpret_cast<const ucs2_char*>(v[v[0] - 1]) - TEXT_ID(0));
            }
        }
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_INDICATIONS)) {
            if (reinterpret_cast<const PANEL_CHILD_ENTRY*>(m.a1) != soft_ind_definition(RTC_SOFT_IND_DATE)) continue;
            s.date = Code(m) == SOFTIND_ADD;
            if (s.date) s.date_text = TextOf(reinterpret_cast<const AttrWord*>(m.a2)[2]);
        }
    });
    return s;
}

// The notes shown: their panel and their text id (read while the
// application shows the note).
struct NoteSeen {
    const void* panel;
    std::uint16_t text;
    bool graphic;
};
std::vector<NoteSeen> Notes() {
    std::vector<NoteSeen> out;
    InUi([&out] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
            if (m.a2 == 0) continue;
            const auto* w = reinterpret_cast<const AttrWord*>(m.a2);
            const bool graphic = w[0] == 5;
            const auto* text = reinterpret_cast<const ucs2_char*>(graphic ? w[4] : w[2]);
            out.push_back({reinterpret_cast<const void*>(m.a1), static_cast<std::uint16_t>(text - TEXT_ID(0)), graphic});
        }
    });
    return out;
}

// ---- The settings record ----

struct Record {
    std::uint8_t format[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
    std::uint8_t display[5] = {0, 1, 1, 2, 2};  // clock and date displays on
    std::uint8_t source = TIME_SOURCE_NEVER_SET;
};
Bytes Display() {
    std::uint8_t d[5] = {};
    InUi([&d] { EXPECT_EQ(date_format_setting_read(d), 0); });
    return Bytes(d, d + 5);
}
std::uint8_t Source() {
    std::uint8_t s = 0xAA;
    InUi([&s] { EXPECT_EQ(time_source_read(&s), 0); });
    return s;
}

// ---- The application ----

rtcApplication* App() { return rtc_app_get(); }
std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&s] { s = App() ? App()->g.state : 0; });
    return s;
}

// A fresh start: the record, the scripted clock, empty recorders; the
// application made and started as the start table and the group do.
void Start(const Record& rec = Record{}, const TimeScript& t = TimeScript{}) {
    service_recorder::reset();
    g_time = t;
    g_time_in.clear();
    g_menu_in.clear();
    InUi([rec] {
        settings_items_clear_for_test();
        ASSERT_EQ(time_format_setting_write(rec.format), 0);
        ASSERT_EQ(date_format_setting_write(rec.display), 0);
        ASSERT_EQ(time_source_write(rec.source), 0);
        rtcApplication_create(RTC_APP_OBJECT);
        ASSERT_NE(App(), nullptr);
        ooc_send0(App(), CL_START);
    });
}
bool Idle() {
    return SettleUntil([] { return App() && App()->g.state == RTC_APP_IDLE && App()->idle == RTC_APP_IDLE; });
}
void Stop() {
    InUi([] { rtc_app_destroy(); });
    EXPECT_TRUE(SettleUntil([] { return rtc_deleg_live() == 0 && DialogFrame_LiveCount() == 0; }));
}

// A message to the application as its peer's reply or indication.
void In(std::uint16_t key, const Bytes& bytes) {
    InUi([key, bytes] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    });
    Settle();
}
void MenuItem(std::uint16_t item) {
    In(MENU_SERVER_RESOURCE << 8 | MENU_OWNER_ACTIVATED,
       {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 0, 0});
}
// A date and time change indication (0x04 or 0x05) with the time alone.
void TimeChanged(std::uint8_t hour, std::uint8_t minute) {
    In(kTimeResource << 8 | 0x05, {0, 0x05, 1, 1, 1, 12, 1, 1, 0, 0, 0, 0, hour, minute, 0, 0});
}

std::vector<std::uint32_t> Words(const RtcDelegStart& s) {
    return {s.operation, s.entry_kind, s.clock_format, s.date_order, s.date_separator, s.query_first, s.confirm};
}
std::vector<std::uint32_t> DelegateStart() {
    std::vector<std::uint32_t> w;
    InUi([&w] {
        if (App() && App()->start) w = Words(*App()->start);
    });
    return w;
}
rtc_delegApplication* Delegate() { return App() ? static_cast<rtc_delegApplication*>(App()->delegate) : nullptr; }
bool DelegateIn(std::uint8_t wait) {
    return SettleUntil([wait] { return rtc_deleg_live() == 1 && Delegate() && Delegate()->g.state == wait; });
}
// The note service here records notes and shows none: the end a note
// service reports, 2 and 0 when the note ran its course, 1 when a key
// closed it.
void EndDelegateNote(bool ran) {
    InUi([ran] { ooc_send(Delegate(), PANELAPP_NOTIFIED, 65, ran ? 2 : 1, 0); });
}
void EndNote(bool ran) {
    InUi([ran] { ooc_send(App(), PANELAPP_NOTIFIED, 65, ran ? 2 : 1, 0); });
    Settle();
}
// The UI timer fired as the framework does: stopped, then its expiry.
void FireTimer() {
    InUi([] {
        rtcApplication* a = App();
        CM_Timer_Stop(a->g.timer);
        ooc_send(a, CM_TIMER_EXPIRY, a->g.timer, 1, 0);
    });
    Settle();
}

// ---- Start-up ----

// With the date and time known: the settings, the menu rows, the read and
// the indicators; the forced bytes 6 and 7 written as 2.
void StartupWithTime() {
    Record rec;
    rec.display[3] = 1;  // the clock forced on
    rec.display[4] = 0;
    Start(rec);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(TimeIn(0x1F).size(), 1u);
    EXPECT_EQ(TimeIn(0x1F)[0], (Bytes{0, 0x1F, 1, 0}));
    ASSERT_EQ(TimeIn(0x0A).size(), 1u);
    EXPECT_TRUE(TimeIn(0x19).empty());
    EXPECT_EQ(Display(), (Bytes{0, 1, 1, 2, 2}));
    const std::vector<ItemText> rows = ItemTexts();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].item, RTC_MENU_CLOCK_ROW);
    EXPECT_EQ(rows[0].text, Id(RTC_TXT_HIDE_CLOCK));
    EXPECT_EQ(rows[1].item, RTC_MENU_DATE_SWITCH_ROW);
    EXPECT_EQ(rows[1].text, Id(RTC_TXT_HIDE_DATE));
    const Screen s = Shown();
    EXPECT_TRUE(s.time);
    EXPECT_FALSE(s.blink);
    EXPECT_EQ(s.time_text, u"10:00");
    EXPECT_FALSE(s.am_pm) << "24-hour clock";
    EXPECT_TRUE(s.date);
    EXPECT_EQ(s.date_text, u"17.05.2003");
    // The time indications are wanted while a display is on.
    ASSERT_EQ(TimeIn(0x0C).size(), 1u);
    EXPECT_EQ(TimeIn(0x0C)[0], (Bytes{0, 0x0C, 2, 1}));
    InUi([] { EXPECT_EQ(App()->subscribed, 2); });
    // A time indication of kind 2 moves the clock on.
    In(kTimeResource << 8 | 0x0F, {0, 0x0F, 1, 2, 1, 12, 1, 3, 0x07, 0xD3, 5, 17, 10, 1, 0, 0, 4, 4, 1, 0});
    EXPECT_EQ(Shown().time_text, u"10:01");
    // The panel server's display state 9 (byte 11) takes the indicators'
    // second layout; back to 0 the first.
    const AttrWord first = Shown().layout;
    Bytes state(PANEL_MSG_AREAS_SIZE, 0);
    state[1] = 0x54;
    state[11] = 1;
    In(0x0E54, state);
    InUi([] { EXPECT_EQ(App()->display_state, 9); });
    EXPECT_NE(Shown().layout, first);
    state[11] = 0;
    In(0x0E54, state);
    EXPECT_EQ(Shown().layout, first);
    Stop();
}

// No valid time: what the start-up does by the time source, the alarm
// state, a pending alarm and the network time choice.
void StartupWithoutTime() {
    struct Case {
        const char* name;
        std::uint8_t source, alarm_state, network_time;
        bool alarm_pending;
        bool entry;        // the delegate opens
        bool alarms_read;  // the pending alarms are asked for
        bool displays_off;
    } cases[] = {
        {"source 1", TIME_SOURCE_USER, 1, 3, false, true, false, false},
        {"alarm on", TIME_SOURCE_NEVER_SET, 2, 3, false, true, false, false},
        {"pending alarm", TIME_SOURCE_NEVER_SET, 1, 3, true, true, true, false},
        {"network time automatic", TIME_SOURCE_NEVER_SET, 1, 1, false, false, true, false},
        {"network time asks", TIME_SOURCE_REFUSED, 1, 2, false, false, true, false},
        {"nothing", TIME_SOURCE_NEVER_SET, 1, 3, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record rec;
        rec.source = c.source;
        TimeScript t;
        t.has_date = t.has_time = false;
        t.alarm_state = c.alarm_state;
        t.network_time = c.network_time;
        t.alarm_pending = c.alarm_pending;
        Start(rec, t);
        if (c.entry) {
            ASSERT_TRUE(DelegateIn(RTC_WAIT_TIME));
            EXPECT_EQ(DelegateStart(), (std::vector<std::uint32_t>{1, 0, 0, 0, 0, 0, 1}));
            InUi([] { EXPECT_EQ(App()->startup, 1); });
        } else {
            ASSERT_TRUE(Idle());
            EXPECT_EQ(rtc_deleg_live(), 0u);
        }
        EXPECT_EQ(TimeIn(0x19).size(), c.alarms_read ? 1u : 0u);
        if (c.alarms_read) EXPECT_EQ(TimeIn(0x19)[0], (Bytes{0, 0x19, 0, 8}));
        const Bytes d = Display();
        EXPECT_EQ(d[1] == 0 && d[2] == 0, c.displays_off);
        Stop();
    }
}

// The start-up entry opened by itself: a change indication closes it and
// the new time shows.
void IndicationClosesTheStartupEntry() {
    Record rec;
    rec.source = TIME_SOURCE_USER;
    TimeScript t;
    t.has_date = t.has_time = false;
    Start(rec, t);
    ASSERT_TRUE(DelegateIn(RTC_WAIT_TIME));
    TimeChanged(7, 30);
    ASSERT_TRUE(SettleUntil([] { return rtc_deleg_live() == 0; }));
    ASSERT_TRUE(Idle());
    InUi([] {
        EXPECT_EQ(App()->startup, 0);
        EXPECT_EQ(App()->delegate, nullptr);
    });
    const Screen s = Shown();
    EXPECT_TRUE(s.time);
    EXPECT_EQ(s.time_text, u"07:30");
    EXPECT_EQ(Display(), (Bytes{0, 1, 1, 2, 2})) << "the displays stay on";
    Stop();
}

// Back in the start-up entry: the time indicator's fixed "not set" display
// for 2 s (400 ticks), then both displays off; the source becomes 2.
void BackShowsTheFixedDisplay() {
    for (bool ran : {true, false}) {
        SCOPED_TRACE(ran ? "check note ran its course" : "check note closed");
        Record rec;
        rec.source = TIME_SOURCE_USER;
        TimeScript t;
        t.has_date = t.has_time = false;
        Start(rec, t);
        ASSERT_TRUE(DelegateIn(RTC_WAIT_TIME));
        Key(kKeyBack);
        // The delegate reads the clock again and says it is not set.
        ASSERT_TRUE(DelegateIn(RTC_WAIT_NOTE));
        EndDelegateNote(ran);
        ASSERT_TRUE(SettleUntil([] { return rtc_deleg_live() == 0 && App()->g.state == RTC_APP_STARTUP_TIMER; }));
        InUi([] {
            EXPECT_EQ(App()->timer_state, RTC_APP_STARTUP_TIMER);
            EXPECT_EQ(App()->g.timer_purpose, RTC_APP_STARTUP_TIMER);
        });
        Screen s = Shown();
        EXPECT_TRUE(s.time);
        EXPECT_TRUE(s.blink) << "the fixed descriptor";
        EXPECT_EQ(s.time_text, u"--:--");
        EXPECT_EQ(Source(), TIME_SOURCE_REFUSED);
        EXPECT_EQ(Display(), (Bytes{0, 1, 1, 2, 2})) << "the displays stay until the timer";
        FireTimer();
        ASSERT_TRUE(Idle());
        s = Shown();
        EXPECT_FALSE(s.time);
        EXPECT_FALSE(s.am_pm);
        EXPECT_FALSE(s.date);
        EXPECT_EQ(Display(), (Bytes{0, 0, 0, 2, 2}));
        // Nothing is wanted any more: the indications are given up.
        ASSERT_FALSE(TimeIn(0x0C).empty());
        EXPECT_EQ(TimeIn(0x0C).back(), (Bytes{0, 0x0C, 2, 2}));
        Stop();
    }
}

// ---- The 12-hour clock ----

void AmPm() {
    Record rec;
    rec.format[0] = TIME_CLOCK_12;
    Start(rec);
    ASSERT_TRUE(Idle());
    Screen s = Shown();
    EXPECT_EQ(s.time_text, u"10:00");
    EXPECT_TRUE(s.am_pm);
    EXPECT_EQ(s.am_pm_text, RTC_TXT_AM);
    const struct {
        std::uint8_t hour, minute;
        const char16_t* text;
        std::uint16_t mark;
    } cases[] = {
        {0, 0, u"12:00", RTC_TXT_AM}, {11, 59, u"11:59", RTC_TXT_AM}, {12, 0, u"12:00", RTC_TXT_PM},
        {13, 5, u"01:05", RTC_TXT_PM}, {23, 59, u"11:59", RTC_TXT_PM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        TimeChanged(c.hour, c.minute);
        s = Shown();
        EXPECT_EQ(s.time_text, c.text);
        EXPECT_TRUE(s.am_pm);
        EXPECT_EQ(s.am_pm_text, c.mark);
    }
    Stop();
}

// ---- The menu ----

// The items that run the delegate, each with its start record and what
// its end without a result tells the menu server.
void ItemsStartTheDelegate() {
    const struct {
        std::uint16_t item;
        bool time_known;
        std::vector<std::uint32_t> start;
        bool done_without_result;
    } cases[] = {
        {RTC_ITEM_SET_TIME, true, {1, 3, 0, 0, 0, 0, 1}, true},
        {RTC_ITEM_CLOCK_FORMAT, true, {2, 0, 0, 0, 0, 0, 1}, false},
        {RTC_ITEM_SET_DATE, true, {1, 5, 0, 0, 0, 0, 1}, false},
        {RTC_ITEM_SET_DATE, false, {1, 7, 0, 0, 0, 1, 0}, false},
        {RTC_ITEM_DATE_ORDER, true, {3, 0, 0, 0, 0, 0, 1}, false},
        {RTC_ITEM_DATE_SEPARATOR, true, {4, 0, 0, 0, 0, 0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Record rec;
        TimeScript t;
        t.has_time = c.time_known;
        t.network_time = 1;  // no start-up entry without a time
        Start(rec, t);
        ASSERT_TRUE(Idle());
        g_menu_in.clear();
        MenuItem(c.item);
        ASSERT_TRUE(SettleUntil([] { return rtc_deleg_live() == 1; }));
        EXPECT_EQ(DelegateStart(), c.start);
        EXPECT_EQ(State(), RTC_APP_DELEG);
        // A second item while the delegate runs is not taken.
        MenuItem(RTC_ITEM_SET_TIME);
        EXPECT_EQ(rtc_deleg_live(), 1u);
        InUi([] { ooc_send0(Delegate(), RTC_DELEGATE_CANCEL); });
        if (c.item == RTC_ITEM_SET_DATE && !c.time_known) {
            // The query note's end after the cancel ends it without a
            // result: the date entry follows.
            ASSERT_TRUE(DelegateIn(RTC_WAIT_NOTE_CANCELLED));
            EndDelegateNote(false);
            ASSERT_TRUE(SettleUntil([] {
                return rtc_deleg_live() == 1 && App()->g.state == RTC_APP_DELEG && App()->start &&
                       App()->start->entry_kind == 5;
            }));
            EXPECT_EQ(DelegateStart(), (std::vector<std::uint32_t>{1, 5, 0, 0, 0, 0, 1}));
            InUi([] { ooc_send0(Delegate(), RTC_DELEGATE_CANCEL); });
        }
        ASSERT_TRUE(SettleUntil([] { return rtc_deleg_live() == 0 && App()->g.state == RTC_APP_IDLE; }));
        EXPECT_EQ(MenuIn(0x13).size(), c.done_without_result ? 1u : 0u);
        Stop();
    }
}

// A switch of a display: the write, the menu row, the note and the menu
// server's answer by the note's end.
void DisplaySwitches() {
    const struct {
        const char* name;
        std::uint16_t item;
        std::uint8_t clock, date;  // before
        Bytes after;
        std::uint16_t note;
        bool graphic;
        std::uint16_t row;
        std::u16string row_text;
    } cases[] = {
        {"clock off", RTC_ITEM_CLOCK_DISPLAY, 1, 1, {0, 0, 1, 2, 2}, RTC_TXT_CLOCK_OFF, false, RTC_MENU_CLOCK_ROW,
         Id(RTC_TXT_SHOW_CLOCK)},
        {"clock on", RTC_ITEM_CLOCK_DISPLAY, 0, 1, {0, 1, 1, 2, 2}, RTC_TXT_CLOCK_ON, true, RTC_MENU_CLOCK_ROW,
         Id(RTC_TXT_HIDE_CLOCK)},
        {"date off", RTC_ITEM_DATE_DISPLAY, 1, 1, {0, 1, 0, 2, 2}, RTC_TXT_DATE_OFF, false, RTC_MENU_DATE_SWITCH_ROW,
         Id(RTC_TXT_SHOW_DATE)},
        {"date on", RTC_ITEM_DATE_DISPLAY, 1, 0, {0, 1, 1, 2, 2}, RTC_TXT_DATE_ON, true, RTC_MENU_DATE_SWITCH_ROW,
         Id(RTC_TXT_HIDE_DATE)},
    };
    for (const auto& c : cases) {
        for (bool ran : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (ran ? ", note ran" : ", note closed"));
            Record rec;
            rec.display[1] = c.clock;
            rec.display[2] = c.date;
            Start(rec);
            ASSERT_TRUE(Idle());
            g_menu_in.clear();
            service_recorder::reset();
            MenuItem(c.item);
            EXPECT_EQ(Display(), c.after);
            const std::vector<NoteSeen> notes = Notes();
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].panel, &NOTE_WAIT);
            EXPECT_EQ(notes[0].text, c.note);
            EXPECT_EQ(notes[0].graphic, c.graphic);
            const std::vector<ItemText> rows = ItemTexts();
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows.back().item, c.row);
            EXPECT_EQ(rows.back().text, c.row_text);
            const Screen s = Shown();
            if (c.item == RTC_ITEM_CLOCK_DISPLAY) EXPECT_EQ(s.time, c.after[1] == 1);
            else EXPECT_EQ(s.date, c.after[2] == 1);
            EXPECT_EQ(State(), RTC_APP_NOTE);
            EndNote(ran);
            EXPECT_EQ(State(), RTC_APP_IDLE);
            EXPECT_EQ(MenuIn(0x13).size(), ran ? 1u : 0u);
            EXPECT_EQ(MenuIn(0x06).size(), ran ? 0u : 1u);
            Stop();
        }
    }
}

// Switching the date display on while the date is unknown asks for the
// date first (entry kind 8, query first); its refusal writes nothing.
void DateOnWhileUnknownAsks() {
    Record rec;
    rec.display[2] = 0;
    TimeScript t;
    t.has_date = false;
    Start(rec, t);
    ASSERT_TRUE(Idle());
    g_menu_in.clear();
    MenuItem(RTC_ITEM_DATE_DISPLAY);
    ASSERT_TRUE(SettleUntil([] { return rtc_deleg_live() == 1; }));
    EXPECT_EQ(DelegateStart(), (std::vector<std::uint32_t>{1, 8, 0, 0, 0, 1, 0}));
    // The delegate's query: "Date not set. Set it now?"; declined.
    ASSERT_TRUE(DelegateIn(RTC_WAIT_NOTE));
    EndDelegateNote(false);
    ASSERT_TRUE(SettleUntil([] { return rtc_deleg_live() == 0 && App()->g.state == RTC_APP_IDLE; }));
    EXPECT_EQ(Display(), (Bytes{0, 1, 0, 2, 2}));
    EXPECT_EQ(MenuIn(0x06).size() + MenuIn(0x13).size(), 1u);
    EXPECT_FALSE(Shown().date);
    // With the date known the switch writes at once.
    In(kTimeResource << 8 | 0x04, {0, 0x04, 1, 1, 1, 12, 1, 2, 0x07, 0xD3, 5, 18, 0, 0, 0, 0});
    MenuItem(RTC_ITEM_DATE_DISPLAY);
    EXPECT_EQ(rtc_deleg_live(), 0u);
    EXPECT_EQ(Display(), (Bytes{0, 1, 1, 2, 2}));
    EXPECT_EQ(Shown().date_text, u"18.05.2003");
    EndNote(true);
    Stop();
}

// The clock sub-menu: entered, its time and date rows; left, the rows'
// text freed and the indicators back.
void ClockMenu() {
    Start();
    ASSERT_TRUE(Idle());
    g_menu_in.clear();
    g_time_in.clear();
    In(MENU_SERVER_RESOURCE << 8 | MENU_OWNER_CLOSED, {0, MENU_OWNER_CLOSED, 0, RTC_ITEM_CLOCK_MENU, 0, 1});
    std::vector<ItemText> rows = ItemTexts();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].item, RTC_MENU_TIME_ROW);
    EXPECT_EQ(rows[0].text, u"10:00");
    EXPECT_EQ(rows[1].item, RTC_MENU_DATE_ROW);
    EXPECT_EQ(rows[1].text, u"17.05.2003");
    EXPECT_EQ(TimeIn(0x0A).size(), 1u) << "the time is known: read again";
    // In display state 3 the sub-menu's rows follow the clock, not the
    // indicators.
    const unsigned before = Shown().requests;
    g_menu_in.clear();
    Bytes state(PANEL_MSG_AREAS_SIZE, 0);
    state[1] = 0x54;
    state[5] = 1;
    In(0x0E54, state);
    rows = ItemTexts();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].item, RTC_MENU_TIME_ROW);
    EXPECT_EQ(Shown().requests, before);
    const ucs2_char* handed = nullptr;
    InUi([&] { handed = App()->menu_time_text; });
    g_menu_in.clear();
    In(MENU_SERVER_RESOURCE << 8 | MENU_OWNER_CLOSED, {0, MENU_OWNER_CLOSED, 0, RTC_ITEM_CLOCK_MENU, 0, 6});
    InUi([] { EXPECT_EQ(App()->menu_time_text, nullptr); });
    // The time row no longer points at the buffer that went.
    bool repointed = false;
    for (const Bytes& b : MenuIn(MENU_REQ_ITEM_VALUE)) {
        MENU_ITEM_VALUE_REQ m;
        if (b.size() < sizeof m) continue;
        std::memcpy(&m, b.data(), sizeof m);
        if ((m.item[0] << 8 | m.item[1]) != RTC_MENU_TIME_ROW) continue;
        EXPECT_NE(reinterpret_cast<const ucs2_char*>(m.value), handed);
        EXPECT_EQ(*reinterpret_cast<const ucs2_char*>(m.value), 0);
        repointed = true;
    }
    EXPECT_TRUE(repointed) << "the time row was handed no text of its own before the menu's buffer went";
    EXPECT_TRUE(Shown().time);
    Stop();
}

// Replies and indications the application cannot use change nothing it
// should keep, and a short one is dropped.
void BadMessages() {
    Start();
    ASSERT_TRUE(Idle());
    In(kTimeResource << 8 | 0x05, {0, 0x05});
    In(kTimeResource << 8 | 0x0F, {0, 0x0F, 1});
    In(MENU_SERVER_RESOURCE << 8 | 0, {0});
    In(0x430A, {0, 0x0A, 0x37});
    EXPECT_EQ(State(), RTC_APP_IDLE);
    // A change indication without a valid time: unknown, displays off.
    In(kTimeResource << 8 | 0x05, {0, 0x05, 1, 1, 1, 12, 1, 1, 0, 0, 0, 0, 24, 0, 0, 0});
    EXPECT_EQ(Display(), (Bytes{0, 0, 0, 2, 2}));
    EXPECT_FALSE(Shown().time);
    Stop();
}

// The settings record changed elsewhere (the non-volatile data server's
// indication for the date and time record): the rows and the indicators
// follow; the source set by the user for the first time switches the
// clock on; another record's change is not read.
void SettingsChangedElsewhere() {
    const Bytes kChanged = {0, 0x0A, 0x37, 0, 0x00, 0x37, 0x00, 0x00};
    Start();
    ASSERT_TRUE(Idle());
    g_menu_in.clear();
    g_time_in.clear();
    InUi([] {
        const std::uint8_t off[5] = {0, 0, 1, 2, 2};
        ASSERT_EQ(date_format_setting_write(off), 0);
    });
    In(0x430A, {0, 0x0A, 0x38, 0, 0x00, 0x37, 0x00, 0x00});
    In(0x430A, {0, 0x0A, 0x37, 0, 0x00, 0x38, 0x00, 0x00});
    EXPECT_TRUE(ItemTexts().empty()) << "not the date and time record";
    EXPECT_TRUE(Shown().time);
    In(0x430A, kChanged);
    ASSERT_TRUE(Idle());
    std::vector<ItemText> rows = ItemTexts();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].item, RTC_MENU_CLOCK_ROW);
    EXPECT_EQ(rows[0].text, Id(RTC_TXT_SHOW_CLOCK));
    EXPECT_EQ(TimeIn(0x0A).size(), 1u) << "the date display is on: read again";
    Screen s = Shown();
    EXPECT_FALSE(s.time);
    EXPECT_TRUE(s.date);
    Stop();

    Record rec;
    rec.display[1] = 0;
    Start(rec);
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(Shown().time);
    InUi([] { ASSERT_EQ(time_source_write(TIME_SOURCE_USER), 0); });
    In(0x430A, kChanged);
    EXPECT_EQ(Display(), (Bytes{0, 1, 1, 2, 2}));
    s = Shown();
    EXPECT_TRUE(s.time);
    EXPECT_EQ(s.time_text, u"10:00");
    Stop();
}

// ---- On the screen ----

// The idle screen's indicator row and date with the real indicator and
// soft indication services, the screen reported as the idle screen's:
// the 24-hour clock, then the 12-hour clock with its am mark.
void IdleGoldens() {
    InUi([] { rip_app_flags_set({19, 20, 24}); });
    for (bool twelve : {false, true}) {
        SCOPED_TRACE(twelve ? "12-hour" : "24-hour");
        Record rec;
        if (twelve) rec.format[0] = TIME_CLOCK_12;
        Start(rec);
        ASSERT_TRUE(Idle());
        Settle();
        // Both services have shown what the clock asked for.
        ASSERT_TRUE(SettleUntil([twelve] {
            const std::vector<std::uint16_t> slots = IndicatorApp_slots();
            const auto has = [&slots](std::uint16_t id) { return std::find(slots.begin(), slots.end(), id) != slots.end(); };
            const std::vector<SoftIndQueued> queue = SoftIndAppl_queue();
            return has(RTC_INDICATOR_TIME) && has(RTC_INDICATOR_AM_PM) == twelve && queue.size() == 1 &&
                   queue[0].item == RTC_SOFT_IND_DATE && queue[0].shown;
        }));
        EXPECT_TRUE(golden::MatchesGolden(twelve ? "rtc_app_idle_12h" : "rtc_app_idle_24h", gdi_lcd_disp));
        Stop();
    }
}

bool g_real_services = false;

void RunPhone(void (*scenario)()) {
    static void (*g_scenario)() = nullptr;
    g_scenario = scenario;
    PhoneExtras extras;
    if (g_real_services)
        extras.ui_start = {{UI_SERVICE_INDICATORS, 0, IndicatorApp_create},
                           {UI_SERVICE_SOFT_INDICATIONS, 0, SoftIndAppl_create}};
    extras.routes = {{kCalendarObject, ui_scenario::kUi}, {kTimeObject, ui_scenario::kUi},
                     {kCalendarTimeObject, ui_scenario::kUi}, {kMenuObject, ui_scenario::kUi},
                     {RTC_APP_OBJECT, ui_scenario::kUi}};
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        ASSERT_TRUE(pmm_started());
        InUi([] {
            standin_server_create(&g_time_server, kTimeObject, kTimeResource, TimeHandle);
            CM_ComMgr_SetReady(&g_time_server);
            standin_server_create(&g_menu_server, kMenuObject, MENU_SERVER_RESOURCE, MenuHandle);
            CM_ComMgr_SetReady(&g_menu_server);
            ASSERT_NE(cldr_test::ServerStartOnFakeTime(kCalendarObject, kCalendarTimeObject), nullptr);
        });
        if (!::testing::Test::HasFatalFailure()) g_scenario();
        InUi([] {
            rtc_app_destroy();
            cldr_test::ServerStop();
        });
        pmm_stop();
    });
}

TEST(RtcApp, StartupWithTheTimeShowsTheIdleIndicators) { RunPhone(StartupWithTime); }
TEST(RtcApp, StartupWithoutTimeTable) { RunPhone(StartupWithoutTime); }
TEST(RtcApp, AChangeIndicationClosesTheStartupEntry) { RunPhone(IndicationClosesTheStartupEntry); }
TEST(RtcApp, BackInTheStartupEntryShowsTheFixedDisplayThenDisplaysOff) { RunPhone(BackShowsTheFixedDisplay); }
TEST(RtcApp, TwelveHourClockAmBeforeNoonPmFromNoon) { RunPhone(AmPm); }
TEST(RtcApp, MenuItemsStartTheDelegate) { RunPhone(ItemsStartTheDelegate); }
TEST(RtcApp, DisplaySwitches) { RunPhone(DisplaySwitches); }
TEST(RtcApp, DateDisplayOnWhileTheDateIsUnknownAsksForIt) { RunPhone(DateOnWhileUnknownAsks); }
TEST(RtcApp, ClockSubMenuRows) { RunPhone(ClockMenu); }
TEST(RtcApp, UnusableMessages) { RunPhone(BadMessages); }
TEST(RtcApp, SettingsChangedElsewhere) { RunPhone(SettingsChangedElsewhere); }
TEST(RtcApp, IdleIndicatorsOnTheScreen) {
    g_real_services = true;
    RunPhone(IdleGoldens);
    g_real_services = false;
}

}  // namespace
}  // namespace rtc_app_test
