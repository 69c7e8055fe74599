// libFuzzer target: the call-control state's SIM_SAT_RESP reader
// (simatk_st_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "simatk_st_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static initialiser runs on the first input alone; the block table and the heap must be
    // ready before the message is allocated.
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return simatk_st_cc_fuzz_one(data, size);
}
