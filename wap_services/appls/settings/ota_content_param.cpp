/*
 * Finds a security parameter in the encoded content type and hands it back as text. The name is
 * turned into its code, the search gives the parameter's position and kind, and the kind decides
 * whether an integer is printed or a text copied. `out` is emptied first, so the early returns
 * leave it valid.
 */
#include "ota_content_param.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "prov_content_type.h"

namespace {

// The WSP well-known parameter codes of the names.
struct ParamName {
    const char* name;
    std::uint8_t code;
};
constexpr ParamName kParams[] = {{"SEC", 0x11}, {"MAC", 0x12}};

void Copy(const char* text, std::size_t n, char* out, std::uint32_t size) {
    // `size` is at least 1 here, so size - 1 cannot wrap. With size 4 and the text "12345", n
    // becomes 3 and out[3] takes the terminator.
    if (n > size - 1) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

}  // namespace

int BrowserSett_GetContentParam(const std::uint8_t* headers, std::uint32_t length, const char* name, char* out,
                                std::uint32_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!name) return 0;
    std::uint8_t code = 0;
    for (const ParamName& p : kParams)
        if (strcasecmp(name, p.name) == 0) code = p.code;
    if (code == 0) return 0;
    std::uint32_t position = 0;
    // The codes are searched with the high bit set: 0x11 as 0x91, 0x12 as 0x92.
    const int kind = WspContentType_FindParam(headers, length, static_cast<std::uint8_t>(code | 0x80), &position);
    if (kind == 1) {
        char text[24];
        const int n = std::snprintf(text, sizeof text, "%ld",
                                    static_cast<long>(WspContentType_ParamInteger(headers, length, position)));
        Copy(text, n > 0 ? static_cast<std::size_t>(n) : 0, out, size);
        return 1;
    }
    if (kind == 2) {
        const char* text = WspContentType_ParamText(headers, length, position);
        if (!text) {
            SimDebugOutput("WAP settings: content type dropped: parameter text not terminated");
            return 0;
        }
        Copy(text, std::strlen(text), out, size);
        return 1;
    }
    return 0;
}
