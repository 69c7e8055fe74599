// One input of the fuzzing of the stand-ins' readers of other tasks'
// messages and texts (simatk_standins_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 picks the reader (the SS answers 0x02, 0x03 and 0x04, the
// service-centre address packer); the rest is its payload or, for the
// packer, a number of UCS-2 characters. Aborts when a reader reads or
// writes outside its bytes or gives a result its input does not allow;
// returns 0.
int simatk_standins_fuzz_one(const std::uint8_t* data, std::size_t size);
