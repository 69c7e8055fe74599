// libFuzzer target: any bytes as a compilation unit through the bytecode
// reader and the verifier. An input that leaves phone memory in use is a
// leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "unit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    static const bool prepared = [] {
        script_fuzz_prepare();
        return true;
    }();
    (void)prepared;
    if (size > 65536) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    script_unit_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
