// libFuzzer target: messages of resource 0x49 of any bytes through the
// content dispatcher's message-in, fragments of the external dispatch among
// them. An input that leaves phone memory in use fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cont_disp_fuzz.h"
#include "os_mem.h"

namespace {

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cont_disp_fuzz_start();
    if (size > 4096) return 0;
    const std::uint32_t before = LiveBlocks();
    cont_disp_fuzz_one(data, size);
    if (LiveBlocks() != before) std::abort();
    return 0;
}
