// One input for the tone server's message readers: byte 0 selects the
// reader, the rest is its data. Selector 0 walks and normalizes the data as
// a note sequence (both directions, checking that they undo each other on a
// sequence that passes, and that the checked and unchecked walks agree); the
// others hand it to an unpack routine as a received payload with that
// routine's message id.
// Returns 0; a broken property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int srvtone_fuzz_one(const std::uint8_t* data, std::size_t size);
// Number of selectors (readers).
unsigned srvtone_fuzz_selectors();
