// One call link of any bytes (UCS-2 units, little-endian pairs) through the
// splitter and the segment reader; aborts when a result breaks their rules.
#pragma once

#include <cstddef>
#include <cstdint>

// The number of segments read.
unsigned imode_call_link_fuzz_one(const std::uint8_t* data, std::size_t size);
