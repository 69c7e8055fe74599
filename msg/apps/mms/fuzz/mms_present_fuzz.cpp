// libFuzzer target: part classification, page preparation and the argument
// blocks over parts made of the input, and the DRM header field lookup
// (mms_present_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mms_present_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return mms_present_fuzz_one(data, size);
}
