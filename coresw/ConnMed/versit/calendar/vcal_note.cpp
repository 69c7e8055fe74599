// The vCalendar store's helpers: the note mappings, the calendar and time
// requests with their replies, the status replies to applications, the
// next occurrence of a yearly note and the IrMC information text.
#include "vcal_note.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "coding.h"
#include "kmf_msg.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "time_lib.h"
#include "time_msg.h"

namespace {

// Trace points, one per operation.
enum : std::uint32_t {
    // The values count up by one from here (kTrWriteReqBuild is 0x430202), so a name inserted in
    // the middle changes the trace number of those after it.
    kTrFromNoteMsg = 0x430201,
    kTrWriteReqBuild,
    kTrWriteReq,
    kTrFromReadResp,
    kTrNoteReplyBuild,
    kTrNoteInd,
    kTrNextYear,
    kTrIrmcInfo,
    kTrListReq,
    kTrListResp,
    kTrReadReq,
    kTrDeleteReq,
    kTrDeleteResp,
    kTrNewIdReq,
    kTrNewIdResp,
    kTrWriteResp,
    kTrDeleteKindReq,
    kTrDeleteKind1Req,
    kTrDeleteKindResp,
    kTrTimeReq,
    kTrZoneReq,
    kTrZoneResp,
    kTrTimeSetReq,
    kTrMsg29,
    kTrMsg2a,
    kTrMsg30,
    kTrMsg2e,
    kTrStatusTaken,
};

// A birthday is held at the last seconds of its day, so vcal_entry_next_year does not count one
// dated today as past. The functions that work out alarm leads use the same moment.
constexpr std::uint8_t kBirthdayHour = 23, kBirthdayMinute = 59, kBirthdaySecond = 58;
// In a request's alarm_lead it means no alarm, while in alarm_option and alarm_tone it marks an
// audible one.
constexpr std::uint32_t kNone32 = 0xFFFFFFFFu;
constexpr std::uint16_t kAnyYear = 0xFFFF;
constexpr std::uint8_t kAnyDay = 0xFF;
constexpr std::uint16_t kAllTypes = 0xFFFF;
constexpr std::uint16_t kUnsetYear = 255;  // an entry of this start year is not sent

// The time server's replies: byte 2 the status, byte 3 the sub-block count,
// sub-blocks from byte 4 on, each {id, length, ...}.
constexpr std::uint32_t kTimeHead = 4;
constexpr std::uint8_t kTimeValid = 1;
constexpr std::uint8_t kZoneUnknown = 0xFF;
constexpr std::uint8_t kZoneSelector = 2;

// Byte 1 is the message number. It is read when the payload has at least two bytes; otherwise, or
// for a null reply, 0 is traced.
void Log(const char* what, const std::uint8_t* reply) {
    SimTraceWritef("vcal_note: %s (message 0x%02X): dropped\n", what,
                   reply && kmf_payload_available(reply) >= 2 ? reply[1] : 0u);
}

bool IsBirthday(const VcalEntry* e) { return e->note_type == VCAL_TYPE_BIRTHDAY; }

time_date_time ToLib(const VcalDateTime& d) { return {{d.year, d.month, d.day}, {d.hour, d.minute, d.second}}; }

// Starts from a zeroed value because the library's type has no field for the spare byte.
VcalDateTime FromLib(const time_date_time& t) {
    VcalDateTime d{};
    d.year = t.date.year;
    d.month = t.date.month;
    d.day = t.date.day;
    d.hour = t.time.hours;
    d.minute = t.time.minutes;
    d.second = t.time.seconds;
    return d;
}

VcalDateTime At(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
                std::uint8_t second) {
    VcalDateTime d{};
    d.year = year;
    d.month = month;
    d.day = day;
    d.hour = hour;
    d.minute = minute;
    d.second = second;
    return d;
}

// The moment `minutes` before `from` (minutes may be negative: after it).
// Added in steps the date library's signed seconds hold.
VcalDateTime MinutesBefore(const VcalDateTime& from, std::int32_t minutes) {
    time_date_time t = ToLib(from);
    // Computed in 64 bits, since minutes * 60 can exceed 32: 40,000,000 minutes are 2,400,000,000
    // seconds. 15 minutes give -900, a step back in time.
    std::int64_t secs = -static_cast<std::int64_t>(minutes) * 60;
    constexpr std::int64_t kStep = 1 << 30;
    while (secs != 0) {
        // Limits each step to 1,073,741,824 seconds either way. The 2,400,000,000 seconds above
        // take two full steps and one of 252,516,352.
        const std::int64_t step = secs > kStep ? kStep : secs < -kStep ? -kStep : secs;
        date_time_add_secs(&t, static_cast<std::int32_t>(step));
        secs -= step;
    }
    return FromLib(t);
}

// Seconds from `from` to `to`.
std::int32_t SecondsTo(const VcalDateTime& from, const VcalDateTime& to) {
    const time_date_time a = ToLib(from), b = ToLib(to);
    return date_time_diff_secs(&a, &b);
}

// A new copy of n units and a terminator; null for n 0 or without memory.
ucs2_char* CopyUnits(const ucs2_char* text, std::uint32_t n) {
    if (!text || n == 0) return nullptr;
    // Two bytes for each unit and two for the terminator, which the source need not have. The
    // caller owns the copy.
    auto* copy = static_cast<ucs2_char*>(os_block_alloc(2 * (n + 1)));
    if (!copy) return nullptr;
    std::memcpy(copy, text, 2 * n);
    copy[n] = 0;
    return copy;
}

std::uint32_t Units(const ucs2_char* text) { return text ? ucs2_strlen(text) : 0; }

// The low bytes of up to n units, stopping at a 0, as a terminated text.
void LowBytes(char* out, const ucs2_char* units, std::uint32_t n) {
    // The buffer needs n + 1 bytes, as the terminator is written after the last character. Null
    // units give an empty text.
    std::uint32_t i = 0;
    if (units)
        for (; i < n && units[i] != 0; ++i) out[i] = static_cast<char>(units[i] & 0xFF);
    out[i] = 0;
}

int Send(std::uint8_t resource, void* sender, std::uint8_t* m) {
    // A null payload is what a builder returns on failure, so callers can pass a builder's result
    // straight in and still get 1.
    if (!m) return 1;
    return CM_ComMgr_SendToResource(resource, sender, m) == 0 ? 0 : 1;
}

// Packs a plain calendar request record into a new payload.
template <typename R>
std::uint8_t* Pack(std::uint8_t* (*pack)(std::uint8_t, const R*), std::uint8_t id, const R& record) {
    return pack(id, &record);
}

// Unpacks a calendar reply into `record`: false (logged) for no or a
// malformed reply.
template <typename R>
bool Unpack(bool (*unpack)(const std::uint8_t*, R*), const std::uint8_t* reply, R* record, const char* what) {
    // Tested here so that the unpack function is not called without a reply. After false the
    // callers leave the record alone and do not clean it.
    if (!reply) {
        Log(what, reply);
        return false;
    }
    if (!unpack(reply, record)) {
        Log(what, reply);
        return false;
    }
    return true;
}

// Walks the sub-blocks of a time server reply of `n` bytes; `visit` gets
// each {id, length, bytes} and says whether it is well formed. False
// (logged) when one runs past the end, is shorter than its own head or is
// refused by `visit`.
template <typename Visit>
bool WalkTimeBlocks(const std::uint8_t* reply, std::uint32_t n, Visit visit) {
    // The caller must have checked that the reply has at least kTimeHead bytes: byte 3 is read
    // here, and n - at is unsigned and would wrap with fewer.
    const std::uint8_t count = reply[3];
    std::uint32_t at = kTimeHead;
    for (unsigned i = 0; i < count; ++i) {
        if (n - at < 2) {
            Log("time reply: sub-block head past the end", reply);
            return false;
        }
        const std::uint8_t length = reply[at + 1];
        // The length includes its own two-byte head, so less than 2 is malformed. The upper bound
        // keeps `at` from passing n, which keeps the subtraction in the next round valid.
        if (length < 2 || length > n - at) {
            Log("time reply: sub-block length out of bounds", reply);
            return false;
        }
        // The visitor sees a block that lies fully inside the reply, but has to compare its length
        // with the fields it reads.
        if (!visit(reply + at, length)) {
            Log("time reply: sub-block too short for its fields", reply);
            return false;
        }
        // With 8 bytes and a count of 1, a block of length 4 moves this from 4 to 8 and the walk
        // ends. A count of 2 would fail in the next round, with 0 bytes left.
        at += length;
    }
    return true;
}

// Orders two moments field by field (year first); negative when a < b.
int Compare(const VcalDateTime& a, const VcalDateTime& b) {
    // From the coarsest field to the finest, so the first difference decides. The year is apart
    // because it is 16 bits wide.
    const std::uint8_t* fa[] = {&a.month, &a.day, &a.hour, &a.minute, &a.second};
    const std::uint8_t* fb[] = {&b.month, &b.day, &b.hour, &b.minute, &b.second};
    if (a.year != b.year) return a.year < b.year ? -1 : 1;
    for (int i = 0; i < 5; ++i)
        if (*fa[i] != *fb[i]) return *fa[i] < *fb[i] ? -1 : 1;
    return 0;
}

// Moves `moment` into the current or the next year when it lies before now;
// its new year.
std::uint16_t NextOccurrence(VcalDateTime moment, const VcalDateTime& now) {
    // With now at 10 May 2024, 1 June 2002 becomes 2024, 1 March 2002 becomes 2025, and a date in
    // 2030 keeps its year. The moment is a copy, so the caller has to store the returned year.
    if (Compare(moment, now) < 0) {
        moment.year = now.year;
        if (Compare(moment, now) < 0) moment.year = static_cast<std::uint16_t>(now.year + 1);
    }
    return moment.year;
}

int StatusReply(std::uint32_t trace, void* sender, void* requester, std::uint8_t id, std::uint8_t status,
                std::uint8_t tid) {
    mon_trace_point(trace);
    if (!requester) {
        SimTraceWritef("vcal_note: status 0x%02X without a requester: not sent\n", id);
        return 1;
    }
    SrvvcsStatus* record = srvvcs_status_msg_new();
    if (!record) return 1;
    record->tid = tid;
    record->id = id;
    record->status = status;
    std::uint8_t* m = srvvcs_status_msg_pack(id, record);
    // Freed before the packed message is tested, so the record is released whether packing worked
    // or not.
    srvvcs_status_msg_free(&record);
    if (!m) return 1;
    // The outcome of the sending is not looked at; 0 means the message was handed over.
    ConnLayer_SendWithResource(requester, sender, SRVVCS_RESOURCE, m);
    return 0;
}

}  // namespace

// ---- Mapping ----

int vcal_entry_from_note_msg(SrvvcsNote** note, VcalEntry* entry, VcalSmsRecord* sms, std::uint8_t* device,
                             std::uint8_t* object) {
    mon_trace_point(kTrFromNoteMsg);
    // Past this check the message is used up on each path, also when the result is 1 for a null
    // entry.
    if (!note || !*note) return 1;
    SrvvcsNote* n = *note;
    if (!entry) {
        srvvcs_obj_msg_free(note);
        return 1;
    }
    if (n->note_type == VCAL_TYPE_BIRTHDAY) {
        // The time in the message is ignored for a birthday, and so is its end.
        entry->start = At(n->start_year, n->start_month, n->start_day, kBirthdayHour, kBirthdayMinute, kBirthdaySecond);
        entry->end = entry->start;
    } else {
        entry->start = At(n->start_year, n->start_month, n->start_day, n->start_hour, n->start_minute, 0);
        // Without an end year the entry's end is not touched, so the entry should come in zeroed;
        // the same holds for the alarm below.
        if (n->end_year != SRVVCS_NO_YEAR)
            entry->end = At(n->end_year, n->end_month, n->end_day, n->end_hour, n->end_minute, 0);
    }
    // The alarm from the entry's start taken at its whole minute (23:59 for a
    // birthday, whatever time the message gave it).
    if (n->alarm != SRVVCS_NO_ALARM) {
        VcalDateTime at = entry->start;
        // Gives the alarm a whole minute. For a birthday with a lead of 60 it becomes 22:59:00;
        // srvvcs_note_reply_build later measures 3658 seconds to 23:59:58 and divides back to 60.
        at.second = 0;
        entry->alarm = MinutesBefore(at, n->alarm);
    }
    entry->alarm_kind = n->alarm_tone != 0 ? VCAL_ALARM_AUDIBLE : VCAL_ALARM_DISPLAY;
    entry->icon = n->category;
    entry->note_type = n->note_type;
    entry->kind = n->todo;
    entry->repeat = static_cast<std::int16_t>(n->repeat);
    entry->birth_year = n->birth_year;
    entry->priority = n->priority;
    entry->status = n->todo_status;
    entry->extra = n->extra;
    // The record's texts are zero-terminated copies of their lengths: the
    // entry takes them over (the subject is the message's text 2).
    entry->text1 = n->length2 ? n->text2 : nullptr;
    entry->text2 = n->length1 ? n->text1 : nullptr;
    entry->text3 = n->length3 ? n->text3 : nullptr;
    // A text the entry has taken over is removed from the record, or the free at the end would
    // release it under the entry. A text of length 0 stays with the record and goes with it.
    if (entry->text1) n->text2 = nullptr;
    if (entry->text2) n->text1 = nullptr;
    if (entry->text3) n->text3 = nullptr;
    if (sms && n->sms) {
        char digits[SRVVCS_NUMBER_UNITS + 1];
        LowBytes(digits, n->sms->number, SRVVCS_NUMBER_UNITS);
        // Cleared first, so bytes the two conversions do not fill are 0.
        std::memset(sms, 0, sizeof *sms);
        code_number_to_bcd(sms->centre, digits);
        // The recipient: its length in bytes, two per character.
        char recipient[128];
        // The buffer holds 127 characters and a terminator, so the halved length must not exceed
        // 127; a length of 255 gives just that.
        LowBytes(recipient, n->sms->recipient, n->sms->recipient_length / 2u);
        sms->recipient_length = static_cast<std::uint8_t>(code_number_to_address(sms->recipient, recipient));
    }
    if (n->kind == SRVVCS_KIND_INFRARED_LINK && n->link) {
        if (device) *device = n->link->device;
        if (object) *object = n->link->object;
    }
    srvvcs_obj_msg_free(note);
    return 0;
}

CldrNote* srvvcs_cal_write_req_build(const VcalEntry* entry, std::uint32_t note_id) {
    mon_trace_point(kTrWriteReqBuild);
    // Reads the entry and copies its texts, so the caller still owns them; srvvcs_cal_write_req is
    // where they are freed.
    if (!entry) return nullptr;
    CldrNote* r = cldr_note_write_req_new();
    if (!r) return nullptr;
    const bool birthday = IsBirthday(entry);
    r->transaction = VCAL_TID_WRITE;
    r->message = CLDR_NOTE_WRITE_REQ;
    // The request's category is the entry's kind, 0 for an event and 1 for a to-do, the value that
    // srvvcs_cal_delete_kind_req_build deletes by.
    r->category = entry->kind;
    r->note_id = note_id;
    r->reserved8 = kNone32;  // the reference
    r->icon = entry->icon;
    r->type = entry->note_type;
    r->repeat = static_cast<std::uint16_t>(entry->repeat);
    r->priority = entry->priority;
    r->todo_state = entry->status;
    const VcalDateTime& s = entry->start;
    r->start_year = s.year, r->start_month = s.month, r->start_day = s.day;
    // The fixed time is put in here as well, so a birthday is stored at 23:59 whatever time the
    // entry holds.
    r->start_hour = birthday ? kBirthdayHour : s.hour;
    r->start_minute = birthday ? kBirthdayMinute : s.minute;
    // A note without an end ends at its start.
    const VcalDateTime& e = entry->end.year != 0 ? entry->end : entry->start;
    r->end_year = e.year, r->end_month = e.month, r->end_day = e.day;
    r->end_hour = birthday ? kBirthdayHour : e.hour;
    r->end_minute = birthday ? kBirthdayMinute : e.minute;
    r->alarm_lead = kNone32;
    if (entry->alarm.year != 0) {
        VcalDateTime at = entry->start;
        // The lead is measured from the birthday's fixed time, matching the hour and minute sent
        // above.
        if (birthday) at.hour = kBirthdayHour, at.minute = kBirthdayMinute, at.second = kBirthdaySecond;
        const std::int32_t secs = SecondsTo(entry->alarm, at);
        // Rounded down to whole minutes: an alarm at 08:45:00 for a start at 09:00:30 gives 930
        // seconds and a lead of 15. An alarm after the start gives a negative number and is
        // dropped.
        if (secs >= 0) r->alarm_lead = static_cast<std::uint32_t>(secs / 60);
    }
    r->alarm_option = entry->alarm_kind == VCAL_ALARM_AUDIBLE ? kNone32 : 0;
    r->birth_year = birthday ? entry->birth_year : SRVVCS_NO_YEAR;
    // The texts, each in a buffer of 161 characters.
    const auto put = [](const ucs2_char* text, std::uint32_t max, ucs2_char** part) -> std::uint32_t {
        std::uint32_t n = Units(text);
        // Keeps one unit for the terminator, so at most VCAL_NOTE_TEXT_UNITS - 1 characters are
        // sent and the rest is cut off.
        if (n > VCAL_NOTE_TEXT_UNITS - 1) n = VCAL_NOTE_TEXT_UNITS - 1;
        // The second limit is what the length field can hold, 255 for the one-byte length of the
        // number.
        if (n > max) n = max;
        if (n == 0) return 0;
        auto* buffer = static_cast<ucs2_char*>(os_block_alloc(VCAL_NOTE_TEXT_UNITS * sizeof(ucs2_char)));
        // Without memory the length is 0, so the note goes out without this text and the request
        // does not fail.
        if (!buffer) return 0;
        // The whole buffer is cleared, which also supplies the terminator after a shorter text.
        std::memset(buffer, 0, VCAL_NOTE_TEXT_UNITS * sizeof(ucs2_char));
        std::memcpy(buffer, text, n * sizeof(ucs2_char));
        *part = buffer;
        return n;
    };
    r->subject_length = static_cast<std::uint16_t>(put(entry->text1, 0xFFFF, &r->subject));
    r->text1_length = static_cast<std::uint16_t>(put(entry->text2, 0xFFFF, &r->text1));
    r->number_length = static_cast<std::uint8_t>(put(entry->text3, 0xFF, &r->number));
    return r;
}

int srvvcs_cal_write_req(void* sender, VcalEntry* entry, std::uint32_t note_id) {
    mon_trace_point(kTrWriteReq);
    if (!entry) return 1;
    CldrNote* r = srvvcs_cal_write_req_build(entry, note_id);
    std::uint8_t* m = r ? cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, r) : nullptr;
    cldr_note_write_req_free(&r);
    // The request has its own copies by now. The entry's texts are freed whether or not the
    // request could be built, so the caller cannot try again with the same entry.
    vcal_entry_texts_free(entry);
    return Send(CLDR_RESOURCE, sender, m);
}

int vcal_entry_from_read_resp(const std::uint8_t* reply, VcalEntry* entry, std::uint8_t* birthday,
                              std::uint8_t* spare) {
    mon_trace_point(kTrFromReadResp);
    // Both outputs are set ahead of the checks, so they hold 0 when the function returns 1.
    if (spare) *spare = 0;
    if (birthday) *birthday = 0;
    if (!entry) return 1;
    CldrNoteRead n{};
    if (!Unpack(cldr_kmf_note_read_resp_unpack, reply, &n, "calendar read reply malformed")) return 1;
    if (n.status != CLDR_STATUS_DONE) {
        // A reply that unpacked has to be cleaned on this path too, although nothing is taken from
        // it.
        cldr_note_read_resp_clean(&n);
        return 1;
    }
    const bool is_birthday = n.type == VCAL_TYPE_BIRTHDAY;
    if (is_birthday) {
        entry->start = At(n.start_year, n.start_month, n.start_day, kBirthdayHour, kBirthdayMinute, kBirthdaySecond);
        if (birthday) *birthday = 1;
    } else {
        entry->start = At(n.start_year, n.start_month, n.start_day, n.start_hour, n.start_minute, 0);
    }
    if (n.end_year != SRVVCS_NO_YEAR) entry->end = At(n.end_year, n.end_month, n.end_day, n.end_hour, n.end_minute, 0);
    if (n.alarm_lead != kNone32)
        entry->alarm = MinutesBefore(At(n.start_year, n.start_month, n.start_day, n.start_hour, n.start_minute, 0),
                                     static_cast<std::int32_t>(n.alarm_lead));
    entry->alarm_kind = n.alarm_option != 0 ? VCAL_ALARM_AUDIBLE : VCAL_ALARM_DISPLAY;
    entry->reference = n.reserved4;
    entry->icon = n.icon;
    entry->note_type = n.type;
    entry->kind = n.category;
    entry->status = n.todo_state;
    entry->priority = n.priority;
    entry->repeat = static_cast<std::int16_t>(n.repeat);
    entry->birth_year = n.birth_year;
    // The unpacked parts are copies of their lengths without terminator.
    entry->text1 = CopyUnits(n.subject, n.subject_length);
    entry->text2 = CopyUnits(n.text1, n.text1_length);
    entry->text3 = CopyUnits(n.number, n.number_length);
    cldr_note_read_resp_clean(&n);
    return 0;
}

std::uint8_t* srvvcs_note_reply_build(VcalEntry* entry, int, std::uint8_t id, std::uint8_t kind) {
    mon_trace_point(kTrNoteReplyBuild);
    if (!entry) return nullptr;
    if (entry->start.year == kUnsetYear) {
        // Past the null check the entry's texts are released on each way out, so the caller gives
        // them up also when the result is null.
        vcal_entry_texts_free(entry);
        return nullptr;
    }
    SrvvcsNoteReply* r = srvvcs_obj_reply_new();
    if (!r) {
        vcal_entry_texts_free(entry);
        return nullptr;
    }
    const bool birthday = IsBirthday(entry);
    r->tid = VCAL_TID_NOTE_IND;
    r->id = id;
    r->kind = kind;
    r->todo = entry->kind;
    r->alarm = SRVVCS_NO_ALARM;
    if (entry->alarm.year != 0) {
        VcalDateTime at = entry->start;
        // An ordinary note is measured from its whole minute; for a birthday the next line puts
        // the seconds to 58 again.
        at.second = 0;
        if (birthday) at.hour = kBirthdayHour, at.minute = kBirthdayMinute, at.second = kBirthdaySecond;
        const std::int32_t secs = SecondsTo(entry->alarm, at);
        if (secs >= 0) r->alarm = secs / 60;
    }
    const VcalDateTime& s = entry->start;
    if (s.year == 0) {
        // A to-do without a due time has start year 0. It is sent with the no-year mark, 0xFF for
        // month and day and midnight as the time.
        r->start_year = SRVVCS_NO_YEAR;
        r->start_month = r->start_day = 0xFF;
        r->start_hour = r->start_minute = 0;
    } else {
        r->start_year = s.year, r->start_month = s.month, r->start_day = s.day;
        r->start_hour = birthday ? kBirthdayHour : s.hour;
        r->start_minute = birthday ? kBirthdayMinute : s.minute;
    }
    if (entry->end.year != 0) {
        const VcalDateTime& e = entry->end;
        r->end_year = e.year, r->end_month = e.month, r->end_day = e.day;
        r->end_hour = birthday ? kBirthdayHour : e.hour;
        r->end_minute = birthday ? kBirthdayMinute : e.minute;
    } else {
        // Copied from the reply's start and not the entry's, so the placeholders of a note without
        // a date and a birthday's fixed time carry over to the end.
        r->end_year = r->start_year, r->end_month = r->start_month, r->end_day = r->start_day;
        r->end_hour = r->start_hour, r->end_minute = r->start_minute;
    }
    r->todo_status = entry->status;
    r->priority = entry->priority;
    r->category = entry->icon;
    r->note_type = entry->note_type;
    r->extra = entry->extra;
    r->repeat = static_cast<std::uint16_t>(entry->repeat);
    r->birth_year = entry->birth_year;
    r->alarm_tone = entry->alarm_kind == VCAL_ALARM_AUDIBLE ? kNone32 : 0;
    // The message's text 2 is the subject; the record only borrows them.
    std::uint32_t n1 = Units(entry->text2), n2 = Units(entry->text1), n3 = Units(entry->text3);
    // Limited to the width of the field: 65,536 characters would otherwise be cut to a length of
    // 0.
    r->length1 = static_cast<std::uint16_t>(n1 > 0xFFFF ? 0xFFFF : n1);
    r->length2 = static_cast<std::uint16_t>(n2 > 0xFFFF ? 0xFFFF : n2);
    r->length3 = static_cast<std::uint8_t>(n3 > 0xFF ? 0xFF : n3);
    r->text1 = entry->text2, r->text2 = entry->text1, r->text3 = entry->text3;
    std::uint8_t* m = srvvcs_note_reply_pack(id, r);
    // The texts belong to the entry. Left in the record they would be released with it and then
    // once more by vcal_entry_texts_free.
    r->text1 = r->text2 = r->text3 = nullptr;
    srvvcs_obj_reply_free(&r);
    vcal_entry_texts_free(entry);
    return m;
}

int srvvcs_note_ind(void* sender, VcalEntry* entry, std::uint8_t kind) {
    mon_trace_point(kTrNoteInd);
    // Uses up the entry's texts, as the builder frees them also when it gives no message.
    std::uint8_t* m = srvvcs_note_reply_build(entry, 0, SRVVCS_NOTE_RECEIVED, kind);
    if (!m) return 1;
    CM_ComMgr_SendIndWithResource(sender, SRVVCS_RESOURCE, m);
    return 0;
}

int vcal_entry_next_year(const std::uint8_t* reply, VcalEntry* entry) {
    mon_trace_point(kTrNextYear);
    if (!reply || !entry) return 1;
    const std::uint32_t n = kmf_payload_available(reply);
    if (n < kTimeHead) {
        Log("time reply cut short", reply);
        return 1;
    }
    // Any other status ends here with the entry unchanged and without a log line.
    if (reply[2] != kTimeValid) return 1;
    bool have_now = false, valid = false;
    VcalDateTime now{};
    const bool ok = WalkTimeBlocks(reply, n, [&](const std::uint8_t* b, std::uint8_t length) {
        // The first time block counts and later ones are passed over.
        if (b[0] == TIME_SB_TIME && !have_now) {
            // The last field read is b[10], so the block needs 11 bytes with its head. False makes
            // the walk log the reply and give up.
            if (length < 11) return false;
            // The year comes high byte first: 0x07, 0xE8 is 2024.
            now = At(static_cast<std::uint16_t>(b[4] << 8 | b[5]), b[6], b[7], b[8], b[9], b[10]);
            have_now = true;
        } else if (b[0] == TIME_SB_VALIDITY) {
            if (length < 3) return false;
            if (b[2] == 1) valid = true;
        }
        return true;
    });
    if (!ok) return 1;
    // Both blocks are needed: one with the time and one that declares it valid. Nothing has been
    // written to the entry so far.
    if (!have_now || !valid || now.month < 1 || now.month > 12 || now.day < 1 || now.day > 31) return 1;
    // Compared field by field, the same number of years added to both dates
    // changes nothing: early years compare as they are.
    VcalDateTime note = entry->start;
    // Applied to a copy, so the entry keeps its own time. A note dated today compares as still to
    // come until the day's last seconds.
    note.hour = kBirthdayHour, note.minute = kBirthdayMinute, note.second = kBirthdaySecond;
    note.year = NextOccurrence(note, now);
    entry->start.year = note.year;
    if (entry->alarm.year != 0) {
        entry->alarm.year = NextOccurrence(entry->alarm, now);
        // Keeps the note from preceding its alarm. If now is 10 May 2024 12:00, the note 10 May
        // and its alarm 10 May 09:00, the note stays in 2024 but the alarm has passed and goes to
        // 2025, so the note follows to 2025.
        if (Compare(note, entry->alarm) < 0) ++entry->start.year;
    }
    return 0;
}

int vcal_irmc_info_write(std::uint32_t records, VersitBuffer* buffer, int keep_length) {
    mon_trace_point(kTrIrmcInfo);
    if (!buffer || !buffer->data) return 1;
    static const char kCharsets[] = "ENCODING=QUOTED-PRINTABLE;CHARSET=ASCII;CHARSET=UTF-8;\r\n"
                                    " CHARSET=ISO-8859-1;CHARSET=ISO-8859-5;CHARSET=ISO-8859-8:=";
    char text[VCAL_IRMC_INFO_MAX + 32];
    // Each text property takes a pair of arguments: the encoding list, which ends in ":=", and the
    // longest text, giving ":=160". The numbers equal VCAL_TEXT_MAX and VCAL_LOCATION_MAX but are
    // written out, so a change to those constants has to be repeated here.
    const int n = std::snprintf(text, sizeof text,
                                "IEL:0x04\r\n"
                                "X-IRMC-FIELDS:\r\n"
                                "<Begin>\r\n"
                                "VERSION:1.0:2.0\r\n"
                                "DTSTART:\r\n"
                                "DTEND:\r\n"
                                "DUE:\r\n"
                                "COMPLETED:\r\n"
                                "DALARM[1]:\r\n"
                                "AALARM[1]:\r\n"
                                "RRULE:\r\n"
                                "SUMMARY;%s%d\r\n"
                                "DESCRIPTION;%s%d\r\n"
                                "CATEGORIES;%s%d\r\n"
                                "LOCATION;%s%d\r\n"
                                "<End>\r\n"
                                "Total-Records:%u\r\n"
                                "Maximum-Records:%d\r\n",
                                kCharsets, 160, kCharsets, 160, kCharsets, 160, kCharsets, 48, records,
                                VCAL_NOTE_TABLE_SIZE);
    // The terminator is copied as well and needs its byte, though it is not counted in the
    // buffer's length. On a misfit the buffer is left untouched.
    if (n < 0 || static_cast<std::uint32_t>(n) + 1 > buffer->capacity) {
        SimTraceWritef("vcal_note: IrMC information of %d bytes does not fit %u\n", n, buffer->capacity);
        return 1;
    }
    std::memcpy(buffer->data, text, static_cast<std::size_t>(n) + 1);
    // With keep_length set the text is placed in the buffer but the length stays the caller's
    // business.
    if (!keep_length) buffer->length = static_cast<std::uint16_t>(n);
    return 0;
}

// ---- Calendar requests and replies ----

std::uint8_t* srvvcs_cal_list_req_build(std::uint32_t after_id, std::uint16_t type_mask, std::uint8_t flag) {
    cldr_note_ids_req r{};
    r.transaction = VCAL_TID_LIST;
    // The mask and the flag are passed through unchanged; the flag travels in the category field.
    r.type_mask = type_mask;
    r.note_id = after_id;
    r.category = flag;
    return Pack(cldr_kmf_note_ids_req_pack, CLDR_NOTE_IDS_REQ, r);
}

int srvvcs_cal_list_req(void* sender, std::uint32_t after_id, std::uint16_t type_mask, std::uint8_t flag) {
    mon_trace_point(kTrListReq);
    return Send(CLDR_RESOURCE, sender, srvvcs_cal_list_req_build(after_id, type_mask, flag));
}

int srvvcs_cal_list_resp(const std::uint8_t* reply, VcalNoteSlot* table, std::uint16_t* count,
                         std::uint32_t* last_id) {
    mon_trace_point(kTrListResp);
    if (!table || !count) return VCAL_REPLY_FAILED;
    cldr_note_ids_resp r{};
    if (!Unpack(cldr_kmf_note_ids_resp_unpack, reply, &r, "calendar list reply malformed")) return VCAL_REPLY_FAILED;
    int result = VCAL_REPLY_FAILED;
    if (r.status == CLDR_STATUS_DONE || r.status == CLDR_STATUS_END) {
        // Ids are added behind those already in the table, so the caller starts with a count of 0
        // and passes the same table and count for each reply. The table's size ends the loop
        // early.
        for (unsigned i = 0; i < r.count && *count < VCAL_NOTE_TABLE_SIZE; ++i) {
            table[*count].note_id = r.ids[i];
            ++*count;
            // Ends up as the last id stored, which is what the next srvvcs_cal_list_req can take
            // as after_id.
            if (last_id) *last_id = r.ids[i];
        }
    }
    if (r.status == CLDR_STATUS_DONE)
        result = *count < r.total ? VCAL_REPLY_MORE : VCAL_REPLY_LAST;
    else if (r.status == CLDR_STATUS_END || r.status == CLDR_STATUS_NOT_FOUND)
        result = VCAL_REPLY_LAST;
    cldr_note_ids_resp_clean(&r);
    return result;
}

std::uint8_t* srvvcs_cal_read_req_build(std::uint32_t note_id) {
    cldr_note_read_req r{};
    r.transaction = VCAL_TID_READ;
    r.note_id = note_id;
    // The note is chosen by its id; the date fields are filled with their all-ones values.
    r.year = kAnyYear;
    r.month = kAnyDay;
    r.day = kAnyDay;
    return Pack(cldr_kmf_note_read_req_pack, CLDR_NOTE_READ_REQ, r);
}

int srvvcs_cal_read_req(void* sender, std::uint32_t note_id) {
    mon_trace_point(kTrReadReq);
    return Send(CLDR_RESOURCE, sender, srvvcs_cal_read_req_build(note_id));
}

std::uint8_t* srvvcs_cal_delete_req_build(std::uint32_t note_id) {
    cldr_note_delete_req r{};
    r.transaction = VCAL_TID_DELETE;
    r.note_id = note_id;
    r.reserved8 = kNone32;
    return Pack(cldr_kmf_note_delete_req_pack, CLDR_NOTE_DELETE_REQ, r);
}

int srvvcs_cal_delete_req(void* sender, std::uint32_t note_id) {
    mon_trace_point(kTrDeleteReq);
    return Send(CLDR_RESOURCE, sender, srvvcs_cal_delete_req_build(note_id));
}

int srvvcs_cal_delete_resp(const std::uint8_t* reply) {
    mon_trace_point(kTrDeleteResp);
    cldr_note_delete_resp r{};
    if (!Unpack(cldr_kmf_note_delete_resp_unpack, reply, &r, "calendar delete reply malformed")) return 1;
    // Every status but CLDR_STATUS_FAILED counts as success.
    return r.status == CLDR_STATUS_FAILED ? 1 : 0;
}

std::uint8_t* srvvcs_cal_new_id_req_build() {
    cldr_note_id_req r{};
    r.transaction = VCAL_TID_NEW_ID;
    r.category = 0;
    return Pack(cldr_kmf_note_id_req_pack, CLDR_NOTE_ID_REQ, r);
}

int srvvcs_cal_new_id_req(void* sender) {
    mon_trace_point(kTrNewIdReq);
    return Send(CLDR_RESOURCE, sender, srvvcs_cal_new_id_req_build());
}

int srvvcs_cal_new_id_resp(const std::uint8_t* reply, std::uint32_t* id) {
    mon_trace_point(kTrNewIdResp);
    cldr_note_id_resp r{};
    if (!Unpack(cldr_kmf_note_id_resp_unpack, reply, &r, "calendar new-id reply malformed")) return VCAL_REPLY_FAILED;
    if (r.status == CLDR_STATUS_DONE) {
        if (id) *id = r.note_id;
        return 0;
    }
    // Both kinds of full are reported as one, apart from other failures, so the caller can tell
    // lack of room from an error.
    if (r.status == CLDR_STATUS_MEMORY_FULL || r.status == CLDR_STATUS_CLASS_FULL) return VCAL_REPLY_FULL;
    return VCAL_REPLY_FAILED;
}

int srvvcs_cal_write_resp(const std::uint8_t* reply, std::uint32_t* id) {
    mon_trace_point(kTrWriteResp);
    cldr_note_write_resp r{};
    if (!Unpack(cldr_kmf_note_write_resp_unpack, reply, &r, "calendar write reply malformed")) return 1;
    if (r.status != CLDR_STATUS_DONE) return 1;
    // Written on success alone; after a result of 1 the caller's id is unchanged.
    if (id) *id = r.note_id;
    return 0;
}

std::uint8_t* srvvcs_cal_delete_kind_req_build(std::uint8_t kind) {
    cldr_notes_delete_all_req r{};
    r.transaction = VCAL_TID_DELETE_KIND;
    // The mask covers all note types, so the kind alone selects what is deleted: 0 for events, 1
    // for to-dos.
    r.type_mask = kAllTypes;
    r.reserved4 = kNone32;
    r.category = kind;
    return Pack(cldr_kmf_notes_delete_all_req_pack, CLDR_NOTES_DELETE_ALL_REQ, r);
}

int srvvcs_cal_delete_kind_req(void* sender) {
    mon_trace_point(kTrDeleteKindReq);
    return Send(CLDR_RESOURCE, sender, srvvcs_cal_delete_kind_req_build(0));
}

int srvvcs_cal_delete_kind1_req(void* sender) {
    mon_trace_point(kTrDeleteKind1Req);
    return Send(CLDR_RESOURCE, sender, srvvcs_cal_delete_kind_req_build(1));
}

int srvvcs_cal_delete_kind_resp(const std::uint8_t* reply) {
    mon_trace_point(kTrDeleteKindResp);
    cldr_notes_delete_all_resp r{};
    if (!Unpack(cldr_kmf_notes_delete_all_resp_unpack, reply, &r, "calendar delete-kind reply malformed")) return 1;
    // Statuses 1 and 10 are the failures; the others count as done.
    return r.status == 1 || r.status == 10 ? 1 : 0;
}

// ---- Time server ----

namespace {
std::uint8_t* TimeMessage(std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    // Builders set just the bytes that differ from 0, so the message has to be cleared first.
    // Without memory the null goes back through the builder to Send.
    if (m) std::memset(m, 0, n);
    return m;
}
}  // namespace

std::uint8_t* srvvcs_time_req_build() {
    std::uint8_t* m = TimeMessage(kTimeHead);
    if (m) m[0] = VCAL_TID_TIME, m[1] = TIME_GET_REQ;
    return m;
}

int srvvcs_time_req(void* sender) {
    mon_trace_point(kTrTimeReq);
    return Send(TIME_RESOURCE, sender, srvvcs_time_req_build());
}

std::uint8_t* srvvcs_zone_req_build() {
    std::uint8_t* m = TimeMessage(kTimeHead);
    if (m) m[0] = VCAL_TID_ZONE, m[1] = TIME_SETTINGS_GET_REQ, m[2] = kZoneSelector;
    return m;
}

int srvvcs_zone_req(void* sender) {
    mon_trace_point(kTrZoneReq);
    return Send(TIME_RESOURCE, sender, srvvcs_zone_req_build());
}

int srvvcs_zone_resp(const std::uint8_t* reply, std::int32_t* offset) {
    mon_trace_point(kTrZoneResp);
    if (!reply) return 1;
    const std::uint32_t n = kmf_payload_available(reply);
    if (n < kTimeHead) {
        Log("zone reply cut short", reply);
        return 1;
    }
    // Returns 1 before the blocks are looked at, leaving the offset alone.
    if (reply[2] != kTimeValid) return 1;
    bool have = false;
    std::uint8_t zone = kZoneUnknown;
    const bool ok = WalkTimeBlocks(reply, n, [&](const std::uint8_t* b, std::uint8_t length) {
        if (b[0] == TIME_SB_CLOCK && !have) {
            // The zone is byte 3 of the block, so four bytes have to be there.
            if (length < 4) return false;
            zone = b[3];
            have = true;
        }
        return true;
    });
    if (!ok) return 1;
    // The number of quarter hours, bit 7 for a negative zone; 0xFF unknown.
    if (have && zone != kZoneUnknown && offset) *offset = (zone & 0x80) ? -(zone & 0x7F) : zone;
    return 0;
}

std::uint8_t* srvvcs_time_set_req_build() {
    // {id, length 12, kind, format, year, month, day, hour, minute, second, 0}
    const std::uint8_t b[] = {VCAL_TID_TIME_SET, TIME_SET_REQ, 0, 1, TIME_SB_TIME, 12, TIME_KIND_CURRENT,
                              TIME_FMT_DATE_TIME, 2003 >> 8, 2003 & 0xFF, 1, 1, 12, 0, 0, 0};
    // The message is 16 bytes: the 4-byte head and one sub-block of 12. It sets 1 January 2003,
    // 12:00:00, with the year split into 7 and 211 (7 * 256 + 211).
    std::uint8_t* m = TimeMessage(sizeof b);
    if (m) std::memcpy(m, b, sizeof b);
    return m;
}

int srvvcs_time_set_req(void* sender) {
    mon_trace_point(kTrTimeSetReq);
    return Send(TIME_RESOURCE, sender, srvvcs_time_set_req_build());
}

// ---- Status replies to applications ----

int srvvcs_msg29_reply(void* sender, void* requester, std::uint8_t status, std::uint8_t tid) {
    return StatusReply(kTrMsg29, sender, requester, SRVVCS_NOTE_SEND_ANSWER, status, tid);
}

int srvvcs_msg2a_reply(void* sender, void* requester, std::uint8_t status, std::uint8_t tid) {
    return StatusReply(kTrMsg2a, sender, requester, SRVVCS_NOTE_SEND_RESULT, status, tid);
}

int srvvcs_msg30_reply(void* sender, void* requester, std::uint8_t tid) {
    // Takes no status from the caller, since a cancellation is reported as SRVVCS_STATUS_OK.
    return StatusReply(kTrMsg30, sender, requester, SRVVCS_NOTE_CANCELLED, SRVVCS_STATUS_OK, tid);
}

int srvvcs_msg2e_reply(void* sender, void* requester, std::uint8_t status) {
    // Uses a fixed transaction number where the other replies send the one they are given.
    return StatusReply(kTrMsg2e, sender, requester, SRVVCS_DATA_STORE_ANSWER, status, VCAL_TID_STORE_ANSWER);
}

int srvvcs_status_taken(const std::uint8_t* message) {
    mon_trace_point(kTrStatusTaken);
    SrvvcsStatus s{};
    // A message that cannot be unpacked gives 1, the same as a status other than
    // SRVVCS_STATUS_TAKEN, so the caller cannot tell the two apart.
    if (!srvvcs_status_msg_unpack(message, &s)) return 1;
    return s.status == SRVVCS_STATUS_TAKEN ? 0 : 1;
}
