// libFuzzer target: the call-control response parser.
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "upl_atk_cc_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static's initialiser runs once, so the memory set-up precedes the first parse and is not
    // repeated for later inputs.
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
    return upl_atk_cc_fuzz_one(data, size);
}
