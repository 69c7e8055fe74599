// libFuzzer target over the engine's database checks and lookups.
#include <cstddef>
#include <cstdint>

#include "t9_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t9_fuzz_one(data, size);
    return 0;
}
