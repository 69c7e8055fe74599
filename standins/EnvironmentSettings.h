// Stand-in for the browser's environment-settings record (permanent memory
// group 76, record 0, 522 bytes): its values by read id.
#pragma once

#include <cstdint>

#include "pmm_defrec.h"

constexpr std::uint8_t ENV_SETT_GROUP = 76;
constexpr std::uint32_t ENV_SETT_RECORD_SIZE = 522;
constexpr std::uint16_t ENV_SETT_COOKIES = 7;  // read id of the cookie option (on at 1)

// Ids 1, 3, 7 and 13 read bytes 2, 3, 4 and 7; 0xFFFF for another id or when
// the record cannot be read.
std::uint16_t EnvSett_GetValue(std::uint16_t id);

// Byte `index` of the engine-application settings record into `out`: this
// stand-in has no record and answers 0 ("not read").
std::uint8_t engine_settings_get_byte(std::uint32_t index, std::uint8_t* out);

// The record as a default-backed set of one record: a record never written
// reads its default, 522 bytes: bytes 0 to 2 are 0, bytes 3 to 8 are 1, then
// the user-agent profile URL (none: an empty text) and zeros.
extern const pmm_defrec_set env_settings_record_set;
