// libFuzzer target: the SIM toolkit server's message-in, with its request
// objects and their states, for messages of every resource and sender
// (simatk_server_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "simatk_server_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return simatk_server_fuzz_one(data, size);
}
