// libFuzzer target over the IrLAP receive side.
#include <cstddef>
#include <cstdint>

#include "irlap_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    irlap_fuzz_one(data, size);
    return 0;
}
