// libFuzzer target: WBMP bodies through the validator, the image factory and
// a draw that reads every pixel byte; nothing may stay allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "wbmp_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    wbmp_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
