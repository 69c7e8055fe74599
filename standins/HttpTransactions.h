// Stand-in for the HTTP core's transactions, until they land: the live list,
// creation within a context's limit, the method a response answers and
// disposal.
#pragma once

#include <cstdint>

struct HttpCoreCtx;

// Core method codes (the names written on the request line).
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

struct HttpCoreTrans {
    HttpCoreTrans* next;  // the system-wide list
    HttpCoreCtx* context;
    std::uint32_t method;
    std::uint32_t status;
    std::uint8_t ownedByContext;
};

// A GET transaction of the context, owned by it and counted against its
// limit; null at the limit or when memory is short.
HttpCoreTrans* HTTP_Core_Trans_Create(HttpCoreCtx* context);
// The transaction while it is live, else null.
HttpCoreTrans* HTTP_Core_Trans_Find(const void* trans);
// The first live transaction (the list is in creation order).
HttpCoreTrans* HTTP_Core_Trans_ListHead();
std::uint32_t HTTP_Core_Trans_GetMethod(const HttpCoreTrans* trans);
// Sets the status and ends the transaction at once (the stand-in holds no
// other references): unlinked, uncounted at its context when owned, freed.
void HTTP_Core_Trans_Dispose(HttpCoreTrans* trans, std::uint32_t status);
