// libFuzzer target: the information numbers service's requests on status
// tables of any content (info_num_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "info_num_fuzz_entry.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
    return info_num_fuzz_one(data, size);
}
