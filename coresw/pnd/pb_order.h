// Order lists and compare managers of the phonebook's logical memories.
//
// An order list keeps a memory's used locations in one sort order (by name,
// by number, or by one of the two Chinese name collations) as 16-bit
// entries, numbered from 1. All lists and compare managers are static
// objects, one set per logical memory, wired together when the system is
// built; nothing creates or deletes them at run time.
//
// Classes (framework classes, operations are the events below):
//   OrderList_Class          entries are opaque 16-bit values
//   LocationList_Class       entry = (sub-field number << 10) | location
//   LocIndexList_Class       a location list that keeps a key per entry
//   PbSimOrderList_Class     a SIM memory's list: one short key per location
//   CompareMgr_Class         name and number comparison of ordinary memories
//   FDNCompareMgr_Class      the fixed dialling numbers' comparison
//
// A stored list is one auxiliary data record of the permanent-memory
// physical memory under the key memory id x 13 + 7 + order kind: the first
// count + 1 entries, the sort-state byte in the first byte of the entry
// after the last one (count x 2 + 2 bytes).
//
// One module for the phonebook task: not for use from several tasks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

// ---- Order kinds ----

constexpr std::uint8_t PB_ORDER_LOCATION = 1;  // no list exists for it
constexpr std::uint8_t PB_ORDER_NAME = 2;
constexpr std::uint8_t PB_ORDER_NUMBER = 3;
constexpr std::uint8_t PB_ORDER_NAME_CN_PINYIN = 7;
constexpr std::uint8_t PB_ORDER_NAME_CN_STROKES = 8;

// Sort state of a list that is not sorted.
constexpr std::uint8_t PB_OL_UNSORTED = 0xFF;

// Index argument of PB_OL_INSERT that appends (as 0 does).
constexpr std::uint16_t PB_OL_APPEND = 0xFFFE;

// Location lists: locations below 1024, sub-field numbers below 64.
constexpr std::uint16_t PB_OL_LOCATION_MASK = 0x3FF;
constexpr unsigned PB_OL_SUBFIELD_SHIFT = 10;

// Longest key an entry buffer carries (characters, without the terminator).
constexpr std::uint8_t PB_OL_KEY_MAX = 10;

// SIM lists: key lengths in characters.
constexpr std::uint8_t PB_OL_SIM_NAME_KEY = 10;
constexpr std::uint8_t PB_OL_SIM_NUMBER_KEY = 6;
// SIM key slots: name kinds 10 UCS-2 units (20 bytes), number kind 6 ASCII
// bytes. An empty name slot starts with 0xFFFF, an empty number slot with 0
// or 0xFF.
constexpr std::size_t PB_OL_SIM_NAME_SLOT = 20;
constexpr std::size_t PB_OL_SIM_NUMBER_SLOT = 6;

// Order-list object (every class; the subclasses add no fields).
struct OrderList {
    const OocClass* cls;
    void* keys;                // key table, null when the list keeps none
    std::uint16_t* entries;    // capacity + 1 entries (the last carries the sort state when stored)
    std::uint16_t capacity;
    std::uint16_t count;
    std::uint8_t key_width;    // OrderList key tables: 16-bit units per key; SIM lists: key characters
    std::uint8_t kind;         // order kind
    std::uint8_t sort_state;   // PB_OL_UNSORTED, or the collation byte of the last sort
};

// The record through which location lists exchange an entry.
struct PbOlEntryBuffer {
    std::uint32_t spare;       // not touched by the lists
    std::uint16_t location;
    std::uint8_t subfield;
    ucs2_char key[PB_OL_KEY_MAX + 1];  // lists with keys only
};

// The caller's halving-search window (1-based indexes).
struct PbOlWindow {
    std::uint16_t low;
    std::uint16_t probe;
    std::uint16_t high;
};

extern const OocClass OrderList_Class;
extern const OocClass LocationList_Class;
extern const OocClass LocIndexList_Class;
extern const OocClass PbSimOrderList_Class;

// ---- Order-list events (arguments in the order of the event call) ----

// (order kind, entries, capacity) -> 0; count := 0, sort state := 0xFF.
constexpr std::uint16_t PB_OL_INIT = 0x4410;
// () -> 0; count := 0, sort state := 0xFF.
constexpr std::uint16_t PB_OL_CLEAR = 0x4411;
// (in/out 16-bit index or null, keyed flag, PbOlWindow*) -> 1 started, 2 list empty.
constexpr std::uint16_t PB_OL_SEARCH_START = 0x4412;
// (direction: non-zero = the key lies after the probe, out index or null,
// PbOlWindow*) -> 1 new probe, 2 window invalid, 3 converged.
constexpr std::uint16_t PB_OL_SEARCH_STEP = 0x4413;
constexpr std::uint16_t PB_OL_COUNT = 0x4414;   // () -> count
constexpr std::uint16_t PB_OL_GET_ID = 0x4415;  // () -> order kind
// (entry: 16-bit pointer, location lists a PbOlEntryBuffer*; in/out 16-bit
// index pointer: 0 or 0xFFFE append; location lists: no-key flag) -> 0
// inserted (the index receives the place), 1 full, 2 bad or missing index.
constexpr std::uint16_t PB_OL_INSERT = 0x4416;
// (index; LocIndexList: location or 0) -> 0, 2 bad index.
constexpr std::uint16_t PB_OL_DELETE = 0x4417;
// (index, out: 16-bit pointer, location lists a PbOlEntryBuffer*) -> 0, 2
// bad index, 3 no buffer.
constexpr std::uint16_t PB_OL_READ = 0x4418;
// (physical memory, memory id, start flag) -> start: the physical memory's
// answer (1 pending, 2 done); collect: 2.
constexpr std::uint16_t PB_OL_STORE = 0x441A;
constexpr std::uint16_t PB_OL_LOAD = 0x441B;
constexpr std::uint16_t PB_OL_NOP = 0x441C;  // () -> 0
// (location, in/out index pointer, key text) -> 0.
constexpr std::uint16_t PB_OL_KEY_INSERT = 0x441E;
// (location, index, out key: PB_OL_KEY_MAX + 1 units) -> 0; SIM lists: 4
// when the slot is empty (the key := "").
constexpr std::uint16_t PB_OL_KEY_READ = 0x441F;
constexpr std::uint16_t PB_OL_KEY_DELETE = 0x4420;   // (index, location) -> 0
constexpr std::uint16_t PB_OL_HAS_KEYS = 0x4421;     // () -> key table and key width
constexpr std::uint16_t PB_OL_FIND_LOCATION = 0x4422;  // (location) -> first index, 0 none
constexpr std::uint16_t PB_OL_ELEMENT_SIZE = 0x4423;   // () -> 2
constexpr std::uint16_t PB_OL_SWAP = 0x4424;           // (index a, index b) -> 0, 2 outside 1..count
constexpr std::uint16_t PB_OL_SET_SORT_STATE = 0x4425;  // (byte) -> 0
constexpr std::uint16_t PB_OL_GET_SORT_STATE = 0x4426;  // () -> the byte

// The auxiliary data key of a stored list.
constexpr std::uint16_t pb_order_list_key(std::uint8_t memory, std::uint8_t kind) {
    return static_cast<std::uint16_t>(memory * 13 + 7 + kind);
}

// ---- Compare managers ----

// Comparison results of PB_CMP_COMPARE (the first text against the second).
enum : std::uint8_t {
    PB_CMP_BEFORE = 0,  // the first sorts before the second
    PB_CMP_PREFIX = 1,  // the first ended while equal so far
    PB_CMP_EQUAL = 2,
    PB_CMP_LONGER = 3,  // the second ended while equal so far
    PB_CMP_AFTER = 4,   // the first sorts after the second
};

// Collation modes (set by the memories around one Chinese comparison).
constexpr std::uint8_t PB_CMP_MODE_NONE = 0;
constexpr std::uint8_t PB_CMP_MODE_PINYIN = 65;   // order kind 7
constexpr std::uint8_t PB_CMP_MODE_STROKES = 64;  // order kind 8

// Number keys: the work buffer (characters, the terminator included) and
// the characters of two keys that must agree.
constexpr std::size_t PB_CMP_NUMBER_KEY_SIZE = 50;
constexpr std::size_t PB_CMP_NUMBER_TAIL = 7;

// Memory id whose numbers may hold '?' (the fixed dialling numbers).
constexpr std::uint8_t PB_CMP_WILDCARD_MEMORY = 7;

struct CompareMgr {
    const OocClass* cls;
    std::uint8_t strict;  // 1 while a new entry is placed in a sorted list
    std::uint8_t mode;    // PB_CMP_MODE_*
};

extern const OocClass CompareMgr_Class;
extern const OocClass FDNCompareMgr_Class;

// (first text, second text: UCS-2 or null, order kind) -> PB_CMP_*.
constexpr std::uint16_t PB_CMP_COMPARE = 0x4441;
// (out byte or null: the previous strict flag) -> 0.
constexpr std::uint16_t PB_CMP_STRICT_ON = 0x4442;
constexpr std::uint16_t PB_CMP_STRICT_OFF = 0x4443;
// (out buffer of PB_CMP_NUMBER_KEY_SIZE units, dial string) -> true when
// the key is not empty.
constexpr std::uint16_t PB_CMP_NUMBER_KEY = 0x4444;
// (text) -> true when it holds '*' or '#'; FDN: always false.
constexpr std::uint16_t PB_CMP_HAS_SS_CHARS = 0x4445;
// (dial string or null, mode: memory id) -> true when the string holds a
// character a dial string may not hold ('?' is allowed with mode 7).
constexpr std::uint16_t PB_CMP_IS_INVALID_NUMBER = 0x4446;
