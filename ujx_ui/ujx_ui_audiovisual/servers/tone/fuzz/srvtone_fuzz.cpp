// libFuzzer target: the note sequence's walk and normalization and every
// unpack of resource 0x1F (srvtone_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "srvtone_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return srvtone_fuzz_one(data, size);
}
