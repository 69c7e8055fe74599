// libFuzzer target: the charge server's message-in for every request id of
// resource 7, the SIM server's and the security server's answers and the
// call server's state (aoc_server_fuzz_entry.cpp, replayed by
// gsm_aoc_server_tests).
#include <cstddef>
#include <cstdint>

#include "aoc_server_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_mem_ready_once_with_heap_b();
        return true;
    }();
    if (!ready) return 0;
    return aoc_server_fuzz_one(data, size);
}
