// libFuzzer target: numbers in page content (style values, script and form
// text) through RZ_Str_CvtToFloat32 and RZ_Str_Strtol in bases 10 and 16.
#include <cmath>
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "rzx_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 1024) return 0;
    const std::u16string text = browser_fuzz::Units(data, size);
    const RZ_Ucs2* s = browser_fuzz::P(text);
    const RZ_Ucs2* end = nullptr;
    float value = 0;
    if (RZ_Str_CvtToFloat32(s, &end, &value) == RZ_STAT_SUCCESS) {
        if (!std::isfinite(value) || end < s || end > s + text.size()) std::abort();
    }
    for (int base : {10, 16}) {
        end = nullptr;
        RZ_Str_Strtol(s, &end, base);
        if (end && (end < s || end > s + text.size())) std::abort();
        RZ_Str_Strtoul(s, &end, base);
    }
    return 0;
}
