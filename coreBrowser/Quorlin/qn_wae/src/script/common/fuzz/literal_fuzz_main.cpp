// libFuzzer target: the script engine's literal parsers, quoted-literal
// reader and value formatter on text from the input. A broken promise or
// phone memory left in use ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "literal_fuzz.h"
#include "scr_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    // The script context lives as long as the browser: made before the count.
    if (!RZ_Script_Ctx_Get()) std::abort();
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    if (!wmls_literal_fuzz_one(data, size)) std::abort();
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
