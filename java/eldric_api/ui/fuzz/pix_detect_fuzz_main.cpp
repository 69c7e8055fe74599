// libFuzzer's entry of the image detect target.
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "pix_image_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    os_mem_ready_once();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eldric_ui::pix_detect_fuzz_one(data, size);
    return 0;
}
