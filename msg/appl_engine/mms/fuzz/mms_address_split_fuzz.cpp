// libFuzzer target: the split of an address text and the address fields'
// decoders (mms_address_split_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mms_address_split_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return mms_address_split_fuzz_one(data, size);
}
