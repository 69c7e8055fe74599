// libFuzzer target: any UCS-2 text into the number cleaning
// (bcardrec_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "bcardrec_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return bcardrec_fuzz_one(data, size);
}
