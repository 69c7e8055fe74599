// The stopwatch's saved results: one record of permanent memory (group
// 180, record 0, 1140 bytes, all zero while never written) holding up to
// 20 named results packed from byte 0. An entry is
//   name   UCS-2 in the machine's (little-endian) order with its terminator,
//          at most 15 units (or the 11-unit time text)
//   n      1 byte: the recorded times + 1 (1 to 21)
//   0      1 byte
//   total  4 bytes big-endian: the total time in ms
//   times  4 × (n − 1) bytes big-endian, in recording order
// and the sequence ends at the first entry whose first two bytes are 0, or
// at byte 1140. Entries that do not fit the record end the sequence where
// they begin.
//
// Saving a stopped timing under a name, the lists of saved names, the
// result view and the deletions are steps of the stopwatch's own state
// machine (stw_app.h).
#pragma once

#include <cstdint>

#include "pmm_defrec.h"
#include "stw_app.h"
#include "ucs2.h"

constexpr std::uint8_t STW_GROUP = 180;
constexpr std::uint32_t STW_RECORD_SIZE = 1140;
constexpr std::uint8_t STW_RESULTS_MAX = 20;
constexpr std::uint32_t STW_NAME_MAX = 15;

// The record set of the saved results (one record, its default 1140 zero
// bytes, owned by the stopwatch).
extern const pmm_defrec_set stw_record_set;

// Where the saved results are kept; the default is the permanent memory.
struct StwStorePorts {
    // The whole record into `image` (STW_RECORD_SIZE bytes); 0 done (a
    // record never written reads as zeros), else a failure.
    std::uint8_t (*read)(std::uint8_t* image);
    // The whole record from `block` (an os_block_alloc block of
    // STW_RECORD_SIZE bytes, which the call takes); 0 done.
    std::uint8_t (*write)(std::uint8_t* block);
};
// Null restores the permanent memory.
void stw_store_ports_set(const StwStorePorts* ports);

// ---- The record ----

// One entry as found in the record.
struct StwEntry {
    std::uint32_t offset;  // of the name
    std::uint32_t size;    // bytes of the whole entry
    std::uint8_t name_units;
    std::uint8_t n;        // times + 1
    std::uint32_t total;
};
// The entries of `image` (at most STW_RESULTS_MAX).
unsigned stw_record_count(const std::uint8_t* image);
// Entry `index`; false when there is none.
bool stw_record_entry(const std::uint8_t* image, unsigned index, StwEntry* out);
// The byte after the last entry.
std::uint32_t stw_record_end(const std::uint8_t* image);
// The entry's name copied (at most `units` − 1 units and the terminator).
void stw_record_name(const std::uint8_t* image, const StwEntry& e, ucs2_char* out, unsigned units);
// Recorded time `k` (0-based) of the entry.
std::uint32_t stw_record_time(const std::uint8_t* image, const StwEntry& e, unsigned k);
// Bytes an entry of a name of `units` units with `count` recorded times takes.
std::uint32_t stw_record_entry_size(unsigned units, unsigned count);
// Appends an entry after the last one; false when it would end beyond the
// record (nothing written).
bool stw_record_append(std::uint8_t* image, const ucs2_char* name, std::uint32_t total, const std::uint32_t* times,
                       unsigned count);
// Removes entry `index`, the rest moved down and the tail zeroed.
void stw_record_delete(std::uint8_t* image, unsigned index);

// ---- The steps of the state machine ----

// Reads the record into the image and counts the results; false (and no
// results, nothing written over the record until a read succeeds) when it
// cannot be read.
bool stw_results_load(stwApplication* r);
void stw_results_free_names(stwApplication* r);
void stw_delete_menu(stwApplication* r);
void stw_names_list(stwApplication* r, std::uint8_t kind);
void stw_name_query(stwApplication* r);
void stw_result_view(stwApplication* r);
void stw_result_view_fill(stwApplication* r);
void stw_result_view_key(stwApplication* r, std::uint16_t code);
// The steps after a list, a confirmation, the name query or a note of
// the saved results; false when the step is not theirs.
bool stw_results_list_ended(stwApplication* r);
bool stw_results_answer(stwApplication* r);
void stw_results_query_accepted(stwApplication* r);
void stw_results_query_cancelled(stwApplication* r);
bool stw_results_note_ended(stwApplication* r, bool normal);
// The memory-full answer's start: the make-room list.
void stw_save_start(stwApplication* r);
