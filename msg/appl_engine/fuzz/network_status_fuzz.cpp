// libFuzzer target: the network status client over arbitrary messages of
// the network server (network_status_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "network_status_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return network_status_fuzz_one(data, size);
}
