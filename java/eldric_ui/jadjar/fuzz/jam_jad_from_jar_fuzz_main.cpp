// libFuzzer entry of jam_jad_from_jar_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "jadjar_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (jam_jad_from_jar_fuzz_one(data, size) < 0) std::abort();
    return 0;
}
