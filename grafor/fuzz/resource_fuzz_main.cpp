// libFuzzer target over the readers of the pack's fonts, palettes and
// animation tables.
#include <cstddef>
#include <cstdint>

#include "resource_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    resource_fuzz_one(data, size);
    return 0;
}
