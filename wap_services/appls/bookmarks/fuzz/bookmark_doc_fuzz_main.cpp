// libFuzzer target: bookmark documents of any bytes through the reader the
// bookmark receiver reads them with. An input that leaves phone memory in
// use is a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bookmark_doc_fuzz.h"
#include "browser_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 8192) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    bookmark_doc_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
