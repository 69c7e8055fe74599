// The sorted index of the notes, its load at start, and the adding,
// replacing and deleting of notes that keep index and records together.
#include <algorithm>
#include <cstring>

#include "cldr_store.h"
#include "pmm.h"

namespace {

int Cmp(std::uint32_t a, std::uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Birthdays, anniversaries and reminders first, then the others by value.
std::uint32_t TypeRank(std::uint16_t type) {
    switch (type) {
    case CLDR_TYPE_BIRTHDAY: return 0;
    case CLDR_TYPE_ANNIVERSARY: return 1;
    case CLDR_TYPE_REMINDER: return 2;
    default: return 3u + type;
    }
}

// Moves the marks of positions from..count-1 one position up (insert) or
// down (remove).
void MarksShiftUp(CldrStore* s, std::uint16_t from) {
    for (std::uint16_t p = s->count; p > from; --p) srvcldr_alarm_mark_put(s, p, srvcldr_alarm_mark_get(s, p - 1));
    srvcldr_alarm_mark_put(s, from, false);
}
void MarksShiftDown(CldrStore* s, std::uint16_t from) {
    for (std::uint16_t p = from; p + 1 < s->count; ++p) srvcldr_alarm_mark_put(s, p, srvcldr_alarm_mark_get(s, p + 1));
    if (s->count > 0) srvcldr_alarm_mark_put(s, s->count - 1, false);
}

// The position of the first entry that orders after the new one.
std::uint16_t InsertPosition(const CldrStore* s, const CldrIndexEntry* entry) {
    for (std::uint16_t p = 0; p < s->count; ++p)
        if (srvcldr_index_compare(&s->index[p], entry) > 0) return p;
    return s->count;
}

}  // namespace

bool srvcldr_alarm_mark_get(const CldrStore* store, std::uint16_t position) {
    if (position >= 32 * CLDR_ALARM_MARK_WORDS) return false;
    return (store->alarm_marks[position / 32] >> (position % 32)) & 1u;
}

void srvcldr_alarm_mark_put(CldrStore* store, std::uint16_t position, bool marked) {
    if (position >= 32 * CLDR_ALARM_MARK_WORDS) return;
    const std::uint32_t bit = 1u << (position % 32);
    if (marked)
        store->alarm_marks[position / 32] |= bit;
    else
        store->alarm_marks[position / 32] &= ~bit;
}

int srvcldr_index_compare(const CldrIndexEntry* a, const CldrIndexEntry* b) {
    if (const int c = cldr_date_compare(&a->start, &b->start)) return c;
    if ((a->type & CLDR_TYPES_TIMED) && (b->type & CLDR_TYPES_TIMED))
        if (const int c = cldr_time_compare(&a->start, &b->start)) return c;
    if (const int c = Cmp(TypeRank(a->type), TypeRank(b->type))) return c;
    return Cmp(a->note_id, b->note_id);
}

CldrIndexEntry srvcldr_index_entry_build(const CldrNoteHeader* header, std::uint16_t record) {
    CldrIndexEntry e{};
    e.start = header->start;
    if ((header->type & CLDR_TYPES_YEARLY) && header->birth_year != CLDR_BIRTH_YEAR_NONE)
        e.start.year = header->birth_year;
    if (e.start.hour == CLDR_NO_TIME || e.start.minute == CLDR_NO_TIME) {
        e.start.hour = 0;
        e.start.minute = 0;
        e.start.second = 0;
    }
    e.alarm_reference = header->alarm_reference;
    e.alarm_lead = header->alarm_lead;
    // A negative duration is none.
    e.duration = header->duration > 0 ? static_cast<std::uint32_t>(std::min<std::int64_t>(
                                             std::int64_t{header->duration} * 60, 0xFFFFFFFFll))
                                      : 0;
    e.note_id = header->note_id;
    e.repeat = header->repeat;
    e.record = record;
    e.type = header->type;
    e.category = header->category;
    e.list_flags = static_cast<std::uint8_t>((header->priority & 0xF0) | (header->todo_state & 0x0F));
    return e;
}

std::uint16_t srvcldr_index_find_by_id(const CldrStore* store, std::uint32_t note_id) {
    for (std::uint16_t p = 0; p < store->count; ++p)
        if (store->index[p].note_id == note_id) return p;
    return CLDR_INDEX_NONE;
}

std::uint16_t srvcldr_index_find_by_record(const CldrStore* store, std::uint16_t record) {
    for (std::uint16_t p = 0; p < store->count; ++p)
        if (store->index[p].record == record) return p;
    return CLDR_INDEX_NONE;
}

std::uint16_t srvcldr_index_insert(CldrStore* store, const CldrIndexEntry* entry) {
    if (store->count >= CLDR_INDEX_MAX) return CLDR_INDEX_NONE;
    const std::uint16_t p = InsertPosition(store, entry);
    std::memmove(&store->index[p + 1], &store->index[p], (store->count - p) * sizeof(CldrIndexEntry));
    MarksShiftUp(store, p);
    store->index[p] = *entry;
    ++store->count;
    if (entry->category < CLDR_CATEGORIES) ++store->category_count[entry->category];
    return p;
}

void srvcldr_index_remove(CldrStore* store, std::uint16_t position) {
    if (position >= store->count) return;
    const std::uint8_t category = store->index[position].category;
    if (category < CLDR_CATEGORIES && store->category_count[category] > 0) --store->category_count[category];
    MarksShiftDown(store, position);
    std::memmove(&store->index[position], &store->index[position + 1],
                 (store->count - position - 1) * sizeof(CldrIndexEntry));
    --store->count;
    store->index[store->count] = CldrIndexEntry{};
}

void srvcldr_index_load(CldrStore* store) {
    const CldrStorePorts* ports = cldr_store_ports();
    store->count = 0;
    std::memset(store->category_count, 0, sizeof store->category_count);
    std::memset(store->alarm_marks, 0, sizeof store->alarm_marks);
    std::uint16_t max_records = 0;
    if (ports->group_max_records_get(CLDR_NOTE_GROUP, &max_records) != PMM_OK) return;
    std::uint16_t cursor = PMM_CURSOR_NONE;
    std::uint32_t idle_steps = 0;
    while (store->count + idle_steps < max_records) {
        // The walk ends with the group's last record (the cursor would start
        // over from the first).
        if (ports->record_next(CLDR_NOTE_GROUP, &cursor) != PMM_OK) break;
        const std::uint16_t record = cursor;
        CldrNoteHeader h;
        if (cldr_note_read_header(store, record, &h) != PMM_OK) {
            ++idle_steps;  // left in place, not indexed
            continue;
        }
        if (store->count >= CLDR_INDEX_MAX || h.category >= CLDR_CATEGORIES ||
            store->category_count[h.category] >= CLDR_CATEGORY_MAX[h.category]) {
            cldr_note_record_delete(store, record);
            ++idle_steps;
            continue;
        }
        const std::uint16_t p = store->count;
        store->index[p] = srvcldr_index_entry_build(&h, record);
        if (!cldr_datetime_is_zero(&h.pending_alarm)) {
            srvcldr_alarm_mark_put(store, p, true);
            cldr_note_write_header(store, record, &h);
        }
        ++store->category_count[h.category];
        ++store->count;
    }
    // Sort, the marks moving with their entries; equal entries keep the
    // order of the walk.
    std::uint16_t order[CLDR_INDEX_MAX];
    for (std::uint16_t p = 0; p < store->count; ++p) order[p] = p;
    std::stable_sort(order, order + store->count, [store](std::uint16_t a, std::uint16_t b) {
        return srvcldr_index_compare(&store->index[a], &store->index[b]) < 0;
    });
    CldrIndexEntry sorted[CLDR_INDEX_MAX];
    std::uint32_t marks[CLDR_ALARM_MARK_WORDS] = {};
    for (std::uint16_t p = 0; p < store->count; ++p) {
        sorted[p] = store->index[order[p]];
        if (srvcldr_alarm_mark_get(store, order[p])) marks[p / 32] |= 1u << (p % 32);
    }
    std::memcpy(store->index, sorted, store->count * sizeof(CldrIndexEntry));
    std::memcpy(store->alarm_marks, marks, sizeof marks);
}

// ---- Notes ----

std::uint8_t srvcldr_category_of(std::uint8_t class_byte) { return class_byte == 0 || class_byte == 2 ? class_byte : 1; }

bool srvcldr_category_is_full(const CldrStore* store, std::uint8_t category) {
    return category >= CLDR_CATEGORIES || store->category_count[category] >= CLDR_CATEGORY_MAX[category];
}

std::uint8_t srvcldr_status_from_pmm(std::uint8_t status) {
    switch (status) {
    case PMM_OK: return CLDR_STATUS_DONE;
    case PMM_NO_SPACE: return CLDR_STATUS_MEMORY_FULL;
    case PMM_EMPTY:
    case PMM_MISSING: return CLDR_STATUS_NOT_FOUND;
    default: return CLDR_STATUS_FAILED;
    }
}

std::uint8_t srvcldr_note_add(CldrStore* store, CldrNoteRecord* note) {
    if (!note) return CLDR_STATUS_FAILED;
    if (store->reserved_record < 0) {
        cldr_note_free(&note);
        return CLDR_STATUS_FAILED;
    }
    const auto record = static_cast<std::uint16_t>(store->reserved_record);
    const CldrIndexEntry entry = srvcldr_index_entry_build(&note->header, record);
    const std::uint8_t st = cldr_note_record_commit(store, record, note);
    if (st != PMM_OK) return srvcldr_status_from_pmm(st);
    store->reserved_record = -1;
    store->reserved_size = 0;
    srvcldr_index_insert(store, &entry);
    return CLDR_STATUS_DONE;
}

std::uint8_t srvcldr_note_replace(CldrStore* store, CldrNoteRecord* note, std::uint16_t old_record) {
    const std::uint16_t old_position = srvcldr_index_find_by_record(store, old_record);
    if (!note || old_position == CLDR_INDEX_NONE || store->reserved_record < 0) {
        cldr_note_free(&note);
        return CLDR_STATUS_FAILED;
    }
    const auto record = static_cast<std::uint16_t>(store->reserved_record);
    const CldrIndexEntry entry = srvcldr_index_entry_build(&note->header, record);
    std::uint8_t st = cldr_note_record_commit(store, record, note);
    if (st != PMM_OK) return srvcldr_status_from_pmm(st);
    store->reserved_record = -1;
    store->reserved_size = 0;
    st = cldr_note_record_delete(store, old_record);
    if (st != PMM_OK) {
        cldr_note_record_delete(store, record);
        return srvcldr_status_from_pmm(st);
    }
    srvcldr_index_remove(store, old_position);
    srvcldr_index_insert(store, &entry);
    return CLDR_STATUS_DONE;
}

std::uint8_t srvcldr_note_delete(CldrStore* store, std::uint16_t record) {
    const std::uint16_t position = srvcldr_index_find_by_record(store, record);
    if (position == CLDR_INDEX_NONE) return CLDR_STATUS_FAILED;
    const std::uint8_t st = cldr_note_record_delete(store, record);
    if (st != PMM_OK) return srvcldr_status_from_pmm(st);
    srvcldr_index_remove(store, position);
    return CLDR_STATUS_DONE;
}
