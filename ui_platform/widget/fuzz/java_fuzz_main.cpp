// libFuzzer target over the Java canvas widget's message handling.
#include <cstddef>
#include <cstdint>

#include "java_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    java_fuzz_one(data, size);
    return 0;
}
