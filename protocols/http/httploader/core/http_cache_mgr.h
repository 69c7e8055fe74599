// The HTTP cache's decisions: whether a response is stored, whether a
// stored one answers a request or must be revalidated (with which validator
// headers), and which entry goes when the storage is full. Transactions are
// known by an opaque id (the transaction's address).
#pragma once

#include <cstdint>

#include "http_cache_store.h"

struct HTTP_CacheMgr {
    HTTP_List* open;  // of HTTP_Cache_Entry in use by a transaction
};

// Cache modes of a request.
inline constexpr std::uint32_t HTTP_CACHE_MODE_ANY = 1;     // a stored response without checks
inline constexpr std::uint32_t HTTP_CACHE_MODE_RELOAD = 2;  // never from the cache

// Lookup results.
enum HttpCacheLookup : std::uint32_t {
    HTTP_CACHE_LOOKUP_FAILED = 0,
    HTTP_CACHE_LOOKUP_FOUND = 3,
    HTTP_CACHE_LOOKUP_NONE = 4,
    HTTP_CACHE_LOOKUP_INCOMPLETE = 5,
    HTTP_CACHE_LOOKUP_VALIDATE = 6,
    HTTP_CACHE_LOOKUP_RELOAD = 7,
};
inline constexpr std::uint32_t HTTP_CACHE_NOT_STORED = 8;

// 2 when the manager exists, 1 when made, 3 when memory is short.
std::uint32_t HTTP_CacheMgr_Create();
HTTP_CacheMgr* HTTP_CacheMgr_Get();
void HTTP_CacheMgr_Destroy();
std::uint32_t HTTP_CacheMgr_Lock(HTTP_CacheMgr* manager);
std::uint32_t HTTP_CacheMgr_Unlock(HTTP_CacheMgr* manager);
bool HTTP_CacheMgr_IsKeyOpen(HTTP_CacheMgr* manager, const char* key);

std::uint32_t HTTP_CacheMgr_Lookup(HTTP_CacheMgr* manager, const void* trId, const char* url, std::uint32_t method,
                                   HTTP_Headers* requestHeaders, std::uint32_t cacheMode, HTTP_Headers** stored);
std::uint32_t HTTP_CacheMgr_ReadChunk(HTTP_CacheMgr* manager, const void* trId, HTTP_Buffer** chunk,
                                      std::uint8_t* done);
std::uint32_t HTTP_CacheMgr_ReadDone(HTTP_CacheMgr* manager, const void* trId);
std::uint32_t HTTP_CacheMgr_ResourceArrived(HTTP_CacheMgr* manager, const void* trId, std::uint32_t statusCode,
                                            const char* url, std::uint32_t method, HTTP_Headers* responseHeaders,
                                            const char* reason);
std::uint32_t HTTP_CacheMgr_AddChunk(HTTP_CacheMgr* manager, const void* trId, const HTTP_Buffer* chunk);
std::uint32_t HTTP_CacheMgr_Complete(HTTP_CacheMgr* manager, const void* trId, std::uint32_t status);
std::uint32_t HTTP_CacheMgr_Clear(HTTP_CacheMgr* manager);
// 1 when an entry was evicted, 0 when there was none, 2 without iterator.
std::uint32_t HTTP_CacheMgr_Slimdown(HTTP_CacheMgr* manager);
std::uint32_t HTTP_Cache_Slimdown();

// The decisions, open for tests.
bool HTTP_CacheMgr_IsCacheable(std::uint32_t statusCode, const char* url, std::uint32_t method,
                               HTTP_Headers* responseHeaders, const char* reason);
std::uint32_t HTTP_CacheMgr_IsUsable(HTTP_Headers* stored, HTTP_Headers* requestHeaders, std::uint32_t cacheMode);
std::uint32_t HTTP_CacheMgr_AddValidators(HTTP_Headers* stored, HTTP_Headers* requestHeaders);
