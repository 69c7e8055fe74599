// libFuzzer target: the WSP value decoders and the value size
// (mms_value_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mms_value_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return mms_value_fuzz_one(data, size);
}
