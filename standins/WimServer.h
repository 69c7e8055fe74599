// Stand-in for the WIM server until its subsystem is built: the server
// object, and its permanent-memory wrappers, which answer WIM service
// statuses.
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
