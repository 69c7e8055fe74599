// libFuzzer target: the payload buffer's number reader
// (payload_number_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "payload_number_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return payload_number_fuzz_one(data, size);
}
