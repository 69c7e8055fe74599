// The note lists built from the store's index, their orders, and the
// per-day counts of a month view.
#include "cldr_lists.h"

#include <algorithm>
#include <cstring>

#include "cldr_icon.h"
#include "pmm.h"

namespace {

constexpr std::uint16_t kTypeUndated = CLDR_TYPE_UNDATED;

// Compares rather than subtracts: ids such as 0x8000005E do not fit an int, and an unsigned
// difference would wrap.
int Cmp(std::uint32_t a, std::uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// The index's type order: birthdays, anniversaries, reminders, then the
// others by value.
std::uint32_t TypeRank(std::uint16_t type) {
    // Values from 3 up leave ranks 0 to 2 to the named types, so type 0 ranks 3 and still follows
    // a reminder.
    switch (type) {
    case CLDR_TYPE_BIRTHDAY: return 0;
    case CLDR_TYPE_ANNIVERSARY: return 1;
    case CLDR_TYPE_REMINDER: return 2;
    default: return 3u + type;
    }
}

// Flagged entries (by undated last, then date and time, then id) before
// unflagged ones (by id).
int CompareDeadline(const CldrListEntry& a, const CldrListEntry& b) {
    const bool fa = a.flags != 0, fb = b.flags != 0;
    if (fa != fb) return fa ? -1 : 1;
    if (fa) {
        const bool ua = cldr_list_entry_type(&a) == kTypeUndated, ub = cldr_list_entry_type(&b) == kTypeUndated;
        if (ua != ub) return ua ? 1 : -1;
        if (const int c = cldr_datetime_compare(&a.start, &b.start)) return c;
    }
    return Cmp(a.note_id, b.note_id);
}

// Timed notes by their times, then the type order, then icon and id.
int CompareTime(const CldrListEntry& a, const CldrListEntry& b) {
    const std::uint16_t ta = cldr_list_entry_type(&a), tb = cldr_list_entry_type(&b);
    // Times decide only when both types are timed. A timed note at 09:00 then precedes one at
    // 10:00 whatever their types; equal times fall through to the type order.
    if ((ta & CLDR_TYPES_TIMED) && (tb & CLDR_TYPES_TIMED))
        if (const int c = cldr_time_compare(&a.start, &b.start)) return c;
    if (const int c = Cmp(TypeRank(ta), TypeRank(tb))) return c;
    if (const int c = Cmp(a.icon, b.icon)) return c;
    return Cmp(a.note_id, b.note_id);
}

int CompareIconId(const CldrListEntry& a, const CldrListEntry& b) {
    if (const int c = Cmp(a.icon, b.icon)) return c;
    return Cmp(a.note_id, b.note_id);
}

// Higher flags first, then icon and id.
int ComparePriority(const CldrListEntry& a, const CldrListEntry& b) {
    // The arguments are swapped to sort downwards: 0x30 comes before 0x10, and 0 comes last.
    if (const int c = Cmp(b.flags, a.flags)) return c;
    return CompareIconId(a, b);
}

CldrDateTime AtMidnight(const CldrDate& d) { return {d.year, d.month, d.day, 0, 0, 0, 0}; }

bool SameDate(const CldrDate& a, const CldrDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

CldrListEntry EntryOf(const CldrIndexEntry& e, std::uint16_t position, const CldrDateTime& start, std::uint32_t icon,
                      std::uint8_t flags) {
    CldrListEntry out{};
    out.note_id = e.note_id;
    out.start = start;
    out.icon = icon;
    // Position 3 with type 2 packs to 0x00030002. The position holds only as long as the index
    // keeps its order, so srvcldr_day_counts_add_note checks it against the note id before using
    // it.
    out.type_position = static_cast<std::uint32_t>(e.type) | (static_cast<std::uint32_t>(position) << 16);
    out.flags = flags;
    return out;
}

// Seconds from the epoch; a moment past the last the date library counts
// is taken as that last one (it lies beyond every counter anyway).
std::uint32_t Secs(const CldrDateTime& dt) {
    // Needed because cldr_datetime_to_secs does not take years 1..2001 into 2002 itself.
    CldrDateTime t = cldr_date_year_normalise(&dt);
    if (cldr_datetime_compare(&t, &CLDR_DATETIME_LATEST) > 0) t = CLDR_DATETIME_LATEST;
    return cldr_datetime_to_secs(&t);
}

}  // namespace

// Zeroing also clears the valid flag, so the first srvcldr_list_by_day builds the list instead of
// reusing it.
void cldr_note_list_init(CldrNoteList* list) { std::memset(list, 0, sizeof *list); }

void srvcldr_list_invalidate(CldrNoteList* list) { list->valid = 0; }

void srvcldr_list_sort(CldrNoteList* list, std::uint16_t count, std::uint8_t order, std::uint8_t category,
                       const CldrDate* date) {
    // Keeps the sort inside the entries array; the capped value is also the count stored below.
    count = std::min(count, CLDR_LIST_MAX);
    CldrListEntry* first = list->entries;
    CldrListEntry* last = list->entries + count;
    int (*compare)(const CldrListEntry&, const CldrListEntry&) = CompareDeadline;
    if (order == CLDR_ORDER_TIME && category == 0) {
        compare = CompareTime;
    } else if (order == CLDR_ORDER_TIME) {
        // The icons are overwritten in the list itself, so only building it again brings them
        // back.
        for (CldrListEntry* e = first; e != last; ++e) e->icon = CLDR_ICON_NONE;
        compare = CompareIconId;
    } else if (order == CLDR_ORDER_PRIORITY) {
        compare = ComparePriority;
    }
    // Insertion sort: stable, in place, and bounded even where the time
    // order's mixed rules (times between timed types, type order otherwise)
    // are not transitive for some sets of types.
    for (CldrListEntry* e = first + (count ? 1 : 0); e < last; ++e) {
        const CldrListEntry moving = *e;
        CldrListEntry* hole = e;
        // The bound is tested first, so nothing before the array is read. The strict comparison
        // leaves equal entries in the order they came in.
        while (hole > first && compare(moving, hole[-1]) < 0) {
            *hole = hole[-1];
            --hole;
        }
        *hole = moving;
    }
    list->date = date ? *date : CldrDate{};
    list->category = category;
    list->order = order;
    list->count = count;
}

std::uint16_t srvcldr_list_by_category(CldrStore* store, CldrNoteList* list, std::uint8_t category, std::uint8_t order) {
    std::uint16_t n = 0;
    CldrNoteHeader header;
    for (std::uint16_t p = 0; p < store->count && n < CLDR_LIST_MAX; ++p) {
        const CldrIndexEntry& e = store->index[p];
        if (e.category != category) continue;
        std::uint32_t icon = CLDR_LIST_ICON_UNREAD;
        std::uint8_t flags = CLDR_LIST_FLAGS_UNREAD;
        // A note whose header cannot be read stays in this list with the substitute icon and
        // flags, whereas srvcldr_list_by_day drops such a note.
        if (cldr_note_read_header(store, e.record, &header) == PMM_OK) {
            icon = header.icon;
            // To-do state 1 clears the flags, which puts the note among the unflagged ones in the
            // deadline order and last in the priority order.
            flags = header.todo_state == 1 ? 0 : header.priority;
        }
        list->entries[n++] = EntryOf(e, p, e.start, icon, flags);
    }
    // The valid flag is left as it was, so this zero date is what keeps a later
    // srvcldr_list_by_day for a real day from taking the category list as its own.
    const CldrDate none{};
    srvcldr_list_sort(list, n, order, category, &none);
    return n;
}

std::uint16_t srvcldr_list_by_day(CldrStore* store, CldrNoteList* list, const CldrDate* date, std::uint8_t category,
                                  std::uint8_t order) {
    if (list->valid && SameDate(list->date, *date) && list->category == category && list->order == order)
        return list->count;

    // The window and the search are chosen separately. Category 0 in time order searches one day;
    // another category in time order searches 2002 to 2101; orders 0 and 2 take the whole range
    // and keep each note's own start.
    const bool whole = category != 0 || order == CLDR_ORDER_DEADLINE || order == CLDR_ORDER_PRIORITY;
    CldrDateTime from = CLDR_DATETIME_EPOCH, to = CLDR_DATETIME_LATEST;
    if (!whole) {
        const CldrDateTime day = AtMidnight(*date);
        cldr_day_span(&day, &from, &to);
    }
    const bool search = order != CLDR_ORDER_DEADLINE && order != CLDR_ORDER_PRIORITY;

    std::memset(list->entries, 0, sizeof list->entries);
    std::uint16_t n = 0;
    CldrNoteHeader header;
    // The index is sorted by start: no later entry can occur in the window.
    for (std::uint16_t p = 0; p < store->count && n < CLDR_LIST_MAX; ++p) {
        const CldrIndexEntry& e = store->index[p];
        if (cldr_datetime_compare(&e.start, &to) >= 0) break;
        if (e.category != category) continue;
        CldrDateTime start = e.start;
        // An undated note is not searched: it passes with its indexed start on whichever day is
        // asked for, provided that start lies before `to`.
        if (search && e.type != kTypeUndated) {
            CldrDateTime first, clipped, last;
            if (cldr_occurrence_find(&e.start, e.repeat, e.duration, &from, &to, &first, &clipped, &last) !=
                CLDR_OCC_FOUND)
                continue;
            // A daily half-hour note begun on 1 March at 09:00 is listed for 5 March with 5 March
            // 09:00. An occurrence still running from the evening before keeps that earlier start,
            // since the unclipped value is used.
            start = first;
        }
        if (cldr_note_read_header(store, e.record, &header) != PMM_OK) continue;
        // The low four bits equal to 1 mean done: 0x21 gives 0, while 0x20 gives 0x20.
        const std::uint8_t flags = (e.list_flags & 0x0F) == 1 ? 0 : static_cast<std::uint8_t>(e.list_flags & 0xF0);
        list->entries[n++] = EntryOf(e, p, start, header.icon, flags);
    }
    srvcldr_list_sort(list, n, order, category, date);
    list->valid = 1;
    return n;
}

void srvcldr_day_counts_init(CldrDayCounts* counts, CldrDateTime* first, CldrDateTime* last) {
    std::memset(counts, 0, sizeof *counts);
    // Must come before the subtraction, which is unsigned and would wrap if the first date were
    // the later one.
    cldr_date_order(first, last);
    // Both ends count: 1 to 31 March is 30 whole days apart, giving 31.
    const std::uint32_t days = (Secs(*last) - Secs(*first)) / CLDR_SECS_PER_DAY + 1;
    if (days > CLDR_DAY_COUNTS_MAX) {
        *last = cldr_datetime_add_secs(first, (CLDR_DAY_COUNTS_MAX - 1) * CLDR_SECS_PER_DAY);
        // The 100th day is the first plus 99 days. The caller's `last` has moved with it, so it
        // can be used to form the end of the range.
        counts->days = CLDR_DAY_COUNTS_MAX;
    } else {
        counts->days = static_cast<std::uint16_t>(days);
    }
    counts->first = *first;
}

void srvcldr_day_counts_add(CldrDayCounts* counts, const CldrDateTime* start, const CldrDateTime* end,
                            const CldrDateTime* range_start) {
    // Also guards the arithmetic below: an end before the range would make `to - base` wrap to a
    // huge day number.
    if (cldr_datetime_compare(end, range_start) < 0) return;
    ++counts->notes;
    // With no days, `last_day` would wrap and the loop would run past the counters.
    if (counts->days == 0) return;
    const std::uint32_t base = Secs(*range_start);
    // A start before the range is moved up to its first day, so `from - base` cannot go below
    // zero.
    const std::uint32_t from = std::max(Secs(*start), base);
    const std::uint32_t to = Secs(*end);
    const std::uint32_t last_day = counts->days - 1u;
    // With the range starting on 1 March, an occurrence from 2 March 22:00 to 3 March 02:00 gives
    // days 1 to 2, so both counters rise. An end beyond the range stops at the last counter.
    const std::uint32_t d_to = std::min((to - base) / CLDR_SECS_PER_DAY, last_day);
    for (std::uint32_t d = (from - base) / CLDR_SECS_PER_DAY; d <= d_to; ++d) ++counts->counter[d];
}

bool srvcldr_day_counts_add_note(const CldrStore* store, const CldrListEntry* entry, CldrDayCounts* counts,
                                 const CldrDateTime* range_start, const CldrDateTime* range_end) {
    const std::uint16_t p = cldr_list_entry_position(entry);
    // The index may have changed since the list was built; a position that is out of range or now
    // holds another note counts nothing.
    if (p >= store->count || store->index[p].note_id != entry->note_id) return false;
    const CldrIndexEntry& e = store->index[p];

    if (e.repeat == CLDR_REPEAT_NONE) {
        const CldrDateTime start = cldr_date_year_normalise(&e.start);
        const CldrDateTime end = cldr_datetime_add_secs(&start, e.duration);
        // Both limits are inclusive: a note ending exactly at range_start or starting exactly at
        // range_end still counts.
        if (cldr_datetime_compare(&end, range_start) < 0 || cldr_datetime_compare(&start, range_end) > 0)
            return false;
        srvcldr_day_counts_add(counts, &start, &end, range_start);
        return true;
    }

    bool any = false;
    CldrDateTime from = *range_start;
    while (cldr_datetime_compare(&from, range_end) <= 0) {
        CldrDateTime first, clipped, last;
        if (cldr_occurrence_find(&e.start, e.repeat, e.duration, &from, range_end, &first, &clipped, &last) !=
            CLDR_OCC_FOUND)
            break;
        const CldrDateTime end = cldr_datetime_add_secs(&first, e.duration);
        // Counts from the clipped start, so days before `from`, already dealt with by an earlier
        // round, are not counted again.
        srvcldr_day_counts_add(counts, &clipped, &end, range_start);
        any = true;
        // On from the day after the one the occurrence ends on.
        const CldrDateTime end_day = {end.year, end.month, end.day, 0, 0, 0, 0};
        // The occurrence found ends no earlier than `from`, so this always moves forward and the
        // loop ends. It also counts a note at most once a day: one repeating every 6 hours adds 1
        // to a day, not 4.
        from = cldr_datetime_add_secs(&end_day, CLDR_SECS_PER_DAY);
    }
    return any;
}
