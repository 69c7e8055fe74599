// libFuzzer target over the profiles application's decoders and message-in.
#include <cstddef>
#include <cstdint>

#include "upf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    upf_fuzz_one(data, size);
    return 0;
}
