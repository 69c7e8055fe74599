// Stand-in for the HTTP loader's contexts, connection settings and URL
// helpers.
#pragma once

#include <cstdint>

#include "SimTypes.h"

struct HTTP_ConnSettings {
    char* proxyHost[2];   // first and second proxy, none when absent
    std::uint16_t proxyPort[2];
    void* linkSettings;
    std::uint32_t word3;
    std::uint32_t word4;
};

struct HTTP_Ctx {
    std::uint32_t id;
    HTTP_ConnSettings* settings;
    void* filters;
    SimWord a, b;
};

// Defaults: word 4 100 and word 3 1200 when 0, first proxy port 8080 when 0.
HTTP_Ctx* HTTP_Core_Ctx_Create(HTTP_ConnSettings* settings, SimWord a, SimWord b);
void HTTP_Core_Ctx_Destroy(HTTP_Ctx* ctx);
// Disposes every context-owned transaction of the context with `status`.
void HTTP_Core_Ctx_CancelAll(HTTP_Ctx* ctx, std::uint32_t status);
HTTP_Ctx* HTTP_Core_Ctx_Find(std::uint32_t id);
void HTTP_Core_Ctx_DestroyAll();

// URLs: 1 when the URL can be read, else a status.
std::uint32_t HTTP_Url_Check(const char* url);
int HTTP_Url_Scheme(const char* url);  // http 5, https 2, mailto 3, file 4, wtai 6, else 0
bool HTTP_Url_HasPath(const char* url);
char* HTTP_Url_WithRootPath(const char* url);  // a copy with the path "/"
char* HTTP_Url_Host(const char* url);          // an allocated copy, none without one
// 1 with the port, 0 when the URL names none, another value on a failure.
std::uint32_t HTTP_Url_Port(const char* url, std::uint16_t* port);
