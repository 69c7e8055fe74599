// libFuzzer entry of the network server's intake: phone memory once.
#include <cstddef>
#include <cstdint>

#include "net_server_fuzz.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    net_server_fuzz_one(data, size);
    return 0;
}
