// libFuzzer target over the idle screen's network applications' message-in.
#include <cstddef>
#include <cstdint>

#include "appls_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    appls_fuzz_one(data, size);
    return 0;
}
