// Calendar objects received on the booted phone, each in a form of its own
// (the infrared road through the versit server is the IrDA test's): a
// received object's indication 0x2C is handed to the reception (object
// 0x9E) as the comm manager hands it a message of resource 0x5D; its
// acknowledgements 0x2B are read where they leave the UI task. The
// object's fields come from a vCalendar text read by libical's vCalendar
// parser; the tone requests reach the tone server in the tune-control task,
// whose request view the test reads.
#include "jvm_calendar_steps.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "RipApp.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cldr_datetime.h"
#include "cldr_makenote.h"
#include "cldr_msg.h"
#include "cldr_vcalrx.h"
#include "cldr_test_peers.h"
#include "cldr_viewnote.h"
#include "cm_commgr.h"
#include "host_probe.h"
#include "jvm_calendar_client.h"
#include "jvm_notes.h"
#include "jvm_sms_support.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "panel_app.h"
#include "panel_server.h"
#include "soft_notif_appl.h"
#include "vcs_cal_msg.h"

#ifdef R740_CALENDAR_VCAL_ORACLE
extern "C" {
#include <libical/vcc.h>
#include <libical/vobject.h>
}

#include "vobject_value.h"
#endif

namespace jvm_calendar {

namespace {

using jvm_sms::OnUi;
using jvm_sms::WaitFor;
namespace hp = host_probe;

// ---- The object as the versit server would send it ----

struct Object {
    std::uint16_t start_year = 0;
    std::uint8_t start_month = 0, start_day = 0, start_hour = 0, start_minute = 0;
    std::uint16_t end_year = 0;
    std::uint8_t end_month = 0, end_day = 0, end_hour = 0, end_minute = 0;
    std::int32_t lead = SRVVCS_NO_ALARM;
    std::u16string subject, description;
};

std::string Told(const Object& o) {
    char b[240];
    std::snprintf(b, sizeof b, "\"%s\" (\"%s\") %04u-%02u-%02u %02u:%02u to %04u-%02u-%02u %02u:%02u, alarm %d min before",
                  Narrow(o.subject).c_str(), Narrow(o.description).c_str(), o.start_year, o.start_month,
                  o.start_day, o.start_hour, o.start_minute, o.end_year, o.end_month, o.end_day, o.end_hour,
                  o.end_minute, static_cast<int>(o.lead));
    return b;
}

// The 0x2C of the object (a meeting received by infrared, its icon the
// type's, an alarm with tone when it has a lead), handed to the reception
// as a message of the versit server's resource. False when the reception
// or the message could not be had.
bool Receive(const Object& o) {
    bool handed = false;
    OnUi([&] {
        vcalreceiveApplication* a = vcalreceiveApplication_instance();
        if (!a) return;
        std::u16string subject = o.subject, description = o.description;
        SrvvcsNoteReply r{};
        r.tid = 0;
        r.id = SRVVCS_NOTE_RECEIVED;
        r.kind = SRVVCS_KIND_INFRARED;
        r.todo = 0;
        r.alarm = o.lead;
        r.category = VCALRX_ICON_AS_RECEIVED;
        r.alarm_tone = o.lead == SRVVCS_NO_ALARM ? 0 : 1;
        r.start_year = o.start_year, r.start_month = o.start_month, r.start_day = o.start_day;
        r.start_hour = o.start_hour, r.start_minute = o.start_minute;
        r.end_year = o.end_year, r.end_month = o.end_month, r.end_day = o.end_day;
        r.end_hour = o.end_hour, r.end_minute = o.end_minute;
        r.birth_year = SRVVCS_NO_YEAR;
        r.priority = 0x20;
        r.note_type = 1;
        r.text1 = description.empty() ? nullptr : reinterpret_cast<ucs2_char*>(description.data());
        r.length1 = static_cast<std::uint16_t>(description.size());
        r.text2 = subject.empty() ? nullptr : reinterpret_cast<ucs2_char*>(subject.data());
        r.length2 = static_cast<std::uint16_t>(subject.size());
        std::uint8_t* m = srvvcs_note_reply_pack(SRVVCS_NOTE_RECEIVED, &r);
        if (!m) return;
        zn_resource_set(m - KMF_HEADER_SIZE, SRVVCS_RESOURCE);
        // The panel application's message-in frees the message.
        ooc_send(a, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(SRVVCS_KEY_NOTE_RECEIVED));
        handed = true;
    });
    return handed;
}

// ---- The oracle: the vCalendar text read by libical ----

const char kVcal[] =
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n"
    "DTSTART:20030519T140000\r\nDTEND:20030519T150000\r\n"
    "SUMMARY:Review\r\nDESCRIPTION:Budget in room 2\r\nAALARM:20030519T134500\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

#ifdef R740_CALENDAR_VCAL_ORACLE
using versit_test::Value;

// yyyymmddThhmmss: false when it is not of that form.
bool When(const std::string& s, std::uint16_t* year, std::uint8_t* month, std::uint8_t* day, std::uint8_t* hour,
          std::uint8_t* minute) {
    if (s.size() < 13 || s[8] != 'T') return false;
    for (std::size_t i = 0; i < 13; ++i)
        if (i != 8 && (s[i] < '0' || s[i] > '9')) return false;
    *year = static_cast<std::uint16_t>(std::stoi(s.substr(0, 4)));
    *month = static_cast<std::uint8_t>(std::stoi(s.substr(4, 2)));
    *day = static_cast<std::uint8_t>(std::stoi(s.substr(6, 2)));
    *hour = static_cast<std::uint8_t>(std::stoi(s.substr(9, 2)));
    *minute = static_cast<std::uint8_t>(std::stoi(s.substr(11, 2)));
    return true;
}
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
#endif

// The event's fields as the versit server would put them into its object:
// false (with the problem told) when libical does not read them.
bool FromVcal(std::ostringstream& problems, Object* o) {
#ifdef R740_CALENDAR_VCAL_ORACLE
    VObject* cal = Parse_MIME(kVcal, sizeof kVcal - 1);
    VObject* ev = cal ? isAPropertyOf(cal, VCEventProp) : nullptr;
    bool ok = ev != nullptr;
    if (ok) {
        ok = When(Value(isAPropertyOf(ev, VCDTstartProp)), &o->start_year, &o->start_month, &o->start_day,
                  &o->start_hour, &o->start_minute) &&
             When(Value(isAPropertyOf(ev, VCDTendProp)), &o->end_year, &o->end_month, &o->end_day, &o->end_hour,
                  &o->end_minute);
        o->subject = Wide(Value(isAPropertyOf(ev, VCSummaryProp)));
        o->description = Wide(Value(isAPropertyOf(ev, VCDescriptionProp)));
        VObject* alarm = isAPropertyOf(ev, VCAAlarmProp);
        std::string at = Value(alarm ? isAPropertyOf(alarm, VCRunTimeProp) : nullptr);
        if (at.empty()) at = Value(alarm);
        std::uint16_t y = 0;
        std::uint8_t mo = 0, d = 0, h = 0, mi = 0;
        if (ok && When(at, &y, &mo, &d, &h, &mi) && y == o->start_year && mo == o->start_month && d == o->start_day)
            o->lead = (o->start_hour * 60 + o->start_minute) - (h * 60 + mi);
        else
            ok = false;
    }
    if (cal) cleanVObject(cal);
    if (!ok || o->subject.empty() || o->description.empty()) {
        problems << "libical did not read the vCalendar event: " << Told(*o) << "\n";
        return false;
    }
    return true;
#else
    (void)o;
    problems << "the calendar test was built without libical's vCalendar parser (libical-dev)\n";
    return false;
#endif
}

// ---- What leaves the UI task: the acknowledgements ----

std::mutex g_lock;
std::vector<std::uint8_t> g_answers;

void SentToVersit(const std::uint8_t* h, const std::uint8_t* payload) {
    if (!h || !payload || zn_resource(h) != SRVVCS_RESOURCE || payload[1] != SRVVCS_NOTE_RECEIVED_ANSWER) return;
    std::lock_guard<std::mutex> hold(g_lock);
    g_answers.push_back(payload[2]);
}
std::vector<std::uint8_t> Answers() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_answers;
}
void WatchAnswers() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_answers.clear();
    }
    OnUi([] { jvm_sms::SendTraceOn(SentToVersit); });
}
void UnwatchAnswers() {
    OnUi([] { jvm_sms::SendTraceOff(); });
}
std::string Told(const std::vector<std::uint8_t>& v) {
    std::string s = "{";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "}";
}

// The tone server's requests since `from`.
std::vector<std::vector<std::uint8_t>> TonesSince(std::size_t from) {
    const auto all = srvtone_tunecontrol_requests();
    return from < all.size() ? std::vector<std::vector<std::uint8_t>>(all.begin() + static_cast<long>(from), all.end())
                             : std::vector<std::vector<std::uint8_t>>{};
}
unsigned Count(const std::vector<std::vector<std::uint8_t>>& tones, std::uint8_t id) {
    unsigned n = 0;
    for (const auto& t : tones) n += t.size() >= 2 && t[1] == id;
    return n;
}

// ---- The phone's clock ----

// The time server's clock (0x0A, its reply 0x0B) reads the minute given.
bool ClockReads(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute) {
    const Bytes r = TimeServerClock();
    return r.size() >= 14 && (r[8] << 8 | r[9]) == year && r[10] == month && r[11] == day && r[12] == hour &&
           r[13] == minute;
}

// The phone at 2003-05-17 10:00, set through the time server only when it
// reads otherwise.
bool AtTheMorning(std::ostringstream& problems) {
    if (ClockReads(2003, 5, 17, 10, 0)) return true;
    return PhoneDateTime(problems, 2003, 5, 17, 10, 0);
}

// ---- The reception as it stands ----

struct Rx {
    bool there = false;
    std::uint8_t state = 0;
    unsigned waiting = 0;
    std::u16string subject;
    std::uint32_t write_id = 0;
    bool viewer_shown = false, query_shown = false, editor = false;
};
Rx Reception() {
    Rx r;
    OnUi([&] {
        vcalreceiveApplication* a = vcalreceiveApplication_instance();
        if (!a) return;
        r.there = true;
        r.state = a->g.state;
        r.waiting = vcalrx_queue_count();
        if (a->note && a->note->subject) r.subject.assign(a->note->subject, a->note->subject + a->note->subject_length);
        if (a->write) r.write_id = a->write->note_id;
        cldr_viewnoteApplication* v = cldr_viewnote_current();
        r.viewer_shown = a->g.state == VCALRX_S_VIEW_RESULT && v && static_cast<void*>(v) == a->viewer &&
                         v->wait == NOTE_VIEW_WAIT_SHOWING && v->panel_state == SM_PANEL_OPEN_REPLACEABLE &&
                         static_cast<const PanelApp*>(a->viewer)->handle &&
                         PanelServer_look_up(static_cast<const PanelApp*>(a->viewer)->handle);
        const auto* q = static_cast<const PanelApp*>(a->query);
        r.query_shown = a->g.state == VCALRX_S_DISCARD_QUERY && q && q->handle && PanelServer_look_up(q->handle);
        r.editor = cldr_makenote_current() != nullptr;
    });
    return r;
}
std::string Told(const Rx& r) {
    if (!r.there) return "no reception";
    std::ostringstream s;
    s << "reception state " << int(r.state) << ", " << r.waiting << " waiting, note \"" << Narrow(r.subject) << "\""
      << (r.viewer_shown ? ", viewer shown" : "") << (r.query_shown ? ", discard query shown" : "")
      << (r.editor ? ", an editor runs" : "");
    return s.str();
}
bool Until(std::ostringstream& problems, const char* what, bool (*done)(const Rx&)) {
    if (WaitFor([done] { return done(Reception()); })) return true;
    problems << what << " (" << Told(Reception()) << ")\n";
    return false;
}

// The soft notifications hold the reception's announcement: open on the
// screen (its panel's handle), or waiting to be shown.
bool AnnouncementQueued(bool open) {
    for (const SoftNotifQueued& q : SoftNotifAppl_queue())
        if (q.priority == VCALRX_SOFT_NOTIF_PRIORITY && (!open || q.handle != 0)) return true;
    return false;
}

// The announcement of `subject` on the screen: the reception announced it
// and the soft notifications opened its panel.
bool Announced(std::ostringstream& problems, const std::u16string& subject) {
    if (WaitFor([&] {
            const Rx r = Reception();
            return r.state == VCALRX_S_ANNOUNCED && r.subject == subject && AnnouncementQueued(true);
        }))
        return true;
    problems << "no announcement of \"" << Narrow(subject) << "\" on the screen (" << Told(Reception())
             << (AnnouncementQueued(false) ? ", the announcement waits" : ", no announcement") << ")\n";
    return false;
}

// The reception's note (the saved or the discarded one, `state`) held, then
// its time run out: the reception goes on.
bool NoteRunsOut(std::ostringstream& problems, std::uint8_t state, const char* what) {
    const bool held = jvm_notes::Hold(jvm_sms::kWaitMs, [state] {
        vcalreceiveApplication* a = vcalreceiveApplication_instance();
        return a && a->g.state == state;
    });
    if (!held) {
        problems << "no " << what << " note (" << Told(Reception()) << ")\n";
        return false;
    }
    if (!jvm_notes::RunOut(jvm_sms::kWaitMs) || !WaitFor([state] { return Reception().state != state; })) {
        problems << "the " << what << " note did not end (" << Told(Reception()) << ")\n";
        return false;
    }
    return true;
}

// The idle screen with the reception idle, no viewer or editor left.
bool BackToIdle(std::ostringstream& problems, const char* what) {
    if (WaitFor([] {
            const Rx r = Reception();
            bool viewer = true;
            OnUi([&] { viewer = cldr_viewnote_current() != nullptr; });
            return r.state == VCALRX_S_IDLE && r.waiting == 0 && !r.editor && !viewer && jvm_sms::MenuRow() == 0;
        }))
        return true;
    problems << what << ": not back on the idle screen (" << Told(Reception()) << ", menu row "
             << jvm_sms::MenuRow() << ")\n";
    return false;
}

// ---- The calendar server ----

struct Stored {
    std::uint8_t status = 0xFF;
    CldrNoteRead note{};
    std::u16string text1, subject;
};
bool ReadFull(std::uint32_t id, Stored* out) {
    Bytes reply;
    cldr_note_read_req q{};
    q.transaction = 0x35;
    q.note_id = id;
    q.year = CLDR_NO_YEAR, q.month = 0xFF, q.day = 0xFF;
    if (!AskPacked(cldr_kmf_note_read_req_pack, CLDR_NOTE_READ_REQ, q, CLDR_NOTE_READ_RESP, &reply)) return false;
    bool ok = false;
    OnUi([&] {
        CldrNoteRead n{};
        if (!Unpack(reply, cldr_kmf_note_read_resp_unpack, &n)) return;
        out->status = n.status;
        if (n.text1) out->text1.assign(n.text1, n.text1 + n.text1_length);
        if (n.subject) out->subject.assign(n.subject, n.subject + n.subject_length);
        out->note = n;
        out->note.text1 = out->note.subject = out->note.number = nullptr;
        out->note.block = nullptr;
        cldr_note_read_resp_clean(&n);
        ok = true;
    });
    return ok;
}

// The note deleted with 0x6F: its status in the reply 0x70.
bool Delete(std::uint32_t id, std::uint8_t* status) {
    Bytes reply;
    cldr_note_delete_req q{};
    q.transaction = 0x36;
    q.note_id = id;
    if (!AskPacked(cldr_kmf_note_delete_req_pack, CLDR_NOTE_DELETE_REQ, q, CLDR_NOTE_DELETE_RESP, &reply) ||
        reply.size() < 3)
        return false;
    *status = reply[2];
    return true;
}

std::string FieldProblems(const Stored& s, const Object& o) {
    const CldrNoteRead& n = s.note;
    if (s.status == CLDR_STATUS_DONE && s.subject == o.subject && s.text1 == o.description && n.type == 1 &&
        n.category == 0 && n.icon == VCALRX_ICON_MEETING && n.start_year == o.start_year &&
        n.start_month == o.start_month && n.start_day == o.start_day && n.start_hour == o.start_hour &&
        n.start_minute == o.start_minute && n.end_year == o.end_year && n.end_month == o.end_month &&
        n.end_day == o.end_day && n.end_hour == o.end_hour && n.end_minute == o.end_minute &&
        n.alarm_lead == static_cast<std::uint32_t>(o.lead))
        return "";
    char b[320];
    std::snprintf(b, sizeof b,
                  "the saved note reads back status %d class %d type %u icon 0x%X \"%s\" (\"%s\") %04u-%02u-%02u "
                  "%02u:%02u to %04u-%02u-%02u %02u:%02u, alarm %d min before; the object was ",
                  s.status, n.category, n.type, n.icon, Narrow(s.subject).c_str(), Narrow(s.text1).c_str(),
                  n.start_year, n.start_month, n.start_day, n.start_hour, n.start_minute, n.end_year, n.end_month,
                  n.end_day, n.end_hour, n.end_minute, static_cast<int>(n.alarm_lead));
    return b + Told(o) + "\n";
}

}  // namespace

// A vCalendar event read by libical, received as a calendar object: taken
// (2), the alert tone, the announcement; its key leads to the discard
// query, whose no goes on to the date check and the viewer; select saves
// the note, which the calendar server reads back with libical's fields.
void CheckVcalendarReceived(std::ostringstream& problems) {
    Object o;
    if (!FromVcal(problems, &o)) return;
    if (o.subject != u"Review" || o.start_day != 19 || o.start_hour != 14 || o.end_hour != 15 || o.lead != 15) {
        problems << "libical read the event as " << Told(o) << "\n";
        return;
    }
    if (!AtTheMorning(problems)) return;
    if (!Until(problems, "the calendar-object reception is not idle",
               [](const Rx& r) { return r.state == VCALRX_S_IDLE; }))
        return;
    std::vector<std::uint32_t> before;
    if (!NoteIds(&before)) {
        problems << "the calendar server did not list its notes (0x9E)\n";
        return;
    }
    if (!IdleTakesNotifications(problems)) return;
    struct Reporter {
        ~Reporter() { IdleTakesNoNotifications(); }
    } reporter;
    WatchAnswers();
    const std::size_t tones = srvtone_tunecontrol_requests().size();
    if (!Receive(o)) {
        problems << "the calendar object could not be handed to the reception\n";
        UnwatchAnswers();
        return;
    }
    if (!WaitFor([] { return !Answers().empty(); }) || Answers() != std::vector<std::uint8_t>{2})
        problems << "the object was acknowledged " << Told(Answers()) << ", not {2}\n";
    UnwatchAnswers();
    if (!Announced(problems, o.subject)) return;
    // The alert tone: one play request of 16 bytes, type 3 at byte 4, 0xFF
    // at byte 8.
    WaitFor([tones] { return Count(TonesSince(tones), 0x01) > 0; });
    const auto played = TonesSince(tones);
    if (Count(played, 0x01) != 1)
        problems << "the tone server got " << Count(played, 0x01) << " play requests, not one\n";
    for (const auto& t : played)
        if (t.size() >= 2 && t[1] == 0x01 && (t.size() != 16 || t[4] != 3 || t[8] != 0xFF))
            problems << "the tone play request is " << jvm_sms::Hex(t) << "\n";
    Shows(problems, "vcal_announce.png");

    // The announcement's "View": on to the viewer, the tone stopped.
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([tones] { return Count(TonesSince(tones), 0x04) > 0; }))
        problems << "the tone was not stopped (no stop request)\n";
    for (const auto& t : TonesSince(tones))
        if (t.size() >= 2 && t[1] == 0x04 && (t.size() != 8 || t[4] != 3))
            problems << "the tone stop request is " << jvm_sms::Hex(t) << "\n";
    if (!Until(problems, "no viewer of the received note", [](const Rx& r) { return r.viewer_shown; })) return;
    const std::uint32_t id = Reception().write_id;
    if (!id) problems << "the received note was given no id\n";
    Shows(problems, "vcal_view.png");

    // Select saves it.
    PressSelect();
    if (!NoteRunsOut(problems, VCALRX_S_RESULT_NOTE, "saved")) return;
    BackToIdle(problems, "after the save");
    Stored s;
    if (!id || !ReadFull(id, &s)) {
        problems << "the saved note " << id << " could not be read back (0x7D)\n";
    } else {
        problems << FieldProblems(s, o);
    }
    std::vector<std::uint32_t> after;
    NoteIds(&after);
    if (after.size() != before.size() + 1)
        problems << "the calendar holds " << after.size() << " notes after the save, " << before.size()
                 << " before\n";
    // The saved note deleted: no alarm of it rings later.
    std::uint8_t status = 0xFF;
    if (id && (!Delete(id, &status) || status != CLDR_STATUS_DONE))
        problems << "the saved note " << id << " could not be deleted (0x6F status " << int(status) << ")\n";
    NoteIds(&after);
    if (after != before) problems << "the calendar does not hold the notes it held before the object\n";
}

// Seven objects in a row: all but the last taken at once, the first
// announced, five waiting, the seventh refused and never shown; each then
// discarded from its announcement by keys until the idle screen shows, and
// no note is left of them.
void CheckVcalendarQueue(std::ostringstream& problems) {
    if (!AtTheMorning(problems)) return;
    if (!Until(problems, "the calendar-object reception is not idle",
               [](const Rx& r) { return r.state == VCALRX_S_IDLE; }))
        return;
    std::vector<std::uint32_t> before;
    if (!NoteIds(&before)) {
        problems << "the calendar server did not list its notes (0x9E)\n";
        return;
    }
    constexpr int kObjects = 7;
    std::vector<Object> objects(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        Object& o = objects[static_cast<std::size_t>(i)];
        o.start_year = o.end_year = 2003;
        o.start_month = o.end_month = 5;
        o.start_day = o.end_day = static_cast<std::uint8_t>(19 + i % 3);
        o.start_hour = static_cast<std::uint8_t>(9 + i), o.end_hour = static_cast<std::uint8_t>(10 + i);
        o.subject = u"Object " + std::u16string(1, static_cast<char16_t>(u'1' + i));
    }
    if (!IdleTakesNotifications(problems)) return;
    struct Reporter {
        ~Reporter() { IdleTakesNoNotifications(); }
    } reporter;
    WatchAnswers();
    const std::size_t tones = srvtone_tunecontrol_requests().size();
    for (const Object& o : objects)
        if (!Receive(o)) {
            problems << "the calendar object \"" << Narrow(o.subject) << "\" could not be handed to the reception\n";
            UnwatchAnswers();
            return;
        }
    const std::vector<std::uint8_t> want = {2, 2, 2, 2, 2, 2, 3};
    if (!WaitFor([] { return Answers().size() >= kObjects; }) || Answers() != want)
        problems << "the objects were acknowledged " << Told(Answers()) << ", not " << Told(want) << "\n";
    UnwatchAnswers();
    if (!Announced(problems, objects[0].subject)) return;
    if (const Rx r = Reception(); r.waiting != 5) problems << r.waiting << " objects wait, not five\n";

    // Each announcement in turn: its "Discard", the discard query, yes
    // (the right soft key), the discarded note; then the next object.
    std::vector<std::u16string> shown;
    for (int i = 0; i < kObjects - 1; ++i) {
        const Object& o = objects[static_cast<std::size_t>(i)];
        if (i > 0 && !Announced(problems, o.subject)) return;
        shown.push_back(Reception().subject);
        hp::Press(hp::kKeyRightSoft);
        if (!Until(problems, "the announcement's \"Discard\" asked no discard query",
                   [](const Rx& r) { return r.query_shown; }))
            return;
        hp::Press(hp::kKeyRightSoft);
        if (!NoteRunsOut(problems, VCALRX_S_DISCARDED_NOTE, "discarded")) return;
    }
    if (!BackToIdle(problems, "after the queue")) return;
    std::vector<std::u16string> want_shown;
    for (int i = 0; i < kObjects - 1; ++i) want_shown.push_back(objects[static_cast<std::size_t>(i)].subject);
    if (shown != want_shown) {
        problems << "the announcements showed";
        for (const auto& s : shown) problems << " \"" << Narrow(s) << "\"";
        problems << "\n";
    }
    if (AnnouncementQueued(false)) problems << "an announcement is left after the last object was discarded\n";
    // The tone server's task has them all once it has the last stop.
    WaitFor([tones] { return Count(TonesSince(tones), 0x04) >= kObjects - 1; });
    const auto requests = TonesSince(tones);
    if (Count(requests, 0x01) != kObjects - 1 || Count(requests, 0x04) != kObjects - 1)
        problems << "the tone server got " << Count(requests, 0x01) << " plays and " << Count(requests, 0x04)
                 << " stops, not " << kObjects - 1 << " of each\n";
    std::vector<std::uint32_t> after;
    NoteIds(&after);
    if (after != before) problems << "the calendar holds " << after.size() << " notes, " << before.size() << " before\n";
}

}  // namespace jvm_calendar
