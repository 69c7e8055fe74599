// libFuzzer target: the verification-code check over arbitrary digit
// strings (wim_code_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "wim_code_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return wim_code_fuzz_one(data, size);
}
