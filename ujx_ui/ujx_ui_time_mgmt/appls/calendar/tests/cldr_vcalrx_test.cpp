// The calendar-object reception on a running UI task with the panel
// server: the real versit server with test OBEX and WDP servers, the real
// tone server, a scripted time server on resource 0x19, the real calendar
// server (on its fake time server), the real date and time delegate, note
// editor and note viewer. Objects come as a peer's object push of a
// vCalendar ("Velto.vcs") or from a viewer, and the versit server hands
// them over with 0x2C; the fields of the main one are checked against
// libical's vCalendar parser, and the saved note is read back with 0x7D.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cldr_makenote.h"
#include "cldr_msg.h"
#include "cldr_test_peers.h"
#include "cldr_vcalrx.h"
#include "cldr_viewnote.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "panel_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rtc_deleg_test_clock.h"
#include "service_recorder.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "versit_peers.h"
#include "vcs_cal_msg.h"

extern "C" {
#include <libical/vcc.h>
#include <libical/vobject.h>
}

namespace {

using Bytes = std::vector<std::uint8_t>;
using dialog_test::InUi;
using dialog_test::Key;
using dialog_test::Settle;
using dialog_test::SettleUntil;

constexpr std::uint16_t kServerObject = 0x44, kServerTime = 0x7E, kClientObject = 0x7D;
constexpr std::uint16_t kKeySelect = 0xE009, kKeyBack = 0xE004;

vcalreceiveApplication* A() { return vcalreceiveApplication_instance(); }

std::u16string U16(const ucs2_char* s, std::size_t n) {
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s), n) : std::u16string();
}

// ---- Objects ----

// An object of the 0x2C layout; the texts stay the caller's. Received, it
// is written as a vCalendar that the versit server reads back.
struct Object {
    std::uint8_t kind = 4;  // an object push; 3 and 7 from a viewer
    std::uint8_t cls = 0;
    std::int32_t lead = SRVVCS_NO_ALARM;
    std::uint32_t icon = 0xFF;
    std::uint32_t alarm_tone = 0;
    CldrDateTime start{2003, 5, 20, 9, 30, 0, 0};
    CldrDateTime end{2003, 5, 20, 10, 30, 0, 0};
    std::uint16_t repeat = 0;
    std::uint16_t birth_year = SRVVCS_NO_YEAR;
    std::uint8_t priority = 0x20;
    std::uint16_t type = 1;
    std::u16string text1, subject, number;
};

SrvvcsNoteReply Record(Object& o) {
    SrvvcsNoteReply r{};
    r.tid = 0;
    r.id = SRVVCS_NOTE_RECEIVED;
    r.kind = o.kind;
    r.todo = o.cls;
    r.alarm = o.lead;
    r.category = o.icon;
    r.alarm_tone = o.alarm_tone;
    r.start_year = o.start.year, r.start_month = o.start.month, r.start_day = o.start.day;
    r.start_hour = o.start.hour, r.start_minute = o.start.minute;
    r.end_year = o.end.year, r.end_month = o.end.month, r.end_day = o.end.day;
    r.end_hour = o.end.hour, r.end_minute = o.end.minute;
    r.repeat = o.repeat;
    r.birth_year = o.birth_year;
    r.priority = o.priority;
    r.note_type = o.type;
    const auto text = [](std::u16string& s) {
        return s.empty() ? nullptr : reinterpret_cast<ucs2_char*>(s.data());
    };
    r.text1 = text(o.text1), r.length1 = static_cast<std::uint16_t>(o.text1.size());
    r.text2 = text(o.subject), r.length2 = static_cast<std::uint16_t>(o.subject.size());
    r.text3 = text(o.number), r.length3 = static_cast<std::uint8_t>(o.number.size());
    return r;
}

std::string Digits(unsigned v, int width) {
    std::string s = std::to_string(v);
    return std::string(s.size() < static_cast<std::size_t>(width) ? width - s.size() : 0, '0') + s;
}
std::string Stamp(const CldrDateTime& t, bool time) {
    std::string s = Digits(t.year, 4) + Digits(t.month, 2) + Digits(t.day, 2);
    if (time) s += "T" + Digits(t.hour, 2) + Digits(t.minute, 2) + "00";
    return s;
}
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The object as a peer writes it: a VEVENT (a VTODO with its due time for
// class 1) with its times, summary and description; a birthday (type 4) as a dated
// BIRTHDAY. No alarm: the one case with an alarm pushes its own text.
std::string VcalOf(const Object& o) {
    const bool birthday = o.type == 4;
    const char* entry = o.cls == 1 ? "VTODO" : "VEVENT";
    std::string v = std::string("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:") + entry + "\r\n";
    v += "DTSTART:" + Stamp(o.start, !birthday) + "\r\n";
    if (!birthday) v += (o.cls == 1 ? "DUE:" : "DTEND:") + Stamp(o.end, true) + "\r\n";
    if (birthday) v += "CATEGORIES:BIRTHDAY\r\n";
    if (!o.subject.empty()) v += "SUMMARY:" + Narrow(o.subject) + "\r\n";
    if (!o.text1.empty()) v += "DESCRIPTION:" + Narrow(o.text1) + "\r\n";
    return v + "END:" + entry + "\r\nEND:VCALENDAR\r\n";
}

// Pushed by a peer (kind 4), or handed to the versit server by a viewer
// (its kind); the versit server's 0x2C follows.
void ReceiveText(const std::string& vcalendar, std::uint8_t kind) {
    InUi([&] {
        if (kind == 4) versit_peers::push("Velto.vcs", vcalendar);
        else versit_peers::viewer_data(vcalendar, kind);
    });
    Settle();
}
void Receive(const Object& o) { ReceiveText(VcalOf(o), o.kind); }

// The application's answers 0x2B to the objects handed over.
std::vector<std::uint8_t> Answers() {
    std::vector<std::uint8_t> out;
    for (const versit_peers::Request& r : versit_peers::requests())
        if (r.key == (SRVVCS_RESOURCE << 8 | SRVVCS_NOTE_RECEIVED_ANSWER) && r.payload.size() >= 3) out.push_back(r.payload[2]);
    return out;
}

std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = A() ? A()->g.state : 0xFF; });
    return s;
}
unsigned Waiting() {
    unsigned n = 0;
    InUi([&] { n = vcalrx_queue_count(); });
    return n;
}
std::u16string Subject() {
    std::u16string s = u"-";
    InUi([&] {
        if (A() && A()->note) s = U16(A()->note->subject, A()->note->subject_length);
    });
    return s;
}

OocWord SoftNotif() { return ooc_ptr(soft_notif_descriptor(VCALRX_SOFT_NOTIF_PRIORITY)); }
void Notify(std::uint16_t code, OocWord v1) {
    InUi([&] { ooc_send(A(), PANELAPP_NOTIFIED, code, v1, 0); });
    Settle();
}

struct Tones {
    unsigned plays = 0, stops = 0;
};
Tones ToneRequests() {
    Tones t;
    for (const auto& m : srvtone_tunecontrol_requests()) {
        if (m.size() >= 2 && m[1] == 1) {
            EXPECT_EQ(m.size(), 16u);
            EXPECT_EQ(m, (std::vector<std::uint8_t>{0, 1, 0, 0, 3, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}));
            ++t.plays;
        }
        if (m.size() >= 2 && m[1] == 4) {
            EXPECT_EQ(m, (std::vector<std::uint8_t>{0, 4, 0, 0, 3, 0, 0, 0}));
            ++t.stops;
        }
    }
    return t;
}

// The announcements asked of the soft notification service: their text ids.
std::vector<const void*> Announcements() {
    std::vector<const void*> out;
    for (const PANEL_MSG_SERVICE& r : service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS))
        if (r.a1 == SoftNotif()) out.push_back(ooc_as<const void>(ooc_as<const AttrWord>(r.a2)[2]));
    return out;
}
// The notes asked: their text ids.
std::vector<const void*> Notes() {
    std::vector<const void*> out;
    for (const PANEL_MSG_SERVICE& r : service_recorder::requests(UI_SERVICE_NOTES))
        if (r.a2) out.push_back(ooc_as<const void>(ooc_as<const AttrWord>(r.a2)[2]));
    return out;
}
const void* T(std::uint16_t id) { return TEXT_ID(id); }

// ---- The viewer ----

// Its one-tick timers fired once they run; true once the note is shown.
bool ViewerShown() {
    for (int i = 0; i < 6; ++i) {
        bool shown = false;
        InUi([&] {
            cldr_viewnoteApplication* v = cldr_viewnote_current();
            if (!v) return;
            if (v->wait == NOTE_VIEW_WAIT_SHOWING && v->panel_state == SM_PANEL_OPEN_REPLACEABLE &&
                dialog_test::PanelOf(v)) {
                shown = true;
                return;
            }
            if (v->timer_purpose != 0) {
                CM_Timer_Stop(v->timer);
                ooc_send(v, CM_TIMER_EXPIRY, v->timer, 1, 0);
            }
        });
        if (shown) return true;
        SettleUntil([] {
            bool ready = false;
            InUi([&] {
                cldr_viewnoteApplication* v = cldr_viewnote_current();
                ready = v && (v->timer_purpose != 0 || v->wait == NOTE_VIEW_WAIT_SHOWING);
            });
            return ready;
        });
    }
    return false;
}

NoteViewPanelView PanelView() {
    NoteViewPanelView v{};
    InUi([&] { EXPECT_TRUE(cldr_viewnote_panel_view(dialog_test::PanelOf(cldr_viewnote_current()), &v)); });
    return v;
}

// ---- The calendar's client ----

Bytes Pack(std::uint8_t* m) {
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

struct ReadBack {
    std::uint8_t status = 0xFF;
    CldrNoteRead note{};
    std::u16string text1, subject;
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
    if (cldr_client::Id(CLDR_NOTE_READ_RESP).empty()) return out;
    const Bytes b = cldr_client::Id(CLDR_NOTE_READ_RESP)[0];
    out.status = b[2];
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    CldrNoteRead n{};
    if (out.status == CLDR_STATUS_DONE && cldr_kmf_note_read_resp_unpack(m, &n)) {
        out.text1 = U16(n.text1, n.text1_length);
        out.subject = U16(n.subject, n.subject_length);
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
bool g_real_notifications = false;

void Phone() {
    ASSERT_TRUE(pmm_started());
    InUi([] {
        rtc_test_clock::Create();
        cldr_client::Create(kClientObject);
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kServerObject, kServerTime), nullptr);
        ASSERT_TRUE(versit_peers::create());
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        const std::uint8_t clock[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
        EXPECT_EQ(time_format_setting_write(clock), 0);
        vcalreceiveApplication_create(VCALRX_OBJECT);
        ASSERT_NE(A(), nullptr);
    });
    Settle();
    // The versit server's stores take objects once its ports are bound.
    if (!::testing::Test::HasFatalFailure())
        EXPECT_TRUE(SettleUntil([] {
            bool ready = false;
            InUi([&] { ready = versit_peers::ready(); });
            return ready;
        })) << "the versit server's ports bound";
    if (g_body && !::testing::Test::HasFailure()) g_body();
    InUi([] {
        vcalreceiveApplication_forget();
        versit_peers::destroy();
        srvtone_tunecontrol_delete();
        cldr_test::ServerStop();
        rtc_test_clock::Stop();
    });
    pmm_stop();
}

void RunPhone(void (*body)()) {
    rtc_test_clock::Reset();
    rtc_test_clock::Set(2003, 5, 17, 10, 0, 0);
    cldr_client::Reset();
    srvtone_tunecontrol_requests_reset();
    service_recorder::reset();
    g_body = body;
    dialog_test::PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi},  {kServerTime, ui_scenario::kUi},
                     {kClientObject, ui_scenario::kUi},  {SRVTONE_OBJECT, ui_scenario::kUi},
                     {VCALRX_OBJECT, ui_scenario::kUi}, {0x1D, ui_scenario::kUi}};
    for (std::uint16_t o : versit_peers::objects()) extras.routes.push_back({o, ui_scenario::kUi});
    // The soft notification service itself in the recorder's place.
    if (g_real_notifications) extras.ui_start = {{UI_SERVICE_SOFT_NOTIFICATIONS, 0, SoftNotifAppl_create}};
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(Phone);
    g_body = nullptr;
    g_real_notifications = false;
}

// ---- The oracle: a vCalendar text read by libical ----

std::string Value(VObject* o) {
    if (!o) return {};
    switch (vObjectValueType(o)) {
        case VCVT_STRINGZ: return vObjectStringZValue(o) ? vObjectStringZValue(o) : "";
        case VCVT_USTRINGZ: {
            char* c = fakeCString(vObjectUStringZValue(o));
            std::string s = c ? c : "";
            deleteStr(c);
            return s;
        }
        default: return {};
    }
}
CldrDateTime When(const std::string& s) {
    // yyyymmddThhmmss
    CldrDateTime t{};
    if (s.size() < 13) return t;
    t.year = static_cast<std::uint16_t>(std::stoi(s.substr(0, 4)));
    t.month = static_cast<std::uint8_t>(std::stoi(s.substr(4, 2)));
    t.day = static_cast<std::uint8_t>(std::stoi(s.substr(6, 2)));
    t.hour = static_cast<std::uint8_t>(std::stoi(s.substr(9, 2)));
    t.minute = static_cast<std::uint8_t>(std::stoi(s.substr(11, 2)));
    return t;
}
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

const char kVcal[] =
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n"
    "DTSTART:20030520T093000\r\nDTEND:20030520T103000\r\n"
    "SUMMARY:Dentist\r\nDESCRIPTION:Room 4\r\nAALARM:20030520T091500\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

// The event's fields as libical reads them.
Object FromVcal() {
    VObject* cal = Parse_MIME(kVcal, sizeof kVcal - 1);
    EXPECT_NE(cal, nullptr);
    Object o;
    if (!cal) return o;
    VObject* ev = isAPropertyOf(cal, VCEventProp);
    EXPECT_NE(ev, nullptr);
    o.start = When(Value(isAPropertyOf(ev, VCDTstartProp)));
    o.end = When(Value(isAPropertyOf(ev, VCDTendProp)));
    o.subject = Wide(Value(isAPropertyOf(ev, VCSummaryProp)));
    o.text1 = Wide(Value(isAPropertyOf(ev, VCDescriptionProp)));
    VObject* alarm = isAPropertyOf(ev, VCAAlarmProp);
    std::string at = Value(alarm ? isAPropertyOf(alarm, VCRunTimeProp) : nullptr);
    if (at.empty()) at = Value(alarm);
    const CldrDateTime ring = When(at);
    o.lead = static_cast<std::int32_t>(cldr_datetime_diff_secs(&o.start, &ring) / 60);
    o.alarm_tone = 1;
    o.type = 1;
    o.icon = 0xFF;
    cleanVObject(cal);
    return o;
}

// ---- Cases ----

// The received vCalendar event: acknowledged with 2, the tone and the
// announcement, shown after the date check and the id, saved, read back.
TEST(VcalReception, ReceivedEventShownAndSaved) {
    RunPhone([] {
        const Object o = FromVcal();
        EXPECT_EQ(o.subject, u"Dentist");
        EXPECT_EQ(o.lead, 15);
        ReceiveText(kVcal, 4);  // the peer's push of the text itself
        EXPECT_EQ(Answers(), (std::vector<std::uint8_t>{2}));
        EXPECT_EQ(State(), VCALRX_S_ANNOUNCED);
        EXPECT_EQ(ToneRequests().plays, 1u);
        EXPECT_EQ(Announcements(), (std::vector<const void*>{T(2351)}));

        Notify(VCALRX_NTF_SHOW, SoftNotif());
        EXPECT_EQ(ToneRequests().stops, 1u);
        ASSERT_TRUE(ViewerShown());
        EXPECT_EQ(State(), VCALRX_S_VIEW_RESULT);
        std::uint32_t id = 0;
        InUi([&] {
            ASSERT_NE(A()->write, nullptr);
            id = A()->write->note_id;
        });
        EXPECT_NE(id, 0u) << "the editor gave the note an id";
        const NoteViewPanelView v = PanelView();
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(v.title)), u"20.05.2003");
        EXPECT_EQ(v.alarm_icon, NOTE_VIEW_ICON_ALARM);
        EXPECT_TRUE(golden::MatchesGolden("vcalrx_view", gdi_lcd_disp));

        Key(kKeySelect);
        EXPECT_TRUE(SettleUntil([] { return State() == VCALRX_S_RESULT_NOTE; }));
        EXPECT_EQ(Notes().back(), T(1624));
        Notify(VCALRX_NTF_NOTE_END, 0);
        EXPECT_EQ(State(), VCALRX_S_IDLE);
        InUi([] { EXPECT_EQ(A()->note, nullptr); });

        const ReadBack r = Read(id);
        ASSERT_EQ(r.status, CLDR_STATUS_DONE);
        EXPECT_EQ(r.subject, o.subject);
        EXPECT_EQ(r.text1, o.text1);
        EXPECT_EQ(r.note.type, 1);
        EXPECT_EQ(r.note.icon, VCALRX_ICON_MEETING);
        EXPECT_EQ(r.note.alarm_lead, 15u);
        EXPECT_EQ(r.note.start_year, o.start.year);
        EXPECT_EQ(r.note.start_month, o.start.month);
        EXPECT_EQ(r.note.start_day, o.start.day);
        EXPECT_EQ(r.note.start_hour, o.start.hour);
        EXPECT_EQ(r.note.start_minute, o.start.minute);
        EXPECT_EQ(r.note.end_hour, o.end.hour);
        EXPECT_EQ(r.note.end_minute, o.end.minute);
    });
}

// The announcement as the soft notification service shows it on the idle
// screen's state.
TEST(VcalReception, AnnouncementOnScreen) {
    g_real_notifications = true;
    RunPhone([] {
        // The panel server's screen state: the normal screen.
        Bytes state(2 + PANEL_SCREEN_AREAS, 0);
        state[1] = 0x54;
        state[27] = 1;
        InUi([&] { cldr_client::Indicate(PANEL_SERVER_RESOURCE, state); });
        ASSERT_TRUE(SettleUntil([] { return SoftNotifAppl_flags()[0] == 1; }));
        Object o;
        o.subject = u"Dentist";
        Receive(o);
        EXPECT_EQ(State(), VCALRX_S_ANNOUNCED);
        const std::string opened = "opened " + std::to_string(VCALRX_SOFT_NOTIF_PRIORITY);
        ASSERT_TRUE(SettleUntil([&] {
            for (const std::string& l : SoftNotifAppl_log())
                if (l == opened) return true;
            return false;
        }));
        Settle();
        EXPECT_TRUE(golden::MatchesGolden("vcalrx_announcement", gdi_lcd_disp));
    });
}

// Two objects back to back: both acknowledged with 2 at once; the second
// announced once the first is dropped. Notification 58 stops the tone and
// keeps the announcement; a notification of another definition changes
// nothing.
TEST(VcalReception, BackToBackAndNotification58) {
    RunPhone([] {
        Object first, second;
        first.subject = u"First";
        second.subject = u"Second";
        Receive(first);
        Receive(second);
        EXPECT_EQ(Answers(), (std::vector<std::uint8_t>{2, 2}));
        EXPECT_EQ(State(), VCALRX_S_ANNOUNCED);
        EXPECT_EQ(Subject(), u"First");
        EXPECT_EQ(Waiting(), 1u);
        EXPECT_EQ(Announcements().size(), 1u);

        Notify(VCALRX_NTF_SHOW, 0);
        EXPECT_EQ(State(), VCALRX_S_ANNOUNCED);
        Notify(VCALRX_NTF_GONE, SoftNotif());
        EXPECT_EQ(State(), VCALRX_S_ANNOUNCED);
        EXPECT_EQ(ToneRequests().stops, 1u);
        EXPECT_EQ(Subject(), u"First");
        for (const PANEL_MSG_SERVICE& r : service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS))
            EXPECT_NE(r.id, PANELAPP_SOFT_NOTIF_3) << "the announcement stays";

        Notify(VCALRX_NTF_DROP, SoftNotif());
        EXPECT_EQ(State(), VCALRX_S_ANNOUNCED);
        EXPECT_EQ(Subject(), u"Second");
        EXPECT_EQ(Waiting(), 0u);
        EXPECT_EQ(Announcements().size(), 2u);
        EXPECT_EQ(ToneRequests().plays, 2u);
        Notify(VCALRX_NTF_DROP, SoftNotif());
        EXPECT_EQ(State(), VCALRX_S_IDLE);
    });
}

// Seven objects in a row: the first announced, five waiting, the seventh
// refused with 3 and never shown; a class-2 object refused as well.
TEST(VcalReception, SevenInARowAndRefusedClass) {
    RunPhone([] {
        for (int i = 0; i < 7; ++i) {
            Object o;
            o.subject = u"Object " + std::u16string(1, static_cast<char16_t>(u'0' + i));
            Receive(o);
        }
        EXPECT_EQ(Answers(), (std::vector<std::uint8_t>{2, 2, 2, 2, 2, 2, 3}));
        EXPECT_EQ(Subject(), u"Object 0");
        EXPECT_EQ(Waiting(), 5u);
        // A class the versit server never hands over (2): refused as well.
        Object third;
        third.cls = 2;
        InUi([&] {
            SrvvcsNoteReply r = Record(third);
            std::uint8_t* m = srvvcs_note_reply_pack(SRVVCS_NOTE_RECEIVED, &r);
            ASSERT_NE(m, nullptr);
            ooc_send(A(), VCALRX_RECEIVED, ooc_ptr(m), 0, 0);
            CM_KMFMes_Free(m);
        });
        Settle();
        EXPECT_EQ(Answers().back(), 3);
        EXPECT_EQ(Waiting(), 5u);
        std::vector<std::u16string> shown;
        for (int i = 0; i < 6; ++i) {
            shown.push_back(Subject());
            Notify(VCALRX_NTF_DROP, SoftNotif());
        }
        EXPECT_EQ(shown, (std::vector<std::u16string>{u"Object 0", u"Object 1", u"Object 2", u"Object 3",
                                                      u"Object 4", u"Object 5"}));
        EXPECT_EQ(State(), VCALRX_S_IDLE);
        // With one handled and four waiting a further one is still taken.
        for (int i = 0; i < 6; ++i) Receive(Object{});
        EXPECT_EQ(Answers().back(), 2);
    });
}

// A birthday is shown and saved with the current year, its birth year as
// received; the received note has its own year back once the view ends.
TEST(VcalReception, BirthdayTakesTheCurrentYear) {
    RunPhone([] {
        Object b;
        b.type = 4;
        b.start = {1970, 8, 1, 0xFF, 0xFF, 0, 0};
        b.end = b.start;
        b.birth_year = 1970;
        b.subject = u"Anna";
        Receive(b);
        Notify(VCALRX_NTF_SHOW_KEY, SoftNotif());
        ASSERT_TRUE(ViewerShown());
        std::uint32_t id = 0;
        InUi([&] {
            EXPECT_EQ(A()->note->start_year, 2003) << "shown with the year of now";
            EXPECT_EQ(A()->write->start_year, 2003);
            EXPECT_EQ(A()->write->birth_year, 1970);
            id = A()->write->note_id;
        });
        Key(kKeySelect);
        EXPECT_TRUE(SettleUntil([] { return State() == VCALRX_S_RESULT_NOTE; }));
        // A birthday without a year in its texts comes from the versit server
        // with its start year as the birth year and 2002 as its year.
        InUi([] { EXPECT_EQ(A()->note->start_year, 2002) << "the received year back"; });
        Notify(VCALRX_NTF_NOTE_END, 0);
        const ReadBack r = Read(id);
        ASSERT_EQ(r.status, CLDR_STATUS_DONE);
        EXPECT_EQ(r.note.type, 4);
        EXPECT_EQ(r.note.start_year, 2003);
        EXPECT_EQ(r.note.start_month, 8);
        EXPECT_EQ(r.note.birth_year, 1970);
    });
}

// Discarding: from the announcement the query, yes the discarded note; from
// the viewer Back the query, no the note again.
TEST(VcalReception, DiscardQuery) {
    RunPhone([] {
        Object o;
        o.subject = u"Talk";
        Receive(o);
        Notify(VCALRX_NTF_DISCARD, SoftNotif());
        EXPECT_EQ(State(), VCALRX_S_DISCARD_QUERY);
        InUi([] {
            ASSERT_NE(A()->query, nullptr);
            // The key that answers yes (the query's first label) reads "OK",
            // the other one "Back".
            const auto text = [](const ucs2_char* id) {
                const ucs2_char* t = text_get(id, text_current_language);
                return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : std::u16string();
            };
            EXPECT_EQ(text(A()->discard.first), u"OK");
            EXPECT_EQ(text(A()->discard.second), u"Back");
            ooc_send0(A()->query, CONFQ_DELEG_TERMINATE);
            ooc_send(A(), CONFQ_DELEG_ANSWER, 2, 0, 0);
        });
        Settle();
        // No from the announcement: on to the date check and the view.
        ASSERT_TRUE(ViewerShown());
        Key(kKeyBack);
        EXPECT_TRUE(SettleUntil([] { return State() == VCALRX_S_DISCARD_QUERY; }));
        InUi([] {
            ooc_send0(A()->query, CONFQ_DELEG_TERMINATE);
            ooc_send(A(), CONFQ_DELEG_ANSWER, 1, 0, 0);
        });
        Settle();
        EXPECT_EQ(State(), VCALRX_S_DISCARDED_NOTE);
        EXPECT_EQ(Notes().back(), T(2350));
        Notify(VCALRX_NTF_NOTE_END, 0);
        EXPECT_EQ(State(), VCALRX_S_IDLE);
    });
}

// The note editor held by another application: taken as its Back, the
// object stays and is announced again (without the tone).
TEST(VcalReception, EditorHeldElsewhere) {
    RunPhone([] {
        Object o;
        o.subject = u"Held";
        Receive(o);
        void* other = nullptr;
        InUi([&] { other = cldr_makenoteApplication_create(0, dialog_test::Caller()); });
        ASSERT_NE(other, nullptr);
        Notify(VCALRX_NTF_SHOW, SoftNotif());
        EXPECT_TRUE(SettleUntil([] { return State() == VCALRX_S_ANNOUNCED; }));
        EXPECT_EQ(Subject(), u"Held");
        EXPECT_EQ(Announcements().size(), 2u);
        EXPECT_EQ(ToneRequests().plays, 1u);
        InUi([&] { ooc_send(other, CLDR_NOTE_EDIT_ABORT, 0, 0, 0); });
        Settle();
        Notify(VCALRX_NTF_SHOW, SoftNotif());
        EXPECT_TRUE(ViewerShown());
    });
}

// An object of kind 3 goes to the date check at once, without tone or
// announcement; from the viewer's options list Back shows the note again,
// Save saves it. A to-do's texts and list title are the to-do's.
TEST(VcalReception, KindThreeAndTheOptionsList) {
    RunPhone([] {
        Object o;
        o.kind = 3;
        o.cls = 1;
        o.subject = u"Call Bob";
        Receive(o);
        EXPECT_EQ(Answers(), (std::vector<std::uint8_t>{2}));
        ASSERT_TRUE(ViewerShown());
        EXPECT_EQ(ToneRequests().plays, 0u);
        EXPECT_TRUE(Announcements().empty());
        Key(0xE003);
        EXPECT_TRUE(SettleUntil([] { return State() == VCALRX_S_OPTIONS; }));
        InUi([] {
            EXPECT_EQ(A()->options.title, TEXT_ID(2132));
            EXPECT_EQ(A()->options.items[0], TEXT_ID(VCALRX_TXT_SAVE));
            EXPECT_EQ(A()->options.items[1], TEXT_ID(VCALRX_TXT_DISCARD));
            EXPECT_EQ(A()->options.count, 2);
        });
        Key(kKeyBack);
        ASSERT_TRUE(ViewerShown());
        Key(0xE003);
        EXPECT_TRUE(SettleUntil([] { return State() == VCALRX_S_OPTIONS; }));
        Key(0xE003);
        EXPECT_TRUE(SettleUntil([] { return State() == VCALRX_S_RESULT_NOTE; }));
        EXPECT_EQ(Notes().back(), T(2908));
        Notify(VCALRX_NTF_NOTE_END, 0);
        EXPECT_EQ(State(), VCALRX_S_IDLE);
    });
}

// A received object that cannot be read is refused and nothing else
// changes.
TEST(VcalReception, UnreadableObjectRefused) {
    RunPhone([] {
        InUi([] {
            std::uint8_t* m = CM_KMFMes_Alloc(10);
            std::memset(m, 0, 10);
            m[1] = SRVVCS_NOTE_RECEIVED;
            ooc_send(A(), VCALRX_RECEIVED, ooc_ptr(m), 0, 0);
            CM_KMFMes_Free(m);
        });
        Settle();
        EXPECT_EQ(Answers(), (std::vector<std::uint8_t>{3}));
        EXPECT_EQ(State(), VCALRX_S_IDLE);
        EXPECT_EQ(ToneRequests().plays, 0u);
    });
}

// ---- The note mapping ----

TEST(VcalReceptionMapping, TypesIconsAndReminderLead) {
    os_mem_ready_once();
    struct Case {
        const char* what;
        std::uint8_t cls;
        std::uint16_t type;
        std::uint32_t icon;
        std::int32_t lead;
        CldrDateTime start;
        std::uint16_t want_type;
        std::uint32_t want_icon;
        std::uint32_t want_lead;
        CldrDateTime want_start;
    };
    const CldrDateTime d{2003, 5, 20, 9, 30, 0, 0};
    const CldrDateTime newyear{2003, 1, 1, 0, 10, 0, 0};
    const Case cases[] = {
        {"unknown type becomes a meeting", 0, 0x40, 0x12345678, -1, d, 1, VCALRX_ICON_MEETING, 0xFFFFFFFF, d},
        {"type 3 is no type", 0, 3, 0xFF, -1, d, 1, VCALRX_ICON_MEETING, 0xFFFFFFFF, d},
        {"a call keeps its icon", 0, 2, 0x1234, -1, d, 2, 0x1234, 0xFFFFFFFF, d},
        {"a call without icon", 0, 2, 0xFF, -1, d, 2, VCALRX_ICON_CALL, 0xFFFFFFFF, d},
        {"a birthday without icon", 0, 4, 0xFF, -1, d, 4, VCALRX_ICON_BIRTHDAY, 0xFFFFFFFF, d},
        {"a memo without icon", 0, 8, 0xFF, -1, d, 8, VCALRX_ICON_MEMO, 0xFFFFFFFF, d},
        {"a reminder, 15 minutes", 0, 0x200, 0xFF, 15, d, 0x200, VCALRX_ICON_REMINDER, 0, {2003, 5, 20, 9, 15, 0, 0}},
        {"a reminder across the year", 0, 0x200, 0xFF, 15, newyear, 0x200, VCALRX_ICON_REMINDER, 0,
         {2002, 12, 31, 23, 55, 0, 0}},
        {"a reminder without lead", 0, 0x200, 0xFF, -1, d, 0x200, VCALRX_ICON_REMINDER, 0xFFFFFFFF, d},
        {"a reminder with lead 0", 0, 0x200, 0xFF, 0, d, 0x200, VCALRX_ICON_REMINDER, 0, d},
        {"a meeting keeps its lead", 0, 1, 0xFF, 15, d, 1, VCALRX_ICON_MEETING, 15, d},
        {"a to-do as received", 1, 0x40, 0xFF, 15, d, 0x40, 0xFF, 15, d},
        {"a to-do of type 0x200", 1, 0x200, 7, 15, d, 0x200, 7, 15, d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object o;
        o.cls = c.cls, o.type = c.type, o.icon = c.icon, o.lead = c.lead, o.start = c.start;
        o.subject = u"S";
        o.number = u"123";
        const SrvvcsNoteReply r = Record(o);
        CldrNoteRead n{};
        ASSERT_TRUE(vcalrx_note_from_object(&r, &n));
        EXPECT_EQ(n.category, c.cls);
        EXPECT_EQ(n.type, c.want_type);
        EXPECT_EQ(n.icon, c.want_icon);
        EXPECT_EQ(n.alarm_lead, c.want_lead);
        EXPECT_EQ(n.start_year, c.want_start.year);
        EXPECT_EQ(n.start_month, c.want_start.month);
        EXPECT_EQ(n.start_day, c.want_start.day);
        EXPECT_EQ(n.start_hour, c.want_start.hour);
        EXPECT_EQ(n.start_minute, c.want_start.minute);
        EXPECT_EQ(U16(n.subject, n.subject_length), u"S");
        EXPECT_EQ(U16(n.number, n.number_length), u"123");
        EXPECT_EQ(n.text1, nullptr);
        cldr_note_read_resp_clean(&n);
    }
}

TEST(VcalReceptionMapping, TextsByClass) {
    EXPECT_EQ(vcalrx_texts(0).announce, 2351);
    EXPECT_EQ(vcalrx_texts(1).announce, 2902);
    EXPECT_EQ(vcalrx_texts(7).saved, 2908);
}

}  // namespace
