// The folder and message list's reading of server replies and its line
// rules: which folders and messages are listed, and each message line's
// icon and text. Plain functions over reply bytes; a reply is read only
// inside the bytes it has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sms_fcd.h"
#include "sms_store_records.h"
#include "ucs2.h"

// Icons of the lines.
constexpr std::uint32_t SMS_FCD_ICON_FOLDER = 0x8000007B;
constexpr std::uint32_t SMS_FCD_ICON_UNREAD = 0x80000077;
constexpr std::uint32_t SMS_FCD_ICON_READ = 0x80000078;
constexpr std::uint32_t SMS_FCD_ICON_TO_SEND = 0x80000079;
constexpr std::uint32_t SMS_FCD_ICON_SENT = 0x8000007A;
constexpr std::uint32_t SMS_FCD_ICON_REPORT = 0x8000007C;
constexpr std::uint32_t SMS_FCD_ICON_PICTURE = 0x80000081;  // folder 5, a picture message
constexpr std::uint32_t SMS_FCD_ICON_TEMPLATE = 0x80000082; // folder 5, any other

// Text ids of the lines and notes.
constexpr std::uint16_t SMS_FCD_TXT_EMPTY = 1959;
constexpr std::uint16_t SMS_FCD_TXT_KEY_B = 2731;
constexpr std::uint16_t SMS_FCD_TXT_WAIT = 2630;
constexpr std::uint16_t SMS_FCD_TXT_READ_FAILED = 2491;
constexpr std::uint16_t SMS_FCD_TXT_REPORT = 2671;
constexpr std::uint16_t SMS_FCD_TXT_MESSAGE = 2717;
constexpr std::uint16_t SMS_FCD_TXT_PICTURE = 692;
constexpr std::uint16_t SMS_FCD_TXT_NO_SENDER = 1121;
constexpr std::uint16_t SMS_FCD_TXT_EMAIL = 1119;

// The folder table of reply 0x13.
struct SmsFcdFolderTable {
    std::uint8_t count;
    std::uint8_t ids[SMS_FCD_MAX_FOLDERS];
    ucs2_char names[SMS_FCD_MAX_FOLDERS][SMS_FCD_TEXT_CHARS + 1];
};
// Status 0 and the entries up to the first whose byte 0 is not 1 (at most
// 25, at most the count byte, only whole entries); false (an empty table)
// for a failed or short reply.
bool sms_fcd_folder_table_read(const std::uint8_t* reply, std::size_t length, SmsFcdFolderTable* table);
// Whether a folder list of `kind` lists folder `id`.
bool sms_fcd_kind_lists(std::uint16_t kind, std::uint8_t id);
bool sms_fcd_kind_is_folder_list(std::uint16_t kind);

// The locations of reply 0x21: its count (low byte first, as the SMS
// memory server writes it) bounded by 405 and by the reply's bytes. False
// for a status other than 0 or a reply shorter than 6 bytes.
bool sms_fcd_numbers_read(const std::uint8_t* reply, std::size_t length, std::uint16_t* locations,
                          std::uint16_t* count);

// The stored header of reply 0x0F with its name in host order; false when
// it cannot be read (status not 0, count 0, short, or header byte 0 not 0).
bool sms_fcd_header_read(const std::uint8_t* reply, std::size_t length, SmsMessageHeader* header);
// Whether the filter keeps a message with this header.
bool sms_fcd_filter_keeps(std::uint32_t filter, const SmsMessageHeader& header);
// The line icon of a message of `folder`.
std::uint32_t sms_fcd_line_icon(std::uint8_t folder, const SmsMessageHeader& header);

// The sender address whose line shows the SIM's string for it.
extern const std::uint8_t sms_fcd_marked_address[8];

// What follows the first text of a message line.
enum SmsFcdNext : std::uint8_t {
    SMS_FCD_NEXT_DONE,        // the line is prepared
    SMS_FCD_NEXT_SIM_STRING,  // ask the SIM for the marked sender's string
    SMS_FCD_NEXT_EMAIL,       // read the text for the e-mail's subject
    SMS_FCD_NEXT_NAME,        // look the sender up in the phonebook (none when the sender text is empty)
};
// The line's first text into `text` (at most 40 characters) and the sender
// text into `sender` (SMS_ADDRESS_CHARS), and what comes next.
// `gateway` is the e-mail gateway number, or null.
SmsFcdNext sms_fcd_line_text(const SmsMessageHeader& header, const ucs2_char* gateway, ucs2_char* text,
                             ucs2_char* sender);
// What follows the SIM's answer: SMS_FCD_NEXT_DONE with the string in
// `text` (at most 24 characters), or SMS_FCD_NEXT_NAME.
SmsFcdNext sms_fcd_sim_string_read(const std::uint8_t* reply, std::size_t length, ucs2_char* text);
// The e-mail subject of text reply 0x23 into `text`: a subject replaces it,
// an e-mail without subject leaves it, anything else gives text 1119.
void sms_fcd_email_subject_read(const std::uint8_t* reply, std::size_t length, ucs2_char* text);
// The phonebook answer's name into `text` (at most 40 characters); false
// (text left) without a name.
bool sms_fcd_name_read(const std::uint8_t* reply, ucs2_char* text);

// Copies at most `max` characters of `src` (a text id or a string) into
// `dst` (max + 1 characters), terminated.
void sms_fcd_text_copy(ucs2_char* dst, const ucs2_char* src, std::size_t max);
