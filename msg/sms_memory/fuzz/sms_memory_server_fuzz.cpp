// libFuzzer target: the SMS memory server's message in over arbitrary
// requests of resource 0x14 and answers of the SIM server
// (sms_memory_server_fuzz_entry.cpp), on a permanent memory in a data
// folder of its own.
#include <cstddef>
#include <cstdint>

#include "pmm_test_folder.h"
#include "sms_memory_server_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static PmmTestFolder folder;
    static bool started = pmm_test_start();
    if (!started) return 0;
    return sms_memory_server_fuzz_one(data, size);
}
