// One input of the calendar-object reception's fuzzing (cldr_vcalrx_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are the payload of a received calendar object (0x2C) as the
// versit server could send it; a note unpacked from them goes through the
// reception's note mapping and the received-note save rule. Aborts on a
// broken rule; returns 0.
int cldr_vcalrx_fuzz_one(const std::uint8_t* data, std::size_t size);
