// The browser's row cache fed an arbitrary phonebook read reply (0x0308) in
// each of its read-waiting states, on a bare instance whose requests, panel
// commands and result go nowhere.
#pragma once

#include <cstddef>
#include <cstdint>

// Input: byte 0 the read state (taken modulo the ten read states), byte 1
// the highlight, byte 2 the valid rows, byte 3 flags (bits 0-1 the view,
// bit 2 the find variant, bit 3 a search text, bit 4 by location, bit 5 the
// reply to be dropped, bit 6 memory 21, bit 7 the entry to be returned);
// the rest the reply's payload.
int mbr_fuzz_one(const std::uint8_t* data, std::size_t size);
// Whether the last input ended the browser (its result reached the seam).
bool mbr_fuzz_finished();
