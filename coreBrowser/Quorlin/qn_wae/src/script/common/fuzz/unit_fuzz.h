// Compilation units and script URL argument lists from bytes, for the
// libFuzzer targets and the replay of their seeds in the test program.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the bytes as a unit (the reader, then the verifier) for a page of
// the unit's own domain and path, checks what an accepted unit leaves in
// the context, and frees it. True when the unit was accepted.
bool script_unit_fuzz_one(const std::uint8_t* data, std::size_t size);

// The first byte is the called function's argument count (0 to 7); the
// rest, as code units, is the argument list from its opening parenthesis,
// parsed into the first frame of that function. True when it parsed.
bool script_arglist_fuzz_one(const std::uint8_t* data, std::size_t size);

// Makes what the engine keeps for the browser's life (the script context
// and the library tables); call before counting memory.
void script_fuzz_prepare();
