// Stand-in for the HTTP loader's transactions: the live list, creation
// within the context's transaction limit, reference counting, the send and
// receive steps, the timer step and the method a response answers.
#pragma once

#include <cstdint>

#include "http_core.h"
#include "http_core_ctx.h"

// Core method codes (the names written on the request line); the load's
// method is one of them.
enum HttpCoreMethod : std::uint32_t {
    HTTP_CORE_METHOD_NULL = 0,
    HTTP_CORE_METHOD_CONNECT = 1,
    HTTP_CORE_METHOD_DELETE = 2,
    HTTP_CORE_METHOD_GET = 3,
    HTTP_CORE_METHOD_HEAD = 4,
    HTTP_CORE_METHOD_OPTIONS = 5,
    HTTP_CORE_METHOD_POST = 6,
    HTTP_CORE_METHOD_PUT = 7,
    HTTP_CORE_METHOD_TRACE = 8,
};

struct HTTP_Trans {
    std::uint32_t id;
    std::uint32_t ctxId;
    int state;
    void* connection;
    int routeMode;  // 0 direct, 1 first proxy, 2 second proxy
    char* host;
    std::uint16_t port;
    int scheme;
    int kind;  // 1 head only, 2 body part, 3 complete load
    std::uint8_t lastPart;
    int waitCounter;
    std::uint32_t status;
    void* secureSession;
    std::uint8_t secure;
    std::uint8_t ownedByCtx;
    std::uint8_t responseReady;
    std::uint8_t requestByte;
    int refs;
    HTTP_LoadRequest request;
    HTTP_LoadOptions* options;
};

// A transaction of the context, owned by it and counted against its limit;
// null at the limit or when memory is short.
HTTP_Trans* HTTP_Core_Trans_Create(HttpCoreCtx* ctx);
// The transaction when it is live, else none.
HTTP_Trans* HTTP_Core_Trans_Find(const void* trans);
// Live transactions in list order (a copy of the list's references).
unsigned HTTP_Core_Trans_Live(HTTP_Trans** out, unsigned max);
std::uint32_t HTTP_Core_Trans_SendReq(HTTP_Trans* trans);
std::uint32_t HTTP_Core_Trans_SendResp(HTTP_Trans* trans);
std::uint32_t HTTP_Core_Trans_RecvReq(HTTP_Trans* trans);
std::uint32_t HTTP_Core_Trans_RecvResp(HTTP_Trans* trans, SimWord a, SimWord b, int flag);
void HTTP_Core_Trans_Dispose(HTTP_Trans* trans, std::uint32_t status);
void HTTP_Core_Trans_AddRef(HTTP_Trans* trans);
void HTTP_Core_Trans_Release(HTTP_Trans* trans);
void HTTP_Core_Trans_TimerEvent(HTTP_Trans* trans);
// Drops the connection the transaction holds.
void HTTP_Core_Trans_DropConnection(HTTP_Trans* trans);
// The core method of a live transaction's load; HTTP_CORE_METHOD_NULL for
// any other pointer.
std::uint32_t HTTP_Core_Trans_GetMethod(const HTTP_Trans* trans);
