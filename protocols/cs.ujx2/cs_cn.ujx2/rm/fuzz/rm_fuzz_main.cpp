// libFuzzer entry of the RM side's intake: phone memory once.
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "rm_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
    rm_intake_fuzz_one(data, size);
    return 0;
}
