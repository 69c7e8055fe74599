// libFuzzer target: the charset conversions and their size functions
// (mms_charset_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mms_charset_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return mms_charset_fuzz_one(data, size);
}
