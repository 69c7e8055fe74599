// libFuzzer target: the start-up presentation's message-in
// (startup_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "startup_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    startup_fuzz_one(data, size);
    return 0;
}
