// The GIF image made from arbitrary bytes, drawn at 8 and at 1 bit a pixel
// and stepped through all its frames, each Draw after an Advance.
#pragma once

#include <cstddef>
#include <cstdint>

void gif_fuzz_one(const std::uint8_t* data, std::size_t size);
