// The fuzz entry of the use-details collectors, shared by the libFuzzer
// target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are a text of 16-bit units (low byte first; an odd last byte is
// left out). Each 0 unit ends a piece that is scanned; an empty piece (two 0
// units in a row) is a flush, and the text ends with one. Runs the number,
// e-mail and web collectors over it and aborts when a collector holds more
// than 10 items, an item is empty, too short or too long (numbers 3 to 48,
// e-mail addresses 3 to 60, web addresses up to 256 characters), holds a
// character its kind never stores, or is stored twice, or when the freed
// collection leaves blocks behind. Returns 0.
int udd_scan_fuzz_one(const std::uint8_t* data, std::size_t size);
