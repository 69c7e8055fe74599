/*
 * Turns engine messages into KMF messages behind a fixed link header, and received KMF messages
 * back into engine messages. Going out, send passes the message to build, which lays out header,
 * optional ids and payload in one engine heap block and deletes the message; send then gives the
 * block to the link layer and frees it. Coming in, convert copies the payload into a new engine
 * message and frees the KMF message. A channel with an owner stays in that owner's registry from
 * construction to destruction.
 */
#include "link_channel.h"

#include <cstring>

#include "engine_trace.h"
#include "kmf_msg.h"
#include "zn.h"

namespace {

// The length value leaves out the field itself and what precedes it, bytes 0 to 5, hence the
// kLengthAt + 2 taken off in build.
constexpr std::uint32_t kLengthAt = 4;
constexpr std::uint32_t kSenderObjectAt = 7;
constexpr std::uint32_t kIdBytes = 2;

// A new engine message of a copy of the bytes; none gives an empty buffer.
// Null when no memory can be had.
EngineMessage* message_of(const std::uint8_t* data, std::uint32_t length, std::uint32_t id, std::uint32_t transaction) {
    std::uint8_t* copy = nullptr;
    if (length > 0) {
        copy = static_cast<std::uint8_t*>(engine_alloc(length));
        if (!copy) return nullptr;
        std::memcpy(copy, data, length);
    }
    auto* message = new EngineMessage(length, copy, copy != nullptr, id, transaction);
    if (!message) {
        engine_free(copy);
        return nullptr;
    }
    if (!message->payload()) {  // no buffer could be had (the copy is freed)
        delete message;
        return nullptr;
    }
    return message;
}

}  // namespace

LinkChannel::LinkChannel() = default;

LinkChannel::LinkChannel(EngineEntity* owner, std::uint8_t* header, bool carries_ids)
    : ChannelBase(owner ? owner->connection() : nullptr),
      owner_(owner),
      external_header_(header),
      carries_ids_(carries_ids ? 1 : 0) {
    // During construction this virtual call reaches LinkChannel's own header_template, so an
    // override in a derived class has no say in the registered resource.
    if (owner_) owner_->register_channel(this, header_template()[offsetof(KMF_HEADER, resource)]);
}

LinkChannel::~LinkChannel() {
    if (owner_) owner_->unregister_channel(this);
    engine_free(external_header_);
}

const std::uint8_t* LinkChannel::header_template() const {
    return external_header_ ? external_header_ : inline_header_;
}

std::uint8_t* LinkChannel::build(EngineMessage* message, const std::uint8_t* header, std::uint32_t header_length) {
    if (!message) return nullptr;
    const std::uint32_t id = message->message_id();
    const std::uint32_t payload = message->payload_length();
    // Added in 64 bits so that a huge payload length cannot wrap to a small size. An 8-byte
    // header, ids and 10 payload bytes give size 20 and a length field of 14; with that header and
    // ids the largest payload that fits is 65531 bytes.
    const std::uint64_t size = std::uint64_t{header_length} + payload + (carries_ids_ ? kIdBytes : 0);
    std::uint8_t* kmf = nullptr;
    // Must come first: at least 8 header bytes keep the subtraction of 6 below from wrapping and
    // the writes to bytes 4 to 7 inside the block.
    if (!header || header_length < kHeaderLength) {
        engine_debug_printf("ENGINE CHANNEL : no link header for message 0x%X\n", static_cast<unsigned>(id));
    } else if (size - (kLengthAt + 2) > 0xFFFF) {
        engine_debug_printf("ENGINE CHANNEL : message 0x%X of %u bytes too long for a KMF message\n",
                            static_cast<unsigned>(id), static_cast<unsigned>(payload));
    } else if (!(kmf = static_cast<std::uint8_t*>(engine_alloc(static_cast<std::size_t>(size))))) {
        engine_debug_printf("ENGINE CHANNEL : no memory for message 0x%X\n", static_cast<unsigned>(id));
    } else {
        std::memcpy(kmf, header, header_length);
        std::uint8_t* at = kmf + header_length;
        if (carries_ids_) {
            *at++ = static_cast<std::uint8_t>(message->transaction_id());
            *at++ = static_cast<std::uint8_t>(id);
        }
        if (payload > 0 && message->payload_data()) std::memcpy(at, message->payload_data(), payload);
        zn_length_set(kmf, static_cast<std::uint16_t>(size - (kLengthAt + 2)));
        if (owner_) kmf[kSenderObjectAt] = owner_->sender_object();
    }
    delete message;
    return kmf;
}

void LinkChannel::send(EngineMessage* message) {
    if (!message) return;
    // Read now because build deletes the message, while both failure logs still need the id.
    const auto id = static_cast<unsigned>(message->message_id());
    std::uint8_t* kmf = build(message, header_template(), header_length());
    if (!kmf) {
        engine_debug_printf("ENGINE CHANNEL : message 0x%X not sent\n", id);
        return;
    }
    const std::uint8_t result = zn_send(kmf);
    if (result != ZN_OK) {
        engine_debug_printf("ENGINE CHANNEL : message 0x%X to 0x%04X not sent (link result %u)\n", id,
                            unsigned{zn_receiver(kmf)}, unsigned{result});
    }
    engine_free(kmf);
}

EngineMessage* LinkChannel::convert(std::uint8_t* kmf) {
    if (!kmf) return nullptr;
    // Points into the same block as kmf, so the block is freed only after the resource has been
    // read for the id or the logs.
    const std::uint8_t* header = kmf - KMF_HEADER_SIZE;
    const std::uint32_t available = kmf_payload_available(kmf);
    EngineMessage* message = nullptr;
    if (!carries_ids_) {
        message = message_of(kmf, available, zn_resource(header), 0);
    } else if (available < kIdBytes) {
        engine_debug_printf("ENGINE CHANNEL : resource 0x%X: message of %u bytes too short for its ids, dropped\n",
                            unsigned{zn_resource(header)}, static_cast<unsigned>(available));
        CM_KMFMes_Free(kmf);
        return nullptr;
    } else {
        message = message_of(kmf + kIdBytes, available - kIdBytes, kmf[KMF_MESSAGE_ID], kmf[KMF_TRANSACTION_ID]);
    }
    if (!message) {
        engine_debug_printf("ENGINE CHANNEL : resource 0x%X: no memory for a received message, dropped\n",
                            unsigned{zn_resource(header)});
    }
    CM_KMFMes_Free(kmf);
    return message;
}
