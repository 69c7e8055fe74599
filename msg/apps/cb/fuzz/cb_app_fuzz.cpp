// libFuzzer target: the cell broadcast application's readers of SIM
// replies, network records and page indications (cb_app_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "cb_app_fuzz_entry.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)init;
    return cb_app_fuzz_one(data, size);
}
