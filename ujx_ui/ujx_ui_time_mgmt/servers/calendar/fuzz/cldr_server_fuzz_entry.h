// One fuzz input: a series of whole requests to the calendar server (id and
// payload from the bytes) run through its queue and dispatcher with a time
// server that answers at once, on a permanent memory held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

int cldr_server_fuzz_one(const std::uint8_t* data, std::size_t size);
// The notes the last input left in the store (for the replay's check that
// its writes are taken).
std::uint16_t cldr_server_fuzz_last_notes();
