// Stand-in for the HTTP connection manager: records each request and answers
// with the status a test sets (1, accepted, by default); records the
// contexts whose connections it was asked to close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HTTP_Trans;

struct HTTP_CM_Callbacks {
    std::uint32_t (*getConn)(void* connRef, HTTP_Trans* trans, void* connection);
    std::uint32_t (*newConn)(void* connRef, HTTP_Trans* trans, void* connection, std::uint32_t status);
    std::uint32_t (*request)(HTTP_Trans* trans, std::uint32_t status);
    std::uint32_t (*response)(HTTP_Trans* trans, std::uintptr_t a, std::uintptr_t b, int flag);
    std::uint32_t (*status)(std::uint32_t contextId, std::uint32_t state);
    std::uint32_t (*connDone)(void* connection, std::uint32_t status);
    std::uint32_t (*secure)(void* connection, HTTP_Trans* trans, void* session, std::uint32_t status);
    std::uint32_t (*ctxClosed)(std::uint32_t contextId);
};

std::uint32_t HTTP_CM_Init(int unused, const HTTP_CM_Callbacks* callbacks);
void HTTP_CM_Destroy();
std::uint32_t HTTP_CM_GetConnection(HTTP_Trans* trans, std::uint32_t contextId, const char* host,
                                    std::uint16_t port, std::uint8_t secure);
std::uint32_t HTTP_CM_NewConnection(HTTP_Trans* trans, std::uint32_t contextId, const char* host,
                                    std::uint16_t port, std::uint8_t secure, void* linkSettings);
std::uint32_t HTTP_CM_Request(HTTP_Trans* trans, void* connection);
bool HTTP_CM_IsPendingConnection();
void HTTP_CM_TransCancel(HTTP_Trans* trans);
// Closes every connection of the application context (the context id); 1.
std::uint32_t HTTP_CM_CloseConnsByAppCtx(std::uint32_t appCtx);

struct HttpCmCall {
    char kind;  // 'g' get, 'n' new, 'r' request, 'c' cancel
    HTTP_Trans* trans;
    std::string host;
    std::uint16_t port;
    std::uint8_t secure;
};
std::vector<HttpCmCall>& http_cm_standin_calls();
// The answer to the next get and new requests.
void http_cm_standin_answer(std::uint32_t status);
// Connections queued in the manager (HTTP_CM_IsPendingConnection false while some).
void http_cm_standin_queued(unsigned count);
const HTTP_CM_Callbacks* http_cm_standin_callbacks();
// The ids passed to HTTP_CM_CloseConnsByAppCtx so far.
std::vector<std::uint32_t>& http_cm_standin_closed_contexts();
