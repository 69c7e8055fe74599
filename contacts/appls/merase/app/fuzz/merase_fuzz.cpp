// libFuzzer target: the erase menu's availability reader
// (merase_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "merase_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return merase_fuzz_one(data, size);
}
