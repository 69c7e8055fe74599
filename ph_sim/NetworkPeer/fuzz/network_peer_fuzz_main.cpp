// libFuzzer entry of the network peer's intake.
#include <cstddef>
#include <cstdint>

#include "network_peer_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    network_peer_fuzz_one(data, size);
    return 0;
}
