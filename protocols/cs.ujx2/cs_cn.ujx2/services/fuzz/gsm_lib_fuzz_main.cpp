// libFuzzer entries of the GSM library's decoders: phone memory once, then
// one program per decoder group, chosen at build time.
#include <cstddef>
#include <cstdint>

#include "gsm_lib_fuzz.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    R740_GSM_FUZZ_ONE(data, size);
    return 0;
}
