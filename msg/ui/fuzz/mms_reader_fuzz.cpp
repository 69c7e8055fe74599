// libFuzzer target: received messages read through the MMS message
// functions (mms_reader_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mms_reader_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return mms_reader_fuzz_one(data, size);
}
