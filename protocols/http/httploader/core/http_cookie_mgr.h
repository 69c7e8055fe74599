// The HTTP loader's front of the cookie store: the cookies that match a
// request go into its headers, the cookies of a response's Set-Cookie and
// Set-Cookie2 headers go into their domain groups, the least recently used
// make room, session cookies go at start and at shutdown. Callers work
// between HTTP_CookieMgr_Lock and HTTP_CookieMgr_Unlock; the groups opened in
// between are closed by the unlock.
#pragma once

#include <cstdint>

#include "http_cookie_store.h"
#include "http_header_fields.h"

struct HTTP_CookieMgr {
    std::uint32_t useCount;  // 0 free, 1 in use
    HTTP_List* groups;       // of open HTTP_Cookie_DomainGroup
};

inline constexpr std::uint32_t HTTP_COOKIE_RESPONSE_LIMIT = 20;
inline constexpr std::uint32_t HTTP_COOKIE_SLIMDOWN_SLOTS = 5;

// Makes the manager (dropping the session cookies an earlier run left);
// true when it exists afterwards.
bool HTTP_CookieMgr_Create();
HTTP_CookieMgr* HTTP_CookieMgr_Get();
// Drops the session cookies, closes every group and frees the manager.
void HTTP_CookieMgr_Destroy();
std::uint32_t HTTP_CookieMgr_Lock(HTTP_CookieMgr* manager);
std::uint32_t HTTP_CookieMgr_Unlock(HTTP_CookieMgr* manager);
void HTTP_CookieMgr_CloseAll(HTTP_CookieMgr* manager, bool destroyEmpty);
HTTP_Cookie_DomainGroup* HTTP_CookieMgr_GetGroup(HTTP_CookieMgr* manager, const char* domain);
std::uint32_t HTTP_CookieMgr_AddRequestCookies(HTTP_CookieMgr* manager, const char* url, HTTP_Headers* request);
std::uint32_t HTTP_CookieMgr_TakeResponseCookies(HTTP_CookieMgr* manager, const char* url, HTTP_Headers* response);
std::uint32_t HTTP_CookieMgr_Slimdown(HTTP_CookieMgr* manager);
std::uint32_t HTTP_CookieMgr_FlushTransient(HTTP_CookieMgr* manager);
std::uint32_t HTTP_CookieMgr_Clear(HTTP_CookieMgr* manager);
