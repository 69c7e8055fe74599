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
// Frees the message's block; null is ignored.
void CM_KMFMes_Free(std::uint8_t* payload);
// Sets the length field to n + 2 (the block is not resized); returns n + 2.
std::uint16_t CM_KMFMes_SetLength(std::uint8_t* payload, std::uint16_t n);
// The length field - 2.
std::uint16_t CM_KMFMes_GetLength(const std::uint8_t* payload);
