// libFuzzer target: the keyguard's stored delay text (keyguard_delay_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "keyguard_delay_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return keyguard_delay_fuzz_one(data, size);
}
