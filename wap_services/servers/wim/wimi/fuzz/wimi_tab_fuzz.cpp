// libFuzzer target: card answers and PKCS#15 directory files into the
// initialisation of the card tables (wimi_tab_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "wimi_tab_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return wimi_tab_fuzz_one(data, size);
}
