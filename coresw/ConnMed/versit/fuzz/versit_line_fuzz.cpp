// libFuzzer target: the versit buffer and property-line reader
// (versit_line_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "versit_line_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return versit_line_fuzz_one(data, size);
}
