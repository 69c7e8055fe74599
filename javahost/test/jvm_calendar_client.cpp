/*
 * Drives the phone from a booted test: a client object on the UI task exchanges messages with the
 * calendar server and, under resource 0x19, with the time server, while key presses work the menus
 * and option lists. An exchange counts the replies of one id, sends, and waits until that count
 * grows, so older replies are not taken for the answer. Client must have succeeded before any of
 * the request helpers is used. State belonging to the phone is read or changed inside OnUi or
 * KavoNOS_RPC, and failures are mostly told as text in `problems`.
 */
#include "jvm_calendar_client.h"

#include <cstdio>

#include "cldr_msg.h"
#include "cldr_test_peers.h"
#include "host_probe.h"
#include "kavo_rpc.h"
#include "kavo_rtc.h"
#include "opt_app.h"
#include "panel_app.h"
#include "panel_server.h"
#include "RipApp.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "time_text.h"
#include "time_server.h"
#include "time_srv.h"

namespace jvm_calendar {

bool Client(std::ostringstream& problems) {
    static bool made = false;
    // The flag is set inside the UI call, so a call that did not run leaves it false and the next
    // Client tries again. Once set, later calls neither reset the client nor lose the replies it
    // has gathered.
    if (!made && !jvm_sms::OnUi([] {
            cldr_client::Reset();
            cldr_client::Create(0);
            made = true;
        }))
        problems << "the calendar test client could not be made\n";
    return made;
}

bool Ask(const Bytes& request, std::uint8_t reply_id, Bytes* reply) {
    std::size_t before = 0;
    if (!jvm_sms::OnUi([&] {
            // The count is taken in the same UI call as the send, ahead of it: with two replies of
            // this id already held, only a third ends the wait. Counting after the send could
            // include the answer itself and wait for one more.
            before = cldr_client::Id(reply_id).size();
            cldr_client::Send(request);
        }))
        return false;
    if (!jvm_sms::WaitFor([&] { return cldr_client::Id(reply_id).size() > before; })) return false;
    *reply = cldr_client::Id(reply_id).back();
    return true;
}

bool Read(std::uint32_t id, Note* note) {
    Bytes reply;
    cldr_note_read_req q{};
    q.transaction = 0x32;
    q.note_id = id;
    q.year = CLDR_NO_YEAR, q.month = 0xFF, q.day = 0xFF;
    if (!AskPacked(cldr_kmf_note_read_req_pack, CLDR_NOTE_READ_REQ, q, CLDR_NOTE_READ_RESP, &reply)) return false;
    // True means only that the reply could be unpacked. The server's verdict is in note->status,
    // which the caller has to check.
    bool ok = false;
    jvm_sms::OnUi([&] {
        CldrNoteRead a{};
        if (!Unpack(reply, cldr_kmf_note_read_resp_unpack, &a)) return;
        note->status = a.status;
        note->id = a.note_id;
        note->type = a.type;
        note->alarm_lead = a.alarm_lead;
        note->start_year = a.start_year, note->start_month = a.start_month, note->start_day = a.start_day;
        note->start_hour = a.start_hour, note->start_minute = a.start_minute;
        note->end_year = a.end_year, note->end_month = a.end_month, note->end_day = a.end_day;
        note->end_hour = a.end_hour, note->end_minute = a.end_minute;
        note->repeat = a.repeat;
        // The text is copied by its length in units before the clean call below gives up the
        // record's parts. A reply without a subject leaves note->subject as it was, so pass a
        // fresh Note.
        if (a.subject) note->subject.assign(a.subject, a.subject + a.subject_length);
        cldr_note_read_resp_clean(&a);
        ok = true;
    });
    return ok;
}

bool NoteIds(std::vector<std::uint32_t>* ids) {
    ids->clear();
    Bytes reply;
    cldr_note_ids_req q{};
    q.transaction = 0x31;
    q.type_mask = 0xFFFF;
    if (!AskPacked(cldr_kmf_note_ids_req_pack, CLDR_NOTE_IDS_REQ, q, CLDR_NOTE_IDS_RESP, &reply)) return false;
    bool ok = false;
    jvm_sms::OnUi([&] {
        cldr_note_ids_resp a{};
        if (!Unpack(reply, cldr_kmf_note_ids_resp_unpack, &a)) return;
        // Not found counts as a good answer: a calendar without notes gives true and an empty
        // list, while a failed exchange gives false.
        ok = a.status == CLDR_STATUS_END || a.status == CLDR_STATUS_DONE || a.status == CLDR_STATUS_NOT_FOUND;
        if (a.ids) ids->assign(a.ids, a.ids + a.count);
        cldr_note_ids_resp_clean(&a);
    });
    return ok;
}

// ---- Shared by the organiser's steps ----

using jvm_sms::Hex;
using jvm_sms::OnUi;
using jvm_sms::WaitFor;

bool Shows(std::ostringstream& problems, const char* name) {
    return jvm_sms::Shows(problems, "R740_CALENDAR_GOLDEN_DIR", name);
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    // The test is made per UTF-16 unit, so an accented letter becomes one '?' and a character
    // outside the basic plane, stored as two surrogates, becomes two.
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

std::u16string U(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }

namespace {

// ---- The real-time clock, inside the phone ----

// 1 when the time server is done writing the clock (its settle over) and
// its alarm is programmed at argument 1 (a time of day).
std::uint16_t AlarmArmedAt(KavoNOS_RPCMsg* m) {
    const TimeServerView v = time_server_view();
    return (v.flags & TIME_FLAG_RTC_SET) == 0 && kavo_rtc_alarm_get() == static_cast<std::uint32_t>(m->argument1) ? 1
                                                                                                                 : 0;
}
// The counter put one second before argument 1 (a time of day of the
// clock's day) and stepped one second.
std::uint16_t StepOnto(KavoNOS_RPCMsg* m) {
    const std::int32_t now = kavo_rtc_seconds_get();
    // Cutting off the seconds since midnight keeps the clock's day. With now 200000 the day starts
    // at 172800; for 28800 (08:00) the counter is set to 201599 and the tick brings it to 201600.
    // For 0 it starts from the last second of the day before.
    const std::int32_t day = now - now % 86400;
    kavo_rtc_seconds_set(day + static_cast<std::int32_t>(m->argument1) - 1);
    kavo_rtc_tick();
    return 1;
}


}  // namespace

bool StepOntoAlarm(std::ostringstream& problems, std::int32_t at, const char* what) {
    // The alarm has to be programmed before the clock moves: stepping earlier would pass the
    // second with no alarm set on it.
    if (!jvm_sms::WaitFor([at] { return KavoNOS_RPC(AlarmArmedAt, static_cast<SimWord>(at), 0, 0) == 1; })) {
        // The reading comes back in minutes because the call's result has 16 bits: a time of day
        // goes up to 86399 seconds, which would not fit, but only to 1439 minutes.
        problems << what << ": the real-time clock's alarm is at " << KavoNOS_RPC([](KavoNOS_RPCMsg*) {
            return static_cast<std::uint16_t>(kavo_rtc_alarm_get() / 60);
        }, 0, 0, 0) << " min, not " << at / 60 << "\n";
        return false;
    }
    if (!StepClockOnto(at)) {
        problems << what << ": the clock could not be stepped\n";
        return false;
    }
    return true;
}

bool StepClockOnto(std::int32_t at) { return KavoNOS_RPC(StepOnto, static_cast<SimWord>(at), 0, 0) == 1; }

bool PhoneDateTime(std::ostringstream& problems, std::uint16_t year, std::uint8_t month, std::uint8_t day,
                   std::uint8_t hour, std::uint8_t minute) {
    auto replies = [](std::uint8_t id) {
        std::vector<Bytes> out;
        // A received key holds the resource in its high byte and the message id in its low byte,
        // so the set's reply 0x02 is looked for as 0x1902.
        for (const cldr_client::Received& r : cldr_client::All())
            if (r.key == (0x19 << 8 | id)) out.push_back(r.bytes);
        return out;
    };
    std::size_t before = 0;
    const bool sent = OnUi([&] {
        before = replies(0x02).size();
        // After four leading bytes comes a block of 12 bytes, whose second byte is that length.
        // The year goes high byte first: 2024 is sent as 0x07, 0xE8.
        cldr_client::SendTo(0x19, {0x41, 0x01, 0, 1, 1, 12, 1, 3, static_cast<std::uint8_t>(year >> 8),
                                   static_cast<std::uint8_t>(year), month, day, hour, minute, 0, 0});
    });
    if (!sent) {
        problems << "the set could not be sent\n";
        return false;
    }
    Bytes last;
    // The wait ends in two ways: a new answer whose status is not 1, or a clock reading that
    // matches. Both return true here, so the answers are looked at again afterwards to tell a
    // refusal from success.
    const bool holds = WaitFor([&] {
        const std::vector<Bytes> answers = replies(0x02);
        if (answers.size() > before && answers.back().size() >= 3 && answers.back()[2] != 1) return true;
        std::size_t reads = 0;
        // Each round sends its own clock read and waits for that reply, so a set still queued at
        // the server is noticed in a later round.
        OnUi([&] {
            reads = replies(0x0B).size();
            cldr_client::SendTo(0x19, {0x42, 0x0A, 0, 0});
        });
        if (!WaitFor([&] { return replies(0x0B).size() > reads; })) return false;
        last = replies(0x0B).back();
        // The block starts at byte 4, which puts the year at 8 and 9, the month at 10, the day at
        // 11 and the hour at 12. The minute is not compared, so a clock that went from 10:00 to
        // 10:01 in the meantime still matches.
        return last.size() >= 14 && (last[8] << 8 | last[9]) == year && last[10] == month && last[11] == day &&
               last[12] == hour;
    });
    const std::vector<Bytes> answers = replies(0x02);
    if (answers.size() > before && answers.back().size() >= 3 && answers.back()[2] != 1) {
        problems << "the time server answered the set with " << Hex(answers.back()) << "\n";
        return false;
    }
    if (!holds) problems << "the time server's clock reads " << Hex(last) << "\n";
    return holds;
}

bool ClockFormat24(std::ostringstream& problems) {
    Bytes reply;
    std::size_t before = 0;
    auto replies = [] {
        std::vector<Bytes> out;
        for (const cldr_client::Received& r : cldr_client::All())
            if (r.key == (0x19 << 8 | 0x1E)) out.push_back(r.bytes);
        return out;
    };
    OnUi([&] {
        before = replies().size();
        cldr_client::SendTo(0x19, {0x43, 0x1D, 1, 0, 0, 2});
    });
    if (!WaitFor([&] { return replies().size() > before; })) {
        problems << "the time server did not answer the clock format\n";
        return false;
    }
    reply = replies().back();
    if (reply.size() < 3 || (reply[2] != 1 && reply[2] != 11)) {
        problems << "the time server answered the clock format with " << Hex(reply) << "\n";
        return false;
    }
    return true;
}

void PressSelect() { host_probe::Press(host_probe::kKeySelect); }

bool PanelUp(const void* app) {
    // The cast from void checks nothing: the pointer must be that of a PanelApp. A null
    // application or a zero handle gives false without asking the panel server.
    const auto* p = static_cast<const PanelApp*>(app);
    return p && p->handle && PanelServer_look_up(p->handle);
}

bool OrganiserOpen(std::ostringstream& problems) {
    constexpr std::uint16_t kOrganiser = 0x0899, kCalendarRow = 379;
    host_probe::Press(host_probe::kKeyLeftSoft);
    // Row 0 stands for no menu in front. The choice is made only after the menu is up, and the
    // calendar row is then awaited in the same way.
    if (!jvm_sms::WaitFor([] { return jvm_sms::MenuRow() != 0; })) {
        problems << "the left soft key opened no main menu\n";
        return false;
    }
    if (!jvm_sms::MenuChoose(kOrganiser) || !jvm_sms::WaitFor([] { return jvm_sms::MenuRow() == kCalendarRow; })) {
        problems << "the Organiser did not open (row " << jvm_sms::MenuRow() << ")\n";
        return false;
    }
    return true;
}

std::vector<Bytes> TimeReplies(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const cldr_client::Received& r : cldr_client::All())
        if (r.key == (0x19 << 8 | id)) out.push_back(r.bytes);
    return out;
}

Bytes TimeAsk(const Bytes& request, std::uint8_t id) {
    std::size_t before = 0;
    jvm_sms::OnUi([&] {
        before = TimeReplies(id).size();
        cldr_client::SendTo(0x19, request);
    });
    Bytes reply;
    // The replies are copied on the UI task, then compared outside it. `reply` is filled only when
    // the count has grown, so a timeout returns it empty.
    jvm_sms::WaitFor([&] {
        std::vector<Bytes> r;
        jvm_sms::OnUi([&] { r = TimeReplies(id); });
        if (r.size() <= before) return false;
        reply = r.back();
        return true;
    });
    return reply;
}

bool AlarmList(std::ostringstream& problems, std::vector<Listed>* out) {
    out->clear();
    const Bytes r = TimeAsk({0x44, 0x19, 0, 8}, 0x1A);
    if (r.size() < 4 || (r[2] != 1 && r[2] != 9)) {
        problems << "the time server's alarm list: " << jvm_sms::Hex(r) << "\n";
        return false;
    }
    // Byte 3 gives the number of 12-byte blocks from byte 4 on, and the size check stops at a
    // cut-off one: with a count of 2, 28 bytes give blocks at 4 and 16, but 27 bytes only the
    // first. A block that does not start with 1, 12 is stepped over.
    for (std::size_t at = 4, k = 0; k < r[3] && at + 12 <= r.size(); ++k, at += 12)
        if (r[at] == 1 && r[at + 1] == 12)
            out->push_back({r[at + 2], static_cast<std::uint16_t>(r[at + 4] << 8 | r[at + 5]), r[at + 6], r[at + 7],
                            r[at + 8], r[at + 9]});
    return true;
}

std::string Told(const std::vector<Listed>& list) {
    std::string s;
    char b[60];
    for (const Listed& l : list) {
        // The longest text these field types can give is 39 characters, so it fits the buffer with
        // its terminator.
        std::snprintf(b, sizeof b, " [clock byte %d %04d-%02d-%02d %02d:%02d]", l.clock_byte, l.year, l.month, l.day,
                      l.hour, l.minute);
        s += b;
    }
    return s.empty() ? " nothing" : s;
}

Bytes TimeServerClock() { return TimeAsk({0x43, 0x0A, 0, 0}, 0x0B); }

void SettingsClock24(std::ostringstream& problems) {
    bool format = false;
    jvm_sms::OnUi([&] {
        // The defaults stand in when the read fills nothing. Otherwise the date order and
        // separator that were read are written back unchanged, and only the clock entry is
        // replaced.
        std::uint8_t setting[3] = {TIME_CLOCK_DEFAULT, DATE_ORDER_DEFAULT, DATE_SEP_SLASH};
        (void)time_format_setting_read(setting);
        setting[0] = TIME_CLOCK_24;
        format = time_format_setting_write(setting) == 0;
    });
    if (!format) problems << "the 24-hour clock could not be written to the date and time settings\n";
}

bool IdleTakesNotifications(std::ostringstream& problems) {
    // The idle screen is told to take notifications only once the menu is
    // in front: before, a notification waiting for it could come up at
    // once and take the left soft key meant for the menu.
    rip_app_reset();
    host_probe::Press(host_probe::kKeyLeftSoft);
    if (!jvm_sms::WaitFor([] { return jvm_sms::MenuRow() != 0; })) {
        problems << "the left soft key opened no main menu\n";
        return false;
    }
    rip_app_idle_notifies_set(true);
    host_probe::Press(host_probe::kKeyEnd);
    // Both are needed: the menu has gone, and the soft notifications' first flag is 1. The flags
    // may be empty, so that is tested before the first is read.
    if (jvm_sms::WaitFor([] {
            const std::vector<std::uint8_t> f = SoftNotifAppl_flags();
            return jvm_sms::MenuRow() == 0 && !f.empty() && f[0] == 1;
        }))
        return true;
    problems << "the soft notifications do not take the idle screen (menu row " << jvm_sms::MenuRow() << ")\n";
    return false;
}
void IdleTakesNoNotifications() { rip_app_reset(); }

bool ChooseOption(std::ostringstream& problems, const std::function<void*()>& list, std::uint16_t text,
                  std::uint16_t other, const std::function<std::string()>& told) {
    int at = -1, selected = -1;
    // Reads the list afresh on the UI task, since the dialog can appear, move or close between
    // polls. Both indexes fall back to -1 first, so a list no longer shown leaves no old position
    // behind.
    auto look = [&] {
        at = -1, selected = -1;
        OnUi([&] {
            auto* o = static_cast<opt_delegApplication*>(list());
            if (!o || o->frame.state != OPT_STATE_SHOWN || !o->work) return;
            for (unsigned i = 0; i < o->work->count; ++i)
                if (o->work->items[i] == TEXT_ID(text) || (other && o->work->items[i] == TEXT_ID(other)))
                    at = static_cast<int>(i);
            selected = o->selected;
        });
        // This depends on the highlight, not on the item: a shown list that lacks the item ends
        // the wait at once and gets its own message instead of running into the timeout.
        return selected >= 0;
    };
    if (!WaitFor(look)) {
        problems << "no options list shown for item " << text << " (" << told() << ")\n";
        return false;
    }
    if (at < 0) {
        problems << "item " << text << " is not in the list\n";
        return false;
    }
    // With the item at 4 and the highlight at 1, Down is pressed three times. A press that moves
    // nothing is tried again in the next round, and the limit of 32 presses ends a list that never
    // gets there.
    for (int guard = 0; selected != at && guard < 32; ++guard) {
        const int was = selected;
        host_probe::Press(at > selected ? host_probe::kKeyDown : host_probe::kKeyUp);
        // Waiting for the highlight to leave its old place keeps the next direction from being
        // chosen on an outdated position, which could overshoot the item.
        WaitFor([&] { return look() && selected != was; });
    }
    if (selected != at) {
        problems << "the highlight did not reach item " << text << " (at " << selected << ")\n";
        return false;
    }
    // The key takes whatever is highlighted, so it is pressed only after the position has been
    // confirmed.
    host_probe::Press(host_probe::kKeyLeftSoft);
    return true;
}

}  // namespace jvm_calendar
