// libFuzzer target: the built-in tone lookups over a pack of arbitrary
// "TONE" chunks (srvtone_pack_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "srvtone_pack_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    srvtone_pack_fuzz_one(data, size);
    return 0;
}
