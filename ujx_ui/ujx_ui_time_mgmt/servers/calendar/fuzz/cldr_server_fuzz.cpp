// libFuzzer target: whole requests through the calendar server's dispatcher
// (cldr_server_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "cldr_server_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return cldr_server_fuzz_one(data, size);
}
