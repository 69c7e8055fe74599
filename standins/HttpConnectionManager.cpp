#include "HttpConnectionManager.h"

namespace {
std::vector<HttpCmCall> g_calls;
std::uint32_t g_answer = 1;
unsigned g_queued = 0;
const HTTP_CM_Callbacks* g_callbacks = nullptr;
}  // namespace

std::uint32_t HTTP_CM_Init(int, const HTTP_CM_Callbacks* callbacks) {
    g_callbacks = callbacks;
    return 1;
}
void HTTP_CM_Destroy() { g_callbacks = nullptr; }

std::uint32_t HTTP_CM_GetConnection(HTTP_Trans* trans, std::uint32_t, const char* host, std::uint16_t port,
                                    std::uint8_t secure) {
    g_calls.push_back({'g', trans, host ? host : "", port, secure});
    return g_answer;
}

std::uint32_t HTTP_CM_NewConnection(HTTP_Trans* trans, std::uint32_t, const char* host, std::uint16_t port,
                                    std::uint8_t secure, void*) {
    g_calls.push_back({'n', trans, host ? host : "", port, secure});
    if (!trans && g_queued) --g_queued;
    return g_answer;
}

std::uint32_t HTTP_CM_Request(HTTP_Trans* trans, void*) {
    g_calls.push_back({'r', trans, "", 0, 0});
    return 1;
}

bool HTTP_CM_IsPendingConnection() { return g_queued == 0; }

void HTTP_CM_TransCancel(HTTP_Trans* trans) { g_calls.push_back({'c', trans, "", 0, 0}); }

std::uint32_t HTTP_CM_CloseConnsByAppCtx(std::uint32_t appCtx) {
    http_cm_standin_closed_contexts().push_back(appCtx);
    return 1;
}

std::vector<HttpCmCall>& http_cm_standin_calls() { return g_calls; }
void http_cm_standin_answer(std::uint32_t status) { g_answer = status; }
void http_cm_standin_queued(unsigned count) { g_queued = count; }
const HTTP_CM_Callbacks* http_cm_standin_callbacks() { return g_callbacks; }

std::vector<std::uint32_t>& http_cm_standin_closed_contexts() {
    static std::vector<std::uint32_t> closed;
    return closed;
}
