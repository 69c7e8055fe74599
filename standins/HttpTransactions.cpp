#include "HttpTransactions.h"

#include "http_core_ctx.h"
#include "http_mem.h"

namespace {
HttpCoreTrans* g_head = nullptr;
}

HttpCoreTrans* HTTP_Core_Trans_Create(HttpCoreCtx* context) {
    if (!context || HTTP_Core_Ctx_AddTrans(context) != 1) return nullptr;
    auto* t = static_cast<HttpCoreTrans*>(HTTP_Mem_Alloc(sizeof(HttpCoreTrans)));
    if (!t) {
        HTTP_Core_Ctx_RemoveTrans(context);
        return nullptr;
    }
    *t = HttpCoreTrans{nullptr, context, HTTP_CORE_METHOD_GET, 1, 1};
    HttpCoreTrans** tail = &g_head;
    while (*tail) tail = &(*tail)->next;
    *tail = t;
    return t;
}

HttpCoreTrans* HTTP_Core_Trans_Find(const void* trans) {
    for (HttpCoreTrans* t = g_head; t; t = t->next) {
        if (t == trans) return t;
    }
    return nullptr;
}

HttpCoreTrans* HTTP_Core_Trans_ListHead() { return g_head; }

std::uint32_t HTTP_Core_Trans_GetMethod(const HttpCoreTrans* trans) {
    const HttpCoreTrans* live = HTTP_Core_Trans_Find(trans);
    return live ? live->method : HTTP_CORE_METHOD_NULL;
}

void HTTP_Core_Trans_Dispose(HttpCoreTrans* trans, std::uint32_t status) {
    if (!HTTP_Core_Trans_Find(trans)) return;
    trans->status = status;
    for (HttpCoreTrans** at = &g_head; *at; at = &(*at)->next) {
        if (*at != trans) continue;
        *at = trans->next;
        break;
    }
    if (trans->ownedByContext) HTTP_Core_Ctx_RemoveTrans(trans->context);
    HTTP_Mem_Free(&trans);
}
