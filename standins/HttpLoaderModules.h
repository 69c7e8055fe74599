// Stand-ins for the loader modules the core starts and stops and the
// filters call: the cookie manager, the cache manager, the credential list
// and the authentication filter. Each answers "nothing stored".
#pragma once

#include <cstdint>

struct HTTP_List;
struct HTTP_Buffer;
struct HttpFilterNode;
struct HttpCoreTrans;
struct HTTP_CacheMgr;
struct HTTP_CookieMgr;

// Cookies (HttpCookieManager.cpp).
std::uint32_t HTTP_CookieMgr_Init();
void HTTP_CookieMgr_Done();
HTTP_CookieMgr* HTTP_CookieMgr_Get();
std::uint32_t HTTP_CookieMgr_Lock(HTTP_CookieMgr* manager);
std::uint32_t HTTP_CookieMgr_Unlock(HTTP_CookieMgr* manager);
std::uint32_t HTTP_CookieMgr_AddRequestCookies(HTTP_CookieMgr* manager, const char* url, HTTP_List* headers);
std::uint32_t HTTP_CookieMgr_TakeResponseCookies(HTTP_CookieMgr* manager, const char* url, HTTP_List* headers);
std::uint32_t HTTP_CookieMgr_Clear(HTTP_CookieMgr* manager);

// Cache (HttpCacheManager.cpp). Lookup results.
enum : std::uint32_t {
    HTTP_CACHE_LOOKUP_FOUND = 3,
    HTTP_CACHE_LOOKUP_NONE = 4,
    HTTP_CACHE_LOOKUP_INCOMPLETE = 5,
    HTTP_CACHE_LOOKUP_VALIDATE = 6,
    HTTP_CACHE_LOOKUP_RELOAD = 7,
};
std::uint32_t HTTP_CacheMgr_Init();
void HTTP_CacheMgr_Done();
HTTP_CacheMgr* HTTP_CacheMgr_Get();
std::uint32_t HTTP_CacheMgr_Lock(HTTP_CacheMgr* manager);
std::uint32_t HTTP_CacheMgr_Unlock(HTTP_CacheMgr* manager);
std::uint32_t HTTP_CacheMgr_Lookup(HTTP_CacheMgr* manager, void* trId, const char* url, std::uint32_t method,
                                   HTTP_List* requestHeaders, std::uint32_t cacheMode, HTTP_List** storedHeaders);
// The next stored part (a new owned buffer) and whether it is the last.
std::uint32_t HTTP_CacheMgr_ReadChunk(HTTP_CacheMgr* manager, void* trId, HTTP_Buffer** chunk, std::uint8_t* done);
std::uint32_t HTTP_CacheMgr_ReadDone(HTTP_CacheMgr* manager, void* trId);
// 1 when the response will be stored, 8 when not.
std::uint32_t HTTP_CacheMgr_ResourceArrived(HTTP_CacheMgr* manager, void* trId, std::uint32_t statusCode,
                                            const char* url, std::uint32_t method, HTTP_List* responseHeaders,
                                            const char* reason);
std::uint32_t HTTP_CacheMgr_AddChunk(HTTP_CacheMgr* manager, void* trId, const HTTP_Buffer* chunk);
std::uint32_t HTTP_CacheMgr_Complete(HTTP_CacheMgr* manager, void* trId, std::uint32_t status);
std::uint32_t HTTP_CacheMgr_Clear(HTTP_CacheMgr* manager);

// Authentication (HttpAuthentication.cpp).
void* HTTP_Auth_ListCreate(std::uint32_t limit);
void HTTP_Auth_ListDestroy(void* list);
std::uint32_t HTTP_Auth_RequestFilter(HttpFilterNode* node, HttpCoreTrans* t, int* out);
std::uint32_t HTTP_Auth_ResponseFilter(HttpFilterNode* node, HttpCoreTrans* t, int* out);
void HTTP_Auth_ResetFilter(HttpFilterNode* node);

// How often each module was started and stopped (tests).
struct HttpModuleCounts {
    int cookieInit, cookieDone, cacheInit, cacheDone, authCreate, authDestroy;
};
HttpModuleCounts& http_module_counts();
