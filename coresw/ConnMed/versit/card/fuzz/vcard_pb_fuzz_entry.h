// One input of the phonebook replies' fuzzing (vcard_pb_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks the reply's message id (or keeps the input's own);
// the rest is the received payload of a real KMF message. Every reply
// reader reads it; an entry read from it maps back into phonebook fields.
// Aborts on a result out of range; returns 0.
int vcard_pb_fuzz_one(const std::uint8_t* data, std::size_t size);
