// Default-backed record sets: a group whose records fall back to built-in
// defaults while they were never written.
//
// Record argument: a key whose low 16 bits are the record number (the high
// half is the caller's and not used).
#pragma once

#include <cstdint>

struct pmm_defrec_default {
    const void* data;  // null: no default
    std::uint32_t size;
};

// A request to a set's access callback.
struct pmm_defrec_request {
    std::uint32_t key;
    std::uint16_t flags;
    std::uint16_t length;
    std::int32_t offset;  // -1: the whole record
    void* data;
};

// Callback kinds and answers.
constexpr std::uint8_t PMM_DEFREC_KIND_RESET = 0;
constexpr std::uint8_t PMM_DEFREC_KIND_WRITE = 1;
constexpr std::uint8_t PMM_DEFREC_KIND_READ = 2;
constexpr std::uint8_t PMM_DEFREC_RESET_DONE = 0;
constexpr std::uint8_t PMM_DEFREC_RESET_DEFERRED = 2;
constexpr std::uint8_t PMM_DEFREC_RESET_BY_SERVER = 3;
constexpr std::uint16_t PMM_DEFREC_NO_MARKER = 0xFFFF;

// In memory only (holds pointers); never stored.
struct pmm_defrec_set {
    std::uint32_t request_mask;
    std::uint8_t (*access)(std::uint8_t kind, pmm_defrec_request* request);  // may be null
    const pmm_defrec_default* defaults;  // record_count rows, or null
    std::uint16_t record_count;
    std::uint16_t marker_record;  // PMM_DEFREC_NO_MARKER: none
    std::uint8_t group;
    std::uint8_t reserved;
    std::uint16_t owner_object;
    std::uint8_t owner_resource;
    std::uint8_t kind_mask;
    std::uint8_t flags[2];
};

// Reads `length` bytes (-1: the rest) from `offset` (-1: from 0). A record
// never written reads its default; PMM_DEFREC_NO_DEFAULT when it has none,
// PMM_DEFREC_RANGE for a record beyond the set. On any failure the buffer's
// `length` bytes are zeroed (when length is given).
std::uint8_t pmm_defrec_read(const pmm_defrec_set* set, std::uint32_t key, std::int32_t offset, std::int32_t length,
                             void* buffer);
// Offset -1: `data` is the whole record. Otherwise the bytes replace part of
// the stored record (or of its default, or of 0xFF fill) and the whole record
// is written; beyond the record's size: PMM_DEFREC_RANGE. Takes the buffer.
std::uint8_t pmm_defrec_write(const pmm_defrec_set* set, std::uint32_t key, std::int32_t offset, std::int32_t length,
                              void* data, std::uint8_t* status_out = nullptr, std::uint8_t notify = 0);
// Clears the set's group and rewrites its marker record (from its default).
std::uint8_t pmm_defrec_reset(const pmm_defrec_set* set);
// PMM_OK, or PMM_MISSING when there was no stored record.
std::uint8_t pmm_defrec_delete(const pmm_defrec_set* set, std::uint32_t key);

// Receives a successful write with notify set (the data server's change
// indication); none by default.
using pmm_defrec_change_hook = void (*)(std::uint8_t group, std::uint32_t key);
void pmm_defrec_change_hook_set(pmm_defrec_change_hook hook);
