// KMF messages: an 8-byte link header followed by the payload, in one phone
// memory block. Outside the link layer a message is passed around as a
// pointer to its payload; the header lies in the 8 bytes before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

constexpr std::size_t KMF_HEADER_SIZE = 8;
// Payload byte 0 is the transaction id, byte 1 the message id.
constexpr std::size_t KMF_TRANSACTION_ID = 0;
constexpr std::size_t KMF_MESSAGE_ID = 1;

inline KMF_HEADER* CM_KMFMes_Header(std::uint8_t* payload) {
    return reinterpret_cast<KMF_HEADER*>(payload - KMF_HEADER_SIZE);
}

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
