// The three managers beside each logical memory of the phonebook:
//   EmptyLocMgrClass      the free-location bitmap (bit set = location free),
//   CliMgrClass           the caller group of every location in four bits,
//   CPbOrderListMgrClass  the memory's order lists and the order selected.
// All three are static framework objects (base Object) whose tables the
// memory configuration provides; they allocate nothing. The bitmap and the
// caller-group table survive a power cycle as auxiliary data records of
// the permanent-memory physical memory, saved and loaded in two calls each
// (start, then collect once the physical memory has answered).
//
// The event ids 0x4430-0x4436 mean different operations in the free-location
// and the caller-group manager, and 0x443C in the free-location and the
// order-list manager: an event always goes to an object whose class the
// sender knows.
//
// One module for the phonebook task: not for use from several tasks.
#pragma once

#include <cstdint>

#include "ooc.h"

// ---- Auxiliary data keys ----
// Every per-memory table that must survive a power cycle is one auxiliary
// data record under a 16-bit key; for the memory with id m:
constexpr std::uint16_t pb_aux_key_order_list(std::uint8_t memory, std::uint8_t kind) {
    return static_cast<std::uint16_t>(memory * 13 + 7 + kind);  // kinds 2, 3, 7, 8
}
constexpr std::uint16_t pb_aux_key_free_bitmap(std::uint8_t memory) {
    return static_cast<std::uint16_t>(memory * 13 + 17);
}
constexpr std::uint16_t pb_aux_key_recovery(std::uint8_t memory) {
    return static_cast<std::uint16_t>(memory * 13 + 18);
}
constexpr std::uint16_t pb_aux_key_caller_groups(std::uint8_t memory) {
    return static_cast<std::uint16_t>(memory * 13 + 19);
}
// (The call logs keep their index tables and counters under the fixed keys
// 1 to 5 instead, and the server its default-memory setting under key 6;
// their owners define those.)

// ---- Free-location manager ----

// Location L (1-based) is bit (L - 1) % 8 of byte (L - 1) / 8, bit 0 the
// least significant. PB_ELM_RESET also sets the bits behind the last
// location in the final byte; a free count that matches the bitmap keeps
// the first-free scan from reaching them.
struct EmptyLocMgr {
    const OocClass* cls;
    std::uint8_t* bitmap;     // pb_elm_bitmap_size(capacity) bytes
    std::uint16_t capacity;   // locations of the memory
    std::uint16_t free_count; // locations free
    std::uint16_t cursor;     // last location found by first / next free; 0 none
    std::uint16_t memory;     // the owning memory's id (the events do not read it)
};

constexpr std::uint16_t pb_elm_bitmap_size(std::uint16_t capacity) {
    return static_cast<std::uint16_t>(capacity / 8 + 1);
}

extern const OocClass EmptyLocMgrClass;

// Events (arguments in the order of the event call; L a location).
constexpr std::uint16_t PB_ELM_RESET = 0x4430;      // () -> 0; all free, cursor 0
constexpr std::uint16_t PB_ELM_SET_FREE = 0x4431;   // (L) -> 0; 2 when L is 0 or above capacity
constexpr std::uint16_t PB_ELM_SET_USED = 0x4432;   // (L) -> 0 was free and is now used; 2 otherwise
constexpr std::uint16_t PB_ELM_IS_FREE = 0x4433;    // (L) -> 1 when L is valid and free, else 0
// (out 16-bit location or null) -> 0 found, 4 none. First: a free count of
// 0 answers 4 without writing the out location. Next: continues after the
// last location found; a free count of 1 or less, or no location found
// before, answers 4 without scanning (nothing written).
constexpr std::uint16_t PB_ELM_FIRST_FREE = 0x4434;
constexpr std::uint16_t PB_ELM_NEXT_FREE = 0x4435;
// (physical memory, memory id, start flag): start (1) sends the data write
// or read of the bitmap under pb_aux_key_free_bitmap(memory id) and answers
// what the physical memory answers (1 pending, 2 done); collect (0) takes
// the physical result, deletes its record and answers 2. A load whose
// result is a success recounts the free count; every load clears the
// cursor.
constexpr std::uint16_t PB_ELM_STORE = 0x4436;
constexpr std::uint16_t PB_ELM_LOAD = 0x4437;
constexpr std::uint16_t PB_ELM_IS_VALID = 0x443C;  // (L) -> 1 when 1 <= L <= capacity

// ---- Caller-group manager ----

// Location L's value is in byte (L - 1) / 2: an odd L in the low four bits,
// an even L in the high four bits. The value is the caller group of the
// record at L, 0 when it has none or the location is free.
struct CliMgr {
    const OocClass* cls;
    std::uint8_t* table;     // pb_cli_table_size(capacity) bytes
    std::uint16_t capacity;  // locations
    std::uint16_t count;     // locations whose value is not 0
};

constexpr std::uint16_t pb_cli_table_size(std::uint16_t capacity) {
    return static_cast<std::uint16_t>(capacity / 2 + 1);
}

extern const OocClass CliMgrClass;

constexpr std::uint16_t PB_CLI_RESET = 0x4430;  // () -> 0; every value 0, count 0
// (L, value 1..15) -> 0; 2 when L is 0 or above capacity, or the value does
// not fit four bits (nothing changed). A value of 0 clears the location.
constexpr std::uint16_t PB_CLI_SET = 0x4431;
constexpr std::uint16_t PB_CLI_CLEAR = 0x4432;   // (L) -> 0; 2 when L is 0 or above capacity
constexpr std::uint16_t PB_CLI_IS_SET = 0x4433;  // (L) -> 1 when L is valid and its value not 0
constexpr std::uint16_t PB_CLI_GET = 0x4434;     // (L, out 8-bit or null) -> 0 and the value; 4 invalid L
// As the bitmap's, under pb_aux_key_caller_groups(memory id); a load whose
// result is a success recounts the count.
constexpr std::uint16_t PB_CLI_STORE = 0x4435;
constexpr std::uint16_t PB_CLI_LOAD = 0x4436;

// ---- Order-list manager ----

constexpr std::uint8_t PB_OLM_KIND_LOCATION = 1;
constexpr std::uint8_t PB_OLM_POSITION_NONE = 0xFF;  // the order is by location

struct CPbOrderListMgr {
    const OocClass* cls;
    void** lists;               // order-list objects; an entry may be null
    std::uint8_t current_kind;  // the last order kind selected; 1 by location (initial)
    std::uint8_t list_count;    // entries of `lists` (0 without order lists)
    std::uint8_t position;      // position of the current list; 0xFF by location (initial)
};

extern const OocClass CPbOrderListMgrClass;

// (order kind, out list pointer or null) -> 0 selected; 4 no list of that
// kind (nothing changes). Kind 1 selects the location order (out := null).
constexpr std::uint16_t PB_OLM_SELECT = 0x443A;
constexpr std::uint16_t PB_OLM_CURRENT = 0x443B;  // () -> the current list, null by location
// (order kind; 0 = the current list's) -> 1 when that order may be offered:
// kinds 2, 7 and 8, the last two only while the Chinese name collation is
// available.
constexpr std::uint16_t PB_OLM_IS_SUPPORTED = 0x443C;
