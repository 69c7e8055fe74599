/*
 * Connects the content dispatcher with the owner of MMS pushes. Subscribe and unsubscribe requests
 * are recorded in the tracker, and their answers reach the owner through finished; dispatched
 * content is unpacked, kept in data_ and announced through notified, which passes it on and
 * answers the dispatcher. The receiver has a single slot each for status, key and data, so
 * listeners must read them during the callback, before the next message replaces them.
 */
#include "mms_push_receiver.h"

#include <cstring>

#include "cont_disp.h"
#include "engine_trace.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

// The status of an answer: data bytes 2 to 5, in memory order.
constexpr std::uint32_t kStatusAt = 2;
// The indication's fixed bytes after the transaction and message ids.
constexpr std::uint32_t kIndicationFixed = CONTDISP_DISPATCH_FIXED - 2;

}  // namespace

// ---- MmsPushReceiver ----

MmsPushReceiver::MmsPushReceiver(MessageSink* channel, void* subscriber)
    : channel_(channel), subscriber_(subscriber) {
    // The tracker carries this object as its source, which the subscription compares in its
    // callbacks. It is made before the channel is attached because receive uses it.
    tracker_ = new RequestTracker(static_cast<void*>(this), 0, 127);
    if (!tracker_) engine_debug_printf("MMS PUSH : no memory for the request tracker\n");
    if (channel_) channel_->attach(&channel_receiver_);
}

MmsPushReceiver::~MmsPushReceiver() {
    // The channel goes first, so that it cannot deliver a message while the tracker and the data
    // are being released.
    delete channel_;
    channel_ = nullptr;
    delete tracker_;
    tracker_ = nullptr;
    free_data();
}

void MmsPushReceiver::remove_listener(PushSubscriptionBaseB* listener) {
    if (tracker_) tracker_->remove_listener(listener);
}

void MmsPushReceiver::add_listener(PushSubscriptionBaseB* listener) {
    if (tracker_) tracker_->add_listener(listener);
}

void MmsPushReceiver::subscribe(PushSubscriptionBaseA* requester, const char* content_type,
                                const std::uint8_t* type_code, std::uint8_t type_code_length) {
    if (!tracker_) return;
    // Recorded before sending, because the id travels as the transaction id by which the answer is
    // matched. A request that was not sent is cancelled, as no answer will come for it.
    const std::uint32_t id = tracker_->add_request(kSubscribeKind, requester, nullptr);
    if (!ContDisp_SubscribeReq(static_cast<std::uint8_t>(id), subscriber_, content_type, type_code,
                               type_code_length)) {
        engine_debug_printf("MMS PUSH : subscribe request %u not sent\n", unsigned(id));
        tracker_->cancel(id);
    }
}

void MmsPushReceiver::unsubscribe(PushSubscriptionBaseA* requester, const char* content_type) {
    if (!tracker_) return;
    const std::uint32_t id = tracker_->add_request(kUnsubscribeKind, requester, nullptr);
    if (!ContDisp_UnsubscribeReq(static_cast<std::uint8_t>(id), subscriber_, content_type)) {
        engine_debug_printf("MMS PUSH : unsubscribe request %u not sent\n", unsigned(id));
        tracker_->cancel(id);
    }
}

void MmsPushReceiver::dispatch_response(std::uint32_t status) {
    // The key is that of the latest indication, so the answer has to go out before another one is
    // handled.
    if (!ContDisp_DispatchResp(subscriber_, dispatch_key_, status))
        engine_debug_printf("MMS PUSH : dispatch answer for key %u not sent\n", unsigned(dispatch_key_));
}

// The caller owns the returned block. A second call gives null and length 0 until new content
// arrives.
std::uint8_t* MmsPushReceiver::take_data(std::uint32_t& length) {
    std::uint8_t* data = data_;
    length = data ? data_length_ : 0;
    data_ = nullptr;
    data_length_ = 0;
    return data;
}

void MmsPushReceiver::free_data() {
    if (data_) os_block_dealloc(data_);
    data_ = nullptr;
    data_length_ = 0;
}

bool MmsPushReceiver::is_mms_push(const char* type_text, const std::uint8_t* type_code,
                                  std::uint32_t type_code_length) {
    // The comparison leaves out the terminating zero and so matches a prefix: the MMS type
    // followed by parameters still counts.
    if (type_text && std::strncmp(type_text, kMmsContentType, sizeof kMmsContentType - 1) == 0) return true;
    // Reached also when a text is present but differs; only the first byte of the code is
    // compared.
    return type_code && type_code_length >= 1 && type_code[0] == kMmsContentTypeCode;
}

int MmsPushReceiver::receive(EngineMessage* message) {
    if (!message) return 0;
    switch (message->message_id()) {
        case kSubscribeResponse:
        case kUnsubscribeResponse:
            // The status ends at byte 2 + 4 = 6, so a payload of 5 bytes is too short to read.
            if (message->payload_length() < kStatusAt + 4) {
                engine_debug_printf("MMS PUSH : answer 0x%X of %u bytes without its status, dropped\n",
                                    unsigned(message->message_id()), unsigned(message->payload_length()));
                break;
            }
            // Stored before complete, because finished reads it back through status() while the
            // tracker reports the request.
            std::memcpy(&status_, message->payload_data() + kStatusAt, 4);
            if (tracker_) tracker_->complete(message->transaction_id());
            break;
        case kDispatchIndication:
            dispatched(*message);
            break;
        default:
            break;
    }
    // The message is released here for every id; dispatched only borrows it.
    delete message;
    return 0;
}

void MmsPushReceiver::dispatched(const EngineMessage& message) {
    const std::uint32_t length = message.payload_length();
    // CONTDISP_DISPATCH_FIXED counts the two id bytes, which are not part of an EngineMessage's
    // payload, so the limit is 2 lower.
    if (length < kIndicationFixed) {
        engine_debug_printf("MMS PUSH : dispatched content of %u bytes, dropped\n", unsigned(length));
        return;
    }
    dispatch_key_ = static_cast<std::uint8_t>(message.transaction_id());
    // The dispatcher's reader takes the message as it came: the ids, then
    // the data.
    std::uint8_t* kmf = CM_KMFMes_AllocNoWait(length + 2);
    if (!kmf) {
        engine_debug_printf("MMS PUSH : no memory for dispatched content, dropped\n");
        return;
    }
    // Puts the ids back in front: a payload of 20 bytes makes a buffer of 22.
    kmf[0] = dispatch_key_;
    kmf[1] = static_cast<std::uint8_t>(kDispatchIndication);
    std::memcpy(kmf + 2, message.payload_data(), length);
    ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(kmf);
    // The indication is used after this, so nothing below may reach back into kmf.
    CM_KMFMes_Free(kmf);
    if (!ind) {
        engine_debug_printf("MMS PUSH : dispatched content (key %u) without its content, dropped\n",
                            unsigned(dispatch_key_));
        return;
    }
    if (is_mms_push(ind->mimeType, ind->binaryType, ind->binaryTypeLength)) {
        // A push not taken yet gives way to the newer one.
        free_data();
        data_ = ind->data;
        data_length_ = ind->data ? ind->dataLength : 0;
        // The block now belongs to the receiver; clearing the field keeps ContDisp_FreeDispatchInd
        // from releasing it too.
        ind->data = nullptr;
        ind->dataLength = 0;
    }
    ContDisp_FreeDispatchInd(ind);
    // Sent for content of other types as well, since notified is where the dispatcher gets its
    // answer.
    if (tracker_) tracker_->notify(kDispatchIndication);
}

// ---- MmsPushSubscription ----

MmsPushSubscription::MmsPushSubscription(MmsPushReceiverInterface* receiver) : receiver_(receiver) {
    if (receiver_) receiver_->add_listener(static_cast<PushSubscriptionBaseB*>(this));
}

MmsPushSubscription::~MmsPushSubscription() {
    if (!receiver_) return;
    // The listener is removed while the receiver still exists; the subscription owns the receiver
    // and deletes it next.
    receiver_->remove_listener(static_cast<PushSubscriptionBaseB*>(this));
    delete receiver_;
    receiver_ = nullptr;
}

void MmsPushSubscription::subscribe(MmsPushOwner* owner, const char* content_type, const std::uint8_t* type_code,
                                    std::uint8_t type_code_length) {
    // There is one owner at a time: a further subscribe is ignored until the present owner
    // unsubscribes.
    if (owner_ || !receiver_) return;
    // Set before the request, so that an answer arriving during the call finds its owner.
    owner_ = owner;
    receiver_->subscribe(static_cast<PushSubscriptionBaseA*>(this), content_type, type_code, type_code_length);
}

void MmsPushSubscription::unsubscribe(MmsPushOwner* owner, const char* content_type) {
    if (owner != owner_ || !receiver_) return;
    receiver_->unsubscribe(static_cast<PushSubscriptionBaseA*>(this), content_type);
    // From here on pushed content is freed in notified instead of going to an owner that may be
    // about to be deleted.
    owner_ = nullptr;
}

void MmsPushSubscription::notified(void* source, std::uint32_t message_id) {
    if (!receiver_ || source != receiver_->source() || message_id != MmsPushReceiver::kDispatchIndication) return;
    // The data passes to the owner once; content that was no MMS push left
    // none, and the owner hears nothing of it.
    std::uint32_t length = 0;
    std::uint8_t* data = receiver_->take_data(length);
    if (data) {
        if (owner_)
            owner_->pushed(data, length, 0);
        else
            os_block_dealloc(data);
    }
    // The dispatcher is answered with 0 whether the data went to an owner, was freed or was
    // absent, and only after the data has left the receiver.
    receiver_->dispatch_response(0);
}

void MmsPushSubscription::finished(void* source, std::uintptr_t kind, void*) {
    // Results of another source, or those arriving when no owner is set, are ignored.
    if (!receiver_ || source != receiver_->source() || !owner_) return;
    if (kind == MmsPushReceiver::kSubscribeKind)
        owner_->subscribed(receiver_->status());
    else if (kind == MmsPushReceiver::kUnsubscribeKind)
        owner_->unsubscribed(receiver_->status());
}
