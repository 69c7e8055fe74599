#include "drm_fuzz.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    drm_fuzz::Base64One(data, size);
    return 0;
}
