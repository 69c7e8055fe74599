// libFuzzer target: every unpack of the security messages and the SIM
// phonebook entry body's (sec_msg_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "sec_msg_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return sec_msg_fuzz_one(data, size);
}
