// libFuzzer target: the proactive command decoder on FETCH data
// (upl_atk_decode_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "upl_atk_decode_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return upl_atk_decode_fuzz_one(data, size);
}
