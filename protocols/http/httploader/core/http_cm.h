// The HTTP connection manager: between the HTTP core's transactions and the
// network interface layer. It keeps network links (one per application
// context), connections to a host and port (at most five at a time, more
// wait in a pending list), their sockets (at most three live each) and its
// own transaction records, and reports to the core through eight callbacks.
// Everything runs in the application-protocol task; nothing blocks.
#pragma once

#include <cstdint>

#include "http_nif.h"

struct HTTP_CM_Conn;

// The core's connection callback set, in this order.
struct HTTP_CM_Callbacks {
    std::uint32_t (*getConn)(HTTP_CM_Conn* conn, void* ctx, void* appCtx);
    std::uint32_t (*newConn)(HTTP_CM_Conn* conn, void* ctx, void* appCtx, std::uint32_t status);
    std::uint32_t (*request)(void* trId, std::uint32_t status);
    // The data block passes to the core.
    std::uint32_t (*response)(void* trId, std::uint8_t* data, std::uint32_t length, std::uint32_t status);
    std::uint32_t (*linkStatus)(void* appCtx, std::uint32_t status);
    std::uint32_t (*connClosed)(HTTP_CM_Conn* conn, std::uint32_t status);
    std::uint32_t (*secured)(HTTP_CM_Conn* conn, void* ctx, HTTP_NIF_SecInfo* info, std::uint32_t status);
    std::uint32_t (*closeConnsDone)(void* appCtx, std::uint32_t status);
};

// Status values of this layer.
enum : std::uint32_t {
    HTTP_CM_FAIL = 0,
    HTTP_CM_OK = 1,
    HTTP_CM_NO_MEMORY = 3,
    HTTP_CM_NOT_A_CONNECTION = 5,
    HTTP_CM_CANCELLED = 8,
    HTTP_CM_LINK_FAILURE = 9,
    HTTP_CM_RELEASED = 20,
    HTTP_CM_UNKNOWN_TRANS = 21,
    HTTP_CM_REQUEST_SENT = 23,
    HTTP_CM_CLOSED_BEFORE_RESPONSE = 24,
    HTTP_CM_QUEUED = 25,
    HTTP_CM_EVICTED = 27,
    HTTP_CM_SHUTDOWN = 28,
    HTTP_CM_LINK_DISCONNECTED = 46,
    HTTP_CM_LINK_CLOSED = 47,
};

constexpr unsigned HTTP_CM_MAX_CONNECTIONS = 5;
constexpr unsigned HTTP_CM_MAX_SOCKETS = 3;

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
// True when no connection waits for a place among the five.
bool HTTP_CM_IsPendingConnection();
void HTTP_CM_FreePendingConnList();

// What the manager holds (tests and traces): connections set up or being
// set up (lookup-only ones apart), pending connections, links, and the live
// sockets of a connection.
struct HTTP_CM_Census {
    unsigned connections;
    unsigned lookups;
    unsigned pending;
    unsigned links;
};
HTTP_CM_Census HTTP_CM_GetCensus();
unsigned HTTP_CM_Conn_LiveSockets(const HTTP_CM_Conn* conn);
std::uint32_t HTTP_CM_Conn_State(const HTTP_CM_Conn* conn);
