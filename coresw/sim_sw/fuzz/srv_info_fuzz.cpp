// libFuzzer target: the read by path, raw APDU and information item
// requests of the SIM server with the upper layer's answers
// (srv_info_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "srv_info_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
    return srv_info_fuzz_one(data, size);
}
