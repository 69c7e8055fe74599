// libFuzzer target: the tone server's message handler, notifications and
// guard timers on arbitrary input (srvtone_server_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "srvtone_server_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return srvtone_server_fuzz_one(data, size);
}
