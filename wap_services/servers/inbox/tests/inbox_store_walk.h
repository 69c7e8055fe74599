// What tests of the service inbox read back from its store: UCS-2 text as a
// std::u16string and the texts of the stored indications in list order.
// Called on the task that owns the store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inbox_lib.h"

namespace inbox_walk {

inline std::u16string Text16(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// At most 16 indications, from the head of the list on.
inline std::vector<std::u16string> StoredSiTexts() {
    std::vector<std::u16string> out;
    std::uint16_t index = INBOX_SI_END;
    if (InboxSi_HeadGet(&index) != INBOX_OK) return out;
    for (unsigned guard = 0; index != INBOX_SI_END && guard < 16; ++guard) {
        InboxSi* si = nullptr;
        if (InboxSi_Read(index, &si) != INBOX_OK || !si) break;
        out.push_back(Text16(si->text));
        index = si->next;
        InboxSi_Free(si);
    }
    return out;
}

}  // namespace inbox_walk
