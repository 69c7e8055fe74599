// libFuzzer target: any bytes as a compilation unit; when it reads and
// verifies, every extern function runs with literal arguments within an
// instruction budget, every request answered. A script that waits for
// nothing, a context left busy or phone memory left in use ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "run_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    static const bool prepared = [] {
        script_run_fuzz_prepare();
        return true;
    }();
    (void)prepared;
    if (size > 16384) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    script_run_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
