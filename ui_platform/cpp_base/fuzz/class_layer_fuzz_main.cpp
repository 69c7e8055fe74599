// libFuzzer target over a class-layer application's message readers.
#include <cstddef>
#include <cstdint>

#include "class_layer_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    class_layer_fuzz_one(data, size);
    return 0;
}
