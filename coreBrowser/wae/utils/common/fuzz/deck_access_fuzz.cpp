// libFuzzer target: the access check and the meta scan of a loaded deck.
// The input holds the deck's URL, the previous page's URL and the access
// element's domain and path, then meta attribute values (split at bytes
// 0x01; an empty domain or path is left out); the result must be one of the
// check's answers and every string read must be given back.
#include <cstdlib>
#include <string>
#include <vector>

#include "browser_fuzz_support.h"
#include "rzx_wml_access.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 2048) return 0;
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0x01) {
            fields.emplace_back();
        } else {
            fields.back() += static_cast<char>(data[i] ? data[i] : ' ');
        }
    }
    fields.resize(std::max<std::size_t>(fields.size(), 4));
    const std::u16string deck = browser_fuzz::Units(reinterpret_cast<const std::uint8_t*>(fields[0].data()),
                                                    fields[0].size());

    RZ_Wml_Context_t context;
    context.decoder.hasHead = true;
    context.hasPrevious = !fields[1].empty();
    context.previousUrl = fields[1];
    RZ_Wml_Node_t access{RZ_WML_TOKEN_ACCESS, {}, {}};
    if (!fields[2].empty()) access.attributes.push_back({RZ_WML_ATTR_DOMAIN, fields[2]});
    if (!fields[3].empty()) access.attributes.push_back({RZ_WML_ATTR_PATH, fields[3]});
    context.decoder.head.children.push_back(access);
    constexpr RZ_Uint8 kMetaAttributes[] = {RZ_WML_ATTR_HTTP_EQUIV, RZ_WML_ATTR_NAME, RZ_WML_ATTR_CONTENT,
                                            RZ_WML_ATTR_SCHEME};
    for (std::size_t i = 4; i < fields.size(); i += 4) {
        RZ_Wml_Node_t meta{RZ_WML_TOKEN_META, {}, {}};
        for (std::size_t k = 0; k < 4 && i + k < fields.size(); ++k)
            if (!fields[i + k].empty()) meta.attributes.push_back({kMetaAttributes[k], fields[i + k]});
        context.decoder.head.children.push_back(meta);
    }

    const std::uint32_t before = browser_fuzz::LiveBlocks();
    const RZ_Status_t status = RZ_Wml_CheckDeckAccess(&context, browser_fuzz::P(deck));
    if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE && status != RZ_STAT_OUT_OF_MEMORY &&
        status != RZ_STAT_BAD_URL)
        std::abort();
    if (RZ_Wml_ScanDeckMeta(&context) != RZ_STAT_SUCCESS) std::abort();
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return 0;
}
