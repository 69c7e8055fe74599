// libFuzzer target: over-the-air settings documents through the parser and
// the conversion into records. An input that leaves phone memory in use is
// a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "ota_settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 8192) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    ota_settings_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
