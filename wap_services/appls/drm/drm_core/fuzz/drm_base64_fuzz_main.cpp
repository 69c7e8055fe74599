#include "drm_fuzz.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    os_mem_ready_once_with_heap_b();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    drm_fuzz::Base64One(data, size);
    return 0;
}
