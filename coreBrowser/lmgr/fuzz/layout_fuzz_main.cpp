// libFuzzer target: box trees from the input bytes, initialized, formatted,
// rendered and stepped on the test device context.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "layout_fuzz.h"
#include "os_mem.h"
#include "rz_system_timer_ujx.h"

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
    // The blocks counted, not the leak sanitizer: the trees are cycles of
    // parents and children, which it sees only at exit.
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    layout_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
