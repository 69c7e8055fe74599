// libFuzzer target: each server handshake message into its routine
// (hs_fuzz_entry.cpp).
//   cmake --preset fuzz
//   cmake --build --preset fuzz --target ssl_hs_msgs_fuzz
//   mkdir -p ssl-hs-corpus
//   build/fuzz/protocols/ssl/ssl_hs_msgs_fuzz ssl-hs-corpus -max_total_time=600
#include <cstddef>
#include <cstdint>

#include "hs_fuzz_entry.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)init;
    return ssl_hs_msgs_fuzz_one(data, size);
}
