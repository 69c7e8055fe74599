// libFuzzer target: the MMS client's pushes through its transfer states
// (mms_push_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mms_push_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return mms_push_fuzz_one(data, size);
}
