// libFuzzer entry of java_loader_fuzz: the loader's status and header
// readers over arbitrary response records.
#include <cstddef>
#include <cstdint>

#include "java_loader_fuzz.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The phone's memory, which the HTTP loader's blocks come from.
    static const bool memory = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)memory;
    java_loader_fuzz_one(data, size);
    return 0;
}
