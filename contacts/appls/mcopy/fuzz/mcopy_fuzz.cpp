// libFuzzer target: the phonebook's replies into the copy menu's reading
// (mcopy_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mcopy_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return mcopy_fuzz_one(data, size);
}
