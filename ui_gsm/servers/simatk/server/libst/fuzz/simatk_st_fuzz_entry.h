// One input of the call-control state's SIM_SAT_RESP reader's fuzzing
// (simatk_st_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input is a received SIM_SAT_RESP payload: a call-control state of each
// kind (call, SS, USSD) reads it. A result must be one of the table's, with
// records inside their room; without one the cause is 1 to 5. Aborts on a
// wrong result; returns 0.
int simatk_st_cc_fuzz_one(const std::uint8_t* data, std::size_t size);
