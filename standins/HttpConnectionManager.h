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
// request, read by the network interface layer). Each sub-block copy holds
// the whole sub-block with its 4-byte header.
enum HttpConnSub : int {
    HTTP_CONNSUB_AUTH = 0,         // sub-block 20
    HTTP_CONNSUB_PACKET = 1,       // sub-block 14
    HTTP_CONNSUB_COMPRESSION = 2,  // sub-block 15
    HTTP_CONNSUB_CIRCUIT = 3,      // sub-block 21
};
struct HttpConnSettings {
    std::uint8_t* sub[4];
    std::uint16_t subLength[4];
    std::uint16_t promptValue;     // request bytes 8-9
    std::uint16_t securityParam;   // request bytes 10-11
    std::uint16_t appId;           // request bytes 12-13
    std::uint8_t promptByte;       // request byte 4
    std::uint8_t securityMode;     // request byte 5
    std::uint8_t securityOptions;  // request byte 14
    std::uint8_t bearerKind;       // 0 circuit-switched, 2 packet
};
void HttpConnSettings_Init(HttpConnSettings* settings);
// Frees the sub-block copies (the record stays the caller's).
void HttpConnSettings_Free(HttpConnSettings* settings);
// Stores a copy of `length` bytes of a sub-block; 1, or 3 without memory.
std::uint32_t HttpConnSettings_SetSub(HttpConnSettings* settings, HttpConnSub which, const std::uint8_t* data,
                                      std::uint16_t length);

// The security sub-blocks of a secured connection.
struct HTTP_NIF_SecInfo {
    std::uint8_t* connection;   // 0xFE01
    std::uint8_t* certificate;  // 0xFF06
    std::uint8_t* extra;        // 0xFF08
};
// Frees the blocks and the record.
void HTTP_NIF_SecInfo_Free(HTTP_NIF_SecInfo* info);

// The core's callbacks, in slot order.
struct HTTP_CM_Callbacks {
    std::uint32_t (*getConn)(HTTP_CM_Conn* conn, void* ctx, void* appCtx);
    std::uint32_t (*newConn)(HTTP_CM_Conn* conn, void* ctx, void* appCtx, std::uint32_t status);
    std::uint32_t (*request)(void* trId, std::uint32_t status);
    std::uint32_t (*response)(void* trId, std::uint8_t* data, std::uint32_t length, std::uint32_t status);
    std::uint32_t (*linkStatus)(void* appCtx, std::uint32_t status);
    std::uint32_t (*connClosed)(HTTP_CM_Conn* conn, std::uint32_t status);
    std::uint32_t (*secured)(HTTP_CM_Conn* conn, void* ctx, HTTP_NIF_SecInfo* info, std::uint32_t status);
    std::uint32_t (*closeConnsDone)(void* appCtx, std::uint32_t status);
};

std::uint32_t HTTP_CM_Init(std::uint32_t options, const HTTP_CM_Callbacks* cbSet);
void HTTP_CM_Destroy();
std::uint32_t HTTP_CM_GetConnection(void* ctx, void* appCtx, const char* host, std::uint16_t port,
                                    std::uint8_t secure);
std::uint32_t HTTP_CM_NewConnection(void* ctx, void* appCtx, const char* host, std::uint16_t port,
                                    std::uint8_t secure, HttpConnSettings* settings);
std::uint32_t HTTP_CM_Secure(HTTP_CM_Conn* conn, const char* host, std::uint16_t port, void* cCtx);
std::uint32_t HTTP_CM_SetAttributes(HTTP_CM_Conn* conn, std::uint32_t attr);
std::uint32_t HTTP_CM_CloseConnection(HTTP_CM_Conn* conn, std::uint8_t graceful);
std::uint32_t HTTP_CM_CloseConnsByAppCtx(void* appCtx);
// `data` stays the caller's (the manager copies what it sends); `pl` points
// at a byte that is non-zero when the transaction may be pipelined.
std::uint32_t HTTP_CM_Request(HTTP_CM_Conn* conn, void* trId, const std::uint8_t* data, std::uint32_t length,
                              std::uint8_t cont, const std::uint8_t* pl);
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
const HTTP_CM_Callbacks* http_cm_standin_callbacks();
