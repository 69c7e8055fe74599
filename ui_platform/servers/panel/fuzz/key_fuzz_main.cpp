// libFuzzer target over the panel server's readers of key indications.
#include <cstddef>
#include <cstdint>

#include "key_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    panel_key_fuzz_one(data, size);
    return 0;
}
