// libFuzzer target over the input-format parser.
#include <cstddef>
#include <cstdint>

#include "form_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    form_fuzz_one(data, size);
    return 0;
}
