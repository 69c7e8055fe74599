// Stand-in for the HTTP connection manager and the network interface layer
// below it, in the manager's own names and argument orders: it records each
// call and answers with the status a test sets (1 by default); a test plays
// the manager's part by calling the core's callbacks (http_cm_standin_callbacks).
// Pointers: `ctx` and `trId` are the core's transaction, `appCtx` the core
// context's id carried in a pointer-sized value. Response bytes given to the
// core's response callback are a loader allocation that passes to the core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HTTP_CM_Conn;

// The connection settings of a context (built by the server's new-context
// request, read by the network interface layer).
struct HttpConnSettings {
    std::uint8_t* authentication;  // copies of the sub-blocks, header included
    std::uint8_t* packetData;
    std::uint8_t* compression;
    std::uint8_t* dataCall;
    std::uint16_t value8;
    std::uint16_t value10;
    std::uint16_t value12;
    std::uint8_t byte4;
    std::uint8_t byte5;
    std::uint8_t byte14;
    std::uint8_t bearerKind;  // 2 packet data, 0 data call
};
HttpConnSettings* HttpConnSettings_Init();
void HttpConnSettings_Free(HttpConnSettings** settings);

// The core's callbacks, in slot order.
struct HTTP_CM_CbSet {
    std::uint32_t (*getConn)(HTTP_CM_Conn* conn, void* ctx, void* appCtx);
    std::uint32_t (*newConn)(HTTP_CM_Conn* conn, void* ctx, void* appCtx, std::uint32_t status);
    std::uint32_t (*request)(void* trId, std::uint32_t status);
    std::uint32_t (*response)(void* trId, std::uint8_t* data, std::uint32_t length, std::uint32_t status);
    std::uint32_t (*linkStatus)(void* appCtx, std::uint32_t status);
    std::uint32_t (*connClosed)(HTTP_CM_Conn* conn, std::uint32_t status);
    std::uint32_t (*secured)(HTTP_CM_Conn* conn, void* ctx, void* securityInfo, std::uint32_t status);
    std::uint32_t (*closeConnsDone)(void* appCtx, std::uint32_t status);
};

std::uint32_t HTTP_CM_Init(std::uint32_t options, const HTTP_CM_CbSet* cbSet);
void HTTP_CM_Destroy();
std::uint32_t HTTP_CM_GetConnection(void* ctx, void* appCtx, const char* host, std::uint16_t port,
                                    std::uint8_t secure);
std::uint32_t HTTP_CM_NewConnection(void* ctx, void* appCtx, const char* host, std::uint16_t port,
                                    std::uint8_t secure, HttpConnSettings* settings);
std::uint32_t HTTP_CM_Secure(HTTP_CM_Conn* conn, const char* host, std::uint16_t port, void* cCtx);
std::uint32_t HTTP_CM_SetAttributes(HTTP_CM_Conn* conn, std::uint32_t attr);
std::uint32_t HTTP_CM_CloseConnection(HTTP_CM_Conn* conn, std::uint8_t graceful);
std::uint32_t HTTP_CM_CloseConnsByAppCtx(void* appCtx);
// `data` (a loader allocation) passes to the manager, also when refused.
std::uint32_t HTTP_CM_Request(HTTP_CM_Conn* conn, void* trId, std::uint8_t* data, std::uint32_t length,
                              std::uint8_t cont, std::uint8_t* pl);
std::uint32_t HTTP_CM_Receive(void* trId, std::uint32_t length);
std::uint32_t HTTP_CM_TransactionDone(void* trId, void** nextTrId);
std::uint32_t HTTP_CM_TransCancel(void* trId);
bool HTTP_CM_IsPendingConnection();
void HTTP_CM_FreePendingConnList();

// Takes over the socket and SSL servers' answers and indications.
void HTTP_NIF_RecvMessage(std::uint16_t key, void* sender, std::uint8_t* payload);

// ---- What the stand-in saw and answers (tests) ----
struct HttpCmCall {
    char kind;  // 'g' get, 'n' new, 'r' request, 'v' receive, 'd' done, 'c' cancel, 's' secure,
                // 'a' attributes, 'x' close connection, 'X' close by context
    void* trId;
    std::string host;  // host, or the request bytes
    std::uint16_t port;
    std::uint32_t value;  // secure flag, attribute, length, graceful
    HTTP_CM_Conn* conn;
};
std::vector<HttpCmCall>& http_cm_standin_calls();
// The answer to the next operations (1 by default).
void http_cm_standin_answer(std::uint32_t status);
// Connections queued in the manager (HTTP_CM_IsPendingConnection false while some).
void http_cm_standin_queued(unsigned count);
// The transaction HTTP_CM_TransactionDone names as the next one.
void http_cm_standin_next(void* trId);
const HTTP_CM_CbSet* http_cm_standin_callbacks();
