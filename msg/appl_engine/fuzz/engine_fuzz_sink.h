// What the fuzz entries of the engine's clients share: the abort on a
// broken expectation, and a link that drops what the client sends (keeping
// the last message's ids) and hands it the messages a run feeds in.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine_heap.h"
#include "engine_message.h"

namespace engine_fuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

class FuzzSink final : public EngineObject, public MessageSink {
public:
    void attach(MessageReceiverBase* receiver) override { receiver_ = receiver; }
    void send(EngineMessage* message) override {
        last_transaction = message->transaction_id();
        last_id = message->message_id();
        delete message;
    }
    // The bytes as a new engine message of the id and transaction, which the
    // client takes (it answers 0).
    void feed(std::uint8_t id, std::uint32_t transaction, const std::uint8_t* data, std::uint32_t length) {
        std::uint8_t* bytes = nullptr;
        if (length > 0) {
            bytes = static_cast<std::uint8_t*>(engine_alloc(length));
            Check(bytes != nullptr);
            std::memcpy(bytes, data, length);
        }
        Check(receiver_->receive(new EngineMessage(length, bytes, true, id, transaction)) == 0);
    }
    std::uint32_t last_transaction = 0;
    std::uint32_t last_id = 0;

private:
    MessageReceiverBase* receiver_ = nullptr;
};

}  // namespace engine_fuzz
