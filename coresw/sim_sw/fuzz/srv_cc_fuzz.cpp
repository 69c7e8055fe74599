// libFuzzer target: SIM_SAT_REQ of the SIM server's call control and the
// FDN check's request, with the answers of the upper layer and the
// phonebook (srv_cc_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "srv_cc_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
    return srv_cc_fuzz_one(data, size);
}
