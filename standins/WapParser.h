// Stand-in for the provisioning document parser and the provisioned settings
// entries until the WAP settings issue builds them: a parse that accepts any
// non-empty document (or fails as the test sets), a conversion into the
// pending provisioning record (a one-entry list, or none as the test sets),
// and the security information stored with that record. Every call is
// recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The parsed document: here only a copy of its bytes.
struct ProvConnDoc {
    std::uint8_t* bytes;
    std::uint32_t length;
};

// The security record of a pending provisioning record.
struct ProvSecurityInfo {
    std::uint32_t type;       // 0 network PIN, 1 user PIN, other: unauthenticated
    char* mac;                // the MAC as received (text), or null
    std::uint16_t keyLength;  // the HMAC key's bytes
    std::uint8_t* key;        // or null
    std::uint8_t* document;   // a copy of the received document, or null
    std::uint32_t documentLength;
};

// One element of the pending provisioning record.
struct ProvSettingsEntry {
    std::uint32_t type;  // settings type: 0 browsing, 1 messaging
    ProvSecurityInfo* security;
    void* set;
    void* applicationSettings;
    ProvSettingsEntry* next;
};

// The document, or null when it was rejected.
ProvConnDoc* WapParser_Parse(const std::uint8_t* data, std::uint32_t length);
void WapParser_FreeDoc(ProvConnDoc* doc);
// The pending record of the document into `list`: 1 when accepted (the list
// is the caller's), else 0 and no list.
int ProvSettings_FromDocument(const ProvConnDoc* doc, ProvSettingsEntry** list);
// Stores the security type, the MAC text (taken over) and a copy of the
// document with every entry.
void ProvSettings_SetSecurity(std::uint32_t type, char* mac, const std::uint8_t* document, std::uint32_t length,
                              ProvSettingsEntry* list);
// Stores a copy of the HMAC key with every entry.
void ProvSettings_SetKey(ProvSettingsEntry* list, const std::uint8_t* key, std::uint16_t length);
// Discards a pending record (null accepted).
void ProvSettings_FreeList(ProvSettingsEntry* list);

// ---- Test hooks ----

void WapParser_SetResultsForTest(bool parses, bool converts);
// Documents parsed, in order (their bytes).
std::vector<std::string>& WapParser_Parsed();
// Pending records alive now.
int ProvSettings_LiveLists();
void WapParser_ResetForTest();
