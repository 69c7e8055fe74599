// WBMP bodies from arbitrary bytes: validated, made into an image by the
// image factory when valid, measured and drawn with every pixel byte read.
#pragma once

#include <cstddef>
#include <cstdint>

void wbmp_fuzz_one(const std::uint8_t* data, std::size_t size);
