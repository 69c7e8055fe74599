// Internal to the memory interface's sources (not for its clients): the
// events the memories and iterators send to their companions, and the
// companions' leading fields that they read.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

namespace pb_memif_private {

// EmptyLocMgrClass (the free-location manager).
constexpr std::uint16_t PB_ELM_RESET = 0x4430;     // () every location free
constexpr std::uint16_t PB_ELM_IS_FREE = 0x4433;   // (location) -> true when valid and free
constexpr std::uint16_t PB_ELM_IS_VALID = 0x443C;  // (location) -> true in 1..capacity

// CPbOrderListMgrClass (the order-list manager).
constexpr std::uint16_t PB_OLM_SELECT = 0x443A;  // (order kind, out list pointer) -> 0, 4 no such list

// OrderListClass (order lists).
constexpr std::uint16_t PB_OL_SEARCH_START = 0x4412;  // (in/out index, keyed, window) -> 1, 2 empty
constexpr std::uint16_t PB_OL_SEARCH_STEP = 0x4413;   // (direction, out index, window) -> 1, 2, 3
constexpr std::uint16_t PB_OL_COUNT = 0x4414;         // () -> count
constexpr std::uint16_t PB_OL_GET_ID = 0x4415;        // () -> order kind
constexpr std::uint16_t PB_OL_READ = 0x4418;          // (index, out entry buffer) -> 0, 2, 3
constexpr std::uint16_t PB_OL_HAS_KEYS = 0x4421;      // () -> true with a key table
constexpr std::uint16_t PB_OL_FIND_LOCATION = 0x4422; // (location) -> first index holding it, 0

// An order list's leading fields; the iterator reads the key width (in
// characters) to cut keys.
struct OrderListFields {
    const OocClass* cls;
    void* keys;
    std::uint16_t* entries;
    std::uint16_t capacity;
    std::uint16_t count;
    std::uint8_t key_width;
    std::uint8_t order_kind;
    std::uint8_t sort_state;
};

// The entry buffer of the location lists' reads.
constexpr unsigned kEntryKeyChars = 14;
struct EntryBuffer {
    std::uint32_t word;  // not touched by the lists
    std::uint16_t location;
    std::uint8_t field_id;  // the sub-field number
    ucs2_char key[kEntryKeyChars];
};

// CompareMgrClass and FDNCompareMgrClass (compare managers).
constexpr std::uint16_t PB_CMP_COMPARE = 0x4441;     // (first, second, order kind) -> 0..4
constexpr std::uint16_t PB_CMP_STRICT_ON = 0x4442;   // (out previous flag or null) -> 0
constexpr std::uint16_t PB_CMP_STRICT_OFF = 0x4443;  // (out previous flag or null) -> 0
constexpr std::uint16_t PB_CMP_NUMBER_KEY = 0x4444;  // (out 50 characters, dial string) -> true when not empty
constexpr unsigned kNumberKeyChars = 50;
// The fixed-dialling compare manager is told apart by its class's name.
constexpr const char* kFdnCompareMgrName = "FDNCompareMgrClass";

}  // namespace pb_memif_private
