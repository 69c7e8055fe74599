#include "HttpLoaderModules.h"

namespace {
std::uint8_t g_off = 0;
}  // namespace

void HTTP_CookieFilter_SetOff(std::uint8_t off) { g_off = off; }
std::uint8_t HTTP_CookieFilter_Off() { return g_off; }
std::uint32_t HTTP_CookieMgr_Init() {
    ++http_module_counts().cookieInit;
    return 1;
}
void HTTP_CookieMgr_Done() { ++http_module_counts().cookieDone; }
std::uint32_t HTTP_CookieMgr_Clear() { return 1; }
