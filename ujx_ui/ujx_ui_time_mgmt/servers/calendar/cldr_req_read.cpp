// The reading and browsing requests of the calendar server: a note as it
// occurs on a date (0x7D) or at a position of the note list (0xB3), the
// first day with notes (0x73), note ids in pages of 50 (0x9E), the next
// done to-do (0xA0), the note list with its per-day counts (0xA8), the
// notes of a day (0xAF) and a note's times on a day (0xB1).
//
// None of them waits for the time. Each answers through srvcldr_reply_send;
// a request shorter than its fixed part is logged and dropped.
#include <cstdio>
#include <vector>

#include "cldr_lists.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_store.h"
#include "pmm.h"

namespace {

// Sizes the id array of the 0x9E handler and also ends its loop, so the array cannot overflow.
constexpr std::uint8_t kIdsPerReply = 50;

CldrDateTime DateOf(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
    return {year, month, day, 0, 0, 0, 0};
}

// The mark passes cldr_date_is_valid, so a handler that needs a real day has to test for it
// separately.
bool IsNoDate(const CldrDateTime& d) {
    return d.year == CLDR_NO_YEAR && d.month == 0xFF && d.day == 0xFF;
}

// An upper bound only: 0 and the ids of deleted notes pass too, so callers still need the index
// lookup to know that the note exists.
bool HandedOut(const CalendarServer* server, std::uint32_t note_id) {
    return note_id <= server->store.note_id_counter;
}

void Dropped(const CldrRequestEntry* entry) {
    std::fprintf(stderr, "cldr_server: request 0x%02X too short: dropped\n",
                 entry && entry->request ? entry->request[1] : 0);
}

// Packs the reply, gives it the request's header and sends it.
template <typename R>
void Send(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t* (*pack)(std::uint8_t, const R*),
          const R* reply) {
    // The reply's id is the request's id plus one, so 0x7D is answered with 0x7E. The cast brings
    // the promoted sum back to one byte.
    std::uint8_t* message = pack(static_cast<std::uint8_t>(entry->request[1] + 1), reply);
    // Without a message nothing is sent, so the requester gets no answer, not even a failure
    // status.
    if (!message) {
        std::fprintf(stderr, "cldr_server: reply to 0x%02X not built\n", entry->request[1]);
        return;
    }
    srvcldr_reply_hdr_copy(entry->request, message);
    srvcldr_reply_send(server, entry, message);
}

// The index position of an indexed note id, or none.
std::uint16_t PositionOf(const CalendarServer* server, std::uint32_t note_id) {
    return srvcldr_index_find_by_id(&server->store, note_id);
}

// A note read as it occurs on a date: the stored start for the no-date
// mark, else the first occurrence that touches the day (a note without a
// time keeps its no-time mark). Null with the status when nothing was read
// (status 4: no position or no occurrence); a failed record read gives the
// store's reply (not null) with its status.
CldrNoteRead* OccurrenceRead(CalendarServer* server, std::uint32_t note_id, const CldrDateTime& date,
                             std::uint16_t position, std::uint8_t* status) {
    *status = CLDR_STATUS_INVALID;
    // The position is checked against the store's count before it is used, as callers pass on the
    // result of a lookup unchecked. The status is still CLDR_STATUS_INVALID here.
    if (position == CLDR_INDEX_NONE || position >= server->store.count) return nullptr;
    const CldrIndexEntry& e = server->store.index[position];
    if (IsNoDate(date)) {
        // No start is passed here, in contrast to the dated read below, which hands over the
        // occurrence it found.
        CldrNoteRead* read = srvcldr_note_read(&server->store, e.record, note_id, nullptr);
        *status = read ? read->status : CLDR_STATUS_FAILED;
        return read;
    }
    CldrDateTime from, to, first, clipped, last;
    // The day becomes a window, so a note that began on an earlier day and still runs on this one
    // is found as well.
    cldr_day_span(&date, &from, &to);
    if (cldr_occurrence_find(&e.start, e.repeat, e.duration, &from, &to, &first, &clipped, &last) != CLDR_OCC_FOUND)
        return nullptr;
    // The index holds a missing time as 00:00, which looks the same as a real midnight. Only the
    // record's header tells them apart, so it is read to put the mark back. If that read fails,
    // the occurrence keeps the time from the index.
    CldrNoteHeader header;
    if (cldr_note_read_header(&server->store, e.record, &header) == PMM_OK &&
        (header.start.hour == CLDR_NO_TIME || header.start.minute == CLDR_NO_TIME)) {
        first.hour = first.minute = CLDR_NO_TIME;
        first.second = 0;
    }
    first.spare = 0;
    CldrNoteRead* read = srvcldr_note_read(&server->store, e.record, note_id, &first);
    *status = read ? read->status : CLDR_STATUS_FAILED;
    return read;
}

}  // namespace

// ---- 0x7D ----

void srvcldr_note_read_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_note_read_req req{};
    if (!cldr_kmf_note_read_req_unpack(entry->request, &req)) return Dropped(entry);
    const CldrDateTime date = DateOf(req.year, req.month, req.day);
    std::uint8_t status = CLDR_STATUS_INVALID;
    CldrNoteRead* read = nullptr;
    // An invalid date or an id above the counter skips the read and leaves CLDR_STATUS_INVALID.
    // The no-date mark is valid here and asks for the note as stored.
    if (cldr_date_is_valid(&date) && HandedOut(server, req.note_id))
        read = OccurrenceRead(server, req.note_id, date, PositionOf(server, req.note_id), &status);
    // The substitute reply carries the requested id, so the requester can match the failure to its
    // note.
    if (!read) {
        CldrNoteRead empty{};
        empty.status = status;
        empty.note_id = req.note_id;
        return Send(server, entry, cldr_kmf_note_read_resp_pack, &empty);
    }
    // A read that came back with a failure status is sent as it is; only a null read is replaced.
    // It is freed after Send, which packs from it.
    Send(server, entry, cldr_kmf_note_read_resp_pack, read);
    cldr_note_read_resp_free(&read);
}

// ---- 0xB3 ----

void srvcldr_note_read_at_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_note_read_at_req req{};
    if (!cldr_kmf_note_read_at_req_unpack(entry->request, &req)) return Dropped(entry);
    const CldrDateTime date = DateOf(req.year, req.month, req.day);
    const std::uint8_t category = srvcldr_category_of(req.category);
    // Only this combination lists the occurrences of a day, so only this one needs a real date.
    // The other orders and categories also accept the no-date mark.
    const bool day_of_calendar = req.order == CLDR_ORDER_TIME && category == 0;
    std::uint8_t status = CLDR_STATUS_INVALID;
    CldrNoteRead* read = nullptr;
    if (cldr_date_is_valid(&date) && !(IsNoDate(date) && day_of_calendar) && server->list) {
        const CldrDate day = {req.year, req.month, req.day};
        // Refills the server's shared list and returns its length. The entries read below belong
        // to this call, so nothing may rebuild the list in between.
        const std::uint16_t count = srvcldr_list_by_day(&server->store, server->list, &day, category, req.order);
        // Positions count from 0: in a list of 3 notes, 0 to 2 are read and 3 gives
        // CLDR_STATUS_END. A requester can therefore step upwards until it sees that status.
        if (req.position >= count) {
            status = CLDR_STATUS_END;
        } else {
            const CldrListEntry& item = server->list->entries[req.position];
            std::uint16_t position = cldr_list_entry_position(&item);
            // The list is rebuilt after every change of the notes; should an
            // entry still point elsewhere, the note is looked up by its id.
            if (position >= server->store.count || server->store.index[position].note_id != item.note_id)
                position = PositionOf(server, item.note_id);
            // A calendar day list reads the note as it occurs on the day,
            // every other list as stored.
            const CldrDateTime at = day_of_calendar ? date : DateOf(CLDR_NO_YEAR, 0xFF, 0xFF);
            read = OccurrenceRead(server, item.note_id, at, position, &status);
        }
    }
    // Stricter than 0x7D: a read with any status but done is thrown away, and an empty note goes
    // out with that status and a note id of 0.
    if (!read || status != CLDR_STATUS_DONE) {
        cldr_note_read_resp_free(&read);
        CldrNoteRead empty{};
        empty.status = status;
        return Send(server, entry, cldr_kmf_note_read_at_resp_pack, &empty);
    }
    Send(server, entry, cldr_kmf_note_read_at_resp_pack, read);
    cldr_note_read_resp_free(&read);
}

// ---- 0x73 ----

void srvcldr_date_find_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_date_find_req req{};
    if (!cldr_kmf_date_find_req_unpack(entry->request, &req)) return Dropped(entry);
    cldr_date_find_resp reply{};
    // The reply starts as the asked day with CLDR_STATUS_END, so a search without a result returns
    // the date unchanged.
    reply.year = req.year;
    reply.month = req.month;
    reply.day = req.day;
    reply.status = CLDR_STATUS_END;
    const CldrDateTime date = DateOf(req.year, req.month, req.day);
    const CldrStore& store = server->store;
    if (!cldr_date_is_valid(&date)) {
        reply.status = CLDR_STATUS_INVALID;
        return Send(server, entry, cldr_kmf_date_find_resp_pack, &reply);
    }

    // The day to examine and the index position its search starts from.
    std::uint16_t from_position = CLDR_INDEX_NONE;
    CldrDateTime day{};
    // Without a date the search takes the first note in index order whose type is in the mask, and
    // examines the day it starts on.
    if (IsNoDate(date)) {
        for (std::uint16_t p = 0; p < store.count; ++p) {
            if (!(store.index[p].type & req.type_mask)) continue;
            from_position = p;
            // The year is normalised before the start serves as a day, since the day is turned
            // into a window and returned in the reply.
            const CldrDateTime start = cldr_date_year_normalise(&store.index[p].start);
            day = DateOf(start.year, start.month, start.day);
            break;
        }
    } else {
        CldrDateTime from, unused;
        // Only the start of the asked day matters: the search runs from there to
        // CLDR_DATETIME_LATEST, so a repeating note that began long ago is found at its next
        // occurrence.
        cldr_day_span(&date, &from, &unused);
        for (std::uint16_t p = 0; p < store.count; ++p) {
            const CldrIndexEntry& e = store.index[p];
            if (!(e.type & req.type_mask)) continue;
            CldrDateTime first, clipped, last;
            if (cldr_occurrence_find(&e.start, e.repeat, e.duration, &from, &CLDR_DATETIME_LATEST, &first, &clipped,
                                     &last) != CLDR_OCC_FOUND)
                continue;
            // The day the note is met on from the asked day on; the first
            // note in index order of the earliest such day starts the scan,
            // so no note of that day lies before it.
            const CldrDateTime met = DateOf(clipped.year, clipped.month, clipped.day);
            // The strict comparison keeps the lowest position when days are equal. If notes 0, 1
            // and 2 are met on the 14th, 12th and 12th, the scan starts at 1. Note 0 can be passed
            // over, because it is not met before the 14th.
            if (from_position == CLDR_INDEX_NONE || cldr_date_compare(&met, &day) < 0) {
                from_position = p;
                day = met;
            }
        }
    }

    if (from_position != CLDR_INDEX_NONE) {
        CldrDateTime from, to;
        cldr_day_span(&day, &from, &to);
        std::uint16_t types = 0;
        // A second pass joins the types of the matching notes that touch the chosen day. Notes of
        // types 1 and 4 on the same day give 5.
        for (std::uint16_t p = from_position; p < store.count; ++p) {
            const CldrIndexEntry& e = store.index[p];
            if (!(e.type & req.type_mask)) continue;
            CldrDateTime first, clipped, last;
            if (cldr_occurrence_find(&e.start, e.repeat, e.duration, &from, &to, &first, &clipped, &last) ==
                CLDR_OCC_FOUND)
                types = static_cast<std::uint16_t>(types | e.type);
        }
        // Each note that passed the mask has at least one type bit, so zero means that no
        // occurrence touched the day and the reply keeps CLDR_STATUS_END.
        if (types) {
            reply.status = CLDR_STATUS_DONE;
            reply.types = types;
            reply.year = from.year;
            reply.month = from.month;
            reply.day = from.day;
        }
    }
    Send(server, entry, cldr_kmf_date_find_resp_pack, &reply);
}

// ---- 0x9E ----

void srvcldr_note_ids_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_note_ids_req req{};
    if (!cldr_kmf_note_ids_req_unpack(entry->request, &req)) return Dropped(entry);
    const CldrStore& store = server->store;
    cldr_note_ids_resp reply{};
    // The total is the number of notes in the store, whatever the category and type mask of the
    // request.
    reply.total = store.count;
    std::uint32_t ids[kIdsPerReply];
    std::uint16_t p = 0;
    // The order of the tests decides the status: an id above the counter is invalid even in an
    // empty store, while an empty store answers not found for any other id.
    if (!HandedOut(server, req.note_id)) {
        reply.status = CLDR_STATUS_INVALID;
    } else if (store.count == 0) {
        reply.status = CLDR_STATUS_NOT_FOUND;
    } else if (req.note_id != 0 && (p = PositionOf(server, req.note_id)) == CLDR_INDEX_NONE) {
        reply.status = CLDR_STATUS_INVALID;
    } else {
        // The requested id is the last one the requester already has, so the page begins after it.
        // Id 0 leaves p at 0 and begins at the first note.
        if (req.note_id != 0) ++p;
        const std::uint8_t category = srvcldr_category_of(req.category);
        for (; p < store.count && reply.count < kIdsPerReply; ++p) {
            const CldrIndexEntry& e = store.index[p];
            if ((e.type & req.type_mask) && e.category == category) ids[reply.count++] = e.note_id;
        }
        // Stopped at 50 ids: more may follow, even when none does.
        reply.status = reply.count < kIdsPerReply ? CLDR_STATUS_END : CLDR_STATUS_DONE;
        // The ids stay in the local array, which is enough because Send packs them before this
        // handler returns. With 120 matching notes the pages hold 50, 50 and 20 ids; with exactly
        // 100, a third, empty page brings CLDR_STATUS_END.
        reply.ids = reply.count ? ids : nullptr;
    }
    Send(server, entry, cldr_kmf_note_ids_resp_pack, &reply);
}

// ---- 0xA0 ----

void srvcldr_todo_next_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_todo_next_req req{};
    if (!cldr_kmf_todo_next_req_unpack(entry->request, &req)) return Dropped(entry);
    CldrStore& store = server->store;
    cldr_todo_next_resp reply{};
    reply.status = CLDR_STATUS_END;
    std::uint16_t p = 0;
    if (!HandedOut(server, req.note_id)) {
        reply.status = CLDR_STATUS_INVALID;
    } else if (req.note_id != 0 && (p = PositionOf(server, req.note_id)) == CLDR_INDEX_NONE) {
        reply.status = CLDR_STATUS_INVALID;
    } else {
        if (req.note_id != 0) ++p;
        CldrNoteHeader header;
        for (; p < store.count; ++p) {
            const CldrIndexEntry& e = store.index[p];
            // The category is in the index and is tested first, so that only the records of
            // category 1 have to be read for their state.
            if (e.category != 1) continue;
            // A header that cannot be read is passed over like a note in another state, and the
            // search goes on.
            if (cldr_note_read_header(&store, e.record, &header) != PMM_OK || header.todo_state != 1) continue;
            reply.status = CLDR_STATUS_DONE;
            reply.note_id = e.note_id;
            break;
        }
    }
    Send(server, entry, cldr_kmf_todo_next_resp_pack, &reply);
}

// ---- 0xA8 ----

void srvcldr_note_list_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_note_list_req req{};
    if (!cldr_kmf_note_list_req_unpack(entry->request, &req)) return Dropped(entry);
    CldrStore& store = server->store;
    CldrNoteList* list = server->list;
    cldr_note_list_resp reply{};
    CldrDateTime first = DateOf(req.first_year, req.first_month, req.first_day);
    CldrDateTime last = DateOf(req.last_year, req.last_month, req.last_day);
    const std::uint8_t category = srvcldr_category_of(req.category);
    // One missing end is enough to make the request windowless.
    const bool windowless = IsNoDate(first) || IsNoDate(last);

    bool valid = list && cldr_date_is_valid(&first) && cldr_date_is_valid(&last);
    if (valid && !windowless && !HandedOut(server, req.note_id)) valid = false;
    // Category 0 is counted per day from first to last, which needs both ends. The other
    // categories give one single count and can do without.
    if (valid && windowless && category == 0) valid = false;
    if (valid && req.note_id != 0 && PositionOf(server, req.note_id) == CLDR_INDEX_NONE) valid = false;
    if (!valid) {
        reply.status = CLDR_STATUS_INVALID;
        return Send(server, entry, cldr_kmf_note_list_resp_pack, &reply);
    }

    // Two no-date marks compare equal as well, so such a request takes the day list with the mark
    // as its day. With only one mark, the category list is used.
    const bool same_day = first.year == last.year && first.month == last.month && first.day == last.day;
    std::uint16_t n;
    if (same_day) {
        const CldrDate day = {req.first_year, req.first_month, req.first_day};
        n = srvcldr_list_by_day(&store, list, &day, category, req.order);
    } else {
        n = srvcldr_list_by_category(&store, list, category, req.order);
    }

    CldrDayCounts counts{};
    CldrDateTime range_start{}, range_end{};
    if (category == 0) {
        // Sets up one counter for each day of the window. The range from the start of the counts
        // to the end of the last day then decides which notes are counted.
        srvcldr_day_counts_init(&counts, &first, &last);
        range_start = counts.first;
        CldrDateTime unused;
        cldr_day_span(&last, &unused, &range_end);
    }
    std::uint16_t single = 0;
    for (std::uint16_t i = 0; i < n; ++i) {
        const CldrListEntry& item = list->entries[i];
        if (!(cldr_list_entry_type(&item) & req.type_mask)) continue;
        // In category 0 a note is listed only when srvcldr_day_counts_add_note reports it as
        // counted. In the others, passing the type mask is enough.
        bool counted = true;
        if (category == 0)
            counted = srvcldr_day_counts_add_note(&store, &item, &counts, &range_start, &range_end);
        else
            ++single;
        if (!counted) continue;
        ++reply.listed;
        // The position is the index in the whole list, not the rank among the listed notes. If the
        // mask leaves out the first two entries, the third has position 2 while listed is 1. An id
        // that is not met leaves 0.
        if (req.note_id != 0 && item.note_id == req.note_id) reply.position = i;
    }
    if (category == 0) {
        reply.count = counts.days;
        reply.items = counts.counter;
    } else {
        reply.count = 1;
        reply.items = &single;
    }
    reply.status = CLDR_STATUS_DONE;
    Send(server, entry, cldr_kmf_note_list_resp_pack, &reply);
}

// ---- 0xAF ----

void srvcldr_day_notes_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_day_notes_req req{};
    if (!cldr_kmf_day_notes_req_unpack(entry->request, &req)) return Dropped(entry);
    cldr_day_notes_resp reply{};
    const CldrDateTime date = DateOf(req.year, req.month, req.day);
    // Declared outside the branches because the reply points into their storage until Send has
    // packed it.
    std::vector<std::uint16_t> types;
    std::vector<std::uint32_t> icons;
    if (!cldr_date_is_valid(&date) || IsNoDate(date)) {
        reply.status = CLDR_STATUS_INVALID;
    } else if (!server->list) {
        reply.status = CLDR_STATUS_FAILED;
    } else {
        // Calendar notes whatever the class byte says.
        const CldrDate day = {req.year, req.month, req.day};
        const std::uint16_t n = srvcldr_list_by_day(&server->store, server->list, &day, 0, CLDR_ORDER_TIME);
        for (std::uint16_t i = 0; i < n; ++i) {
            types.push_back(cldr_list_entry_type(&server->list->entries[i]));
            icons.push_back(server->list->entries[i].icon);
        }
        // The pointers are taken only after the loop, since push_back may move the storage. A day
        // without notes is still a success, with a count of 0 and null pointers.
        reply.count = n;
        reply.types = n ? types.data() : nullptr;
        reply.icons = n ? icons.data() : nullptr;
        reply.status = CLDR_STATUS_DONE;
    }
    Send(server, entry, cldr_kmf_day_notes_resp_pack, &reply);
}

// ---- 0xB1 ----

void srvcldr_occurrence_time_handle(CalendarServer* server, CldrRequestEntry* entry) {
    cldr_occurrence_time_req req{};
    if (!cldr_kmf_occurrence_time_req_unpack(entry->request, &req)) return Dropped(entry);
    cldr_occurrence_time_resp reply{};
    // Failure and 0xFF times stand until an occurrence is found, so a valid note that does not
    // touch the day answers with CLDR_STATUS_FAILED.
    reply.status = CLDR_STATUS_FAILED;
    reply.first_hour = reply.first_minute = reply.last_hour = reply.last_minute = 0xFF;
    const CldrDateTime date = DateOf(req.year, req.month, req.day);
    // The lookup is made only for an id that is not above the counter; both kinds of unknown id
    // end in the same invalid status.
    const std::uint16_t position = HandedOut(server, req.note_id) ? PositionOf(server, req.note_id) : CLDR_INDEX_NONE;
    // The no-date mark names no day.
    if (!cldr_date_is_valid(&date) || IsNoDate(date) || position == CLDR_INDEX_NONE) {
        reply.status = CLDR_STATUS_INVALID;
    } else {
        const CldrIndexEntry& e = server->store.index[position];
        CldrDateTime from, to, first, clipped, last;
        cldr_day_span(&date, &from, &to);
        if (cldr_occurrence_find(&e.start, e.repeat, e.duration, &from, &to, &first, &clipped, &last) ==
            CLDR_OCC_FOUND) {
            reply.status = CLDR_STATUS_DONE;
            // Both times are starts of occurrences. For a note of no length at 08:00, repeated
            // every 6 hours, the next day gives 02:00 as first and 20:00 as last. As first is not
            // clipped, an occurrence that began at 22:00 the day before answers 22:00.
            reply.first_hour = first.hour;
            reply.first_minute = first.minute;
            reply.last_hour = last.hour;
            reply.last_minute = last.minute;
        }
    }
    Send(server, entry, cldr_kmf_occurrence_time_resp_pack, &reply);
}
