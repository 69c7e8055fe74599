// libFuzzer target: the full read of a note record over arbitrary record
// bytes (cldr_store_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "cldr_store_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return cldr_store_fuzz_one(data, size);
}
