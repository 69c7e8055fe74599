// The Graphics natives' pixel-array and polygon steps over one fuzz input
// (random geometry, arrays of random lengths, targets of both display
// types): every copy and shape stays inside its buffers, whatever the input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eldric_ui {

void gfx_pixels_fuzz_one(const std::uint8_t* data, std::size_t size);

}  // namespace eldric_ui
