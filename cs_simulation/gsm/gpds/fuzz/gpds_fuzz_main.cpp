// libFuzzer entry of the packet-data stub's message-in: phone memory once.
#include <cstddef>
#include <cstdint>

#include "gpds_fuzz.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    gpds_stub_fuzz_one(data, size);
    return 0;
}
