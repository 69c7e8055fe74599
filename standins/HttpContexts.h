// Stand-in for the HTTP loader's core contexts and its URL functions.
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

struct HttpCoreCtx {
    HttpCoreCtx* next;
    HttpRespParser* parser;
    void* redirects;
    HttpCoreCtxSettings* settings;
    std::uint32_t id;
    SimWord user1;
    SimWord user2;
    std::uint32_t transCount;
    std::uint8_t cancelAll;
};

// Defaults: transaction limit 100, receive size 1200, proxy ports 8080.
HttpCoreCtx* HTTP_Core_Ctx_Create(HttpCoreCtxSettings* settings, SimWord user1, SimWord user2);
// None destroys every context.
void HTTP_Core_Ctx_Destroy(HttpCoreCtx* context);
HttpCoreCtx* HTTP_Core_Ctx_Find(std::uint32_t id);
// Disposes every transaction the context owns with `status`.
void HTTP_Core_Ctx_CancelAll(HttpCoreCtx* context, std::uint32_t status);

// Scheme codes.
enum HttpUrlScheme : std::uint32_t {
    HTTP_SCHEME_NONE = 0,
    HTTP_SCHEME_OTHER = 1,
    HTTP_SCHEME_HTTPS = 2,
    HTTP_SCHEME_MAILTO = 3,
    HTTP_SCHEME_FILE = 4,
    HTTP_SCHEME_HTTP = 5,
    HTTP_SCHEME_WTAI = 6,
    HTTP_SCHEME_TEL = 7,
};

// Statuses: 1 success, 0 part absent, 3 out of memory, 7 invalid URL.
std::uint32_t HTTP_Url_IsValid(const char* url);
std::uint32_t HTTP_Url_GetSchemeCode(const char* url, std::uint32_t* code);
std::uint32_t HTTP_Url_GetHost(const char* url, char** out);
// The port, or -1 when the URL has none.
std::uint32_t HTTP_Url_GetPort(const char* url, std::int32_t* port);
// 0 (no text) when the URL has no path.
std::uint32_t HTTP_Url_GetPathNoParams(const char* url, char** out);
std::uint32_t HTTP_Url_Resolve(const char* base, const char* reference, char** out);
