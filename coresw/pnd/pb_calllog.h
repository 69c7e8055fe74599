// The call logs (memories 1, 2 and 3): PB_LOG_MEM_STM, a persistent memory
// whose records stay at fixed slots of the permanent memory while a small
// index table {slot, count} per log position keeps them newest first.
// Writing a call merges it with the entry of the same caller (which moves to
// the front, its count raised) or takes a new entry at the front, dropping
// the oldest when the log is full; every write announces the log's state
// with PB_CALL_LOG_CHANGED_IND.
//
// Runs in the phonebook task only.
#pragma once

#include <cstdint>

#include "pb_permem.h"

extern const OocClass PB_LOG_MEM_STM;

extern const OocClass Stm_ReadRecordContext;
extern const OocClass Stm_WriteRecordContext;
extern const OocClass Stm_InitializeContext;

// Behaviour flags.
constexpr std::uint8_t PB_LOG_MATCH_NAME = 0x01;      // same caller: equal names, or no names and a number
constexpr std::uint8_t PB_LOG_MATCH_NUMBER = 0x02;    // same caller: a number equal (names ignored)
constexpr std::uint8_t PB_LOG_ACCEPT_NO_NUMBER = 0x04;
constexpr std::uint8_t PB_LOG_NEW_ENTRIES = 0x08;     // the new-entry counter is kept
constexpr std::uint8_t PB_LOG_NEW_CALLS = 0x10;       // the new-call counter is kept; reads add the count

// An index table entry's count of a free entry; counts stop at 99.
constexpr std::uint8_t PB_LOG_FREE = 0xFF;
constexpr std::uint8_t PB_LOG_COUNT_MAX = 99;

// Write results ([2] of the status bytes).
constexpr std::uint8_t PB_LOG_WRITTEN = 2;   // into a free entry, or merged
constexpr std::uint8_t PB_LOG_REPLACED = 3;  // the oldest entry was replaced

// Statuses beside those of pb_protocol.h.
constexpr std::uint8_t PB_LOG_STATUS_NOT_WRITTEN = 0x22;
constexpr std::uint8_t PB_LOG_STATUS_BAD_MODE = 0x29;
constexpr std::uint8_t PB_LOG_STATUS_NO_NUMBER = 0x38;

// The stored keys of the index tables and counters (auxiliary data records).
constexpr std::uint16_t pb_log_index_key(std::uint8_t memory_id) {
    return memory_id == 1 ? 1 : memory_id == 2 ? 2 : memory_id == 3 ? 5 : 0;
}
constexpr std::uint16_t PB_LOG_KEY_NEW_ENTRIES = 3;  // memory 2's
constexpr std::uint16_t PB_LOG_KEY_NEW_CALLS = 4;

// The memory record: a persistent memory and the log's own fields.
struct PbLogMemory {
    PbPersistentMemory base;
    std::uint8_t* index;       // capacity entries {slot, count}
    std::uint8_t new_entries;  // PB_LOG_NEW_ENTRIES only
    std::uint8_t new_calls;    // PB_LOG_NEW_CALLS only
    std::uint8_t write_kind;   // work byte of a write: 0 none, 1 new entry, 2 entry whose count was reset
    std::uint8_t flags;
};

// The three configured logs (capacity 20 flags 0x01; 10 flags 0x1D; 10 flags 0x05).
extern PbLogMemory PbMemCallLog1;
extern PbLogMemory PbMemCallLog2;
extern PbLogMemory PbMemCallLog3;

// Sets a log's index table to all free ({i + 1, 0xFF}) in memory only.
void pb_log_index_clear(PbLogMemory* log);
