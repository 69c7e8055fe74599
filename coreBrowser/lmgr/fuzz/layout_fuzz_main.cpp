// libFuzzer target: box trees from the input bytes, initialized, formatted,
// rendered and stepped on the test device context.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "layout_fuzz.h"
#include "os_mem.h"
#include "rz_system_timer_ujx.h"

namespace {

// Phone memory blocks and heap blocks in use: what one input leaves is a
// leak (the trees are cycles of parents and children, which the leak
// sanitizer sees only at exit).
std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 8192) return 0;
    // The timers' array is made with the first timer and stays.
    static bool warmed = false;
    if (!warmed) {
        RZ_System_UJXTimer_SetNoFrameworkForTest(true);
        RZ_Object_Delete(RZ_System_UJXTimer_New([](void*) {}, nullptr, 1000, false));
        warmed = true;
    }
    const std::uint32_t before = LiveBlocks();
    layout_fuzz_one(data, size);
    if (LiveBlocks() != before) std::abort();
    return 0;
}
