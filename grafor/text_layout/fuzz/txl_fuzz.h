// One fuzz input through the text layout engine.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes: geometry, capacity and mode switches first, then UCS-2 text and a
// list of commands. Needs phone memory and fonts set up by the caller.
void txl_fuzz_one(const std::uint8_t* data, std::size_t size);
