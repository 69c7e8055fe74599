// One input of the Java content loader's fuzz target (also replayed over its
// seeds by the Java applications' tests): an arbitrary response record as
// the HTTP loader hands it over. Bytes 0 and 1 are the HTTP status
// (big-endian), byte 2 the length limit of the header reads, byte 3 bit 0
// whether the record carries a status text; the rest, split at line feeds,
// is the status text (when carried) and then the header lines. The status
// text and every header are read as the loader's events read them; the
// result is the number of headers read, never a crash, a leak or a text
// beyond its limit.
#pragma once

#include <cstddef>
#include <cstdint>

int java_loader_fuzz_one(const std::uint8_t* data, std::size_t size);
