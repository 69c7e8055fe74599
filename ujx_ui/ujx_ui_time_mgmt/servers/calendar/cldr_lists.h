// The note lists of the calendar server: the notes of a category in one of
// four orders, the notes that occur on one day, and, for a month view, how
// many notes fall on each day of a date range.
//
// The server keeps one list at a time (CldrNoteList, a part of the server
// object) and reuses it while it is valid; every change of the notes clears
// the valid flag (srvcldr_list_invalidate). Building a list allocates
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cldr_datetime.h"
#include "cldr_store.h"

constexpr std::uint16_t CLDR_LIST_MAX = 280;

// Icon and flags of an entry whose record header could not be read.
constexpr std::uint32_t CLDR_LIST_ICON_UNREAD = 0x8000005E;
constexpr std::uint8_t CLDR_LIST_FLAGS_UNREAD = 0x20;

// The list orders (any other value sorts as 0).
constexpr std::uint8_t CLDR_ORDER_DEADLINE = 0;  // flagged before unflagged, by date
constexpr std::uint8_t CLDR_ORDER_TIME = 1;      // by time and type (calendar notes)
constexpr std::uint8_t CLDR_ORDER_PRIORITY = 2;  // by flags, higher first

constexpr std::uint16_t CLDR_DAY_COUNTS_MAX = 100;
constexpr std::uint32_t CLDR_SECS_PER_DAY = 86400;

// The date part of a date-time.
struct CldrDate {
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
};
static_assert(sizeof(CldrDate) == 4);

// One entry of a list.
struct CldrListEntry {
    std::uint32_t note_id;
    // The note's start, or the listed occurrence's start: the 4-byte date
    // followed by the 4-byte time (hour, minute, second, spare).
    CldrDateTime start;
    std::uint32_t icon;
    // The note type in the low 16 bits, the note's index position in the
    // high 16 bits.
    std::uint32_t type_position;
    // Priority (0x10, 0x20, 0x30) of a note that is not a done to-do, 0 for
    // a done one.
    std::uint8_t flags;
};
static_assert(offsetof(CldrListEntry, start) == 4);
static_assert(offsetof(CldrListEntry, icon) == 12);
static_assert(offsetof(CldrListEntry, type_position) == 16);
static_assert(offsetof(CldrListEntry, flags) == 20);
static_assert(sizeof(CldrListEntry) == 24);

inline std::uint16_t cldr_list_entry_type(const CldrListEntry* e) { return static_cast<std::uint16_t>(e->type_position); }
inline std::uint16_t cldr_list_entry_position(const CldrListEntry* e) {
    return static_cast<std::uint16_t>(e->type_position >> 16);
}

// The list state and the work buffer, in the order the server keeps them.
struct CldrNoteList {
    CldrDate date;  // the day the list was built for; 0 for a category list
    std::uint16_t count;
    std::uint8_t category;
    std::uint8_t order;
    std::uint8_t valid;
    CldrListEntry entries[CLDR_LIST_MAX];
};

// An empty, invalid list.
void cldr_note_list_init(CldrNoteList* list);
// After every change of the notes.
void srvcldr_list_invalidate(CldrNoteList* list);

// Sorts the first `count` entries in the order and stores date, category,
// order and count in the list state. Order 1 of a to-do or third-class list
// sets every icon to 255 first, leaving the note id to decide.
void srvcldr_list_sort(CldrNoteList* list, std::uint16_t count, std::uint8_t order, std::uint8_t category,
                       const CldrDate* date);
// Every indexed note of the category, sorted; date 0. The valid flag is not
// changed. Returns the count.
std::uint16_t srvcldr_list_by_category(CldrStore* store, CldrNoteList* list, std::uint8_t category, std::uint8_t order);
// The notes of the category that occur on the day (for a category other
// than 0, or order 0 or 2: in the whole calendar), sorted; reused unchanged
// while valid for the same date, category and order. Sets the valid flag.
// Returns the count.
std::uint16_t srvcldr_list_by_day(CldrStore* store, CldrNoteList* list, const CldrDate* date, std::uint8_t category,
                                  std::uint8_t order);

// Per-day counters of a date range of 1 to 100 days.
struct CldrDayCounts {
    CldrDateTime first;  // the first day at 00:00:00
    std::uint16_t days;
    std::uint16_t counter[CLDR_DAY_COUNTS_MAX];
    std::uint16_t notes;  // occurrences counted
};

// Puts both dates at 00:00:00 in order and sets up the counters; a range
// of more than 100 days is cut to 100, `last` becoming the 100th day.
void srvcldr_day_counts_init(CldrDayCounts* counts, CldrDateTime* first, CldrDateTime* last);
// Adds the occurrences of the listed note (its start, repeat rule and
// duration from the store's index) that touch range_start..range_end
// (range_end normally the last day's 23:59:59). Whether there was one.
bool srvcldr_day_counts_add_note(const CldrStore* store, const CldrListEntry* entry, CldrDayCounts* counts,
                                 const CldrDateTime* range_start, const CldrDateTime* range_end);
// Adds one occurrence from start to end.
void srvcldr_day_counts_add(CldrDayCounts* counts, const CldrDateTime* start, const CldrDateTime* end,
                            const CldrDateTime* range_start);
