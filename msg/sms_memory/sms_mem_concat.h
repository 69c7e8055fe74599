// The concatenated message table SMSMemoryConcat: for every stored part of a
// concatenated short message, where it lies (location, memory, folder), so
// that the requests can handle the parts of one message together and the
// iterators list one entry per message; and the free reference numbers for
// new outgoing concatenated messages.
//
// One static table for the whole phone, constructed by the SMS memory
// server at start-up and filled by the memories as they load and store
// messages. Kept in RAM only. Runs in the SMS memory server's task.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "sms_store_records.h"

// ---- Events of SMSMemoryConcat ----
constexpr std::uint16_t CT_ADD = 0x3180;          // (part record): 1 entered, 0 not
constexpr std::uint16_t CT_REMOVE = 0x3181;       // (location key): 1 removed, 0 not found
constexpr std::uint16_t CT_FIND_GROUP = 0x3182;   // (part record, out slot byte): the entry or 0
constexpr std::uint16_t CT_FIND = 0x3183;         // (location key): the entry holding it or 0
constexpr std::uint16_t CT_IS_FIRST = 0x3184;     // (location key): 1 when the first filled slot
constexpr std::uint16_t CT_GET_PARTS = 0x3185;    // (out parts record, location key): 1 found
constexpr std::uint16_t CT_FREE_REFERENCE = 0x3186;  // (out result byte): the number
constexpr std::uint16_t CT_GET_PART = 0x3187;     // (location key, out part record): 1 found
constexpr std::uint16_t CT_CLEAR = 0x3188;        // every entry freed

constexpr std::uint8_t SMS_CONCAT_SLOTS = 3;      // parts per entry
constexpr std::uint16_t SMS_CONCAT_REFERENCE_MAX = 255;

// The part record, 20 bytes: what the table is given and gives back.
struct SmsConcatPart {
    std::uint16_t location;
    std::uint16_t reference;
    std::uint8_t total;
    std::uint8_t part;     // from 1
    std::uint8_t memory;
    std::uint8_t folder;
    std::uint8_t key[SMS_HEADER_ADDRESS_BYTES];  // the header's address: the message's key
};
static_assert(sizeof(SmsConcatPart) == 20);

// A location key, 4 bytes; folder 0 stands for any folder.
struct SmsConcatKey {
    std::uint16_t location;
    std::uint8_t memory;
    std::uint8_t folder;
};
static_assert(sizeof(SmsConcatKey) == 4);

// The parts of one group, 10 bytes: the memory ids and the locations (0 for
// a missing part) of its three slots.
struct SmsConcatParts {
    std::uint8_t memory[SMS_CONCAT_SLOTS];
    std::uint8_t zero;
    std::uint16_t location[SMS_CONCAT_SLOTS];
};
static_assert(sizeof(SmsConcatParts) == 10);

// One entry per group of three consecutive parts of a message (parts 1-3,
// 4-6, ...), in a phone memory block; a singly linked list, newest first.
struct SmsConcatEntry {
    SmsConcatEntry* next;
    std::uint16_t location[SMS_CONCAT_SLOTS];  // slot = (part - 1) mod 3; 0 empty
    std::uint16_t reference;
    std::uint8_t memory[SMS_CONCAT_SLOTS];
    std::uint8_t key[SMS_HEADER_ADDRESS_BYTES];
    std::uint8_t base;   // the group's first part number - 1
    std::uint8_t total;
    std::uint8_t folder[SMS_CONCAT_SLOTS];
};

struct SMSMemoryConcat {
    OocObject base;
    SmsConcatEntry* head;
};

extern const OocClass SMSMemoryConcat_Class;

// The phone's table; constructed by sms_concat_table_construct (the list
// emptied), its entries freed by the framework's finalise event.
SMSMemoryConcat* sms_concat_table();
void sms_concat_table_construct();

// The part record of a message header as stored at `memory`, `folder`
// (header fields 4, 22, 128 to 131). False when the header names no part.
bool sms_concat_part_from_header(const SmsMessageHeader* header, std::uint8_t memory, std::uint8_t folder,
                                 SmsConcatPart* out);

// Whether the stored part described by `header` (stored at `memory`,
// `folder`) belongs to a complete group: its entry's three slots filled, or
// the last group of a message whose total is not a multiple of 3 holding
// exactly its total mod 3 parts. False without an entry.
bool sms_concat_complete(SMSMemoryConcat* table, const SmsMessageHeader* header, std::uint8_t memory,
                         std::uint8_t folder);
