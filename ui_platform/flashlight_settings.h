// The flashlight application's settings: one record of 10 bytes in the
// default-backed record set of group 109, reset, written and read through
// the set's request callback.
#pragma once

#include <cstdint>

#include "pmm_defrec.h"

constexpr std::uint8_t FLASHLIGHT_GROUP = 109;
constexpr std::uint16_t FLASHLIGHT_RECORD_SIZE = 10;

extern const pmm_defrec_set flashlight_settings_set;

// Request types 0 reset, 1 write the request's 10 bytes, 2 read into the
// request's data; 0 done, 1 failed; types 3 and 4 answer 6 and 7, others 1.
std::uint8_t flashlight_settings_callback(std::uint8_t type, pmm_defrec_request* request);
