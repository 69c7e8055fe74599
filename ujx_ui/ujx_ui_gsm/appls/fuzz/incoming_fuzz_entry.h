// GSM Incoming call's fuzz entry: arbitrary bytes as the payloads it reads
// of other tasks (the incoming call indication, the call list, a phonebook
// answer with a picture, the profile server's read answer).
#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input; aborts when a reader reports a part outside the input.
// Returns 0.
int incoming_fuzz_one(const std::uint8_t* data, std::size_t size);
