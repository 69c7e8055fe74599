// The requests that create, change and remove notes: a new note id, the
// note check, the note write, the deletion of one note, of all notes of a
// kind and of old or done notes, and the data block request the server
// does not serve. The write and the old-notes deletion run once the time
// driver knows the current date-time.
#include <cstdio>
#include <cstring>

#include "cldr_alarm.h"
#include "cldr_icon.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_store.h"
#include "pmm.h"

namespace {

constexpr std::uint32_t kDefaultIcon = 0x8000005E;
// Texts longer than their limits are cut in NoteWrite, while a number or block over its limit
// makes FieldsCheck refuse the whole note.
constexpr std::uint16_t kText1Max = 256;
constexpr std::uint16_t kSubjectMax = 160;
constexpr std::uint16_t kSubjectMax2 = 3000;
constexpr std::uint8_t kNumberMax = 48;
constexpr std::uint8_t kBlockMax = 1;

void Trace(const char* what, const CldrRequestEntry* entry) {
    std::fprintf(stderr, "SRVCLDR : %s (request 0x%02X), dropped\n", what,
                 entry && entry->request ? entry->request[1] : 0);
}

// Packs the reply with the request's transaction and id + 1 and sends it.
template <typename Record, typename Pack>
void Answer(CalendarServer* server, CldrRequestEntry* entry, Record* reply, Pack pack) {
    reply->transaction = entry->request[0];
    reply->message = static_cast<std::uint8_t>(entry->request[1] + 1);
    std::uint8_t* payload = pack(reply->message, reply);
    if (!payload) {
        Trace("no memory for the reply", entry);
        return;
    }
    srvcldr_reply_hdr_copy(entry->request, payload);
    srvcldr_reply_send(server, entry, payload);
}

// A note has exactly one type bit, because requests select notes with type masks. A combination
// such as 3 is refused, and so is 256.
bool IsNoteType(std::uint16_t type) {
    switch (type) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128: case 512: return true;
    default: return false;
    }
}

// The note carries no seconds, so both date-times get 0 there and compare by the minute.
CldrDateTime StartOf(const CldrNote& n) {
    return {n.start_year, n.start_month, n.start_day, n.start_hour, n.start_minute, 0, 0};
}
CldrDateTime EndOf(const CldrNote& n) { return {n.end_year, n.end_month, n.end_day, n.end_hour, n.end_minute, 0, 0}; }

// The date-time with a missing time taken as 00:00:00, as the index keeps it.
CldrDateTime AtTime(CldrDateTime dt) {
    // One missing field is enough to clear the whole time, so a half-filled time does not take
    // part in comparisons.
    if (dt.hour == CLDR_NO_TIME || dt.minute == CLDR_NO_TIME) dt.hour = dt.minute = dt.second = 0;
    return dt;
}

// The end some types take from their start.
void EndFromStart(CldrNote* n) {
    // The first group ends at the moment it starts. A reminder takes over only the time and keeps
    // its own end date. Other types keep the end they came with.
    switch (n->type) {
    case CLDR_TYPE_CALL:
    case CLDR_TYPE_BIRTHDAY:
    case CLDR_TYPE_ANNIVERSARY:
    case 0x0200:
        n->end_year = n->start_year;
        n->end_month = n->start_month;
        n->end_day = n->start_day;
        n->end_hour = n->start_hour;
        n->end_minute = n->start_minute;
        break;
    case CLDR_TYPE_REMINDER:
        n->end_hour = n->start_hour;
        n->end_minute = n->start_minute;
        break;
    default: break;
    }
}

// The write's field checks (the dates, the order of start and end, the
// type, the id, the icon and the lengths): 0 or status 4.
std::uint8_t FieldsCheck(const CalendarServer* server, const CldrNote& n) {
    const CldrDateTime start = StartOf(n);
    const CldrDateTime end = EndOf(n);
    if (!cldr_date_is_valid(&start) || !cldr_time_is_valid(&start) || !cldr_date_is_valid(&end) ||
        !cldr_time_is_valid(&end))
        return CLDR_STATUS_INVALID;
    const CldrDateTime from = AtTime(start), to = AtTime(end);
    // With missing times taken as midnight, a note without a start time may end at 10:00 on the
    // same day, but one that starts at 10:00 and has no end time on that day is refused.
    if (cldr_datetime_compare(&from, &to) > 0) return CLDR_STATUS_INVALID;
    if (!IsNoteType(n.type)) return CLDR_STATUS_INVALID;
    // Ids come from the note id request, which raises the counter; a higher one was not handed
    // out.
    if (n.note_id > server->store.note_id_counter) return CLDR_STATUS_INVALID;
    // A note may go without an icon, but an icon that is given has to be known to the icon table.
    if (n.icon != CLDR_ICON_NONE && cldr_icon_index_get(n.icon) == CLDR_ICON_NONE) return CLDR_STATUS_INVALID;
    if (n.number_length > kNumberMax || n.block_length > kBlockMax) return CLDR_STATUS_INVALID;
    // NoteWrite allows category 2 a subject of up to 3000, so a call there can still be too long.
    // It is refused, not cut.
    if (n.type == CLDR_TYPE_CALL && n.subject_length > kSubjectMax) return CLDR_STATUS_INVALID;
    return CLDR_STATUS_DONE;
}

// The note's start as the index keeps it (birth year, no time as 00:00).
CldrDateTime IndexStart(const CldrNote& n) {
    // Only the fields that decide the start are filled, and of the entry built from them only the
    // start is used. This way the record is built with the same start that the index works out.
    CldrNoteHeader h{};
    h.start = StartOf(n);
    h.type = n.type;
    h.birth_year = n.birth_year;
    return srvcldr_index_entry_build(&h, 0).start;
}

// The note write with the request unpacked: its status.
std::uint8_t NoteWrite(CalendarServer* server, CldrNote* n, const CldrDateTime* now) {
    CldrStore* store = &server->store;
    // The defaults come first, since the category, lengths and icon read below may depend on them.
    srvcldr_note_defaults_apply(n);
    const std::uint8_t category = srvcldr_category_of(n->category);
    if (n->text1_length > kText1Max) n->text1_length = kText1Max;
    const std::uint16_t subject_max = category == 2 ? kSubjectMax2 : kSubjectMax;
    if (n->subject_length > subject_max) n->subject_length = subject_max;
    // Notes outside category 0 lose the icon they came with. Only category 0 can reach the lookup
    // by type.
    if (n->category != 0) n->icon = kDefaultIcon;
    if (n->icon == 0) {
        srvcldr_icon_table_build();  // when not built yet
        // The loop runs to the end of the table, so the last entry of the type wins. If there is
        // no table or no entry, the icon stays 0 and goes to FieldsCheck like that.
        for (unsigned i = 0; cldr_icon_table && i < CLDR_MAX_ICON_ENTRY_IDX; ++i)
            if (cldr_icon_table[i].type == n->type) n->icon = cldr_icon_table[i].icon;
    }
    const std::uint16_t position = srvcldr_index_find_by_id(store, n->note_id);
    const bool is_new = position == CLDR_INDEX_NONE;
    // A length counts only when its text is present, so a length without a pointer reserves
    // nothing.
    const std::uint32_t size = cldr_note_record_size_get(n->text1 ? n->text1_length : 0,
                                                         n->subject ? n->subject_length : 0,
                                                         n->number ? n->number_length : 0, n->block ? n->block_length : 0);
    // The result is kept and judged later, so that a full category is reported before full memory.
    const bool reserved = cldr_note_record_reserve(store, size) == PMM_OK && store->reserved_record >= 0;
    // Has to run before FieldsCheck, which then judges the end derived from the start and not the
    // one in the request.
    EndFromStart(n);
    // A rewrite that moves a note into another category counts there as a
    // new note: a full category would otherwise hold one note too many,
    // and the note would be dropped at the next start.
    const bool moves = !is_new && store->index[position].category != category;
    if ((is_new || moves) && srvcldr_category_is_full(store, category)) return CLDR_STATUS_CLASS_FULL;
    if (!reserved) return CLDR_STATUS_MEMORY_FULL;
    // CLDR_STATUS_DONE is zero, so any other result leaves here. Nothing in the index has been
    // changed at this point.
    if (const std::uint8_t st = FieldsCheck(server, *n)) return st;

    const CldrDateTime index_start = IndexStart(*n);
    CldrNoteRecord* note = srvcldr_note_record_build(store, n, &index_start, now);
    if (!note) return CLDR_STATUS_FAILED;
    std::uint8_t status;
    if (is_new) {
        status = srvcldr_note_add(store, note);
        if (status != CLDR_STATUS_DONE) return status;
        srvcldr_list_invalidate(server->list);
        // A new note can affect the alarms only when it has a lead time of its own. Without one,
        // the current schedule stays as it is.
        if (n->alarm_lead != CLDR_ALARM_LEAD_NONE) srvcldr_time_request_set(server, CLDR_TREQ_RESCHEDULE);
        return status;
    }
    status = srvcldr_note_replace(store, note, store->index[position].record);
    // The statuses of a failed replacement are folded into CLDR_STATUS_FAILED, while a failed
    // addition above passes on its own.
    if (status != CLDR_STATUS_DONE) return CLDR_STATUS_FAILED;
    srvcldr_list_invalidate(server->list);
    // Asked for even when the note now has no alarm, because the old version may have had one that
    // is still scheduled.
    srvcldr_time_request_set(server, CLDR_TREQ_RESCHEDULE);
    return status;
}

// Deletes the note at the position; drops the current alarm record when it
// is the note's (`dropped` set). A calendar status.
std::uint8_t DeleteAt(CalendarServer* server, std::uint16_t position, bool* dropped) {
    // A copy, not a reference: the deletion moves later notes down, and the id is needed
    // afterwards for the alarm check.
    const CldrIndexEntry entry = server->store.index[position];
    // After a failed deletion the list and the alarm record stay as they are, since the note is
    // still there.
    if (srvcldr_note_delete(&server->store, entry.record) != CLDR_STATUS_DONE) return CLDR_STATUS_FAILED;
    srvcldr_list_invalidate(server->list);
    // The flag is only set, not cleared, so a caller can pass the same one through several
    // deletions and reschedule once at the end.
    if (srvcldr_alarm_is_for_note(server, entry.note_id)) {
        srvcldr_alarm_drop(server);
        *dropped = true;
    }
    return CLDR_STATUS_DONE;
}

}  // namespace

// The request's content is not unpacked; each one gets the same failure status.
void srvcldr_data_block_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_data_block_resp reply{};
    reply.status = CLDR_STATUS_FAILED;
    Answer(server, entry, &reply, cldr_kmf_data_block_resp_pack);
}

void srvcldr_note_id_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_note_id_req request{};
    if (!cldr_kmf_note_id_req_unpack(entry->request, &request)) return Trace("short request", entry);
    CldrStore* store = &server->store;
    cldr_note_id_resp reply{};
    const std::uint8_t category = srvcldr_category_of(request.category);
    // Nothing is reserved for a full category, and the counter moves only when both checks have
    // passed, so a refused request uses up no id.
    if (srvcldr_category_is_full(store, category)) {
        reply.status = CLDR_STATUS_CLASS_FULL;
    } else if (cldr_note_record_reserve(store, cldr_note_reserve_size_get(category)) != PMM_OK) {
        reply.status = CLDR_STATUS_MEMORY_FULL;
    } else {
        // The index holds at most 280 ids: this ends.
        do srvcldr_note_id_next(store);
        while (srvcldr_index_find_by_id(store, store->note_id_counter) != CLDR_INDEX_NONE);
        // No note exists under the new id yet. The write request that brings it finds no index
        // entry for it and so adds the note as new.
        reply.status = CLDR_STATUS_DONE;
        reply.note_id = store->note_id_counter;
    }
    Answer(server, entry, &reply, cldr_kmf_note_id_resp_pack);
}

void srvcldr_note_check_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_note_check_req request{};
    if (!cldr_kmf_note_check_req_unpack(entry->request, &request)) return Trace("short request", entry);
    CldrStore* store = &server->store;
    cldr_note_check_resp reply{};
    // The check also reserves room of the size set for the note's category, so a rewrite can be
    // refused before the text is entered. On success the status keeps its initial zero, which is
    // CLDR_STATUS_DONE.
    const std::uint16_t position = srvcldr_index_find_by_id(store, request.note_id);
    if (position == CLDR_INDEX_NONE) {
        reply.status = CLDR_STATUS_FAILED;
    } else if (cldr_note_record_reserve(store, cldr_note_reserve_size_get(store->index[position].category)) !=
               PMM_OK) {
        reply.status = CLDR_STATUS_MEMORY_FULL;
    }
    Answer(server, entry, &reply, cldr_kmf_note_check_resp_pack);
}

void srvcldr_note_write_run(CalendarServer* server, CldrRequestEntry* entry, const CldrDateTime* now) {
    CldrNote request{};
    if (!cldr_kmf_note_write_req_unpack(entry->request, &request)) return Trace("short or inconsistent note", entry);
    cldr_note_write_resp reply{};
    // The unpacked note is cleaned only after NoteWrite, which works on its texts. The id is
    // copied first and goes into the reply even when the write failed.
    reply.status = NoteWrite(server, &request, now);
    reply.note_id = request.note_id;
    cldr_note_write_req_clean(&request);
    Answer(server, entry, &reply, cldr_kmf_note_write_resp_pack);
}

void srvcldr_note_delete_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_note_delete_req request{};
    if (!cldr_kmf_note_delete_req_unpack(entry->request, &request)) return Trace("short request", entry);
    CldrStore* store = &server->store;
    cldr_note_delete_resp reply{};
    // An id above the counter and one without an index entry get the same answer, not found, with
    // a note id of 0.
    const std::uint16_t position = request.note_id <= store->note_id_counter
                                       ? srvcldr_index_find_by_id(store, request.note_id)
                                       : CLDR_INDEX_NONE;
    if (position == CLDR_INDEX_NONE) {
        reply.status = CLDR_STATUS_NOT_FOUND;
    } else {
        bool dropped = false;
        reply.status = DeleteAt(server, position, &dropped);
        reply.note_id = request.note_id;
        // Dropping the alarm leaves none current, so the next one has to be chosen. Deleting a
        // note that did not own the alarm needs no reschedule.
        if (dropped) srvcldr_time_request_set(server, CLDR_TREQ_RESCHEDULE);
    }
    Answer(server, entry, &reply, cldr_kmf_note_delete_resp_pack);
}

void srvcldr_notes_delete_all_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_notes_delete_all_req request{};
    if (!cldr_kmf_notes_delete_all_req_unpack(entry->request, &request)) return Trace("short request", entry);
    CldrStore* store = &server->store;
    cldr_notes_delete_all_resp reply{};
    // An empty store has its own status, distinct from a store that has notes but none that match.
    if (store->count == 0) {
        reply.status = CLDR_STATUS_NO_NOTES;
    } else {
        const std::uint8_t category = srvcldr_category_of(request.category);
        bool dropped = false, deleted = false;
        std::uint8_t status = CLDR_STATUS_DONE;
        for (std::uint16_t p = 0; p < store->count;) {
            // The entry is looked up anew in each round and not used after the deletion, which
            // changes what lies at this position. If the notes at 0 and 1 both match, both are
            // deleted at position 0.
            const CldrIndexEntry& e = store->index[p];
            if (!(e.type & request.type_mask) || e.category != category) {
                ++p;
                continue;
            }
            // The next note moves into this position.
            if ((status = DeleteAt(server, p, &dropped)) != CLDR_STATUS_DONE) break;
            deleted = true;
        }
        // A failure outranks the deletions made before it: those notes stay deleted, but the
        // requester sees the failure status.
        reply.status = status != CLDR_STATUS_DONE ? status : deleted ? CLDR_STATUS_DONE : CLDR_STATUS_NOT_FOUND;
        // One request covers the whole run, and it is also made when the loop stopped early, since
        // the alarm may already have been dropped.
        if (dropped) srvcldr_time_request_set(server, CLDR_TREQ_RESCHEDULE);
    }
    Answer(server, entry, &reply, cldr_kmf_notes_delete_all_resp_pack);
}

void srvcldr_old_notes_delete_run(CalendarServer* server, CldrRequestEntry* entry, const CldrDateTime* now) {
    cldr_old_notes_delete_req request{};
    if (!cldr_kmf_old_notes_delete_req_unpack(entry->request, &request)) return Trace("short request", entry);
    server->pending_time_request = CLDR_TREQ_NONE;
    cldr_old_notes_delete_resp reply{};
    // The category selects the rule: 0 deletes by age, from the current time and the given days,
    // and 1 deletes finished notes, where neither counts. Both respect the type mask. Other
    // categories delete nothing and say so in the status.
    switch (srvcldr_category_of(request.category)) {
    case 0: reply.status = srvcldr_old_notes_purge(server, now, request.days, request.type_mask); break;
    case 1: reply.status = srvcldr_finished_notes_delete(server, request.type_mask); break;
    default: reply.status = CLDR_STATUS_NOTHING_DELETED; break;
    }
    Answer(server, entry, &reply, cldr_kmf_old_notes_delete_resp_pack);
}
