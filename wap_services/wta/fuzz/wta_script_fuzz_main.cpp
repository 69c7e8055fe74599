// libFuzzer target: any bytes through wta_fuzz_script (wta_fuzz.h). An input
// that breaks a reader's promise, or leaves phone memory in use, fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "wta_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wta_fuzz_memory_start();
    if (size > 8192) return 0;
    const std::uint32_t before = wta_fuzz_live_blocks();
    wta_fuzz_script(data, size);
    if (wta_fuzz_live_blocks() != before) std::abort();
    return 0;
}
