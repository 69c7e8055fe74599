// The pixel-array and polygon fuzz target's entry over a fixed series of
// inputs (hand-made edge cases and pseudo-random ones), in every build: no
// input may reach outside its buffers (the sanitizers watch).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx_pixels_fuzz.h"
#include "ui_natives_support.h"

namespace gfx_fuzz_seeds_test {

namespace {

TEST(GfxFuzzSeeds, EveryInputStaysInsideItsBuffers) {
    std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {0},
        {1, 1, 63, 63},
        // getPixels of a whole 8 x 8 target into 64 elements, scan 8.
        {0, 0, 7, 7, 0, 0, 0, 0, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 0, 0, 8, 0, 8, 0},
        // drawPixels with big 32-bit offsets and sizes.
        {1, 1, 10, 10, 0, 0, 20, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 50, 255, 127, 255, 255, 255, 255, 1, 0,
         0, 0, 255, 0, 0, 0, 0, 255, 127, 255, 255, 255, 255, 127, 255, 255, 255, 0, 2, 1},
        // Polygons with counts at and beyond their arrays.
        {2, 0, 30, 30, 0, 0, 0, 0, 40, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1, 0, 100, 3, 4, 3, 0, 1, 0, 20, 0, 10, 0, 1, 0, 2, 0, 9, 0, 4},
        {3, 1, 30, 30, 0, 0, 0, 0, 40, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1, 0, 100, 3, 4, 4},
        {4, 0, 63, 63, 0, 128, 0, 128, 255, 127, 255, 127, 0, 0, 0, 0, 0, 0, 1, 0, 50, 39, 39, 39},
    };
    std::uint32_t seed = 0x2468ACE1u;
    for (int n = 0; n < 600; ++n) {
        std::vector<std::uint8_t> input = ui_test::NoiseBytes(seed, static_cast<std::size_t>(n % 97 + 1));
        input[0] = static_cast<std::uint8_t>(n % 5);
        inputs.push_back(input);
    }
    for (const auto& input : inputs) eldric_ui::gfx_pixels_fuzz_one(input.data(), input.size());
    SUCCEED() << inputs.size() << " inputs";
}

}  // namespace

}  // namespace gfx_fuzz_seeds_test
