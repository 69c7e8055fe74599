// The SIM record cache: the last read-record answers (0x10) of the SIM
// server, so that a record read twice in a row is served without asking the
// SIM again. It belongs to the SIM physical memory, which fills it with
// every successful read answer and asks it before each read, and to the SIM
// logical memories, which clear it when they load their order lists.
//
// Five slots; the answer for record index (key) k of a memory lives in slot
// k mod 5, so two keys that differ by a multiple of 5 share a slot and the
// later one replaces the earlier. A write or erase of an index invalidates
// its slot first, whatever memory the slot holds.
//
// One cache for the phonebook task; everything runs in that task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simpb.h"

constexpr std::size_t PB_SIM_CACHE_SLOTS = 5;

// A slot: the SIM server's answer as it came (its first 10 + 2 x (byte 8 +
// byte 9) bytes, the rest zero).
struct PbSimCacheSlot {
    std::uint8_t valid;      // 1 held, 0 empty
    std::uint8_t memory_id;  // the logical memory the record belongs to
    std::uint16_t key;       // the record index on the SIM (location - 1)
    std::uint8_t message[SIMPB_RECORD_SIZE];
};
static_assert(sizeof(PbSimCacheSlot) == 214);

// The stored answer for (memory id, key): its bytes and, when `length` is
// given, their count; null when slot key mod 5 holds another record or
// nothing. The bytes stay the cache's and are valid until the next put,
// invalidate or clear.
const std::uint8_t* pb_sim_cache_get(std::uint8_t memory_id, std::uint16_t key, std::size_t* length = nullptr);

// Keeps a read-record answer of `length` payload bytes under (memory id,
// the answer's index, bytes 4 and 5 big-endian). Nothing changes when the
// slot already holds that memory id and key. An answer whose texts do not
// lie within its bytes or exceed the text buffers (simpb_read_resp_check),
// or whose two lengths add up to more than 100 characters, is not kept
// (and leaves the slot as it was). True when the slot holds the answer
// afterwards.
bool pb_sim_cache_put(std::uint8_t memory_id, const std::uint8_t* message, std::size_t length);

// Slot key mod 5 becomes empty, whatever it held.
void pb_sim_cache_invalidate(std::uint16_t key);

// Every slot becomes empty.
void pb_sim_cache_clear();

// The slots, for inspection.
const PbSimCacheSlot* pb_sim_cache_slots();
