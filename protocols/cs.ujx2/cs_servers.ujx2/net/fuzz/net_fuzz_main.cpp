// libFuzzer entry of the network server's name decoders: phone memory once.
#include <cstddef>
#include <cstdint>

#include "net_fuzz.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
    net_name_fuzz_one(data, size);
    return 0;
}
