/*
 * Acts as a cache that stores nothing: lookups find no entry, reads deliver no data, and offered
 * chunks are accepted and dropped. Only initialisation and shutdown leave a trace, in the counters
 * shared through http_module_counts().
 */
#include "HttpLoaderModules.h"

namespace {
// Only its address is used, as a non-null handle; the functions here never look behind it.
int g_manager;
}  // namespace

std::uint32_t HTTP_CacheMgr_Init() {
    ++http_module_counts().cacheInit;
    return 1;
}
void HTTP_CacheMgr_Done() { ++http_module_counts().cacheDone; }
HTTP_CacheMgr* HTTP_CacheMgr_Get() { return reinterpret_cast<HTTP_CacheMgr*>(&g_manager); }
std::uint32_t HTTP_CacheMgr_Lock(HTTP_CacheMgr*) { return 1; }
std::uint32_t HTTP_CacheMgr_Unlock(HTTP_CacheMgr*) { return 1; }
std::uint32_t HTTP_CacheMgr_Lookup(HTTP_CacheMgr*, void*, const char*, std::uint32_t, HTTP_List*, std::uint32_t,
                                   HTTP_List** storedHeaders) {
    // Cleared so that the caller does not go on with an old list; a null out pointer is allowed.
    if (storedHeaders) *storedHeaders = nullptr;
    return HTTP_CACHE_LOOKUP_NONE;
}
std::uint32_t HTTP_CacheMgr_ReadChunk(HTTP_CacheMgr*, void*, HTTP_Buffer** chunk, std::uint8_t* done) {
    if (chunk) *chunk = nullptr;
    // Reports the end at the first read, so a loop that waits for done stops at once.
    if (done) *done = 1;
    return 2;
}
std::uint32_t HTTP_CacheMgr_ReadDone(HTTP_CacheMgr*, void*) { return 2; }
std::uint32_t HTTP_CacheMgr_ResourceArrived(HTTP_CacheMgr*, void*, std::uint32_t, const char*, std::uint32_t,
                                            HTTP_List*, const char*) {
    return 8;
}
std::uint32_t HTTP_CacheMgr_AddChunk(HTTP_CacheMgr*, void*, const HTTP_Buffer*) { return 1; }
std::uint32_t HTTP_CacheMgr_Complete(HTTP_CacheMgr*, void*, std::uint32_t) { return 1; }
std::uint32_t HTTP_CacheMgr_Clear(HTTP_CacheMgr*) { return 1; }
