// libFuzzer target: the call server's message-in for every CALL id, beside
// the network's call events and timer expiries (call_server_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "call_server_fuzz_entry.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return call_server_fuzz_one(data, size);
}
