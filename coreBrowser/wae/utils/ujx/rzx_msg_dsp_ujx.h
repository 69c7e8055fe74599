// Native dispatchers on the phone: the browser's two dispatchers are served
// by the loops of their phone tasks. A message for one travels as its
// address in a KMF message with message id 0xFF to the framework object of
// the destination task (object 86 on the UI task, object 57, QnWae1Server, on
// QN_WAE1_TASK), whose task hands it back to the dispatcher; messages of the
// types 102, 305, 306, 500 and 501 go as a direct link block instead, so they
// always pass the destination task's mailbox.
//
// Both tasks share one address space: the rzx message's pointer is passed as
// it is, in host byte order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kmf_msg.h"
#include "rzx_msg_dsp.h"

struct RZ_MsgDsp_NativeSlot_t {
    RZ_MsgDsp_t* dispatcher;  // null while free
    RZ_Uint8 object;          // the task's framework object
    RZ_Uint8 taskId;
    RZ_Uint8 inUse;
    RZ_Uint16 timerId;        // the dispatcher's OS timer
};
constexpr unsigned RZ_MSGDSP_NATIVE_SLOTS = 2;
constexpr RZ_Uint8 RZ_MSGDSP_UI_OBJECT = 86;
constexpr RZ_Uint8 RZ_MSGDSP_UI_TASK = 28;
constexpr RZ_Uint8 RZ_MSGDSP_WAE_OBJECT = 57;
constexpr RZ_Uint8 RZ_MSGDSP_WAE_TASK = 39;

// Message 0xFF: the payload of the KMF message, which the three receivers
// (QN_WAE1_TASK's loop, QnWae1Server and the browser application) read.
constexpr std::uint8_t RZ_MSGDSP_NATIVE_MESSAGE_ID = 0xFF;
struct RZ_MsgDsp_NativePayload_t {
    std::uint8_t tid;    // 0
    std::uint8_t msgId;  // 0xFF
    std::uint8_t msg[sizeof(RZ_Msg_t*)];  // the rzx message's address
};
static_assert(sizeof(RZ_MsgDsp_NativePayload_t) == 10);

// The direct link block: the link header and the same payload.
struct RZ_MsgDsp_LinkBlock_t {
    KMF_HEADER header;  // media, devices and the length 12
    RZ_MsgDsp_NativePayload_t payload;
};
static_assert(sizeof(RZ_MsgDsp_LinkBlock_t) == 18 && offsetof(RZ_MsgDsp_LinkBlock_t, payload) == KMF_HEADER_SIZE);

// Claims the first free slot for the dispatcher and resumes the slot's task
// when that is not the running task: 1, or 0 when both slots are taken.
RZ_Status_t RZ_MsgDsp_NativeAttach(RZ_MsgDsp_t* dispatcher);
// Gives the dispatcher's slot back.
void RZ_MsgDsp_NativeDetach(RZ_MsgDsp_t* dispatcher);
// Sends the message to the dispatcher's task from the running task (one of
// the slot tasks): 1, or 0 when the link refused the direct block.
RZ_Status_t RZ_MsgDsp_NativeSend(RZ_MsgDsp_t* dispatcher, RZ_Msg_t* msg);
// The direct link send from the source object to the destination object.
RZ_Status_t SendMsgViaZolari(RZ_Msg_t* msg, void* source, void* destination);
// Runs the handler of the message's type on the running task's dispatcher; a
// message without one is left alone. 1.
RZ_Status_t RZ_MsgDsp_NativeDispatch(RZ_Msg_t* msg);
// The running task's dispatcher timer has expired: the idle function runs,
// and the timer runs again while the time-out is above 0.
void RZ_MsgDsp_NativeTimerExpired();
// 1, or 0 when the dispatcher's slot is not in use.
RZ_Status_t RZ_MsgDsp_NativeSetTimeout(RZ_MsgDsp_t* dispatcher, RZ_Int32 timeout);

// A received KMF message (its payload): when it is a message 0xFF from this
// device and from one of the two dispatcher objects, the rzx message it
// carries is dispatched on the running task's dispatcher and the result is
// true. A message 0xFF from anywhere else is logged and not dispatched. The
// caller frees the KMF message in every case.
bool RZ_MsgDsp_NativeReceive(const std::uint8_t* payload);
// Whether the KMF message (its payload) is a message 0xFF.
bool RZ_MsgDsp_IsNativeMessage(const std::uint8_t* payload);

// Dispatcher message 501 on the UI task (key 6): closes the browser
// application (object 0x56) and its options menu once the event that sent
// the message has finished, by the application's event 0x4221 without an
// object to tell; takes the message. 1.
RZ_Status_t RZ_Browser_CloseOnMessage(RZ_Msg_t* msg);
constexpr std::uint16_t RZ_BROWSER_APPLICATION_NUMBER = 0x56;
constexpr std::uint16_t RZ_BROWSER_CLOSE_AND_TELL = 0x4221;

// The slot table (tests).
const RZ_MsgDsp_NativeSlot_t* RZ_MsgDsp_NativeSlots();
