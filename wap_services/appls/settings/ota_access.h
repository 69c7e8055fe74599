// What the provisioning settings panel reads and writes of the provisioned
// entries, the WAP settings store and the application settings records, in
// the panel's terms. UI task only.
#pragma once

#include <cstdint>
#include <string>

struct ProvSettingsEntry;

// ---- Entries ----

const ProvSettingsEntry* OtaEntry_Next(const ProvSettingsEntry* entry);
ProvSettingsEntry* OtaEntry_Next(ProvSettingsEntry* entry);
std::uint32_t OtaEntry_Type(const ProvSettingsEntry* entry);
// The entry's set name (8-bit), or null.
const char* OtaEntry_Name(const ProvSettingsEntry* entry);
// The security type of the document (of its first entry); 2 without one.
std::uint32_t OtaEntry_SecurityType(const ProvSettingsEntry* list);
// Browsing entries always; messaging entries only over GPRS with
// connection security off and the GPRS login byte 1.
bool OtaEntry_IsValid(const ProvSettingsEntry* entry);
// The document's MAC against its HMAC under `key` (the entry's own key
// when null). The key stays the caller's: nothing keeps it.
bool OtaEntry_VerifyMac(ProvSettingsEntry* list, const std::uint8_t* key, std::uint16_t length);
// Entries of types 0 and 1, and which of them occur.
void OtaEntry_CountTypes(const ProvSettingsEntry* list, std::uint8_t counts[2], std::uint8_t present[2]);
// Whether the types of the entries may be changed now (browsing settings
// not while access is limited and locked), with the set count.
bool OtaEntry_CheckTypes(ProvSettingsEntry* list, std::uint8_t* capacity);
void OtaEntry_FreeList(ProvSettingsEntry* list);

// ---- The store ----

bool OtaStore_IsReadOnly(std::uint8_t type, std::uint8_t set);
// The set's stored name (empty when it has none or cannot be read).
std::u16string OtaStore_Name(std::uint8_t type, std::uint8_t set);
// Every set from 1 of the type is in use or read-only.
bool OtaStore_AllInUse(std::uint8_t type, std::uint8_t capacity);
// The sets of both types at `set`, read-only ones left out, are not in use.
bool OtaStore_IsFree(std::uint8_t set);
// For each type whose set is not read-only: its in-use bit.
void OtaStore_DefinedSets(std::uint8_t set, std::uint8_t inUse[2]);
bool OtaStore_IsActive(std::uint8_t type, std::uint8_t set);
// Makes the set the type's active set: true when done.
bool OtaStore_Activate(std::uint8_t type, std::uint8_t set);
// Set 0 of neither type is provisioned and no set of either type from 1 up
// is in use.
bool OtaStore_IsFirstProvisioning(std::uint8_t capacity);
// Stores the entry (its set and application settings) as set `target` of
// its type; set 0 is marked in use, read-only and provisioned.
void OtaStore_WriteEntry(ProvSettingsEntry* entry, std::uint8_t target);
// Stores the type's empty set named `name` as set `target`.
void OtaStore_WriteDefault(std::uint8_t type, std::uint8_t target, const char* name);
bool OtaStore_Lock();
void OtaStore_Unlock();
void OtaStore_Commit();
