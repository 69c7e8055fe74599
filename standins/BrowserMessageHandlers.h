// Stand-in for the handlers of rzx messages that the browser's dispatch
// table names: those of the WML user agent and the WMLScript engine (the
// browser's WML runtime comes later). Each records its message's type and the running task, and
// deletes the message.
#pragma once

#include <cstdint>
#include <vector>

#include "rz_status.h"
#include "rzx_msg.h"

// The WMLScript engine, on QN_WAE1_TASK (its replies to the library calls'
// requests are the engine's own, registered with the dispatch table).
RZ_Status_t RZ_Script_runReq(RZ_Msg_t* msg);                // 300
RZ_Status_t RZ_Script_abortReq(RZ_Msg_t* msg);              // 302
RZ_Status_t RZ_Script_resumeReq(RZ_Msg_t* msg);             // 304
RZ_Status_t RZ_Script_notifyErrorResp(RZ_Msg_t* msg);       // 141
RZ_Status_t RZ_Script_finishResp(RZ_Msg_t* msg);            // 121
RZ_Status_t RZ_Script_continueResp(RZ_Msg_t* msg);          // 306
RZ_Status_t RZ_Script_wtaiResp(RZ_Msg_t* msg);              // 750 to 793
RZ_Status_t RZ_Script_dialogResp(RZ_Msg_t* msg);            // 132, 134, 136
RZ_Status_t RZ_Script_loaderGoneInd(RZ_Msg_t* msg);         // 502

// ---- Test view ----
struct BrowserHandlerCall {
    std::uint16_t type;
    std::uint8_t task;  // the running task
};
std::vector<BrowserHandlerCall> browser_handler_calls();
void browser_handler_calls_clear();
// Runs before each handler on the handler's task; a hook that returns true
// has taken the message (it is then neither recorded nor deleted). Null: no
// hook.
void browser_handler_hook_set(bool (*hook)(RZ_Msg_t* msg));
// A recording handler for tests that register it in place of another
// (the engine's replies, RZ_MsgDsp_RegisterEngineReply).
RZ_Status_t browser_handler_record(RZ_Msg_t* msg);
