// The messages of the idle editor's key-sequence protocol (resource 0x0E):
// the answers to subscribers and the indications to the patterns' objects.
// The sequence id travels in the processor's own byte order.
#pragma once

#include <cstdint>

#include "kmf_msg.h"

constexpr std::uint8_t EDITOR_KEYSEQ_RESOURCE = 0x0E;
constexpr std::uint8_t EDITOR_KEYSEQ_SUBSCRIBE_REQ_ID = 0x60;
constexpr std::uint8_t EDITOR_KEYSEQ_UNSUBSCRIBE_REQ_ID = 0x61;
constexpr std::uint8_t EDITOR_KEYSEQ_SUBSCRIBE_OK_RESP_ID = 0x62;
constexpr std::uint8_t EDITOR_KEYSEQ_SUBSCRIBE_FAIL_RESP_ID = 0x63;
constexpr std::uint8_t EDITOR_KEYSEQ_UNSUBSCRIBE_OK_RESP_ID = 0x64;
constexpr std::uint8_t EDITOR_KEYSEQ_UNSUBSCRIBE_FAIL_RESP_ID = 0x65;
constexpr std::uint8_t EDITOR_KEYSEQ_MATCH_IND_ID = 0x66;
constexpr std::uint8_t EDITOR_KEYSEQ_PARTIAL_IND_ID = 0x67;

// Failure statuses.
constexpr std::uint8_t EDITOR_KEYSEQ_NOT_REGISTERED = 2;
constexpr std::uint8_t EDITOR_KEYSEQ_NO_MEMORY = 3;
constexpr std::uint8_t EDITOR_KEYSEQ_ALREADY = 4;
constexpr std::uint8_t EDITOR_KEYSEQ_NOT_SUBSCRIBED = 1;

// Answers through the requester's proxy with resource 0x0E.
void EDITOR_KEYSEQ_SUBSCRIBE_OK_RESP(void* sender, void* proxy, std::uint8_t transaction, std::uint16_t sequence);
void EDITOR_KEYSEQ_UNSUBSCRIBE_OK_RESP(void* sender, void* proxy, std::uint8_t transaction, std::uint16_t sequence);
void EDITOR_KEYSEQ_SUBSCRIBE_FAIL_RESP(void* sender, void* proxy, std::uint8_t transaction, std::uint16_t sequence,
                                       std::uint8_t status);
void EDITOR_KEYSEQ_UNSUBSCRIBE_FAIL_RESP(void* sender, void* proxy, std::uint8_t transaction, std::uint16_t sequence,
                                         std::uint8_t status);
// Indications to a link address; the send's result.
int EDITOR_KEYSEQ_MATCH_IND(void* sender, zn_address address, std::uint8_t transaction, std::uint16_t sequence);
int EDITOR_KEYSEQ_PARTIAL_IND(void* sender, zn_address address, std::uint8_t transaction, std::uint16_t sequence);
