// The fuzz entry of the message file names' decoding, shared by the
// libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes, two to a unit (low byte first), up to the first 0 unit, are a
// file name in a block of exactly its units and terminator. It is decoded:
// the texts lie within the name's length, the single-field readers agree
// with the decode, and the attributes written as a name again decode to
// the same fields (the texts cut to their limits). A violation aborts; the
// engine heap blocks taken are all given back. Returns 0.
int message_name_fuzz_one(const std::uint8_t* data, std::size_t size);
