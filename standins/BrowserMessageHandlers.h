// Stand-in for the handlers of rzx messages that the browser's dispatch
// table names for the WML user agent (the browser's WML runtime comes
// later); the engine registers its own. Each records its message's type and
// the running task, and deletes the message.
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
// (the engine's rows, RZ_MsgDsp_Register).
RZ_Status_t browser_handler_record(RZ_Msg_t* msg);
// Registers browser_handler_record for every row of the engine (key 5), in
// place of the engine's own handlers.
void browser_handler_record_engine_rows();
