// Provisioned settings entries: a parsed provisioning document turned into
// one full setting set per settings type with its application settings, the
// security record that travels with them until the document's MAC is
// checked and the sets are stored, the field length and URL checks of the
// parser, and small functions over the entries and the stored sets.
//
// Plain functions on the caller's task; the entry list owns every block it
// points at (phone memory blocks).
#pragma once

#include <cstdint>

#include "rz_types.h"
#include "wapsett_records.h"

struct ProvConnDoc;
struct WapFullSet;

// The field length limits (characters) by kind.
enum ProvLengthKind : int {
    PROV_LENGTH_URL = 0,            // 100
    PROV_LENGTH_PROXY_ADDRESS = 1,  // 100
    PROV_LENGTH_AUTH_NAME = 2,      // 32
    PROV_LENGTH_AUTH_SECRET = 3,    // 20
    PROV_LENGTH_E164_ADDRESS = 4,   // 20
    PROV_LENGTH_APN_ADDRESS = 5,    // 100
    PROV_LENGTH_NAME = 6,           // 20
};

// Security types of a received document.
constexpr std::uint32_t PROV_SEC_NETWORK_PIN = 0;
constexpr std::uint32_t PROV_SEC_USER_PIN = 1;
constexpr std::uint32_t PROV_SEC_NONE = 2;  // any other value: unauthenticated

constexpr std::uint32_t PROV_MAC_BYTES = 20;

struct ProvSecurityInfo {
    std::uint32_t type;         // PROV_SEC_*
    std::uint8_t* mac;          // 20 bytes, or null
    std::uint16_t keyLength;    // bytes of the key
    std::uint8_t* key;          // the HMAC key, or null
    std::uint8_t* document;     // a copy of the received document, or null
    std::uint32_t documentLength;
};

struct ProvSettingsEntry {
    std::uint32_t type;  // settings type: 0 browsing, 1 messaging
    ProvSecurityInfo* security;
    WapFullSet* set;  // its 8-bit strings owned by the entry
    ProvAppSettings* applicationSettings;  // or null
    ProvSettingsEntry* next;
};

// ProvSecurity_VerifyMac's answers.
constexpr int PROV_MAC_MISMATCH = 0;  // differs, or MAC, key or document missing
constexpr int PROV_MAC_MATCH = 1;
constexpr int PROV_MAC_BAD_ARGUMENTS = 2;
constexpr int PROV_MAC_FAILED = 3;

bool ProvSettings_CheckLength(int kind, std::uint32_t length);
// Parses as a URL and has at most 100 characters.
bool ProvSettings_CheckUrl(const RZ_Ucs2* url);

// The entry list of the document into `list` (null when nothing converted):
// 1 when it holds an entry, else 0.
int ProvSettings_FromDocument(const ProvConnDoc* doc, ProvSettingsEntry** list);
// A new entry of type 0 or 1 (else null) with an empty security record and
// the type's empty full set carrying `name` (8-bit, may be null).
ProvSettingsEntry* ProvSettings_NewEntry(std::uint32_t type, const char* name);
void ProvSettings_FreeEntry(ProvSettingsEntry* entry);
void ProvSettings_FreeList(ProvSettingsEntry* list);
// Every entry of another type than the first named browsing entry (or the
// first entry) and every entry without a name gets a copy of its name.
void ProvSettings_ShareName(ProvSettingsEntry* list);
// Per entry: the security type; the MAC from its 40 hexadecimal digits when
// the text (a std::malloc block, taken over and freed) has 40 or 41
// characters; a copy of the document.
void ProvSettings_SetSecurity(std::uint32_t type, char* macText, const std::uint8_t* document,
                              std::uint32_t length, ProvSettingsEntry* list);
// A copy of the HMAC key with every entry.
void ProvSettings_SetKey(ProvSettingsEntry* list, const std::uint8_t* key, std::uint16_t length);
int ProvSecurity_VerifyMac(const ProvSecurityInfo* security);

// False when an entry's type is unknown to the store or, for a browsing
// entry, settings access is limited and not unlocked; `setCount` gets the
// set count of the last type checked.
bool ProvSettings_CheckTypes(const ProvSettingsEntry* list, std::uint8_t* setCount);
// Entries of types 0 and 1; `present[t]` set when type t occurs.
unsigned ProvSettings_CountTypes(const ProvSettingsEntry* list, bool present[2]);
// `unprovisioned` true when set `set` of neither type is marked provisioned;
// false when a set cannot be read.
bool ProvSettings_IsUnprovisioned(std::uint8_t set, bool* unprovisioned);
// For each type whose set `set` is not write-protected, defined[t] := its
// defined bit; true when both types were checked.
bool ProvSettings_DefinedSets(std::uint8_t set, bool defined[2]);
// out[t] := 1 where a[t] < b[t]; the number of such types.
unsigned ProvSettings_CompareCounts(const std::uint32_t a[2], const std::uint32_t b[2], std::uint32_t out[2]);
// The default set name of the type as a new UCS-2 block (null when out of
// memory or the type is unknown).
RZ_Ucs2* ProvSettings_DefaultName(std::uint32_t type);
