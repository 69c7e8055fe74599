// libFuzzer target: the message reader's detail building from arbitrary
// read replies and SIM string answers (smsread_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "smsread_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return smsread_fuzz_one(data, size);
}
