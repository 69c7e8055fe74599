// libFuzzer target: the card reader delegate's intake of its client's
// requests and of the card reader's messages (wim_simdeleg_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "wim_simdeleg_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    if (wim_simdeleg_fuzz_one(data, size) != 0) __builtin_trap();
    return 0;
}
