// One input for the DER element reader: any buffer walked element by
// element, constructed elements entered (to a depth of 8), and small values
// read with the first byte as the expected tag.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many elements were read.
unsigned der_fuzz_one(const std::uint8_t* data, std::size_t size);
