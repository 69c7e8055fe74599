// libFuzzer target: the profile server stand-in's request handling on
// arbitrary bytes (upf_server_standin_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "upf_server_standin_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return upf_server_standin_fuzz_one(data, size);
}
