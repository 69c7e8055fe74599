// The card reader delegate fed a series of events cut from the input (its
// client's requests and messages of the card reader with arbitrary bytes),
// outside any task, where its requests to the reader go nowhere. 0 when
// every report was well formed and the final close left no memory block
// behind; 1 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

int wim_simdeleg_fuzz_one(const std::uint8_t* data, std::size_t size);
