// libFuzzer entries of the SMS simulation's readers of outside input: one
// program per reader, the reader chosen at build time; phone memory once.
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "sms_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    R740_SMS_FUZZ_ONE(data, size);
    return 0;
}
