// libFuzzer target: arbitrary resource-0x6C messages into the SSL server
// (srv_fuzz_entry.cpp).
//   cmake --preset fuzz
//   cmake --build --preset fuzz --target ssl_srv_fuzz
//   mkdir -p ssl-srv-corpus
//   build/fuzz/protocols/ssl/ssl_srv_fuzz ssl-srv-corpus -max_total_time=600
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "srv_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)init;
    return ssl_srv_fuzz_one(data, size);
}
