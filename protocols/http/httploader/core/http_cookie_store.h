// The HTTP loader's stored cookies: one persistent-storage entry of type 1
// per cookie domain (its key), whose data area holds a u16 cookie count and
// the cookie records back to back (little-endian):
//   u8 0xAA, u16 record length (35 + a + b + c), u32 last-use time,
//   u32 a+1 name=value NUL, u32 b+1 path NUL, u32 c+1 port NUL,
//   u32 expiry, u16 version, u8 secure, u16 path depth,
//   u8 domain defaulted, u8 path defaulted, u8 port defaulted, u8 transient.
// Record offsets count from data offset 2 and are 16-bit, so a group's data
// area stays within 32767 bytes: a cookie that would pass it is not stored.
//
// Stored groups come from earlier runs: a record whose marker, lengths or
// strings do not read back marks its group corrupt, and a corrupt group is
// deleted when it is closed.
#pragma once

#include <cstdint>

#include "http_cookie.h"
#include "http_list.h"
#include "http_ps.h"

struct HTTP_CookieMgr;

inline constexpr std::uint16_t HTTP_COOKIE_ENTRY_TYPE = 1;
inline constexpr std::uint8_t HTTP_COOKIE_MARKER = 0xAA;
inline constexpr std::uint16_t HTTP_COOKIE_GROUP_LIMIT = 20;
inline constexpr std::uint32_t HTTP_COOKIE_GROUP_MAX_BYTES = 32767;

// ---- Storage ----

struct HTTP_Cookies_Storage {
    HTTP_PS_Stream* stream;
    char* domain;
};

std::uint32_t HTTP_Cookies_Storage_StorageCreate(const char* domain);
std::uint32_t HTTP_Cookies_Storage_StorageDestroy(const char* domain);
HTTP_Cookies_Storage* HTTP_Cookies_Storage_New(const char* domain);
void HTTP_Cookies_Storage_Delete(HTTP_Cookies_Storage* storage);
bool HTTP_Cookies_Storage_Exists(const char* domain);
std::uint32_t HTTP_Cookies_Storage_BeginUse(HTTP_Cookies_Storage* storage);
std::uint32_t HTTP_Cookies_Storage_EndUse(HTTP_Cookies_Storage* storage);
std::uint32_t HTTP_Cookies_Storage_GetCookieCount(HTTP_Cookies_Storage* storage, std::uint16_t* count);
std::uint32_t HTTP_Cookies_Storage_SetCookieCount(HTTP_Cookies_Storage* storage, std::uint16_t count);
std::uint32_t HTTP_Cookie_Storage_SetStreamOffset(HTTP_PS_Stream* stream, std::uint16_t offset);
// 82 past the last record; 2 for a record that does not read back.
std::uint32_t HTTP_Cookies_Storage_RetrieveCookie(HTTP_Cookies_Storage* storage, std::uint16_t offset,
                                                  HTTP_Cookie* cookie);
std::uint32_t HTTP_Cookies_Storage_DeSerialize(HTTP_PS_Stream* stream, HTTP_Cookie* cookie);
std::uint32_t HTTP_Cookies_Storage_Serialize(const HTTP_Cookie* cookie, HTTP_PS_Stream* stream);
std::uint32_t HTTP_Cookies_Storage_AddCookie(HTTP_Cookies_Storage* storage, HTTP_Cookie* cookie);
std::uint32_t HTTP_Cookies_Storage_CommitCookie(HTTP_Cookies_Storage* storage, const HTTP_Cookie* cookie);
std::uint32_t HTTP_Cookies_Storage_RemoveCookieAt(HTTP_Cookies_Storage* storage, std::uint16_t offset,
                                                  std::uint16_t length);
// 35 + the three string lengths.
std::uint32_t HTTP_Cookie_RecordLength(const HTTP_Cookie* cookie);

// ---- Domain groups ----

struct HTTP_Cookie_Removal {
    std::uint16_t offset;
    std::uint16_t length;
};

struct HTTP_Cookie_DomainGroup {
    HTTP_CookieMgr* owner;
    HTTP_Cookies_Storage* storage;
    HTTP_List* removals;  // of HTTP_Cookie_Removal
    std::uint16_t countLoaded;
    std::uint16_t count;
    std::uint8_t corrupt;
};

std::uint32_t HTTP_Cookie_DomainGroup_CreateStorage(const char* domain, HTTP_CookieMgr* owner);
HTTP_Cookie_DomainGroup* HTTP_Cookie_DomainGroup_Open(const char* domain, HTTP_CookieMgr* owner,
                                                      std::uint32_t* status);
void HTTP_Cookie_DomainGroup_Close(HTTP_Cookie_DomainGroup* group, bool destroyWhenEmpty);
std::uint16_t HTTP_Cookie_DomainGroup_GetCount(HTTP_Cookie_DomainGroup* group);
const char* HTTP_Cookie_DomainGroup_GetDomain(const HTTP_Cookie_DomainGroup* group);
std::uint32_t HTTP_Cookie_DomainGroup_DestroyStorage(const char* domain);
bool HTTP_Cookie_DomainGroup_Exists(const char* domain);
void HTTP_Cookie_DomainGroup_SetCorrupt(HTTP_Cookie_DomainGroup* group);
std::uint32_t HTTP_Cookie_DomainGroup_AddCookie(HTTP_Cookie_DomainGroup* group, HTTP_Cookie* cookie);
std::uint32_t HTTP_Cookie_DomainGroup_RemoveCookie(HTTP_Cookie_DomainGroup* group, const HTTP_Cookie* cookie);
std::uint32_t HTTP_Cookie_DomainGroup_IncludeCookies(HTTP_Cookie_DomainGroup* group, const char* url,
                                                     bool secure, HTTP_Buffer* buffer);
// The least recently used cookie (the caller's), or null.
std::uint32_t HTTP_Cookie_DomainGroup_FindOldest(HTTP_Cookie_DomainGroup* group, HTTP_Cookie** cookie);
std::uint32_t HTTP_Cookie_DomainGroup_FlushTransient(HTTP_Cookie_DomainGroup* group);
// Fills `count` slots (null when empty) with the least recently used cookies.
std::uint32_t HTTP_Cookie_DomainGroup_CollectOldest(HTTP_Cookie_DomainGroup* group, HTTP_Cookie** slots,
                                                    std::uint32_t count);

// ---- Readers and iterators ----

struct HTTP_Cookie_Reader {
    HTTP_Cookie_DomainGroup* group;
    HTTP_Cookies_Storage* storage;
    HTTP_List* removals;
    const char* pathFilter;  // not owned
    std::uint16_t last;
    std::uint16_t next;
};
HTTP_Cookie_Reader* HTTP_Cookie_Reader_New(HTTP_Cookie_DomainGroup* group, const char* pathFilter,
                                           HTTP_List* removals);
// The next live cookie (the caller's); expired ones are removed on the way.
HTTP_Cookie* HTTP_Cookie_Reader_Next(HTTP_Cookie_Reader* reader);
void HTTP_Cookie_Reader_Delete(HTTP_Cookie_Reader* reader);

struct HTTP_Cookie_DomainIter {
    char* host;             // null: every stored group
    std::uint32_t step;
    HTTP_PS_Iterator* ps;
    HTTP_CookieMgr* owner;
    std::uint32_t openCount;  // the owner's open groups when the iteration started
};
HTTP_Cookie_DomainIter* HTTP_Cookie_DomainIter_New(const char* host, HTTP_CookieMgr* owner);
char* HTTP_Cookie_DomainIter_Next(HTTP_Cookie_DomainIter* iter);
void HTTP_Cookie_DomainIter_Reset(HTTP_Cookie_DomainIter* iter);
void HTTP_Cookie_DomainIter_Delete(HTTP_Cookie_DomainIter* iter);
// Every stored group's domain.
HTTP_Cookie_DomainIter* HTTP_Cookie_GroupIter_New();
