// A recording handler of rzx messages for tests: registered in place of the
// handlers the WML user agent and the engine register with the dispatch
// table, it records each message's type and the running task and deletes
// the message.
#pragma once

#include <cstdint>
#include <vector>

#include "rz_status.h"
#include "rzx_msg.h"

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
// The same for the rows of the WML user agent (key 6) but 500 and 501.
void browser_handler_record_agent_rows();
