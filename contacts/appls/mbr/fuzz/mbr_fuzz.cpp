// libFuzzer target: the browser's read replies into its row cache
// (mbr_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mbr_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return mbr_fuzz_one(data, size);
}
