// Browser connection settings sent over the air: a WBXML document of
// characteristics (ADDRESS, URL or MMS URL, NAME) and their parameters,
// parsed into a list of records that point into the document, and turned
// into an array of self-contained records.
#pragma once

#include "rz_types.h"

// Entry kinds (the record's first byte).
constexpr RZ_Uint8 RZ_OTA_ENTRY_ADDRESS = 6;
constexpr RZ_Uint8 RZ_OTA_ENTRY_URL = 7;
constexpr RZ_Uint8 RZ_OTA_ENTRY_NAME = 8;

// At most this many characteristics of a known type in one document.
constexpr RZ_Uint32 RZ_OTA_MAX_ENTRIES = 15;
// Nesting of lists and characteristics must stay below this depth.
constexpr RZ_Uint8 RZ_OTA_MAX_DEPTH = 6;

// One characteristic, zero-filled when created. An address uses the first
// fields up to `proxyAddress`, a URL entry `url`, a name entry `name`. In a
// parse result the texts point into the document (zero-terminated there);
// in a converted array each text is a copy of its own on the browser heap.
struct RZ_OtaSettings_Entry {
    RZ_Uint8 kind;
    RZ_Uint8 bearer;
    RZ_Uint8 callType;
    RZ_Uint8 callSpeed;
    RZ_Uint8 authType;
    RZ_Uint8 proxyType;
    RZ_Uint8 loginType;
    RZ_Uint16 port;
    const char* smsCentre;
    const char* ussdCode;
    const char* dialString;
    const char* authName;
    const char* authSecret;
    const char* accessPoint;
    const char* proxyAddress;
    const char* url;
    const char* name;
};

struct RZ_OtaSettings_Node {
    RZ_OtaSettings_Node* next;
    RZ_OtaSettings_Entry* entry;
};

struct RZ_OtaSettings {
    const RZ_Uint8* document;  // not owned; must outlive the result
    RZ_Uint32 length;
    RZ_OtaSettings_Node head;  // empty; the entries follow it
    RZ_OtaSettings_Node* tail;
    RZ_Uint32 count;
    RZ_Uint8 mms;      // the URL entry was an MMS URL
    RZ_Uint8 depth;
    RZ_Uint8 charset;  // 4 ISO-8859-1, or 106 UTF-8 when the document says so
};

// Parses the document into `result` (whose earlier entries, if any, must
// have been freed); 1 on success. Entries appended before a failure stay in
// the list: free them with RZ_OtaSettings_FreeList in either case.
RZ_Uint8 RZ_OtaSettings_Parse(const RZ_Uint8* document, RZ_Uint32 length, RZ_OtaSettings* result);
// A new array of `result->count` records with copies of every text (a UTF-8
// document's name converted to ISO-8859-1); none when there are no entries
// or memory runs out. Free it with RZ_OtaSettings_FreeArray.
RZ_OtaSettings_Entry* RZ_OtaSettings_ToArray(const RZ_OtaSettings* result);
void RZ_OtaSettings_FreeArray(RZ_OtaSettings_Entry* entries, RZ_Uint32 count);
// Frees the entry records and list nodes; the list is empty afterwards.
void RZ_OtaSettings_FreeList(RZ_OtaSettings* result);

// A new copy of a zero-terminated 8-bit text on the browser heap, the
// second converted from UTF-8 to ISO-8859-1; none for no text.
char* RZ_Wae_StrDup(const char* text);
char* RZ_Wae_StrDupUtf8ToLatin1(const char* text);
