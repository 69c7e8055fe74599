// The SIM message memory SIMMessageMemory: the short-message records of the
// SIM card (memory id 1, at most 255). The SIM server reads and writes them
// one at a time; the memory keeps a RAM index of one entry per record,
// built by reading every record once when the SIM server reports the card
// ready, so that searches, counts and headers never wait for the card.
// Reads, writes, erases and status changes go to the SIM server as
// requests and complete when its answer (an event of the server's task)
// arrives. The first 40 characters of each message's text are kept in
// group 0x96 (record n - 1 for SIM record n) for lists.
#pragma once

#include <cstdint>

#include "sms_memories.h"

constexpr std::uint16_t SMS_SIM_CAPACITY = 255;

// Private events: the answers of the SIM server that the memory server
// hands on, and the memory's own queries.
constexpr std::uint16_t SIM_MM_INDEX_RECORD = 0x31A1;     // (SIM image block, freed here)
constexpr std::uint16_t SIM_MM_STATUS_DONE = 0x31A2;      // (result code, record)
constexpr std::uint16_t SIM_MM_FREE_PLACES = 0x31A3;
constexpr std::uint16_t SIM_MM_MOVE_CANDIDATE = 0x31A4;

// The SIM server's answer and state codes.
constexpr std::uint8_t SIM_SMS_READ_OK = 0x95;
constexpr std::uint8_t SIM_SMS_BAD_RECORD = 0x93;
constexpr std::uint8_t SIM_SMS_EMPTY = 0x94;
constexpr std::uint8_t SIM_SMS_FAILURE = 0x69;
constexpr std::uint8_t SIM_SMS_WRITTEN = 0x7A;
constexpr std::uint8_t SIM_SMS_NO_FREE_RECORD = 0x96;
constexpr std::uint8_t SIM_SMS_ERASED = 0x7B;
constexpr std::uint8_t SIM_SMS_STATUS_WRITTEN = 0x97;
constexpr std::uint8_t SIM_SMS_READY = 0x7D;
constexpr std::uint8_t SIM_SMS_NO_SERVICE = 0xA0;

// One entry per SIM record.
struct SmsSimIndexEntry {
    std::uint8_t status;  // 0 or SMS_STATUS_UNREADABLE for a free record
    std::uint8_t mr;
    std::uint8_t pid;
    std::uint8_t type;
    std::uint8_t message_class;
    std::uint8_t folder;
    std::uint8_t centre[SMS_HEADER_ADDRESS_BYTES];
    std::uint8_t party[SMS_HEADER_ADDRESS_BYTES];
    std::uint8_t time_stamp[7];
    std::uint8_t parts;
    std::uint8_t sequence;
    std::uint16_t reference;
};

struct SIMMessageMemory {
    MessageMemory mm;
    SmsSimIndexEntry* index;
    std::uint16_t entries;        // the entries the index was allocated for
    std::uint8_t saved_status;    // what the last status change replaced
    std::uint8_t current;         // the record of the request in progress, or being loaded
};

extern const OocClass SIMMessageMemory_Class;

// The requests to the SIM server: read 0x119F, write 0x11C0 (a 255-byte
// image), clear 0x11A1 and status 0x11A2. They go to the SIM server's
// senders unless a sink is set (the storage classes' tests, which play the
// SIM server themselves).
using SmsSimRequestSink = void (*)(std::uint16_t id, std::uint8_t record, std::uint8_t status,
                                   const std::uint8_t* image);
void sms_sim_request_sink_set(SmsSimRequestSink sink);
