// libFuzzer target over the readers of the time server's answers.
#include <cstddef>
#include <cstdint>

#include "cldr_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cldr_fuzz_one(data, size);
    return 0;
}
