// libFuzzer target: the received tones' unpacking (ota_rt_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "ota_rt_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return ota_rt_fuzz_one(data, size);
}
