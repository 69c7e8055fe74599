// RequestClient: the asking side of the engine's request/response protocol
// over a message sink. Requests go out with transaction ids from a bounded
// range given in a cycle; the client remembers which object asked and hands
// it the response. Indications go to the objects subscribed to their id,
// the newest subscriber first. Requests and unclassified messages that
// reach a client are refused with the error response 0xF001.
#pragma once

#include <cstdint>

#include "engine_message.h"
#include "pointer_list.h"
#include "pointer_map.h"

class RequestClient : public MessageReceiverBase {
public:
    // Message kinds of classify (the links' kinds).
    static constexpr int kRequest = kKindRequest;
    static constexpr int kResponse = kKindResponse;
    static constexpr int kIndication = kKindIndication;

    static constexpr std::uint32_t kDefaultLowest = 1;
    static constexpr std::uint32_t kDefaultHighest = 200;

    // Takes the sink over and attaches itself to it; transaction ids run
    // lowest..highest and wrap.
    explicit RequestClient(MessageSink* sink, std::uint32_t lowest = kDefaultLowest,
                           std::uint32_t highest = kDefaultHighest);
    // Deletes the sink, the subscriber lists and the pending requests (the
    // requesters and subscribers are not deleted).
    ~RequestClient() override;

    // Sends the request and returns its transaction id. The response goes to
    // the requester (any value, null included). A pending request under the
    // same id (the range went round) is forgotten: its response, should it
    // come, goes to the new requester. owns_data: the message frees the
    // data (an engine heap block).
    std::uint32_t send_request(void* requester, std::uint8_t message_id, std::uint8_t* data, std::uint32_t length,
                               bool owns_data);
    std::uint32_t send_request(void* requester, std::uint8_t message_id);

    // At the front of the id's subscribers unless already there (or null).
    void subscribe(std::uint32_t message_id, void* subscriber);
    void unsubscribe(std::uint32_t message_id, void* subscriber);

    // Classifies the message and hands a response to its requester or an
    // indication to the subscribers of its id; refuses anything else with
    // 0xF001 (but 0xF001 and 0xF014 themselves). Deletes the message;
    // returns 0.
    int receive(EngineMessage* message) override;

    MessageSink* sink() const { return sink_; }
    std::uint32_t lowest() const { return lowest_; }
    std::uint32_t highest() const { return highest_; }
    std::uint32_t next_transaction() const { return next_; }
    std::uint32_t pending_count() const { return pending_.count(); }
    bool is_pending(std::uint32_t transaction_id) { return pending_.contains(transaction_id); }
    // The subscribers of the id, or 0.
    std::uint32_t subscriber_count(std::uint32_t message_id);

protected:
    // The kind of a message (kRequest, kResponse, kIndication, or any other
    // value for none); payload is the message's buffer, or null.
    virtual int classify(std::uint32_t message_id, std::uint32_t transaction_id, const PayloadBuffer* payload) = 0;
    // An indication for its subscribers: a null-terminated array of count
    // of them, newest first, valid for the call only (a subscriber may
    // unsubscribe meanwhile). The data lives for the call only.
    virtual void deliver_indication(void* const* subscribers, std::uint32_t count, std::uint8_t message_id,
                                    const std::uint8_t* data, std::uint32_t length) = 0;
    // The response to the requester's request of the transaction id. The
    // data lives for the call only.
    virtual void deliver_response(void* requester, std::uint8_t message_id, const std::uint8_t* data,
                                  std::uint32_t length, std::uint32_t transaction_id) = 0;

    // The id's subscribers, newest first, in a new engine heap array ended
    // by null that the caller frees; null (count 0) when there are none or
    // no memory.
    void** subscribers_copy(std::uint32_t message_id, std::uint32_t& count);

private:
    PointerList* subscribers_of(std::uint32_t message_id);
    void deliver_to_subscribers(std::uint32_t message_id, const EngineMessage& message);

    // Message id -> PointerList of subscribers (the lists owned, deleted
    // through their virtual destructor; the subscribers not).
    PointerMap subscribers_;
    // Transaction id -> requester.
    PointerMap pending_;
    MessageSink* sink_;
    std::uint32_t lowest_;
    std::uint32_t highest_;
    std::uint32_t next_;
};
