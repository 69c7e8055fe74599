#include "UrlDispatchers.h"

namespace {

std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    for (const RZ_Ucs2* p = text; p && *p; ++p) {
        const unsigned c = *p;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

constexpr RZ_Status_t kHandedOn = 39;

}  // namespace

std::vector<std::string>& RZ_HED_UrlDispatchers_Calls() {
    static std::vector<std::string> calls;
    return calls;
}

RZ_Status_t RZ_HED_UJXMailtoDispatcher_Dispatch(void*, const RZ_Ucs2* url) {
    RZ_HED_UrlDispatchers_Calls().push_back("mailto " + Utf8(url));
    return kHandedOn;
}

RZ_Status_t RZ_HED_UJXWtaiDispatcher_Dispatch(void*, const RZ_Ucs2* url) {
    RZ_HED_UrlDispatchers_Calls().push_back("wtai " + Utf8(url));
    return kHandedOn;
}
