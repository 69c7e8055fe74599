// libFuzzer target: the tone objects' request-8 walk and their handling of
// requests and partner messages (srvtone_objects_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "srvtone_objects_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return srvtone_objects_fuzz_one(data, size);
}
