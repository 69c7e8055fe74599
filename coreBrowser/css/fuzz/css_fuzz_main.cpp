// libFuzzer target: style sheets from the input bytes in each encoding,
// matched against a small page and applied to boxes, and the same bytes as
// a style attribute. An input that leaves phone memory in use is a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "css_fuzz.h"
#include "os_mem.h"

namespace {

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 8192) return 0;
    const std::uint32_t before = LiveBlocks();
    css_fuzz_one(data, size);
    if (LiveBlocks() != before) std::abort();
    return 0;
}
