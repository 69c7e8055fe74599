// libFuzzer target: the form input's format analysis, the mask translation
// and the number cleaning over arbitrary UCS-2. An input that leaves phone
// memory in use is a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "input_format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 1024) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    input_format_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
