/*
 * Reads and changes the write-protection bit in the flags of WAP setting sets and counts the sets
 * that have it. A change reads a set from the settings store, edits its flags byte and writes the
 * whole set back, while the count queries each index in turn. No state is kept here. The store
 * reaches the operations through a constant table, so the install function must run first.
 */
#include "scr_msgs.h"

#include "wapsett_store.h"

namespace {

constexpr std::uint8_t kProtected = WAPSETT_FLAG_PROTECTED;
constexpr std::uint8_t kFlagBits = 0x0F;

// Reads the set, changes its flags byte and writes it back.
int Rewrite(std::uint8_t type, std::uint8_t index, bool protect) {
    WapSettingSet* record = nullptr;
    const int status = WapSett_ReadSet(type, index, &record);
    if (status != 0 || !record) return status;
    std::uint8_t flags = record->flags & kFlagBits;
    // Protecting flags 0x35 keeps 0x05 and stores 0x07; unprotecting 0x07 stores 0x05.
    flags = protect ? (flags | kProtected) : (flags & ~kProtected);
    record->flags = flags;
    return WapSett_WriteSet(type, index, record);
}

constexpr WapSett_ProtectOps_t kProtectOps = {WapSett_IsProtected, WapSett_Protect, WapSett_Unprotect,
                                              WapSett_CountProtected};

}  // namespace

int WapSett_IsProtected(std::uint8_t type, std::uint8_t index, std::uint8_t* value) {
    WapSettingSet* record = nullptr;
    const int status = WapSett_ReadSet(type, index, &record);
    std::uint8_t result = 0;
    if (status == 0 && record) {
        const std::uint8_t flags = record->flags;
        // Flags of 0x12 have the bit set but count as unprotected, being 16 or more.
        if (flags < 16 && (flags & kProtected)) result = kProtected;
    }
    WapSett_Free(record);
    if (value) *value = result;
    return status;
}

int WapSett_Protect(std::uint8_t type, std::uint8_t index) { return Rewrite(type, index, true); }

int WapSett_Unprotect(std::uint8_t type, std::uint8_t index) { return Rewrite(type, index, false); }

int WapSett_CountProtected(std::uint8_t type, std::uint8_t* count) {
    std::uint8_t sets = 0;
    if (const std::uint8_t status = WapSett_GetSetCount(type, &sets)) return status;
    std::uint8_t n = 0;
    for (std::uint8_t index = 0; index < sets; ++index) {
        std::uint8_t value = 0;
        // A set that cannot be read is skipped and does not stop the count.
        if (WapSett_IsProtected(type, index, &value) == 0 && value == kProtected) ++n;
    }
    if (count) *count = n;
    return 0;
}

void WapSett_InstallProtectOps() { WapSett_SetProtectOps(&kProtectOps); }
