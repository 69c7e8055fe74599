// Stand-in for the WIM interface's key lookup until the interface's queries
// are built: the SHA-1 key hash of the key that a 22-byte key reference
// names, answering as a test sets.
#pragma once

#include <cstdint>

// A new 20-byte block with the key hash, null when the key has none.
std::uint8_t* wimi_key_hash_get(const std::uint8_t* keyReference, std::uint16_t* length);

// ---- For tests ----
// The hash the lookup answers from now on (null: none).
void wimi_key_hash_answer_set(const std::uint8_t* hash);
