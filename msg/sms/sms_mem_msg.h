// The messages of the SMS memory server (KMF resource 0x14), the store of
// short messages: requests, replies, indications, their sub-blocks and
// result codes, and the functions that turn a received request into a
// request record and a reply record into a message.
//
// Byte 0 is the transaction id, byte 1 the message id; requests have even
// ids, replies the request id + 1 and the request's transaction id.
// Multi-byte fields are big-endian, except the entry count of the browse
// reply, which is little-endian (the host order of the phone). After the
// fixed part come the sub-blocks, counted by a byte of the fixed part: id,
// 8-bit length of the whole sub-block; the long sub-block 0xA0 has a 16-bit
// big-endian length in its bytes 2-3 and is always the last one. The
// message sub-blocks (write request, read reply) are those of the SMS
// server (sms_server_msg.h), copied unchanged.
//
// A record has the layout of its message: the receiver copies the fixed
// part and then each sub-block into a request record (sms_mem_msg_unpack),
// the sender builds a reply record and copies it whole into a new message
// (sms_mem_msg_pack).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sms_server_msg.h"
#include "sms_store_records.h"

// ---- Requests (even) and their replies (request + 1) ----
constexpr std::uint8_t SMS_MEM_WRITE_REQ = 0x00;
constexpr std::uint8_t SMS_MEM_WRITE_RESP = 0x01;
constexpr std::uint8_t SMS_MEM_READ_REQ = 0x02;
constexpr std::uint8_t SMS_MEM_READ_RESP = 0x03;
constexpr std::uint8_t SMS_MEM_ERASE_REQ = 0x04;
constexpr std::uint8_t SMS_MEM_ERASE_RESP = 0x05;
constexpr std::uint8_t SMS_MEM_ERASE_SELECTION_REQ = 0x06;
constexpr std::uint8_t SMS_MEM_ERASE_SELECTION_RESP = 0x07;
constexpr std::uint8_t SMS_MEM_STATUS_REQ = 0x08;
constexpr std::uint8_t SMS_MEM_STATUS_RESP = 0x09;
constexpr std::uint8_t SMS_MEM_BROWSE_REQ = 0x0C;
constexpr std::uint8_t SMS_MEM_BROWSE_RESP = 0x0D;
constexpr std::uint8_t SMS_MEM_HEADER_REQ = 0x0E;
constexpr std::uint8_t SMS_MEM_HEADER_RESP = 0x0F;
constexpr std::uint8_t SMS_MEM_FOLDER_WRITE_REQ = 0x10;
constexpr std::uint8_t SMS_MEM_FOLDER_WRITE_RESP = 0x11;
constexpr std::uint8_t SMS_MEM_FOLDERS_READ_REQ = 0x12;
constexpr std::uint8_t SMS_MEM_FOLDERS_READ_RESP = 0x13;
constexpr std::uint8_t SMS_MEM_FOLDER_ERASE_REQ = 0x14;
constexpr std::uint8_t SMS_MEM_FOLDER_ERASE_RESP = 0x15;
constexpr std::uint8_t SMS_MEM_RENAME_REQ = 0x16;
constexpr std::uint8_t SMS_MEM_RENAME_RESP = 0x17;
constexpr std::uint8_t SMS_MEM_MOVE_REQ = 0x18;
constexpr std::uint8_t SMS_MEM_MOVE_RESP = 0x19;
constexpr std::uint8_t SMS_MEM_CONCAT_BROWSE_REQ = 0x20;
constexpr std::uint8_t SMS_MEM_CONCAT_BROWSE_RESP = 0x21;
constexpr std::uint8_t SMS_MEM_CONCAT_READ_REQ = 0x22;
constexpr std::uint8_t SMS_MEM_CONCAT_READ_RESP = 0x23;
constexpr std::uint8_t SMS_MEM_CONCAT_ERASE_REQ = 0x24;
constexpr std::uint8_t SMS_MEM_CONCAT_ERASE_RESP = 0x25;
constexpr std::uint8_t SMS_MEM_CONCAT_MOVE_REQ = 0x26;
constexpr std::uint8_t SMS_MEM_CONCAT_MOVE_RESP = 0x27;
constexpr std::uint8_t SMS_MEM_CONCAT_RENAME_REQ = 0x28;
constexpr std::uint8_t SMS_MEM_CONCAT_RENAME_RESP = 0x29;
constexpr std::uint8_t SMS_MEM_REFERENCE_REQ = 0x2A;   // get a free reference number
constexpr std::uint8_t SMS_MEM_REFERENCE_RESP = 0x2B;
constexpr std::uint8_t SMS_MEM_LAST_REQ = SMS_MEM_REFERENCE_REQ;

// ---- Indications (transaction id 0) ----
constexpr std::uint8_t SMS_MEM_ALMOST_FULL_IND = 0x0A;  // 5 or fewer free places after a write
constexpr std::uint8_t SMS_MEM_ERASED_IND = 0x0B;       // after an erase and the factory reset
constexpr std::uint8_t SMS_MEM_READY_IND = 0x1A;        // the last memory has become ready
constexpr std::uint8_t SMS_MEM_READ_IND = 0x1B;         // an unread message was read
constexpr std::uint8_t SMS_MEM_ALMOST_FULL_PLACES = 5;

// Every other id is answered with the common not-supported message
// (SmsNotSupported of sms_server_msg.h: {tid, 0xF0, 0x01, id, 0, 0, 0, 0}).

// ---- Sub-block ids ----
constexpr std::uint8_t SMS_MEM_SB_HEADER = 0x00;         // the message header record (132)
constexpr std::uint8_t SMS_MEM_SB_FOLDER = 0x01;         // 88
constexpr std::uint8_t SMS_MEM_SB_MEMORY_STATUS = 0x02;  // 12
constexpr std::uint8_t SMS_MEM_SB_LONG = 0xA0;           // 16-bit length, always last

// ---- Result codes (byte 2 of the replies; byte 3 of 0x2B) ----
constexpr std::uint8_t SMS_MEM_DONE = 0;
constexpr std::uint8_t SMS_MEM_NOT_FOUND = 2;           // no message there, or none matching
constexpr std::uint8_t SMS_MEM_FULL = 3;
constexpr std::uint8_t SMS_MEM_BAD_FOLDER = 5;          // no memory takes the folder, or out of range
constexpr std::uint8_t SMS_MEM_NO_REFERENCE = 8;        // no free reference number below 256
constexpr std::uint8_t SMS_MEM_NOT_MOVABLE = 10;
constexpr std::uint8_t SMS_MEM_MOVE_RENAME_FAILED = 11; // renaming in place
constexpr std::uint8_t SMS_MEM_MOVE_READ_FAILED = 12;
constexpr std::uint8_t SMS_MEM_MOVE_WRITE_FAILED = 13;
constexpr std::uint8_t SMS_MEM_MOVE_ERASE_FAILED = 14;
constexpr std::uint8_t SMS_MEM_SIM_NOT_READY = 15;      // memory status: the SIM memory has no places
constexpr std::uint8_t SMS_MEM_FOLDER_UNSUPPORTED = 102;
constexpr std::uint8_t SMS_MEM_FOLDER_REFUSED = 103;    // the permanent memory refused the record
constexpr std::uint8_t SMS_MEM_FOLDER_MISSING = 104;    // does not exist, or is fixed
constexpr std::uint8_t SMS_MEM_FOLDER_NO_SPACE = 105;
constexpr std::uint8_t SMS_MEM_FOLDER_NOT_EMPTY = 107;

// ---- Lengths ----
constexpr std::size_t SMS_MEM_SHORT_LENGTH = 4;
constexpr std::size_t SMS_MEM_FIXED_LENGTH = 8;
constexpr std::size_t SMS_MEM_REPLY_FIXED_LENGTH = 12;  // write and read replies
constexpr std::size_t SMS_MEM_RENAME_LENGTH = 92;
constexpr std::size_t SMS_MEM_BROWSE_LENGTH = 818;
constexpr std::size_t SMS_MEM_BROWSE_SLOTS = 406;       // location slots of a browse reply
constexpr std::size_t SMS_MEM_BROWSE_MAX = 405;         // at most that many are filled
constexpr std::size_t SMS_MEM_STATUS_SB_LENGTH = 12;
constexpr std::size_t SMS_MEM_FOLDER_SB_LENGTH = 88;
constexpr std::size_t SMS_MEM_FOLDERS_MAX = 25;
constexpr std::size_t SMS_MEM_NAME_CHARS = 40;          // of a message or folder name
constexpr std::size_t SMS_MEM_LONG_SB_FIXED = 4;        // id, 0, 16-bit length

// ---- Sub-blocks ----

// Memory status (0x02), 12 bytes.
struct SmsMemStatusSb {
    std::uint8_t id, length;
    std::uint8_t memory;       // SMS_MEMORY_PHONE or SMS_MEMORY_SIM
    std::uint8_t zero;
    std::uint8_t capacity[2];  // places, 0 while not ready
    std::uint8_t used[2];
    std::uint8_t unread[2];
    std::uint8_t full;         // 1 when every memory of that kind is full
    std::uint8_t zero2;
};

// Folder (0x01), 88 bytes.
struct SmsMemFolderSb {
    std::uint8_t id, length;
    std::uint8_t folder;
    std::uint8_t chars;  // name length in characters
    std::uint8_t name[2 * (SMS_MEM_NAME_CHARS + 1)];  // UCS-2 as received, terminated
    std::uint8_t zero[2];
};

// The long sub-block (0xA0): id, 0, 16-bit length of the whole sub-block,
// then its content.
struct SmsMemLongSb {
    std::uint8_t id, zero;
    std::uint8_t length[2];
};

// ---- Requests (fixed parts; bytes not named are 0) ----

// 0x00 write message; the message sub-blocks follow, a long 0xA0 last.
struct SmsMemWriteReq {
    std::uint8_t tid, id;
    std::uint8_t memory;       // 0, 1, 2
    std::uint8_t folder;
    std::uint8_t location[2];  // 0: a free place
    std::uint8_t status;
    std::uint8_t count;        // sub-blocks
};

// 0x02 and 0x22 read, 0x04 and 0x24 erase, 0x0E read header.
struct SmsMemLocateReq {
    std::uint8_t tid, id;
    std::uint8_t memory;
    std::uint8_t folder;
    std::uint8_t location[2];  // read, header: 0 the first unread; erase: 0 every one of the mask
    std::uint8_t option;       // read: 1 marks the message read; erase: the status mask
    std::uint8_t unused;
};

// 0x06 erase by selection.
struct SmsMemEraseSelectionReq {
    std::uint8_t tid, id;
    std::uint8_t memory;
    std::uint8_t folder;        // chooses the memories
    std::uint8_t erase_folder;  // folder of the messages to erase (101 any)
    std::uint8_t unused[3];
};

// 0x0C and 0x20 browse.
struct SmsMemBrowseReq {
    std::uint8_t tid, id;
    std::uint8_t memory;
    std::uint8_t folder;
    std::uint8_t mask;  // status mask
    std::uint8_t unused[3];
};

// 0x18 and 0x26 move.
struct SmsMemMoveReq {
    std::uint8_t tid, id;
    std::uint8_t location[2];
    std::uint8_t folder;  // of the message
    std::uint8_t memory;  // of the message
    std::uint8_t dest_memory;
    std::uint8_t dest_folder;
};

// 0x16 and 0x28 rename, 92 bytes.
struct SmsMemRenameReq {
    std::uint8_t tid, id;
    std::uint8_t memory;
    std::uint8_t folder;
    std::uint8_t location[2];
    std::uint8_t name[2 * SMS_MEM_NAME_CHARS];  // UCS-2, big-endian, zero-padded
    std::uint8_t zero[6];
};

// 0x10 write folder; one folder sub-block follows.
struct SmsMemFolderWriteReq {
    std::uint8_t tid, id;
    std::uint8_t count;  // sub-blocks
    std::uint8_t unused;
};

// 0x12 read folders (folder 0: all), 0x14 erase folder; 0x08 memory status
// and 0x2A reference number use only the transaction id.
struct SmsMemFolderReq {
    std::uint8_t tid, id;
    std::uint8_t folder;
    std::uint8_t unused;
};

// ---- Replies (fixed parts) ----

// 0x01 write reply: 12 bytes; when the store is full and nothing could be
// overwritten (result 3), 36 bytes with count 2 and the two memory status
// sub-blocks of the reply 0x09.
struct SmsMemWriteResp {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t memory;       // as named in the request
    std::uint8_t location[2];  // in that memory's numbering (memory 0: combined)
    std::uint8_t folder;
    std::uint8_t status;
    std::uint8_t zero[3];
    std::uint8_t count;
};

// 0x03 and 0x23 read reply; the sub-blocks of every part follow in part
// order, a long 0xA0 last.
struct SmsMemReadResp {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t status;       // of the message
    std::uint8_t memory;       // as named in the request
    std::uint8_t folder;       // as named (a request naming 255: the message's)
    std::uint8_t location[2];  // of the first part, in the request's numbering
    std::uint8_t zero[3];
    std::uint8_t count;        // all sub-blocks
};

// 0x05, 0x07, 0x15, 0x25 (and every 4-byte reply).
struct SmsMemShortResp {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t zero;
};

// 0x09 memory status reply: the phone memory's sub-block, then the SIM's.
struct SmsMemStatusResp {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t count;  // 2
    SmsMemStatusSb phone;
    SmsMemStatusSb sim;
};

// 0x0D and 0x21 browse reply, always 818 bytes.
struct SmsMemBrowseResp {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t zero;
    std::uint8_t entries[2];  // little-endian (sms_mem_browse_entries)
    std::uint8_t locations[SMS_MEM_BROWSE_SLOTS][2];  // big-endian
};

// The browse reply's entry count, little-endian on the wire.
inline std::uint16_t sms_mem_browse_entries(const SmsMemBrowseResp& r) {
    return static_cast<std::uint16_t>(r.entries[0] | r.entries[1] << 8);
}
inline void sms_mem_browse_entries_set(SmsMemBrowseResp* r, std::uint16_t n) {
    r->entries[0] = static_cast<std::uint8_t>(n);
    r->entries[1] = static_cast<std::uint8_t>(n >> 8);
}

// 0x0F read header reply: 4 bytes, or 136 with the header sub-block (the
// header record with byte 0 = 0, byte 1 = 132, bytes 4-5 the location
// big-endian in the request's numbering).
struct SmsMemHeaderResp {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t count;  // 1 on success
    SmsMessageHeader header;
};

// 0x11 write folder reply: 4 bytes, or 92 with the folder as stored.
struct SmsMemFolderWriteResp {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t count;  // 1 on success
    SmsMemFolderSb folder;
};

// 0x13 read folders reply: the folders in ascending id order.
struct SmsMemFoldersResp {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t count;
    SmsMemFolderSb folders[SMS_MEM_FOLDERS_MAX];
};

// 0x17 and 0x29 rename reply, 92 bytes.
struct SmsMemRenameResp {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t memory;
    std::uint8_t folder;
    std::uint8_t chars;        // name length in characters
    std::uint8_t location[2];
    std::uint8_t name[2 * (SMS_MEM_NAME_CHARS + 1)];  // UCS-2 as received, terminated
    std::uint8_t zero[2];
};

// 0x19 and 0x27 move reply, 8 bytes.
struct SmsMemMoveResp {
    std::uint8_t tid, id;
    std::uint8_t result;
    std::uint8_t memory;       // destination memory as named
    std::uint8_t location[2];  // of the last part written, in that memory's numbering
    std::uint8_t zero[2];
};

// 0x2B free reference number reply, 8 bytes: the result in byte 3, byte 2
// stays 0.
struct SmsMemReferenceResp {
    std::uint8_t tid, id;
    std::uint8_t zero;
    std::uint8_t result;  // SMS_MEM_DONE or SMS_MEM_NO_REFERENCE
    std::uint8_t reference[2];
    std::uint8_t zero2[2];
};

// 0x0B erased indication, 8 bytes.
struct SmsMemErasedInd {
    std::uint8_t tid, id;
    std::uint8_t location[2];  // in the request's numbering; 0 after erasing every match
    std::uint8_t memory;       // as named in the request (2 after the factory reset)
    std::uint8_t zero[3];
};

static_assert(sizeof(SmsMemStatusSb) == SMS_MEM_STATUS_SB_LENGTH);
static_assert(sizeof(SmsMemFolderSb) == SMS_MEM_FOLDER_SB_LENGTH);
static_assert(sizeof(SmsMemLongSb) == SMS_MEM_LONG_SB_FIXED);
static_assert(sizeof(SmsMemWriteReq) == SMS_MEM_FIXED_LENGTH);
static_assert(sizeof(SmsMemLocateReq) == SMS_MEM_FIXED_LENGTH);
static_assert(sizeof(SmsMemEraseSelectionReq) == SMS_MEM_FIXED_LENGTH);
static_assert(sizeof(SmsMemBrowseReq) == SMS_MEM_FIXED_LENGTH);
static_assert(sizeof(SmsMemMoveReq) == SMS_MEM_FIXED_LENGTH);
static_assert(sizeof(SmsMemRenameReq) == SMS_MEM_RENAME_LENGTH);
static_assert(sizeof(SmsMemFolderWriteReq) == SMS_MEM_SHORT_LENGTH);
static_assert(sizeof(SmsMemFolderReq) == SMS_MEM_SHORT_LENGTH);
static_assert(sizeof(SmsMemWriteResp) == SMS_MEM_REPLY_FIXED_LENGTH);
static_assert(sizeof(SmsMemReadResp) == SMS_MEM_REPLY_FIXED_LENGTH);
static_assert(sizeof(SmsMemShortResp) == SMS_MEM_SHORT_LENGTH);
static_assert(sizeof(SmsMemStatusResp) == 4 + 2 * SMS_MEM_STATUS_SB_LENGTH);
static_assert(sizeof(SmsMemBrowseResp) == SMS_MEM_BROWSE_LENGTH);
static_assert(offsetof(SmsMemHeaderResp, header) == 4 && sizeof(SmsMemHeaderResp) == 4 + SMS_HEADER_LENGTH);
static_assert(sizeof(SmsMemFolderWriteResp) == 4 + SMS_MEM_FOLDER_SB_LENGTH);
static_assert(sizeof(SmsMemFoldersResp) == 4 + SMS_MEM_FOLDERS_MAX * SMS_MEM_FOLDER_SB_LENGTH);
static_assert(sizeof(SmsMemRenameResp) == SMS_MEM_RENAME_LENGTH);
static_assert(sizeof(SmsMemMoveResp) == SMS_MEM_FIXED_LENGTH);
static_assert(sizeof(SmsMemReferenceResp) == SMS_MEM_FIXED_LENGTH);
static_assert(sizeof(SmsMemErasedInd) == SMS_MEM_FIXED_LENGTH);

// ---- Functions ----

// Whether `id` is a request of this family (0x00 to 0x2A, even, but 0x0A and
// 0x1A to 0x1E); every other id gets the not-supported message.
bool sms_mem_msg_is_request(std::uint8_t id);

// The fixed length of a request of that id (8 for 0x00, 0x02, 0x04, 0x06,
// 0x0C, 0x0E, 0x18, 0x20, 0x22, 0x24, 0x26; 4 for 0x10, 0x12, 0x14; 92 for
// 0x16, 0x28), or 0 for an id that sms_mem_msg_unpack does not take.
std::size_t sms_mem_msg_fixed_length(std::uint8_t id);

// The length of the received request `message` of `length` bytes as
// sms_mem_msg_unpack would copy it: its fixed part by `id` and then every
// counted sub-block (a long 0xA0 one by its 16-bit length). 0 when the id is
// not taken, or the request is shorter than its fixed part, or a sub-block
// header or length is bad or passes the end. The caller sizes the record
// of a write (0x00) or write-folder (0x10) request with it.
std::size_t sms_mem_msg_request_length(const std::uint8_t* message, std::size_t length, std::uint8_t id);

// Copies the received request `message` of `length` bytes into `record`
// (`capacity` bytes) by `id`: the fixed part, then each counted sub-block.
// False, and nothing copied, for an id it does not take, a request shorter
// than its fixed part, sub-blocks that are malformed or pass its end, or a
// record too small; such input is logged and dropped.
bool sms_mem_msg_unpack(const std::uint8_t* message, std::size_t length, std::uint8_t id, std::uint8_t* record,
                        std::size_t capacity);

// The length of a message by its id byte (record[1]), for every reply and
// the requests 0x00 and 0x10: 0x00 8 + sub-blocks (count byte 7); 0x01,
// 0x03, 0x23 12 + sub-blocks (count byte 11); 0x05, 0x07, 0x15, 0x25 4;
// 0x09, 0x0F, 0x11, 0x13 4 + sub-blocks (count byte 3); 0x0D, 0x21 818;
// 0x10 4 + sub-blocks (count byte 2); 0x17, 0x29 92; 0x19, 0x27, 0x2B 8.
// Each sub-block counts by its length byte, a long 0xA0 one by its 16-bit
// length. 0 for any other id. The record is one the caller built.
std::size_t sms_mem_msg_length(const std::uint8_t* record);

// A new KMF message (CM_KMFMes_Alloc) of sms_mem_msg_length(record) bytes
// holding a copy of the record, whose byte 1 must already be `id`; null for
// an id without a length.
std::uint8_t* sms_mem_msg_pack(std::uint8_t id, const std::uint8_t* record);

// For a reply whose last sub-block is a long 0xA0 one: a new KMF message of
// 12 + the sub-block's length holding the 12-byte fixed part of `header`
// and then `long_sb`.
std::uint8_t* sms_mem_msg_pack_long(const std::uint8_t* header, const std::uint8_t* long_sb);

// The common not-supported answer to a message of id `refused`: a new KMF
// message of 8 bytes {tid, 0xF0, 0x01, refused, 0, 0, 0, 0}.
std::uint8_t* sms_mem_not_supported_pack(std::uint8_t tid, std::uint8_t refused);
