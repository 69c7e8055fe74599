// libFuzzer's entry of the pixel-array and polygon target.
#include <cstddef>
#include <cstdint>

#include "gfx_pixels_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eldric_ui::gfx_pixels_fuzz_one(data, size);
    return 0;
}
