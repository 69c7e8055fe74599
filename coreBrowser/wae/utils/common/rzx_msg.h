// rzx messages: the records by which the browser's modules on the UI task and
// on QN_WAE1_TASK talk to each other. A message is addressed by 16-bit
// message addresses; an address stands for a dispatcher (rzx_msg_dsp.h),
// handed out 1, 2, 3, ... on the first request for a dispatcher key and never
// reused. Sending hands the message to the destination's dispatcher, which
// calls the handler of the message's type; that handler owns the message.
#pragma once

#include "rz_status.h"
#include "rz_types.h"
#include "rzx_datastruct.h"

struct RZ_MsgDsp_t;

struct RZ_Msg_t {
    RZ_Msg_t* next;  // while it waits in a protected queue
    void* data;      // not owned
    RZ_Uint16 tid;
    RZ_Uint16 src;
    RZ_Uint16 dst;   // 0: no address
    RZ_Uint16 type;
    RZ_Int32 status;
};

// One address of the message-address table.
struct RZ_Msg_Registration_t {
    RZ_Uint32 key;  // the dispatcher key
    RZ_Uint16 address;
    RZ_MsgDsp_t* dispatcher;
};

// Context component 4.
struct RZ_Msg_Context_t {
    RZ_DS_Array_t* registrations;
    RZ_Uint16 nextAddress;
};

// The address table (if absent), then the dispatchers of the dispatch table;
// 1, or 10 when out of memory.
RZ_Status_t RZ_Msg_InitContext();
RZ_Msg_t* RZ_Msg_New(RZ_Uint16 tid, RZ_Uint16 src, RZ_Uint16 dst, RZ_Uint16 type);
// Frees the record, not its data; null is ignored.
void RZ_Msg_Delete(RZ_Msg_t* msg);
RZ_Msg_t* RZ_Msg_Init(RZ_Msg_t* msg, RZ_Uint16 tid, RZ_Uint16 dst, RZ_Uint16 src, RZ_Uint16 type, RZ_Int32 status,
                      void* data);
// 1 when the destination's dispatcher has the message; otherwise the caller
// keeps the message and its data: 2 for no destination, 0 for an unknown
// one or a dispatcher that could not take it.
RZ_Status_t RZ_Msg_Send(RZ_Msg_t* msg);
// The same, with the dispatcher's own status; the message is never deleted.
RZ_Status_t RZ_Msg_SendNoDelete(RZ_Msg_t* msg);
// Back to the sender with a new type; the message is deleted when not sent.
RZ_Status_t RZ_Msg_Reply(RZ_Msg_t* msg, RZ_Uint16 type);
// On to another address with a new type; deleted when not sent.
RZ_Status_t RZ_Msg_Forward(RZ_Msg_t* msg, RZ_Uint16 dst, RZ_Uint16 type);
// The address of a dispatcher key: 1, 11 when no dispatcher serves the key,
// 10 when out of memory.
RZ_Status_t RZ_Msg_GetAddress(RZ_Uint32 key, RZ_Uint16* address);
// The address of the running task's dispatcher: 1, 11 when the task has
// none, 0 when its dispatcher has no address yet.
RZ_Status_t RZ_Msg_GetThisAddress(RZ_Uint16* address);
RZ_Msg_Registration_t* RZ_Msg_FindAddress(RZ_Msg_Context_t* context, RZ_Uint16 address);
