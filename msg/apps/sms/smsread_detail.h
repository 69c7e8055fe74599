// The message reader's reading of its servers' replies and the building of
// what it shows: the detail items of a message, the header chosen among
// the texts known of it, the sender line with a phonebook name or a SIM
// string. Plain functions of the caller's task; every reply is read only
// within the length given beside it.
#pragma once

#include <cstdint>

#include "ucs2.h"

struct SmsMessage;
struct SmsEmailFields;
struct ItemList;

// Units of the reader's texts (without their terminator).
constexpr std::uint16_t SMSREAD_HEADER_UNITS = 50;
constexpr std::uint16_t SMSREAD_NUMBER_UNITS = 60;
constexpr std::uint16_t SMSREAD_NAME_UNITS = 40;
constexpr std::uint16_t SMSREAD_SIM_UNITS = 24;

// Header priorities: a text of a higher one replaces the header.
constexpr std::uint8_t SMSREAD_PRIO_NONE = 0;
constexpr std::uint8_t SMSREAD_PRIO_DEFAULT = 1;
constexpr std::uint8_t SMSREAD_PRIO_TEXT = 2;
constexpr std::uint8_t SMSREAD_PRIO_NUMBER = 3;
constexpr std::uint8_t SMSREAD_PRIO_NAME = 4;
constexpr std::uint8_t SMSREAD_PRIO_SUBJECT = 5;
constexpr std::uint8_t SMSREAD_PRIO_STORED = 15;
constexpr std::uint8_t SMSREAD_PRIO_GIVEN = 255;

// Texts.
constexpr std::uint16_t SMSREAD_TXT_EMAIL = 1119;
constexpr std::uint16_t SMSREAD_TXT_MESSAGE = 1121;
constexpr std::uint16_t SMSREAD_TXT_OPENING = 1140;
constexpr std::uint16_t SMSREAD_TXT_RECEIVING = 1142;
constexpr std::uint16_t SMSREAD_TXT_DELIVERED = 2581;
constexpr std::uint16_t SMSREAD_TXT_FAILED = 2584;
constexpr std::uint16_t SMSREAD_TXT_PENDING = 2585;
constexpr std::uint16_t SMSREAD_TXT_TO = 2661;
constexpr std::uint16_t SMSREAD_TXT_FROM = 2678;
constexpr std::uint16_t SMSREAD_TXT_BACK = 2731;
constexpr std::uint16_t SMSREAD_TXT_OPTIONS = 2768;

// The item kinds of a layout (1 to 6; another value reads as 1), 0-ended.
const std::uint8_t* smsread_layout_codes(std::uint8_t layout);

// The calendar server's date-format reply (0x26 {transaction, 0x26, date
// format, status}): byte 2 when the reply holds the status (byte 3) and it
// is 0; else `current`.
std::uint8_t smsread_date_format_of(const std::uint8_t* reply, std::uint32_t length, std::uint8_t current);

// The SIM's string reply (0x34): when byte 3 is 1, the big-endian UCS-2
// string from byte 4 up to its terminator or the reply's end, at most
// SMSREAD_SIM_UNITS units, into `out` (room for the units and a
// terminator). The units taken; 0 (and `out` empty) otherwise.
std::uint16_t smsread_sim_string_of(const std::uint8_t* reply, std::uint32_t length, ucs2_char* out);

// The phonebook's read reply (0x08): a name when it holds exactly one
// record with a non-empty name field, or exactly two whose names are
// equal; at most SMSREAD_NAME_UNITS units into `out` (room for them and a
// terminator). False (and `out` empty) otherwise.
bool smsread_pb_name_of(const std::uint8_t* reply, ucs2_char* out);

// The memory server's header-read reply (0x0F, turned in place as its
// reader does): the stored name when the record's name kind is 2 and the
// name is not empty, at most SMSREAD_NAME_UNITS units into `out`.
bool smsread_stored_name_of(std::uint8_t* reply, std::uint32_t length, ucs2_char* out);

// The memory server's read reply (0x23) as the reader of `memory` and
// `location` meets it.
enum class SmsreadReadReply : std::uint8_t {
    Other,   // a successful read of another message: not the reader's
    Failed,  // too short or failed: the reader shows an empty message
    Read,    // the message read
};
SmsreadReadReply smsread_read_reply_check(const std::uint8_t* reply, std::uint32_t length, std::uint8_t memory,
                                          std::uint16_t location);

// The message of a read reply (an empty new message when it holds none).
SmsMessage* smsread_read_reply_message(const std::uint8_t* reply, std::uint32_t length);

// The kind text of the sender or recipient line (0: none for this message).
std::uint16_t smsread_kind_text(const SmsMessage* message);

// Whether `arrived` is another part of the concatenated message `shown`.
bool smsread_is_part_of(const SmsMessage* shown, const SmsMessage* arrived);

// What the reader shows of a message.
struct SmsreadDetail {
    ItemList* items;        // owned; null: no item
    SmsEmailFields* email;  // owned; null for a message that is not an e-mail
    ucs2_char header[SMSREAD_HEADER_UNITS + 1];
    ucs2_char number[SMSREAD_NUMBER_UNITS + 1];
    std::uint8_t priority;
    std::uint8_t number_source;  // 1 the message's address, 2 an e-mail address
};

struct SmsreadDetailInput {
    std::uint8_t layout;
    std::uint8_t memory;
    std::uint16_t text_size;
    std::uint8_t date_format;
    std::uint8_t time_format;
    const ucs2_char* given_name;  // resolved text, or null
    bool given_first;
};

// Joins the message's parts and builds its details into `out` (cleared
// first).
void smsread_detail_build(SmsMessage* message, const SmsreadDetailInput& in, SmsreadDetail* out);
// A flagged message's SIM string: the sender item replaced by the "from"
// line of it, the header taken when it beats the current one.
void smsread_detail_sim_string(SmsreadDetail* d, const ucs2_char* sim, std::uint16_t text_size);
// A phonebook name found: the sender item replaced by the kind text of the
// name, a line feed and the number; the header taken when it beats the
// current one.
void smsread_detail_name(SmsreadDetail* d, const SmsMessage* message, const ucs2_char* name,
                         std::uint16_t text_size);
// A stored name: the header.
void smsread_detail_stored_name(SmsreadDetail* d, const ucs2_char* name);
// Frees the items and the e-mail fields.
void smsread_detail_free(SmsreadDetail* d);

// Copies at most `max` units of `from` (null reads as empty) and a
// terminator.
void smsread_copy(ucs2_char* to, const ucs2_char* from, std::uint16_t max);
