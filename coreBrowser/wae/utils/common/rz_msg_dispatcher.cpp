/*
 * Carries message objects from a poster to a listener by way of the task's own mailbox.
 * PostMessage wraps the object in an rzx message, and DispatchMessage unwraps it later and calls
 * the listener. Whether a listener is called is decided by the dispatcher's enabled flag at
 * delivery, not at posting.
 */
#include "rz_msg_dispatcher.h"

namespace {

constexpr RZ_Uint16 kMessageType = 500;

// Reads id, data and ownership in the order RZ_Msg_Message_New passes them. The listener is not an
// argument; PostMessage sets it.
RZ_Status_t MessageConstruct(RZ_Object_t* object, va_list* args) {
    auto* m = reinterpret_cast<RZ_Msg_Message_t*>(object);
    m->messageId = static_cast<RZ_Uint16>(va_arg(*args, RZ_Word));
    m->data = reinterpret_cast<RZ_Object_t*>(va_arg(*args, RZ_Word));
    m->ownsData = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word) != 0);
    return RZ_STAT_SUCCESS;
}

// Data that the message does not own is left alone, so its owner must keep it alive until the
// message has been handled.
void MessageDestruct(RZ_Object_t* object) {
    auto* m = reinterpret_cast<RZ_Msg_Message_t*>(object);
    if (m->ownsData && m->data) {
        RZ_Object_Delete(m->data);
        m->data = nullptr;
    }
}

}  // namespace

const RZ_Object_DynamicClass_t RZ_Msg_Message_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_Msg_Message_t),
    MessageConstruct,
    MessageDestruct};

const RZ_Object_Class_t RZ_Msg_MessageDispatcher_Class = {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary};

RZ_Msg_MessageDispatcher_t RZ_Msg_MessageDispatcher = {{&RZ_Msg_MessageDispatcher_Class}, 0};

RZ_Msg_Message_t* RZ_Msg_Message_New(RZ_Uint16 messageId, RZ_Object_t* data, RZ_Bool ownsData) {
    return static_cast<RZ_Msg_Message_t*>(RZ_Object_New(&RZ_Msg_Message_Class, messageId, data, ownsData ? 1 : 0));
}

// Sender and receiver are the same address, this task's. The listener is stored as a bare pointer
// and first used at dispatch, so it must still exist then.
RZ_Status_t RZ_Msg_MessageDispatcher_PostMessage(RZ_Msg_MessageDispatcher_t* dispatcher, RZ_Msg_Message_t* message,
                                                 RZ_Object_t* listener) {
    RZ_ASSERT(dispatcher != nullptr);
    RZ_ASSERT(message != nullptr);
    RZ_ASSERT(listener != nullptr);
    RZ_Uint16 address = 0;
    const RZ_Status_t status = RZ_Msg_GetThisAddress(&address);
    RZ_ASSERT(status == RZ_STAT_SUCCESS);
    RZ_Msg_t* msg = RZ_Msg_New(0, address, address, kMessageType);
    if (!msg) return RZ_STAT_OUT_OF_MEMORY;
    msg->data = message;
    message->listener = listener;
    const RZ_Status_t sent = RZ_Msg_Send(msg);
    if (sent == RZ_STAT_SUCCESS) return sent;
    RZ_Msg_Delete(msg);
    return RZ_Status_Fold(sent);
}

RZ_Status_t RZ_Msg_MessageDispatcher_DispatchMessage(RZ_Msg_t* msg) {
    RZ_Status_t status = RZ_STAT_UNEXPECTED_ERROR;
    auto* message = static_cast<RZ_Msg_Message_t*>(msg->data);
    if (RZ_Msg_MessageDispatcher.enabled) {
        RZ_Object_t* listener = message->listener;
        RZ_ClassOf<RZ_Msg_IMessageListener_Class_t>(listener)->handleMessage(listener, message);
        status = RZ_STAT_SUCCESS;
    } else if (message) {
        // Until a listener takes it the message object is the rzx message's:
        // one that reaches nobody goes with it (and its data, where it owns
        // that), or every message still queued when the shell ends stays.
        RZ_Object_Delete(message);
    }
    // By now the message object is the listener's or already deleted, so the link is cut before
    // the rzx message goes.
    msg->data = nullptr;
    RZ_Msg_Delete(msg);
    return status;
}
