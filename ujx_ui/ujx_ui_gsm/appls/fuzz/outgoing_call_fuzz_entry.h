// The outgoing call's fuzz entry: arbitrary bytes as the time server's
// answer that the call register reads its date and time from.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input (read from a copy of exactly its size); aborts on a broken
// rule (a date read from an answer shorter than 19 bytes or without status
// and validity 1, a second read that differs). Returns 0.
int outgoing_call_fuzz_one(const std::uint8_t* data, std::size_t size);
