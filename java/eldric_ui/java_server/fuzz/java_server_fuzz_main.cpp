// libFuzzer entry of java_server_fuzz.
#include <cstddef>
#include <cstdint>

#include "java_server_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    java_server_fuzz_one(data, size);
    return 0;
}
