// libFuzzer target over the contrast object's message readers.
#include <cstddef>
#include <cstdint>

#include "contrast_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    contrast_fuzz_one(data, size);
    return 0;
}
