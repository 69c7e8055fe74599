// A message sink for the request client and server tests: it keeps what is
// sent through it (the messages are deleted at once), and feeds messages to
// the receiver attached to it.
#pragma once

#include <cstring>
#include <vector>

#include "engine_message.h"

namespace engine_test {

struct SentMessage {
    std::uint32_t message_id;
    std::uint32_t transaction_id;
    std::vector<std::uint8_t> data;
    bool operator==(const SentMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SentMessage& m) {
    out << "{0x" << std::hex << m.message_id << ", " << std::dec << m.transaction_id << ", [";
    for (std::size_t i = 0; i < m.data.size(); ++i) out << (i ? " " : "") << std::hex << int(m.data[i]) << std::dec;
    return out << "]}";
}

// What a sink saw; it outlives the sink, which its owner deletes.
struct SinkLog {
    std::vector<SentMessage> sent;
    int attaches = 0;
    bool deleted = false;
};

class TestSink : public EngineObject, public MessageSink {
public:
    explicit TestSink(SinkLog& log) : log_(log) {}
    ~TestSink() override { log_.deleted = true; }

    void attach(MessageReceiverBase* receiver) override {
        receiver_ = receiver;
        ++log_.attaches;
    }
    void send(EngineMessage* message) override {
        const std::uint8_t* data = message->payload_data();
        log_.sent.push_back({message->message_id(), message->transaction_id(),
                             std::vector<std::uint8_t>(data, data + message->payload_length())});
        delete message;
    }

    // A message with the bytes in an engine heap block the message owns
    // (none for no bytes), handed to the attached receiver.
    int feed(std::uint32_t message_id, std::uint32_t transaction_id, const std::vector<std::uint8_t>& data = {}) {
        std::uint8_t* bytes = nullptr;
        if (!data.empty()) {
            bytes = static_cast<std::uint8_t*>(engine_alloc(data.size()));
            std::memcpy(bytes, data.data(), data.size());
        }
        auto* message = new EngineMessage(static_cast<std::uint32_t>(data.size()), bytes, true, message_id,
                                          transaction_id);
        return receiver_->receive(message);
    }

    MessageReceiverBase* receiver() const { return receiver_; }

private:
    SinkLog& log_;
    MessageReceiverBase* receiver_ = nullptr;
};

// A new engine heap block with the bytes.
inline std::uint8_t* HeapCopy(const std::vector<std::uint8_t>& data) {
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(data.size()));
    std::memcpy(bytes, data.data(), data.size());
    return bytes;
}

}  // namespace engine_test
