// The vCalendar messages of the versit server (resource 0x5D): the records
// the calendar applications, the vCalendar receive application, the viewer
// and the versit server's vCalendar store fill and read, their packing into
// and out of KMF payloads, and the table of the fields each note type uses.
//
// Payload byte 0 is the transaction id, byte 1 the message id. Multi-byte
// numbers are big-endian in the payload and native in the records; texts
// travel as 16-bit big-endian units without terminator, their lengths
// counted in characters.
//
// Formats:
//   status   3 bytes {transaction, id, status}
//   note     the 44-byte fixed part (SrvvcsNoteHead, offsets below), text 1,
//            text 2 and text 3, then for id 0x20 the transport block when
//            byte 40 is 1 and the kind is 1 or 2:
//              kind 1 (short message): 44 bytes {the number in 20 units,
//                the recipient's length in bytes, 3 bytes 0} and the
//                recipient in that many bytes (16-bit big-endian units)
//              kind 2 (infrared over an existing link): {device, object,
//                0, 0}
//   note without block (id 0x2C): the fixed part and the texts only
//   data     {transaction, id, 16-bit length, kind (a record's kind 0 goes
//            as 3), 3 bytes 0} and the data
//
// The records are the phone's memory blocks (os_block_alloc); every pointer
// in a record owns what it points to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

constexpr std::uint8_t SRVVCS_RESOURCE = 0x5D;

// ---- Message ids of the vCalendar side ----
constexpr std::uint8_t SRVVCS_NOTE_SEND = 0x20;          // note with block: send it
constexpr std::uint8_t SRVVCS_NOTE_SEND_AGAIN = 0x21;    // as 0x20; answered busy while a cancel winds up
constexpr std::uint8_t SRVVCS_NOTE_SEND_ANSWER = 0x29;   // status 0 accepted, 1 refused
constexpr std::uint8_t SRVVCS_NOTE_SEND_RESULT = 0x2A;   // status 0 sent, 1 failed
constexpr std::uint8_t SRVVCS_NOTE_RECEIVED_ANSWER = 0x2B;  // status 2 taken, other not taken
constexpr std::uint8_t SRVVCS_NOTE_RECEIVED = 0x2C;      // note without block: a note came in
constexpr std::uint8_t SRVVCS_DATA_STORE = 0x2D;         // data: store this vCalendar
constexpr std::uint8_t SRVVCS_DATA_STORE_ANSWER = 0x2E;  // status 0 done, 1 failed
constexpr std::uint8_t SRVVCS_NOTE_CANCEL = 0x2F;        // only the transaction id is read
constexpr std::uint8_t SRVVCS_NOTE_CANCELLED = 0x30;     // status 0

// Message keys (resource << 8 | id) of what the versit server sends.
constexpr std::uint16_t SRVVCS_KEY_NOTE_SEND_ANSWER = 0x5D29;
constexpr std::uint16_t SRVVCS_KEY_NOTE_SEND_RESULT = 0x5D2A;
constexpr std::uint16_t SRVVCS_KEY_NOTE_RECEIVED = 0x5D2C;
constexpr std::uint16_t SRVVCS_KEY_DATA_STORE_ANSWER = 0x5D2E;
constexpr std::uint16_t SRVVCS_KEY_NOTE_CANCELLED = 0x5D30;

// Status values.
constexpr std::uint8_t SRVVCS_STATUS_OK = 0;      // accepted, sent, stored, cancelled
constexpr std::uint8_t SRVVCS_STATUS_FAILED = 1;  // refused (busy or failed), not sent
constexpr std::uint8_t SRVVCS_STATUS_TAKEN = 2;   // answer 0x2B: the note was taken
constexpr std::uint8_t SRVVCS_STATUS_NOT_TAKEN = 3;

// Kinds (note byte 2). In 0x20 the transport: 0 infrared over a new
// connection, 2 infrared over an existing link, any other value short
// message; in 0x2C where the note came from.
constexpr std::uint8_t SRVVCS_KIND_INFRARED = 0;
constexpr std::uint8_t SRVVCS_KIND_SMS = 1;
constexpr std::uint8_t SRVVCS_KIND_INFRARED_LINK = 2;

// Data kinds: a record's kind 0 is sent as 3.
constexpr std::uint8_t SRVVCS_DATA_KIND_DEFAULT = 3;

// Note values.
constexpr std::int32_t SRVVCS_NO_ALARM = -1;
constexpr std::uint16_t SRVVCS_NO_YEAR = 0xFFFF;  // no end, no year of birth
constexpr std::uint16_t SRVVCS_REPEAT_MONTHLY = 0xFFFE;
constexpr std::uint16_t SRVVCS_REPEAT_YEARLY = 0xFFFF;

// ---- Sizes ----
constexpr std::uint32_t SRVVCS_STATUS_MSG_SIZE = 3;
constexpr std::uint32_t SRVVCS_NOTE_FIXED_SIZE = 44;
constexpr std::uint32_t SRVVCS_SMS_BLOCK_SIZE = 44;  // before the recipient
constexpr std::uint32_t SRVVCS_LINK_BLOCK_SIZE = 4;  // two bytes used
constexpr std::uint32_t SRVVCS_DATA_HEAD_SIZE = 8;
constexpr std::uint32_t SRVVCS_NUMBER_UNITS = 20;    // the block's number
constexpr std::uint32_t SRVVCS_FIELD_FLAGS = 15;     // srvvcs_msg_fields_init
// The largest payload a KMF message carries (its length field counts the
// payload and 2).
constexpr std::uint32_t SRVVCS_PAYLOAD_MAX = 0xFFFF - 2;

// ---- Records ----

// Status message: the three bytes.
struct SrvvcsStatus {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t status;
};
static_assert(sizeof(SrvvcsStatus) == SRVVCS_STATUS_MSG_SIZE);

// The short-message block of a 0x20 of kind 1.
struct SrvvcsSmsAddr {
    // The number (the message centre's): up to 20 units, zero-terminated
    // when shorter.
    ucs2_char number[SRVVCS_NUMBER_UNITS];
    // The recipient's length in bytes, as the message gives it.
    std::uint8_t recipient_length;
    // length / 2 units and a terminating 0; null when the length is 0.
    ucs2_char* recipient;
};

// The link block of a 0x20 of kind 2.
struct SrvvcsLinkAddr {
    std::uint8_t device;
    std::uint8_t object;
    std::uint8_t reserved[2];
};
static_assert(sizeof(SrvvcsLinkAddr) == SRVVCS_LINK_BLOCK_SIZE);

// The fixed part of a note, at the payload offsets of the comments.
struct SrvvcsNoteHead {
    std::uint8_t tid;          // 0
    std::uint8_t id;           // 1
    std::uint8_t kind;         // 2: transport (0x20) or origin (0x2C)
    std::uint8_t todo;         // 3: 1 a to-do note, otherwise an event
    std::int32_t alarm;        // 4: minutes before the start; -1 none
    std::uint32_t category;    // 8
    std::uint32_t alarm_tone;  // 12: non-zero an alarm with tone
    std::uint16_t start_year;  // 16
    std::uint8_t start_month;  // 18
    std::uint8_t start_day;    // 19
    std::uint8_t start_hour;   // 20
    std::uint8_t start_minute; // 21
    std::uint16_t end_year;    // 22: 0xFFFF no end
    std::uint8_t end_month;    // 24
    std::uint8_t end_day;      // 25
    std::uint8_t end_hour;     // 26
    std::uint8_t end_minute;   // 27
    std::uint16_t repeat;      // 28: hours; 0xFFFE monthly, 0xFFFF yearly
    std::uint16_t birth_year;  // 30: 0xFFFF none
    std::uint8_t priority;     // 32
    std::uint8_t todo_status;  // 33: 1 to 7
    std::uint16_t length1;     // 34: text 1, characters
    std::uint16_t length2;     // 36: text 2 (the subject)
    std::uint8_t length3;      // 38: text 3 (a call note's number)
    std::uint8_t extra;        // 39: copied unchanged
    std::uint8_t block;        // 40: 1 a transport block follows
    std::uint8_t unused;       // 41
    std::uint16_t note_type;   // 42: the calendar server's type bit
};
static_assert(sizeof(SrvvcsNoteHead) == SRVVCS_NOTE_FIXED_SIZE);
static_assert(offsetof(SrvvcsNoteHead, start_year) == 16 && offsetof(SrvvcsNoteHead, end_year) == 22 &&
              offsetof(SrvvcsNoteHead, length1) == 34 && offsetof(SrvvcsNoteHead, note_type) == 42);

// A note without block (0x2C): the fixed part and the three texts, each
// zero-terminated after its length's characters; null for length 0.
struct SrvvcsNoteReply : SrvvcsNoteHead {
    ucs2_char* text1;
    ucs2_char* text2;
    ucs2_char* text3;
};

// A note with its transport blocks (0x20): at most one of them is set.
struct SrvvcsNote : SrvvcsNoteReply {
    SrvvcsSmsAddr* sms;    // kind 1 with byte 40 set
    SrvvcsLinkAddr* link;  // kind 2 with byte 40 set
};

// Data message.
struct SrvvcsData {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint16_t length;  // bytes of data
    std::uint8_t kind;
    std::uint8_t* data;    // null when the length is 0
};

// ---- Status ----
// Packs the record under message id `id` into a new 3-byte message; null
// when no memory could be had (or no record was given).
std::uint8_t* srvvcs_status_msg_pack(std::uint8_t id, const SrvvcsStatus* record);
// Copies the message's three bytes into the record. False, the record
// untouched, without a message; false, the record zeroed, when the message
// is shorter than three bytes (logged).
bool srvvcs_status_msg_unpack(const std::uint8_t* message, SrvvcsStatus* record);
// A zeroed record; null when memory is short.
SrvvcsStatus* srvvcs_status_msg_new();
// Frees the record and clears the pointer; a null record is left alone.
void srvvcs_status_msg_free(SrvvcsStatus** record);

// ---- Note with transport block (0x20) ----
// The payload length pack gives the record: 44 and the texts, and the
// block when byte 40 is 1 and the kind is 1 (44 + the recipient's length)
// or 2 (4).
std::uint32_t srvvcs_note_msg_length(const SrvvcsNote* record);
// Packs the record under message id `id`: the fixed part, each text's
// length characters (zeros for a missing text), the block (zeros for a
// missing block record). Null when no memory could be had or the message
// would exceed a KMF message.
std::uint8_t* srvvcs_note_msg_pack(std::uint8_t id, const SrvvcsNote* record);
// Fills a record that holds nothing yet: the fixed part, a copy of each
// text of non-zero length, the block records. False, the record untouched,
// without a message; false, the record zeroed and nothing kept, when the
// message ends before the fixed part, a text or the block its bytes claim
// (logged); nothing past the message's end is read.
bool srvvcs_note_msg_unpack(const std::uint8_t* message, SrvvcsNote* record);
// A zeroed record; null when memory is short.
SrvvcsNote* srvvcs_note_msg_new();
// A zeroed short-message block record; null when memory is short.
SrvvcsSmsAddr* srvvcs_sms_addr_new();
// Frees the texts, the block records and the record, and clears the
// pointer; a null record is left alone.
void srvvcs_obj_msg_free(SrvvcsNote** record);

// ---- Note without block (0x2C) ----
std::uint32_t srvvcs_note_reply_length(const SrvvcsNoteReply* record);
// As srvvcs_note_msg_pack without a block (byte 40 goes as the record has
// it).
std::uint8_t* srvvcs_note_reply_pack(std::uint8_t id, const SrvvcsNoteReply* record);
// As srvvcs_note_msg_unpack; a block after the texts is not read.
bool srvvcs_note_reply_unpack(const std::uint8_t* message, SrvvcsNoteReply* record);
SrvvcsNoteReply* srvvcs_obj_reply_new();
// Frees the texts and the record, and clears the pointer.
void srvvcs_obj_reply_free(SrvvcsNoteReply** record);

// ---- Data (0x2D) ----
// Packs the record under message id `id`: 8 bytes and the data (zeros for
// missing data). Null when no memory could be had or the message would
// exceed a KMF message.
std::uint8_t* srvvcs_data_msg_pack(std::uint8_t id, const SrvvcsData* record);
// Fills a record that holds nothing yet, the data copied into a new block.
// False, the record untouched, without a message; false, the record zeroed,
// when the message ends before its head or the data its length claims
// (logged).
bool srvvcs_data_msg_unpack(const std::uint8_t* message, SrvvcsData* record);
SrvvcsData* srvvcs_data_msg_new();
// Frees the data and the record, and clears the pointer.
void srvvcs_data_msg_free(SrvvcsData** record);

// ---- Field use ----
// Flags 0 to 14 by note type, 1 where the type uses the field, 0 elsewhere
// (the calendar applications' meaning of each flag is theirs):
//   1      2, 3, 4, 8, 9
//   2      0, 2, 8, 9, 10
//   4      1, 9, 10
//   8      6, 7, 8, 9
//   0x40   3, 9, 11, 12, 13, 14
//   0x200  2, 5, 8, 9, 10
//   other  none
void srvvcs_msg_fields_init(std::uint16_t note_type, std::uint8_t* flags);
