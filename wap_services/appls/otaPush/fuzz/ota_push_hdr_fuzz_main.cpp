// libFuzzer target: the push header reader over header blocks of any bytes.
// An input that leaves phone memory in use fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "os_mem.h"
#include "ota_push_hdr_fuzz.h"

namespace {

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    const std::uint32_t before = LiveBlocks();
    ota_push_hdr_fuzz_one(data, size);
    if (LiveBlocks() != before) std::abort();
    return 0;
}
