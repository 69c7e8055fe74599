// libFuzzer target over the pipe end point's message-in: pipe messages of
// any sender and length into an enabled end point, without a started OS.
#include <cstddef>
#include <cstdint>

#include "obex_pep_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    obex_pep_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    obex_pep_fuzz_one(data, size);
    return 0;
}
