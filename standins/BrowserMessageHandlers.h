// Stand-in for the handlers of rzx messages that the browser's dispatch
// table names: those of the WML user agent and the WMLScript engine (the
// browser's WML runtime comes later). Each records its message's type and the running task, and
// deletes the message.
#pragma once

#include <cstdint>
#include <vector>

#include "rz_status.h"
#include "rzx_msg.h"

// The WML user agent, on the UI task.
RZ_Status_t RZ_Wml_Runresp(RZ_Msg_t* msg);                  // 301
RZ_Status_t RZ_Wml_Abortresp(RZ_Msg_t* msg);                // 303
RZ_Status_t RZ_Wml_Getvarreq(RZ_Msg_t* msg);                // 200
RZ_Status_t RZ_Wml_Setvarreq(RZ_Msg_t* msg);                // 202
RZ_Status_t RZ_Wml_Prevreq(RZ_Msg_t* msg);                  // 206
RZ_Status_t RZ_Wml_Newcontextreq(RZ_Msg_t* msg);            // 208
RZ_Status_t RZ_Wml_Goreq(RZ_Msg_t* msg);                    // 210
RZ_Status_t RZ_Wml_Refreshreq(RZ_Msg_t* msg);               // 212
RZ_Status_t RZ_Wml_Continuereq(RZ_Msg_t* msg);              // 305
RZ_Status_t RZ_Wml_wp_makeCallReq(RZ_Msg_t* msg);           // 700
RZ_Status_t RZ_Wml_wp_sendDtmfReq(RZ_Msg_t* msg);           // 701
RZ_Status_t RZ_Wml_wp_addPBEntryReq(RZ_Msg_t* msg);         // 702
RZ_Status_t RZ_Wml_wtai_reservedReq(RZ_Msg_t* msg);         // 703 to 742
RZ_Status_t RZ_Wml_velto_locationInfoReq(RZ_Msg_t* msg);    // 743
RZ_Status_t RZ_Wml_Dialogalertreq(RZ_Msg_t* msg);           // 125
RZ_Status_t RZ_Wml_Notifyerrorreq(RZ_Msg_t* msg);           // 130
RZ_Status_t RZ_Wml_Dialogconfirmreq(RZ_Msg_t* msg);         // 127
RZ_Status_t RZ_Wml_Dialogpromptreq(RZ_Msg_t* msg);          // 129
RZ_Status_t RZ_Wml_Scriptfinishedreq(RZ_Msg_t* msg);        // 120
RZ_Status_t RZ_Wml_Dialoglistselectreq(RZ_Msg_t* msg);      // 131
RZ_Status_t RZ_Wml_Dialogwaepromptreq(RZ_Msg_t* msg);       // 133
RZ_Status_t RZ_Wml_Dialoginputpromptreq(RZ_Msg_t* msg);     // 135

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
