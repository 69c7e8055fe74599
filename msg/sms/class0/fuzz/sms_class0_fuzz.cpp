// libFuzzer target: the class-0 application's readers of the SMS server's
// indication and the memory server's write answer (sms_class0_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "sms_class0_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return sms_class0_fuzz_one(data, size);
}
