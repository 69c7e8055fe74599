// Engine messages and the channel base. Inside the engine objects talk in
// EngineMessages (a message id, a transaction id and a payload buffer); a
// channel (a message link) turns them into KMF messages and back.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "payload_buffer.h"

// Message kinds: of the links' kind tables and of the request clients'
// and servers' classify.
constexpr std::uint32_t kKindRequest = 1;
constexpr std::uint32_t kKindResponse = 2;
constexpr std::uint32_t kKindIndication = 3;
constexpr std::uint32_t kKindEnd = 255;

// The error response refusing a message and the common response, which
// nobody answers.
constexpr std::uint32_t kErrorResponse = 0xF001;
constexpr std::uint32_t kCommonResponse = 0xF014;
// The error response's bytes: the refused id or its high byte, 1 for a
// two-byte id else 0, its low byte for a two-byte id else 0, 0, 0.
constexpr std::uint32_t kErrorPayloadLength = 5;
void engine_error_bytes(std::uint32_t refused_id, std::uint8_t* out);

class EngineMessage : public EngineObject {
public:
    // Without payload.
    EngineMessage(std::uint32_t message_id, std::uint32_t transaction_id);
    // A new PayloadBuffer of the bytes (empty when data is null); owns_data:
    // the buffer frees the data (an engine heap block). When no buffer can
    // be had the message has none, and owned data is freed.
    EngineMessage(std::uint32_t length, std::uint8_t* data, bool owns_data, std::uint32_t message_id,
                  std::uint32_t transaction_id);
    // Takes the buffer over (null for none).
    EngineMessage(PayloadBuffer* payload, std::uint32_t message_id, std::uint32_t transaction_id);
    ~EngineMessage() override;

    // Hands the buffer to the caller; the message keeps none.
    virtual PayloadBuffer* take_payload();

    std::uint32_t message_id() const { return message_id_; }
    std::uint32_t transaction_id() const { return transaction_id_; }
    void set_transaction_id(std::uint32_t id) { transaction_id_ = id; }
    const PayloadBuffer* payload() const { return payload_; }
    // 0 and null without a buffer.
    std::uint32_t payload_length() const { return payload_ ? payload_->length() : 0; }
    const std::uint8_t* payload_data() const { return payload_ ? payload_->data() : nullptr; }

private:
    PayloadBuffer* payload_ = nullptr;
    std::uint32_t message_id_;
    std::uint32_t transaction_id_;
};

// Takes engine messages: the ports and client sessions of the links.
class MessageReceiverBase : public EngineObject {
public:
    // Takes the message over.
    virtual int receive(EngineMessage* message) = 0;
};

// The sending side of a link.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // The object that gets what arrives on the link.
    virtual void attach(MessageReceiverBase* receiver) = 0;
    // Takes the message over, sent or not.
    virtual void send(EngineMessage* message) = 0;
};

// The receiving side of a link, called for every KMF message of its
// resource (a payload pointer, the link header in the 8 bytes before it).
class MessageLink : public EngineObject {
public:
    // Takes the KMF message over.
    virtual int receive(std::uint8_t* kmf) = 0;
    // The indication message ids the link subscribes to: how many, and a new
    // engine heap array of them (the caller frees it with engine_free).
    virtual std::uint8_t indication_count() = 0;
    virtual std::uint8_t* indication_ids() = 0;
    // A new engine message of the KMF message, which it takes over; null
    // when the KMF message holds none.
    virtual EngineMessage* convert(std::uint8_t* kmf) = 0;
};

// The base of the channels: a receiving side (MessageLink) and a sending
// side (MessageSink) in one object, with the receiver what arrives goes to.
class ChannelBase : public MessageLink, public MessageSink {
public:
    // connection: the framework object the link sends with (the task's
    // communication object), or null.
    explicit ChannelBase(void* connection = nullptr) : connection_(connection) {}

    // The message converted and passed to the receiver, whose result is
    // returned; without a receiver, or when the KMF message converts to
    // none, it is dropped (logged) and 0 returned.
    int receive(std::uint8_t* kmf) override;
    // None.
    std::uint8_t indication_count() override { return 0; }
    std::uint8_t* indication_ids() override { return nullptr; }
    void attach(MessageReceiverBase* receiver) override { receiver_ = receiver; }

    MessageReceiverBase* receiver() const { return receiver_; }
    void* connection() const { return connection_; }

protected:
    MessageReceiverBase* receiver_ = nullptr;
    void* connection_;
};
