#include "rz_hed_loaderclient.h"

#include <cstring>
#include <string>

#include "SimBrowserInterface.h"
#include "rzx_mem_ujx.h"

char* RZ_HED_LoaderClient_NarrowUrl(const RZ_Ucs2* url, bool cutFragment) {
    std::u16string kept;
    for (const RZ_Ucs2* p = url; p && *p && !(cutFragment && *p == '#'); ++p) kept += static_cast<char16_t>(*p);
    // The same escaping as the simulation's own URLs.
    const std::string out = SimUcs2UrlToAscii(reinterpret_cast<const std::uint16_t*>(kept.c_str()));
    auto* text = static_cast<char*>(RZ_Mem_Malloc(static_cast<RZ_Uint32>(out.size() + 1)));
    if (text) std::memcpy(text, out.c_str(), out.size() + 1);
    return text;
}

RZ_Uint8 RZ_HED_HttpStatusToWspStatus(RZ_Uint32 status) {
    RZ_Uint32 hundreds = (status / 100) % 10;
    if (hundreds == 5) hundreds = 6;
    return static_cast<RZ_Uint8>(status % 100 + 16 * hundreds);
}
