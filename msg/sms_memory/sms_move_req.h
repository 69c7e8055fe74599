// The move and rename requests of resource 0x14 (messages 0x18, 0x26, 0x16,
// 0x28) on the request framework (sms_req.h).
//
// A move copies each part of a message: it reads the source records (sub-
// state 102), writes each part at a free place of the destination memory
// and folder (103), then erases the source records (104). When a part of a
// concatenated message finds no free place after another part was written,
// the copies written are erased again (the undo, 104 with the undo flag)
// and the request answers 13. A message with a stored name (kind 2 of the
// memory's MM_GET_NAME) keeps it at the new place.
//
// A rename gives a message a name: in folder 5 the memory is first asked to
// store the name in place (sub-state 101); a memory that cannot (it answers
// 102), and every other folder, renames by a move within the message's
// memory and folder that carries the name.
//
// Results: 0 done, 10 the record read is not in use, 11 to 14 no item found
// while renaming in place, reading, writing or erasing (13 also after an
// undo), else a memory's error.
#pragma once

#include <cstdint>

#include "sms_mem_msg.h"
#include "sms_req.h"
#include "ucs2.h"

struct StoredMessage;

// ---- Events of the move request beyond SMSMemoryReq's ----
constexpr std::uint16_t MVRQ_READ_DONE = 0x3191;   // (read handler, result, stored message)
constexpr std::uint16_t MVRQ_WRITE_DONE = 0x3192;  // (write handler, result)
constexpr std::uint16_t MVRQ_ERASE_DONE = 0x3193;  // (erase handler, result)
constexpr std::uint16_t MVRQ_RENAMED = 0x3196;     // a part renamed in place (rename request)

// The event a request to tell gets when the move ends (the write request
// that started a move to make room): (sub-state at the end, result,
// const SmsMoveResult*). The record is valid during the call only.
constexpr std::uint16_t MVRQ_TELL = 0x3190;

// Sub-states.
constexpr std::uint8_t MV_RENAME_IN_PLACE = 101;
constexpr std::uint8_t MV_READ = 102;
constexpr std::uint8_t MV_WRITE = 103;
constexpr std::uint8_t MV_ERASE = 104;

// The move record (8 bytes, the layout of request 0x18 with the location in
// host order): what the handlers give the move request.
struct SmsMoveRecord {
    std::uint8_t tid, id;  // id: the request's (0x18 or 0x26; the reply is id + 1)
    std::uint16_t location;
    std::uint8_t folder;  // of the message
    std::uint8_t memory;  // of the message
    std::uint8_t dest_memory;
    std::uint8_t dest_folder;
};
static_assert(sizeof(SmsMoveRecord) == SMS_MEM_FIXED_LENGTH);

// The end of a move (8 bytes, the layout of reply 0x19 with the location in
// host order): byte 2 the result, byte 3 the destination memory as named,
// bytes 4-5 the new location of the last part written in that memory's
// numbering (memory 0: the combined numbering).
struct SmsMoveResult {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t memory;
    std::uint16_t location;
    std::uint8_t zero[2];
};
static_assert(sizeof(SmsMoveResult) == SMS_MEM_FIXED_LENGTH);

// The rename record (92 bytes, the layout of request 0x16 with the location
// in host order): the name as received (big-endian UCS-2, 40 characters).
struct SmsRenameRecord {
    std::uint8_t tid, id;
    std::uint8_t memory;
    std::uint8_t folder;
    std::uint16_t location;
    std::uint8_t name[2 * SMS_MEM_NAME_CHARS];
    std::uint8_t zero[6];
};
static_assert(sizeof(SmsRenameRecord) == SMS_MEM_RENAME_LENGTH);

struct SMSMemoryMoveReq {
    SMSMemoryReq mreq;
    SmsMoveRecord move;
    ucs2_char name[SMS_MEM_NAME_CHARS + 1];  // host order; empty unless a name is carried
    // Per part slot (the concatenated message's slots; slot 0 for one message):
    StoredMessage* read[3];  // the part read, one reference, until written
    void* source[3];         // the source memory
    std::uint16_t source_location[3];
    void* dest[3];                  // the memory the copy went to
    std::uint16_t new_location[3];  // within that memory; 0 none
    void* item_memory;              // the memory of the operation in progress
    std::uint16_t item_location;    // its location within that memory
    std::uint16_t position;         // the free place being written, in the request's numbering
    std::uint16_t last_location;    // the last new location, in the request's numbering
    std::uint8_t sub_state;         // MV_*
    std::uint8_t slot;              // the part slot in hand; in 104 the next slot to erase
    std::uint8_t count;             // parts read (102) or renamed in place (101)
    std::uint8_t parts;
    std::uint8_t mode;  // 1 one message, 2 a concatenated message
    std::uint8_t concatenated;
    std::uint8_t written;  // at least one part was written
    std::uint8_t undo;
    void* tell;           // the request told at the end (MVRQ_TELL), or null
    SmsMoveResult reply;  // filled at the end
};

struct SMSMemoryRenameReq {
    SMSMemoryMoveReq move;
    std::uint8_t memory;  // as named in the request
    std::uint8_t folder;  // as named in the request
    std::uint8_t concatenated;
    std::uint8_t wire_name[2 * (SMS_MEM_NAME_CHARS + 1)];  // as received, terminated
    SmsMemRenameResp reply;                                // filled at the end (location in host order)
};

extern const OocClass SMSMemoryMoveReq_Class;
extern const OocClass SMSMemoryRenameReq_Class;
extern const OocClass SMSMemoryMoveReqReadH_Class;
extern const OocClass SMSMemoryMoveReqWriteH_Class;
extern const OocClass SMSMemoryMoveReqEraseH_Class;

// The KMF handlers. The parents take the flag from the request's id (0x26
// and 0x28 concatenated) and answer with the request's id + 1; the Simple
// classes pass flag 0 (0x18 -> 0x19, 0x16 -> 0x17), the Concat classes
// flag 1 (0x26 -> 0x27, 0x28 -> 0x29). On success the move reply is
// {tid, id, 0, destination memory as named, new location (big-endian), 0, 0}
// and the rename reply {tid, id, 0, memory, folder, name length, location
// (big-endian), the name as received and a terminating 0, 0, 0}; a failure
// gets the reply's 8 or 92 bytes with only the result set.
extern const SmsReqHClass cSMSKMFMemoryMoveReqH_Class;
extern const SmsReqHClass cSMSKMFMemorySimpleMoveReqH_Class;
extern const SmsReqHClass cSMSKMFMemoryConcatMoveReqH_Class;
extern const SmsReqHClass cSMSKMFMemoryRenameReqH_Class;
extern const SmsReqHClass cSMSKMFMemorySimpleRenameReqH_Class;
extern const SmsReqHClass cSMSKMFMemoryConcatRenameReqH_Class;

// The move that makes room for a write in a full SIM memory:
// a new SMSMemoryMoveReq without owner, started on `location` with the
// record {0x26, location, folder 0, memory 1, destination memory 2,
// destination folder 0} as a concatenated move, with `write_request` as
// its request to tell, then run (RQ_RUN): it joins the queue behind the
// requests there and runs when they are done (inside a completion, the
// framework's run loop takes it next or after those queued before it).
// When it ends it sends `write_request` MVRQ_TELL (sub-state, result,
// const SmsMoveResult*) once and deletes itself; it sends no reply and no
// indication. The write request is not referenced: it must stay alive until
// it is told. Answers the move, or null when it could not be made (then
// nothing is told).
void* sms_move_for_room_start(void* write_request, std::uint16_t location);
