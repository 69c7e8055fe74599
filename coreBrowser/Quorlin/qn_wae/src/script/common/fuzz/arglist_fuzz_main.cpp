// libFuzzer target: the argument list of a script URL into the first frame
// of a function of 0 to 7 arguments. An input that leaves phone memory in
// use is a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "unit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    static const bool prepared = [] {
        script_fuzz_prepare();
        return true;
    }();
    (void)prepared;
    if (size > 4096) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    script_arglist_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
