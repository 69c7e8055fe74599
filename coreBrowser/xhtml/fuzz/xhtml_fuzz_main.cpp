// libFuzzer target: page bodies from the input bytes through the content
// handler, their box trees formatted and rendered. An input that leaves
// phone memory in use is a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "SimBrowserManager.h"
#include "browser_fuzz_support.h"
#include "rz_system_timer_ujx.h"
#include "xhtml_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    // The document root tells the phone's browser of its history.
    static const bool browser = [] {
        SimBrowserManagerGet()->AddBrowser(0);
        return true;
    }();
    (void)browser;
    RZ_System_UJXTimer_SetNoFrameworkForTest(true);
    if (size > 16384) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    xhtml_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
