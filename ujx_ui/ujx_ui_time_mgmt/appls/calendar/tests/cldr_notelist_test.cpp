// The note list on a running UI task with the panel server: the real
// calendar server (on its fake time server) lists and reads the notes a
// client wrote first, a time server of the test's on resource 0x19 gives
// now, the keys go through the keyboard server and the panel is compared
// with golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cldr_lowrange.h"  // the peers read its indication ids
#include "cldr_msg.h"
#include "cldr_notelist.h"
#include "cldr_store.h"
#include "cldr_test_peers.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "panel.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "time_msg.h"
#include "time_text.h"
#include "ui_scenario.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dialog_test::InUi;
using dialog_test::SettleUntil;

constexpr std::uint16_t kServerObject = 0x44, kServerTime = 0x7E, kClientObject = 0x7D, kTimeObject = 0x1D;

// ---- The time server of the note list (resource 0x19) ----

std::mutex g_lock;
ConnLayer g_time{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
time_date g_date{2003, 5, 17};
time_of_day g_clock{10, 0, 0};
bool g_time_ok = true;
unsigned g_reads = 0;

Bytes DateTimeBlock(time_date d, time_of_day t) {
    return {1, 12, 1, 3, static_cast<std::uint8_t>(d.year >> 8), static_cast<std::uint8_t>(d.year), d.month, d.day,
            t.hours, t.minutes, t.seconds, 0};
}

OocWord TimeIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const bool read = m && CM_KMFMes_GetLength(m) >= 2 && m[1] == TIME_GET_REQ;
    CM_KMFMes_Free(m);
    if (!read || !a1) return 0;
    Bytes r;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_reads;
        if (g_time_ok) {
            r = {0, TIME_GET_RESP, TIME_OK, 2};
            const Bytes sb = DateTimeBlock(g_date, g_clock);
            r.insert(r.end(), sb.begin(), sb.end());
            r.insert(r.end(), {4, 4, 1, 0});
        } else {
            r = {0, TIME_GET_RESP, 0, 0};
        }
    }
    std::uint8_t* out = CM_KMFMes_Alloc(static_cast<std::uint16_t>(r.size()));
    std::memcpy(out, r.data(), r.size());
    ConnLayer_SendResponse(ooc_as<void>(a1), &g_time, out);
    return 0;
}
const OocEvent kTimeEvents[] = {{CL_MESSAGE_IN, TimeIn}, {0, nullptr}};
const OocClass kTimeClass = {&kTimeClass, &ConnLayer_Class, kTimeEvents, 1, sizeof(ConnLayer), "ListTimeServer"};

void TimeCreate() {
    std::memset(static_cast<void*>(&g_time), 0, sizeof g_time);
    g_time.cls = &kTimeClass;
    g_time.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_time, kTimeObject, TIME_RESOURCE);
    CM_ComMgr_SetReady(&g_time);
}

void TimeSet(time_date d, time_of_day t, bool ok = true) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_date = d;
    g_clock = t;
    g_time_ok = ok;
}

unsigned TimeReads() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_reads;
}

// The time indication 0x0F with the date and time.
void TimeIndication(time_date d, time_of_day t) {
    Bytes m = {1, TIME_MINUTE_TICK_IND, 0, 2};
    const Bytes sb = DateTimeBlock(d, t);
    m.insert(m.end(), sb.begin(), sb.end());
    m.insert(m.end(), {4, 4, 1, 0});
    InUi([&] {
        std::uint8_t* out = CM_KMFMes_Alloc(static_cast<std::uint16_t>(m.size()));
        std::memcpy(out, m.data(), m.size());
        CM_ComMgr_SendIndWithResource(&g_time, TIME_RESOURCE, out);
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

std::u16string U(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }
std::u16string U(const char* s) { return std::u16string(s, s + std::strlen(s)); }

struct NoteFields {
    std::uint8_t category;
    std::uint16_t type;
    time_date start;
    std::uint8_t hour, minute;
    std::uint8_t end_hour, end_minute;
    const char* subject;
    const char* number;
    std::uint16_t birth_year = CLDR_BIRTH_YEAR_NONE;
    std::uint8_t priority = 0x20;
    std::uint8_t todo_state = 0;
};

// A note written through the server (0x95 for its id, then 0x65); its id.
std::uint32_t Write(const NoteFields& s) {
    cldr_client::Clear();
    InUi([] { cldr_client::Send({0, CLDR_NOTE_ID_REQ, 0, 0}); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_ID_RESP).empty(); }));
    const Bytes idr = cldr_client::Id(CLDR_NOTE_ID_RESP)[0];
    EXPECT_EQ(idr[2], CLDR_STATUS_DONE);
    const std::u16string subject = U(s.subject), number = U(s.number ? s.number : "");
    CldrNote n{};
    n.message = CLDR_NOTE_WRITE_REQ;
    n.category = s.category;
    n.note_id = Be32(idr, 4);
    n.type = s.type;
    n.alarm_lead = CLDR_ALARM_LEAD_NONE;
    n.start_year = n.end_year = s.start.year;
    n.start_month = n.end_month = s.start.month;
    n.start_day = n.end_day = s.start.day;
    n.start_hour = s.hour, n.start_minute = s.minute;
    n.end_hour = s.end_hour, n.end_minute = s.end_minute;
    n.birth_year = s.birth_year;
    n.priority = s.priority;
    n.todo_state = s.todo_state;
    n.subject_length = static_cast<std::uint16_t>(subject.size());
    n.subject = const_cast<ucs2_char*>(reinterpret_cast<const ucs2_char*>(subject.c_str()));
    n.number_length = static_cast<std::uint8_t>(number.size());
    n.number = number.empty() ? nullptr : const_cast<ucs2_char*>(reinterpret_cast<const ucs2_char*>(number.c_str()));
    const Bytes request = Pack(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &n));
    cldr_client::Clear();
    InUi([&] { cldr_client::Send(request); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_WRITE_RESP).empty(); }));
    EXPECT_EQ(cldr_client::Id(CLDR_NOTE_WRITE_RESP)[0][2], CLDR_STATUS_DONE);
    return n.note_id;
}

// ---- The phone ----

void (*g_body)() = nullptr;

void Phone() {
    ASSERT_TRUE(pmm_started());
    InUi([] {
        TimeCreate();
        cldr_client::Create(kClientObject);
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kServerObject, kServerTime), nullptr);
        // Day-month-year with '.', the 24-hour clock.
        const std::uint8_t formats[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
        time_format_setting_write(formats);
    });
    if (g_body) g_body();
    InUi([] { cldr_test::ServerStop(); });
    pmm_stop();
}

void RunPhone(void (*body)()) {
    TimeSet({2003, 5, 17}, {10, 0, 0});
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

// ---- The note list ----

std::vector<NoteListResult> g_results;
NoteListStart g_start{};

cldr_notelistApplication* List() { return notelist_current(); }

NoteListPanelView View() {
    NoteListPanelView v{};
    InUi([&] { notelist_panel_view(dialog_test::PanelOf(List()), &v); });
    return v;
}

// Shown: the list filled, every note of the page read and in the panel.
bool Shown() {
    cldr_notelistApplication* a = List();
    if (!a || a->state != NOTELIST_ST_SHOWN || a->panel_state != SM_PANEL_OPEN_REPLACEABLE) return false;
    const NoteListPanelView v = View();
    const std::uint32_t page = a->count - (v.focus - v.focus % NOTELIST_PAGE_ROWS);
    return v.title && v.rows == (page < NOTELIST_PAGE_ROWS ? page : NOTELIST_PAGE_ROWS);
}

bool Ended() {
    const std::vector<std::uint16_t> e = dialog_test::Events();
    return !e.empty() && e.back() == NOTELIST_ENDED && !List();
}

void Open(NoteListStart start) {
    g_results.clear();
    dialog_test::ClearResults();
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == NOTELIST_RESULT) g_results.push_back(*ooc_as<const NoteListResult>(r.a1));
    });
    g_start = start;
    InUi([] {
        void* a = cldr_notelistApplication_create(0, dialog_test::Caller());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(cldr_notelistApplication_create(0, dialog_test::Caller()), nullptr) << "one at a time";
        ooc_send1(a, NOTELIST_START, ooc_ptr(&g_start));
    });
}

NoteListStart Day(time_date d, std::uint32_t note_id = 0, std::uint16_t position = 0) {
    return NoteListStart{note_id, position, d.year, d.month, d.day, 1, 0};
}

void Key(std::uint16_t key) { dialog_test::Key(key); }

std::uint8_t DateByte() {
    std::uint8_t bytes[5] = {};
    InUi([&] { date_format_setting_read(bytes); });
    return bytes[3];
}

constexpr time_date kMay20{2003, 5, 20};

// A day with a meeting (its place first), a call (its number after the
// subject) and a birthday (the age after the name): the rows in time
// order, the texts by the types' fields, the icons, the golden picture;
// the date byte set while shown and restored; select reports the focused
// note and the day.
TEST(NoteList, DayWithThreeNotes) {
    RunPhone([] {
        const std::uint32_t meeting =
            Write({0, 1, kMay20, 9, 30, 10, 0, "Dentist", "Clinic"});
        const std::uint32_t call = Write({0, 2, kMay20, 14, 0, 14, 0, "Bob", "+441234567890"});
        Write({0, 4, kMay20, 0xFF, 0xFF, 0xFF, 0xFF, "Anna", nullptr, 1970});
        const std::uint8_t byte_before = DateByte();
        Open(Day(kMay20, call));
        ASSERT_TRUE(SettleUntil(Shown));
        cldr_notelistApplication* a = List();
        EXPECT_EQ(a->count, 3u);
        EXPECT_EQ(a->header, &notelist_header_day);
        EXPECT_EQ(DateByte(), 1) << "set while the list shows dates";
        const NoteListPanelView v = View();
        EXPECT_EQ(U(v.title), u"20.05.2003");
        EXPECT_FALSE(v.empty);
        EXPECT_FALSE(v.marks);
        EXPECT_EQ(v.last, 2u);
        ASSERT_EQ(v.rows, 3u);
        std::vector<std::u16string> texts, dates;
        for (unsigned i = 0; i < v.rows; ++i) {
            texts.push_back(U(v.row[i].text));
            dates.push_back(U(v.row[i].date_text));
            EXPECT_EQ(v.row[i].position, i);
            EXPECT_EQ(v.row[i].mark, 0u);
        }
        // The birthday has no time: the start of the day sorts it first.
        const std::vector<std::u16string> want_texts = {u"Anna 33", u"Clinic\nDentist", u"Bob +441234567890"};
        const std::vector<std::u16string> want_dates = {u"20.05.2003", u"09:30-10:00", u"14:00"};
        EXPECT_EQ(texts, want_texts);
        EXPECT_EQ(dates, want_dates);
        EXPECT_EQ(v.row[0].icon, 0x8000005Cu);
        EXPECT_EQ(v.row[1].icon, 0x8000005Eu);
        EXPECT_EQ(v.row[1].note_id, meeting);
        EXPECT_EQ(v.row[2].icon, 0x8000005Du);
        EXPECT_EQ(v.focus, 2u) << "the call focused by its id";
        EXPECT_TRUE(golden::MatchesGolden("cldr_notelist_day", gdi_lcd_disp));

        Key(0xE007);  // up: the meeting
        Key(0xE009);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        const NoteListResult& r = g_results[0];
        EXPECT_EQ(r.code, NOTELIST_SELECTED);
        EXPECT_EQ(r.note_id, meeting);
        EXPECT_EQ(r.type, 1);
        EXPECT_EQ(r.position, 1);
        EXPECT_EQ(r.year, 2003);
        EXPECT_EQ(r.month, 5);
        EXPECT_EQ(r.day, 20);
        EXPECT_EQ(DateByte(), byte_before) << "restored at the end";

        // Once the phone has shown a list, another leaves no block behind.
        const unsigned blocks = dialog_test::LiveBlocks();
        Open(Day(kMay20));
        ASSERT_TRUE(SettleUntil(Shown));
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(dialog_test::LiveBlocks(), blocks) << "every item, column record and request freed";
    });
}

// An empty day: command 155, count 0 and range 0; the empty header; select
// reports note id 0 (a new note on that day).
TEST(NoteList, EmptyDay) {
    RunPhone([] {
        Write({0, 8, {2003, 5, 21}, 9, 0, 9, 0, "Elsewhere", nullptr});
        Open(Day(kMay20, 0, 4));
        ASSERT_TRUE(SettleUntil(Shown));
        cldr_notelistApplication* a = List();
        EXPECT_EQ(a->count, 0u);
        EXPECT_EQ(a->focus, 0u) << "clamped to 0 in an empty list";
        const NoteListPanelView v = View();
        EXPECT_TRUE(v.empty) << "command 155";
        EXPECT_EQ(v.count, 0u);
        EXPECT_EQ(v.last, 0u);
        EXPECT_EQ(v.rows, 0u);
        EXPECT_EQ(v.header, &notelist_header_day_empty);
        EXPECT_TRUE(golden::MatchesGolden("cldr_notelist_empty_day", gdi_lcd_disp));
        Key(0xE009);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].code, NOTELIST_SELECTED);
        EXPECT_EQ(g_results[0].note_id, 0u);
        EXPECT_EQ(g_results[0].day, 20);
    });
}

// Day steps at the limits: one step inside each end moves, past the end is
// refused and the list stays (no new time request); '#' takes today.
TEST(NoteList, DaySteps) {
    RunPhone([] {
        struct Case {
            time_date from;
            std::uint16_t key;
            bool moves;
            time_date to;
        };
        const Case cases[] = {
            {{2101, 12, 31}, 0xE00E, false, {2101, 12, 31}},
            {{2101, 12, 30}, 0xE00E, true, {2101, 12, 31}},
            {{2002, 1, 1}, 0xE00D, false, {2002, 1, 1}},
            {{2002, 1, 2}, 0xE00D, true, {2002, 1, 1}},
            {{2003, 2, 28}, 0xE00E, true, {2003, 3, 1}},
            {{2004, 3, 1}, 0xE00D, true, {2004, 2, 29}},
            {{2004, 3, 1}, '#', true, {2003, 5, 17}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.from.year << "-" << +c.from.month << "-" << +c.from.day << " key "
                                            << c.key);
            Open(Day(c.from));
            ASSERT_TRUE(SettleUntil(Shown));
            const unsigned reads = TimeReads();
            Key(c.key);
            if (c.moves) {
                ASSERT_TRUE(SettleUntil([=] { return Shown() && TimeReads() == reads + 1; }));
            } else {
                dialog_test::Settle();
                EXPECT_EQ(TimeReads(), reads) << "no new list";
                EXPECT_TRUE(Shown());
            }
            const cldr_notelistApplication* a = List();
            EXPECT_EQ(a->start.year, c.to.year);
            EXPECT_EQ(a->start.month, c.to.month);
            EXPECT_EQ(a->start.day, c.to.day);
            Key(0xE004);
            ASSERT_TRUE(SettleUntil(Ended));
            ASSERT_EQ(g_results.size(), 1u) << "no report for the inner restart";
            EXPECT_EQ(g_results[0].code, NOTELIST_BACK);
            EXPECT_EQ(g_results[0].day, c.to.day);
        }
    });
}

// The focus: a position beyond the count is clamped to the last note; a
// note id not on the day (status 4) is dropped and the list asked again
// with the position 0. Scrolling past the page asks for the next page and
// gives the items of the old one back; options and exit report 2 and 4.
TEST(NoteList, FocusAndPages) {
    RunPhone([] {
        std::vector<std::uint32_t> ids;
        for (std::uint8_t h = 8; h < 13; ++h) ids.push_back(Write({0, 8, kMay20, h, 0, h, 0, "Task", nullptr}));
        Open(Day(kMay20, 0, 9));
        ASSERT_TRUE(SettleUntil(Shown));
        EXPECT_EQ(List()->focus, 4u);
        EXPECT_EQ(View().rows, 2u) << "the page of positions 3 and 4";
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));

        Open(Day(kMay20, 0x7FFFFF, 3));  // never handed out: status 4
        ASSERT_TRUE(SettleUntil(Shown));
        EXPECT_EQ(List()->start.note_id, 0u);
        EXPECT_EQ(List()->focus, 0u);
        Key(0xE008);
        Key(0xE008);
        Key(0xE008);  // position 3: the next page
        ASSERT_TRUE(SettleUntil([] { return Shown() && View().row[0].position == 3; }));
        EXPECT_EQ(List()->items_out, 2u) << "the first page's items came back";
        EXPECT_EQ(View().row[0].note_id, ids[3]);
        Key(0xE003);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].code, NOTELIST_OPTIONS);
        EXPECT_EQ(g_results[0].note_id, ids[3]);
        EXPECT_EQ(g_results[0].position, 3);

        // A second range asked for while the first is read is read after it;
        // its items outside the page shown come back at once.
        Open(Day(kMay20));
        ASSERT_TRUE(SettleUntil(Shown));
        InUi([] {
            cldr_notelistApplication* a = List();
            ooc_send(a, PANELAPP_NOTIFIED, NOTELIST_NTF_WANT, 0, 2);
            EXPECT_EQ(a->state, NOTELIST_ST_READING);
            ooc_send(a, PANELAPP_NOTIFIED, NOTELIST_NTF_WANT, 3, 2);
            EXPECT_EQ(a->second_first, 3);
            EXPECT_EQ(a->second_count, 2);
        });
        ASSERT_TRUE(SettleUntil([] { return Shown() && List()->position == 5 && List()->items_out == 3; }));
        EXPECT_EQ(List()->second_count, 0);
        EXPECT_EQ(View().rows, 3u);
        Key(0xE002);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_results.back().code, NOTELIST_EXIT);
    });
}

// The ends without a panel: an invalid day, an unusable time reply; each
// reports 4 and restores the date byte.
TEST(NoteList, FailuresEndWithFour) {
    RunPhone([] {
        const std::uint8_t before = DateByte();
        Open(Day({2001, 12, 31}));
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].code, NOTELIST_EXIT);
        EXPECT_EQ(DateByte(), before);

        TimeSet({2003, 5, 17}, {10, 0, 0}, false);
        Open(Day(kMay20));
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].code, NOTELIST_EXIT);
        EXPECT_EQ(DateByte(), before);
    });
}

// The to-do list (class 1): priority icons, the done mark with its struck
// row, the overdue mark, the golden picture; a time indication that passes
// the earliest coming due time rebuilds the list with the mark.
TEST(NoteList, TodoListMarks) {
    RunPhone([] {
        const std::uint32_t done = Write({1, 0x40, {2003, 5, 10}, 12, 0, 12, 0, "Buy milk", nullptr,
                                          CLDR_BIRTH_YEAR_NONE, 0x10, 1});
        const std::uint32_t overdue = Write({1, 0x40, {2003, 5, 16}, 18, 0, 18, 0, "Pay bills", nullptr,
                                             CLDR_BIRTH_YEAR_NONE, 0x20, 0});
        const std::uint32_t soon = Write({1, 0x40, {2003, 5, 17}, 10, 5, 10, 5, "Call Tom", nullptr,
                                          CLDR_BIRTH_YEAR_NONE, 0x30, 0});
        Open(NoteListStart{0, 0, 0xFFFF, 0xFF, 0xFF, 0, 1});
        ASSERT_TRUE(SettleUntil(Shown));
        cldr_notelistApplication* a = List();
        EXPECT_EQ(a->count, 3u);
        EXPECT_EQ(a->list_style, 3);
        EXPECT_EQ(a->header, &notelist_header_all_style3);
        NoteListPanelView v = View();
        EXPECT_TRUE(v.marks) << "command 153";
        EXPECT_EQ(U(v.title), u"17.05.2003") << "today";
        ASSERT_EQ(v.rows, 3u);
        for (unsigned i = 0; i < v.rows; ++i) {
            const NoteListPanelRow& r = v.row[i];
            SCOPED_TRACE(i);
            if (r.note_id == done) {
                EXPECT_EQ(r.icon, NOTELIST_ICON_PRIORITY_LOW);
                EXPECT_EQ(r.mark, NOTELIST_ICON_DONE);
                EXPECT_TRUE(r.done_row) << "column 148";
            } else if (r.note_id == overdue) {
                EXPECT_EQ(r.icon, NOTELIST_ICON_PRIORITY_NORMAL);
                EXPECT_EQ(r.mark, NOTELIST_ICON_OVERDUE);
                EXPECT_FALSE(r.done_row);
                EXPECT_EQ(U(r.date_text), u"16.05.2003");
            } else {
                EXPECT_EQ(r.note_id, soon);
                EXPECT_EQ(r.icon, NOTELIST_ICON_PRIORITY_HIGH);
                EXPECT_EQ(r.mark, 0u) << "due after now";
                EXPECT_EQ(U(r.text), u"Call Tom");
            }
        }
        EXPECT_EQ(a->due_date.day, 17);
        EXPECT_EQ(a->due_time.minutes, 5);
        EXPECT_TRUE(golden::MatchesGolden("cldr_notelist_todo", gdi_lcd_disp));

        // 10:04 passes nothing; 10:05 reaches the due time: the list again.
        const unsigned reads = TimeReads();
        TimeIndication({2003, 5, 17}, {10, 4, 0});
        dialog_test::Settle();
        EXPECT_EQ(TimeReads(), reads);
        TimeSet({2003, 5, 17}, {10, 5, 0});
        TimeIndication({2003, 5, 17}, {10, 5, 0});
        ASSERT_TRUE(SettleUntil([=] { return Shown() && TimeReads() == reads + 1; }));
        v = View();
        for (unsigned i = 0; i < v.rows; ++i)
            if (v.row[i].note_id == soon) EXPECT_EQ(v.row[i].mark, NOTELIST_ICON_OVERDUE);
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].code, NOTELIST_BACK);
    });
}

// The item texts by the types' fields at the 217-character limit: the
// number after the subject and the age only while they fit.
TEST(NoteList, ItemTextLimits) {
    RunPhone([] {
        InUi([] {
            struct Case {
                const char* what;
                std::uint16_t type;
                unsigned subject;
                std::uint16_t birth_year;
                std::u16string tail;  // what follows the subject
            };
            const Case cases[] = {
                {"call, room for the number", 2, 200, CLDR_BIRTH_YEAR_NONE, u" 12345"},
                {"call, the number cut", 2, 214, CLDR_BIRTH_YEAR_NONE, u" 12"},
                {"call, subject 216: the space only", 2, 216, CLDR_BIRTH_YEAR_NONE, u" "},
                {"call, subject 217: nothing", 2, 217, CLDR_BIRTH_YEAR_NONE, u""},
                {"call, subject 300 cut to 217", 2, 300, CLDR_BIRTH_YEAR_NONE, u""},
                {"birthday, age fits at 213", 4, 213, 1970, u" 33"},
                {"birthday, age at 214 reaches 217", 4, 214, 1970, u""},
                {"birthday without a birth year", 4, 20, CLDR_BIRTH_YEAR_NONE, u""},
                {"birthday in its birth year: age 0", 4, 5, 2003, u" 0"},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                std::u16string subject(c.subject, u'x');
                std::u16string number = u"12345";
                CldrNoteRead n{};
                n.type = c.type;
                n.start_year = 2003, n.start_month = 5, n.start_day = 20, n.start_hour = 9, n.start_minute = 0;
                n.end_year = 2003, n.end_month = 5, n.end_day = 20, n.end_hour = 9, n.end_minute = 0;
                n.birth_year = c.birth_year;
                n.subject = reinterpret_cast<ucs2_char*>(subject.data());
                n.subject_length = static_cast<std::uint16_t>(subject.size());
                n.number = reinterpret_cast<ucs2_char*>(number.data());
                n.number_length = 5;
                NoteListItem item{};
                ASSERT_TRUE(notelist_item_fill(&n, 0, 6, TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT, &item));
                const std::u16string text = U(item.text);
                const unsigned kept = c.subject < 217 ? c.subject : 217;
                EXPECT_EQ(text.substr(0, kept), subject.substr(0, kept));
                EXPECT_EQ(text.substr(kept), c.tail);
                EXPECT_LE(text.size(), 217u);
            }
            CldrNoteRead failed{};
            failed.status = CLDR_STATUS_NOT_FOUND;
            NoteListItem item{};
            EXPECT_FALSE(notelist_item_fill(&failed, 0, 3, TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT, &item))
                << "a note not read yields no item";
        });
    });
}

// The owner ends the list while it shows (0x8460): no result, the end
// event, the items freed and the date byte restored all the same. A to-do
// list rebuilds at midnight; a calendar day list ignores time indications.
TEST(NoteList, OwnerEndAndMidnight) {
    RunPhone([] {
        Write({0, 8, kMay20, 9, 0, 9, 0, "Reminder", nullptr});
        Write({1, 0x40, {2003, 6, 1}, 12, 0, 12, 0, "Later", nullptr});
        const std::uint8_t before = DateByte();
        Open(Day(kMay20));
        ASSERT_TRUE(SettleUntil(Shown));
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        const unsigned blocks = dialog_test::LiveBlocks();
        Open(Day(kMay20));
        ASSERT_TRUE(SettleUntil(Shown));
        unsigned reads = TimeReads();
        TimeIndication({2003, 5, 18}, {0, 0, 0});
        dialog_test::Settle();
        EXPECT_EQ(TimeReads(), reads) << "class 0 keeps its day";
        EXPECT_EQ(DateByte(), 1);
        InUi([] { ooc_send0(List(), NOTELIST_TERMINATE); });
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_TRUE(g_results.empty()) << "no result when the owner ends it";
        EXPECT_EQ(DateByte(), before);
        EXPECT_EQ(dialog_test::LiveBlocks(), blocks);

        Open(NoteListStart{0, 0, 0xFFFF, 0xFF, 0xFF, 2, 1});
        ASSERT_TRUE(SettleUntil(Shown));
        EXPECT_EQ(List()->list_style, 6);
        EXPECT_EQ(List()->header, &notelist_header_all_style6);
        reads = TimeReads();
        TimeIndication({2003, 5, 17}, {23, 59, 0});
        dialog_test::Settle();
        EXPECT_EQ(TimeReads(), reads) << "nothing due before 1 June";
        TimeIndication({2003, 5, 18}, {0, 0, 0});
        ASSERT_TRUE(SettleUntil([=] { return Shown() && TimeReads() == reads + 1; })) << "midnight";
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].code, NOTELIST_BACK);
    });
}

}  // namespace
