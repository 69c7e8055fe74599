// What the fuzz targets' loader code finds around it instead of the kernel
// and the HTTP core: the phone's block allocator as plain host blocks of
// exactly the size asked for, so that the address sanitizer sees every read
// past a block (the kernel's own allocator rounds blocks up to their set's
// size), a core without callbacks, and cache, cookie and credential managers
// that have nothing stored (the transactions' filters call them; their own
// targets fuzz the stores).
#include <cstdint>
#include <cstdlib>

#include "http_auth.h"
#include "http_cache_mgr.h"
#include "http_cookie_mgr.h"
#include "http_core.h"
#include "http_mem.h"
#include "http_nif.h"

void* os_block_alloc_no_wait(std::uint32_t length) { return std::malloc(length ? length : 1); }

void os_block_dealloc(void* p) { std::free(p); }

const HttpCoreCallbacks* HTTP_Core_GetCallbacks() { return nullptr; }

// No server to ask a user.
std::uint32_t http_msg_user_interaction_needed(std::uint32_t, HttpCoreTrans*, std::uint8_t, void* record) {
    std::free(record);
    return 0;
}

HTTP_CacheMgr* HTTP_CacheMgr_Get() { return nullptr; }
std::uint32_t HTTP_CacheMgr_Lock(HTTP_CacheMgr*) { return 1; }
std::uint32_t HTTP_CacheMgr_Unlock(HTTP_CacheMgr*) { return 1; }
std::uint32_t HTTP_CacheMgr_Lookup(HTTP_CacheMgr*, const void*, const char*, std::uint32_t, HTTP_Headers*,
                                   std::uint32_t, HTTP_Headers** stored) {
    *stored = nullptr;
    return HTTP_CACHE_LOOKUP_NONE;
}
std::uint32_t HTTP_CacheMgr_ReadChunk(HTTP_CacheMgr*, const void*, HTTP_Buffer** chunk, std::uint8_t* done) {
    *chunk = nullptr;
    *done = 1;
    return 2;
}
std::uint32_t HTTP_CacheMgr_ReadDone(HTTP_CacheMgr*, const void*) { return 2; }
std::uint32_t HTTP_CacheMgr_ResourceArrived(HTTP_CacheMgr*, const void*, std::uint32_t, const char*, std::uint32_t,
                                            HTTP_Headers*, const char*) {
    return HTTP_CACHE_NOT_STORED;
}
std::uint32_t HTTP_CacheMgr_AddChunk(HTTP_CacheMgr*, const void*, const HTTP_Buffer*) { return 1; }
std::uint32_t HTTP_CacheMgr_Complete(HTTP_CacheMgr*, const void*, std::uint32_t) { return 1; }
HTTP_CookieMgr* HTTP_CookieMgr_Get() { return nullptr; }
std::uint32_t HTTP_CookieMgr_Lock(HTTP_CookieMgr*) { return 1; }
std::uint32_t HTTP_CookieMgr_Unlock(HTTP_CookieMgr*) { return 1; }
std::uint32_t HTTP_CookieMgr_AddRequestCookies(HTTP_CookieMgr*, const char*, HTTP_Headers*) { return 1; }
std::uint32_t HTTP_CookieMgr_TakeResponseCookies(HTTP_CookieMgr*, const char*, HTTP_Headers*) { return 1; }
std::uint32_t HTTP_Auth_Request(HTTP_Auth_FilterData*, HTTP_Auth_Trans*, std::uint32_t* out) {
    *out = 0;
    return 1;
}
std::uint32_t HTTP_Auth_Response(HTTP_Auth_FilterData*, HTTP_Auth_Trans*, std::uint32_t* out) {
    *out = 0;
    return 1;
}
void HTTP_Auth_Reset(HTTP_Auth_FilterData*) {}
void HTTP_Auth_Free(HTTP_Auth_FilterData*) {}

