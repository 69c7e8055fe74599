// Stand-in for the settings applications' default-backed record sets of
// permanent memory until the non-volatile data server's own item table
// takes them: each set is entered in the NVD stand-in's list, so that a
// restore of the settings resets it, and read and written by its owner
// through pmm_defrec_read and pmm_defrec_write.
#pragma once

#include <cstdint>

struct pmm_defrec_set;

// ---- group 0xD5: the screen saver's settings ----
// Record 0 (20 bytes, multi-byte fields big-endian): the image file id,
// on, second time-out on, second code, second value, second seconds,
// second kind, time-out active, time-out code, user seconds. Record 1 (4
// bytes): the default image file id. Item ids 0xD50000 + record.
constexpr std::uint8_t SCRSAVER_SETTINGS_GROUP = 0xD5;
constexpr std::uint32_t SCRSAVER_SETTINGS_ITEM = 0x00D50000;
constexpr std::uint32_t SCRSAVER_RECORD_BYTES = 20;
constexpr std::uint32_t SCRSAVER_DEFAULT_IMAGE_BYTES = 4;
const pmm_defrec_set* scrsaver_settings_set();
// The defaults of record 0 as stored.
extern const std::uint8_t scrsaver_settings_default[SCRSAVER_RECORD_BYTES];
// ---- end of group 0xD5 ----
