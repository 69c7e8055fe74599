// libFuzzer target: form pages from the input bytes, every liaison slot on
// every control, every form submitted; a body that does not read back, or
// an input that leaves phone memory in use, is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "SimBrowserManager.h"
#include "browser_fuzz_support.h"
#include "forms_fuzz.h"
#include "rz_system_timer_ujx.h"
#include "rzx_math.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    // A link to a part of the page pushes a history entry, which the
    // phone's browser is told of.
    static const bool browser = [] {
        SimBrowserManagerGet()->AddBrowser(0);
        return true;
    }();
    (void)browser;
    RZ_System_UJXTimer_SetNoFrameworkForTest(true);
    RZ_Math_Random();
    if (size > 16384) return 0;
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    xhtml_forms_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
