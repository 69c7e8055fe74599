/*
 * Prepares the heap once, then runs DrmMessageFuzzOne on each input the fuzzer supplies.
 */
#include "drm_message_fuzz.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    os_mem_ready_once_with_heap_b();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DrmMessageFuzzOne(data, size);
    return 0;
}
