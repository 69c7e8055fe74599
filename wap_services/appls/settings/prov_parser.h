// The provisioning document parser: a WBXML connectivity document (public
// identifier 0x0B, content type "application/vnd.wap.connectivity-wbxml")
// read through the tiny DOM into a tree of plain records. Logical proxies
// with their physical proxies, ports and authentication, network access
// points, bootstrap and vendor configuration, the client identity,
// applications and access rules are kept with every parameter understood;
// unknown parameters and characteristics are traced and skipped. A
// characteristic that lacks a mandatory parameter, exceeds a field limit or
// carries a coded parameter without a value rejects the whole document.
//
// Records and list nodes are phone memory blocks, zero-filled; strings are
// zero-terminated UCS-2 on the browser heap, owned by the record or list
// that holds them (null when absent). Enumerations are 32-bit, flags 8-bit
// 0 or 1. A list entry holding an enumeration points at a 32-bit cell of its
// own.
#pragma once

#include <cstdint>

#include "rz_status.h"
#include "rz_types.h"
#include "wapsett_records.h"

struct ProvListNode {
    ProvListNode* next;
    void* payload;
};

// Appended at the tail; head is null exactly when numElements is 0.
struct ProvList {
    ProvListNode* head;
    ProvListNode* tail;
    void* spare;
    std::uint16_t numElements;
};

struct ProvPort {
    RZ_Ucs2* portNbr;  // mandatory
    ProvList service;  // of enumerations
};

struct ProvPxAuthInfo {
    std::uint32_t pxAuthType;  // mandatory
    RZ_Ucs2* pxAuthId;
    RZ_Ucs2* pxAuthPw;
};

struct ProvPxPhysical {
    RZ_Ucs2* physicalProxyId;  // mandatory
    ProvList domain;           // of strings, at most 4
    RZ_Ucs2* pxAddr;           // mandatory, at most 100 characters
    RZ_Ucs2* wspVersion;
    ProvList toNapId;  // of strings
    ProvList port;     // of ProvPort
    std::uint8_t pushEnabled;
    std::uint8_t pullEnabled;
    std::uint32_t pxAddrType;  // 1 when absent
};

struct ProvPxLogical {
    RZ_Ucs2* proxyId;  // mandatory
    RZ_Ucs2* proxyProviderId;
    RZ_Ucs2* proxyPw;
    RZ_Ucs2* name;    // mandatory, at most 20 characters
    ProvList domain;  // of strings, at most 4
    std::uint8_t master;
    std::uint8_t trust;
    std::uint8_t pushEnabled;
    std::uint8_t pullEnabled;
    RZ_Ucs2* wspVersion;
    RZ_Ucs2* startPage;  // passes the URL check
    RZ_Ucs2* basAuthId;
    RZ_Ucs2* basAuthPw;
    ProvList pxAuthInfo;  // of ProvPxAuthInfo
    ProvList port;        // of ProvPort
    ProvList pxPhysical;  // of ProvPxPhysical
    std::uint32_t ppgAuthType;  // 0 when absent
};

struct ProvNapAuthInfo {
    std::uint32_t authType;  // mandatory
    RZ_Ucs2* authName;       // at most 32 characters
    RZ_Ucs2* authSecret;     // at most 20 characters
};

struct ProvValidity {
    RZ_Ucs2* country;
    RZ_Ucs2* network;
    RZ_Ucs2* sid;
    RZ_Ucs2* soc;
    RZ_Ucs2* validUntil;
};

struct ProvNapDef {
    RZ_Ucs2* napId;       // mandatory
    RZ_Ucs2* name;        // mandatory, at most 20 characters
    RZ_Ucs2* napAddress;  // mandatory; at most 20 characters for E.164, 100 for an APN
    RZ_Ucs2* localAddr;
    std::uint8_t internet;
    ProvList bearer;  // of enumerations
    std::uint32_t napAddrType;    // 3 when absent
    std::uint32_t callType;       // 0 when absent
    std::uint32_t localAddrType;  // 2 when absent
    ProvList napAuthInfo;  // of ProvNapAuthInfo
    ProvList validity;     // of ProvValidity
    std::uint32_t linkSpeed;  // 0 when absent
};

struct ProvBootstrap {
    RZ_Ucs2* name;
    ProvList network;  // of strings
    RZ_Ucs2* country;
    ProvList proxyId;  // of strings
    RZ_Ucs2* provUrl;
    RZ_Ucs2* contextAllow;
};

struct ProvVendorConfig {
    RZ_Ucs2* name;  // mandatory
};

struct ProvAppAddr {
    std::uint32_t addrType;  // 0 when absent
    RZ_Ucs2* addr;           // mandatory; passes the URL check when addrType is absent
    ProvList port;           // of ProvPort
};

// ProvAppAuth (APPAUTH) and ProvResource (RESOURCE) are the records the
// application settings keep (wapsett_records.h): of an AAUTHTYPE sequence
// they hold the first entry (1 HTTP-BASIC, 2 HTTP-DIGEST, 3 BASIC, 4 DIGEST,
// 5 other).

struct ProvApplication {
    std::uint32_t appId;  // mandatory, non-zero: 1 w0/w2, 2 w4, 3 w5
    RZ_Ucs2* providerId;
    RZ_Ucs2* aAccept;
    RZ_Ucs2* name;
    RZ_Ucs2* aProtocol;
    ProvList toProxy;  // of strings
    ProvList toNapId;  // of strings
    ProvList addr;     // of strings
    ProvList appAddr;  // of ProvAppAddr
    ProvList appAuth;  // of ProvAppAuth
    ProvList resource;  // of ProvResource
};

struct ProvAccessRule {
    RZ_Ucs2* rule;
    ProvList appId;    // of enumerations
    ProvList portNbr;  // of strings
    ProvList domain;   // of strings
    ProvList toNapId;  // of strings
    ProvList toProxy;  // of strings
};

struct ProvAccess {
    ProvList rules;  // of ProvAccessRule
};

// The parsed document; a list of a kind that did not occur is null.
struct ProvConnDoc {
    ProvList* pxLogical;
    ProvList* napDef;
    ProvList* bootstrap;
    RZ_Ucs2* clientIdentity;
    ProvList* vendorConfig;
    ProvList* application;
    ProvList* access;
};

// Statuses of the document parse besides those of the DOM.
constexpr RZ_Status_t PROV_PARSE_SUCCESS = 1;
constexpr RZ_Status_t PROV_PARSE_REJECTED = 0;
constexpr RZ_Status_t PROV_PARSE_NO_MEMORY = 10;

// The document of `length` bytes (the caller keeps them), or null when it
// was rejected or memory ran out.
ProvConnDoc* WapParser_Parse(const std::uint8_t* buffer, std::uint32_t length);
// The same with the status (1 success, 0 rejected, 10 out of memory, or a
// status of the DOM); the document only on success.
RZ_Status_t WapParser_ParseDoc(const std::uint8_t* buffer, std::uint32_t length, ProvConnDoc** doc);
// Frees the document with every list, record, entry and string (null
// accepted).
void WapParser_FreeDoc(ProvConnDoc* doc);
// True when the UCS-2 text (null: false) is exactly the ASCII text.
bool WapParser_TextIs(const RZ_Ucs2* s, const char* text);

ProvAppAuth* WapParser_AppAuthNew();
void WapParser_AppAuthFree(ProvAppAuth* record);
ProvResource* WapParser_ResourceNew();
// Frees the resource and clears the caller's pointer.
void WapParser_ResourceFree(ProvResource** record);

// The list's entries in order (for the readers of the document).
inline void* ProvList_At(const ProvList* list, unsigned index) {
    for (const ProvListNode* n = list ? list->head : nullptr; n; n = n->next)
        if (index-- == 0) return n->payload;
    return nullptr;
}
inline unsigned ProvList_Count(const ProvList* list) { return list ? list->numElements : 0u; }
