// libFuzzer entry of jam_install_fuzz.
#include <cstddef>
#include <cstdint>

#include "jam_attr_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jam_install_fuzz_one(data, size);
    return 0;
}
