// A channel between engine messages and KMF messages of a fixed link
// header. Sent messages are the header (its length field and, with an
// owner, its sender object byte filled in) followed by the payload:
//   with ids      transaction id, message id, data
//   without ids   data (a received message's id is the header's resource,
//                 its transaction id 0)
// The length field (header bytes 4 and 5, host order) counts the bytes
// after itself, as KMF messages do: payload bytes + 2.
#pragma once

#include <cstdint>

#include "engine_entity.h"
#include "engine_message.h"

class LinkChannel : public ChannelBase {
public:
    static constexpr std::uint32_t kHeaderLength = 8;
    // The default header: media 0, devices 0, resource 0xFF, length 0,
    // objects 0.
    static constexpr std::uint8_t kDefaultResource = 0xFF;

    // No owner, the default header, no ids.
    LinkChannel();
    // header: an 8-byte link header on the engine heap, taken over (null:
    // the default header). The channel is registered with the owner (when
    // there is one) under the header's resource byte.
    LinkChannel(EngineEntity* owner, std::uint8_t* header, bool carries_ids);
    // Frees the header and leaves the owner's registry.
    ~LinkChannel() override;

    // A received KMF message (payload pointer) as a new engine message; the
    // KMF message is freed. Only the bytes inside its block are read,
    // whatever its length field claims. No data gives an empty buffer. A
    // message with ids that is too short for them is logged and gives null.
    EngineMessage* convert(std::uint8_t* kmf) override;
    // Built and handed to the link layer (which copies it into a message
    // block of its own); the built message is freed afterwards, sent or
    // not. Consumed in every case: without a message (no memory, or more
    // than the length field can count) it is logged and not sent.
    void send(EngineMessage* message) override;

    // A new KMF message (header pointer, an engine heap block the caller
    // frees with engine_free) of the header and the message; the message
    // is deleted. Null (logged; the message deleted all the same) when no
    // memory can be had, the header is shorter than a link header, or the
    // length field cannot count the bytes.
    virtual std::uint8_t* build(EngineMessage* message, const std::uint8_t* header, std::uint32_t header_length);
    // The header given at construction, else the default one.
    virtual const std::uint8_t* header_template() const;
    virtual std::uint32_t header_length() const { return kHeaderLength; }

    EngineEntity* owner() const { return owner_; }
    bool carries_ids() const { return carries_ids_ != 0; }

private:
    EngineEntity* owner_ = nullptr;
    std::uint8_t* external_header_ = nullptr;
    std::uint8_t inline_header_[kHeaderLength] = {0, 0, 0, kDefaultResource, 0, 0, 0, 0};
    std::uint8_t carries_ids_ = 0;
};
