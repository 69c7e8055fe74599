/*
 * Keeps one alarm set at the time server for the earliest coming note alarm, and turns its ringing
 * into an indication or, during a hold, into a mark on the note. Scheduling walks the store index,
 * keeps its choice in `server->current_alarm` and sends the set request; expiry is matched to that
 * record by `server_time`. The check, schedule and acknowledgement functions return the next time
 * request code, while expiry and the bulk deletions store one themselves and send a time read.
 * `alarms_armed` is 0 once an indication has gone out and 1 again after the acknowledgement.
 */
#include "cldr_alarm.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "cldr_time_msg.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"

namespace {

std::atomic<CldrAlarmLowrangeHook> g_lowrange_hook{nullptr};

constexpr CldrDateTime kLatest = CLDR_DATETIME_LATEST;

// A lead in minutes as seconds; leads beyond the 32-bit count saturate.
std::uint32_t LeadSecs(std::uint32_t lead_minutes) {
    // The product is formed in 64 bits because 32 bits would wrap: 71582788 minutes still give
    // 4294967280 seconds, one minute more gives the ceiling.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{lead_minutes} * 60, 0xFFFFFFFFu));
}

// The time-server moment of a date-time: its seconds, rounded up to the
// next whole minute when it carries seconds (the time server takes alarms
// at whole minutes only).
std::uint32_t WholeMinuteSecs(const CldrDateTime* dt) {
    const std::uint32_t secs = cldr_datetime_to_secs(dt);
    const std::uint32_t rest = secs % 60;
    if (rest == 0) return secs;
    const std::uint64_t up = std::uint64_t{secs} + (60 - rest);
    // Rounding the last seconds of the 32-bit range up would wrap to a moment near the epoch, so
    // they round down: 4294967295 has a rest of 15 and becomes 4294967280. Elsewhere 61 becomes
    // 120.
    return up > 0xFFFFFFFFu ? secs - rest : static_cast<std::uint32_t>(up);
}

// Both helpers use the calendar's comparison, so years below the epoch year count as the epoch
// year and a zero date-time sorts before real dates.
bool Later(const CldrDateTime& a, const CldrDateTime& b) { return cldr_datetime_compare(&a, &b) > 0; }
bool Earlier(const CldrDateTime& a, const CldrDateTime& b) { return cldr_datetime_compare(&a, &b) < 0; }

std::uint32_t HeaderDurationMinutes(const CldrNoteHeader& h) {
    return h.duration > 0 ? static_cast<std::uint32_t>(h.duration) : 0;
}

// Looks at the mark words alone; whether a marked note really holds a pending alarm is found out
// by srvcldr_alarm_marked_earliest.
bool AnyMark(const CldrStore& store) {
    for (std::uint32_t w : store.alarm_marks)
        if (w) return true;
    return false;
}

// The first occurrence of the entry that has not ended before `from`.
bool FirstFrom(const CldrIndexEntry& e, const CldrDateTime& from, CldrDateTime* q) {
    CldrDateTime first{}, clipped{}, last{};
    // An occurrence still running at `from` is accepted, so `q` may lie before `from`. `q` is
    // written only on success.
    if (cldr_occurrence_find(&e.start, e.repeat, e.duration, &from, &kLatest, &first, &clipped, &last) !=
        CLDR_OCC_FOUND)
        return false;
    *q = first;
    return true;
}

void ReplyDone(CalendarServer* server, CldrRequestEntry* entry, std::uint32_t note_id, std::uint8_t status) {
    cldr_alarm_done_resp resp{};
    resp.status = status;
    resp.note_id = note_id;
    std::uint8_t* msg = cldr_kmf_alarm_done_resp_pack(CLDR_ALARM_DONE_RESP, &resp);
    if (!msg) return;
    // Without a request there is no header to copy, but the status and note id are still sent.
    if (entry && entry->request) srvcldr_reply_hdr_copy(entry->request, msg);
    srvcldr_reply_send(server, entry, msg);
}

// The note id of a queued acknowledgement; 0 when it cannot be read.
std::uint32_t DoneNoteId(const CldrRequestEntry* entry) {
    cldr_alarm_done_req req{};
    if (!entry || !entry->request || !cldr_kmf_alarm_done_req_unpack(entry->request, &req)) return 0;
    return req.note_id;
}

void RecordNew(CalendarServer* server, const CldrDateTime& moment, std::uint32_t lead, std::uint32_t note_id) {
    // Dropping the old record first also clears its alarm at the time server. If the allocation
    // then fails, `current_alarm` stays null and srvcldr_alarm_schedule_next reports that nothing
    // is set.
    if (server->current_alarm) srvcldr_alarm_drop(server);
    auto* record = static_cast<CldrAlarmRecord*>(os_block_alloc(sizeof(CldrAlarmRecord)));
    if (!record) return;
    record->moment = moment;
    // The record's lead is signed and RecordOccurrence treats a negative one as no lead, so larger
    // leads are capped instead of turning negative.
    record->lead = static_cast<std::int32_t>(std::min<std::uint32_t>(lead, 0x7FFFFFFF));
    // Zero means that no alarm is set at the time server for this record; srvcldr_alarm_drop then
    // sends no clear.
    record->server_time = 0;
    record->note_id = note_id;
    server->current_alarm = record;
}

// The occurrence the current alarm record rings for.
CldrDateTime RecordOccurrence(const CldrAlarmRecord& r) {
    if (r.lead < 0) return r.moment;
    // Adds back the lead that scheduling took off: a moment of 09:45 with a lead of 900 gives the
    // 10:00 occurrence. This works because `moment` is kept as computed, without the rounding to a
    // whole minute.
    return cldr_datetime_add_secs(&r.moment, static_cast<std::uint32_t>(r.lead));
}

}  // namespace

void srvcldr_alarm_lowrange_hook_set(CldrAlarmLowrangeHook hook) { g_lowrange_hook.store(hook); }

// ---- Supporting operations ----

void srvcldr_time_read_send(CalendarServer* server) { srvcldr_time_send(server, cldr_kmf_time_get_req_pack()); }

void srvcldr_time_request_set(CalendarServer* server, std::uint32_t code) {
    // The code is stored before the read is sent, so it is in place when the answer arrives.
    server->pending_time_request = code;
    srvcldr_time_read_send(server);
}

void srvcldr_alarm_set_send(CalendarServer* server, const CldrDateTime* moment, bool hold) {
    // The rounded seconds are what gets remembered, since the expiry functions compare the alarm
    // time they are given with that value for equality.
    const std::uint32_t secs = WholeMinuteSecs(moment);
    if (hold)
        server->hold_alarm_time = secs;
    else if (server->current_alarm)
        server->current_alarm->server_time = secs;
    srvcldr_time_send(server, cldr_kmf_alarm_set_req_pack(secs));
}

void srvcldr_alarm_clear_send(CalendarServer* server, std::uint32_t secs) {
    srvcldr_time_send(server, cldr_kmf_alarm_clear_req_pack(secs));
}

std::uint8_t srvcldr_alarm_mark(CalendarServer* server, std::uint16_t position, const CldrDateTime* pending) {
    CldrStore* store = &server->store;
    if (position >= store->count) return CLDR_STATUS_FAILED;
    // The mark is set before the header is touched and stays if the read or write then fails.
    // srvcldr_alarm_due_check clears such leftovers once no marked note yields a pending alarm.
    srvcldr_alarm_mark_put(store, position, true);
    CldrNoteHeader h{};
    std::uint8_t st = cldr_note_read_header(store, store->index[position].record, &h);
    if (st != PMM_OK) return st;
    h.pending_alarm = *pending;
    return cldr_note_write_header(store, store->index[position].record, &h);
}

void srvcldr_alarm_unmark(CalendarServer* server, std::uint16_t position) {
    srvcldr_alarm_mark_put(&server->store, position, false);
}

std::uint16_t srvcldr_alarm_marked_earliest(CalendarServer* server, CldrDateTime* pending) {
    CldrStore* store = &server->store;
    std::uint16_t best = CLDR_INDEX_NONE;
    CldrDateTime best_time = CLDR_DATETIME_ZERO;
    for (std::uint16_t p = 0; p < store->count; ++p) {
        if (!srvcldr_alarm_mark_get(store, p)) continue;
        CldrNoteHeader h{};
        if (cldr_note_read_header(store, store->index[p].record, &h) != PMM_OK) continue;
        if (cldr_datetime_is_zero(&h.pending_alarm)) continue;
        // The comparison is strict, so of equal pending alarms the lowest position wins.
        if (best == CLDR_INDEX_NONE || Earlier(h.pending_alarm, best_time)) {
            best = p;
            best_time = h.pending_alarm;
        }
    }
    // When no marked note qualifies, the caller receives the zero date-time together with
    // CLDR_INDEX_NONE.
    if (pending) *pending = best_time;
    return best;
}

bool srvcldr_alarm_indication_send(CalendarServer* server, std::uint16_t position, const CldrDateTime* occurrence) {
    CldrStore* store = &server->store;
    if (position >= store->count) return false;
    const CldrIndexEntry& e = store->index[position];
    CldrNoteRead* read = srvcldr_note_read(store, e.record, e.note_id, occurrence);
    if (!read) return false;
    if (read->status != CLDR_STATUS_DONE) {
        cldr_note_read_resp_free(&read);
        return false;
    }
    // An indication answers no request, so it carries transaction 0 in place of the one a read
    // reply would have.
    read->transaction = 0;
    std::uint8_t* msg = cldr_kmf_note_read_resp_pack(CLDR_NOTE_READ_RESP, read);
    cldr_note_read_resp_free(&read);
    if (!msg) return false;
    // The message was packed as a note read reply; replacing the leading bytes makes it an
    // indication while the body keeps the read reply's layout.
    msg[0] = 0;
    msg[1] = CLDR_ALARM_IND;
    // The low-range copy follows the indication: it is made from a copy of
    // the bytes, the port takes the message.
    std::uint8_t* copy = nullptr;
    // The hook is loaded once into a local, so the pointer tested is the pointer called even if
    // another hook is installed in between.
    const CldrAlarmLowrangeHook hook = g_lowrange_hook.load();
    if (hook) {
        const std::uint16_t n = CM_KMFMes_GetLength(msg);
        copy = CM_KMFMes_AllocNoWait(n);
        // A failed allocation costs only the low-range copy; the indication itself still goes out.
        if (copy) std::memcpy(copy, msg, n);
    }
    srvcldr_indication_send(server, msg);
    if (copy) {
        hook(server, copy);
        CM_KMFMes_Free(copy);
    }
    return true;
}

void srvcldr_alarm_deliver_marked(CalendarServer* server, std::uint16_t position, const CldrDateTime* pending) {
    CldrStore* store = &server->store;
    if (position >= store->count) return;
    // The mark is removed before anything can fail, so a note that cannot be read or sent is not
    // picked again by every later check.
    srvcldr_alarm_unmark(server, position);
    CldrNoteHeader h{};
    const std::uint16_t record = store->index[position].record;
    if (cldr_note_read_header(store, record, &h) != PMM_OK) return;
    const CldrDateTime occurrence = *pending;
    if (!srvcldr_alarm_indication_send(server, position, &occurrence)) return;
    server->alarms_armed = 0;
    // The pending alarm is cleared only after the indication has been sent; on a failed send the
    // header keeps it.
    h.pending_alarm = CLDR_DATETIME_ZERO;
    cldr_note_write_header(store, record, &h);
}

// ---- Scheduling ----

std::uint32_t srvcldr_alarm_schedule_next(CalendarServer* server, const CldrDateTime* now) {
    // Each note with an alarm offers one candidate moment, its next occurrence that has not rung
    // less its lead, and the earliest candidate wins.
    const CldrStore& store = server->store;
    bool found = false;
    CldrDateTime best = kLatest;
    std::uint32_t best_lead = 0;
    std::uint32_t best_id = 0;
    for (std::uint16_t p = 0; p < store.count; ++p) {
        const CldrIndexEntry& e = store.index[p];
        if (e.alarm_lead == CLDR_ALARM_LEAD_NONE) continue;
        const std::uint32_t lead = LeadSecs(e.alarm_lead);
        // An alarm ringing now belongs to an occurrence one lead ahead, so the search starts
        // there: at 09:00 with a lead of 900 it starts at 09:15, and an occurrence at 10:00 gives
        // the moment 09:45.
        const CldrDateTime window = cldr_datetime_add_secs(now, lead);
        CldrDateTime q{};
        if (!FirstFrom(e, window, &q)) continue;
        const CldrDateTime moment = cldr_datetime_sub_secs(&q, lead);
        // An occurrence at or before the reference, or overlapping it, has
        // rung already.
        const bool alarmed = !Later(moment, e.alarm_reference) &&
                             (!Later(q, e.alarm_reference) || cldr_datetime_diff_secs(&q, &e.alarm_reference) < e.duration);
        if (alarmed) {
            if (e.repeat == CLDR_REPEAT_NONE) continue;
            // One second past the end is needed because an occurrence ending exactly at the search
            // start still counts as running: 10:00 lasting 3600 seconds continues from 11:00:01.
            // The sum is 64-bit so that the largest duration cannot wrap to 0.
            const std::uint64_t skip = std::uint64_t{e.duration} + 1;
            const CldrDateTime from = cldr_datetime_add_secs(&q, static_cast<std::uint32_t>(std::min<std::uint64_t>(skip, 0xFFFFFFFFu)));
            if (!FirstFrom(e, from, &q)) continue;
        }
        // Computed anew because `q` may have moved on to the following occurrence.
        const CldrDateTime candidate = cldr_datetime_sub_secs(&q, lead);
        if (!found || Earlier(candidate, best)) {
            found = true;
            best = candidate;
            best_lead = lead;
            best_id = e.note_id;
        }
    }
    // An existing record is replaced only by a strictly earlier moment: a record for 09:45
    // survives another 09:45 but gives way to 09:30.
    if (found && !(server->current_alarm && !Later(server->current_alarm->moment, best)))
        RecordNew(server, best, best_lead, best_id);
    if (!server->current_alarm) return CLDR_TREQ_NONE;
    // The set request is sent for a kept record too, which also renews its `server_time`.
    srvcldr_alarm_set_send(server, &server->current_alarm->moment, false);
    return CLDR_TREQ_ALARM_SET;
}

std::uint32_t srvcldr_alarm_due_check(CalendarServer* server, const CldrDateTime* now) {
    CldrStore* store = &server->store;
    // Marks left over from a hold come before newly due alarms. One delivery ends the check, so a
    // call sends at most one indication.
    if (!server->alarm_hold && AnyMark(*store)) {
        CldrDateTime pending{};
        const std::uint16_t p = srvcldr_alarm_marked_earliest(server, &pending);
        if (p != CLDR_INDEX_NONE) {
            srvcldr_alarm_deliver_marked(server, p, &pending);
            return CLDR_TREQ_NONE;
        }
        // Marks whose notes hold no pending alarm (their header write
        // failed) designate nothing to deliver: they would stop every
        // further alarm.
        std::memset(store->alarm_marks, 0, sizeof store->alarm_marks);
    }
    std::uint16_t due = CLDR_INDEX_NONE;
    CldrDateTime due_q{};
    for (std::uint16_t p = 0; p < store->count; ++p) {
        const CldrIndexEntry& e = store->index[p];
        if (e.alarm_lead == CLDR_ALARM_LEAD_NONE) continue;
        const CldrDateTime to = cldr_datetime_add_secs(now, LeadSecs(e.alarm_lead));
        // The window ends at now plus the lead and reaches 14 days back: on 1 June at 09:00 with a
        // lead of 900 it runs from 18 May 09:15 to 1 June 09:15.
        const CldrDateTime from = cldr_datetime_sub_secs(&to, CLDR_ALARM_DUE_WINDOW);
        CldrDateTime first{}, clipped{}, q{};
        // The last occurrence in the window is taken as `q`, so of several missed repeats of one
        // note only the latest is considered.
        if (cldr_occurrence_find(&e.start, e.repeat, e.duration, &from, &to, &first, &clipped, &q) != CLDR_OCC_FOUND)
            continue;
        // An occurrence at or before the reference has been dealt with and must not be delivered
        // twice.
        if (!Later(q, e.alarm_reference)) continue;
        if (server->alarm_hold) {
            CldrNoteHeader h{};
            if (cldr_note_read_header(store, e.record, &h) != PMM_OK) continue;
            // While held, the note's pending alarm plays the part of the reference. Without this
            // test the occurrence just marked would be found due again by each further check.
            if (!cldr_datetime_is_zero(&h.pending_alarm) && !Later(q, h.pending_alarm)) continue;
        }
        // Among the notes the earliest due occurrence goes first; the others wait for later
        // checks.
        if (due == CLDR_INDEX_NONE || Earlier(q, due_q)) {
            due = p;
            due_q = q;
        }
    }
    if (due == CLDR_INDEX_NONE) return CLDR_TREQ_RESCHEDULE;
    if (server->alarm_hold) {
        // A pending alarm that could not be written would be found due
        // again by every further check: the alarms are scheduled instead.
        return srvcldr_alarm_mark(server, due, &due_q) == PMM_OK ? CLDR_TREQ_ALARM_CHECK : CLDR_TREQ_RESCHEDULE;
    }
    if (!srvcldr_alarm_indication_send(server, due, &due_q)) return CLDR_TREQ_RESCHEDULE;
    server->alarms_armed = 0;
    return CLDR_TREQ_NONE;
}

void srvcldr_alarm_expired(CalendarServer* server, std::uint32_t alarm_time) {
    CldrAlarmRecord* record = server->current_alarm;
    // An expiry whose time differs from the record's belongs to an alarm that has since been
    // replaced or dropped, and is ignored.
    if (!record || record->server_time != alarm_time) return;
    const std::uint16_t p = srvcldr_index_find_by_id(&server->store, record->note_id);
    if (p != CLDR_INDEX_NONE) {
        server->alarms_armed = 0;
        const CldrDateTime occurrence = RecordOccurrence(*record);
        if (!srvcldr_alarm_indication_send(server, p, &occurrence)) {
            // Nothing went out, so no acknowledgement will come to arm the alarms again; this is
            // done here and a new scheduling is requested.
            server->alarms_armed = 1;
            srvcldr_time_request_set(server, CLDR_TREQ_RESCHEDULE);
        }
    }
    // The alarm has rung, so zeroing this keeps srvcldr_alarm_drop from sending a clear for it.
    record->server_time = 0;
    srvcldr_alarm_drop(server);
}

void srvcldr_alarm_expired_in_hold(CalendarServer* server, std::uint32_t alarm_time) {
    CldrAlarmRecord* record = server->current_alarm;
    if (!record || record->server_time != alarm_time) return;
    const std::uint16_t p = srvcldr_index_find_by_id(&server->store, record->note_id);
    if (p == CLDR_INDEX_NONE) return;
    // Taken by value while the record still exists, since the record is freed below.
    const CldrDateTime occurrence = RecordOccurrence(*record);
    const std::uint8_t st = srvcldr_alarm_mark(server, p, &occurrence);
    // The alarm has rung: there is nothing left to clear at the time server.
    record->server_time = 0;
    srvcldr_alarm_drop(server);
    srvcldr_time_request_set(server, st == PMM_OK ? CLDR_TREQ_ALARM_CHECK : CLDR_TREQ_RESCHEDULE);
}

void srvcldr_alarm_hold_start(CalendarServer* server, const CldrDateTime* now) {
    // Together with the rounding to a whole minute the hold alarm comes 60 to 119 seconds ahead:
    // 10:00:00 gives 10:01:00, and 10:00:20 gives 10:02:00.
    const CldrDateTime at = cldr_datetime_add_secs(now, 60);
    srvcldr_alarm_set_send(server, &at, true);
}

void srvcldr_alarm_hold_end(CalendarServer* server) {
    // The hold ends before delivery, so later checks deliver the remaining marks instead of adding
    // new ones. Only the earliest is delivered here.
    server->alarm_hold = 0;
    server->hold_alarm_time = 0;
    CldrDateTime pending{};
    const std::uint16_t p = srvcldr_alarm_marked_earliest(server, &pending);
    if (p != CLDR_INDEX_NONE) srvcldr_alarm_deliver_marked(server, p, &pending);
}

void srvcldr_alarm_refs_update(CalendarServer* server, const CldrDateTime* now) {
    CldrStore* store = &server->store;
    for (std::uint16_t p = 0; p < store->count; ++p) {
        CldrIndexEntry& e = store->index[p];
        CldrDateTime ref{};
        // The index keeps the duration in seconds while this call takes minutes.
        srvcldr_alarm_ref_get(now, &e.start, e.repeat, e.duration / 60, e.alarm_lead, &ref);
        // References only move back here. One left ahead of a clock that was set back would make
        // coming occurrences count as already rung.
        if (!Earlier(ref, e.alarm_reference)) continue;
        CldrNoteHeader h{};
        if (cldr_note_read_header(store, e.record, &h) != PMM_OK) continue;
        h.alarm_reference = ref;
        // The index entry follows only a successful header write, so that both keep the same
        // reference.
        if (cldr_note_write_header(store, e.record, &h) == PMM_OK) e.alarm_reference = ref;
    }
}

void srvcldr_alarm_drop(CalendarServer* server) {
    CldrAlarmRecord* record = server->current_alarm;
    if (!record) return;
    // Callers whose alarm has already rung set `server_time` to 0 beforehand; otherwise the time
    // server is told to forget it.
    if (record->server_time != 0) srvcldr_alarm_clear_send(server, record->server_time);
    os_block_dealloc(record);
    server->current_alarm = nullptr;
}

bool srvcldr_alarm_is_for_note(const CalendarServer* server, std::uint32_t note_id) {
    return server->current_alarm && server->current_alarm->note_id == note_id;
}

// ---- Bulk deletions ----

std::uint8_t srvcldr_old_notes_purge(CalendarServer* server, const CldrDateTime* now, std::uint8_t days,
                                     std::uint16_t type_mask) {
    CldrStore* store = &server->store;
    if (days == 0 || store->count == 0) return CLDR_STATUS_NOTHING_DELETED;
    const CldrDateTime today = {now->year, now->month, now->day, 0, 0, 0, 0};
    // Counted from midnight, not from the present hour: on 20 May at 15:30 with 5 days the cutoff
    // is 15 May 00:00:00. A note ending exactly then is deleted, one ending a minute later is
    // kept.
    const CldrDateTime cutoff = cldr_datetime_sub_secs(&today, std::uint32_t{days} * 86400);
    std::uint8_t status = CLDR_STATUS_NOTHING_DELETED;
    bool current_deleted = false;
    // Runs from the last position down, so a deletion does not shift the positions still to be
    // visited.
    for (std::uint16_t p = store->count; p-- > 0;) {
        // A copy, because the note id is needed after the entry has been deleted.
        const CldrIndexEntry e = store->index[p];
        if (e.repeat != CLDR_REPEAT_NONE || !(e.type & type_mask) || e.category != 0) continue;
        const CldrDateTime end = cldr_datetime_add_secs(&e.start, e.duration);
        if (Later(end, cutoff)) continue;
        const std::uint8_t st = srvcldr_note_delete(store, e.record);
        if (st != CLDR_STATUS_DONE) {
            // A failure stops the purge and becomes the result even when earlier notes were
            // deleted.
            status = st;
            break;
        }
        if (server->list) srvcldr_list_invalidate(server->list);
        status = CLDR_STATUS_DONE;
        if (srvcldr_alarm_is_for_note(server, e.note_id)) current_deleted = true;
    }
    // Done once after the loop, also after a failure, so the alarm of a deleted note does not stay
    // set.
    if (current_deleted) {
        srvcldr_alarm_drop(server);
        srvcldr_time_request_set(server, CLDR_TREQ_RESCHEDULE);
    }
    return status;
}

std::uint8_t srvcldr_finished_notes_delete(CalendarServer* server, std::uint16_t type_mask) {
    CldrStore* store = &server->store;
    if (store->count == 0) return CLDR_STATUS_NOTHING_DELETED;
    bool deleted = false;
    bool current_deleted = false;
    std::uint8_t failure = CLDR_STATUS_DONE;
    for (std::uint16_t p = store->count; p-- > 0;) {
        const CldrIndexEntry e = store->index[p];
        if (e.category != 1 || !(e.type & type_mask)) continue;
        // The done state is read from the note's header, so each to-do note of a matching type
        // costs a read.
        CldrNoteHeader h{};
        if (cldr_note_read_header(store, e.record, &h) != PMM_OK) {
            failure = CLDR_STATUS_FAILED;
            break;
        }
        if (h.todo_state != 1) continue;
        const std::uint8_t st = srvcldr_note_delete(store, e.record);
        if (st != CLDR_STATUS_DONE) {
            failure = st;
            break;
        }
        if (server->list) srvcldr_list_invalidate(server->list);
        deleted = true;
        if (srvcldr_alarm_is_for_note(server, e.note_id)) current_deleted = true;
    }
    // Comes before the failure return, since notes deleted before the failure may include the one
    // the current alarm rings for.
    if (current_deleted) {
        srvcldr_alarm_drop(server);
        srvcldr_time_request_set(server, CLDR_TREQ_RESCHEDULE);
    }
    if (failure != CLDR_STATUS_DONE) return failure;
    return deleted ? CLDR_STATUS_DONE : CLDR_STATUS_NOTHING_DELETED;
}

// ---- The acknowledgement ----

std::uint32_t srvcldr_alarm_done(CalendarServer* server, const CldrDateTime* now, CldrRequestEntry* entry) {
    CldrStore* store = &server->store;
    const std::uint32_t note_id = DoneNoteId(entry);
    std::uint8_t status = CLDR_STATUS_DONE;
    std::uint32_t result = CLDR_TREQ_ALARM_CHECK;
    // An id above the counter is answered as invalid; one within it that the index lacks is
    // answered as failed.
    if (note_id > store->note_id_counter) {
        status = CLDR_STATUS_INVALID;
    } else {
        const std::uint16_t p = srvcldr_index_find_by_id(store, note_id);
        CldrNoteHeader h{};
        if (p == CLDR_INDEX_NONE) {
            status = CLDR_STATUS_FAILED;
        } else if (cldr_note_read_header(store, store->index[p].record, &h) != PMM_OK) {
            status = CLDR_STATUS_FAILED;
            // A store failure ends the chain of time requests, whereas an unknown note still lets
            // the check for other due alarms go on.
            result = CLDR_TREQ_NONE;
        } else {
            CldrDateTime ref{};
            if (!srvcldr_alarm_ref_get(now, &store->index[p].start, h.repeat, HeaderDurationMinutes(h), h.alarm_lead,
                                       &ref)) {
                status = CLDR_STATUS_FAILED;
            } else {
                // Moving the reference is what silences the alarm: scheduling and the due check
                // compare occurrences with it.
                store->index[p].alarm_reference = ref;
                h.alarm_reference = ref;
                if (cldr_note_write_header(store, store->index[p].record, &h) != PMM_OK) {
                    status = CLDR_STATUS_FAILED;
                    result = CLDR_TREQ_NONE;
                }
            }
        }
    }
    // Reached on every path, so even a failed acknowledgement arms the alarms again and is
    // answered.
    server->alarms_armed = 1;
    ReplyDone(server, entry, note_id, status);
    return result;
}

std::uint32_t srvcldr_alarm_done_fail(CalendarServer* server, CldrRequestEntry* entry) {
    // Without a current time no new reference can be computed, so the note's reference stays as it
    // was and only the arming and the reply are done.
    server->alarms_armed = 1;
    ReplyDone(server, entry, DoneNoteId(entry), CLDR_STATUS_NO_TIME);
    return CLDR_TREQ_NONE;
}
