#include "HttpLoaderModules.h"

namespace {
std::uint8_t g_off = 0;
}  // namespace

void HTTP_CacheFilter_SetOff(std::uint8_t off) { g_off = off; }
std::uint8_t HTTP_CacheFilter_Off() { return g_off; }
std::uint32_t HTTP_CacheMgr_Init() {
    ++http_module_counts().cacheInit;
    return 1;
}
void HTTP_CacheMgr_Done() { ++http_module_counts().cacheDone; }
std::uint32_t HTTP_CacheMgr_Clear() { return 1; }
