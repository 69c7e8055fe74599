// One input of the descriptor fuzz target: the first byte picks the
// character set the descriptor was dispatched with (an unknown one is
// found from the bytes, as the application does), the rest is the
// descriptor. The reader's record is checked and freed.
#pragma once

#include <cstddef>
#include <cstdint>

// The reader's result (1 usable); aborts when the record breaks a rule of
// the reader (a usable descriptor without its URL, size or type, a value
// longer than a line may be, a size of 0 or below).
std::uint8_t cod_descriptor_fuzz_one(const std::uint8_t* data, std::size_t size);
