/*
 * Replaces network connections with a log: the connection calls append an entry with a one-letter
 * kind to g_calls and return a status at once. The http_cm_standin functions set what later calls
 * answer and expose the log. The settings and security-info helpers are separate from this and
 * manage real heap blocks.
 */
#include "HttpConnectionManager.h"

#include <cstring>

#include "http_mem.h"

namespace {
std::vector<HttpCmCall> g_calls;
// Returned by the get, new, secure, request and receive calls; the other logged calls return 1
// whatever is set here.
std::uint32_t g_answer = 1;
unsigned g_queued = 0;
void* g_next = nullptr;
const HTTP_CM_Callbacks* g_callbacks = nullptr;

void FreeBlock(std::uint8_t** p) { HTTP_Mem_Free(p); }
}  // namespace

void HttpConnSettings_Init(HttpConnSettings* s) {
    *s = HttpConnSettings{};
    s->bearerKind = 2;
}

void HttpConnSettings_Free(HttpConnSettings* s) {
    if (!s) return;
    // Frees the blocks the settings hold but not the settings record itself, which can then be
    // filled again.
    for (std::uint8_t*& p : s->sub) FreeBlock(&p);
    for (std::uint16_t& n : s->subLength) n = 0;
}

std::uint32_t HttpConnSettings_SetSub(HttpConnSettings* s, HttpConnSub which, const std::uint8_t* data,
                                      std::uint16_t length) {
    // The old block goes before the new one is allocated, so data must not point into it, and a
    // result of 3 leaves the slot empty instead of keeping the old value. Null data or length 0 is
    // the way to clear a slot.
    FreeBlock(&s->sub[which]);
    s->subLength[which] = 0;
    if (!data || !length) return 1;
    auto* copy = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(length));
    if (!copy) return 3;
    std::memcpy(copy, data, length);
    s->sub[which] = copy;
    s->subLength[which] = length;
    return 1;
}

void HTTP_NIF_SecInfo_Free(HTTP_NIF_SecInfo* info) {
    if (!info) return;
    FreeBlock(&info->connection);
    FreeBlock(&info->certificate);
    FreeBlock(&info->extra);
    // Unlike HttpConnSettings_Free, this releases the record too, so it must itself be a heap
    // block.
    HTTP_Mem_Free(&info);
}

std::uint32_t HTTP_CM_Init(std::uint32_t, const HTTP_CM_Callbacks* cbSet) {
    // The first set stays until HTTP_CM_Destroy; later calls return 1 without replacing it. Only
    // the pointer is kept, so the set must outlive its use here.
    if (!g_callbacks) g_callbacks = cbSet;
    return 1;
}
void HTTP_CM_Destroy() { g_callbacks = nullptr; }

std::uint32_t HTTP_CM_GetConnection(void* ctx, void*, const char* host, std::uint16_t port, std::uint8_t secure) {
    g_calls.push_back({'g', ctx, host ? host : "", port, secure, nullptr});
    return g_answer;
}

std::uint32_t HTTP_CM_NewConnection(void* ctx, void*, const char* host, std::uint16_t port, std::uint8_t secure,
                                    HttpConnSettings*) {
    g_calls.push_back({'n', ctx, host ? host : "", port, secure, nullptr});
    // A call with a null ctx takes one connection off the queued count, which stops at 0.
    if (!ctx && g_queued) --g_queued;
    return g_answer;
}

std::uint32_t HTTP_CM_Secure(HTTP_CM_Conn* conn, const char* host, std::uint16_t port, void* cCtx) {
    g_calls.push_back({'s', cCtx, host ? host : "", port, 0, conn});
    return g_answer;
}

std::uint32_t HTTP_CM_SetAttributes(HTTP_CM_Conn* conn, std::uint32_t attr) {
    g_calls.push_back({'a', nullptr, "", 0, attr, conn});
    return 1;
}

std::uint32_t HTTP_CM_CloseConnection(HTTP_CM_Conn* conn, std::uint8_t graceful) {
    g_calls.push_back({'x', nullptr, "", 0, graceful, conn});
    return 1;
}

std::uint32_t HTTP_CM_CloseConnsByAppCtx(void* appCtx) {
    g_calls.push_back({'X', appCtx, "", 0, 0, nullptr});
    // The callback runs inside this call, before it returns, so the caller must be ready for it by
    // then. The log entry is already in place.
    if (g_callbacks && g_callbacks->closeConnsDone) g_callbacks->closeConnsDone(appCtx, 1);
    return 1;
}

std::uint32_t HTTP_CM_Request(HTTP_CM_Conn* conn, void* trId, const std::uint8_t* data, std::uint32_t length,
                              std::uint8_t cont, const std::uint8_t*) {
    // The bytes are copied by length into the entry's text, so zero bytes survive and the caller
    // may release the data afterwards.
    g_calls.push_back({'r', trId, std::string(reinterpret_cast<const char*>(data), length), 0, cont, conn});
    return g_answer;
}

std::uint32_t HTTP_CM_Receive(void* trId, std::uint32_t length) {
    g_calls.push_back({'v', trId, "", 0, length, nullptr});
    return g_answer;
}

std::uint32_t HTTP_CM_TransactionDone(void* trId, void** nextTrId) {
    g_calls.push_back({'d', trId, "", 0, 0, nullptr});
    // The same next transaction is handed out at each call until http_cm_standin_next changes it;
    // null at the start.
    if (nextTrId) *nextTrId = g_next;
    return 1;
}

std::uint32_t HTTP_CM_TransCancel(void* trId) {
    g_calls.push_back({'c', trId, "", 0, 0, nullptr});
    return 1;
}

// True at a count of 0: after http_cm_standin_queued(2) it takes two HTTP_CM_NewConnection calls
// with a null ctx, or one HTTP_CM_FreePendingConnList, to get there.
bool HTTP_CM_IsPendingConnection() { return g_queued == 0; }
void HTTP_CM_FreePendingConnList() { g_queued = 0; }

// Gives the live list and not a copy, so the caller can clear it between steps; later calls can
// move its entries.
std::vector<HttpCmCall>& http_cm_standin_calls() { return g_calls; }
void http_cm_standin_answer(std::uint32_t status) { g_answer = status; }
void http_cm_standin_queued(unsigned count) { g_queued = count; }
void http_cm_standin_next(void* trId) { g_next = trId; }
const HTTP_CM_Callbacks* http_cm_standin_callbacks() { return g_callbacks; }
