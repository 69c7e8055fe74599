// One input of the SIM toolkit message readers' fuzzing
// (simatk_tlv_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input is a received payload: every message reader reads it with byte 1
// set to its message id, every sub-block reader and the sub-block search at
// every offset. What a reader takes is packed again and read again, and the
// second packing equals the first byte for byte. Aborts on a wrong result;
// returns 0.
int simatk_tlv_fuzz_one(const std::uint8_t* data, std::size_t size);
