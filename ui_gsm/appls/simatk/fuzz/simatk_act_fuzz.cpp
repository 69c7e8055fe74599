// libFuzzer target: the SIM toolkit application's action commands' readers
// of the card's TPDU and of the SMS and call servers' answers
// (simatk_act_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "simatk_act_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    return simatk_act_fuzz_one(data, size);
}
