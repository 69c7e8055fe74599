#include "ota_settings_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "rz_ota_settings.h"

namespace {

// Reads each text to its terminator (an overrun is the sanitizer's finding)
// and checks the record's kind.
std::size_t Walk(const RZ_OtaSettings_Entry& entry) {
    if (entry.kind != RZ_OTA_ENTRY_ADDRESS && entry.kind != RZ_OTA_ENTRY_URL && entry.kind != RZ_OTA_ENTRY_NAME)
        std::abort();
    std::size_t length = 0;
    for (const char* text : {entry.smsCentre, entry.ussdCode, entry.dialString, entry.authName, entry.authSecret,
                             entry.accessPoint, entry.proxyAddress, entry.url, entry.name})
        if (text) length += std::strlen(text);
    return length;
}

}  // namespace

bool ota_settings_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The parser reads the document in place: a copy of exactly its size
    // lets the sanitizer see a read past its end.
    std::vector<std::uint8_t> document(data, data + size);
    RZ_OtaSettings result{};
    const bool ok = RZ_OtaSettings_Parse(document.empty() ? nullptr : document.data(),
                                         static_cast<RZ_Uint32>(document.size()), &result) != 0;
    if (result.count > RZ_OTA_MAX_ENTRIES) std::abort();
    RZ_Uint32 listed = 0;
    std::size_t length = 0;
    for (const RZ_OtaSettings_Node* node = result.head.next; node; node = node->next, ++listed)
        length += Walk(*node->entry);
    if (listed != result.count) std::abort();
    RZ_OtaSettings_Entry* entries = RZ_OtaSettings_ToArray(&result);
    if (entries) {
        std::size_t copied = 0;
        for (RZ_Uint32 i = 0; i < result.count; ++i) copied += Walk(entries[i]);
        // A UTF-8 name may only get shorter.
        if (copied > length) std::abort();
        RZ_OtaSettings_FreeArray(entries, result.count);
    }
    RZ_OtaSettings_FreeList(&result);
    return ok;
}
