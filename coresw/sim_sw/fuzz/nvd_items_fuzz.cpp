// libFuzzer target: the requests of the non-volatile data server to the four
// settings items' handlers, on permanent memory in a folder of its own
// (srv_info_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "pmm_test_folder.h"
#include "srv_info_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        static PmmTestFolder folder;
        return pmm_test_start();
    }();
    if (!ready) return 0;
    return nvd_items_fuzz_one(data, size);
}
