// libFuzzer target over the power state application's message-in and events.
#include <cstddef>
#include <cstdint>

#include "power_i_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    power_i_fuzz_one(data, size);
    return 0;
}
