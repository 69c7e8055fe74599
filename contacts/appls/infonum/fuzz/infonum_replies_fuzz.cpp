// libFuzzer target: the answers the information numbers read
// (infonum_replies_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "infonum_replies_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return infonum_replies_fuzz_one(data, size);
}
