#include "content_param_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ota_content_param.h"
#include "prov_content_type.h"

unsigned content_param_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The headers in a buffer of their own size, so that a read past them is
    // seen.
    std::vector<std::uint8_t> headers(data, data + size);
    const std::uint8_t* h = headers.empty() ? nullptr : headers.data();
    const auto n = static_cast<std::uint32_t>(headers.size());
    unsigned found = 0;
    for (const char* name : {"SEC", "MAC", "mac"}) {
        for (std::uint32_t capacity : {1u, 2u, 3u, 4u, 256u}) {
            std::vector<char> out(capacity, '\x7F');
            if (BrowserSett_GetContentParam(h, n, name, out.data(), capacity) == 1) {
                ++found;
                if (std::memchr(out.data(), 0, capacity) == nullptr) std::abort();
            } else if (out[0] != 0) {
                std::abort();
            }
        }
    }
    // The search beneath, for the two tokens and the input's own last byte,
    // and the readers at what it found.
    for (std::uint8_t token : {WSP_PARAM_SEC, WSP_PARAM_MAC, static_cast<std::uint8_t>(n ? headers[n - 1] : 0)}) {
        std::uint32_t position = 0xFFFFFFFF;
        const int kind = WspContentType_FindParam(h, n, token, &position);
        if (kind == 0) continue;
        if (position >= n) std::abort();
        WspContentType_ParamInteger(h, n, position);
        if (const char* text = WspContentType_ParamText(h, n, position)) {
            const auto* at = reinterpret_cast<const std::uint8_t*>(text);
            if (at < h || at >= h + n || !std::memchr(at, 0, static_cast<std::size_t>(h + n - at))) std::abort();
        }
    }
    return found;
}
