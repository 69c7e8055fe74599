// The phonebook's memory interface: the logical-memory base class
// `AbstractMemoryClass`, which every phonebook store (contacts, SIM lists,
// call logs, caller groups, speed-dial references) derives from, and
// `IteratorClass`, with which a caller walks the locations of a memory by
// location number or along one of its order lists, including the halving
// search of a sorted list by key.
//
// A logical memory is a static object whose first fields are those of
// `PbLogicalMemory`; a derived memory class puts its own fields behind them
// (its record starts with a PbLogicalMemory). The base answers the events
// below; the record operations (read, write, erase, status, recovery) are
// declared and answered by the derived classes.
//
// The access state byte guards a memory between the steps of one request:
// a handler holds it shared (kind 1) or exclusively (kind 2) across all its
// asynchronous steps and releases it (kind 0) once at the end.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "pb_order.h"
#include "pb_record.h"
#include "ucs2.h"

// ---- The logical memory ----

// Option bits.
constexpr std::uint8_t PB_MEM_OPT_SWITCHABLE = 0x01;   // the memory can be switched off
constexpr std::uint8_t PB_MEM_OPT_ON = 0x10;           // switched on (meaningful with 0x01 only)
constexpr std::uint8_t PB_MEM_OPT_UNAVAILABLE = 0x20;  // temporarily unavailable (SIM being changed or read)

// Access states (the access state byte).
constexpr std::uint8_t PB_ACCESS_READY = 0;           // ready, nobody holds it
constexpr std::uint8_t PB_ACCESS_SHARED_MAX = 249;    // 1..249: held shared by that many holders
constexpr std::uint8_t PB_ACCESS_EXCLUSIVE = 250;
constexpr std::uint8_t PB_ACCESS_INITIALISED = 251;   // initialised, waiting to be made ready
constexpr std::uint8_t PB_ACCESS_CHANGED = 252;       // contents changed outside; initialise again
constexpr std::uint8_t PB_ACCESS_CHANGED_IN_INIT = 253;
constexpr std::uint8_t PB_ACCESS_INITIALISING = 254;
constexpr std::uint8_t PB_ACCESS_NOT_INITIALISED = 255;  // also: needs recovery; the static image's value

// Access kinds of PB_MEM_ACCESS.
constexpr std::uint8_t PB_ACCESS_RELEASE = 0;
constexpr std::uint8_t PB_ACCESS_ACQUIRE_SHARED = 1;
constexpr std::uint8_t PB_ACCESS_ACQUIRE_EXCLUSIVE = 2;
constexpr std::uint8_t PB_ACCESS_NONE_3 = 3;
constexpr std::uint8_t PB_ACCESS_BEGIN_INIT = 4;
constexpr std::uint8_t PB_ACCESS_NONE_5 = 5;
constexpr std::uint8_t PB_ACCESS_MARK_NOT_INITIALISED = 6;
constexpr std::uint8_t PB_ACCESS_MAKE_READY = 7;
constexpr std::uint8_t PB_ACCESS_CHANGED_DURING_INIT = 8;
constexpr std::uint8_t PB_ACCESS_MARK_CHANGED = 9;
constexpr std::uint8_t PB_ACCESS_INIT_DONE = 10;

// Results of PB_MEM_ACCESS (status values that pass to the clients as they
// are): 1 granted, PB_STATUS_RESERVED (0x21, pb_protocol.h) held in a
// conflicting way or the holder count at its maximum, and these.
constexpr std::uint8_t PB_ACCESS_GRANTED = 0x01;
constexpr std::uint8_t PB_STATUS_UNAVAILABLE = 0x25;     // option 0x20, or initialisation of a ready memory
constexpr std::uint8_t PB_STATUS_NOT_INITIALISED = 0x27; // acquisition or release of a memory not ready
constexpr std::uint8_t PB_STATUS_SWITCHED_OFF = 0x2E;    // a switchable memory switched off

// The fields every logical memory starts with.
struct PbLogicalMemory {
    const OocClass* cls;
    void* location_mgr;   // free-location manager, or null: used locations are always 1..used count
    void* order_list_mgr; // the memory's order-list manager or null
    void* compare_mgr;    // the memory's compare manager or null
    std::uint16_t used;   // number of used locations
    std::uint16_t capacity;  // number of locations (the highest valid location)
    std::uint8_t id;         // memory id of the request protocol
    std::uint8_t options;    // PB_MEM_OPT_*
    std::uint8_t access;     // access state
    std::uint8_t quiet;      // set by the server's reservation handling
    std::uint16_t reserver;  // object number of the client that reserved the memory
    std::uint16_t reservation_key;
};

// The initial value of a memory's static image: its managers, capacity, id
// and options; used count 0, access state 255.
constexpr PbLogicalMemory pb_logical_memory_image(const OocClass* cls, void* location_mgr, void* order_list_mgr,
                                                  void* compare_mgr, std::uint16_t capacity, std::uint8_t id,
                                                  std::uint8_t options = 0) {
    return PbLogicalMemory{cls, location_mgr, order_list_mgr, compare_mgr, 0, capacity, id, options,
                           PB_ACCESS_NOT_INITIALISED, 0, 0, 0};
}

extern const OocClass AbstractMemoryClass;

// The operand of PB_MEM_COMPARE: a record and the id of the field to compare
// (0: any field of the compared type; the comparison may set it).
struct PbMemKey {
    Record* record;
    std::uint8_t field_id;
};

// The selector and the buffer of PB_MEM_GET_SORT_KEY.
struct PbSortKeySelector {
    std::uint8_t order_kind;
    std::uint8_t field_id;
};
struct PbSortKeyBuffer {
    void* buffer;
    std::uint8_t length;  // in bytes; lowered to the bytes copied
};

// Events of AbstractMemoryClass (arguments in the order of the event call).
// (memory id, 0 keeps; location manager, null keeps; order-list manager,
// null keeps) -> 0. The location manager, when there is one, is reset
// (every location free).
constexpr std::uint16_t PB_MEM_INIT = 0x85B7;
constexpr std::uint16_t PB_MEM_NOOP = 0x4460;    // () -> 0
// (access kind 0..10) -> PB_ACCESS_GRANTED or the refusal; the state never
// changes on a refusal.
constexpr std::uint16_t PB_MEM_ACCESS = 0x85C0;
constexpr std::uint16_t PB_MEM_GET_ORDER_LIST_MGR = 0x4461;  // () -> the order-list manager or null
// () -> a new iterator over this memory with order kind 1 (the caller
// deletes it with 0xC005).
constexpr std::uint16_t PB_MEM_NEW_ITERATOR = 0x85BD;
// (PbMemKey* key 1, PbMemKey* key 2, order kind) -> the place of key 2
// against key 1: 0 before it, 1 a proper prefix of it, 2 equal, 3 starting
// with it, 4 after it; 5 when nothing could be compared. A missing field
// counts as after any present one; under order kind 2 a record without a
// name is compared by its number, after every name. Key 2's field id
// receives the id of its best-matching field when it was 0.
constexpr std::uint16_t PB_MEM_COMPARE = 0x4462;
// (record, PbSortKeySelector*, PbSortKeyBuffer*) -> 1 when a key was
// copied, else 0. Name kinds 2, 7, 8: the name's text (an empty key and 1
// for a record without a name); number kind 3: the number's key, its end
// for an ordinary compare manager and its start for the fixed-dialling one.
constexpr std::uint16_t PB_MEM_GET_SORT_KEY = 0x4463;
constexpr std::uint16_t PB_MEM_SET_LOCK = 0x4464;    // (true/false) -> PB_MEM_ACCESS of kind 2 / 0
constexpr std::uint16_t PB_MEM_IS_BUSY = 0x4465;     // () -> true while the access state is not 0
// (option 16 or 32, on) -> 1 when the bit was written, else 0. 16 (the
// switched-on bit) is written only on a switchable memory.
constexpr std::uint16_t PB_MEM_SET_OPTION = 0x4466;
// () -> 1 or 0, the switched-on bit of a switchable memory; 1 for the others.
constexpr std::uint16_t PB_MEM_GET_OPTION = 0x4467;

constexpr std::uint8_t PB_MEM_OPTION_ON = 16;
constexpr std::uint8_t PB_MEM_OPTION_UNAVAILABLE = 32;

// ---- The iterator ----

constexpr std::uint16_t PB_ITER_NO_LOCATION = 0xFFFF;   // none; with an order list: search by key
constexpr std::uint16_t PB_ITER_NEW_LOCATION = 0xFFFE;  // a new record without location
constexpr std::uint16_t PB_ITER_NO_INDEX = 0xFFFF;
constexpr unsigned PB_ITER_KEY_CHARS = 14;              // 13 characters and a terminating 0

// Order kinds beside the lists' own (PB_ORDER_*, pb_order.h).
constexpr std::uint8_t PB_ORDER_NUMBER_ATTR = 5;      // numbers whose attribute 2 is set
constexpr std::uint8_t PB_ORDER_NAME_OR_NUMBER = 10;  // a comparison's kind once a number stands in for a name

// Walk modes.
constexpr std::uint8_t PB_WALK_ONE = 1;            // the given location only (with key search: every match)
constexpr std::uint8_t PB_WALK_FORWARD = 2;        // first to last, no wrap
constexpr std::uint8_t PB_WALK_BACKWARD = 3;       // last to first, no wrap
constexpr std::uint8_t PB_WALK_NEXT_WRAP = 4;      // forward from the current position, wrapping
constexpr std::uint8_t PB_WALK_PREV_WRAP = 5;      // backward, wrapping
constexpr std::uint8_t PB_WALK_SEARCH_FORWARD = 6; // as 4; the memory's read checks the key
constexpr std::uint8_t PB_WALK_SEARCH_BACKWARD = 7;

struct PbIterator {
    const OocClass* cls;
    PbLogicalMemory* memory;
    void* list;                        // the selected order list, null for order kind 1
    ucs2_char key[PB_ITER_KEY_CHARS];  // search key, cut at the list's key length
    OocHandler entry_reader;           // the list's entry read handler, looked up when the order is selected
    std::uint16_t location;            // current location; PB_ITER_NO_LOCATION, PB_ITER_NEW_LOCATION
    std::uint16_t index;               // current index in the list (1-based); PB_ITER_NO_INDEX
    std::uint8_t field_id;             // field id of the current entry
    std::uint8_t order_kind;
    std::uint8_t mode;
    std::uint8_t wrapped;              // a step went round the end
    std::uint8_t walk_step;            // the memory's search progress through this iterator
    std::uint8_t walk_byte;
    std::uint8_t search_field_id;      // kept by the memory's search
    std::uint8_t keyed;                // the list has keys (after START: and a compare manager and a key)
    std::uint8_t key_search;           // set by START: the walk is a search by key in the list
    std::uint8_t read_flags;           // bits 0x01 and 0x02, the memory's read operation's
    std::uint16_t start_mark;          // first position seen, 0 none
    std::uint16_t saved_location;
    std::uint16_t saved_index;
    std::uint8_t saved_field_id;
    std::uint8_t saved;
    // The search window in the list (1-based indexes), low, probe, high in
    // this order: the list's search events move it.
    std::uint16_t range_low;
    std::uint16_t range_probe;
    std::uint16_t range_high;
};

extern const OocClass IteratorClass;

// Events of IteratorClass. Created with 0xC003 new on the class with
// (memory, order kind) (construct 0xC004 answers PB_ITER_SET_ORDER's
// result) or by PB_MEM_NEW_ITERATOR; deleted with 0xC005; owns nothing.
// (order kind) -> 0; 3 without a memory or order-list manager; the
// manager's refusal (4, unknown kind), the previous order kept.
constexpr std::uint16_t PB_ITER_SET_ORDER = 0x444A;
constexpr std::uint16_t PB_ITER_SET_MODE = 0x444B;      // (mode) -> 0; clears the walk step
// (location, index, 0 = look it up) -> 0, or 2 for an invalid location.
constexpr std::uint16_t PB_ITER_SET_POSITION = 0x444C;
constexpr std::uint16_t PB_ITER_FIRST = 0x444D;         // () -> 1 positioned, 0 none
constexpr std::uint16_t PB_ITER_LAST = 0x444E;          // () -> 1 positioned, 0 none
constexpr std::uint16_t PB_ITER_NEXT = 0x444F;          // (wrap) -> 1 moved, 0 not
constexpr std::uint16_t PB_ITER_PREV = 0x4450;          // (wrap) -> 1 moved, 0 not
// (search key, null: the iterator's own) -> 0 positioned, 1 positioned on
// the first probe of a key search, 2 nothing.
constexpr std::uint16_t PB_ITER_START = 0x4451;
// (outcome: 1 the sought item lies after the probe, 0 before it; key,
// ignored) -> 0 moved, 1 moved to the next probe, 2 no more, 3 converged
// (or mode 1 without key search).
constexpr std::uint16_t PB_ITER_STEP = 0x4452;
constexpr std::uint16_t PB_ITER_SET_FILTER = 0x4453;    // (walk step, walk byte) -> the previous walk step
constexpr std::uint16_t PB_ITER_GET_FILTER = 0x4454;    // (out walk byte or null) -> the walk step
constexpr std::uint16_t PB_ITER_SET_KEY = 0x4455;       // (record) -> PB_MEM_GET_SORT_KEY's answer; 0 without a list
constexpr std::uint16_t PB_ITER_SAVE = 0x4456;          // (comparison result) remembers the position on 2
constexpr std::uint16_t PB_ITER_RESTORE = 0x4457;       // (8-bit pointer) back to it when *r != 2; *r := 2
constexpr std::uint16_t PB_ITER_CHECK_START = 0x4459;   // () -> 1 while not back at the first position

// ---- Convenience wrappers ----

PbIterator* pb_iterator_new(PbLogicalMemory* memory, std::uint8_t order_kind);
void pb_iterator_delete(PbIterator* iterator);
