// libFuzzer entry of the card's bytes into the SIM character driver and the
// link layer's answer building.
#include <cstddef>
#include <cstdint>

#include "sim_drv_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sim_drv_fuzz_one(data, size);
    return 0;
}
