// The vCard messages exchanged with the versit server (resource 0x5D): the
// record an application fills or reads, and its packing into and out of a
// KMF payload.
//
// Payload: byte 0 transaction id, byte 1 message id, then the head bytes of
// the id and its body. Field sequences are sequence sub-blocks of the KMF
// message parameters (kmf_params.h: a 16-byte header, byte 15 the element
// count, then the phonebook's field sub-blocks), their lengths in host
// order.
//
//   id  head  body
//   1   4     byte 2 addressing kind (0 none, 1 text-message block, 2 a
//             four-byte value), byte 3 part count (1 the sequence, 2 the
//             sequence and the addressing part); one sequence, then the
//             44-byte block and the recipient text, or the value; with an
//             addressing part padded to a multiple of 4
//   2   4     byte 2 status (0 accepted)
//   3   4     byte 2 status (0 delivered, 1 failed), transaction id 100
//   4   8     byte 2 receive mode (4 show at once), byte 3 an object value,
//             byte 4 part count; one sequence
//   5   4     byte 2: 2 taken, 3 refused
//   6   8     bytes 2-3 the data length big-endian, byte 4 a flag; the
//             data from byte 8, padded to a multiple of 4
//   7   4     byte 2 status (0 parsed), byte 3 the number of sequences;
//             the sequences back to back
//   8   4     cancel the running send
//   9   4     the cancel is done
// Other ids travel as the 4-byte head alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kmf_params.h"
#include "ucs2.h"

// Message ids.
constexpr std::uint8_t PB_ENTRY_DATA_SEND = 1;
constexpr std::uint8_t PB_ENTRY_DATA_SEND_ACCEPT = 2;
constexpr std::uint8_t PB_ENTRY_DATA_SEND_RESULT = 3;
constexpr std::uint8_t PB_ENTRY_DATA_RECEIVED = 4;
constexpr std::uint8_t PB_ENTRY_DATA_RECEIVED_ANSWER = 5;
constexpr std::uint8_t PB_ENTRY_DATA_VCARD = 6;
constexpr std::uint8_t PB_ENTRY_DATA_PARSED = 7;
constexpr std::uint8_t PB_ENTRY_DATA_CANCEL = 8;
constexpr std::uint8_t PB_ENTRY_DATA_CANCELLED = 9;

// Message keys of the answers and indications (0x5D << 8 | id).
constexpr std::uint16_t PB_ENTRY_DATA_KEY_SEND_ACCEPT = 0x5D02;
constexpr std::uint16_t PB_ENTRY_DATA_KEY_SEND_RESULT = 0x5D03;
constexpr std::uint16_t PB_ENTRY_DATA_KEY_RECEIVED = 0x5D04;
constexpr std::uint16_t PB_ENTRY_DATA_KEY_PARSED = 0x5D07;
constexpr std::uint16_t PB_ENTRY_DATA_KEY_CANCELLED = 0x5D09;

// Addressing kinds of id 1 (head byte 2).
constexpr std::uint8_t PB_ENTRY_DATA_ADDRESS_NONE = 0;
constexpr std::uint8_t PB_ENTRY_DATA_ADDRESS_SMS = 1;
constexpr std::uint8_t PB_ENTRY_DATA_ADDRESS_VALUE = 2;
// The transaction id of indication 3.
constexpr std::uint8_t PB_ENTRY_DATA_RESULT_TID = 100;
// Answers to id 4 (head byte 2 of id 5).
constexpr std::uint8_t PB_ENTRY_DATA_TAKEN = 2;
constexpr std::uint8_t PB_ENTRY_DATA_REFUSED = 3;
// Receive mode of id 4 that shows the card at once.
constexpr std::uint8_t PB_ENTRY_DATA_SHOW_AT_ONCE = 4;

constexpr std::uint32_t PB_ENTRY_DATA_ADDRESS_BYTES = 44;
constexpr std::uint32_t PB_ENTRY_DATA_CENTRE_UNITS = 20;  // with the terminator

// The text-message addressing block of id 1: the 44 bytes as they travel
// (the message-centre number, zero-terminated in its 20 units, host order;
// the size in bytes of the recipient text with its terminator; 3 bytes not
// interpreted), then the recipient text's own buffer of that size.
struct PbEntryAddress {
    ucs2_char centre[PB_ENTRY_DATA_CENTRE_UNITS];
    std::uint8_t recipientSize;
    std::uint8_t reserved[3];
    ucs2_char* recipient;  // owned; null when recipientSize is 0
};
static_assert(offsetof(PbEntryAddress, recipient) >= PB_ENTRY_DATA_ADDRESS_BYTES);

// A vCard message. Every pointer owns what it points to.
struct PbEntryData {
    std::uint8_t tid;
    std::uint8_t id;
    // Head bytes 2 and 3 (id 6: the data length, pb_entry_data_length).
    std::uint8_t byte2;
    std::uint8_t byte3;
    // Id 4: head bytes 4 to 7 (byte 4 the part count); id 6: [0] the flag.
    std::uint8_t extra[4];
    // Ids 1, 4 and 7: the first field sequence; the further sequences of
    // id 7 are chained through the nodes' next pointers.
    kmf_sb_node* sequence;
    // Id 1 kind 1: the addressing block; id 6: the data.
    union {
        PbEntryAddress* address;
        std::uint8_t* data;
    };
    // Id 1 kind 2: the four bytes of the value.
    std::uint8_t* value;
};
static_assert(offsetof(PbEntryData, byte3) == offsetof(PbEntryData, byte2) + 1);

// The data length of id 6 (head bytes 2-3 of the record, host order).
std::uint16_t pb_entry_data_length(const PbEntryData* record);
void pb_entry_data_length_set(PbEntryData* record, std::uint16_t length);

// A zeroed record from the phone's memory (pb_entry_data_free frees it);
// null when memory is short.
PbEntryData* pb_entry_data_new();

// The payload size pack gives the record.
std::uint32_t pb_entry_data_size(PbEntryData* record);

// Sets the record's message id and packs it into a new KMF message for
// resource 0x5D; the record stays the caller's. Null when memory is short
// or the message would not fit a KMF message.
std::uint8_t* pb_entry_data_pack(std::uint8_t id, PbEntryData* record);

// Fills a zeroed record from a received payload, allocating the parts the
// record then owns; nothing outside the payload is read. 1 done; 0 when
// the head, a sequence, the data, the addressing part or a sequence that
// the head counts is missing or runs past the payload's end: the record is
// then left zeroed.
int pb_entry_data_unpack(const std::uint8_t* payload, PbEntryData* record);

// Frees the parts of the record by its message id, then the record (from
// pb_entry_data_new or os_block_alloc), and clears the pointer; a null
// record is left alone.
void pb_entry_data_free(PbEntryData** record);
// Frees the parts only and zeroes the record (one the caller holds itself).
void pb_entry_data_clear(PbEntryData* record);
