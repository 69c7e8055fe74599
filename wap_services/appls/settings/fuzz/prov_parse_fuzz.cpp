#include "prov_parse_fuzz.h"

#include <cstdlib>
#include <vector>

#include "browser_fuzz_support.h"
#include "prov_entries.h"
#include "prov_parser.h"

int prov_parse_fuzz_one(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    // The bytes in a block of their own size, so that a read past them is
    // seen.
    std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint32_t before = browser_fuzz::LiveBlocks();
    ProvConnDoc* doc = WapParser_Parse(bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (doc) {
        ProvSettingsEntry* list = nullptr;
        ProvSettings_FromDocument(doc, &list);
        ProvSettings_ShareName(list);
        ProvSettings_FreeList(list);
        WapParser_FreeDoc(doc);
    }
    if (browser_fuzz::LiveBlocks() != before) std::abort();
    return doc ? 1 : 0;
}
