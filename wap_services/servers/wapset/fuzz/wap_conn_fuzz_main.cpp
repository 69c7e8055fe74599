// libFuzzer target: payloads of resource 0x3F of any bytes through the
// settings server's message-in, against the real stores in permanent memory.
// An input that leaves phone memory in use, or a lock taken, fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "os_mem.h"
#include "wap_conn_fuzz.h"

namespace {

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wap_conn_fuzz_start();
    if (size > 4096) return 0;
    const std::uint32_t before = LiveBlocks();
    wap_conn_fuzz_one(data, size);
    if (LiveBlocks() != before) std::abort();
    return 0;
}
