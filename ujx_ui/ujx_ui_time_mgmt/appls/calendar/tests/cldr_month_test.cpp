// The month view on a running UI task with the panel server: the real
// calendar server (on its fake time server) gives the first day of the week
// and the note days, a time server of the test's on resource 0x19 gives
// today, the keys go through the keyboard server and the panel is compared
// with golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cldr_lowrange.h"  // the peers read its indication ids
#include "cldr_month.h"
#include "cldr_msg.h"
#include "cldr_store.h"
#include "cldr_test_peers.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "panel.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "time_msg.h"
#include "ui_scenario.h"
#include "wgt_timer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dialog_test::InUi;
using dialog_test::SettleUntil;

constexpr std::uint16_t kServerObject = 0x44, kServerTime = 0x7E, kClientObject = 0x7D, kTimeObject = 0x1D;

// ---- The time server of the month view (resource 0x19) ----

std::mutex g_lock;
ConnLayer g_time{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
time_date g_today{2003, 5, 17};
bool g_today_ok = true;
unsigned g_reads = 0;

OocWord TimeIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const bool read = m && CM_KMFMes_GetLength(m) >= 2 && m[1] == TIME_GET_REQ;
    CM_KMFMes_Free(m);
    if (!read || !a1) return 0;
    Bytes r;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_reads;
        const time_date d = g_today;
        r = g_today_ok ? Bytes{0, TIME_GET_RESP, TIME_OK, 2, 1, 12, 1, 3, static_cast<std::uint8_t>(d.year >> 8),
                               static_cast<std::uint8_t>(d.year), d.month, d.day, 10, 0, 0, 0, 4, 4, 1, 0}
                       : Bytes{0, TIME_GET_RESP, 0, 0};
    }
    std::uint8_t* out = CM_KMFMes_Alloc(static_cast<std::uint16_t>(r.size()));
    std::memcpy(out, r.data(), r.size());
    ConnLayer_SendResponse(ooc_as<void>(a1), &g_time, out);
    return 0;
}
const OocEvent kTimeEvents[] = {{CL_MESSAGE_IN, TimeIn}, {0, nullptr}};
const OocClass kTimeClass = {&kTimeClass, &ConnLayer_Class, kTimeEvents, 1, sizeof(ConnLayer), "MonthTimeServer"};

void TimeCreate() {
    std::memset(static_cast<void*>(&g_time), 0, sizeof g_time);
    g_time.cls = &kTimeClass;
    g_time.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_time, kTimeObject, TIME_RESOURCE);
    CM_ComMgr_SetReady(&g_time);
}

void TimeSet(time_date today, bool ok = true) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_today = today;
    g_today_ok = ok;
}

unsigned TimeReads() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_reads;
}

// The date indication 0x10 from the time server.
void DateIndication() {
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        m[0] = 1, m[1] = TIME_DAY_TICK_IND, m[2] = 0, m[3] = 0;
        CM_ComMgr_SendIndWithResource(&g_time, TIME_RESOURCE, m);
    });
}

// ---- The calendar server's client ----

Bytes Pack(std::uint8_t* m) {
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

std::uint32_t Be32(const Bytes& b, unsigned at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// A reminder at 09:00 of the day, written through the server.
void NoteOn(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
    cldr_client::Clear();
    InUi([] { cldr_client::Send({0, CLDR_NOTE_ID_REQ, 0, 0}); });
    ASSERT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_ID_RESP).empty(); }));
    const Bytes idr = cldr_client::Id(CLDR_NOTE_ID_RESP)[0];
    ASSERT_EQ(idr[2], CLDR_STATUS_DONE);
    CldrNote n{};
    n.message = CLDR_NOTE_WRITE_REQ;
    n.note_id = Be32(idr, 4);
    n.type = 8;
    n.alarm_lead = CLDR_ALARM_LEAD_NONE;
    n.start_year = n.end_year = year;
    n.start_month = n.end_month = month;
    n.start_day = n.end_day = day;
    n.start_hour = n.end_hour = 9;
    n.birth_year = CLDR_BIRTH_YEAR_NONE;
    n.priority = 0x20;
    const Bytes request = Pack(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &n));
    cldr_client::Clear();
    InUi([&] { cldr_client::Send(request); });
    ASSERT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_WRITE_RESP).empty(); }));
    ASSERT_EQ(cldr_client::Id(CLDR_NOTE_WRITE_RESP)[0][2], CLDR_STATUS_DONE);
}

void WeekStart(std::uint8_t value) {
    cldr_client::Clear();
    InUi([&] { cldr_client::Send({0, CLDR_WEEK_START_SET_REQ, value}); });
    ASSERT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_WEEK_START_SET_RESP).empty(); }));
}

// ---- A scripted calendar (resource 0x13) for the answers the real
// server does not give ----

ConnLayer g_script{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
Bytes g_week_start_reply, g_note_list_reply;
bool g_hold_lists = false;
void* g_held_list = nullptr;  // the requester's proxy (a reference held)

void ScriptAnswer(void* to, const Bytes& r) {
    std::uint8_t* out = CM_KMFMes_Alloc(static_cast<std::uint16_t>(r.size()));
    std::memcpy(out, r.data(), r.size());
    ConnLayer_SendResponse(to, &g_script, out);
}

OocWord ScriptIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const std::uint8_t id = m && CM_KMFMes_GetLength(m) >= 2 ? m[1] : 0;
    CM_KMFMes_Free(m);
    const Bytes& r = id == CLDR_WEEK_START_GET_REQ ? g_week_start_reply : g_note_list_reply;
    if (!a1 || (id != CLDR_WEEK_START_GET_REQ && id != CLDR_NOTE_LIST_REQ) || r.empty()) return 0;
    if (id == CLDR_NOTE_LIST_REQ && g_hold_lists && !g_held_list) {
        g_held_list = ooc_as<void>(ooc_send0(ooc_as<void>(a1), CL_DUPLICATE));
        return 0;
    }
    ScriptAnswer(ooc_as<void>(a1), r);
    return 0;
}
const OocEvent kScriptEvents[] = {{CL_MESSAGE_IN, ScriptIn}, {0, nullptr}};
const OocClass kScriptClass = {&kScriptClass, &ConnLayer_Class, kScriptEvents, 1, sizeof(ConnLayer),
                               "ScriptedCalendar"};

// The real server stopped, the scripted one under its object number (which
// the resource's name gives).
void ScriptCreate() {
    InUi([] {
        cldr_test::ServerStop();
        std::memset(static_cast<void*>(&g_script), 0, sizeof g_script);
        g_script.cls = &kScriptClass;
        g_script.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        ASSERT_EQ(CM_ComMgr_Register(&g_script, kServerObject, 0), kServerObject);
        g_script.resource = CLDR_RESOURCE;  // its replies' key
        CM_ComMgr_SetReady(&g_script);
    });
}

// ---- The phone ----

void (*g_body)() = nullptr;

// The permanent memory starts before the groups, on the phone's memory as
// it is (the panel server's panels live in it).
void Phone() {
    ASSERT_TRUE(pmm_started());
    InUi([] {
        TimeCreate();
        cldr_client::Create(kClientObject);
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kServerObject, kServerTime), nullptr);
    });
    // Monday first unless a test chooses another day.
    WeekStart(MONTHVIEW_MONDAY);
    if (g_body) g_body();
    InUi([] { cldr_test::ServerStop(); });
    pmm_stop();
}

void RunPhone(void (*body)()) {
    TimeSet({2003, 5, 17});
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_reads = 0;
    }
    cldr_client::Reset();
    g_body = body;
    dialog_test::PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi}, {kServerTime, ui_scenario::kUi}, {kClientObject, ui_scenario::kUi}};
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(Phone);
    g_body = nullptr;
}

// ---- The month view ----

std::vector<MonthViewResult> g_results;
MonthViewStart g_start{};

monthviewApplication* View() { return monthview_current(); }

// Shown: the month loaded and its panel filled.
bool Shown() {
    monthviewApplication* a = View();
    return a && a->state == MONTHVIEW_ST_SHOWN && a->panel_state == SM_PANEL_OPEN_REPLACEABLE &&
           dialog_test::PanelOf(a);
}

void Open(time_date date, std::uint32_t text = 2731) {
    g_results.clear();
    dialog_test::ClearResults();
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == MONTHVIEW_RESULT) g_results.push_back(*ooc_as<const MonthViewResult>(r.a1));
    });
    g_start = {date.year, date.month, date.day, text};
    InUi([] {
        void* a = monthviewApplication_create(0, dialog_test::Caller());
        ASSERT_NE(a, nullptr);
        ooc_send1(a, MONTHVIEW_START, ooc_ptr(&g_start));
    });
}

MonthPanelView PanelView() {
    MonthPanelView v{};
    InUi([&] { EXPECT_TRUE(monthview_panel_view(dialog_test::PanelOf(View()), &v)); });
    return v;
}

std::u16string U(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }

bool Ended() {
    const std::vector<std::uint16_t> e = dialog_test::Events();
    return !e.empty() && e.back() == MONTHVIEW_ENDED && !View();
}

void Key(std::uint16_t key) { dialog_test::Key(key); }

// May 2003 with Monday first: the first cell is 28 April.
constexpr unsigned kMay17 = 19, kMay5 = 7, kMay20 = 22, kJune1 = 34;

TEST(MonthView, May2003WithTodayNoteDaysAndWeek20) {
    RunPhone([] {
        NoteOn(2003, 5, 5);
        NoteOn(2003, 5, 20);
        NoteOn(2003, 6, 1);
        NoteOn(2003, 6, 20);  // past the grid
        Open({2003, 5, 17});
        ASSERT_TRUE(SettleUntil(Shown));
        monthviewApplication* a = View();
        EXPECT_EQ(a->first_day, MONTHVIEW_MONDAY);
        EXPECT_EQ(a->cell_count, 42);
        EXPECT_EQ(a->cursor_cell, static_cast<std::int32_t>(kMay17));
        for (unsigned cell = 0; cell < 42; ++cell) {
            SCOPED_TRACE(cell);
            const std::uint8_t c = a->cell_attrs[cell];
            EXPECT_EQ((c & MONTHVIEW_CELL_NOTES) != 0, cell == kMay5 || cell == kMay20 || cell == kJune1);
            EXPECT_EQ((c & MONTHVIEW_CELL_TODAY) != 0, cell == kMay17);
            EXPECT_EQ((c & MONTHVIEW_CELL_SHOWN_MONTH) != 0, cell >= 3 && cell <= 33);
            EXPECT_EQ(c & 7, cell % 7 == 5 ? 5 : cell % 7 == 6 ? 6 : 0);
        }
        const MonthPanelView v = PanelView();
        EXPECT_EQ(U(v.title), u"May 2003");
        EXPECT_EQ(U(v.week), u"Week 20");
        EXPECT_EQ(v.count, 42);
        EXPECT_EQ(v.cursor, kMay17);
        EXPECT_EQ(a->title_attrs[0], 4u);
        EXPECT_EQ(a->title_attrs[3], 0xC0060001u);
        EXPECT_TRUE(golden::MatchesGolden("cldr_month_may2003", gdi_lcd_disp));

        // Select: the cursor day and action 0; the panel closes and the owner
        // hears of the end.
        Key(0xE009);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].year, 2003);
        EXPECT_EQ(g_results[0].month, 5);
        EXPECT_EQ(g_results[0].day, 17);
        EXPECT_EQ(g_results[0].action, MONTHVIEW_SELECT);
    });
}

TEST(MonthView, SundayFirstMovesTheWeekendColumns) {
    RunPhone([] {
        WeekStart(MONTHVIEW_SUNDAY);
        NoteOn(2003, 5, 20);
        Open({2003, 5, 17});
        ASSERT_TRUE(SettleUntil(Shown));
        monthviewApplication* a = View();
        EXPECT_EQ(a->first_day, MONTHVIEW_SUNDAY);
        // 27 April is the first cell; 17 May a Saturday in column 6.
        EXPECT_EQ(a->cursor_cell, 20);
        for (unsigned row = 0; row < 6; ++row) {
            EXPECT_EQ(a->cell_attrs[row * 7] & 7, MONTHVIEW_CELL_SUNDAY);
            EXPECT_EQ(a->cell_attrs[row * 7 + 6] & 7, MONTHVIEW_CELL_SATURDAY);
        }
        const MonthPanelView v = PanelView();
        EXPECT_EQ(v.first_day, MONTHVIEW_SUNDAY) << "command 144";
        EXPECT_EQ(U(v.week), u"Week 20");
        EXPECT_TRUE(golden::MatchesGolden("cldr_month_may2003_sunday", gdi_lcd_disp));
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].action, MONTHVIEW_BACK);
    });
}

// Saturday first: no week line (no command 167) and a title attribute list
// of three words without 0xC0060001; a stored 4 takes the language's text
// 2183 ("Sunday" in English).
TEST(MonthView, SaturdayFirstHasNoWeekLine) {
    RunPhone([] {
        WeekStart(MONTHVIEW_SATURDAY);
        Open({2003, 5, 17});
        ASSERT_TRUE(SettleUntil(Shown));
        monthviewApplication* a = View();
        EXPECT_EQ(a->first_day, MONTHVIEW_SATURDAY);
        EXPECT_EQ(a->title_attrs[0], 3u);
        for (unsigned i = 0; i < 4; ++i) EXPECT_NE(a->title_attrs[i], 0xC0060001u);
        const MonthPanelView v = PanelView();
        EXPECT_EQ(v.first_day, MONTHVIEW_SATURDAY) << "command 145";
        EXPECT_EQ(v.week, nullptr) << "command 167 never sent";
        EXPECT_EQ(U(v.title), u"May 2003");
        for (unsigned row = 0; row < 6; ++row) EXPECT_EQ(a->cell_attrs[row * 7] & 7, MONTHVIEW_CELL_SATURDAY);
        Key(0xE003);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].action, MONTHVIEW_OPTIONS);

        WeekStart(4);
        Open({2003, 5, 17});
        ASSERT_TRUE(SettleUntil(Shown));
        EXPECT_EQ(View()->first_day, MONTHVIEW_SUNDAY);
        Key(0xE002);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_results.back().action, MONTHVIEW_EXIT);
    });
}

// 35 and 28 cells: the day texts end after the cell count, the panel has
// the count; December 2101 leaves the cells after its last day out of the
// request and unmarked.
TEST(MonthView, CellCountsAndTheLastMonth) {
    RunPhone([] {
        NoteOn(2101, 12, 31);
        struct Case {
            time_date date;
            std::uint8_t count;
            std::uint16_t trailing;
        };
        for (const Case& c : {Case{{2010, 2, 10}, 28, 0}, Case{{2004, 2, 3}, 35, 0}, Case{{2101, 12, 15}, 42, 8}}) {
            SCOPED_TRACE(c.date.year);
            Open(c.date);
            ASSERT_TRUE(SettleUntil(Shown));
            monthviewApplication* a = View();
            EXPECT_EQ(a->cell_count, c.count);
            EXPECT_EQ(a->trailing, c.trailing);
            EXPECT_EQ(a->day_texts[2 * c.count], 0);
            EXPECT_NE(a->day_texts[2 * c.count - 1], 0);
            EXPECT_EQ(PanelView().count, c.count);
            if (c.date.year == 2101) {
                // 28 November is cell 0: 31 December cell 33 has its note.
                for (unsigned cell = 0; cell < 42; ++cell)
                    EXPECT_EQ((a->cell_attrs[cell] & MONTHVIEW_CELL_NOTES) != 0, cell == 33) << cell;
            }
            Key(0xE004);
            ASSERT_TRUE(SettleUntil(Ended));
            EXPECT_EQ(g_results.back().action, MONTHVIEW_BACK);
            EXPECT_EQ(g_results.back().day, c.date.day) << "Back reports the start date";
        }
    });
}

// Typed days from the 15th: 1 then 0 the 10th of the next month, 2 then 0
// the 20th, 3 and the key entry's end (the panel's timer, 169) the 3rd of
// the next month, 3 then 5 no date: the cursor stays.
TEST(MonthView, TypedDays) {
    RunPhone([] {
        struct Case {
            const char* keys;
            bool timer;
            time_date cursor;
            time_date start = {2003, 5, 15};
        };
        const Case cases[] = {
            {"10", false, {2003, 6, 10}},
            {"20", false, {2003, 5, 20}},
            {"3", true, {2003, 6, 3}},
            {"35", false, {2003, 5, 15}},
            {"7", false, {2003, 6, 7}},
            {"#", false, {2003, 5, 17}},
            {"1#", false, {2003, 5, 17}},  // '#' ends a pending digit too
            {"10", false, {2101, 12, 15}, {2101, 12, 15}},  // 2102-01-10: no date
            {"20", false, {2101, 12, 20}, {2101, 12, 15}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.keys) + " from " + std::to_string(c.start.year));
            Open(c.start);
            ASSERT_TRUE(SettleUntil(Shown));
            for (const char* k = c.keys; *k; ++k) Key(static_cast<std::uint16_t>(*k));
            if (c.timer) {
                EXPECT_EQ(View()->pending_digit, 3);
                EXPECT_EQ(PanelView().digit_pending, 1) << "command 153";
                TimerWidget* timer = nullptr;
                InUi([&] {
                    timer = static_cast<TimerWidget*>(monthview_panel_key_timer(dialog_test::PanelOf(View())));
                    if (timer) CM_Timer_Stop(timer->timer);
                });
                ASSERT_NE(timer, nullptr);
                InUi([&] { ooc_send(timer, CM_TIMER_EXPIRY, timer->timer, 1, 0); });
            }
            ASSERT_TRUE(SettleUntil(Shown));
            monthviewApplication* a = View();
            EXPECT_EQ(a->cursor.year, c.cursor.year);
            EXPECT_EQ(a->cursor.month, c.cursor.month);
            EXPECT_EQ(a->cursor.day, c.cursor.day);
            EXPECT_EQ(a->pending_digit, 255);
            EXPECT_EQ(a->shown_month, c.cursor.month);
            EXPECT_EQ(PanelView().digit_pending, 0) << "command 154";
            std::int32_t week = 0;
            std::uint8_t column = 0;
            monthview_week_of(&c.cursor, MONTHVIEW_MONDAY, &week, &column);
            EXPECT_EQ(PanelView().cursor, static_cast<std::uint8_t>((week - a->first_week) * 7 + column));
            Key(0xE003);
            ASSERT_TRUE(SettleUntil(Ended));
            EXPECT_EQ(g_results.back().day, c.cursor.day) << "options report the cursor day";
        }
    });
}

// Moves: within the month the panel follows by commands; across the month's
// edge the next month is loaded; '#' goes back to today's month.
TEST(MonthView, MovesAcrossMonths) {
    RunPhone([] {
        Open({2003, 5, 1});  // a Thursday, column 3 of row 0
        ASSERT_TRUE(SettleUntil(Shown));
        Key(0xE00E);
        ASSERT_TRUE(SettleUntil(Shown));
        EXPECT_EQ(View()->cursor.day, 2);
        EXPECT_EQ(PanelView().cursor, 4);
        EXPECT_EQ(View()->move, 7);
        Key(0xE008);
        EXPECT_EQ(View()->cursor.day, 9);
        EXPECT_EQ(PanelView().cursor, 11);
        EXPECT_EQ(U(PanelView().week), u"Week 19");
        Key(0xE007);
        Key(0xE007);  // 25 April: April is loaded
        ASSERT_TRUE(SettleUntil(Shown));
        EXPECT_EQ(View()->cursor.month, 4);
        EXPECT_EQ(View()->cursor.day, 25);
        EXPECT_EQ(View()->shown_month, 4);
        EXPECT_EQ(U(PanelView().title), u"April 2003");
        Key('#');
        ASSERT_TRUE(SettleUntil([] { return Shown() && View()->shown_month == 5; }));
        EXPECT_EQ(View()->cursor.day, 17);
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_results.back().day, 1) << "Back reports the start date";

        // Past 2101-12-31 the cursor is held at the calendar's last day.
        Open({2101, 12, 31});
        ASSERT_TRUE(SettleUntil(Shown));
        Key(0xE00E);
        ASSERT_TRUE(SettleUntil(Shown));
        EXPECT_EQ(View()->cursor.year, 2101);
        EXPECT_EQ(View()->cursor.month, 12);
        EXPECT_EQ(View()->cursor.day, 31);
        Key(0xE009);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_results.back().day, 31);
    });
}

// A date indication while the month is shown loads today at once. An
// unusable time reply ends the month view with action 2 and the start date.
TEST(MonthView, DateIndicationAndTimeFailure) {
    RunPhone([] {
        Open({2003, 5, 15});
        ASSERT_TRUE(SettleUntil(Shown));
        const unsigned reads = TimeReads();
        TimeSet({2003, 5, 18});
        DateIndication();
        ASSERT_TRUE(SettleUntil([=] { return Shown() && TimeReads() == reads + 1; }));
        EXPECT_EQ(View()->today.day, 18);
        EXPECT_TRUE(View()->cell_attrs[20] & MONTHVIEW_CELL_TODAY) << "18 May";

        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));

        TimeSet({2003, 5, 18}, false);
        Open({2003, 5, 15});
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].action, MONTHVIEW_EXIT);
        EXPECT_EQ(g_results[0].day, 15);
        EXPECT_EQ(dialog_test::Events(), (std::vector<std::uint16_t>{MONTHVIEW_RESULT, MONTHVIEW_ENDED}));
    });
}

// One month view at a time; a start with year 0 shows 2003-01-01; after
// 0x7450 a start again shows its own date, which Back reports.
TEST(MonthView, SingleInstanceAndYearZero) {
    RunPhone([] {
        Open({0, 0, 0});
        ASSERT_TRUE(SettleUntil(Shown));
        EXPECT_EQ(View()->cursor.year, 2003);
        EXPECT_EQ(View()->cursor.month, 1);
        EXPECT_EQ(View()->cursor.day, 1);
        InUi([] { EXPECT_EQ(monthviewApplication_create(0, dialog_test::Caller()), nullptr); });
        // 0x7450 waits for a start again: a new date is shown.
        g_start = {2003, 8, 8, 2731};
        InUi([] {
            ooc_send0(View(), MONTHVIEW_RESTART);
            EXPECT_EQ(View()->state, MONTHVIEW_ST_READY);
            ooc_send1(View(), MONTHVIEW_START, ooc_ptr(&g_start));
        });
        ASSERT_TRUE(SettleUntil([] { return Shown() && View()->shown_month == 8; }));
        EXPECT_EQ(U(PanelView().title), u"August 2003");
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_results.back().year, 2003);
        EXPECT_EQ(g_results.back().day, 8) << "the second start's date";
        EXPECT_EQ(g_results.back().action, MONTHVIEW_BACK);

        Open({0, 0, 0});
        ASSERT_TRUE(SettleUntil(Shown));
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_results.back().year, 0) << "Back reports the start date as given";
    });
}

// The first day of the week by the calendar's answer, and a note list
// that failed (its status not 0): the month is shown with no day marked.
// A failed read ends the month view with action 2 and the start date.
TEST(MonthView, ScriptedCalendarAnswers) {
    RunPhone([] {
        ScriptCreate();
        // The note list: 42 days, every one with notes, but status 4.
        Bytes list = {0, CLDR_NOTE_LIST_RESP, 0, 42, 0, 42, 0, 0, CLDR_STATUS_INVALID, 0};
        for (unsigned i = 0; i < 42; ++i) list.insert(list.end(), {0, 1});
        g_note_list_reply = list;
        struct Case {
            std::uint8_t value, status, first_day;
        };
        for (const Case& c : {Case{4, 0, 2}, Case{3, 0, 3}, Case{0, 6, 1}, Case{7, 0, 7}}) {
            SCOPED_TRACE(int(c.value) * 100 + c.status);
            g_week_start_reply = {0, CLDR_WEEK_START_GET_RESP, c.value, c.status};
            Open({2003, 5, 17});
            ASSERT_TRUE(SettleUntil(Shown));
            monthviewApplication* a = View();
            EXPECT_EQ(a->first_day, c.first_day);
            unsigned marked = 0, weekend = 0;
            for (unsigned cell = 0; cell < 42; ++cell) {
                marked += (a->cell_attrs[cell] & MONTHVIEW_CELL_NOTES) != 0;
                weekend += (a->cell_attrs[cell] & 7) != 0;
            }
            EXPECT_EQ(marked, 0u) << "a failed note list marks no day";
            EXPECT_EQ(weekend, c.first_day <= 3 ? 12u : 0u) << "a first day past 3 has no weekend columns";
            Key(0xE004);
            ASSERT_TRUE(SettleUntil(Ended));
        }
        // A date indication while the month loads only sets the flag; the
        // next move in the month loads today.
        g_week_start_reply = {0, CLDR_WEEK_START_GET_RESP, 1, 0};
        Open({2003, 5, 1});
        ASSERT_TRUE(SettleUntil(Shown));
        g_hold_lists = true;
        Key(0xE00D);  // 30 April: April loads
        ASSERT_TRUE(SettleUntil([] { return g_held_list != nullptr; }));
        const unsigned reads = TimeReads();
        DateIndication();
        EXPECT_EQ(View()->state, MONTHVIEW_ST_NOTES);
        EXPECT_EQ(View()->time_changed, 1);
        EXPECT_EQ(TimeReads(), reads);
        InUi([] {
            ScriptAnswer(g_held_list, g_note_list_reply);
            ooc_send0(g_held_list, CL_RELEASE);
            g_held_list = nullptr;
        });
        g_hold_lists = false;
        ASSERT_TRUE(SettleUntil(Shown));
        EXPECT_EQ(View()->shown_month, 4);
        EXPECT_EQ(TimeReads(), reads) << "shown with the flag still set";
        Key(0xE00D);  // 29 April
        ASSERT_TRUE(SettleUntil([=] { return Shown() && TimeReads() == reads + 1; }));
        EXPECT_EQ(View()->time_changed, 0);
        EXPECT_EQ(View()->cursor.day, 29);
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));

        for (std::uint8_t status : {1, 4}) {
            g_week_start_reply = {0, CLDR_WEEK_START_GET_RESP, 1, status};
            Open({2003, 5, 17});
            ASSERT_TRUE(SettleUntil(Ended));
            ASSERT_EQ(g_results.size(), 1u);
            EXPECT_EQ(g_results[0].action, MONTHVIEW_EXIT);
            EXPECT_EQ(g_results[0].day, 17);
        }
        // No calendar at all: the request cannot be sent.
        InUi([] { CM_ComMgr_Unregister(&g_script); });
        Open({2003, 5, 17});
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_results.back().action, MONTHVIEW_EXIT);
    });
}

}  // namespace
