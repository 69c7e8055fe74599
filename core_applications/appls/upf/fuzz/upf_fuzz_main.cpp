// libFuzzer target over the profiles application's decoders and message-in.
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "upf_fuzz.h"

// Phone memory for the message parameters' trees (the caller-group
// answers' parse).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    upf_fuzz_one(data, size);
    return 0;
}
