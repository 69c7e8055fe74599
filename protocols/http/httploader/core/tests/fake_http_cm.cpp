/*
 * Answers the connection manager's functions at once from file-level variables, without opening a
 * connection. Get, new, request and cancel calls are appended to g_calls, and closing by context
 * goes to a list of its own. Only get and new return the status a test has set; the other
 * operations return 1. The state is shared by all tests of a process and HTTP_CM_Destroy resets
 * just the callbacks, so a test must put back the rest itself.
 */
#include "fake_http_cm.h"

#include <cstdint>

#include "http_mem.h"

namespace {
std::vector<HttpCmCall> g_calls;
std::uint32_t g_answer = 1;
unsigned g_queued = 0;
const HTTP_CM_Callbacks* g_callbacks = nullptr;
std::vector<std::uint32_t> g_closed;
}  // namespace

std::uint32_t HTTP_CM_Init(std::uint32_t, const HTTP_CM_Callbacks* callbacks) {
    g_callbacks = callbacks;
    return 1;
}
void HTTP_CM_Destroy() { g_callbacks = nullptr; }

std::uint32_t HTTP_CM_GetConnection(void* ctx, void*, const char* host, std::uint16_t port, std::uint8_t secure) {
    g_calls.push_back({'g', ctx, host ? host : "", port, secure});
    return g_answer;
}

std::uint32_t HTTP_CM_NewConnection(void* ctx, void*, const char* host, std::uint16_t port, std::uint8_t secure,
                                    HttpConnSettings*) {
    g_calls.push_back({'n', ctx, host ? host : "", port, secure});
    // A call without a transaction takes one connection off the waiting count; the check for zero
    // keeps the unsigned count from wrapping.
    if (!ctx && g_queued) --g_queued;
    return g_answer;
}

std::uint32_t HTTP_CM_Secure(HTTP_CM_Conn*, const char*, std::uint16_t, void*) { return 1; }
std::uint32_t HTTP_CM_SetAttributes(HTTP_CM_Conn*, std::uint32_t) { return 1; }
std::uint32_t HTTP_CM_CloseConnection(HTTP_CM_Conn*, std::uint8_t) { return 1; }

std::uint32_t HTTP_CM_Request(HTTP_CM_Conn*, void* trId, const std::uint8_t*, std::uint32_t, std::uint8_t,
                              const std::uint8_t*) {
    g_calls.push_back({'r', trId, "", 0, 0});
    return 1;
}
std::uint32_t HTTP_CM_Receive(void*, std::uint32_t) { return 1; }
std::uint32_t HTTP_CM_TransactionDone(void*, void**) { return 1; }

std::uint32_t HTTP_CM_TransCancel(void* trId) {
    g_calls.push_back({'c', trId, "", 0, 0});
    return 1;
}

// True means that none is waiting: after http_cm_fake_queued(2) it stays false until two calls
// without a transaction have brought the count to 0.
bool HTTP_CM_IsPendingConnection() { return g_queued == 0; }
void HTTP_CM_FreePendingConnList() {}

std::uint32_t HTTP_CM_CloseConnsByAppCtx(void* appCtx) {
    // The pointer holds an id, not an address, so it is converted back and never followed.
    g_closed.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(appCtx)));
    return 1;
}

HTTP_CM_Census HTTP_CM_GetCensus() { return {}; }
unsigned HTTP_CM_Conn_LiveSockets(const HTTP_CM_Conn*) { return 0; }
std::uint32_t HTTP_CM_Conn_State(const HTTP_CM_Conn*) { return 0; }

std::vector<HttpCmCall>& http_cm_fake_calls() { return g_calls; }
void http_cm_fake_answer(std::uint32_t status) { g_answer = status; }
void http_cm_fake_queued(unsigned count) { g_queued = count; }
const HTTP_CM_Callbacks* http_cm_fake_callbacks() { return g_callbacks; }
std::vector<std::uint32_t>& http_cm_fake_closed_contexts() { return g_closed; }
