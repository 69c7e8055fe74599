// One input of the time-server readers' fuzzing (cldr_time_msg_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input is the payload of a received KMF message. Every reader of the
// time server's replies reads it. Aborts on a wrong result; returns 0.
int cldr_time_msg_fuzz_one(const std::uint8_t* data, std::size_t size);
