// libFuzzer entries of the SIM card's readers: one program per reader, the
// reader chosen at build time.
#include <cstddef>
#include <cstdint>

#include "sim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    R740_SIM_FUZZ_ONE(data, size);
    return 0;
}
