#include "HttpLoaderModules.h"

namespace {
int g_default_set;
std::uint8_t g_cookies_off = 0;
std::uint8_t g_cache_off = 0;
}  // namespace

void HTTP_CookieFilter_SetOff(std::uint8_t off) { g_cookies_off = off; }
std::uint8_t HTTP_CookieFilter_Off() { return g_cookies_off; }
void HTTP_CacheFilter_SetOff(std::uint8_t off) { g_cache_off = off; }
std::uint8_t HTTP_CacheFilter_Off() { return g_cache_off; }

void* HTTP_Filters_CreateDefault() {
    ++http_module_counts().filtersCreate;
    return &g_default_set;
}
void HTTP_Filters_Free(void*) { ++http_module_counts().filtersFree; }

HttpModuleCounts& http_module_counts() {
    static HttpModuleCounts counts{};
    return counts;
}
