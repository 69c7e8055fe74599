// One input of the certificate storage's parsing (wimi_store_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes 0 and 1: a value length (big-endian); the rest is a file read both
// as a certificate directory (its free places measured) and as the
// unused-space file (an entry chosen for the value, a free place of that
// size sought). Every offset reported lies inside the file; aborts on a
// broken rule; returns 0.
int wimi_store_fuzz_one(const std::uint8_t* data, std::size_t size);
