// libFuzzer target: URLs from page content. The input is a base and a URL
// (split at the first byte 0x01): both are parsed, resolved against each
// other, made relative, checked for access and unescaped; results must be
// consistent.
#include <cstdlib>

#include "browser_fuzz_support.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 4096) return 0;
    std::size_t split = 0;
    while (split < size && data[split] != 0x01) ++split;
    const std::u16string base = browser_fuzz::Units(data, split);
    const std::u16string url = split < size ? browser_fuzz::Units(data + split + 1, size - split - 1) : u"";
    using browser_fuzz::P;

    RZ_Url_Parts parts;
    if (RZ_Url_Parse(P(url), &parts)) {
        const RZ_Ucs2* pairs[][2] = {{parts.schemeStart, parts.schemeEnd}, {parts.authorityStart, parts.authorityEnd},
                                     {parts.hostStart, parts.hostEnd},     {parts.portStart, parts.portEnd},
                                     {parts.pathStart, parts.pathEnd},     {parts.queryStart, parts.queryEnd},
                                     {parts.fragmentStart, parts.fragmentEnd}, {parts.opaqueStart, parts.opaqueEnd}};
        for (const auto& p : pairs)
            if (p[0] && (p[1] < p[0] || p[0] < P(url) || p[1] > P(url) + url.size())) std::abort();
    }

    RZ_Ucs2* out = nullptr;
    const RZ_Status_t resolved = RZ_Url_ResolveRelative(P(base), P(url), &out);
    if ((resolved == RZ_STAT_SUCCESS) != (out != nullptr)) std::abort();
    // Against a base with scheme and authority a resolved URL parses again
    // (without them, dot segments may leave a first segment with a colon or
    // a path that starts with "//").
    RZ_Url_Parts baseParts;
    const bool hierarchical =
        RZ_Url_Parse(P(base), &baseParts) && baseParts.schemeStart && baseParts.authorityStart;
    if (out && hierarchical && !RZ_Url_ParseOnly(out)) std::abort();
    RZ_Str_Delete(out);

    out = nullptr;
    const RZ_Status_t relative = RZ_Url_MakeRelative(P(base), P(url), &out);
    if ((relative == RZ_STAT_SUCCESS) != (out != nullptr)) std::abort();
    RZ_Str_Delete(out);

    RZ_Uint32 dots = 0;
    RZ_Url_IsAccessAllowed(P(base), nullptr, P(url), &dots);

    const RZ_Uint32 length = RZ_Url_GetUnescapedLength(P(url));
    RZ_Ucs2* plain = RZ_Str_New(length);
    if (plain) {
        RZ_Url_Unescape(P(url), plain);
        if (RZ_Str_StrlenWide(plain) > length) std::abort();
        RZ_Str_Delete(plain);
    }
    RZ_Ucs2* escaped = RZ_Str_New(RZ_Url_GetEscapedLength(P(url)));
    if (escaped) {
        RZ_Url_Escape(P(url), escaped);
        RZ_Str_Delete(escaped);
    }
    return 0;
}
