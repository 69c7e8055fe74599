// libFuzzer target: the dial string parser, its field checks and the number
// conversions (gsm_dial_string_fuzz_entry.cpp, replayed by
// gsm_dial_parse_tests); build and run lines in ../dial_parse.cmake.
#include <cstddef>
#include <cstdint>

#include "gsm_dial_string_fuzz_entry.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)init;
    return gsm_dial_string_fuzz_one(data, size);
}
