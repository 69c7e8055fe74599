// libFuzzer target: the GIF image over the input bytes, drawn at both
// depths and stepped through its frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "gif_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 16384) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    gif_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
