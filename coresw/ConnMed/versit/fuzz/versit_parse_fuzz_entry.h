// One input of the parser's fuzz target, shared by the libFuzzer program and
// the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 picks the template (a vCard, a calendar with nested entries, a
// message), byte 1 seeds the chunk sizes; the rest is the object text, fed
// in chunks with a parse after each and a last one with no more data. 0;
// a broken invariant traps.
int versit_parse_fuzz_one(const std::uint8_t* data, std::size_t size);
