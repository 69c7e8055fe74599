// libFuzzer's entry of the record store container target.
#include <cstddef>
#include <cstdint>

#include "rms_container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eldric_ui::rms_container_fuzz_one(data, size);
    return 0;
}
