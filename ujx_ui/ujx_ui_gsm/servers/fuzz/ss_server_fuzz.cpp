// libFuzzer target: the SS server's message-in and its SS strings
// on arbitrary bytes (ss_server_fuzz_entry.cpp, replayed by gsm_ss_server_tests).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "ss_server_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return ss_server_fuzz_one(data, size);
}
