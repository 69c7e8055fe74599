// The message engine's one generator of random numbers, for transaction ids
// and whatever else the engine draws. It is seeded once, when it is first
// used, and is apart from the C library's shared rand() state, which other
// parts of the phone draw from and may seed.
#pragma once

#include <cstdint>

// The next number of the engine's generator. Safe to call from any thread.
std::uint32_t mms_random_next();

// A new engine-heap string of length - 1 characters, each a letter or a
// digit drawn from the engine's generator, and its zero (free it with
// engine_free); null for length 0 or when no memory can be had.
char* mms_random_id(std::uint32_t length);
