// libFuzzer target over the link-message rebuilder.
#include <cstddef>
#include <cstdint>

#include "irzn_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    irzn_fuzz_one(data, size);
    return 0;
}
