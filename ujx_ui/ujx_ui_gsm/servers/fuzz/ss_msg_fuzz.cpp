// libFuzzer target: every unpack of resource 6 and the USSD string decoding
// on arbitrary bytes (ss_msg_fuzz_entry.cpp, replayed by gsm_ss_msg_tests).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "ss_msg_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return ss_msg_fuzz_one(data, size);
}
