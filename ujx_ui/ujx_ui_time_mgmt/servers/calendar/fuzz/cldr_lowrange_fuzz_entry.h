// One input of the low-range messages' fuzzing (cldr_lowrange_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are a received low-range payload: every low-range unpack reads
// it, then the request translation (with a small fixed list) and, for a
// translated request, the reply translation of that high-range request's
// bytes. Aborts on a wrong result; returns 0.
int cldr_lowrange_fuzz_one(const std::uint8_t* data, std::size_t size);
