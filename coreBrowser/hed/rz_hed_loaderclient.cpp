#include "rz_hed_loaderclient.h"

#include <cstring>
#include <string>

#include "rzx_mem_ujx.h"

char* RZ_HED_LoaderClient_NarrowUrl(const RZ_Ucs2* url, bool cutFragment) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    const auto escape = [&](unsigned byte) {
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    for (const RZ_Ucs2* p = url; p && *p; ++p) {
        const unsigned c = *p;
        if (c == '#' && cutFragment) break;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            escape(0xC0 | (c >> 6));
            escape(0x80 | (c & 0x3F));
        } else {
            escape(0xE0 | (c >> 12));
            escape(0x80 | ((c >> 6) & 0x3F));
            escape(0x80 | (c & 0x3F));
        }
    }
    auto* text = static_cast<char*>(RZ_Mem_Malloc(static_cast<RZ_Uint32>(out.size() + 1)));
    if (text) std::memcpy(text, out.c_str(), out.size() + 1);
    return text;
}

RZ_Uint8 RZ_HED_HttpStatusToWspStatus(RZ_Uint32 status) {
    RZ_Uint32 hundreds = (status / 100) % 10;
    if (hundreds == 5) hundreds = 6;
    return static_cast<RZ_Uint8>(status % 100 + 16 * hundreds);
}
