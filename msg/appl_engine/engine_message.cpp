/*
 * Implements ownership of a message's payload and the way in for KMF messages: receive converts
 * one through the link's own convert, then passes the result to the attached receiver or drops it.
 */
#include "engine_message.h"

#include "engine_trace.h"

EngineMessage::EngineMessage(std::uint32_t message_id, std::uint32_t transaction_id)
    : message_id_(message_id), transaction_id_(transaction_id) {}

EngineMessage::EngineMessage(std::uint32_t length, std::uint8_t* data, bool owns_data, std::uint32_t message_id,
                             std::uint32_t transaction_id)
    : message_id_(message_id), transaction_id_(transaction_id) {
    payload_ = data ? new PayloadBuffer(length, data, owns_data) : new PayloadBuffer();
    // The buffer would have freed owned data; without a buffer it has to be freed here or it would
    // leak.
    if (!payload_ && owns_data) engine_free(data);
}

EngineMessage::EngineMessage(PayloadBuffer* payload, std::uint32_t message_id, std::uint32_t transaction_id)
    : payload_(payload), message_id_(message_id), transaction_id_(transaction_id) {}

EngineMessage::~EngineMessage() { delete payload_; }

PayloadBuffer* EngineMessage::take_payload() {
    PayloadBuffer* payload = payload_;
    // Cleared so that the destructor does not delete a buffer that is now the caller's; a second
    // call returns null.
    payload_ = nullptr;
    return payload;
}

int ChannelBase::receive(std::uint8_t* kmf) {
    EngineMessage* message = convert(kmf);
    // Nothing is freed on this path, since convert has already taken the KMF message over.
    if (!message) {
        engine_debug_printf("ENGINE LINK : KMF message with no engine message, dropped\n");
        return 0;
    }
    if (!receiver_) {
        engine_debug_printf("ENGINE LINK : message 0x%X with no receiver attached, dropped\n",
                            static_cast<unsigned>(message->message_id()));
        delete message;
        return 0;
    }
    return receiver_->receive(message);
}

// Writes 5 bytes to out: id 0x42 gives 42 00 00 00 00, id 0x1234 gives 12 01 34 00 00. Bits above
// the low 16 are lost.
void engine_error_bytes(std::uint32_t refused_id, std::uint8_t* out) {
    const bool two = refused_id > 0xFF;
    out[0] = static_cast<std::uint8_t>(two ? refused_id >> 8 : refused_id);
    out[1] = two ? 1 : 0;
    out[2] = two ? static_cast<std::uint8_t>(refused_id) : 0;
    out[3] = 0;
    out[4] = 0;
}
