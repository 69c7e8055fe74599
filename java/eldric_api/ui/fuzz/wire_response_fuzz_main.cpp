// libFuzzer's entry of the wire-mode HTTP response target.
#include <cstddef>
#include <cstdint>

#include "wire_response_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eldric_ui::wire_response_fuzz_one(data, size);
    return 0;
}
