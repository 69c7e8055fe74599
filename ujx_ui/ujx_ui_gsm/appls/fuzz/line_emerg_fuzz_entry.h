// The line selection's and the emergency delegate's fuzz entry: arbitrary
// bytes as the info server's settings answer the line selection reads the
// product entry from, and as the call server's emergency number check
// answer the delegate reads the number from.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input (read from a copy of exactly its size); aborts on a broken
// rule (a number longer than six characters or than the answer holds, a
// product entry found outside the answer or in a failed answer, a second
// read that differs). Returns 0.
int line_emerg_fuzz_one(const std::uint8_t* data, std::size_t size);
