// libFuzzer target: SSL_USER_INTERACTION_NEEDED_NTF bytes through the
// certificate UI's reader and texts (ssl_ui_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "ssl_ui_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)init;
    ssl_ui_ntf_fuzz_one(data, size, nullptr);
    return 0;
}
