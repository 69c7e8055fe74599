// RGB pictures written by libpng at test time (the program links libpng).
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

namespace test_png {

// A gradient (byte i is i * 7) or noise, which hardly compresses.
enum class Fill { Gradient, Noise };

// The PNG of a w x h RGB picture; empty when libpng fails.
inline std::vector<std::uint8_t> Rgb(std::uint32_t w, std::uint32_t h, Fill fill = Fill::Gradient) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 3);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        x = x * 1103515245u + 12345u;
        pixels[i] = fill == Fill::Noise ? static_cast<std::uint8_t>(x >> 16) : static_cast<std::uint8_t>(i * 7);
    }
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

}  // namespace test_png
