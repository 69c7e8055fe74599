// libFuzzer target: save parameter records into MemSaveApplication's translation
// (msave_wrapper_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "msave_wrapper_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return msave_wrapper_fuzz_one(data, size);
}
