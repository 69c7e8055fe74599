// The HTTP core: the programming interface of the HTTP loader between the
// server-message layer of HTTPServer and the loader's contexts,
// transactions and connection manager. Plain functions with module state,
// all running in APPL_PROT_TASK.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "http_trans.h"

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

// The nine upper callbacks, in slot order.
struct HttpCoreCallbacks {
    void (*loadReqCB)(std::uint32_t ctx, HttpCoreTrans* trans, std::uint32_t status);
    void (*loadHeadReqCB)(std::uint32_t ctx, HttpCoreTrans* trans, std::uint32_t status);
    void (*loadBodyReqCB)(std::uint32_t ctx, HttpCoreTrans* trans, std::uint32_t status);
    // The head (may be none after a memory failure) passes to the receiver.
    void (*loadHeadRespCB)(std::uint32_t ctx, HttpCoreTrans* trans, HttpCoreHead* head, std::uint32_t status);
    // The part (may be none) passes to the receiver.
    void (*loadBodyRespCB)(std::uint32_t ctx, HttpCoreTrans* trans, HTTP_Buffer* part, std::uint32_t status,
                           std::uint8_t last);
    void (*cancelCB)(std::uint32_t ctx, HttpCoreTrans* trans);
    void (*cancelAllCB)(std::uint32_t ctx);
    void (*destroyCtxCB)(std::uint32_t ctx);
    void (*connStateCB)(std::uint32_t ctx, std::uint32_t state);
};

struct HTTP_Core_LoadArgs {
    std::uint32_t contextId;
    HttpCoreTrans** transOut;
    HttpCoreLoadParams* request;
    HttpCoreLoadOptions* options;
};

std::uint32_t HTTP_Core_Init(const HttpCoreCallbacks* callbacks);
std::uint32_t HTTP_Core_Done();
std::uint32_t HTTP_Core_TimerTick();
// The callbacks given at initialisation (none before).
const HttpCoreCallbacks* HTTP_Core_GetCallbacks();

std::uint32_t HTTP_Core_Api_CreateContext(HttpCoreCtxSettings* settings, SimWord a, SimWord b, std::uint32_t* out);
std::uint32_t HTTP_Core_Api_DestroyContext(std::uint32_t contextId);
// The load description and options pass to the core, also on failure.
std::uint32_t HTTP_Core_Api_LoadReq(const HTTP_Core_LoadArgs* args);
std::uint32_t HTTP_Core_Api_LoadHeadReq(const HTTP_Core_LoadArgs* args);
std::uint32_t HTTP_Core_Api_LoadBodyReq(std::uint32_t contextId, HttpCoreTrans* trans, HTTP_Buffer* body,
                                        std::uint8_t lastPart);
std::uint32_t HTTP_Core_Api_LoadResp(std::uint32_t contextId, HttpCoreTrans* trans);
std::uint32_t HTTP_Core_Api_Cancel(HttpCoreTrans* trans);
std::uint32_t HTTP_Core_Api_cancelAllCB(std::uint32_t contextId);
std::uint32_t HTTP_Core_Api_TakeOwnership(std::uint32_t contextId, HttpCoreTrans* trans);
std::uint32_t HTTP_Core_Api_ReturnOwnership(std::uint32_t contextId, HttpCoreTrans* trans);

// The connection manager's callbacks (slot order of HTTP_CM_Callbacks).
std::uint32_t HTTP_Core_ConnMgrCB_getConn(HTTP_CM_Conn* conn, void* ctx, void* appCtx);
std::uint32_t HTTP_Core_ConnMgrCB_newConn(HTTP_CM_Conn* conn, void* ctx, void* appCtx, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_request(void* trId, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_response(void* trId, std::uint8_t* data, std::uint32_t length,
                                           std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_status(void* appCtx, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_connDone(HTTP_CM_Conn* conn, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_secure(HTTP_CM_Conn* conn, void* ctx, HTTP_NIF_SecInfo* info, std::uint32_t status);
std::uint32_t HTTP_Core_ConnMgrCB_ctxClosed(void* appCtx, std::uint32_t status);
// The application context the manager is given: the HTTP context's id as a
// pointer-sized word.
inline void* HTTP_Core_AppCtx(std::uint32_t contextId) { return reinterpret_cast<void*>(std::uintptr_t{contextId}); }
inline std::uint32_t HTTP_Core_AppCtxId(const void* appCtx) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(appCtx));
}
