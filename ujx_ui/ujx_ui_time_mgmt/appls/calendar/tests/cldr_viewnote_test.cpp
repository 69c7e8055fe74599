// The note viewer on a running UI task with the panel server: the real
// calendar server (on its fake time server) holds the notes a test writes
// through the client, a time server of the test's on resource 0x19 gives now
// and sends the clock indication, a stand-in in Dial GSM Common's place
// takes the dial requests, the keys go through the keyboard server and the
// panel is compared with golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "cldr_lowrange.h"  // the peers read its indication ids
#include "cldr_msg.h"
#include "cldr_store.h"
#include "cldr_test_peers.h"
#include "cldr_viewnote.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "panel.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"
#include "time_msg.h"
#include "time_text.h"
#include "ui_scenario.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dialog_test::InUi;
using dialog_test::SettleUntil;

// RunPhone routes the first three objects to the UI task. kTimeObject is registered by TimeCreate
// and has no route there.
constexpr std::uint16_t kServerObject = 0x44, kServerTime = 0x7E, kClientObject = 0x7D, kTimeObject = 0x1D;

// ---- The time server of the viewer (resource 0x19) ----

struct Now {
    time_date date;
    time_of_day time;
};

// Guards g_now, g_now_ok and g_clock_state, which TimeSet writes and TimeIn reads. g_time itself
// is not under it.
std::mutex g_lock;
ConnLayer g_time{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
Now g_now{{2003, 5, 17}, {10, 0, 0}};
bool g_now_ok = true;
std::uint8_t g_clock_state = 1;  // the status sub-block's state: 1 or 3 the clock is set

// The second byte is the length of the whole sub-block, 12, just as the status sub-block {4, 4,
// state, 0} is 4 bytes long. The year goes high byte first: 2003 is 0x07D3, so 0x07 then 0xD3.
Bytes DateTimeBlock(const Now& n) {
    return {1, 12, 1, 3, static_cast<std::uint8_t>(n.date.year >> 8), static_cast<std::uint8_t>(n.date.year),
            n.date.month, n.date.day, n.time.hours, n.time.minutes, n.time.seconds, 0};
}

// Answers a time read on the connection in a1; other messages are freed and get no answer. Whether
// it is a read must be worked out before the free, because the test looks into the message.
OocWord TimeIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const bool read = m && CM_KMFMes_GetLength(m) >= 2 && m[1] == TIME_GET_REQ;
    CM_KMFMes_Free(m);
    if (!read || !a1) return 0;
    Bytes r;
    {
        // Held only while the answer is put together; allocating and sending happen after it is
        // released.
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_now_ok) {
            // The fourth byte matches the number of sub-blocks behind the header: 2 here, for date
            // and time and then the status, 0 in the failed answer. A good answer is 4 + 12 + 4 =
            // 20 bytes.
            r = {0, TIME_GET_RESP, TIME_OK, 2};
            const Bytes b = DateTimeBlock(g_now);
            r.insert(r.end(), b.begin(), b.end());
            r.insert(r.end(), {4, 4, g_clock_state, 0});
        } else {
            r = {0, TIME_GET_RESP, 0, 0};
        }
    }
    // The answer is copied into a message block of its own and handed to ConnLayer_SendResponse;
    // it is not freed here afterwards.
    std::uint8_t* out = CM_KMFMes_Alloc(static_cast<std::uint16_t>(r.size()));
    std::memcpy(out, r.data(), r.size());
    ConnLayer_SendResponse(ooc_as<void>(a1), &g_time, out);
    return 0;
}
const OocEvent kTimeEvents[] = {{CL_MESSAGE_IN, TimeIn}, {0, nullptr}};
// A ConnLayer with one handler of its own. It adds no fields, so the size stays that of ConnLayer,
// and the event count of 1 leaves out the closing {0, nullptr} entry.
const OocClass kTimeClass = {&kTimeClass, &ConnLayer_Class, kTimeEvents, 1, sizeof(ConnLayer), "ViewTimeServer"};

// Each test starts the phone again with the same static object, so it is wiped first. The class
// and the index have to be set after the memset, which would clear them, and before the
// registration that uses the object.
void TimeCreate() {
    std::memset(static_cast<void*>(&g_time), 0, sizeof g_time);
    g_time.cls = &kTimeClass;
    g_time.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_time, kTimeObject, TIME_RESOURCE);
    CM_ComMgr_SetReady(&g_time);
}

// Changes only what the next time read is answered with; nothing is sent to a viewer already open.
void TimeSet(Now now, bool ok = true, std::uint8_t clock_state = 1) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_now = now;
    g_now_ok = ok;
    g_clock_state = clock_state;
}

// The time indication 0x0F of the moment.
void ClockIndication(Now n) {
    // g_now is left alone, so a viewer opened after an indication again reads the time given to
    // TimeSet. PendingToDoBecomesOverdue relies on this: after an indication for 18 May its next
    // viewer starts on 17 May at 10:00.
    InUi([n] {
        Bytes b = {1, 0x0F, 0, 2};
        const Bytes dt = DateTimeBlock(n);
        b.insert(b.end(), dt.begin(), dt.end());
        b.insert(b.end(), {4, 4, 1, 0});
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        CM_ComMgr_SendIndWithResource(&g_time, TIME_RESOURCE, m);
    });
}

// ---- Notes through the calendar server's client ----

Bytes Pack(std::uint8_t* m) {
    // Takes over the message: the bytes are copied by the message's own length and the block is
    // freed, so the caller must not use m afterwards.
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// Reads four bytes, high byte first: {0, 0, 1, 2} gives 258. The caller must make sure that at + 3
// is inside b. The first byte is widened before the shift, since from 0x80 on it would otherwise
// reach the sign bit of an int.
std::uint32_t Be32(const Bytes& b, unsigned at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// The tests fill this by position, so the order of the fields matters. The day serves as both
// start and end date, and the last three fields may be left out for a note without alarm, repeat
// or birth year.
struct NoteFields {
    std::uint16_t type;
    time_date day;
    std::uint8_t hour, minute, end_hour, end_minute;
    std::u16string subject;
    // The phone number of a call note (type 2), but the location of a meeting (type 1), as with
    // "Room 4".
    std::u16string number;
    std::uint32_t alarm_lead = CLDR_ALARM_LEAD_NONE;
    std::uint16_t repeat = 0;
    std::uint16_t birth_year = CLDR_BIRTH_YEAR_NONE;
};

// Written through the server (0x95, then 0x65); the note's id.
std::uint32_t Write(const NoteFields& s) {
    // Both round trips first clear what the client has received, so that the element [0] taken
    // afterwards answers this request and not one of an earlier note.
    cldr_client::Clear();
    InUi([] { cldr_client::Send({0, CLDR_NOTE_ID_REQ, 0, 0}); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_ID_RESP).empty(); }));
    const Bytes idr = cldr_client::Id(CLDR_NOTE_ID_RESP)[0];
    EXPECT_EQ(idr[2], CLDR_STATUS_DONE);
    // The note only points into these two copies, so they have to live until the request has been
    // packed.
    std::vector<ucs2_char> subject(s.subject.begin(), s.subject.end()), number(s.number.begin(), s.number.end());
    CldrNote n{};
    n.message = CLDR_NOTE_WRITE_REQ;
    n.note_id = Be32(idr, 4);
    n.type = s.type;
    n.alarm_lead = s.alarm_lead;
    n.start_year = n.end_year = s.day.year;
    n.start_month = n.end_month = s.day.month;
    n.start_day = n.end_day = s.day.day;
    n.start_hour = s.hour, n.start_minute = s.minute;
    n.end_hour = s.end_hour, n.end_minute = s.end_minute;
    n.repeat = s.repeat;
    n.birth_year = s.birth_year;
    n.priority = 0x20;
    // An empty text goes out as a null pointer with length 0, not as a pointer to no units.
    n.subject = subject.empty() ? nullptr : subject.data();
    n.subject_length = static_cast<std::uint16_t>(subject.size());
    n.number = number.empty() ? nullptr : number.data();
    n.number_length = static_cast<std::uint8_t>(number.size());
    const Bytes request = Pack(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &n));
    cldr_client::Clear();
    InUi([&] { cldr_client::Send(request); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_WRITE_RESP).empty(); }));
    const Bytes w = cldr_client::Id(CLDR_NOTE_WRITE_RESP)[0];
    EXPECT_EQ(w[2], CLDR_STATUS_DONE);
    // The id comes from the answer to the write, not from the one asked for at the start.
    return Be32(w, 4);
}

// ---- The date and time settings ----

std::uint8_t DateByte() {
    // The tests compare this byte before, during and after a viewer. Phone writes it as 0, so a 1
    // can only come from a later write.
    std::uint8_t b[5] = {};
    InUi([&] { EXPECT_EQ(date_format_setting_read(b), 0); });
    return b[3];
}

// ---- The phone ----

void (*g_body)() = nullptr;

// Runs one test's body between setting up and taking down the servers. The set-up is complete
// before the body starts, because the body writes notes and opens viewers at once.
void Phone() {
    ASSERT_TRUE(pmm_started());
    InUi([] {
        TimeCreate();
        cldr_client::Create(kClientObject);
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kServerObject, kServerTime), nullptr);
        ASSERT_TRUE(dial_double::Create());
        // 24-hour clock, day-month-year with dots; the fourth date byte 0.
        const std::uint8_t clock[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
        EXPECT_EQ(time_format_setting_write(clock), 0);
        const std::uint8_t dates[5] = {0, 1, 1, 0, 0};
        EXPECT_EQ(date_format_setting_write(dates), 0);
    });
    // Called outside InUi, since the bodies enter the UI task themselves for single steps and wait
    // in between with SettleUntil.
    if (g_body) g_body();
    InUi([] {
        dial_double::Delete();
        cldr_test::ServerStop();
    });
    pmm_stop();
}

// The body is a plain function pointer, so tests pass lambdas without captures. It travels to
// Phone through g_body, because Phone takes no arguments.
void RunPhone(void (*body)()) {
    // The time values outlive a test, so each run starts from the same ones. Without this, the
    // test after BirthdayInNoteView would start on 1 March 2004.
    TimeSet({{2003, 5, 17}, {10, 0, 0}});
    cldr_client::Reset();
    dial_double::Reset();
    g_body = body;
    dialog_test::PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi}, {kServerTime, ui_scenario::kUi}, {kClientObject, ui_scenario::kUi}};
    // The folder is made anew before dialog_test::Run is called, so pmm_init, run from
    // before_groups, finds the new one. Failures needs a calendar without notes of earlier tests
    // for its empty days.
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(Phone);
    g_body = nullptr;
}

// ---- The viewer ----

std::vector<NoteViewResult> g_results;
// The viewer is handed the address of this record or of g_view. At namespace scope both outlive
// the viewer and can be reached from lambdas without captures.
NoteViewDay g_day{};
NoteViewNote g_view{};

// Null when no viewer is open. It is best asked again after each wait, as a pointer kept from
// before may belong to a viewer that has ended.
cldr_viewnoteApplication* View() { return cldr_viewnote_current(); }

// Has to come before the viewer is created, or an early result could be missed. Only
// NOTE_VIEW_RESULT carries a NoteViewResult in a1; it is copied during the callback, and clearing
// both lists lets a test count the results of one viewer.
void Listen() {
    g_results.clear();
    dialog_test::ClearResults();
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == NOTE_VIEW_RESULT) g_results.push_back(*ooc_as<const NoteViewResult>(r.a1));
    });
}

// Fires the viewer's timer once it runs (the test's part of a timer wait).
// The timer runs for one tick: on a slow run it may have run out by itself
// before the test sees it, which is as good.
bool TimerDue() {
    // True means waiting longer is pointless: the viewer has gone, its timer runs, or it is in a
    // state that no timer is expected to end. Right after OpenDay the wait is NOTE_VIEW_WAIT_TIME
    // with purpose 0, which gives false until the timer starts.
    cldr_viewnoteApplication* a = View();
    if (!a || a->timer_purpose != 0) return true;
    // No timer runs at this point. In the listed waits the viewer is still on its way to one, so
    // the caller goes on waiting; in others, such as NOTE_VIEW_WAIT_SHOWING, there is nothing to
    // wait for.
    switch (a->wait) {
    case NOTE_VIEW_WAIT_TIME:
    case NOTE_VIEW_WAIT_LIST:
    case NOTE_VIEW_WAIT_READ_AT:
    case NOTE_VIEW_WAIT_START:
    case NOTE_VIEW_WAIT_LAYOUT_1:
    case NOTE_VIEW_WAIT_LAYOUT_2:
    case NOTE_VIEW_WAIT_DIAL_TIMER: return false;
    default: return true;
    }
}

// False only when the wait itself gives up. True does not prove that a timer was fired: there may
// have been none left, or no viewer.
bool FireTimer() {
    if (!SettleUntil(TimerDue)) return false;
    InUi([] {
        // Looked up and checked again inside the UI task, because the timer may have run out or
        // the viewer ended since TimerDue said yes.
        cldr_viewnoteApplication* a = View();
        if (!a || a->timer_purpose == 0) return;
        // Stopped before the expiry is sent by hand, so that the real expiry does not follow and
        // drive the viewer a second time.
        CM_Timer_Stop(a->timer);
        ooc_send(a, CM_TIMER_EXPIRY, a->timer, 1, 0);
    });
    return true;
}

// Shown: the note built, the timer done and the panel filled.
bool Shown() {
    cldr_viewnoteApplication* a = View();
    return a && a->wait == NOTE_VIEW_WAIT_SHOWING && a->panel_state == SM_PANEL_OPEN_REPLACEABLE &&
           dialog_test::PanelOf(a);
}

// Needed after each step that makes the viewer build its panel again, not just after opening. For
// a viewer that ends by itself it returns false, as Shown never becomes true.
bool ShowNow() {
    if (!FireTimer()) return false;
    return SettleUntil(Shown);
}

// Opens a viewer on a day of the calendar server. No other viewer may be open, because the create
// call then returns null. The record is filled before the UI task is entered to send it.
void OpenDay(time_date day, std::uint32_t note_id, std::uint8_t flags, std::uint8_t category = 0) {
    Listen();
    g_day = NoteViewDay{};
    g_day.note_id = note_id;
    g_day.category = category;
    g_day.year = day.year, g_day.month = day.month, g_day.day = day.day;
    // The title is the same whatever day is opened; the tests only check that it is passed through
    // to the panel. The literal has static storage, so its address stays good.
    g_day.title = reinterpret_cast<const ucs2_char*>(u"Tue 20 May");
    g_day.flags = flags;
    g_day.order = 1;
    InUi([] {
        void* a = cldr_viewnoteApplication_create(0, dialog_test::Caller());
        ASSERT_NE(a, nullptr);
        ooc_send1(a, NOTE_VIEW_DAY, ooc_ptr(&g_day));
    });
}

// Needs an open viewer with a panel, so it belongs after ShowNow. The record starts zeroed, so a
// failed read leaves null texts, which U turns into empty strings.
NoteViewPanelView PanelView() {
    NoteViewPanelView v{};
    InUi([&] { EXPECT_TRUE(cldr_viewnote_panel_view(dialog_test::PanelOf(View()), &v)); });
    return v;
}

// Looks a text up in the current language. A null text and one that text_get cannot resolve both
// come out empty.
std::u16string U(const ucs2_char* t) {
    if (!t) return u"";
    const ucs2_char* s = text_get(t, text_current_language);
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"";
}

// The ended event must be the last one and the viewer must be gone as well, because the next
// viewer cannot be created while this one exists.
bool Ended() {
    const std::vector<std::uint16_t> e = dialog_test::Events();
    return !e.empty() && e.back() == NOTE_VIEW_ENDED && !View();
}

// The tests press 0xE00D for previous, 0xE00E for next, 0xE009 for select, 0xE005 for send, 0xE002
// for the end key, 0xE004 for back and 0xE003 for options.
void Key(std::uint16_t key) { dialog_test::Key(key); }

// Taken from the note the viewer holds, not from the panel, so a test can check both. The text is
// cut by its length field and not by a terminator; without a viewer or a note the result is empty.
std::u16string ShownSubject() {
    std::u16string s;
    InUi([&] {
        const CldrNoteRead* n = View() ? View()->note : nullptr;
        if (n && n->subject) s.assign(reinterpret_cast<const char16_t*>(n->subject), n->subject_length);
    });
    return s;
}

// Three days after the default time of 17 May, so notes on it lie ahead of now.
const time_date kDay{2003, 5, 20};

// A meeting in day view (layout 1): the location first, then the subject,
// start and end times, the alarm and repeat icons; the fourth date byte is
// 1 while shown and restored at the end; Back reports 2 with the note.
TEST(NoteViewer, MeetingInDayViewAndTheDateByte) {
    RunPhone([] {
        // By position: type 1, 09:30 to 10:00, subject, location, alarm lead 15 and repeat 168.
        // The last two bring up the alarm and repeat icons checked below.
        const std::uint32_t id = Write({1, kDay, 9, 30, 10, 0, u"Dentist", u"Room 4", 15, 168});
        EXPECT_EQ(DateByte(), 0);
        // Browsing is asked for although the day has one note; the viewer is expected to turn it
        // off by itself.
        OpenDay(kDay, id, NOTE_VIEW_DAY_SECOND_SOFT_KEY | NOTE_VIEW_DAY_BROWSING);
        ASSERT_TRUE(ShowNow());
        cldr_viewnoteApplication* a = View();
        EXPECT_EQ(a->count, 1);
        EXPECT_EQ(a->browsing, 0) << "one note: no browsing";
        EXPECT_EQ(a->note_view, 0);
        const NoteViewPanelView v = PanelView();
        EXPECT_EQ(v.layout, 1);
        EXPECT_EQ(U(v.main_text), u"Room 4\nDentist");
        EXPECT_EQ(U(v.line1), u"09:30 -");
        EXPECT_EQ(U(v.line2), u"10:00");
        EXPECT_EQ(v.alarm_icon, NOTE_VIEW_ICON_ALARM);
        EXPECT_EQ(v.state_icon, NOTE_VIEW_ICON_REPEAT);
        EXPECT_EQ(v.priority_icon, 0u);
        EXPECT_EQ(v.title_icon, a->note->icon);
        EXPECT_EQ(U(v.title), u"Tue 20 May");
        EXPECT_EQ(U(v.soft_key_text), u"Back");
        EXPECT_EQ(v.second_key_flag, 1);
        EXPECT_EQ(U(v.second_key_text), u"Options");
        EXPECT_EQ(a->panel_record[0], 4u);
        EXPECT_EQ(a->panel_record[3], 0xC0060001u);
        EXPECT_EQ(DateByte(), 1) << "set while shown";
        EXPECT_TRUE(golden::MatchesGolden("cldr_viewnote_meeting", gdi_lcd_disp));

        // A single note: previous and next read nothing.
        Key(0xE00D);
        Key(0xE00E);
        EXPECT_TRUE(Shown());
        EXPECT_EQ(View()->position, 0);

        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].result, NOTE_VIEW_BACK);
        EXPECT_EQ(g_results[0].note_id, id);
        EXPECT_EQ(g_results[0].position, 0);
        EXPECT_EQ(g_results[0].type, 1);
        EXPECT_EQ(g_results[0].spare, 0u);
        EXPECT_EQ(DateByte(), 0) << "restored";
        EXPECT_EQ(dialog_test::Events(), (std::vector<std::uint16_t>{NOTE_VIEW_RESULT, NOTE_VIEW_ENDED}));
    });
}

// A birthday in note view (layout 2): the age after the subject (34 for
// 1970 in 2004), the extra value, the caller's title, the default soft key;
// the end key exits with 3. One viewer at a time.
TEST(NoteViewer, BirthdayInNoteView) {
    RunPhone([] {
        // Now is 1 March and the birthday 10 March, yet the expected age is already 2004 - 1970 =
        // 34: the years are subtracted without regard to the day.
        TimeSet({{2004, 3, 1}, {8, 0, 0}});
        static std::u16string subject = u"Anna";
        // Static, because the viewer works on the caller's note through g_view. It is reset on the
        // next line, since a static keeps its values when the test is repeated in one process.
        static CldrNoteRead note{};
        note = CldrNoteRead{};
        note.note_id = 77;
        note.type = 4;
        note.icon = 0x8000005C;
        note.alarm_lead = CLDR_ALARM_LEAD_NONE;
        note.start_year = note.end_year = 2004;
        note.start_month = note.end_month = 3;
        note.start_day = note.end_day = 10;
        note.start_hour = note.end_hour = 0xFF;
        note.start_minute = note.end_minute = 0xFF;
        note.repeat = 0xFFFF;
        note.birth_year = 1970;
        note.subject = reinterpret_cast<ucs2_char*>(subject.data());
        note.subject_length = 4;
        Listen();
        g_view = NoteViewNote{};
        g_view.note = &note;
        g_view.title = reinterpret_cast<const ucs2_char*>(u"Birthday");
        g_view.flags = NOTE_VIEW_NOTE_SECOND_SOFT_KEY | NOTE_VIEW_NOTE_EXTRA_VALUE;
        g_view.extra_value = 3;
        InUi([] {
            void* a = cldr_viewnoteApplication_create(0, dialog_test::Caller());
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(cldr_viewnoteApplication_create(0, dialog_test::Caller()), nullptr) << "a second one";
            ooc_send1(a, NOTE_VIEW_NOTE, ooc_ptr(&g_view));
        });
        ASSERT_TRUE(ShowNow());
        const NoteViewPanelView v = PanelView();
        EXPECT_EQ(v.layout, 2);
        EXPECT_EQ(U(v.main_text), u"Anna 34");
        // A birthday shows no time in any case: DisplayRules expects the same empty line for one
        // that starts at 09:05.
        EXPECT_EQ(U(v.line1), u"");
        // The repeat field is not zero here, but the repeat icon is still not drawn for this type.
        EXPECT_EQ(v.state_icon, 0u) << "flag 8 not used by birthdays";
        EXPECT_EQ(v.alarm_icon, 0u);
        EXPECT_EQ(v.title_icon, 0x8000005Cu);
        EXPECT_EQ(v.extra_flag, 1);
        EXPECT_EQ(v.extra_value, 3u);
        EXPECT_EQ(U(v.soft_key_text), u"Exit");
        EXPECT_EQ(U(v.second_key_text), u"Options");
        EXPECT_EQ(U(v.title), u"Birthday");
        EXPECT_TRUE(golden::MatchesGolden("cldr_viewnote_birthday", gdi_lcd_disp));
        Key(0xE002);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].result, NOTE_VIEW_EXIT);
        EXPECT_EQ(g_results[0].note_id, 77u);
        EXPECT_EQ(g_results[0].type, 4);
        // The note belongs to the caller, so the viewer must neither change nor release it when it
        // ends.
        EXPECT_EQ(note.subject_length, 4) << "the caller's note stays";
    });
}

// Browsing wraps both ways: previous from the first note shows the last,
// next from the last the first. Select reports edit with the position.
TEST(NoteViewer, BrowsingWrapsBothWays) {
    RunPhone([] {
        // Three notes at 8, 12 and 18 o'clock take the positions 0, 1 and 2 of the day.
        const std::uint32_t first = Write({8, kDay, 8, 0, 8, 0, u"First", u""});
        Write({8, kDay, 12, 0, 12, 0, u"Second", u""});
        const std::uint32_t third = Write({8, kDay, 18, 0, 18, 0, u"Third", u""});
        OpenDay(kDay, first, NOTE_VIEW_DAY_BROWSING);
        ASSERT_TRUE(ShowNow());
        EXPECT_EQ(View()->count, 3);
        EXPECT_EQ(View()->browsing, 1);
        EXPECT_EQ(ShownSubject(), u"First");
        struct Step {
            std::uint16_t key;
            std::uint16_t position;
            const char16_t* subject;
        };
        // With three notes, previous from 0 goes to 2 and next from 2 goes to 0. The last step
        // ends on position 2, so that select has to report the third note and not the one the
        // viewer was opened with.
        const Step steps[] = {{0xE00D, 2, u"Third"}, {0xE00E, 0, u"First"}, {0xE00E, 1, u"Second"},
                              {0xE00E, 2, u"Third"}, {0xE00E, 0, u"First"}, {0xE00D, 2, u"Third"}};
        for (const Step& s : steps) {
            SCOPED_TRACE(s.position);
            Key(s.key);
            // Each move reads another note and passes through the timer again, so the panel has to
            // be waited for anew.
            ASSERT_TRUE(ShowNow());
            EXPECT_EQ(View()->position, s.position);
            EXPECT_EQ(ShownSubject(), s.subject);
            EXPECT_EQ(U(PanelView().main_text), s.subject);
        }
        EXPECT_EQ(View()->day.note_id, third) << "the day record follows the note read";
        Key(0xE009);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].result, NOTE_VIEW_EDIT);
        EXPECT_EQ(g_results[0].note_id, third);
        EXPECT_EQ(g_results[0].position, 2);
        EXPECT_EQ(g_results[0].type, 8);
    });
}

// The failures: no valid time (3 at once, nothing shown), an empty day (5),
// a later note that cannot be read (the note 0x651, then 4 when it closes
// normally, 3 with the end key).
TEST(NoteViewer, Failures) {
    RunPhone([] {
        // A failed read, and a time of a clock that is not set (state 0 and
        // 2); state 3 is set as 1 is.
        struct TimeCase {
            bool ok;
            std::uint8_t state;
            std::uint32_t result;
        };
        // No note has been written yet. State 3 therefore gets past the time check and fails only
        // on the empty day, which shows that this time was accepted.
        for (const TimeCase& t : {TimeCase{false, 1, NOTE_VIEW_EXIT}, TimeCase{true, 0, NOTE_VIEW_EXIT},
                                  TimeCase{true, 2, NOTE_VIEW_EXIT}, TimeCase{true, 3, NOTE_VIEW_DAY_FAILED}}) {
            SCOPED_TRACE(t.state);
            TimeSet({{2003, 5, 17}, {10, 0, 0}}, t.ok, t.state);
            OpenDay(kDay, 0, 0);
            ASSERT_TRUE(SettleUntil(Ended));
            ASSERT_EQ(g_results.size(), 1u);
            EXPECT_EQ(g_results[0].result, t.result);
            EXPECT_EQ(dialog_test::Events(), (std::vector<std::uint16_t>{NOTE_VIEW_RESULT, NOTE_VIEW_ENDED}));
            EXPECT_EQ(DateByte(), 0) << "never set, or restored";
        }
        TimeSet({{2003, 5, 17}, {10, 0, 0}});

        OpenDay({2003, 5, 21}, 0, 0);
        ASSERT_TRUE(SettleUntil(Ended));
        ASSERT_EQ(g_results.size(), 1u);
        EXPECT_EQ(g_results[0].result, NOTE_VIEW_DAY_FAILED);
        EXPECT_EQ(DateByte(), 0) << "restored";

        // Two notes are needed for browsing to be on and for next to have something to read.
        const std::uint32_t id = Write({8, kDay, 8, 0, 8, 0, u"One", u""});
        Write({8, kDay, 9, 0, 9, 0, u"Two", u""});
        // The note's end as the note service reports it: {2, 0} it ran its
        // course or a key closed it, {1, 0} the end key.
        struct Case {
            OocWord how;
            std::uint32_t result;
        };
        for (const Case& c : {Case{2, NOTE_VIEW_BROWSE_FAILED}, Case{1, NOTE_VIEW_EXIT}}) {
            SCOPED_TRACE(c.result);
            OpenDay(kDay, id, NOTE_VIEW_DAY_BROWSING);
            ASSERT_TRUE(ShowNow());
            // Spoils the day in the viewer's own record, from which the following read is made,
            // while the note already on the panel stays as it is.
            InUi([] { View()->day.month = 13; });  // the next read is refused
            Key(0xE00E);
            ASSERT_TRUE(SettleUntil([] { return View() && View()->wait == NOTE_VIEW_WAIT_NOTE; }));
            EXPECT_EQ(View()->note_block.text, reinterpret_cast<AttrWord>(TEXT_ID(0x651)));
            // The panel under the note still draws its title.
            dialog_test::Settle();
            EXPECT_EQ(U(PanelView().title), u"Tue 20 May");
            // The end of the note is reported by hand, so that both ways of ending can be tried;
            // the wait for the note decides between the results 4 and 3.
            InUi([&] { ooc_send(View(), PANELAPP_NOTIFIED, NOTE_VIEW_NTF_NOTE_ENDED, c.how, 0); });
            ASSERT_TRUE(SettleUntil(Ended));
            ASSERT_EQ(g_results.size(), 1u);
            EXPECT_EQ(g_results[0].result, c.result);
            EXPECT_EQ(View() == nullptr, true);
            EXPECT_EQ(DateByte(), 0);
        }
    });
}

// The send key dials a call note's number through Dial GSM Common after
// the timer; a meeting ignores it.
TEST(NoteViewer, CallNoteDials) {
    RunPhone([] {
        const std::uint32_t call = Write({2, kDay, 11, 0, 11, 0, u"Bob", u"+441234567890"});
        const std::uint32_t meeting = Write({1, {2003, 5, 22}, 9, 0, 9, 30, u"Team", u""});
        OpenDay(kDay, call, 0);
        ASSERT_TRUE(ShowNow());
        const NoteViewPanelView v = PanelView();
        EXPECT_EQ(v.layout, 2);
        EXPECT_EQ(U(v.main_text), u"Bob +441234567890");
        EXPECT_EQ(U(v.line1), u"11:00");
        Key(0xE005);
        // Two outcomes are right: the viewer still waits for its timer, or the timer ran out by
        // itself and the request has already arrived.
        EXPECT_TRUE(View()->wait == NOTE_VIEW_WAIT_DIAL_TIMER || !dial_double::Requests().empty())
            << "the dial waits for the timer";
        ASSERT_TRUE(FireTimer());
        ASSERT_TRUE(SettleUntil([] { return View() && View()->wait == NOTE_VIEW_WAIT_SHOWING; }));
        const std::vector<dial_double::Seen> dials = dial_double::Requests();
        ASSERT_EQ(dials.size(), 1u);
        EXPECT_EQ(dials[0].event, DIAL_COMMON_DIAL);
        EXPECT_EQ(dials[0].number, u"+441234567890");
        EXPECT_EQ(dials[0].call_kind, DIAL_CALL_KIND_VOICE);
        EXPECT_EQ(dials[0].requester, static_cast<void*>(View()));
        EXPECT_EQ(dials[0].name_lookup, 1u);
        EXPECT_EQ(View()->dial_result, DIAL_DONE_SET_UP);
        EXPECT_EQ(View()->number, nullptr) << "the number buffer freed";
        // The viewer was opened with flags 0, so the second soft key was not asked for, but this
        // key still ends it with the options result.
        Key(0xE003);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_results.back().result, NOTE_VIEW_OPTIONS);

        // Counted when the first viewer has ended and both notes are written, so the comparison at
        // the end covers one whole life of a viewer and nothing else.
        const unsigned blocks = dialog_test::LiveBlocks();
        OpenDay({2003, 5, 22}, meeting, 0);
        ASSERT_TRUE(ShowNow());
        Key(0xE005);
        EXPECT_EQ(View()->wait, NOTE_VIEW_WAIT_SHOWING) << "not a call note";
        EXPECT_EQ(View()->timer_purpose, 0);
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        // The requests add up over the whole test, so 1 is the dial of the call note and the
        // meeting added none.
        EXPECT_EQ(dial_double::Requests().size(), 1u);
        EXPECT_EQ(dialog_test::LiveBlocks(), blocks) << "the viewer left nothing behind";
    });
}

// A to-do not done whose start is ahead is pending; the clock indication
// past its start shows it again with the overdue icon; the title of a to-do
// is today's date.
TEST(NoteViewer, PendingToDoBecomesOverdue) {
    RunPhone([] {
        // One to-do serves three viewers in turn. Its start is changed only between them, when no
        // viewer is open, and g_view goes on pointing at it.
        static CldrNoteRead todo{};
        static std::u16string subject = u"Report";
        todo = CldrNoteRead{};
        todo.category = 1;
        todo.note_id = 5;
        todo.type = 0x40;
        todo.alarm_lead = CLDR_ALARM_LEAD_NONE;
        todo.start_year = 2003, todo.start_month = 5, todo.start_day = 17, todo.start_hour = 10, todo.start_minute = 30;
        todo.priority = 0x10;
        todo.birth_year = CLDR_BIRTH_YEAR_NONE;
        todo.subject = reinterpret_cast<ucs2_char*>(subject.data());
        todo.subject_length = 6;
        Listen();
        g_view = NoteViewNote{};
        g_view.note = &todo;
        InUi([] { ooc_send1(cldr_viewnoteApplication_create(0, dialog_test::Caller()), NOTE_VIEW_NOTE, ooc_ptr(&g_view)); });
        ASSERT_TRUE(ShowNow());
        EXPECT_EQ(View()->pending, 1);
        NoteViewPanelView v = PanelView();
        EXPECT_EQ(v.state_icon, 0u);
        EXPECT_EQ(v.priority_icon, NOTE_VIEW_ICON_PRIORITY_LOW);
        EXPECT_EQ(v.title_icon, NOTE_VIEW_ICON_PRIORITY_LOW);
        // The title is today and the first line is the start date; they merely agree here. After
        // midnight, further down, the title changes to the 18th while the start is the 20th.
        EXPECT_EQ(U(v.title), u"17.05.2003");
        EXPECT_EQ(U(v.line1), u"17.05.2003");
        EXPECT_EQ(U(v.line2), u"10:30");

        ClockIndication({{2003, 5, 17}, {10, 20, 0}});  // still ahead: nothing
        EXPECT_TRUE(Shown());
        EXPECT_EQ(View()->now_time.minutes, 20);
        // One minute past the start of 10:30 the viewer builds its panel again, hence the second
        // ShowNow. At 10:20 it only took over the new time.
        ClockIndication({{2003, 5, 17}, {10, 31, 0}});
        ASSERT_TRUE(ShowNow());
        EXPECT_EQ(View()->pending, 0);
        v = PanelView();
        EXPECT_EQ(v.state_icon, NOTE_VIEW_ICON_OVERDUE);
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_results.back().result, NOTE_VIEW_BACK);

        // At midnight a pending note is shown again: the title takes the new
        // day; an overdue note is left as it is.
        todo.start_day = 20;
        Listen();
        InUi([] { ooc_send1(cldr_viewnoteApplication_create(0, dialog_test::Caller()), NOTE_VIEW_NOTE, ooc_ptr(&g_view)); });
        ASSERT_TRUE(ShowNow());
        EXPECT_EQ(View()->pending, 1);
        ClockIndication({{2003, 5, 18}, {0, 0, 0}});
        ASSERT_TRUE(ShowNow());
        EXPECT_EQ(U(PanelView().title), u"18.05.2003");
        EXPECT_EQ(View()->pending, 1);
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));

        // The minutes are still 30, so the start is 09:30 on the 17th. Now is 10:00 again for this
        // viewer, which makes the note overdue from the beginning.
        todo.start_day = 17;
        todo.start_hour = 9;  // before now
        Listen();
        InUi([] { ooc_send1(cldr_viewnoteApplication_create(0, dialog_test::Caller()), NOTE_VIEW_NOTE, ooc_ptr(&g_view)); });
        ASSERT_TRUE(ShowNow());
        EXPECT_EQ(View()->pending, 0);
        ClockIndication({{2003, 5, 18}, {0, 0, 0}});
        EXPECT_TRUE(Shown());
        EXPECT_EQ(View()->timer_purpose, 0) << "not shown again";
        // The day has changed to the 18th, but the title keeps the old date because the panel was
        // not built again.
        EXPECT_EQ(U(PanelView().title), u"17.05.2003");
        Key(0xE004);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

// The display rules over the note types, without the panel.
TEST(NoteViewer, DisplayRules) {
    RunPhone([] {
        InUi([] {
            const time_date today{2004, 5, 17};
            const time_of_day ten{10, 0, 0};
            // A deque, because adding at its end does not move the strings already in it. The
            // notes point into these strings, and short ones hold their units inside the string
            // object, so a vector would leave the pointers dangling when it grows.
            static std::deque<std::u16string> texts;
            static std::u16string t1;
            texts.clear();
            // Every note starts on 17 May 2004 at 09:05 and ends on 2 June at 11:45. With now at
            // 10:00 on the first day, an open to-do is overdue unless its start is moved.
            const auto note = [](std::uint16_t type, const char16_t* s, const char16_t* n) {
                std::u16string& subj = texts.emplace_back(s);
                std::u16string& num = texts.emplace_back(n);
                CldrNoteRead r{};
                r.type = type;
                r.alarm_lead = CLDR_ALARM_LEAD_NONE;
                r.start_year = r.end_year = 2004;
                r.start_month = 5, r.end_month = 6;
                r.start_day = 17, r.end_day = 2;
                r.start_hour = 9, r.start_minute = 5, r.end_hour = 11, r.end_minute = 45;
                r.birth_year = CLDR_BIRTH_YEAR_NONE;
                r.priority = 0x20;
                r.subject = reinterpret_cast<ucs2_char*>(subj.data());
                r.subject_length = static_cast<std::uint16_t>(subj.size());
                r.number = reinterpret_cast<ucs2_char*>(num.data());
                r.number_length = static_cast<std::uint8_t>(num.size());
                return r;
            };
            struct Case {
                const char* name;
                CldrNoteRead n;
                std::u16string main, line1, line2;
                std::uint32_t state, priority, alarm;
                std::uint8_t layout;
                bool pending;
            };
            CldrNoteRead birthday = note(4, u"Anna", u"");
            birthday.birth_year = 1970;
            CldrNoteRead unborn = note(4, u"Anna", u"");
            unborn.birth_year = 2010;
            CldrNoteRead noyear = note(4, u"Anna", u"");
            CldrNoteRead empty = note(4, u"", u"");
            CldrNoteRead call = note(2, u"Bob", u"123");
            CldrNoteRead call_empty = note(2, u"Bob", u"");
            CldrNoteRead memo = note(0x200, u"Pay", u"");
            CldrNoteRead memo_alarm = note(0x200, u"Pay", u"");
            // A lead of 0 still counts as an alarm; only CLDR_ALARM_LEAD_NONE means there is none.
            // For this type the alarm also brings up the time line.
            memo_alarm.alarm_lead = 0;
            CldrNoteRead reminder = note(8, u"Trip", u"");
            CldrNoteRead todo_done = note(0x40, u"Done", u"");
            // The start has passed here too, but being done goes before being overdue.
            todo_done.category = 1, todo_done.todo_state = 1, todo_done.priority = 0x30;
            CldrNoteRead todo_late = note(0x40, u"Late", u"");
            todo_late.category = 1;
            CldrNoteRead todo_ahead = note(0x40, u"Soon", u"");
            // One minute after now, the nearest start in whole minutes that is still pending.
            todo_ahead.category = 1, todo_ahead.start_hour = 10, todo_ahead.start_minute = 1;
            CldrNoteRead undated = note(0x80, u"Any", u"");
            // The helper has filled in a start that has passed, but this type ignores it: the
            // lines show dashes, and the note is neither pending nor overdue.
            undated.category = 1;
            t1 = u"x";
            undated.text1 = reinterpret_cast<ucs2_char*>(t1.data());
            undated.text1_length = 1;
            // Category 1 goes before the type: the note is shown as a to-do with its start date,
            // and "Hall" is not put in front as a location.
            CldrNoteRead meeting_todo_class = note(1, u"Team", u"Hall");
            meeting_todo_class.category = 1;
            const Case cases[] = {
                {"age 34", birthday, u"Anna 34", u"", u"", 0, 0, 0, 2, false},
                {"born later", unborn, u"Anna -6", u"", u"", 0, 0, 0, 2, false},
                {"no birth year", noyear, u"Anna", u"", u"", 0, 0, 0, 2, false},
                {"empty subject", empty, u" ", u"", u"", 0, 0, 0, 2, false},
                {"call", call, u"Bob 123", u"09:05", u"", 0, 0, 0, 2, false},
                {"call without number", call_empty, u"Bob", u"09:05", u"", 0, 0, 0, 2, false},
                {"memo without alarm", memo, u"Pay", u"", u"", 0, 0, 0, 2, false},
                {"memo with alarm", memo_alarm, u"Pay", u"09:05", u"", 0, 0, NOTE_VIEW_ICON_ALARM, 2, false},
                {"reminder", reminder, u"Trip", u"17.05.2004 -", u"02.06.2004", 0, 0, 0, 1, false},
                {"to-do done", todo_done, u"Done", u"17.05.2004", u"09:05", NOTE_VIEW_ICON_DONE,
                 NOTE_VIEW_ICON_PRIORITY_HIGH, 0, 1, false},
                {"to-do late", todo_late, u"Late", u"17.05.2004", u"09:05", NOTE_VIEW_ICON_OVERDUE,
                 NOTE_VIEW_ICON_PRIORITY_NORMAL, 0, 1, false},
                {"to-do ahead", todo_ahead, u"Soon", u"17.05.2004", u"10:01", 0, NOTE_VIEW_ICON_PRIORITY_NORMAL, 0, 1,
                 true},
                {"undated with text 1", undated, u"Any", u"--.--.----", u"--:--", NOTE_VIEW_ICON_TEXT1,
                 NOTE_VIEW_ICON_PRIORITY_NORMAL, 0, 1, false},
                {"meeting of class 1 as a to-do", meeting_todo_class, u"Team", u"17.05.2004", u"09:05",
                 NOTE_VIEW_ICON_OVERDUE, NOTE_VIEW_ICON_PRIORITY_NORMAL, 0, 1, false},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                const NoteViewDisplay d = cldr_viewnote_display(c.n, today, ten, TIME_CLOCK_24, DATE_ORDER_DMY,
                                                                DATE_SEP_DOT);
                EXPECT_EQ(d.main_text, c.main);
                EXPECT_EQ(d.line1, c.line1);
                EXPECT_EQ(d.line2, c.line2);
                EXPECT_EQ(d.state_icon, c.state);
                EXPECT_EQ(d.priority_icon, c.priority);
                EXPECT_EQ(d.alarm_icon, c.alarm);
                EXPECT_EQ(d.layout, c.layout);
                EXPECT_EQ(d.pending, c.pending);
            }

            // A repeating meeting gets the repeat icon; the main text holds at
            // most 210 units, with the location first.
            std::u16string longer(230, u'a');
            CldrNoteRead meeting = note(1, longer.c_str(), u"Hall");
            meeting.repeat = 24;
            const NoteViewDisplay d = cldr_viewnote_display(meeting, today, ten, TIME_CLOCK_24, DATE_ORDER_DMY,
                                                            DATE_SEP_DOT);
            EXPECT_EQ(d.state_icon, NOTE_VIEW_ICON_REPEAT);
            // The location and its line break take 5 units, which leaves room for 205 of the 230
            // letters of the subject: 5 + 205 = 210.
            EXPECT_EQ(d.main_text.size(), NOTE_VIEW_MAIN_UNITS);
            EXPECT_EQ(d.main_text.substr(0, 5), u"Hall\n");
            EXPECT_EQ(d.line1, u"09:05 -");
            // A meeting shows only its end time, even though this one ends on a later day; a
            // reminder shows the two dates instead.
            EXPECT_EQ(d.line2, u"11:45");
        });
    });
}

}  // namespace
