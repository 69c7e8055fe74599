// libFuzzer target: reception's decoders and builders on arbitrary bytes
// (sms_srv_rx_fuzz_entry.h; the server's whole receive is fuzzed by the
// server's own targets).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "sms_srv_rx_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)init;
    return sms_srv_rx_fuzz_one(data, size);
}
