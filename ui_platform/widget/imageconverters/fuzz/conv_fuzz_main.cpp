// libFuzzer target over the GIF, WBMP and 1-bit BMP decoders.
#include <cstddef>
#include <cstdint>

#include "conv_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    conv_fuzz_one(data, size);
    return 0;
}
