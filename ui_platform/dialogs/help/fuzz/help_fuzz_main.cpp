// libFuzzer target over the help application's message-in.
#include <cstddef>
#include <cstdint>

#include "help_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    help_fuzz_one(data, size);
    return 0;
}
