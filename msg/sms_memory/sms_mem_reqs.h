// The requests of resource 0x14 built on the request framework, each with
// the KMF handler the server creates for its client message (the server
// sends the handler class 0xC003 with the client's proxy and itself, then
// the message as RQH_MESSAGE, then RQ_RUN).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sms_mem_msg.h"
#include "sms_req.h"

// Memory status (0x08): the phone memories' and the SIM memory's figures.
struct SMSMemoryStatusReq {
    SMSMemoryReq mreq;
    SmsMemStatusSb phone;
    SmsMemStatusSb sim;
};
// Free reference number (0x2A).
struct SMSGetFreeRefNumberReq {
    SMSReq req;
    std::uint16_t reference;
    std::uint8_t reference_result;
};
// Read folders (0x12).
struct SMSFolderReadReq {
    SMSMemoryReq mreq;
    std::uint8_t folder;  // 0: all
    std::uint8_t count;
    SmsMemFolderSb folders[SMS_MEM_FOLDERS_MAX];
};
// Write folder (0x10).
struct SMSFolderWriteReq {
    SMSMemoryReq mreq;
    SmsMemFolderSb folder;
};
// Erase folder (0x14).
struct SMSFolderEraseReq {
    SMSMemoryReq mreq;
    std::uint8_t folder;
};

extern const OocClass SMSMemoryStatusReq_Class;

// The memory status request's figures at once: both sub-blocks filled from
// every memory that takes memory 0 and folder 0; 15 when the SIM memory has
// no places, else 0. For the write request's reply when the store is full.
std::uint8_t sms_mem_status_fill(SmsMemStatusSb* phone, SmsMemStatusSb* sim);
extern const OocClass SMSGetFreeRefNumberReq_Class;
extern const OocClass SMSFolderReadReq_Class;
extern const OocClass SMSFolderWriteReq_Class;
extern const OocClass SMSFolderEraseReq_Class;

extern const SmsReqHClass cSMSKMFMemoryStatusReqH_Class;
extern const SmsReqHClass cSMSKMFGetFreeRefNumberReqH_Class;
extern const SmsReqHClass cSMSKMFFolderReadReqH_Class;
extern const SmsReqHClass cSMSKMFFolderWriteReqH_Class;
extern const SmsReqHClass cSMSKMFFolderEraseReqH_Class;

// Events of the folder read request as the memories' folder sink.
constexpr std::uint16_t FRQ_INSERT = 0x3191;  // (folder id, UCS-2 name or none)

// ---- Erase (0x04, 0x24, 0x06) ----

// What the handlers give the erase request: a location (0: every message
// matching the mask), the folder and memory that choose the memories, the
// status mask and the folder of the messages to erase (101 any).
struct SmsEraseRecord {
    std::uint16_t location;
    std::uint8_t folder;
    std::uint8_t memory;
    std::uint8_t mask;
    std::uint8_t erase_folder;
};

struct SMSMemoryEraseReq {
    SMSMemoryReq mreq;
    void* item_memory;       // the memory of the item being erased
    std::uint16_t location;  // reported in the indication
    std::uint8_t parts;
    std::uint8_t mode;       // 1 one location, 2 every match, 3 the parts of a concatenated message
    std::uint8_t concatenated;
    std::uint8_t memory;     // as named in the request
};

extern const OocClass SMSMemoryEraseReq_Class;
extern const OocClass SMSMemoryEraseReqH_Class;
extern const SmsReqHClass cSMSKMFMemorySimpleEraseReqH_Class;
extern const SmsReqHClass cSMSKMFMemoryConcatEraseReqH_Class;
extern const SmsReqHClass cSMSKMFMemoryEraseByTypeReqH_Class;

// ---- Factory reset (the indication 0x01 of resource 0x30) ----

struct SMSFactoryResetReq {
    SMSReq req;
    std::uint8_t kind;  // byte 2 of the indication; only 0xFF resets
};

extern const OocClass SMSFactoryResetReq_Class;
extern const SmsReqHClass SMSKMFFactoryResetReqH_Class;

// ---- Read header (0x0E) and browse (0x0C, 0x20) ----

struct SMSHeaderReadReq {
    SMSMemoryReq mreq;
    SmsMessageHeader* header;  // owned
    std::uint16_t position;    // the location in the request's numbering
};

struct SMSMemoryBrowseReq {
    SMSMemoryReq mreq;
    SmsMemBrowseResp* reply;   // made at the first entry
    std::uint8_t* statuses;    // per entry, until sorted
    std::uint32_t* keys;       // the time keys, until sorted
    std::uint16_t count;
    std::uint8_t concatenated;
    std::uint8_t folder;
};

extern const OocClass SMSHeaderReadReq_Class;
extern const OocClass SMSMemoryBrowseReq_Class;
extern const SmsReqHClass cSMSKMFHeaderReadReqH_Class;
extern const SmsReqHClass cSMSKMFMemorySimpleBrowseReqH_Class;
extern const SmsReqHClass cSMSKMFMemoryConcatBrowseReqH_Class;

// ---- Read (0x02, 0x22) ----

struct StoredMessage;

struct SMSMemoryReadReq {
    SMSMemoryReq mreq;
    StoredMessage* read[3];     // per part, one reference each
    void* item_memory;          // the memory of the part being read
    std::uint16_t positions[3]; // per part: in the request's numbering (one message) or its memory (parts)
    std::uint8_t memories[3];   // per part: its memory id
    std::uint8_t mark;          // 1: mark read
    std::uint8_t parts;
    std::uint8_t mode;          // 1 one message, 2 the parts of a concatenated message
    std::uint8_t concatenated;
    std::uint8_t index;         // parts read
    std::uint8_t memory;        // as named in the request
    std::uint8_t folder;        // as named in the request
};

extern const OocClass SMSMemoryReadReq_Class;
extern const OocClass SMSMemoryReadReqH_Class;
extern const SmsReqHClass cSMSKMFMemorySimpleReadReqH_Class;
extern const SmsReqHClass cSMSKMFMemoryConcatReadReqH_Class;

// ---- Write (0x00) ----

// The reply record of a write: the 12-byte fixed part and, for a full
// store, the two memory-status sub-blocks.
constexpr std::size_t SMS_MEM_WRITE_REPLY_MAX = SMS_MEM_REPLY_FIXED_LENGTH + 2 * SMS_MEM_STATUS_SB_LENGTH;

struct SMSMemoryWriteReq {
    SMSMemoryReq mreq;
    StoredMessage* message;  // one reference
    std::uint8_t memory;     // as named
    std::uint8_t mode;       // 1 at the given location, 2 a message to replace, 3 a free place
    std::uint16_t position;  // the location written, in the request's numbering
    SmsMemStatusSb phone;    // the figures of a full store
    SmsMemStatusSb sim;
    // What goes to the owner at the end: byte 2 the result; on success
    // byte 3 the memory, bytes 4-5 the location (host order), byte 6 the
    // folder, byte 7 the status; byte 11 the number of sub-blocks behind.
    std::uint8_t reply[SMS_MEM_WRITE_REPLY_MAX];
};

// Events of the write request besides those of the framework. The owner
// gets RQ_COMPLETED with (result, reply record).
constexpr std::uint16_t WRQ_ROOM_MOVED = 0x3190;   // (sub-state, result, record): the move made for room ended
constexpr std::uint16_t WRQ_FULL_STATUS = 0x3191;  // (phone sub-block, SIM sub-block) of a full store
constexpr std::uint16_t WRQ_OVERWRITTEN = 0x3193;  // (result, reply record) of the overwrite it started

extern const OocClass SMSMemoryWriteReq_Class;
extern const OocClass SMSMemoryWriteReqH_Class;
extern const SmsReqHClass cSMSKMFMemoryWriteReqH_Class;
