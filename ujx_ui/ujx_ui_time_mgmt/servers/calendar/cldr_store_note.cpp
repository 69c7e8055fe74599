// Notes between their messages and their records: the defaults of a write
// request, the record built from it, the read reply of a record; the alarm
// reference a new record carries; the date format byte of the settings.
#include <algorithm>
#include <cstring>

#include "cldr_store.h"
#include "os_mem.h"
#include "pmm.h"
#include "time_lib.h"
#include "time_text.h"

namespace {

bool DateOk(const CldrDateTime& dt) { return dt.year != CLDR_NO_YEAR && cldr_date_is_valid(&dt); }

bool HasTime(const CldrDateTime& dt) { return dt.hour != CLDR_NO_TIME && dt.minute != CLDR_NO_TIME; }

// The date-time with a missing time taken as 00:00:00.
CldrDateTime AtTime(CldrDateTime dt) {
    if (!HasTime(dt)) dt.hour = dt.minute = dt.second = 0;
    return dt;
}

// `secs` later, at the latest date-time at most.
CldrDateTime AddSecs(const CldrDateTime& dt, std::uint64_t secs) {
    static constexpr CldrDateTime kLatest = CLDR_DATETIME_LATEST;
    const std::uint64_t to = std::uint64_t{cldr_datetime_to_secs(&dt)} + secs;
    const std::uint64_t latest = cldr_datetime_to_secs(&kLatest);
    return to >= latest ? kLatest : cldr_secs_to_datetime(static_cast<std::uint32_t>(to));
}

template <typename T>
T* Copy(const T* from, std::uint32_t count) {
    if (!from || count == 0) return nullptr;
    auto* to = static_cast<T*>(os_block_alloc(count * sizeof(T)));
    if (to) std::memcpy(to, from, count * sizeof(T));
    return to;
}

bool OrderCodeOk(std::uint8_t code) { return code == 0 || code == 1 || code == 2 || code == 16 || code == 17; }
bool SeparatorCodeOk(std::uint8_t code) { return code == 0 || code == 4 || code == 8 || code == 32; }

}  // namespace

bool srvcldr_alarm_ref_get(const CldrDateTime* now, const CldrDateTime* start, std::uint16_t repeat,
                           std::uint32_t duration_minutes, std::uint32_t alarm_lead, CldrDateTime* reference) {
    *reference = CLDR_DATETIME_EPOCH;
    if (alarm_lead == CLDR_ALARM_LEAD_NONE) return false;
    static constexpr CldrDateTime kEpoch = CLDR_DATETIME_EPOCH;
    const CldrDateTime window_end = AddSecs(*now, std::uint64_t{alarm_lead} * 60);
    const auto duration = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{duration_minutes} * 60, 0xFFFFFFFFu));
    CldrDateTime first{}, clipped{}, last{};
    if (cldr_occurrence_find(start, repeat, duration, &kEpoch, &window_end, &first, &clipped, &last) != CLDR_OCC_FOUND)
        return false;
    *reference = last;
    return true;
}

void srvcldr_note_defaults_apply(CldrNote* r) {
    if (r->type == CLDR_TYPE_UNDATED) {
        r->start_year = r->end_year = 2002;
        r->start_month = r->end_month = 1;
        r->start_day = r->end_day = 1;
    } else if (r->start_year == CLDR_NO_YEAR) {
        r->start_year = r->end_year = 2004;
        r->end_month = r->start_month;
        r->end_day = r->start_day;
    }
    if (r->type != CLDR_TYPE_BIRTHDAY && r->type != CLDR_TYPE_ANNIVERSARY) {
        r->birth_year = CLDR_BIRTH_YEAR_NONE;
        return;
    }
    r->repeat = CLDR_REPEAT_YEARLY;
    if (r->start_hour == CLDR_NO_TIME || r->start_minute == CLDR_NO_TIME) {
        r->start_hour = r->end_hour = 12;
        r->start_minute = r->end_minute = 0;
    }
    if (r->start_month == 2 && r->start_day == 29)
        while (!time_is_leap_year(r->start_year) && r->start_year < 0xFFFF) ++r->start_year;
    r->end_year = r->start_year;
    r->end_month = r->start_month;
    r->end_day = r->start_day;
}

CldrNoteRecord* srvcldr_note_record_build(CldrStore*, const CldrNote* q, const CldrDateTime* index_start,
                                          const CldrDateTime* now) {
    auto* note = static_cast<CldrNoteRecord*>(os_block_alloc(sizeof(CldrNoteRecord)));
    if (!note) return nullptr;
    std::memset(note, 0, sizeof *note);
    CldrNoteHeader& h = note->header;
    h.category = srvcldr_category_of(q->category);
    h.type = q->type;
    h.note_id = q->note_id;
    h.start = {q->start_year, q->start_month, q->start_day, q->start_hour, q->start_minute, 0, 0};
    h.alarm_lead = q->alarm_lead;
    h.repeat = q->repeat;
    h.icon = q->icon;
    h.alarm_option = q->alarm_option;
    h.birth_year = q->birth_year;
    h.todo_state = q->todo_state;
    h.priority = q->priority;
    h.text1_length = q->text1 ? q->text1_length : 0;
    h.subject_length = q->subject ? q->subject_length : 0;
    h.number_length = q->number ? q->number_length : 0;
    h.block_length = q->block ? q->block_length : 0;
    note->text1 = Copy(q->text1, h.text1_length);
    note->subject = Copy(q->subject, h.subject_length);
    note->number = Copy(q->number, h.number_length);
    note->block = Copy(q->block, h.block_length);
    if ((h.text1_length && !note->text1) || (h.subject_length && !note->subject) ||
        (h.number_length && !note->number) || (h.block_length && !note->block)) {
        cldr_note_free(&note);
        return nullptr;
    }
    // Duration in minutes; 0 when the end lies before the start.
    const CldrDateTime start = AtTime(h.start);
    const CldrDateTime end = AtTime({q->end_year, q->end_month, q->end_day, q->end_hour, q->end_minute, 0, 0});
    if (DateOk(start) && DateOk(end) && cldr_time_is_valid(&start) && cldr_time_is_valid(&end) &&
        cldr_datetime_compare(&end, &start) >= 0)
        h.duration = static_cast<std::int32_t>((cldr_datetime_to_secs(&end) - cldr_datetime_to_secs(&start)) / 60);
    h.pending_alarm = CLDR_DATETIME_ZERO;
    srvcldr_alarm_ref_get(now, index_start, h.repeat, static_cast<std::uint32_t>(h.duration), h.alarm_lead,
                          &h.alarm_reference);
    return note;
}

CldrNoteRead* srvcldr_note_read(CldrStore* store, std::uint16_t record, std::uint32_t note_id,
                                const CldrDateTime* occurrence) {
    CldrNoteRead* reply = cldr_note_read_resp_new();
    if (!reply) return nullptr;
    std::uint8_t st = PMM_OK;
    CldrNoteRecord* note = nullptr;
    if (note_id > store->note_id_counter) {
        reply->status = CLDR_STATUS_INVALID;
    } else if (!(note = cldr_note_read_record(store, record, &st))) {
        reply->status = srvcldr_status_from_pmm(st);
    }
    if (!note) {
        reply->note_id = note_id;
        reply->type = CLDR_NOTE_TYPE_READ_FAILED;
        return reply;
    }
    const CldrNoteHeader& h = note->header;
    CldrDateTime start = h.start;
    if (occurrence && !cldr_datetime_is_zero(occurrence)) start = *occurrence;
    // The end: start plus duration; a note without time ends on the day the
    // duration reaches from 00:00:00, without time too. A start that is no
    // date gives the end it has.
    CldrDateTime end = start;
    if (DateOk(start) && cldr_time_is_valid(&start)) {
        const std::uint64_t duration = h.duration > 0 ? std::uint64_t(h.duration) * 60 : 0;
        end = AddSecs(AtTime(start), duration);
        if (!HasTime(start)) end.hour = end.minute = CLDR_NO_TIME;
    }
    reply->status = CLDR_STATUS_DONE;
    reply->category = h.category;
    reply->note_id = h.note_id;
    reply->alarm_lead = h.alarm_lead;
    reply->icon = h.icon;
    reply->alarm_option = h.alarm_option;
    reply->type = h.type;
    reply->start_year = start.year;
    reply->start_month = start.month;
    reply->start_day = start.day;
    reply->start_hour = start.hour;
    reply->start_minute = start.minute;
    reply->end_year = end.year;
    reply->end_month = end.month;
    reply->end_day = end.day;
    reply->end_hour = end.hour;
    reply->end_minute = end.minute;
    reply->repeat = h.repeat;
    reply->birth_year = h.birth_year;
    reply->priority = h.priority;
    reply->todo_state = h.todo_state;
    reply->text1_length = h.text1_length;
    reply->subject_length = h.subject_length;
    reply->number_length = h.number_length;
    reply->block_length = h.block_length;
    reply->text1 = note->text1;
    reply->subject = note->subject;
    reply->number = note->number;
    reply->block = note->block;
    note->text1 = note->subject = note->number = nullptr;
    note->block = nullptr;
    cldr_note_free(&note);
    return reply;
}

std::uint8_t srvcldr_date_format_get(std::uint8_t* format) {
    std::uint8_t setting[3];
    if (time_format_setting_read(setting) != 0) return 1;
    *format = OrderCodeOk(setting[1]) && SeparatorCodeOk(setting[2]) ? static_cast<std::uint8_t>(setting[1] | setting[2])
                                                                      : CLDR_DATE_FORMAT_DEFAULT;
    return 0;
}

std::uint8_t srvcldr_date_format_set(std::uint8_t format) {
    std::uint8_t order = CLDR_DATE_FORMAT_DEFAULT;
    std::uint8_t separator = CLDR_DATE_FORMAT_DEFAULT;
    if (format != CLDR_DATE_FORMAT_DEFAULT) {
        order = format & 0x13;
        separator = format & 0x2C;
        if (!OrderCodeOk(order) || !SeparatorCodeOk(separator)) return CLDR_STATUS_INVALID;
    }
    std::uint8_t setting[3];
    if (time_format_setting_read(setting) != 0) return 1;
    setting[1] = order;
    setting[2] = separator;
    return time_format_setting_write(setting) != 0 ? 1 : 0;
}
