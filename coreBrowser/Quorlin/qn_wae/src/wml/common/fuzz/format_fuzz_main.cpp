// libFuzzer target: input format masks and values through the
// well-formedness check and the validation (see format_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    format_fuzz_one(data, size);
    return 0;
}
