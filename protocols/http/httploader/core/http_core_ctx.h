// HTTP core contexts: one per client of the HTTP loader, with its proxy and
// connection settings, its transaction limit, its receive size and its
// memory of permanent redirects, kept in one system-wide list in creation
// order. Everything runs on the application-protocol task.
#pragma once

#include <cstdint>

#include "SimTypes.h"

struct HttpConnSettings;
struct HttpRespParser;

// The settings handed to the core with a new context; the context owns them
// and the proxy host strings (the connection settings stay their owner's).
struct HttpCoreCtxSettings {
    char* proxyHost1;
    char* proxyHost2;
    std::uint16_t proxyPort1;
    std::uint16_t proxyPort2;
    std::uint32_t receiveSize;
    std::uint32_t transLimit;
    HttpConnSettings* connSettings;
};

// Defaults for settings left 0.
inline constexpr std::uint32_t HTTP_CTX_DEFAULT_TRANS_LIMIT = 100;
inline constexpr std::uint32_t HTTP_CTX_DEFAULT_RECEIVE_SIZE = 1200;
inline constexpr std::uint16_t HTTP_CTX_DEFAULT_PROXY_PORT = 8080;
// Permanent redirects kept per context.
inline constexpr std::uint32_t HTTP_CTX_PERMANENT_REDIRECTS = 10;

struct HttpPermanentRedirect {
    HttpPermanentRedirect* next;
    char* url;
    char* newUrl;
    std::uint32_t useCount;
};

struct HttpCoreCtx {
    HttpCoreCtx* next;
    HttpRespParser* parser;
    HttpPermanentRedirect* redirects;
    HttpCoreCtxSettings* settings;
    std::uint32_t id;
    SimWord user1;
    SimWord user2;
    std::uint32_t transCount;
    std::uint8_t cancelAll;
};

// The response parser new contexts get (the core's, set at its start).
void HTTP_Core_Ctx_SetParser(HttpRespParser* parser);

// Appends a new context with the next id (from 1, never reused) and the
// defaults, taking the settings; null when memory is short (the settings
// stay the caller's then).
HttpCoreCtx* HTTP_Core_Ctx_Create(HttpCoreCtxSettings* settings, SimWord user1, SimWord user2);
// Unlinks the context, frees its redirects, has the connection manager close
// its connections and frees the proxy host strings, the settings and the
// context; null destroys every context.
void HTTP_Core_Ctx_Destroy(HttpCoreCtx* context);
HttpCoreCtx* HTTP_Core_Ctx_Find(std::uint32_t id);
// The id (0 for none), the settings and the parser of a context.
std::uint32_t HTTP_Core_Ctx_GetId(const HttpCoreCtx* context);
HttpCoreCtxSettings* HTTP_Core_Ctx_GetSettings(const HttpCoreCtx* context);
HttpRespParser* HTTP_Core_Ctx_GetParser(const HttpCoreCtx* context);
// Counts a transaction: 1, or 0 when the count has reached the limit.
std::uint32_t HTTP_Core_Ctx_AddTrans(HttpCoreCtx* context);
void HTTP_Core_Ctx_RemoveTrans(HttpCoreCtx* context);
// Disposes every transaction of the context that it owns with the status;
// a cancel-all of the same context already running returns at once.
void HTTP_Core_Ctx_CancelAll(HttpCoreCtx* context, std::uint32_t status);
// Remembers a permanent redirect (the least used of ten goes); 1, or 3 when
// out of memory.
std::uint32_t HTTP_Core_Ctx_AddPermanentRedirect(HttpCoreCtx* context, const char* url, const char* newUrl);
// 1 with a copy of the new URL of `url` (compared exactly), counting the
// use; 0 when none is known; 3 when out of memory.
std::uint32_t HTTP_Core_Ctx_FindPermanentRedirect(HttpCoreCtx* context, const char* url, char** newUrl);
