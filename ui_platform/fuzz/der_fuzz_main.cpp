// libFuzzer target over the DER element reader.
#include <cstddef>
#include <cstdint>

#include "der_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    der_fuzz_one(data, size);
    return 0;
}
