#include "HttpTransactions.h"

#include <algorithm>
#include <vector>

#include "http_cm.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"
#include "http_url.h"

namespace {
std::vector<HTTP_Trans*> g_live;
std::uint32_t g_counter = 0;

const HTTP_Core_Callbacks* Cb() { return HTTP_Core_GetCallbacks(); }

void Destroy(HTTP_Trans* t) {
    g_live.erase(std::find(g_live.begin(), g_live.end(), t));
    if (const HTTP_Core_Callbacks* cb = Cb()) {
        if (t->state == HTTP_TS_WAIT_CLIENT && t->status != HTTP_STATUS_OK) {
            if (cb->cancelledCB) cb->cancelledCB(t->ctxId, t);
        } else if (t->state == HTTP_TS_RECEIVING) {
            if (cb->loadHeadRespCB) cb->loadHeadRespCB(t->ctxId, t, nullptr, t->status);
        } else {
            auto slot = t->kind == 1 ? cb->loadHeadReqCB : t->kind == 2 ? cb->loadBodyReqCB : cb->loadReqCB;
            if (slot) slot(t->ctxId, t, t->status);
        }
    }
    HTTP_CM_TransCancel(t);
    if (t->ownedByCtx) HTTP_Core_Ctx_RemoveTrans(HTTP_Core_Ctx_Find(t->ctxId));
    HTTP_Str_Free(&t->request.url);
    HTTP_Headers_Delete(t->request.headers);
    HTTP_Mem_Free(&t->request.body);
    HTTP_Mem_Free(&t->options);
    HTTP_Str_Free(&t->host);
    HTTP_Mem_Free(&t);
}
}  // namespace

HTTP_Trans* HTTP_Core_Trans_Create(HttpCoreCtx* ctx) {
    if (!ctx || HTTP_Core_Ctx_AddTrans(ctx) != 1) return nullptr;
    auto* t = static_cast<HTTP_Trans*>(HTTP_Mem_Alloc(sizeof(HTTP_Trans)));
    if (!t) {
        HTTP_Core_Ctx_RemoveTrans(ctx);
        return nullptr;
    }
    *t = HTTP_Trans{};
    t->id = ++g_counter;
    t->ctxId = ctx->id;
    t->port = 80;
    t->status = 1;
    t->ownedByCtx = 1;
    t->refs = 1;
    g_live.push_back(t);
    return t;
}

HTTP_Trans* HTTP_Core_Trans_Find(const void* trans) {
    auto it = std::find(g_live.begin(), g_live.end(), trans);
    return it == g_live.end() ? nullptr : *it;
}

unsigned HTTP_Core_Trans_Live(HTTP_Trans** out, unsigned max) {
    const unsigned n = std::min<unsigned>(max, static_cast<unsigned>(g_live.size()));
    std::copy_n(g_live.begin(), n, out);
    return n;
}

std::uint32_t HTTP_Core_Trans_SendReq(HTTP_Trans* t) {
    if (t->connection) {
        // The request's bytes are the transactions' to build: an empty part stands for them here.
        const std::uint8_t pl = 0;
        return HTTP_CM_Request(static_cast<HTTP_CM_Conn*>(t->connection), t, nullptr, 0, 0, &pl);
    }
    const bool secure = t->scheme == HTTP_SCHEME_HTTPS;
    t->state = secure ? HTTP_TS_NEWCONN : HTTP_TS_GETCONN;
    const std::uint32_t s = secure ? HTTP_CM_NewConnection(t, HTTP_Core_AppCtx(t->ctxId), t->host, t->port, 1, nullptr)
                                   : HTTP_CM_GetConnection(t, HTTP_Core_AppCtx(t->ctxId), t->host, t->port, t->secure);
    if (s == 1) t->waitCounter = 2;
    return s;
}

std::uint32_t HTTP_Core_Trans_SendResp(HTTP_Trans* t) {
    if (const HTTP_Core_Callbacks* cb = Cb()) {
        auto slot = t->kind == 1 ? cb->loadHeadReqCB : t->kind == 2 ? cb->loadBodyReqCB : cb->loadReqCB;
        if (slot) slot(t->ctxId, t, 1);
    }
    return 1;
}

std::uint32_t HTTP_Core_Trans_RecvReq(HTTP_Trans* t) {
    t->waitCounter = 2;
    return 1;
}

std::uint32_t HTTP_Core_Trans_RecvResp(HTTP_Trans* t, SimWord data, SimWord, int) {
    auto* block = reinterpret_cast<std::uint8_t*>(data);
    HTTP_Mem_Free(&block);  // the parser is the transactions' own
    if (const HTTP_Core_Callbacks* cb = Cb()) {
        if (cb->loadHeadRespCB) cb->loadHeadRespCB(t->ctxId, t, nullptr, 1);
    }
    return 1;
}

void HTTP_Core_Trans_Dispose(HTTP_Trans* t, std::uint32_t status) {
    t->status = status;
    HTTP_Core_Trans_Release(t);
}

void HTTP_Core_Trans_AddRef(HTTP_Trans* t) { ++t->refs; }

void HTTP_Core_Trans_Release(HTTP_Trans* t) {
    if (--t->refs <= 0) Destroy(t);
}

void HTTP_Core_Trans_TimerEvent(HTTP_Trans* t) {
    if (t->waitCounter == 0) return;
    if (--t->waitCounter == 0) HTTP_Core_Trans_Dispose(t, 4);
}

void HTTP_Core_Trans_DropConnection(HTTP_Trans* t) { t->connection = nullptr; }

std::uint32_t HTTP_Core_Trans_GetMethod(const HTTP_Trans* trans) {
    const HTTP_Trans* live = HTTP_Core_Trans_Find(trans);
    return live ? live->request.method : HTTP_CORE_METHOD_NULL;
}
