// One input of the calendar messages' fuzzing (cldr_msg_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks the message type (its id as byte 1 of the payload),
// the rest is the received payload of a real KMF message. The type's unpack
// reads it; what it takes packs again into the same bytes. Aborts on a
// wrong result; returns 0.
int cldr_msg_fuzz_one(const std::uint8_t* data, std::size_t size);
