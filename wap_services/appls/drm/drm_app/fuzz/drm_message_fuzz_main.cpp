#include "drm_message_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DrmMessageFuzzOne(data, size);
    return 0;
}
