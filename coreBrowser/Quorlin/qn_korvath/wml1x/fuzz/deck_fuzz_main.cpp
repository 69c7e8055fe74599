// libFuzzer target: compiled WML decks through the content handler's deck
// response, every element id of the shown card activated. An input that
// leaves phone memory in use is a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "SimBrowserManager.h"
#include "browser_fuzz_support.h"
#include "deck_fuzz.h"
#include "rz_system_timer_ujx.h"
#include "rz_wbxml_dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    // The document root tells the phone's browser of its history.
    static const bool browser = [] {
        SimBrowserManagerGet()->AddBrowser(0);
        RZ_WBXML_Dictionary_registerBrowserDictionaries();
        return true;
    }();
    (void)browser;
    RZ_System_UJXTimer_SetNoFrameworkForTest(true);
    if (size > 16384) return 0;
    // The WAE context and what the browser keeps: made once, before the
    // count.
    wml_deck_fuzz_one(nullptr, 0);
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    wml_deck_fuzz_one(data, size);
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
