// Msg messages: a browser object posts a message object to a listener and
// has it handled later, from the task's message loop. The one dispatcher
// wraps the message into an rzx message of type 500 to the posting task's own
// dispatcher; type 500 always travels through the task's mailbox, so the
// listener runs after the poster has returned, and only while the shell has
// the dispatcher enabled.
#pragma once

#include "rz_object.h"
#include "rzx_msg.h"

struct RZ_Msg_Message_t {
    RZ_Object_Core_t core;
    RZ_Uint16 messageId;   // the poster's
    RZ_Object_t* data;     // an object or null
    RZ_Uint8 ownsData;     // the message deletes data with itself
    RZ_Object_t* listener; // set when posted
};
extern const RZ_Object_DynamicClass_t RZ_Msg_Message_Class;

// A listener is a secondary of an interface whose first operation takes the
// message; its status is not read.
struct RZ_Msg_IMessageListener_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*handleMessage)(RZ_Object_t* listener, RZ_Msg_Message_t* message);
};

struct RZ_Msg_MessageDispatcher_t {
    RZ_Object_Core_t core;
    RZ_Uint8 enabled;  // set by the shell while it runs
};
extern const RZ_Object_Class_t RZ_Msg_MessageDispatcher_Class;
extern RZ_Msg_MessageDispatcher_t RZ_Msg_MessageDispatcher;

// Null when out of memory.
RZ_Msg_Message_t* RZ_Msg_Message_New(RZ_Uint16 messageId, RZ_Object_t* data, RZ_Bool ownsData);
// 1, 10 or 11.
RZ_Status_t RZ_Msg_MessageDispatcher_PostMessage(RZ_Msg_MessageDispatcher_t* dispatcher, RZ_Msg_Message_t* message,
                                                 RZ_Object_t* listener);
// The handler of type 500: 1 when the listener was called, 11 when the
// dispatcher is not enabled. The rzx message is deleted; the message object
// is the listener's once it is called, else it is deleted with its rzx
// message (owned data too).
RZ_Status_t RZ_Msg_MessageDispatcher_DispatchMessage(RZ_Msg_t* msg);
