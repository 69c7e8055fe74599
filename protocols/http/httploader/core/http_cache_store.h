// The HTTP cache's stored responses and their freshness.
//
// One persistent-storage entry of type 0 per cached resource, keyed by its
// URL; its data area (little-endian):
//    0 u32 last-use time      4 u8 complete      5 u32 body length
//    9 u32 URL offset (23)   13 u32 headers offset  17 u32 body offset
//   21 u16 method code
//   23 u32 L + URL with its NUL (L bytes)
//   27 + L: u32 H + the serialized header block
//   31 + L + H: body chunks, each a u32 length and its bytes.
// A header update writes the merged block behind the last chunk the first
// time and in place afterwards.
//
// Stored entries come from earlier runs: every offset and length read back
// is checked against the data area by the storage layer; an entry that does
// not read back is reported as failed (and corrupt ones are deleted).
#pragma once

#include <cstdint>

#include "http_header_fields.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_ps.h"

inline constexpr std::uint16_t HTTP_CACHE_ENTRY_TYPE = 0;
inline constexpr std::uint32_t HTTP_CACHE_URL_OFFSET = 23;
inline constexpr std::uint32_t HTTP_CACHE_METHOD_OFFSET = 21;

// ---- Storage ----

struct HTTP_Cache_Storage {
    HTTP_PS_Stream* stream;  // open while useCount > 0
    std::uint16_t useCount;
    char* key;
};

// The six fields at offsets 0 to 20.
struct HTTP_Cache_EntryInfo {
    std::int32_t lastUse;
    std::uint8_t complete;
    std::uint32_t bodyLength;
    std::uint32_t urlOffset;
    std::uint32_t headersOffset;
    std::uint32_t bodyOffset;
};

HTTP_Cache_Storage* HTTP_Cache_Storage_New(const char* key);
void HTTP_Cache_Storage_Delete(HTTP_Cache_Storage* storage);
// Opens the stream for writing on the first use (creating the entry). A
// corrupt entry is deleted; with retry 1 the open is tried once more.
std::uint32_t HTTP_Cache_Storage_BeginUse(HTTP_Cache_Storage* storage, std::uint8_t retry);
std::uint32_t HTTP_Cache_Storage_EndUse(HTTP_Cache_Storage* storage);
std::uint32_t HTTP_Cache_Storage_StorageCreate(const char* key, const char* url, std::uint16_t method,
                                               HTTP_Headers* headers);
std::uint32_t HTTP_Cache_Storage_StorageDestroy(const char* key);
bool HTTP_Cache_Storage_Exists(const char* key);
std::uint32_t SerializeEntryInfo(HTTP_PS_Stream* stream, std::int32_t time, std::uint8_t complete,
                                 std::uint32_t bodyLength);
std::uint32_t HTTP_Cache_Storage_DeserializeEntryInfo(HTTP_PS_Stream* stream, HTTP_Cache_EntryInfo* info);
// Moves to a data-area offset (clamped to the area); the end counts as success.
std::uint32_t HTTP_Cache_Storage_SetStreamOffset(HTTP_PS_Stream* stream, std::uint32_t offset);
std::uint32_t HTTP_Cache_Storage_RetrieveUrl(HTTP_Cache_Storage* storage, std::uint32_t offset, char** url);
std::uint32_t HTTP_Cache_Storage_RetrieveMethod(HTTP_Cache_Storage* storage, std::uint16_t* method);
std::uint32_t HTTP_Cache_Storage_RetrieveHeadersBuffer(HTTP_Cache_Storage* storage, std::uint32_t offset,
                                                       HTTP_Buffer** buffer);
std::uint32_t HTTP_Cache_Storage_RetrieveHeaders(HTTP_Cache_Storage* storage, std::uint32_t offset,
                                                 HTTP_Headers** headers);
std::uint32_t HTTP_Cache_Storage_RetrieveChunk(HTTP_Cache_Storage* storage, std::uint32_t offset,
                                               HTTP_Buffer** chunk);
std::uint32_t HTTP_Cache_Storage_AppendChunk(HTTP_Cache_Storage* storage, const HTTP_Buffer* chunk);
std::uint32_t HTTP_Cache_Storage_UpdateHeaders(HTTP_Cache_Storage* storage, std::uint32_t offset, bool inPlace,
                                               HTTP_Headers* headers);

// ---- Entries ----

struct HTTP_Cache_Cursor {
    const void* owner;  // the transaction
    std::uint8_t kind;  // 1 writer, 0 reader
    HTTP_Cache_Storage* storage;
    std::uint32_t bodyRead;
    std::uint32_t prefixRead;
    std::uint32_t bodyOffset;
};

struct HTTP_Cache_Entry {
    HTTP_Cache_Storage* storage;
    HTTP_List* cursors;
    std::uint32_t keyHash;
    const void* writer;
    std::int32_t lastUse;
    std::uint8_t complete;
    std::uint32_t bodyLength;
    std::uint32_t urlOffset;
    std::uint32_t headersOffset;
    std::uint32_t bodyOffset;
};

std::uint32_t HTTP_Cache_Entry_Create(const void* trans, const char* url, std::uint16_t method, HTTP_Headers* headers,
                                      HTTP_Cache_Entry** entry);
HTTP_Cache_Entry* HTTP_Cache_Entry_Open(const char* key);
void HTTP_Cache_Entry_Delete(HTTP_Cache_Entry* entry);
void HTTP_Cache_Entry_Destroy(HTTP_Cache_Entry* entry);
std::uint32_t HTTP_Cache_Entry_GetUrl(HTTP_Cache_Entry* entry, char** url);
std::uint32_t HTTP_Cache_Entry_GetMethod(HTTP_Cache_Entry* entry, std::uint16_t* method);
std::uint32_t HTTP_Cache_Entry_GetHeaders(HTTP_Cache_Entry* entry, HTTP_Headers** headers);
const char* HTTP_Cache_Entry_GetKey(const HTTP_Cache_Entry* entry);
bool HTTP_Cache_Entry_Matches(HTTP_Cache_Entry* entry, const char* url, std::uint16_t method);
std::uint32_t HTTP_Cache_Entry_AppendChunk(HTTP_Cache_Entry* entry, const HTTP_Buffer* chunk);
std::uint32_t HTTP_Cache_Entry_Complete(HTTP_Cache_Entry* entry);
std::uint32_t HTTP_Cache_Entry_AddReader(HTTP_Cache_Entry* entry, const void* trans);
// The next stored chunk for the transaction; 0 with no chunk and done when
// nothing is left.
std::uint32_t HTTP_Cache_Entry_ReadChunk(HTTP_Cache_Entry* entry, const void* trans, HTTP_Buffer** chunk,
                                         std::uint8_t* done);
std::uint32_t HTTP_Cache_Entry_RemoveReader(HTTP_Cache_Entry* entry, const void* trans);
std::uint32_t HTTP_Cache_Entry_RemoveUser(HTTP_Cache_Entry* entry, const void* trans);
bool HTTP_Cache_Entry_HasUsers(const HTTP_Cache_Entry* entry);
bool HTTP_Cache_Entry_IsUser(const HTTP_Cache_Entry* entry, const void* trans);
// After a revalidation: merges the new headers into the stored ones; 2
// unless the entry is complete. A failure after the new offset is written
// deletes the stored entry (it would point behind its data).
std::uint32_t HTTP_Cache_Entry_UpdateHeaders(HTTP_Cache_Entry* entry, HTTP_Headers* headers);
// Usable flag; *changed when the new response differs from the stored one,
// *undecided when the validators cannot tell.
bool HTTP_Cache_Entry_CompareValidators(HTTP_Cache_Entry* entry, HTTP_Headers* headers, bool* changed,
                                        bool* undecided);

// ---- Iteration over stored entries ----

struct HTTP_Cache_Iterator {
    HTTP_PS_Iterator* ps;
    HTTP_List* open;      // of HTTP_Cache_Entry, the caller's
    std::uint8_t exclude; // 1: skip keys of open entries
};
HTTP_Cache_Iterator* HTTP_Cache_Iterator_New(HTTP_List* open, std::uint8_t exclude);
HTTP_Cache_Entry* HTTP_Cache_Iterator_Next(HTTP_Cache_Iterator* iterator);
void HTTP_Cache_Iterator_Delete(HTTP_Cache_Iterator* iterator);
// True when an entry of the list has that key.
bool HTTP_Cache_KeyInList(HTTP_List* open, const char* key);

// ---- Freshness ----

// Each output optional; numbers HTTP_HEADER_ABSENT and flags 0 when absent.
std::uint32_t HTTP_Cache_GetDirectives(HTTP_Headers* headers, std::int32_t* maxAge, std::int32_t* minFresh,
                                       std::int32_t* maxStale, std::uint8_t* mustRevalidate, std::uint8_t* noCache,
                                       std::uint8_t* noStore);
std::int32_t HTTP_Cache_FreshnessLifetime(HTTP_Headers* response, std::int32_t requestTime,
                                          std::int32_t responseTime);
std::int32_t HTTP_Cache_CurrentAge(HTTP_Headers* response, std::int32_t requestTime, std::int32_t responseTime);
bool HTTP_Cache_IsFresh(HTTP_Headers* request, HTTP_Headers* response, std::int32_t requestTime,
                        std::int32_t responseTime);
