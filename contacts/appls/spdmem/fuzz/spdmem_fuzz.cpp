// libFuzzer target: the speed dials' reply reading and the emergency-call
// text function (spdmem_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "spdmem_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return spdmem_fuzz_one(data, size);
}
