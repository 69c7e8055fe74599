// One input of the calendar helpers' fuzz target: the first byte picks the
// reader (time answer or setting search), the rest is the payload.
#pragma once

#include <cstddef>
#include <cstdint>

// A number derived from what was read, so that nothing is optimised away.
unsigned cldr_fuzz_one(const std::uint8_t* data, std::size_t size);
