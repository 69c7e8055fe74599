// libFuzzer target: the decoding of message file names
// (message_name_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "message_name_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return message_name_fuzz_one(data, size);
}
