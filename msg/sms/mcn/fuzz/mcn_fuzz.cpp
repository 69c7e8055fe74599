// libFuzzer target: the cell info display's readers of forwarded pages and
// network status messages (mcn_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mcn_fuzz_entry.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return mcn_fuzz_one(data, size);
}
