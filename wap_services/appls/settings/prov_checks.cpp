// The field length and URL checks of provisioned values: the limits of the
// WAP settings store's fields.
#include "prov_entries.h"

#include "rzx_url_utils.h"

namespace {

constexpr std::uint32_t kLimits[] = {100, 100, 32, 20, 20, 100, 20};

std::uint32_t Units(const RZ_Ucs2* s) {
    std::uint32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

}  // namespace

bool ProvSettings_CheckLength(int kind, std::uint32_t length) {
    if (kind < 0 || kind >= static_cast<int>(sizeof kLimits / sizeof kLimits[0])) return false;
    return length <= kLimits[kind];
}

bool ProvSettings_CheckUrl(const RZ_Ucs2* url) {
    return url && Units(url) <= kLimits[PROV_LENGTH_URL] && RZ_Url_ParseOnly(url);
}
