// The calendar's notes in permanent memory: one record of group 0x33 per
// note, the sorted index of the notes the server keeps in its object, and
// the server's small settings records in group 0x38.
//
// The store's state is one struct (CldrStore) that the calendar server
// holds; every operation that reads or changes it, or the groups, takes it
// first. Permanent memory is reached through a ports table (the permanent
// memory manager by default), so that tests and the fuzz target can put a
// store of their own in its place.
//
// Buffer hand-over: as with the permanent memory manager, write-type calls
// take phone memory blocks (os_block_alloc) and free them whatever the
// outcome; a note's text and block buffers are such blocks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "cldr_datetime.h"
#include "cldr_msg.h"
#include "ucs2.h"

// Records are written in host byte order, which must be little-endian.
static_assert(std::endian::native == std::endian::little, "note records are little-endian");

constexpr std::uint8_t CLDR_NOTE_GROUP = 0x33;
constexpr std::uint8_t CLDR_SETTINGS_GROUP = 0x38;
constexpr std::uint16_t CLDR_SETTING_AUTO_DELETE = 0;  // 1 byte, default 0
constexpr std::uint16_t CLDR_SETTING_WEEK_START = 1;   // 1 byte, default 4
constexpr std::uint16_t CLDR_SETTING_NOTE_ID = 2;      // u32, default 0

constexpr std::uint16_t CLDR_INDEX_MAX = 280;
constexpr std::uint16_t CLDR_INDEX_NONE = 0xFFFF;
constexpr std::uint16_t CLDR_ALARM_MARK_WORDS = 9;  // one bit per index position (288)
constexpr std::uint8_t CLDR_CATEGORIES = 3;
constexpr std::uint16_t CLDR_CATEGORY_MAX[CLDR_CATEGORIES] = {250, 30, 0};

constexpr std::uint32_t CLDR_NOTE_HEADER_SIZE = 60;
constexpr std::uint32_t CLDR_NOTE_RESERVE_SIZE = 995;     // largest note of categories 0 and 1
constexpr std::uint32_t CLDR_NOTE_RESERVE_SIZE_2 = 6062;  // largest note of category 2

// Store status of a record whose size is under 60 bytes or differs from
// the size its lengths give.
constexpr std::uint8_t CLDR_RECORD_INCONSISTENT = 20;

// Note types (one bit each) and their masks.
constexpr std::uint16_t CLDR_TYPE_MEETING = 0x0001;
constexpr std::uint16_t CLDR_TYPE_CALL = 0x0002;
constexpr std::uint16_t CLDR_TYPE_BIRTHDAY = 0x0004;
constexpr std::uint16_t CLDR_TYPE_REMINDER = 0x0008;
constexpr std::uint16_t CLDR_TYPE_ANNIVERSARY = 0x0020;
constexpr std::uint16_t CLDR_TYPE_UNDATED = 0x0080;
constexpr std::uint16_t CLDR_TYPES_TIMED = 0x0253;   // time of day takes part in the order
constexpr std::uint16_t CLDR_TYPES_YEARLY = 0x0024;  // carry a birth year
constexpr std::uint16_t CLDR_TYPES_DATED = 0x037F;   // every type but the undated one
constexpr std::uint32_t CLDR_ALARM_LEAD_NONE = 0xFFFFFFFF;
constexpr std::uint16_t CLDR_BIRTH_YEAR_NONE = 0xFFFF;

// The 60-byte header of a note record (little-endian, as stored).
struct CldrNoteHeader {
    std::uint32_t note_id;
    CldrDateTime start;  // second 0, spare 0; hour and minute 0xFF: no time
    std::uint32_t alarm_lead;  // minutes; 0xFFFFFFFF no alarm
    std::uint16_t repeat;
    std::uint16_t type;
    std::int32_t duration;  // minutes from start to end
    CldrDateTime pending_alarm;
    CldrDateTime alarm_reference;
    std::uint32_t icon;
    std::uint32_t alarm_option;
    std::uint16_t birth_year;  // 0xFFFF none
    std::uint8_t todo_state;
    std::uint8_t priority;
    std::uint16_t text1_length;    // UCS-2 units
    std::uint16_t subject_length;  // UCS-2 units
    std::uint8_t number_length;    // UCS-2 units
    std::uint8_t block_length;     // bytes
    std::uint8_t category;
    std::uint8_t reserved59;
};
static_assert(sizeof(CldrNoteHeader) == CLDR_NOTE_HEADER_SIZE);
static_assert(offsetof(CldrNoteHeader, start) == 4);
static_assert(offsetof(CldrNoteHeader, alarm_lead) == 12);
static_assert(offsetof(CldrNoteHeader, repeat) == 16);
static_assert(offsetof(CldrNoteHeader, type) == 18);
static_assert(offsetof(CldrNoteHeader, duration) == 20);
static_assert(offsetof(CldrNoteHeader, pending_alarm) == 24);
static_assert(offsetof(CldrNoteHeader, alarm_reference) == 32);
static_assert(offsetof(CldrNoteHeader, icon) == 40);
static_assert(offsetof(CldrNoteHeader, alarm_option) == 44);
static_assert(offsetof(CldrNoteHeader, birth_year) == 48);
static_assert(offsetof(CldrNoteHeader, todo_state) == 50);
static_assert(offsetof(CldrNoteHeader, priority) == 51);
static_assert(offsetof(CldrNoteHeader, text1_length) == 52);
static_assert(offsetof(CldrNoteHeader, subject_length) == 54);
static_assert(offsetof(CldrNoteHeader, number_length) == 56);
static_assert(offsetof(CldrNoteHeader, block_length) == 57);
static_assert(offsetof(CldrNoteHeader, category) == 58);

// A note in memory: its header and the four parts that follow it in the
// record (null where the length is 0). A phone memory block that owns its
// buffers.
struct CldrNoteRecord {
    CldrNoteHeader header;
    ucs2_char* text1;
    ucs2_char* subject;
    ucs2_char* number;
    std::uint8_t* block;
};
// Frees the note and its buffers and clears the pointer; null is ignored.
void cldr_note_free(CldrNoteRecord** note);

// An entry of the index (in the server object only).
struct CldrIndexEntry {
    CldrDateTime start;  // year rule of birthdays applied; no time as 00:00:00
    CldrDateTime alarm_reference;
    std::uint32_t alarm_lead;  // minutes
    std::uint32_t duration;    // seconds
    std::uint32_t note_id;
    std::uint16_t repeat;
    std::uint16_t record;  // of group 0x33
    std::uint16_t type;
    std::uint8_t category;
    std::uint8_t list_flags;  // priority's high nibble, to-do state's low nibble
};

// The store's state, in the order the calendar server keeps these fields.
struct CldrStore {
    std::int16_t reserved_record;   // open record of group 0x33, -1 none
    std::uint32_t reserved_size;
    CldrIndexEntry index[CLDR_INDEX_MAX];
    std::uint16_t count;
    std::uint16_t category_count[CLDR_CATEGORIES];
    std::uint32_t note_id_counter;  // last note id handed out
    // Notes with a pending alarm, one bit per index position; the bits move
    // with their entries.
    std::uint32_t alarm_marks[CLDR_ALARM_MARK_WORDS];
};

// An empty store: no reservation, no entries, no marks, counter 0.
void cldr_store_init(CldrStore* store);

// ---- Ports to permanent memory ----

// The calls the store makes, with the permanent memory manager's meaning
// and statuses. Write-type ports take phone memory blocks and free them.
struct CldrStorePorts {
    std::uint8_t (*record_read)(std::uint8_t group, std::uint16_t record, std::uint32_t offset, std::int32_t length,
                                void* buffer);
    std::uint8_t (*record_size_get)(std::uint8_t group, std::uint16_t record, std::uint32_t* size);
    std::uint8_t (*record_alloc)(std::uint8_t group, std::uint32_t size, std::uint16_t* record_out);
    std::uint8_t (*record_write_part)(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length);
    std::uint8_t (*record_commit)(std::uint8_t group, std::uint16_t record);
    std::uint8_t (*record_delete)(std::uint8_t group, std::uint16_t record);
    std::uint8_t (*group_discard_open)(std::uint8_t group);
    std::uint8_t (*group_max_records_get)(std::uint8_t group, std::uint16_t* count);
    std::uint8_t (*record_next)(std::uint8_t group, std::uint16_t* cursor);
    std::uint8_t (*record_write)(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length);
};
// Null restores the permanent memory manager.
void cldr_store_ports_set(const CldrStorePorts* ports);
const CldrStorePorts* cldr_store_ports();
// The permanent memory manager's table (for ports that wrap some calls).
const CldrStorePorts* cldr_store_pmm_ports();

// ---- Record operations (group 0x33) ----

std::uint8_t cldr_note_read_header(CldrStore* store, std::uint16_t record, CldrNoteHeader* header);
// The whole note, or null with the status (CLDR_RECORD_INCONSISTENT for a
// size that is under 60 or does not match the header's lengths).
CldrNoteRecord* cldr_note_read_record(CldrStore* store, std::uint16_t record, std::uint8_t* status);
// Rewrites the record with a new header and its own bytes after it.
std::uint8_t cldr_note_write_header(CldrStore* store, std::uint16_t record, const CldrNoteHeader* header);
std::uint8_t cldr_note_record_reserve(CldrStore* store, std::uint32_t size);
// Writes the note into the reserved record and completes it; the note is
// consumed whatever the outcome.
std::uint8_t cldr_note_record_commit(CldrStore* store, std::uint16_t record, CldrNoteRecord* note);
std::uint8_t cldr_note_record_delete(CldrStore* store, std::uint16_t record);
std::uint32_t cldr_note_record_size_get(std::uint32_t text1_length, std::uint32_t subject_length,
                                        std::uint32_t number_length, std::uint32_t block_length);
std::uint32_t cldr_note_reserve_size_get(std::uint8_t category);

// ---- Settings and note ids (group 0x38) ----

std::uint8_t srvcldr_note_id_store(CldrStore* store);
// Advances the counter (restarting at 1 from 0xFFFFFFF0) and stores it.
std::uint8_t srvcldr_note_id_next(CldrStore* store);
void srvcldr_settings_load(CldrStore* store);

// ---- Index ----

void srvcldr_index_load(CldrStore* store);
std::uint16_t srvcldr_index_find_by_id(const CldrStore* store, std::uint32_t note_id);
std::uint16_t srvcldr_index_find_by_record(const CldrStore* store, std::uint16_t record);
CldrIndexEntry srvcldr_index_entry_build(const CldrNoteHeader* header, std::uint16_t record);
// -1, 0 or 1 in index order.
int srvcldr_index_compare(const CldrIndexEntry* a, const CldrIndexEntry* b);
// The position the entry took, CLDR_INDEX_NONE when the index is full.
std::uint16_t srvcldr_index_insert(CldrStore* store, const CldrIndexEntry* entry);
void srvcldr_index_remove(CldrStore* store, std::uint16_t position);
bool srvcldr_alarm_mark_get(const CldrStore* store, std::uint16_t position);
void srvcldr_alarm_mark_put(CldrStore* store, std::uint16_t position, bool marked);

// ---- Notes ----

std::uint8_t srvcldr_category_of(std::uint8_t class_byte);
bool srvcldr_category_is_full(const CldrStore* store, std::uint8_t category);
// Calendar statuses; the note is consumed.
std::uint8_t srvcldr_note_add(CldrStore* store, CldrNoteRecord* note);
std::uint8_t srvcldr_note_replace(CldrStore* store, CldrNoteRecord* note, std::uint16_t old_record);
std::uint8_t srvcldr_note_delete(CldrStore* store, std::uint16_t record);
std::uint8_t srvcldr_status_from_pmm(std::uint8_t status);

// The defaults of a note write request, applied before its checks.
void srvcldr_note_defaults_apply(CldrNote* request);
// The record of a note write request. `index_start` is the note's start as
// the index keeps it; the alarm reference is computed from it as of `now`.
// Null without memory.
CldrNoteRecord* srvcldr_note_record_build(CldrStore* store, const CldrNote* request, const CldrDateTime* index_start,
                                          const CldrDateTime* now);
// The read reply of a note (the message's transaction and id are left to
// the caller). An occurrence other than zero replaces the start. Without a
// note: status, note id and type 0x0100 only. Null without memory.
CldrNoteRead* srvcldr_note_read(CldrStore* store, std::uint16_t record, std::uint32_t note_id,
                                const CldrDateTime* occurrence);

// The alarm reference of a note as of now: the start of the latest
// occurrence whose alarm moment has come; the epoch and false when none (no
// alarm, or no such occurrence).
bool srvcldr_alarm_ref_get(const CldrDateTime* now, const CldrDateTime* start, std::uint16_t repeat,
                           std::uint32_t duration_minutes, std::uint32_t alarm_lead, CldrDateTime* reference);

// ---- Date format byte ----

constexpr std::uint8_t CLDR_DATE_FORMAT_DEFAULT = 3;
// 0 with the format, 1 when the clock format setting cannot be read.
std::uint8_t srvcldr_date_format_get(std::uint8_t* format);
// 0 done, 1 the setting could not be read or written, 4 a code out of range.
std::uint8_t srvcldr_date_format_set(std::uint8_t format);
