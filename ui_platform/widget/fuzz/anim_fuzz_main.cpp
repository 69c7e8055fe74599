// libFuzzer target over the animation widget's script interpreter.
#include <cstddef>
#include <cstdint>

#include "anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    anim_fuzz_one(data, size);
    return 0;
}
