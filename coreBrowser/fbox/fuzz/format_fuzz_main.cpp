// libFuzzer target: the input-format operations (counting, merging and
// stripping literals) with the phone editor's preparation of its text and
// of the entry, over arbitrary formats and values. An input that leaves
// phone memory in use is a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 2048) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    format_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
