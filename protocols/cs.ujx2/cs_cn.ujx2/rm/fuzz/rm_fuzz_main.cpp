// libFuzzer entry of the RM side's intake: phone memory once.
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "rm_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    rm_intake_fuzz_one(data, size);
    return 0;
}
