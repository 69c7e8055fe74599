// libFuzzer target: the SIM read-record answer's unpacking and the record
// cache over arbitrary answers (simpb_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "simpb_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return simpb_fuzz_one(data, size);
}
