// Stand-ins for the loader modules HTTP_Core_Init starts and HTTP_Core_Done
// stops: cookies, cache, the authentication list and the filters.
#pragma once

#include <cstdint>

// Cookies (HttpCookieManager.cpp).
void HTTP_CookieFilter_SetOff(std::uint8_t off);
std::uint8_t HTTP_CookieFilter_Off();
std::uint32_t HTTP_CookieMgr_Init();
void HTTP_CookieMgr_Done();
std::uint32_t HTTP_CookieMgr_Clear();

// Cache (HttpCacheManager.cpp).
void HTTP_CacheFilter_SetOff(std::uint8_t off);
std::uint8_t HTTP_CacheFilter_Off();
std::uint32_t HTTP_CacheMgr_Init();
void HTTP_CacheMgr_Done();
std::uint32_t HTTP_CacheMgr_Clear();

// Authentication list (HttpAuthentication.cpp).
void* HTTP_Auth_ListCreate(std::uint32_t limit);
void HTTP_Auth_ListDestroy(void* list);

// Filters (HttpFilters.cpp): the default set over the built-in table.
void* HTTP_Filters_CreateDefault();
void HTTP_Filters_Free(void* set);

// How often each module was started and stopped (tests).
struct HttpModuleCounts {
    int cookieInit, cookieDone, cacheInit, cacheDone, authCreate, authDestroy, filtersCreate, filtersFree;
};
HttpModuleCounts& http_module_counts();
