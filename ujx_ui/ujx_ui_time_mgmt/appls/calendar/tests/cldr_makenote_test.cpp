// The note editor on a running UI task with the panel server: the real
// calendar server (on its fake time server) gives the ids, checks, reads
// and writes, a time server of the test's on resource 0x19 gives now, the
// real options lists, date and time editors and text editor are driven by
// keys (a value is typed into a date or time editor as its panel reports
// typed text), and what was written is read back with 0x7D through the
// calendar's client.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cldr_lowrange.h"  // the peers read its indication ids
#include "cldr_makenote.h"
#include "cldr_msg.h"
#include "cldr_store.h"
#include "cldr_test_peers.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "edit_app.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "mfetch_browser_hook.h"
#include "mfetch_deleg.h"
#include "multipart_deleg.h"
#include "multipart_panel.h"
#include "wgt_mulnum.h"
#include "wgt_core.h"
#include "ooc.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sm_runtime.h"
#include "time_lib.h"
#include "time_msg.h"
#include "ui_scenario.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dialog_test::InUi;
using dialog_test::SettleUntil;

constexpr std::uint16_t kServerObject = 0x44, kServerTime = 0x7E, kClientObject = 0x7D, kTimeObject = 0x1D;
constexpr std::uint16_t CLDR_TYPE_REMINDER_NOTE = 0x0200;
constexpr std::uint16_t kSelect = 0xE003, kBack = 0xE004, kUp = 0xE007, kDown = 0xE008, kClear = 0xE006;

// ---- The editor's time server (resource 0x19) ----

std::mutex g_lock;
ConnLayer g_time{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
time_date g_today{2003, 5, 17};
std::uint8_t g_hour = 10, g_minute = 0;
bool g_time_ok = true;

OocWord TimeIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const std::uint8_t id = m && CM_KMFMes_GetLength(m) >= 2 ? m[1] : 0;
    const std::uint8_t tid = m ? m[0] : 0;
    CM_KMFMes_Free(m);
    if (!a1 || (id != TIME_GET_REQ && id != 0x1F)) return 0;
    Bytes r;
    if (id == 0x1F) {
        // The settings read (the editors' clock format): the 24-hour clock.
        r = {tid, 0x20, 1, 2, 5, 8, 2, 0, 0, 0, 0, 9, 5, 8, 1, 0, 0, 2, 0, 2};
    } else {
        std::lock_guard<std::mutex> lock(g_lock);
        const time_date d = g_today;
        r = g_time_ok ? Bytes{0, TIME_GET_RESP, TIME_OK, 2, 1, 12, 1, 3, static_cast<std::uint8_t>(d.year >> 8),
                              static_cast<std::uint8_t>(d.year), d.month, d.day, g_hour, g_minute, 0, 0, 4, 4, 1, 0}
                      : Bytes{0, TIME_GET_RESP, 0, 0};
    }
    std::uint8_t* out = CM_KMFMes_Alloc(static_cast<std::uint16_t>(r.size()));
    std::memcpy(out, r.data(), r.size());
    ConnLayer_SendResponse(ooc_as<void>(a1), &g_time, out);
    return 0;
}
const OocEvent kTimeEvents[] = {{CL_MESSAGE_IN, TimeIn}, {0, nullptr}};
const OocClass kTimeClass = {&kTimeClass, &ConnLayer_Class, kTimeEvents, 1, sizeof(ConnLayer), "EditorTimeServer"};

void TimeCreate() {
    std::memset(static_cast<void*>(&g_time), 0, sizeof g_time);
    g_time.cls = &kTimeClass;
    g_time.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_time, kTimeObject, TIME_RESOURCE);
    CM_ComMgr_SetReady(&g_time);
}

void TimeOk(bool ok) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_time_ok = ok;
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

// A note written through the server (its id given it here); the id.
std::uint32_t Write(CldrNote n) {
    cldr_client::Clear();
    InUi([] { cldr_client::Send({0, CLDR_NOTE_ID_REQ, 0, 0}); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_ID_RESP).empty(); }));
    const Bytes idr = cldr_client::Id(CLDR_NOTE_ID_RESP)[0];
    n.message = CLDR_NOTE_WRITE_REQ;
    n.note_id = Be32(idr, 4);
    const Bytes request = Pack(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &n));
    cldr_client::Clear();
    InUi([&] { cldr_client::Send(request); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_WRITE_RESP).empty(); }));
    EXPECT_EQ(cldr_client::Id(CLDR_NOTE_WRITE_RESP)[0][2], CLDR_STATUS_DONE);
    return n.note_id;
}

CldrNote Meeting(time_date d, std::uint8_t h, std::uint8_t m, std::uint8_t eh, std::uint8_t em, std::uint32_t lead) {
    CldrNote n{};
    n.type = CLDR_TYPE_MEETING;
    n.icon = 0x8000005E;
    n.alarm_lead = lead;
    n.start_year = n.end_year = d.year;
    n.start_month = n.end_month = d.month;
    n.start_day = n.end_day = d.day;
    n.start_hour = h, n.start_minute = m, n.end_hour = eh, n.end_minute = em;
    n.birth_year = 0xFFFF;
    n.priority = 0x20;
    return n;
}

// The note of the id read back with 0x7D (status in `status`).
struct ReadBack {
    std::uint8_t status = 0xFF;
    CldrNoteRead note{};
    std::u16string subject;
};
ReadBack Read(std::uint32_t id) {
    cldr_note_read_req r{};
    r.note_id = id;
    r.year = 0xFFFF, r.month = 0xFF, r.day = 0xFF;
    const Bytes request = Pack(cldr_kmf_note_read_req_pack(CLDR_NOTE_READ_REQ, &r));
    cldr_client::Clear();
    InUi([&] { cldr_client::Send(request); });
    ReadBack out;
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_READ_RESP).empty(); }));
    const Bytes b = cldr_client::Id(CLDR_NOTE_READ_RESP)[0];
    out.status = b[2];
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    CldrNoteRead n{};
    if (out.status == CLDR_STATUS_DONE && cldr_kmf_note_read_resp_unpack(m, &n)) {
        if (n.subject) out.subject.assign(reinterpret_cast<const char16_t*>(n.subject), n.subject_length);
        out.note = n;
        out.note.text1 = out.note.subject = out.note.number = nullptr;
        out.note.block = nullptr;
        cldr_note_read_resp_clean(&n);
    }
    CM_KMFMes_Free(m);
    return out;
}

// ---- The phone ----

void (*g_body)() = nullptr;

void Phone() {
    ASSERT_TRUE(pmm_started());
    InUi([] {
        TimeCreate();
        cldr_client::Create(kClientObject);
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kServerObject, kServerTime), nullptr);
    });
    if (g_body && !::testing::Test::HasFatalFailure()) g_body();
    InUi([] { cldr_test::ServerStop(); });
    pmm_stop();
}

void RunPhone(void (*body)()) {
    TimeOk(true);
    cldr_client::Reset();
    g_body = body;
    dialog_test::PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi}, {kServerTime, ui_scenario::kUi},
                     {kClientObject, ui_scenario::kUi}};
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(Phone);
    g_body = nullptr;
}

// ---- The editor ----

std::vector<CldrMakenoteReport> g_reports;
unsigned g_ended = 0;
CldrMakenoteStart g_start{};
CldrMakenoteStartWithNote g_start_note{};

cldr_makenoteApplication* Ed() { return cldr_makenote_current(); }

void Listen() {
    g_reports.clear();
    g_ended = 0;
    dialog_test::ClearResults();
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == CLDR_NOTE_EDIT_RESULT) g_reports.push_back(*ooc_as<const CldrMakenoteReport>(r.a1));
        if (r.event == CLDR_NOTE_EDIT_ENDED) ++g_ended;
    });
}

void Start(std::uint32_t mode, std::uint32_t id, time_date d) {
    Listen();
    g_start = {mode, id, d.year, d.month, d.day};
    InUi([] {
        void* e = cldr_makenoteApplication_create(0, dialog_test::Caller());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(cldr_makenoteApplication_create(0, dialog_test::Caller()), nullptr) << "one at a time";
        CldrMakenoteStart on_stack = g_start;  // copied by the editor
        ooc_send1(e, CLDR_NOTE_EDIT_START, ooc_ptr(&on_stack));
        std::memset(&on_stack, 0xEE, sizeof on_stack);
    });
}

void StartWithNote(std::uint32_t mode, CldrNote* note) {
    Listen();
    g_start_note = {mode, note};
    InUi([] {
        void* e = cldr_makenoteApplication_create(0, dialog_test::Caller());
        ASSERT_NE(e, nullptr);
        ooc_send1(e, CLDR_NOTE_EDIT_START_WITH_NOTE, ooc_ptr(&g_start_note));
    });
}

bool Ended() { return SettleUntil([] { return g_ended == 1 && !Ed(); }); }

// The result of an ended run (one report, then the end).
CldrMakenoteReport Report() {
    EXPECT_TRUE(Ended());
    EXPECT_EQ(g_reports.size(), 1u);
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << "no dialog left";
    return g_reports.empty() ? CldrMakenoteReport{0xEE, 0, 0, 0, 0, 0xEE, 0} : g_reports[0];
}

// The editor in the state, waiting as said, its dialog (if any) shown.
bool AtCheck(std::uint16_t state, std::uint8_t wait);
bool At(std::uint16_t state, std::uint8_t wait) {
    if (AtCheck(state, wait)) return true;
    cldr_makenoteApplication* e = Ed();
    const auto* f = static_cast<const DialogFrame*>(cldr_makenote_dialog(e));
    std::fprintf(stderr, "editor %s: state %u wait %u dialog %s state %u panel %u; reports %zu\n", e ? "live" : "gone",
                 cldr_makenote_state(e), cldr_makenote_wait(e), f ? f->app.base.cls->name : "none", f ? f->state : 0,
                 f ? f->panel_state : 0, g_reports.size());
    if (!g_reports.empty()) std::fprintf(stderr, "result %u\n", g_reports[0].result);
    return false;
}
bool AtCheck(std::uint16_t state, std::uint8_t wait) {
    return SettleUntil([state, wait] {
        cldr_makenoteApplication* e = Ed();
        if (!e || cldr_makenote_state(e) != state || cldr_makenote_wait(e) != wait) return false;
        const auto* f = static_cast<const DialogFrame*>(cldr_makenote_dialog(e));
        if (wait == 8) return true;
        if (!f) return false;
        if (wait == 14 || wait == 15)
            return f->state == EDIT_STATE_EDITING && f->panel_state == SM_PANEL_OPEN_REPLACEABLE;
        return f->panel_state == SM_PANEL_OPEN_REPLACEABLE && (wait != 1 || f->state == OPT_STATE_SHOWN);
    });
}

// States and waits of the dialogs.
constexpr std::uint16_t kTypeList = 1, kDaysList = 38, kLeadList = 42, kAlarmList = 43, kDate = 44, kTime = 45,
                        kNumber = 28, kText = 29, kAlarmTime = 21, kAlarmDate = 34;
constexpr std::uint8_t wList = 1, wDate = 6, wTime = 7, wNote = 8, wNumber = 14, wText = 15;

void Type(const char16_t* text) {
    InUi([text] { ooc_send(cldr_makenote_dialog(Ed()), PANELAPP_NOTIFIED, MP_NTF_TEXT, 0, ooc_ptr(text)); });
}

// What the open date or time editor shows.
std::u16string Line() {
    std::u16string out;
    InUi([&out] {
        void* w = dialog_test::ChildOf(cldr_makenote_dialog(Ed()), MP_CHILD_LINE);
        const auto* v = w ? reinterpret_cast<const char16_t*>(CoreWidget_GetWord(w, ATTR_MULNUM_VALUE)) : nullptr;
        if (v) out = v;
    });
    return out;
}

// A date typed in the order and with the separator the date editor shows
// (the clock settings' date format): the shown date's four digits are the
// year, a two-digit part above 12 its day.
void TypeDate(const char16_t* dd_mm_yyyy) {
    const std::u16string shown = Line();
    const std::u16string d = std::u16string(dd_mm_yyyy).substr(0, 2), m = std::u16string(dd_mm_yyyy).substr(3, 2),
                         y = std::u16string(dd_mm_yyyy).substr(6, 4);
    std::vector<std::u16string> parts;
    std::u16string separators;
    std::u16string run;
    for (char16_t c : shown) {
        if (c >= u'0' && c <= u'9') {
            run += c;
        } else {
            if (!run.empty()) parts.push_back(run);
            run.clear();
            separators += c;
        }
    }
    if (!run.empty()) parts.push_back(run);
    static std::u16string typed;
    // The order of the last date shown with its day above 12, for a date
    // that does not tell.
    static int last_day = -1, last_year = -1;
    static std::u16string last_separators;
    typed.clear();
    int day = -1, year = -1;
    if (parts.size() == 3 && separators.size() >= 2) {
        for (int i = 0; i < 3; ++i) {
            if (parts[i].size() == 4) year = i;
            else if (std::stoi(std::string(parts[i].begin(), parts[i].end())) > 12) day = i;
        }
        last_separators = separators;
    } else {
        separators = last_separators;
    }
    if (year < 0) year = last_year;
    if (day < 0) day = last_day;
    if (year < 0 || day < 0 || separators.size() < 2) {
        ADD_FAILURE() << "the date editor's order unknown";
        return;
    }
    last_day = day, last_year = year;
    for (int i = 0; i < 3; ++i) {
        typed += i == year ? y : i == day ? d : m;
        if (i < 2) typed += separators[i];
    }
    Type(typed.c_str());
}
void Key(std::uint16_t k) { dialog_test::Key(k); }

// The text editor's option through its options list, which keeps the focus
// of its last choice.
void EditorOption(std::uint8_t option) {
    Key(kSelect);
    ASSERT_TRUE(SettleUntil([] {
        auto* ed = static_cast<edit_delegApplication*>(cldr_makenote_dialog(Ed()));
        auto* list = ed ? static_cast<opt_delegApplication*>(ed->options) : nullptr;
        return list && list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && list->frame.state == OPT_STATE_SHOWN;
    }));
    std::uint8_t at = 0;
    InUi([&at, option] {
        auto* ed = static_cast<edit_delegApplication*>(cldr_makenote_dialog(Ed()));
        auto* list = static_cast<opt_delegApplication*>(ed->options);
        at = list->selected;
        EXPECT_LT(option, list->item_count) << "the search is offered while the text is empty";
    });
    if (at != option) Key(at < option ? kDown : kUp);
    Key(kSelect);
}

// The text editor done as it is (option 0).
void TextDone(std::nullptr_t) { EditorOption(0); }

// The open list: its focus moved to the item, then chosen.
std::uint8_t Focus() {
    std::uint8_t selected = 0xFF;
    InUi([&selected] {
        auto* list = static_cast<opt_delegApplication*>(cldr_makenote_dialog(Ed()));
        if (list) selected = list->selected;
    });
    return selected;
}
void Choose(unsigned item) {
    for (int i = 0; i < 32; ++i) {
        const std::uint8_t at = Focus();
        if (at == item || at == 0xFF) break;
        Key(at < item ? kDown : kUp);
    }
    EXPECT_EQ(Focus(), item);
    Key(kSelect);
}

// The open information note ends as it does after its time.
void NoteEnds(bool normally = true) {
    const OocWord first = normally ? 2 : 1;
    InUi([first] { ooc_send(Ed(), PANELAPP_NOTIFIED, 65, first, 0); });
}

// A new note of the type list's entry on the date, up to its first field.
void NewNote(unsigned entry, time_date d) {
    Start(CLDR_MAKENOTE_NEW, 0, d);
    ASSERT_TRUE(At(kTypeList, wList));
    Choose(entry);
}

// ---- New notes ----

// The meeting "Dentist" 09:30-10:00 with its alarm 15 minutes before,
// entered field by field and written; the server gives it back.
void DentistMeeting() {
    NewNote(0, {2003, 5, 20});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText)) << "the number text";
    Key(0xE004);  // the editor's own accept key: close code 2
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"09:30");
    ASSERT_TRUE(At(kTime, wTime)) << "the end time";
    Type(u"10:00");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);  // alarm on
    ASSERT_TRUE(At(kLeadList, wList));
    Choose(3);  // from 10 to 15 minutes
    const CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    EXPECT_EQ(r.mode, CLDR_MAKENOTE_NEW);
    EXPECT_EQ(r.year, 2003);
    EXPECT_EQ(r.month, 5);
    EXPECT_EQ(r.day, 20);
    ASSERT_NE(r.note_id, 0u);
    const ReadBack b = Read(r.note_id);
    ASSERT_EQ(b.status, CLDR_STATUS_DONE);
    EXPECT_EQ(b.note.type, CLDR_TYPE_MEETING);
    EXPECT_EQ(b.note.start_year, 2003);
    EXPECT_EQ(b.note.start_day, 20);
    EXPECT_EQ(b.note.start_hour, 9);
    EXPECT_EQ(b.note.start_minute, 30);
    EXPECT_EQ(b.note.end_hour, 10);
    EXPECT_EQ(b.note.end_minute, 0);
    EXPECT_EQ(b.note.alarm_lead, 15u);
}

// With the alarm off the lead and days-before fields are not shown and the
// note is written after the alarm field; a reminder note without alarm
// starts at 09:00.
void AlarmOff() {
    NewNote(0, {2003, 5, 20});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"12:00");
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"13:00");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(0);  // off (the first item)
    CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    ReadBack b = Read(r.note_id);
    EXPECT_EQ(b.note.alarm_lead, CLDR_ALARM_LEAD_NONE);

    NewNote(4, {2003, 5, 21});  // a reminder note
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);  // off (on, off)
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    b = Read(r.note_id);
    EXPECT_EQ(b.note.type, CLDR_TYPE_REMINDER_NOTE);
    EXPECT_EQ(b.note.alarm_lead, CLDR_ALARM_LEAD_NONE);
    EXPECT_EQ(b.note.start_hour, 9);
    EXPECT_EQ(b.note.start_minute, 0);
}

// An end time before the start time: text 0x63B and the time editor again
// at once. An end date before the start date: text 0x639, the date entry
// again once the note has closed.
void EndBeforeStart() {
    NewNote(0, {2003, 5, 20});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"10:00");
    ASSERT_TRUE(At(kTime, wTime));
    void* first_end = cldr_makenote_dialog(Ed());
    Type(u"09:00");
    ASSERT_TRUE(SettleUntil([first_end] {
        return Ed() && cldr_makenote_dialog(Ed()) != first_end && cldr_makenote_wait(Ed()) == wTime;
    }));
    EXPECT_EQ(cldr_makenote_note_text(Ed()), 0x63B);
    ASSERT_TRUE(At(kTime, wTime)) << "the end time again, with no note to wait for";
    Type(u"11:00");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(0);
    CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    EXPECT_EQ(Read(r.note_id).note.end_hour, 11);

    NewNote(3, {2003, 5, 20});  // a reminder: subject, end date, alarm
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kDate, wDate));
    TypeDate(u"19.05.2003");
    ASSERT_TRUE(At(46, wNote));
    EXPECT_EQ(cldr_makenote_note_text(Ed()), 0x639);
    NoteEnds();
    ASSERT_TRUE(At(kDate, wDate)) << "the date entry again";
    TypeDate(u"23.05.2003");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(0);
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    const ReadBack b = Read(r.note_id);
    EXPECT_EQ(b.note.start_day, 20);
    EXPECT_EQ(b.note.end_day, 23);
}

// A lead that puts the alarm at or before now (10:00 on the 17th) on a
// meeting that does not repeat: text 0x656 and the lead list again.
void AlarmInThePast() {
    NewNote(0, {2003, 5, 17});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"10:05");
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"10:30");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);
    ASSERT_TRUE(At(kLeadList, wList));
    Choose(2);  // 10 minutes: 09:55
    ASSERT_TRUE(At(40, wNote));
    EXPECT_EQ(cldr_makenote_note_text(Ed()), 0x656);
    NoteEnds();
    ASSERT_TRUE(At(kLeadList, wList)) << "the same choice again";
    Choose(1);  // 5 minutes: 10:00, still not ahead
    ASSERT_TRUE(At(40, wNote));
    NoteEnds();
    ASSERT_TRUE(At(kLeadList, wList));
    Choose(0);  // at the start: 10:05
    const CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    EXPECT_EQ(Read(r.note_id).note.alarm_lead, 0u);
}

// Back out of the first field of a new note: the type list with the type
// chosen before; back there: 2, nothing written. A note closed otherwise
// than by its time (the end key) ends the editor with 7.
void BackOutOfNew() {
    NewNote(1, {2003, 5, 20});  // a call: its number first
    ASSERT_TRUE(At(kNumber, wNumber));
    Key(kClear);  // the empty number: cancelled
    ASSERT_TRUE(At(kTypeList, wList));
    cldr_makenoteApplication* e = Ed();
    auto* list = static_cast<opt_delegApplication*>(cldr_makenote_dialog(e));
    EXPECT_EQ(list->selected, 1) << "the call highlighted";
    Key(kBack);
    CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_CANCELLED);
    EXPECT_EQ(r.note_id, 0u);
    EXPECT_EQ(r.year, 0);

    NewNote(0, {2003, 5, 17});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"10:01");
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"10:30");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);
    ASSERT_TRUE(At(kLeadList, wList));
    Choose(0);  // at the start: 10:01, ahead
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
}

// ---- Moves, copies and edits ----

void MoveAndCopy() {
    const std::uint32_t id = Write(Meeting({2003, 5, 20}, 9, 30, 10, 0, 15));
    Start(CLDR_MAKENOTE_MOVE, id, {2003, 5, 20});
    ASSERT_TRUE(At(kDate, wDate));
    TypeDate(u"21.05.2003");
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"10:30");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);  // as it was
    ASSERT_TRUE(At(kLeadList, wList));
    Choose(3);
    CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    EXPECT_EQ(r.mode, CLDR_MAKENOTE_MOVE);
    EXPECT_EQ(r.note_id, id) << "the same id";
    EXPECT_EQ(r.day, 21) << "the moved note's date";
    ReadBack b = Read(id);
    EXPECT_EQ(b.note.start_day, 21);
    EXPECT_EQ(b.note.start_hour, 10);
    EXPECT_EQ(b.note.start_minute, 30);
    EXPECT_EQ(b.note.end_day, 21);
    EXPECT_EQ(b.note.end_hour, 11) << "the end moved with the start";
    EXPECT_EQ(b.note.end_minute, 0);
    EXPECT_EQ(b.note.alarm_lead, 15u);

    // A meeting moved to 23:30 ends at 23:59.
    Start(CLDR_MAKENOTE_MOVE, id, {2003, 5, 21});
    ASSERT_TRUE(At(kDate, wDate));
    TypeDate(u"21.05.2003");
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"23:30");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);
    ASSERT_TRUE(At(kLeadList, wList));
    Choose(3);
    r = Report();
    b = Read(id);
    EXPECT_EQ(b.note.end_hour, 23);
    EXPECT_EQ(b.note.end_minute, 59);

    // The copy: a new id, the copied note unchanged.
    Start(CLDR_MAKENOTE_COPY, id, {2003, 5, 21});
    ASSERT_TRUE(At(kDate, wDate));
    TypeDate(u"22.05.2003");
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"23:30");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);
    ASSERT_TRUE(At(kLeadList, wList));
    Choose(3);
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    EXPECT_EQ(r.mode, CLDR_MAKENOTE_COPY);
    EXPECT_NE(r.note_id, id);
    EXPECT_EQ(r.day, 22);
    EXPECT_EQ(Read(r.note_id).note.start_day, 22);
    EXPECT_EQ(Read(id).note.start_day, 21) << "the copied note stays";

    // Back out of the first field of a move: 2, nothing written.
    Start(CLDR_MAKENOTE_MOVE, id, {2003, 5, 21});
    ASSERT_TRUE(At(kDate, wDate));
    Key(kBack);
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_CANCELLED);
    EXPECT_EQ(Read(id).note.start_day, 21);
}

// Edited notes: the meeting's every field; a note of a type without a full
// field table ends with 6; the to-do's date field has no value rule (7).
void Edits() {
    const std::uint32_t id = Write(Meeting({2003, 5, 20}, 9, 30, 10, 0, CLDR_ALARM_LEAD_NONE));
    Start(CLDR_MAKENOTE_EDIT, id, {0, 0, 0});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"09:00");
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"10:00");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(0);  // off, as it was
    CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    EXPECT_EQ(r.note_id, id);
    EXPECT_EQ(r.day, 20) << "no valid default date: the note's";
    ReadBack b = Read(id);
    EXPECT_EQ(b.note.start_hour, 9);
    EXPECT_EQ(b.note.start_minute, 0);

    // Back from the first field of an edited note: 2.
    Start(CLDR_MAKENOTE_EDIT, id, {2003, 5, 20});
    ASSERT_TRUE(At(kText, wText));
    Key(kClear);
    for (int i = 0; i < 12; ++i) Key(kClear);  // the text gone, then the cancel
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_CANCELLED);

    // An undated note edited: no full field table, 6 as walks B and C.
    CldrNote undated = Meeting({0xFFFF, 0xFF, 0xFF}, 0xFF, 0xFF, 0xFF, 0xFF, CLDR_ALARM_LEAD_NONE);
    undated.type = CLDR_TYPE_UNDATED;
    undated.category = 0;
    const std::uint32_t u = Write(undated);
    Start(CLDR_MAKENOTE_EDIT, u, {2003, 5, 20});
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_NO_FIELDS);
    EXPECT_EQ(r.note_id, 0u);
    // Moved, the same.
    Start(CLDR_MAKENOTE_MOVE, u, {2003, 5, 20});
    EXPECT_EQ(Report().result, CLDR_MAKENOTE_NO_FIELDS);

    // Added a date: the undated note becomes a meeting on the date entered.
    Start(CLDR_MAKENOTE_ADD_DATE, u, {2003, 5, 20});
    ASSERT_TRUE(At(kDate, wDate));
    TypeDate(u"24.05.2003");
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"08:00");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(0);
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    b = Read(u);
    EXPECT_EQ(b.note.type, CLDR_TYPE_MEETING);
    EXPECT_EQ(b.note.start_day, 24);
    EXPECT_EQ(b.note.start_hour, 8);

    // A note that is not there: the check fails, 5.
    Start(CLDR_MAKENOTE_EDIT, 0x7777, {2003, 5, 20});
    EXPECT_EQ(Report().result, CLDR_MAKENOTE_FAILED);
}

// ---- Time-server failures, aborts ----

void TimeFailures() {
    // In state 41: the lead chosen, no valid time: 7.
    NewNote(0, {2003, 5, 20});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"09:30");
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"10:00");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);
    ASSERT_TRUE(At(kLeadList, wList));
    TimeOk(false);
    Choose(2);
    CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_ABORTED);
    TimeOk(true);

    // In state 23: the alarm time of a fixed days-before choice entered.
    NewNote(3, {2003, 5, 20});  // a reminder
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kDate, wDate));
    TypeDate(u"20.05.2003");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);
    ASSERT_TRUE(At(kDaysList, wList));
    Choose(0);  // the same day
    ASSERT_TRUE(At(kAlarmTime, wTime));
    TimeOk(false);
    Type(u"08:00");
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_ABORTED);
    TimeOk(true);

    // The same with a time: the alarm written with its lead.
    NewNote(3, {2003, 5, 20});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kDate, wDate));
    TypeDate(u"20.05.2003");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);
    ASSERT_TRUE(At(kDaysList, wList));
    Choose(1);  // a day before
    ASSERT_TRUE(At(kAlarmTime, wTime));
    Key(kBack);  // back to the days-before list, its own item
    ASSERT_TRUE(At(kDaysList, wList));
    Choose(1);  // 1 day, still highlighted
    ASSERT_TRUE(At(kAlarmTime, wTime));
    Type(u"08:00");
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    const ReadBack b = Read(r.note_id);
    EXPECT_NE(b.note.alarm_lead, CLDR_ALARM_LEAD_NONE);

    // Mode 6 without a valid time: 7.
    TimeOk(false);
    CldrNote received = Meeting({2003, 6, 1}, 9, 0, 10, 0, CLDR_ALARM_LEAD_NONE);
    StartWithNote(CLDR_MAKENOTE_RECEIVED, &received);
    EXPECT_EQ(Report().result, CLDR_MAKENOTE_ABORTED);
    TimeOk(true);

    // The exit key of the time editor: 7.
    NewNote(0, {2003, 5, 20});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kTime, wTime));
    Key(0xE002);
    EXPECT_EQ(Report().result, CLDR_MAKENOTE_ABORTED);

    // The abort before the start: no result, the end still follows.
    Listen();
    InUi([] {
        void* e = cldr_makenoteApplication_create(0, dialog_test::Caller());
        ooc_send0(e, CLDR_NOTE_EDIT_ABORT);
    });
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(g_reports.empty());

    // The abort with a list and with a time editor open: no result, the
    // dialog goes too and reports to no one.
    Start(CLDR_MAKENOTE_NEW, 0, {2003, 5, 20});
    ASSERT_TRUE(At(kTypeList, wList));
    InUi([] { ooc_send0(Ed(), CLDR_NOTE_EDIT_ABORT); });
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    EXPECT_TRUE(g_reports.empty());
    NewNote(0, {2003, 5, 20});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kTime, wTime));
    InUi([] { ooc_send0(Ed(), CLDR_NOTE_EDIT_ABORT); });
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    EXPECT_TRUE(g_reports.empty());
    Key(kSelect);  // nothing is there to take it
}

// ---- Received notes and refused starts ----

void ReceivedAndRefused() {
    // Mode 5: a new id into the caller's note, nothing written.
    CldrNote note = Meeting({2004, 1, 2}, 9, 0, 10, 0, CLDR_ALARM_LEAD_NONE);
    StartWithNote(CLDR_MAKENOTE_NEW_ID, &note);
    CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    EXPECT_EQ(r.mode, 0u);
    EXPECT_EQ(r.note_id, 0u);
    EXPECT_EQ(r.reserved, 0u);
    EXPECT_EQ(r.year, 2004);
    EXPECT_EQ(r.month, 1);
    EXPECT_EQ(r.day, 2);
    EXPECT_NE(note.note_id, 0u);
    EXPECT_NE(Read(note.note_id).status, CLDR_STATUS_DONE) << "nothing written";

    // Mode 6: written from a copy, the caller's note stays.
    StartWithNote(CLDR_MAKENOTE_RECEIVED, &note);
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    EXPECT_EQ(r.year, 0) << "mode 6 reports no date";
    EXPECT_EQ(r.note_id, note.note_id);
    const ReadBack rb = Read(note.note_id);
    EXPECT_EQ(rb.status, CLDR_STATUS_DONE);
    EXPECT_EQ(rb.note.start_day, 2) << rb.note.start_year << " " << int(rb.note.start_month) << " type " << rb.note.type << " id " << note.note_id;

    // Mode 6, a meeting without a valid date: 0x643, then its date.
    CldrNote undated = Meeting({0xFFFF, 0xFF, 0xFF}, 9, 0, 10, 0, CLDR_ALARM_LEAD_NONE);
    StartWithNote(CLDR_MAKENOTE_NEW_ID, &undated);
    ASSERT_EQ(Report().result, CLDR_MAKENOTE_SAVED);
    StartWithNote(CLDR_MAKENOTE_RECEIVED, &undated);
    ASSERT_TRUE(At(30, wNote));
    EXPECT_EQ(cldr_makenote_note_text(Ed()), 0x643);
    NoteEnds();
    ASSERT_TRUE(At(kDate, wDate));
    TypeDate(u"18.05.2003");
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    EXPECT_EQ(Read(undated.note_id).note.start_day, 18);

    struct Case {
        const char* name;
        bool with_note;
        std::uint32_t mode;
        time_date date;
        bool note_given;
    };
    const Case cases[] = {
        {"mode 3 with 2005-02-30", false, 3, {2005, 2, 30}, false},
        {"mode 3 with 2005-02-29 (not a leap year)", false, 3, {2005, 2, 29}, false},
        {"mode 0", false, 0, {2003, 5, 20}, false},
        {"mode 5 in a start record", false, 5, {2003, 5, 20}, false},
        {"mode 8", false, 8, {2003, 5, 20}, false},
        {"mode 5 without a note", true, 5, {}, false},
        {"mode 6 without a note", true, 6, {}, false},
        {"mode 3 with a note", true, 3, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CldrNote n{};
        if (c.with_note) StartWithNote(c.mode, c.note_given ? &n : nullptr);
        else Start(c.mode, 1, c.date);
        r = Report();
        EXPECT_EQ(r.result, CLDR_MAKENOTE_REFUSED);
        EXPECT_EQ(r.mode, c.with_note ? 0u : c.mode);
        EXPECT_EQ(r.note_id, 0u);
        EXPECT_EQ(r.year, 0);
    }
    // One step inside: 2004-02-29 is a date.
    Start(CLDR_MAKENOTE_NEW, 0, {2004, 2, 29});
    ASSERT_TRUE(At(kTypeList, wList));
    Key(kBack);
    EXPECT_EQ(Report().result, CLDR_MAKENOTE_CANCELLED);
}

// The call (its number first, in number mode), the birthday (its birth
// year) and the to-do (edited: its date field has no value rule, 7).
void OtherWalks() {
    NewNote(1, {2003, 5, 20});
    ASSERT_TRUE(At(kNumber, wNumber));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText)) << "the call's subject";
    TextDone(nullptr);
    ASSERT_TRUE(At(kTime, wTime));
    Type(u"15:00");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(0);
    CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    ReadBack b = Read(r.note_id);
    EXPECT_EQ(b.note.type, CLDR_TYPE_CALL);
    EXPECT_EQ(b.note.start_hour, 15);
    EXPECT_EQ(b.note.alarm_lead, CLDR_ALARM_LEAD_NONE);

    NewNote(2, {2003, 5, 20});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kDate, wDate)) << "the birth year";
    Type(u"1990");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(0);
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    b = Read(r.note_id);
    EXPECT_EQ(b.note.type, CLDR_TYPE_BIRTHDAY);
    EXPECT_EQ(b.note.repeat, 0xFFFF) << "yearly";

    CldrNote todo = Meeting({2003, 5, 25}, 0xFF, 0xFF, 0xFF, 0xFF, CLDR_ALARM_LEAD_NONE);
    todo.type = 0x40;
    todo.category = 1;
    const std::uint32_t id = Write(todo);
    Start(CLDR_MAKENOTE_EDIT, id, {2003, 5, 20});
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    EXPECT_EQ(Report().result, CLDR_MAKENOTE_ABORTED);
}

// ---- The phonebook fetch ----

// The real fetch dialog runs; the browser it starts is the test's, which
// answers as the phonebook browser does: the test gives its answers, a
// cancel is answered as back (kind 4), and the fetch dialog's end ends it.
struct FakeBrowser {
    const OocClass* cls;
    void* owner;      // the fetch dialog, while the browser runs
    unsigned starts;  // 0x9871 received
    unsigned ended;   // ended by the fetch dialog
};
FakeBrowser g_browser{};

void BrowserAnswer(std::uint32_t failed, std::int32_t kind, std::int32_t error, std::u16string name,
                   std::u16string number);

OocWord BrowserIn(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    auto* b = static_cast<FakeBrowser*>(o);
    if (id == MBR_START_LIST) ++b->starts;
    if (id == MBR_CANCEL && b->owner) BrowserAnswer(0, 4, 0, u"", u"");
    if (id == DLG_TERMINATE) b->owner = nullptr, ++b->ended;
    return 0;
}
const OocEvent kBrowserEvents[] = {
    {MBR_START_LIST, BrowserIn}, {MBR_CANCEL, BrowserIn}, {DLG_TERMINATE, BrowserIn}, {0, nullptr}};
const OocClass kBrowserClass = {&kBrowserClass, &Object_Class, kBrowserEvents, 3, sizeof(FakeBrowser),
                                "FetchTestBrowser"};

void* BrowserCreate(OocWord, void* owner) {
    if (g_browser.owner) return nullptr;
    g_browser.cls = &kBrowserClass;
    g_browser.owner = owner;
    return &g_browser;
}

kmf_sb_node* ContactField(std::uint8_t id, const std::u16string& text, std::uint8_t index) {
    kmf_sb_node* f = kmf_sb_new(id);
    std::uint8_t* b = kmf_sb_bytes(f);
    b[MFETCH_NUMBER_INDEX_AT] = index;
    std::memcpy(b + (id == MFETCH_NUMBER_BLOCK ? MFETCH_NUMBER_TEXT_AT : 6), text.data(), text.size() * 2);
    return f;
}

// The browser's answer to the fetch dialog (on the UI task), with the
// contact's name and one number when given.
void BrowserAnswer(std::uint32_t failed, std::int32_t kind, std::int32_t error, std::u16string name,
                   std::u16string number) {
    void* owner = g_browser.owner;
    g_browser.owner = nullptr;
    if (!owner) return;
    auto* a = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
    std::memset(a, 0, sizeof *a);
    a->failed = failed;
    a->kind = kind;
    a->error = error;
    a->empty = failed ? 1 : 0;
    if (!name.empty() || !number.empty()) {
        a->entry = kmf_sb_seq_new();
        if (!name.empty()) kmf_sb_seq_append(a->entry, ContactField(7, name, 0));
        if (!number.empty()) kmf_sb_seq_append(a->entry, ContactField(MFETCH_NUMBER_BLOCK, number, 1));
    }
    ooc_send1(owner, MBR_RESULT, ooc_ptr(a));
}
void Answer(std::uint32_t failed, std::int32_t kind, std::u16string name = u"", std::u16string number = u"") {
    InUi([&] { BrowserAnswer(failed, kind, failed ? 5 : 0, name, number); });
}

constexpr std::uint16_t kFetchNumber = 49, kFetchText = 50;
constexpr std::uint8_t wFetch = 19;

// The text editor's second option, the phonebook search.
void Search() { EditorOption(1); }
bool Fetching(std::uint16_t state, unsigned starts) {
    const bool ok = SettleUntil([state, starts] {
        cldr_makenoteApplication* e = Ed();
        return e && cldr_makenote_state(e) == state && cldr_makenote_wait(e) == wFetch && g_browser.owner &&
               g_browser.starts == starts;
    });
    if (!ok) {
        cldr_makenoteApplication* e = Ed();
        std::fprintf(stderr, "editor %s: state %u wait %u; browser starts %u; reports %zu\n", e ? "live" : "gone",
                     cldr_makenote_state(e), cldr_makenote_wait(e), g_browser.starts, g_reports.size());
    }
    return ok;
}

// From a number field: back out of the browser (2) and the fetch dialog's
// own failure (4) go back to the open text editor; a contact fetched gives
// the number, and its name becomes the subject, whose field is skipped.
// From a text field: a back out of the browser or the failure makes the
// text editor again, a contact gives its name there; the end key in the
// browser (3) leaves the note (7). The fetch dialog busy: as after a back.
// The editor ended while the fetch runs ends the fetch and its browser.
void Fetches() {
    static MfetchBrowserCreate phone_browser = nullptr;
    InUi([] {
        g_browser = FakeBrowser{};
        phone_browser = mfetch_browser_hook();
        mfetch_browser_hook_set(BrowserCreate);
    });
    NewNote(1, {2003, 5, 20});  // a call: its number first
    ASSERT_TRUE(At(kNumber, wNumber));
    void* number_editor = cldr_makenote_dialog(Ed());
    Search();
    ASSERT_TRUE(Fetching(kFetchNumber, 1));
    EXPECT_EQ(cldr_makenote_dialog(Ed()), number_editor) << "the number editor stays while the fetch runs";
    Answer(0, 1);  // back out of the browser: fetch status 2
    ASSERT_TRUE(At(kNumber, wNumber));
    EXPECT_EQ(cldr_makenote_dialog(Ed()), number_editor) << "resumed, not made again";
    Search();
    ASSERT_TRUE(Fetching(kFetchNumber, 2));
    Answer(1, 0);  // the phonebook failed: fetch status 4
    ASSERT_TRUE(At(kNumber, wNumber));
    EXPECT_EQ(cldr_makenote_dialog(Ed()), number_editor);
    Search();
    ASSERT_TRUE(Fetching(kFetchNumber, 3));
    Answer(0, 0, u"Ann", u"+441234567890");
    ASSERT_TRUE(At(kTime, wTime)) << "the subject taken from the contact";
    Type(u"15:00");
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(0);
    CldrMakenoteReport r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    ReadBack b = Read(r.note_id);
    EXPECT_EQ(b.note.type, CLDR_TYPE_CALL);
    EXPECT_EQ(b.subject, u"Ann");
    EXPECT_EQ(b.note.number_length, 13u);

    NewNote(4, {2003, 5, 21});  // a reminder note: its text
    ASSERT_TRUE(At(kText, wText));
    Search();
    ASSERT_TRUE(Fetching(kFetchText, 4));
    EXPECT_EQ(cldr_makenote_dialog(Ed()), nullptr) << "the text editor ends for the fetch";
    Answer(0, 1);
    ASSERT_TRUE(At(kText, wText)) << "made again after a back";
    Search();
    ASSERT_TRUE(Fetching(kFetchText, 5));
    Answer(1, 0);
    ASSERT_TRUE(At(kText, wText)) << "made again after a failure";
    Search();
    ASSERT_TRUE(Fetching(kFetchText, 6));
    Answer(0, 0, u"Bob", u"123");
    ASSERT_TRUE(At(kText, wText)) << "made again with the name";
    TextDone(nullptr);
    ASSERT_TRUE(At(kAlarmList, wList));
    Choose(1);  // off
    r = Report();
    EXPECT_EQ(r.result, CLDR_MAKENOTE_SAVED);
    b = Read(r.note_id);
    EXPECT_EQ(b.subject, u"Bob");

    NewNote(4, {2003, 5, 21});
    ASSERT_TRUE(At(kText, wText));
    Search();
    ASSERT_TRUE(Fetching(kFetchText, 7));
    Answer(0, 4);  // the end key in the browser: fetch status 3
    EXPECT_EQ(Report().result, CLDR_MAKENOTE_ABORTED);

    // Busy: another fetch dialog exists.
    void* held = nullptr;
    InUi([&held] { held = mfetchApplication_create(0, nullptr); });
    ASSERT_NE(held, nullptr);
    NewNote(1, {2003, 5, 20});
    ASSERT_TRUE(At(kNumber, wNumber));
    Search();
    ASSERT_TRUE(At(kNumber, wNumber)) << "the number editor again";
    InUi([] { ooc_send0(Ed(), CLDR_NOTE_EDIT_ABORT); });
    EXPECT_TRUE(Ended());
    NewNote(4, {2003, 5, 21});
    ASSERT_TRUE(At(kText, wText));
    Search();
    ASSERT_TRUE(At(kText, wText)) << "the text editor again";
    EXPECT_EQ(g_browser.starts, 7u) << "no browser while the fetch is busy";
    InUi([] { ooc_send0(Ed(), CLDR_NOTE_EDIT_ABORT); });
    EXPECT_TRUE(Ended());
    InUi([held] { ooc_send0(held, DLG_TERMINATE); });

    // Ended while the fetch runs: the fetch and its browser end with it and
    // nothing reports to the editor that is gone.
    NewNote(4, {2003, 5, 21});
    ASSERT_TRUE(At(kText, wText));
    Search();
    ASSERT_TRUE(Fetching(kFetchText, 8));
    InUi([] { ooc_send0(Ed(), CLDR_NOTE_EDIT_ABORT); });
    EXPECT_TRUE(Ended());
    EXPECT_TRUE(g_reports.empty());
    Answer(0, 0, u"Late", u"1");  // the browser's answer, if anyone still waits for it
    EXPECT_EQ(g_browser.ended, 1u) << "the browser ended with the fetch";
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << "no dialog left";
    InUi([] { mfetch_browser_hook_set(phone_browser); });
}

// The editor's screens as the user sees them: the type list of a new note,
// the call's number typed into the text editor, and its time in the time
// editor under its prompt.
void Screens() {
    Start(CLDR_MAKENOTE_NEW, 0, {2003, 5, 20});
    ASSERT_TRUE(At(kTypeList, wList));
    dialog_test::Settle();
    EXPECT_TRUE(golden::MatchesGolden("cldr_makenote_type_list", gdi_lcd_disp));
    Choose(1);  // a call: its number first
    ASSERT_TRUE(At(kNumber, wNumber));
    for (char k : {'5', '5', '5', '1', '2', '3', '4'}) Key(static_cast<std::uint16_t>(k));
    dialog_test::Settle();
    EXPECT_TRUE(golden::MatchesGolden("cldr_makenote_number", gdi_lcd_disp));
    TextDone(nullptr);
    ASSERT_TRUE(At(kText, wText));
    TextDone(nullptr);
    ASSERT_TRUE(At(kTime, wTime));
    dialog_test::Settle();
    EXPECT_TRUE(golden::MatchesGolden("cldr_makenote_start_time", gdi_lcd_disp));
    InUi([] { ooc_send0(Ed(), CLDR_NOTE_EDIT_ABORT); });
    EXPECT_TRUE(Ended());
}

TEST(NoteEditor, DentistMeetingFieldByField) { RunPhone(DentistMeeting); }
TEST(NoteEditor, AlarmOffSkipsLeadAndDaysBefore) { RunPhone(AlarmOff); }
TEST(NoteEditor, EndBeforeStartNotes) { RunPhone(EndBeforeStart); }
TEST(NoteEditor, AlarmAtOrBeforeNow) { RunPhone(AlarmInThePast); }
TEST(NoteEditor, BackOutOfANewNote) { RunPhone(BackOutOfNew); }
TEST(NoteEditor, MoveAndCopy) { RunPhone(MoveAndCopy); }
TEST(NoteEditor, EditsAndTypesWithoutFields) { RunPhone(Edits); }
TEST(NoteEditor, TimeFailuresExitAndAbort) { RunPhone(TimeFailures); }
TEST(NoteEditor, ReceivedNotesAndRefusedStarts) { RunPhone(ReceivedAndRefused); }
TEST(NoteEditor, CallBirthdayAndTodoWalks) { RunPhone(OtherWalks); }
TEST(NoteEditor, PhonebookFetch) { RunPhone(Fetches); }
TEST(NoteEditor, Screens) { RunPhone(Screens); }

}  // namespace
