// One input of the saved-results record's fuzzing (stw_record_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are a saved-results record as read from the data folder (cut
// or padded with zeros to its 1140 bytes); the record is walked, every
// entry's name and times read, one deleted and a result appended, and the
// walk's invariants checked. Aborts on a broken one; returns 0.
int stw_record_fuzz_one(const std::uint8_t* data, std::size_t size);
