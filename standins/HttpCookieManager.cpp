#include "HttpLoaderModules.h"

namespace {
int g_manager;
}  // namespace

std::uint32_t HTTP_CookieMgr_Init() {
    ++http_module_counts().cookieInit;
    return 1;
}
void HTTP_CookieMgr_Done() { ++http_module_counts().cookieDone; }
HTTP_CookieMgr* HTTP_CookieMgr_Get() { return reinterpret_cast<HTTP_CookieMgr*>(&g_manager); }
std::uint32_t HTTP_CookieMgr_Lock(HTTP_CookieMgr*) { return 1; }
std::uint32_t HTTP_CookieMgr_Unlock(HTTP_CookieMgr*) { return 1; }
std::uint32_t HTTP_CookieMgr_AddRequestCookies(HTTP_CookieMgr*, const char*, HTTP_List*) { return 1; }
std::uint32_t HTTP_CookieMgr_TakeResponseCookies(HTTP_CookieMgr*, const char*, HTTP_List*) { return 1; }
std::uint32_t HTTP_CookieMgr_Clear(HTTP_CookieMgr*) { return 1; }
