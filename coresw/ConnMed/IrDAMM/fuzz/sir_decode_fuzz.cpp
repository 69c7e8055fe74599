// libFuzzer target: the SIR decoder over arbitrary raw line bytes.
#include "sir_decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sir_decode_fuzz_one(data, size);
    return 0;
}
