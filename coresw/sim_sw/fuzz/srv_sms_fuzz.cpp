// libFuzzer target: the SMS server's download request and the download's
// acknowledgement.
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "srv_sms_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
    return srv_sms_fuzz_one(data, size);
}
