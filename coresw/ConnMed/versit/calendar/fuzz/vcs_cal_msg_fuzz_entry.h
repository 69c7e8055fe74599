// One input of the vCalendar messages' fuzzing (vcs_cal_msg_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks the format (status, note with block, note without
// block, data); the rest is the received payload of a real KMF message. The
// format's unpack reads it; what it takes packs again into the same bytes.
// Aborts on a wrong result; returns 0.
int vcs_cal_msg_fuzz_one(const std::uint8_t* data, std::size_t size);
