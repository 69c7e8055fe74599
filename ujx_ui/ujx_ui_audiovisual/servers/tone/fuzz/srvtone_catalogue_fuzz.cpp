// libFuzzer target: the catalogue requests and the profile's settings on
// arbitrary payloads (srvtone_catalogue_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "srvtone_catalogue_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    srvtone_catalogue_fuzz_one(data, size);
    return 0;
}
