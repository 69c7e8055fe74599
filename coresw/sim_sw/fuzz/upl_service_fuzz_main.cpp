// libFuzzer entry of the card's operator files into the upper layer's
// parsers.
#include <cstddef>
#include <cstdint>

#include "upl_service_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    upl_service_fuzz_one(data, size);
    return 0;
}
