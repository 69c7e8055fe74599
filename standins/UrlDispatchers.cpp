#include "UrlDispatchers.h"
#include "rzx_logger_ujx.h"

namespace {

std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    if (text) RZ_Logger_AppendUtf8(out, text);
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
