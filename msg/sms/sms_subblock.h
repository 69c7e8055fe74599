// The short message as a chain of sub-blocks, the form in which the SMS
// server (resource 0x02) and the SMS memory server (resource 0x14) carry it,
// to and from an SmsMessage: the decoder every application uses to show a
// received or stored message, the encoder that sends a message or hands it
// to the memory server, and the small readers of time stamps, user data
// headers, user data and replies that go with them.
//
// A sub-block is {id, length, fields...}; the length byte is the distance to
// the next sub-block and every length is padded to a multiple of 4 with zero
// bytes (the picture sub-blocks 0xA0 and 0xA1 and the send forms 0x12 and
// 0x13 have a 16-bit length in bytes 2 and 3). Multi-byte values are
// big-endian; time stamps are seven swapped-BCD bytes (year, month, day,
// hour, minute, second, time zone).
//
// The readers of received bytes take the number of bytes they may read
// beside the chain and read nothing past it: a sub-block whose length is 0
// or passes its parent ends the walk, a sub-block too short for the fields
// read from it is stepped over, and bad input is logged and dropped.
//
// Plain functions that run in the caller's task; every buffer handed out is
// a new phone memory block freed with sms_buf_free (sms_msg.h).
#pragma once

#include <cstdint>

#include "sms_email.h"
#include "sms_msg.h"
#include "sms_store_records.h"
#include "time_lib.h"

// ---- Sub-blocks of the chain defined by this codec ----
// Picture wrapper: [1] inner sub-blocks (1 picture only, 2 picture and
// message); [2..3] length of the wrapper and everything inside; inner
// sub-blocks from [4].
constexpr std::uint8_t SMS_SB_PICTURE_WRAPPER = 0xA0;
constexpr std::uint8_t SMS_SB_PICTURE_WRAPPER_SIZE = 4;
// Picture data: [1] 0; [2..3] length (data + 12, padded); [4] 1; [5] 0;
// [6..7] picture_info; [8] width; [9] height; [10..11] data length; data
// from [12].
constexpr std::uint8_t SMS_SB_PICTURE = 0xA1;
constexpr std::uint8_t SMS_SB_PICTURE_SIZE = 12;
// Time stamp, record form: [2..3] year; [4] month; [5] day; [6] hour;
// [7] minute; [8] second. 12 bytes.
constexpr std::uint8_t SMS_SB_TIMESTAMP_RECORD = 0x84;
constexpr std::uint8_t SMS_SB_TIMESTAMP_RECORD_SIZE = 12;

// Bytes of a swapped-BCD time stamp.
constexpr std::uint32_t SMS_TIMESTAMP_SIZE = 7;

// ---- Decoding and encoding ----

// Decodes `count` top-level sub-blocks of the `length` bytes at `chain` into
// a new record (never null; an empty record for a null chain). A picture
// wrapper first replaces `count` by its own inner count and `length` by its
// own.
SmsMessage* sms_msg_parse_subblocks(const std::uint8_t* chain, std::uint32_t length, std::uint8_t count);

// What sms_msg_build_subblocks builds.
constexpr std::uint8_t SMS_BUILD_SEND = 0;     // the chain of a send request to the SMS server
constexpr std::uint8_t SMS_BUILD_STORE = 1;    // the chain of a write request to the memory server
constexpr std::uint8_t SMS_BUILD_PICTURE = 2;  // the picture wrapper alone

// Builds the chain of `msg` as `mode` asks: `validity` a relative validity
// period (0 none); `part` 1 to 3 one part of a concatenated message in
// SMS_BUILD_STORE (0 the whole text). True when a non-empty chain was built:
// `*out_buffer` then receives a new block of `*out_length` bytes (freed with
// sms_buf_free), which the caller copies behind the fixed fields of its
// message (sub-block count 1). False when nothing was built (for example a
// status report without picture); nothing is handed out then.
bool sms_msg_build_subblocks(const SmsMessage* msg, std::uint8_t validity, std::uint16_t* out_length,
                             std::uint8_t** out_buffer, std::uint8_t mode, std::uint8_t part);

// ---- Replies and indications of the servers ----

// A concatenated-read reply of the memory server (id 0x23, `length` bytes)
// with result [2] 0 and sub-blocks ([11] their count, from [12]): decodes
// them, sets the record's `status` from [3] and writes [3] to `*out_status`;
// `*out_email` receives the record's e-mail fields (sms_msg_email_fields_get)
// when asked for; the record goes to `*out_msg` when asked for, else it is
// freed. False for any other reply, with nothing allocated.
bool sms_msg_from_cread_reply(const std::uint8_t* reply, std::uint32_t length, std::uint8_t* out_status,
                              SmsMessage** out_msg, SmsEmailFields** out_email);

// A read-header reply of the memory server (0x0F, `length` bytes): true when
// its result [2] is 0, its sub-block count [3] is not 0 and the sub-block at
// [4], whole within `length`, has id 0; `*out_header` then points to it, the
// 132-byte message header record, whose name (40 UCS-2 characters from its
// byte 46) is turned in place from big-endian into host order when its name
// kind (byte 44) is 2 or 3. `*out_reply` always receives the reply;
// `*out_header` is null on false.
bool sms_reply_header_get(std::uint8_t* reply, std::uint32_t length, std::uint8_t** out_reply,
                          SmsMessageHeader** out_header);

// The first sub-block ([8]) of an indication of `length` bytes whose count
// [7] is above 0; null otherwise.
const std::uint8_t* sms_ind_first_subblock(const std::uint8_t* ind, std::uint32_t length);

// Folder sub-block number `index` (88 bytes; entries from [4], count in [3])
// of a read-folders reply of `length` bytes when it lies within it and its
// first byte is 1; null otherwise.
constexpr std::uint32_t SMS_FOLDER_ENTRY_SIZE = 88;
const std::uint8_t* sms_folder_entry_get(const std::uint8_t* reply, std::uint32_t length, std::uint8_t index);

// A time reply of `length` bytes: when [2] is 1, its [3] sub-blocks from [4]
// give the date and time (id 1: [4..5] year, [6] month, [7] day, [8] hour,
// [9] minute, [10] second) and a validity flag (id 4: [2]); unless the flag
// is 1 both are zero. True when the year is not 0.
bool sms_reply_time_get(const std::uint8_t* reply, std::uint32_t length, time_date* out_date,
                        time_of_day* out_time);

// A reply setting: when [2] is 1, byte [7] of the first sub-block (of the
// [3] from [4]) with id 5, 8 bytes and [2] 1; otherwise 3 when language text
// 2182 starts with h, else 2.
constexpr std::uint16_t SMS_TEXT_REPLY_SETTING = 2182;
std::uint8_t sms_reply_setting_get(const std::uint8_t* reply, std::uint32_t length);

// Parses a KMF message (kmf_msg_parse, which reads nothing past the
// message) and tells whether it holds sub-block 0x15 with a value byte
// other than 6.
bool sms_msg_kmf_subblock_check(const std::uint8_t* kmf_msg);

// ---- Time stamps ----

// Seven swapped-BCD bytes to a date and a time: year 2000 + value below 91,
// else 1900 + value; the date is kept only for a year of 1980 to 2200, a
// month of at most 12 and a day below 32, else it is all zero. The time is
// taken as it stands and the time zone is ignored.
void sms_timestamp_decode(const std::uint8_t* bcd, time_date* out_date, time_of_day* out_time);
// Writes the first six bytes (the year modulo 100, month, day, hour,
// minute, second) in swapped BCD; the time zone byte is left as it is.
void sms_timestamp_encode(std::uint8_t* bcd, const time_date* date, const time_of_day* time);
// A new 7-byte time stamp (time zone 0) from a 0x84 sub-block; null when no
// memory block is available.
std::uint8_t* sms_timestamp_from_record(const std::uint8_t* record);
// A key that orders time stamps in time (not exact seconds); 0 when the
// first byte is 0.
std::uint32_t sms_timestamp_order_key(const std::uint8_t* bcd);

// ---- User data ----

// The first concatenation element (0: 8-bit reference, 8: 16-bit reference)
// of the user data header at `udh` (UDHL first; the elements are read only
// within UDHL). True when it is a usable part: a sequence of 1 to its
// total. Without one, or when the first one found names sequence 0 or a
// sequence above its total, all outputs are 0 and the result is false.
bool sms_udh_concat_info(const std::uint8_t* udh, std::uint8_t* out_sequence, std::uint8_t* out_total,
                         std::uint16_t* out_reference);

// The text of the user-data sub-block 0x80 in the `length` bytes at `ud`
// ([2] octets, [3] characters, data from [4]) by `dcs` into `out` (room for
// `max` + 1 characters, always terminated): a user data header (bit 0x40 of
// `first_octet`) is skipped; 7-bit counts beyond the octets are cut; a
// header that passes the user data leaves the text empty, as does a coding
// other than 7-bit and UCS-2. Returns the characters written.
std::uint16_t sms_user_data_to_text(const std::uint8_t* ud, std::uint32_t length, std::uint8_t dcs,
                                    std::uint8_t first_octet, ucs2_char* out, std::uint16_t max);

// ---- Originators ----

// The voice-mail indication of an alphanumeric originator of four
// semi-octets (SMS_VM_* of sms_msg.h); 0 for any other field.
std::uint8_t sms_address_vm_indication(const std::uint8_t* field);
// True for the reserved alphanumeric originator: length 11, type 0xD0 and
// the six data bytes of the setting (SimSmsReservedOriginatorGet).
bool sms_address_is_reserved(const std::uint8_t* field);
