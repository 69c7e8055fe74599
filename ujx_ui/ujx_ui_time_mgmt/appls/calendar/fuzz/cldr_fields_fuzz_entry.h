// One input of the received-note save rule's fuzzing (cldr_fields_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are the payload of a note write (0x65) as it could arrive from
// outside; the note unpacked from them goes through the received-note save
// rule, after which its fields keep the rule's limits, and it packs again.
// Aborts on a broken rule; returns 0.
int cldr_fields_fuzz_one(const std::uint8_t* data, std::size_t size);
