// libFuzzer target over pb_physmem_fuzz_one (pb_physmem_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "pb_physmem_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static initialiser runs on the first input only, so the block and heap pools are ready
    // before any buffer is allocated.
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return pb_physmem_fuzz_one(data, size);
}
