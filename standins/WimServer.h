// Stand-in for the WIM server until its subsystem is built: the server
// object, its permanent-memory wrappers, which answer WIM service statuses,
// and the service layer's memory and time that the WIM interface's decoders
// and tables use.
#pragma once

#include <cstdint>

constexpr std::uint8_t WIM_STATUS_OK = 0;
constexpr std::uint8_t WIM_STATUS_NO_SPACE = 6;
constexpr std::uint8_t WIM_STATUS_BAD_INDEX = 22;  // record index outside the group
constexpr std::uint8_t WIM_STATUS_FAILED = 1;      // any other failure

// Writes a copy of `length` bytes of `source` as record `record` of `group`
// (the source stays the caller's).
std::uint8_t wim_pemba_pmm_record_write(std::uint8_t group, std::uint16_t record, const void* source,
                                        std::uint32_t length);
// Deletes the record.
std::uint8_t wim_pemba_pmm_record_delete(std::uint8_t group, std::uint16_t record);

// ---- Memory ----
// Blocks above this size are refused.
constexpr std::uint32_t WIM_PEMBA_MAX_BLOCK = 50000;

// A phone memory block, or null when none can be had or `size` is above
// WIM_PEMBA_MAX_BLOCK.
void* wim_pemba_malloc(std::uint32_t size);
// The same, zero-filled.
void* wim_pemba_calloc(std::uint32_t size);
// A new block holding a copy of `length` bytes; null for a missing or empty
// input.
void* wim_pemba_memdup(const void* data, std::uint32_t length);
// Frees the block; null is accepted.
void wim_pemba_free(void* block);
// Frees the block `*blockPointer` holds, if any, and clears the pointer.
void wim_pemba_free_ptr(void* blockPointer);

// ---- Time ----
// Seconds from 1970-01-01 to 2002-01-01, where the phone clock starts.
constexpr std::uint32_t WIM_PEMBA_EPOCH_OFFSET = 1009843200u;

// The current time in seconds since 1970-01-01 (only the epoch offset when
// the clock cannot be read), also stored in `*out` when one is given.
std::uint32_t wim_pemba_time_get(std::uint32_t* out);
// Seconds since 1970-01-01 00:00:00 of the given date and time.
std::uint32_t wim_pemba_time_from_date(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                                       std::uint8_t minute, std::uint8_t second);
