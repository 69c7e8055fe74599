// The network selection's fuzz entry: arbitrary bytes as the network
// server's search answer (0x04) the list is read from, and as the
// registration status the mode and the state are read from.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input (read from a copy of exactly its size); aborts on a broken
// rule (more than 30 entries, an entry from a failed answer, an unterminated
// or overlong name, a name character not in the answer, a second read that
// differs). Returns 0.
int netselect_fuzz_one(const std::uint8_t* data, std::size_t size);
