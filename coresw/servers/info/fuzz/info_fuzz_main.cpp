#include "info_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    info_fuzz_one(data, size);
    return 0;
}
