// KMF messages: an 8-byte link header followed by the payload, in one phone
// memory block. Outside the link layer a message is passed around as a
// pointer to its payload; the header lies in the 8 bytes before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The header, byte by byte. Messages are passed around as byte pointers (the
// payload outside the link layer, the header inside it); the accessors below
// are the only code that knows where a field lies.
struct KMF_HEADER {
    std::uint8_t media;         // 0 for messages made by the framework
    std::uint8_t receiver_dev;  // device << 2 | receiver object bits 9..8
    std::uint8_t sender_dev;    // device << 2 | sender object bits 9..8
    std::uint8_t resource;
    std::uint16_t length;       // payload length + 2, host byte order
    std::uint8_t receiver_obj;  // receiver object bits 7..0
    std::uint8_t sender_obj;    // sender object bits 7..0
};
static_assert(sizeof(KMF_HEADER) == 8);
static_assert(offsetof(KMF_HEADER, length) == 4 && offsetof(KMF_HEADER, receiver_obj) == 6);

constexpr std::size_t KMF_HEADER_SIZE = sizeof(KMF_HEADER);
// Payload byte 0 is the transaction id, byte 1 the message id.
constexpr std::size_t KMF_TRANSACTION_ID = 0;
constexpr std::size_t KMF_MESSAGE_ID = 1;

inline KMF_HEADER* CM_KMFMes_Header(std::uint8_t* payload) {
    return reinterpret_cast<KMF_HEADER*>(payload - KMF_HEADER_SIZE);
}

// ---- Header fields, on the header pointer ----

namespace kmf_detail {
// A 16-bit header field in host order.
inline std::uint16_t Get16(const std::uint8_t* h, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, h + at, sizeof v);
    return v;
}
inline void Put16(std::uint8_t* h, std::size_t at, std::uint16_t v) { std::memcpy(h + at, &v, sizeof v); }
}  // namespace kmf_detail

// A link address: device byte << 8 | object bits 7..0; the device byte
// carries object bits 9..8, so device << 8 | object number gives the same.
using zn_address = std::uint16_t;
inline zn_address zn_address_make(std::uint8_t device_byte, std::uint16_t object) {
    return static_cast<zn_address>(device_byte << 8 | object);
}

inline std::uint8_t zn_media(const std::uint8_t* h) { return h[offsetof(KMF_HEADER, media)]; }
inline void zn_media_set(std::uint8_t* h, std::uint8_t media) { h[offsetof(KMF_HEADER, media)] = media; }
inline std::uint8_t zn_rdev(const std::uint8_t* h) { return h[offsetof(KMF_HEADER, receiver_dev)]; }
inline void zn_rdev_set(std::uint8_t* h, std::uint8_t device_byte) {
    h[offsetof(KMF_HEADER, receiver_dev)] = device_byte;
}
inline std::uint8_t zn_sdev(const std::uint8_t* h) { return h[offsetof(KMF_HEADER, sender_dev)]; }
inline void zn_sdev_set(std::uint8_t* h, std::uint8_t device_byte) { h[offsetof(KMF_HEADER, sender_dev)] = device_byte; }
inline std::uint8_t zn_resource(const std::uint8_t* h) { return h[offsetof(KMF_HEADER, resource)]; }
inline void zn_resource_set(std::uint8_t* h, std::uint8_t resource) { h[offsetof(KMF_HEADER, resource)] = resource; }
inline std::uint16_t zn_length(const std::uint8_t* h) { return kmf_detail::Get16(h, offsetof(KMF_HEADER, length)); }
inline void zn_length_set(std::uint8_t* h, std::uint16_t length) {
    kmf_detail::Put16(h, offsetof(KMF_HEADER, length), length);
}

// The whole message's size in bytes: the length field counts the bytes
// after itself.
inline std::uint32_t zn_size(const std::uint8_t* h) {
    return zn_length(h) + std::uint32_t{offsetof(KMF_HEADER, length) + sizeof(KMF_HEADER::length)};
}
inline void zn_size_set(std::uint8_t* h, std::uint32_t bytes) {
    zn_length_set(h, static_cast<std::uint16_t>(bytes - (offsetof(KMF_HEADER, length) + sizeof(KMF_HEADER::length))));
}

// Receiver and sender as link addresses (device byte and object byte).
inline zn_address zn_receiver(const std::uint8_t* h) {
    return zn_address_make(zn_rdev(h), h[offsetof(KMF_HEADER, receiver_obj)]);
}
inline void zn_receiver_set(std::uint8_t* h, zn_address address) {
    zn_rdev_set(h, static_cast<std::uint8_t>(address >> 8));
    h[offsetof(KMF_HEADER, receiver_obj)] = static_cast<std::uint8_t>(address);
}
inline zn_address zn_sender(const std::uint8_t* h) {
    return zn_address_make(zn_sdev(h), h[offsetof(KMF_HEADER, sender_obj)]);
}
inline void zn_sender_set(std::uint8_t* h, zn_address address) {
    zn_sdev_set(h, static_cast<std::uint8_t>(address >> 8));
    h[offsetof(KMF_HEADER, sender_obj)] = static_cast<std::uint8_t>(address);
}
// Receiver and sender object numbers (10 bits).
inline std::uint16_t zn_robj(const std::uint8_t* h) { return zn_receiver(h) & 0x3FF; }
inline std::uint16_t zn_sobj(const std::uint8_t* h) { return zn_sender(h) & 0x3FF; }

// The payload's transaction id and message id.
inline std::uint8_t zn_tid(const std::uint8_t* h) { return h[KMF_HEADER_SIZE + KMF_TRANSACTION_ID]; }
inline void zn_tid_set(std::uint8_t* h, std::uint8_t tid) { h[KMF_HEADER_SIZE + KMF_TRANSACTION_ID] = tid; }
inline std::uint8_t zn_msg_id(const std::uint8_t* h) { return h[KMF_HEADER_SIZE + KMF_MESSAGE_ID]; }
inline void zn_msg_id_set(std::uint8_t* h, std::uint8_t id) { h[KMF_HEADER_SIZE + KMF_MESSAGE_ID] = id; }
// The message's data after the message id (from header byte 10).
inline std::uint8_t* zn_body(std::uint8_t* h) { return h + KMF_HEADER_SIZE + KMF_MESSAGE_ID + 1; }
inline const std::uint8_t* zn_body(const std::uint8_t* h) { return h + KMF_HEADER_SIZE + KMF_MESSAGE_ID + 1; }

// While a message waits in a task's local queue, the two address halves hold
// the registration indexes of its receiver (bytes 0 and 1) and of its sender
// (bytes 6 and 7), each a 16-bit value in host order.
inline std::uint16_t kmf_queue_receiver(const std::uint8_t* h) {
    return kmf_detail::Get16(h, offsetof(KMF_HEADER, media));
}
inline void kmf_queue_receiver_set(std::uint8_t* h, std::uint16_t index) {
    kmf_detail::Put16(h, offsetof(KMF_HEADER, media), index);
}
inline std::uint16_t kmf_queue_sender(const std::uint8_t* h) {
    return kmf_detail::Get16(h, offsetof(KMF_HEADER, receiver_obj));
}
inline void kmf_queue_sender_set(std::uint8_t* h, std::uint16_t index) {
    kmf_detail::Put16(h, offsetof(KMF_HEADER, receiver_obj), index);
}

// The message key that message-in handlers switch on: resource << 8 |
// message id (0 for a message too short to have one).
std::uint16_t kmf_message_key(const std::uint8_t* h);

// The undeliverable notice: a common message (message id 0xF0) of sub-id
// 0x14, whose body holds the undelivered message's id, a reason and three
// zero bytes; it goes from the undelivered message's receiver back to its
// sender, with its resource and transaction id.
constexpr std::uint8_t KMF_COMMON_MESSAGE = 0xF0;
constexpr std::uint8_t KMF_UNDELIVERABLE = 0x14;
constexpr std::size_t KMF_NOTICE_MESSAGE_ID = 1, KMF_NOTICE_REASON = 2;  // in the body
// Whether the message (header pointer) is an undeliverable notice; with
// `need` the body bytes it must hold besides.
bool kmf_undeliverable_is(const std::uint8_t* h, std::size_t need = 0);
// The notice for the message (waiting allocation): a header pointer, or null.
std::uint8_t* kmf_undeliverable_make(const std::uint8_t* h, std::uint8_t reason);

// A message of n payload bytes: the header cleared, the length field n + 2,
// the transaction id 0; the other payload bytes are not cleared.
std::uint8_t* CM_KMFMes_Alloc(std::uint32_t n);
// The same without waiting for memory; null when no block is free.
std::uint8_t* CM_KMFMes_AllocNoWait(std::uint32_t n);
// Frees the message's block; null and the indication that the running task
// is delivering at this moment are ignored.
void CM_KMFMes_Free(std::uint8_t* payload);
// A copy of the indication being delivered (the caller owns it); any other
// message is returned unchanged.
std::uint8_t* CM_KMFMes_Keep(std::uint8_t* payload);
// Sets the length field to n + 2 (the block is not resized); returns n + 2.
std::uint16_t CM_KMFMes_SetLength(std::uint8_t* payload, std::uint16_t n);
// The length field - 2.
std::uint16_t CM_KMFMes_GetLength(const std::uint8_t* payload);

// ---- Message blocks as the link layer sees them (header pointers) ----

// A message block of `bytes` bytes, all cleared but the media byte, the
// resource and the length field; null when no memory could be had.
std::uint8_t* kmf_message_new(std::uint32_t bytes, bool wait, std::uint8_t resource, std::uint8_t media = 0);

// Every phone memory block records the size it was asked for, so that the
// real length of a message is known whatever its header claims.
std::uint8_t* kmf_block_alloc(std::uint32_t total_bytes, bool wait);
void kmf_block_free(void* header);
// Bytes the block was allocated with; 0 when it is no live memory block.
std::uint32_t kmf_block_size(const void* header);
// True when the header's length field fits in the block (or the block's size
// is unknown); payload_bytes gets the payload length the header claims.
bool kmf_length_valid(const void* header);
// Payload bytes that may be read (header length, bounded by the real size).
std::uint32_t kmf_payload_available(const std::uint8_t* payload);
