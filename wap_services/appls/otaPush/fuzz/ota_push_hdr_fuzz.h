// One input of the push header reader's fuzz target: byte 0 holds the
// handle's content-type-first flag (bit 0); the rest is a header block of
// any bytes, read in an exact-size copy. The content type is decoded and
// every field code of the lookup tables (and a few outside them) is looked
// up from the start and then continued to the end of the block, the
// integer value read wherever an integer form was found.
#pragma once

#include <cstddef>
#include <cstdint>

// The lookups that found a field; aborts when an answer breaks a rule (a
// content type longer than the block, a current field outside it, a
// continued lookup that does not move forward). Needs the phone memory.
unsigned ota_push_hdr_fuzz_one(const std::uint8_t* data, std::size_t size);
