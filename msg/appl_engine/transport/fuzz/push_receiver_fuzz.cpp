// libFuzzer target: the push receiver and its subscription over arbitrary
// messages of the content dispatcher and parked content
// (push_receiver_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "push_receiver_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return push_receiver_fuzz_one(data, size);
}
