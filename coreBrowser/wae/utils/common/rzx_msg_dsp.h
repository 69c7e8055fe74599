// Dispatchers of rzx messages. A dispatcher belongs to one task and holds the
// handlers of the message types it serves, each under a dispatcher key. A
// native dispatcher is served by a phone task's loop (rzx_msg_dsp_ujx.h); a
// PSQ dispatcher by a thread of its own over a protected queue. The constant
// dispatch table makes the browser's two native dispatchers at start-up:
// index 0 (key 6) on the UI task, index 1 (key 5) on QN_WAE1_TASK.
#pragma once

#include <array>

#include "rz_status.h"
#include "rz_types.h"
#include "rzx_datastruct.h"
#include "rzx_msg.h"
#include "rzx_osu_ujx.h"
#include "rzx_psq.h"

constexpr RZ_Uint32 RZ_MSG_PSQ_DSP = 0;
constexpr RZ_Uint32 RZ_MSG_NATIVE_DSP = 1;

constexpr RZ_Uint32 RZ_MSG_KEY_UI = 6;   // the WML user agent and the document layer
constexpr RZ_Uint32 RZ_MSG_KEY_WAE = 5;  // the WMLScript engine

// A handler owns the message it is called with.
using RZ_MsgDsp_Handler_f = RZ_Status_t (*)(RZ_Msg_t* msg);
// Called with 0 when a wait of the dispatcher times out.
using RZ_MsgDsp_IdleFunc_f = void (*)(void* argument);

struct RZ_MsgDsp_HandlerNode_t {
    RZ_MsgDsp_HandlerNode_t* next;
    RZ_Uint16 type;
    RZ_Uint16 key;
    RZ_MsgDsp_Handler_f handler;
};

struct RZ_MsgDsp_t {
    RZ_Uint32 type;  // RZ_MSG_PSQ_DSP or RZ_MSG_NATIVE_DSP
    RZ_Psq_t* queue;
    void* hwnd;
    RZ_Osu_Handle signal;
    RZ_MsgDsp_HandlerNode_t* handlers;  // in registration order
    RZ_Uint32 threadId;                 // the task that serves it
    RZ_MsgDsp_IdleFunc_f func;
    RZ_Int32 timeout;  // milliseconds, -1: none
};

// Context component 5.
struct RZ_MsgDsp_Context_t {
    RZ_DS_Array_t* dispatchers;  // in creation order
    void* hwnd;
};

struct RZ_MsgDsp_Entry_t {
    RZ_Uint16 index;  // which of the table's dispatchers
    RZ_Uint32 dspType;
    RZ_Uint16 key;
    RZ_Uint16 type;
    RZ_MsgDsp_Handler_f handler;
};
constexpr unsigned RZ_MSG_DSP_TABLE_SIZE = 126;
extern const std::array<RZ_MsgDsp_Entry_t, RZ_MSG_DSP_TABLE_SIZE> RZ_MsgDsp_Table;

// The rows served by libraries above this one (the WML user agent's on key
// 6, the WMLScript engine's on key 5; all but 500 and 501) call through a
// registration: each owner registers its handlers when the browser starts.
// A row without a registered handler logs the message and deletes it. Register: 1, or 0 when the
// table has no such row served from above; null unregisters.
RZ_Status_t RZ_MsgDsp_Register(RZ_Uint16 key, RZ_Uint16 type, RZ_MsgDsp_Handler_f handler);
RZ_MsgDsp_Handler_f RZ_MsgDsp_GetRegistered(RZ_Uint16 key, RZ_Uint16 type);

// The WMLScript engine's handlers of the user agent's replies, by name (rows
// of key 5 registered as above).
enum RZ_MsgDsp_EngineReply_t : unsigned {
    RZ_MSG_ENGINE_GETVAR,      // 201
    RZ_MSG_ENGINE_SETVAR,      // 203
    RZ_MSG_ENGINE_PREV,        // 207
    RZ_MSG_ENGINE_NEWCONTEXT,  // 209
    RZ_MSG_ENGINE_GO,          // 211
    RZ_MSG_ENGINE_REFRESH,     // 213
    RZ_MSG_ENGINE_ALERT,       // 124
    RZ_MSG_ENGINE_PROMPT,      // 128
    RZ_MSG_ENGINE_CONFIRM,     // 126
    RZ_MSG_ENGINE_REPLY_COUNT
};
// Null unregisters.
void RZ_MsgDsp_RegisterEngineReply(RZ_MsgDsp_EngineReply_t reply, RZ_MsgDsp_Handler_f handler);
RZ_MsgDsp_Handler_f RZ_MsgDsp_GetEngineReply(RZ_MsgDsp_EngineReply_t reply);

// The dispatcher context (if absent) and the table's dispatchers; 1, or 10
// when out of memory.
RZ_Status_t RZ_MsgDsp_InitContext();
RZ_MsgDsp_Context_t* RZ_MsgDsp_GetContext();
RZ_Status_t RZ_MsgDsp_SetContext(RZ_MsgDsp_Context_t* context);
// Makes the table's dispatchers with their handlers and registers the
// addresses of their keys (key 6 first: address 1, key 5: address 2).
RZ_Status_t RZ_MsgDsp_InitTable();

// A new dispatcher in the context; null on failure (no native slot free,
// no memory, no queue).
RZ_MsgDsp_t* RZ_MsgDsp_New(RZ_Uint32 type);
RZ_Status_t RZ_MsgDsp_AddEntry(RZ_MsgDsp_t* dispatcher, const RZ_MsgDsp_Entry_t* entry);
// Hands the message to the dispatcher: 1, or 0 when it could not take it.
RZ_Status_t RZ_MsgDsp_Send(RZ_MsgDsp_t* dispatcher, RZ_Msg_t* msg);
RZ_MsgDsp_t* RZ_MsgDsp_FindByKey(RZ_Uint32 key);
// The running task's dispatcher, or null.
RZ_MsgDsp_t* RZ_MsgDsp_GetThisDispatcher();
RZ_Status_t RZ_MsgDsp_SetIdleFunc(RZ_MsgDsp_t* dispatcher, RZ_MsgDsp_IdleFunc_f func);
RZ_Status_t RZ_MsgDsp_SetTimeout(RZ_MsgDsp_t* dispatcher, RZ_Int32 timeout);
RZ_Status_t RZ_MsgDsp_SetWindow(void* hwnd);
// Calls the first handler of the message's type; false when the dispatcher
// has none (the message is then left alone).
bool RZ_MsgDsp_Dispatch(RZ_MsgDsp_t* dispatcher, RZ_Msg_t* msg);
// The thread routine of a PSQ dispatcher; never returns.
[[noreturn]] void RZ_MsgDsp_PsqThread(void* dispatcher);
