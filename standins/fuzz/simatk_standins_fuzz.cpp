// libFuzzer target: the stand-ins' service-centre address packer on
// arbitrary bytes (simatk_standins_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "simatk_standins_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return simatk_standins_fuzz_one(data, size);
}
