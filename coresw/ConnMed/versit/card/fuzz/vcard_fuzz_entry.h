// One input of the vCard fuzzing (vcard_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte seeds the chunk sizes and picks the version and
// quoted-printable flags; the rest is the received text, appended in chunks
// and parsed as it comes. Every complete card is read into an entry and
// written again; the entry is cleared. Aborts on a broken invariant;
// returns 0.
int vcard_fuzz_one(const std::uint8_t* data, std::size_t size);
