// libFuzzer target: the security server's message-in for every key of
// resources 8 and 9 and its stored records from arbitrary bytes
// (security_server_fuzz_entry.cpp, replayed by gsm_security_server_tests).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "pmm_test_folder.h"
#include "security_server_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_mem_ready_once_with_heap_b();
        static PmmTestFolder folder;
        pmm_init();
        return pmm_started();
    }();
    if (!ready) return 0;
    return security_server_fuzz_one(data, size);
}
