// libFuzzer target: the toolkit call and SS modules' message-in and the
// dial-string parser (simatk_modules_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "simatk_modules_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)init;
    return simatk_modules_fuzz_one(data, size);
}
