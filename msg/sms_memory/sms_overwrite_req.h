// Making room for a write into a full store by overwriting an old message,
// as the message settings allow (items 8 and 9): the overwrite request
// picks the oldest read inbox message or the oldest sent outbox message,
// writes the new message at its place and erases the other stored parts of
// a concatenated message; and the internal handlers that run a memory
// status for a write or an overwrite that found no room.
//
// A full write starts the overwrite through cSMSMemoryOverwriteReqH and
// steps it directly: it never joins the request queue.
#pragma once

#include <cstdint>

#include "sms_mem_concat.h"
#include "sms_mem_reqs.h"

// The overwrite rules: which messages may give up their place.
constexpr std::uint8_t SMS_OVERWRITE_NONE = 0;
constexpr std::uint8_t SMS_OVERWRITE_INBOX = 1;          // read received messages (folder 2)
constexpr std::uint8_t SMS_OVERWRITE_OUTBOX = 2;         // sent messages (folder 3)
constexpr std::uint8_t SMS_OVERWRITE_OUTBOX_INBOX = 3;   // the outbox, else the inbox

// Sub-states of the overwrite.
constexpr std::uint8_t OWR_WRITE = 103;  // write the new message
constexpr std::uint8_t OWR_ERASE = 104;  // erase the other parts of the overwritten message

// Events of the overwrite request besides those of the framework. Its start
// (MRQ_START) takes (stored message, rule, memory id of the write); its
// owner gets RQ_COMPLETED with (result, reply record).
constexpr std::uint16_t OWR_STATUS = 0x3193;      // (result, record with the two status sub-blocks)
constexpr std::uint16_t OWR_WRITE_DONE = 0x3194;  // (handler, result)
constexpr std::uint16_t OWR_ERASE_DONE = 0x3195;  // (handler, result)

struct SMSMemoryOverwriteReq {
    SMSMemoryReq mreq;
    StoredMessage* message;  // one reference
    void* memory;            // the memory chosen and written to; null: none
    void* part_memory;       // the memory of the part being erased
    std::uint16_t location;  // the place written, in its memory
    std::uint8_t substate;   // OWR_WRITE or OWR_ERASE
    std::uint8_t others;     // the other stored parts of the overwritten message
    std::uint8_t other_memory[SMS_CONCAT_SLOTS];
    std::uint16_t other_location[SMS_CONCAT_SLOTS];
    std::uint8_t next;       // the other part being erased
    std::uint8_t removed;    // 1: `part` was taken from the concatenated message table
    SmsConcatPart part;      // the overwritten part's record
    std::uint8_t reply[SMS_MEM_WRITE_REPLY_MAX];
};

// An internal handler: it runs its request for another request (its owner)
// and tells that one the end.
struct SmsOwnedReqH {
    SMSReqH h;
    void* owner;
};

extern const OocClass SMSMemoryOverwriteReq_Class;
extern const OocClass SMSMemoryOverwriteWriteH_Class;
extern const OocClass SMSMemoryOverwriteEraseH_Class;
// Created with (owner): the write request gets WRQ_OVERWRITTEN.
extern const SmsReqHClass cSMSMemoryOverwriteReqH_Class;
// Created with (owner): the overwrite request gets OWR_STATUS.
extern const SmsReqHClass cSMSMemoryOverwriteStatH_Class;
// Created with (owner): the write request gets WRQ_FULL_STATUS.
extern const SmsReqHClass cSMSMemoryWriteReqStatH_Class;

// The rule of the message settings: 3 when items 8 and 9 are both 1, 1 when
// only item 8 is, 2 when only item 9 is, else 0.
std::uint8_t sms_overwrite_rule();
