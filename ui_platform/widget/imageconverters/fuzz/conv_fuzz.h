// One input for the image converters: any bytes as a GIF (measured, then
// three of its frames decoded), as a WBMP (measured, checked and decoded)
// and as a 1-bit BMP, each from an exact-size copy so that a read past the
// end is caught.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many of the decoders accepted the input.
unsigned conv_fuzz_one(const std::uint8_t* data, std::size_t size);
