// libFuzzer target: a chain verification's intake of the chain data
// (wim_chain_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "wim_chain_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    if (wim_chain_fuzz_one(data, size) != 0) __builtin_trap();
    return 0;
}
