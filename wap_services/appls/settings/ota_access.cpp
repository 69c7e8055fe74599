/*
 * Puts the provisioning entries, the settings store and the application settings into the small
 * integers, flags and strings that the settings panel works with. The entry functions walk or test
 * a linked list that stays the caller's until OtaEntry_FreeList. The store functions address a set
 * by type, 0 for browsing and 1 for messaging, and by set number. Entries and default sets are
 * both written through OtaStore_WriteEntry, which takes no lock itself: the caller holds
 * OtaStore_Lock around a group of writes and calls OtaStore_Commit later.
 */
#include "ota_access.h"

#include <cstring>

#include "BrowserSettStore.h"
#include "prov_entries.h"
#include "wapsett_records.h"
#include "wapsett_store.h"

namespace {

constexpr std::uint8_t kStoredInSetZero = WAPSETT_FLAG_DEFINED | WAPSETT_FLAG_PROTECTED | WAPSETT_FLAG_PROVISIONED;
// The protection state of a read-only set.
constexpr std::uint8_t kProtected = 2;

const WapFullSet* SetOf(const ProvSettingsEntry* e) { return e ? e->set : nullptr; }
WapFullSet* SetOf(ProvSettingsEntry* e) { return e ? e->set : nullptr; }

bool InUse(std::uint8_t type, std::uint8_t set) {
    bool defined = false;
    // A query that fails counts as not in use.
    return WapSett_IsDefined(type, set, &defined) == WAPSETT_OK && defined;
}

}  // namespace

// ---- Entries ----

const ProvSettingsEntry* OtaEntry_Next(const ProvSettingsEntry* entry) { return entry ? entry->next : nullptr; }
ProvSettingsEntry* OtaEntry_Next(ProvSettingsEntry* entry) { return entry ? entry->next : nullptr; }
// 2 lies outside the two stored types, so a null entry fails the same `type > 1` tests that skip
// unknown entries.
std::uint32_t OtaEntry_Type(const ProvSettingsEntry* entry) { return entry ? entry->type : 2; }

const char* OtaEntry_Name(const ProvSettingsEntry* entry) {
    const WapFullSet* set = SetOf(entry);
    return set ? set->name : nullptr;
}

std::uint32_t OtaEntry_SecurityType(const ProvSettingsEntry* list) {
    return list && list->security ? list->security->type : PROV_SEC_NONE;
}

bool OtaEntry_IsValid(const ProvSettingsEntry* entry) {
    if (!entry) return false;
    if (entry->type == 0) return true;
    if (entry->type != 1) return false;
    const WapFullSet* set = SetOf(entry);
    // The connection security off and the GPRS login byte set, as the
    // server demands of a messaging set.
    return set && set->selector == WAPSETT_BEARER_GPRS && set->security == 0 && set->gprs[1] == 1;
}

bool OtaEntry_VerifyMac(ProvSettingsEntry* list, const std::uint8_t* key, std::uint16_t length) {
    if (!list || !list->security) return false;
    ProvSecurityInfo* s = list->security;
    if (!key) return ProvSecurity_VerifyMac(s) == PROV_MAC_MATCH;
    // The typed PIN is the key for this check only.
    std::uint8_t* ownKey = s->key;
    const std::uint16_t ownLength = s->keyLength;
    s->key = const_cast<std::uint8_t*>(key);
    s->keyLength = length;
    const int verdict = ProvSecurity_VerifyMac(s);
    s->key = ownKey;
    s->keyLength = ownLength;
    return verdict == PROV_MAC_MATCH;
}

void OtaEntry_CountTypes(const ProvSettingsEntry* list, std::uint8_t counts[2], std::uint8_t present[2]) {
    bool occurs[2] = {false, false};
    ProvSettings_CountTypes(list, occurs);
    counts[0] = counts[1] = 0;
    // Each count stops at 255 instead of wrapping: 256 entries of one type would otherwise read as
    // 0, and the panel would take the document for one with nothing to store.
    for (const ProvSettingsEntry* e = list; e; e = e->next)
        if (e->type <= 1 && counts[e->type] < 0xFF) ++counts[e->type];
    for (unsigned t = 0; t < 2; ++t) present[t] = occurs[t] ? 1 : 0;
}

bool OtaEntry_CheckTypes(ProvSettingsEntry* list, std::uint8_t* capacity) {
    std::uint8_t count = 0;
    const bool ok = ProvSettings_CheckTypes(list, &count);
    *capacity = count;
    return ok;
}

void OtaEntry_FreeList(ProvSettingsEntry* list) { ProvSettings_FreeList(list); }

// ---- The store ----

bool OtaStore_IsReadOnly(std::uint8_t type, std::uint8_t set) {
    const WapSett_ProtectOps_t* ops = WapSett_GetProtectOps();
    std::uint8_t value = 0;
    // Missing protection operations or a failed query read as not read-only.
    return ops && ops->isProtected && ops->isProtected(type, set, &value) == 0 && value == kProtected;
}

std::u16string OtaStore_Name(std::uint8_t type, std::uint8_t set) {
    std::u16string out;
    // Starts null, so a read that delivers no name ends as an empty string.
    std::uint16_t* name = nullptr;
    WapSett_GetNameUcs2(type, set, &name);
    for (const std::uint16_t* c = name; c && *c; ++c) out += static_cast<char16_t>(*c);
    WapSett_Free(name);
    return out;
}

bool OtaStore_AllInUse(std::uint8_t type, std::uint8_t capacity) {
    // Set 0 is not looked at. With a capacity of 1 the loop has no set to test and the answer is
    // true.
    for (std::uint8_t set = 1; set < capacity; ++set)
        if (!OtaStore_IsReadOnly(type, set) && !InUse(type, set)) return false;
    return true;
}

void OtaStore_DefinedSets(std::uint8_t set, std::uint8_t inUse[2]) {
    bool defined[2] = {false, false};
    ProvSettings_DefinedSets(set, defined);
    for (unsigned t = 0; t < 2; ++t) inUse[t] = defined[t] ? 1 : 0;
}

bool OtaStore_IsFree(std::uint8_t set) {
    std::uint8_t inUse[2];
    OtaStore_DefinedSets(set, inUse);
    return !inUse[0] && !inUse[1];
}

bool OtaStore_IsActive(std::uint8_t type, std::uint8_t set) {
    std::uint8_t active = 0;
    return WapSett_GetActiveSet(type, &active) == WAPSETT_OK && active == set;
}

bool OtaStore_Activate(std::uint8_t type, std::uint8_t set) { return WapSett_SetActiveSet(type, set) == WAPSETT_OK; }

bool OtaStore_IsFirstProvisioning(std::uint8_t capacity) {
    bool unprovisioned = false;
    // A failed query answers no, just as a provisioned set 0 does.
    if (!ProvSettings_IsUnprovisioned(0, &unprovisioned) || !unprovisioned) return false;
    for (std::uint8_t type = 0; type < 2; ++type)
        for (std::uint8_t set = 1; set < capacity; ++set)
            if (InUse(type, set)) return false;
    return true;
}

void OtaStore_WriteEntry(ProvSettingsEntry* entry, std::uint8_t target) {
    WapFullSet* set = SetOf(entry);
    if (!set || entry->type > 1) return;
    const auto type = static_cast<std::uint8_t>(entry->type);
    // The flags are added to the entry's own set in memory before the write, so the entry keeps
    // them afterwards.
    if (target == 0) set->flags |= kStoredInSetZero;
    WapSett_WriteFullSet(type, target, set);
    if (entry->applicationSettings)
        AppSett_Write(entry->applicationSettings, type, target);
}

void OtaStore_WriteDefault(std::uint8_t type, std::uint8_t target, const char* name) {
    // The entry merely carries the empty set to OtaStore_WriteEntry, so a default written to set 0
    // gets the set 0 flags as well. It belongs to this function and is freed here.
    ProvSettingsEntry* entry = ProvSettings_NewEntry(type, name);
    if (!entry) return;
    OtaStore_WriteEntry(entry, target);
    ProvSettings_FreeEntry(entry);
}

bool OtaStore_Lock() { return WapSett_Lock() == 1; }
void OtaStore_Unlock() { WapSett_Unlock(); }
void OtaStore_Commit() { WapSett_Commit(); }
