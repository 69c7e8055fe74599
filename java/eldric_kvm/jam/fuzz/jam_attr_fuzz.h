// One input of the suites' fuzz targets (also replayed as seeds by the
// tests): 0 or 1, never a crash or a leak.
#pragma once

#include <cstddef>
#include <cstdint>

// Arbitrary bytes as descriptor or manifest text: normalised, every known
// attribute and its parts read, the table built, a local attribute set, and
// the bytes read as UTF-8.
int jam_attr_fuzz_one(const std::uint8_t* data, std::size_t size);
// Arbitrary bytes as a suite: the first two bytes give the descriptor's
// length, the rest is split into descriptor and archive, stored in the
// phone's file system (which the caller starts, on a fresh folder) and
// checked; the suite is deleted again.
int jam_install_fuzz_one(const std::uint8_t* data, std::size_t size);
