// libFuzzer target: the DTMF sender and the call server's checks of the DTMF
// requests under arbitrary request payloads and event orders
// (call_dtmf_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "call_dtmf_fuzz_entry.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return call_dtmf_fuzz_one(data, size);
}
