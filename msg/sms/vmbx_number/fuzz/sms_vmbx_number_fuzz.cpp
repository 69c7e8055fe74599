// libFuzzer target: the voice mailbox number delegate's readers of the
// phonebook's, the settings store's, the SIM's and the call server's
// answers (sms_vmbx_number_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "sms_vmbx_number_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return sms_vmbx_number_fuzz_one(data, size);
}
