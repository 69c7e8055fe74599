// The transport engine's client of the content dispatcher (resource 0x49)
// and the subscription that hands what it receives to one owner at a time.
//
// MmsPushReceiver subscribes and unsubscribes content types from the task
// dispatcher's connection object, takes in dispatched content (indication
// 7), keeps the data of an MMS push until someone takes it, and answers
// the dispatch. Requests are numbered by a RequestTracker (ids 0..127),
// which tells the requester finished(receiver, kind, none) when the
// dispatcher answers: kind 1 for a subscribe, 3 for an unsubscribe.
//
// MmsPushSubscription holds the receiver and forwards to its owner: the
// subscribe and unsubscribe statuses, and the data of each MMS push, which
// passes to the owner exactly once. Every dispatched content is answered
// with status 0; content that is no MMS push is freed and the owner hears
// nothing of it.
//
// What comes from the dispatcher is read only inside its message; a short
// or malformed message is logged and dropped.
#pragma once

#include <cstdint>

#include "engine_interfaces.h"
#include "engine_message.h"
#include "request_tracker.h"

// The content type of MMS messages and its WSP code.
inline constexpr char kMmsContentType[] = "application/vnd.wap.mms-message";
inline constexpr std::uint8_t kMmsContentTypeCode = 0x3E;

// The receiver's main interface.
class MmsPushReceiverInterface : public PushReceiverBase {
public:
    // Request kinds as the tracker hands them to the requester.
    static constexpr std::uintptr_t kSubscribeKind = 1;
    static constexpr std::uintptr_t kUnsubscribeKind = 3;
    // The indication the listeners are told.
    static constexpr std::uint32_t kDispatchIndication = 7;

    // type_code: the content type's binary (WSP) form of type_code_length
    // bytes, or null.
    virtual void subscribe(PushSubscriptionBaseA* requester, const char* content_type, const std::uint8_t* type_code,
                           std::uint8_t type_code_length) = 0;
    virtual void unsubscribe(PushSubscriptionBaseA* requester, const char* content_type) = 0;
    // Answers the last dispatched content.
    virtual void dispatch_response(std::uint32_t status) = 0;
    // Hands the data of the last MMS push over (null and 0 when there is
    // none or it was taken): the caller owns it, the receiver keeps none.
    virtual std::uint8_t* take_data(std::uint32_t& length) = 0;
    // The status of the last subscribe or unsubscribe answer.
    virtual std::uint32_t status() const = 0;
};

class MmsPushReceiver final : public MmsPushReceiverInterface {
public:
    // Message ids of resource 0x49 the receiver reads.
    static constexpr std::uint32_t kSubscribeResponse = 2;
    static constexpr std::uint32_t kUnsubscribeResponse = 4;

    // channel: the link of resource 0x49, taken over (the receiver attaches
    // its message receiver to it); subscriber: the framework object the
    // requests and answers go out from (the task dispatcher's connection
    // object); without one nothing goes out.
    MmsPushReceiver(MessageSink* channel, void* subscriber);
    // Deletes the channel and the tracker; data not taken is freed.
    ~MmsPushReceiver() override;

    void remove_listener(PushSubscriptionBaseB* listener) override;
    void* source() override { return this; }
    void add_listener(PushSubscriptionBaseB* listener) override;
    void subscribe(PushSubscriptionBaseA* requester, const char* content_type, const std::uint8_t* type_code,
                   std::uint8_t type_code_length) override;
    void unsubscribe(PushSubscriptionBaseA* requester, const char* content_type) override;
    void dispatch_response(std::uint32_t status) override;

    // What arrives on the channel; the message is deleted.
    int receive(EngineMessage* message);

    // The data of the last MMS push not yet taken (a phone memory block,
    // os_block_dealloc), or null, and its length.
    const std::uint8_t* data() const { return data_; }
    std::uint32_t data_length() const { return data_length_; }
    std::uint8_t* take_data(std::uint32_t& length) override;
    std::uint8_t dispatch_key() const { return dispatch_key_; }
    std::uint32_t status() const override { return status_; }
    RequestTracker* tracker() const { return tracker_; }
    MessageSink* channel() const { return channel_; }

    // Whether dispatched content of this type is an MMS push: a type text
    // beginning with the MMS content type, or else a binary type whose
    // first byte is its WSP code.
    static bool is_mms_push(const char* type_text, const std::uint8_t* type_code, std::uint32_t type_code_length);

private:
    // The receiver on the channel.
    class ChannelReceiver final : public MessageReceiverBase {
    public:
        explicit ChannelReceiver(MmsPushReceiver* owner) : owner_(owner) {}
        int receive(EngineMessage* message) override { return owner_->receive(message); }

    private:
        MmsPushReceiver* owner_;
    };

    void dispatched(const EngineMessage& message);
    void free_data();

    ChannelReceiver channel_receiver_{this};
    MessageSink* channel_;
    void* subscriber_;  // the framework object requests go out from
    RequestTracker* tracker_;
    std::uint8_t* data_ = nullptr;
    std::uint32_t data_length_ = 0;
    std::uint8_t dispatch_key_ = 0;
    std::uint32_t status_ = 0;
};

// The subscription's owner (the MMS content agent).
class MmsPushOwner {
public:
    virtual ~MmsPushOwner() = default;
    // The data of an MMS push (a phone memory block the owner frees with
    // os_block_dealloc) and its length; the third value is 0.
    virtual void pushed(std::uint8_t* data, std::uint32_t length, std::uintptr_t value) = 0;
    virtual void subscribed(std::uint32_t status) = 0;
    virtual void unsubscribed(std::uint32_t status) = 0;
};

// The subscription's main interface.
class MmsPushSubscriptionInterface : public EngineObject {
public:
    virtual void subscribe(MmsPushOwner* owner, const char* content_type, const std::uint8_t* type_code,
                           std::uint8_t type_code_length) = 0;
    virtual void unsubscribe(MmsPushOwner* owner, const char* content_type) = 0;
};

class MmsPushSubscription final : public MmsPushSubscriptionInterface,
                                  public PushSubscriptionBaseB,
                                  public PushSubscriptionBaseA {
public:
    // Takes the receiver over and listens to its indications.
    explicit MmsPushSubscription(MmsPushReceiverInterface* receiver);
    // Stops listening, then deletes the receiver.
    ~MmsPushSubscription() override;

    // Ignored while an owner holds the subscription.
    void subscribe(MmsPushOwner* owner, const char* content_type, const std::uint8_t* type_code,
                   std::uint8_t type_code_length) override;
    // Ignored unless owner is the one holding it; frees the subscription.
    void unsubscribe(MmsPushOwner* owner, const char* content_type) override;

    void notified(void* source, std::uint32_t message_id) override;
    void finished(void* source, std::uintptr_t kind, void* argument) override;

    MmsPushReceiverInterface* receiver() const { return receiver_; }
    MmsPushOwner* owner() const { return owner_; }

private:
    MmsPushReceiverInterface* receiver_;
    MmsPushOwner* owner_ = nullptr;
};
