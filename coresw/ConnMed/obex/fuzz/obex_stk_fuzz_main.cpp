// libFuzzer target over the packet layer's receive side: pipe data blocks
// into a session's ObxSvrSTK, without a started OS.
#include <cstddef>
#include <cstdint>

#include "obex_stk_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    obex_stk_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    obex_stk_fuzz_one(data, size);
    return 0;
}
