// The HTTP core: the programming interface of the HTTP loader between the
// server-message layer of HTTPServer and the loader's contexts,
// transactions and connection manager. Plain functions with module state,
// all running in APPL_PROT_TASK.
#pragma once

#include <cstdint>

#include "SimTypes.h"

struct HTTP_Trans;
struct HttpCoreCtxSettings;
struct HTTP_List;
struct HTTP_Buffer;
struct HTTP_CM_Conn;
struct HTTP_NIF_SecInfo;

// Loader statuses.
constexpr std::uint32_t HTTP_STATUS_WRONG_STATE = 0;
constexpr std::uint32_t HTTP_STATUS_OK = 1;
constexpr std::uint32_t HTTP_STATUS_NO_MEMORY = 3;
constexpr std::uint32_t HTTP_STATUS_TIMEOUT = 4;
constexpr std::uint32_t HTTP_STATUS_BAD_ARGUMENT = 5;
constexpr std::uint32_t HTTP_STATUS_NOT_LOADABLE = 7;
constexpr std::uint32_t HTTP_STATUS_CANCELLED = 8;
constexpr std::uint32_t HTTP_STATUS_BEARER_SUSPENDED = 48;

// Transaction states.
enum : int {
    HTTP_TS_GETCONN = 1,
    HTTP_TS_NEWCONN = 2,
    HTTP_TS_MORE_BODY = 3,
    HTTP_TS_SENDING = 4,
    HTTP_TS_WAIT_CLIENT = 5,
    HTTP_TS_RECEIVING = 6,
    HTTP_TS_FILTERED = 7,
    HTTP_TS_SECURE = 8,
    HTTP_TS_TUNNEL = 9,
};

// The nine callbacks to the server-message layer, in slot order.
struct HTTP_Core_Callbacks {
    void (*loadReqCB)(std::uint32_t ctx, HTTP_Trans* trans, std::uint32_t status);
    void (*loadHeadReqCB)(std::uint32_t ctx, HTTP_Trans* trans, std::uint32_t status);
    void (*loadBodyReqCB)(std::uint32_t ctx, HTTP_Trans* trans, std::uint32_t status);
    void (*loadHeadRespCB)(std::uint32_t ctx, HTTP_Trans* trans, void* head, std::uint32_t status);
    void (*loadBodyRespCB)(std::uint32_t ctx, HTTP_Trans* trans, HTTP_Buffer* body, std::uint32_t status,
                           std::uint8_t lastPart);
    void (*cancelledCB)(std::uint32_t ctx, HTTP_Trans* trans);
    void (*cancelAllCB)(std::uint32_t ctx);
    void (*ctxClosedCB)(std::uint32_t ctx);
    void (*connStateCB)(std::uint32_t ctx, std::uint32_t state);
};

// A load as the server-message layer gives it: moved into the transaction.
struct HTTP_LoadRequest {
    char* url;
    std::uint32_t method;
    HTTP_List* headers;
    std::uint32_t bodyLength;
    std::uint8_t* body;
};

struct HTTP_LoadOptions {
    std::uint32_t mode;
    std::uint8_t flag;
    std::uint32_t third;
};

struct HTTP_Core_LoadArgs {
    std::uint32_t contextId;
    HTTP_Trans** transOut;
    HTTP_LoadRequest* request;
    HTTP_LoadOptions* options;
};

std::uint32_t HTTP_Core_Init(const HTTP_Core_Callbacks* callbacks);
std::uint32_t HTTP_Core_Done();
std::uint32_t HTTP_Core_TimerTick();
// The callbacks given at initialisation (none before).
const HTTP_Core_Callbacks* HTTP_Core_GetCallbacks();
void* HTTP_Core_DefaultFilters();

std::uint32_t HTTP_Core_Api_CreateContext(HttpCoreCtxSettings* settings, SimWord a, SimWord b, std::uint32_t* out);
std::uint32_t HTTP_Core_Api_DestroyContext(std::uint32_t contextId);
std::uint32_t HTTP_Core_Api_LoadReq(const HTTP_Core_LoadArgs* args);
std::uint32_t HTTP_Core_Api_LoadHeadReq(const HTTP_Core_LoadArgs* args);
std::uint32_t HTTP_Core_Api_LoadBodyReq(std::uint32_t contextId, HTTP_Trans* trans, HTTP_Buffer* body,
                                        std::uint8_t lastPart);
std::uint32_t HTTP_Core_Api_LoadResp(std::uint32_t contextId, HTTP_Trans* trans);
std::uint32_t HTTP_Core_Api_Cancel(HTTP_Trans* trans);
std::uint32_t HTTP_Core_Api_cancelAllCB(std::uint32_t contextId);
std::uint32_t HTTP_Core_Api_TakeOwnership(std::uint32_t contextId, HTTP_Trans* trans);
std::uint32_t HTTP_Core_Api_ReturnOwnership(std::uint32_t contextId, HTTP_Trans* trans);

std::uint32_t HTTP_Core_StartTrans(std::uint32_t contextId, HTTP_Trans** transOut, HTTP_LoadRequest* request,
                                   int kind, HTTP_LoadOptions* options);

// The connection manager's callbacks, in the order of its callback set. The
// application context the manager is given is the HTTP context's id, as a
// pointer-sized word.
std::uint32_t HTTP_Core_ConnMgrCB_getConn(HTTP_CM_Conn* conn, void* ctx, void* appCtx);
std::uint32_t HTTP_Core_ConnMgrCB_newConn(HTTP_CM_Conn* conn, void* ctx, void* appCtx, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_request(void* trId, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_response(void* trId, std::uint8_t* data, std::uint32_t length, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_status(void* appCtx, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_connDone(HTTP_CM_Conn* conn, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_secure(HTTP_CM_Conn* conn, void* ctx, HTTP_NIF_SecInfo* info, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_ctxClosed(void* appCtx, std::uint32_t status);
inline void* HTTP_Core_AppCtx(std::uint32_t contextId) { return reinterpret_cast<void*>(std::uintptr_t{contextId}); }
inline std::uint32_t HTTP_Core_AppCtxId(const void* appCtx) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(appCtx));
}
