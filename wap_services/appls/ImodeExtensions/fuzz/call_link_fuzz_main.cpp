// libFuzzer target: call links of any text through the splitter and the
// segment reader. An input that leaves phone memory in use is a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "call_link_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 8192) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    imode_call_link_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
