// libFuzzer target: the delivery port and engine over arbitrary requests
// (delivery_port_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "delivery_port_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return delivery_port_fuzz_one(data, size);
}
