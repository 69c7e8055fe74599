// One input of the fuzzing of the stand-ins' readers of other tasks'
// messages and texts (simatk_standins_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 is skipped; the rest is a number of UCS-2 characters for the
// service-centre address packer. Aborts when the packer reads or writes
// outside its bytes or gives a result its input does not allow; returns 0.
int simatk_standins_fuzz_one(const std::uint8_t* data, std::size_t size);
