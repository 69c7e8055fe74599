// The SMS message record: the in-memory form of one short message that
// every messaging application builds, sends, stores and shows; its life
// cycle, the concatenated parts it holds, the size and coding rules for
// outgoing texts, and a few small classification helpers.
//
// Records are created, copied and freed only through these functions; each
// is one phone memory block (os_block_alloc) owning up to six further
// blocks (`text`, `udh`, `picture`, the three `part_text`). Plain functions
// that run in the caller's task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

// `kind`
constexpr std::uint8_t SMS_KIND_DELIVER = 0;
constexpr std::uint8_t SMS_KIND_STATUS_REPORT = 1;
constexpr std::uint8_t SMS_KIND_SUBMIT = 2;

// `first_octet`
constexpr std::uint8_t SMS_FO_MTI_MASK = 0x03;
constexpr std::uint8_t SMS_FO_SUBMIT = 0x01;
constexpr std::uint8_t SMS_FO_VP_RELATIVE = 0x10;
constexpr std::uint8_t SMS_FO_SRR = 0x20;
constexpr std::uint8_t SMS_FO_UDHI = 0x40;
constexpr std::uint8_t SMS_FO_REPLY_PATH = 0x80;

// `status`: the SIM's message status values.
constexpr std::uint8_t SMS_STATUS_READ = 1;
constexpr std::uint8_t SMS_STATUS_UNREAD = 3;
constexpr std::uint8_t SMS_STATUS_SENT = 5;
constexpr std::uint8_t SMS_STATUS_NOT_SENT = 7;

// `pid` of an Internet e-mail message.
constexpr std::uint8_t SMS_PID_EMAIL = 50;

// Own messages' codings.
constexpr std::uint8_t SMS_DCS_GSM7 = 0;
constexpr std::uint8_t SMS_DCS_8BIT = 4;
constexpr std::uint8_t SMS_DCS_UCS2 = 8;

// `vm_indication`
constexpr std::uint8_t SMS_VM_PRESENT = 0x01;
constexpr std::uint8_t SMS_VM_SET = 0x02;
constexpr std::uint8_t SMS_VM_LINE2 = 0x04;

constexpr std::uint32_t SMS_ADDRESS_LEN = 22;  // characters of an address, terminator included
constexpr std::uint32_t SMS_GROUP_PARTS = 3;   // parts a record holds at a time

// Characters of a single message and of a part of a concatenated one.
constexpr std::uint16_t SMS_GSM7_SINGLE = 160;
constexpr std::uint16_t SMS_GSM7_PART = 153;
constexpr std::uint16_t SMS_UCS2_SINGLE = 70;
constexpr std::uint16_t SMS_UCS2_PART = 67;
constexpr std::uint16_t SMS_GSM7_CONCAT_MAX = 3 * SMS_GSM7_PART;  // 459
constexpr std::uint16_t SMS_UCS2_CONCAT_MAX = 3 * SMS_UCS2_PART;  // 201

// Text id of the placeholder joined in for a missing part.
constexpr std::uint16_t SMS_TEXT_PART_MISSING = 2654;

struct SmsMessage {
    std::uint8_t kind;           // SMS_KIND_*; a new record is a submit
    std::uint8_t first_octet;    // the TPDU's first octet (SMS_FO_*)
    std::uint8_t pid;            // protocol identifier
    std::uint8_t dcs;            // data coding scheme (GSM 03.38)
    std::uint8_t hour, minute, second;
    std::uint16_t year;          // 0: no time stamp
    std::uint8_t month, day;
    ucs2_char address[SMS_ADDRESS_LEN];       // originator or destination
    ucs2_char smsc_address[SMS_ADDRESS_LEN];  // service centre
    ucs2_char* text;             // owned, or null; the join of the parts
    std::uint8_t status;         // SMS_STATUS_*
    std::uint8_t report_status;  // TP-Status of a status report
    std::uint8_t special_originator;  // 1: the reserved alphanumeric originator
    std::uint8_t udh_length;     // bytes in `udh`
    std::uint8_t* udh;           // owned, or null: UDHL and UDHL bytes as received
    std::uint8_t vm_indication;  // SMS_VM_*
    std::uint8_t picture_width, picture_height;  // pixels
    std::uint16_t picture_length;                // bytes in `picture`
    std::uint8_t picture_info[2];  // carried unchanged with the picture
    std::uint8_t* picture;       // owned, or null
    std::uint16_t concat_ref;    // reference number of a concatenated message
    std::uint8_t part_count;     // total parts; 0 when not concatenated
    std::uint8_t part_group;     // the record holds parts 3 * group + 1 to + 3
    std::uint8_t ud_count;       // user-data elements met while decoding
    ucs2_char* part_text[SMS_GROUP_PARTS];  // owned, or null where a part is missing
};

// ---- Life cycle ----
// A new own message: all zero, `dcs` 8 when the UI language writes UCS-2
// (else 0), then sms_msg_init. Never null.
SmsMessage* sms_msg_new();
// `status` 7, `kind` 2, `first_octet` 1; the rest is kept.
void sms_msg_init(SmsMessage* msg);
// A deep copy (the record and fresh copies of its six buffers); null for
// null.
SmsMessage* sms_msg_copy(const SmsMessage* msg);
// Frees the six buffers and the record; null does nothing.
void sms_msg_free(SmsMessage* msg);
// A new block of `size` bytes, zero-filled, for a buffer this library
// hands out (freed with sms_buf_free).
void* sms_buf_alloc(std::size_t size);
// Frees a block handed out by this library; null does nothing.
void sms_buf_free(void* p);

// ---- Concatenated parts ----
// Cuts `text` into up to three part texts of 153 characters (67 with a
// UCS-2 coding); a text of at most one message (160 or 70) gets no parts.
// True when the whole text fits, false when some is left after three parts
// (`text` is kept whole).
bool sms_msg_parts_split(SmsMessage* msg);
// Rebuilds `text` from the part texts; with `with_placeholders`, one
// placeholder (text 2654) for each run of missing parts within
// `part_count`. `text` is null when the result is empty.
void sms_msg_parts_join(SmsMessage* msg, bool with_placeholders);
// Shortens the message to at most `n` parts (1 counts as 0: a single
// message of 160 or 70 characters).
void sms_msg_parts_limit(SmsMessage* msg, std::uint8_t n);

// ---- Sizes and coding ----
// Short messages the record needs; 0 for null.
std::uint8_t sms_msg_segment_count(const SmsMessage* msg);
// The coding (0 or 8) and the character limit of an outgoing text
// (459 or 201 when `concatenated`, else 160 or 70).
void sms_text_limits_get(std::uint16_t* limit, std::uint8_t* dcs, const ucs2_char* text, bool concatenated);
// 8 when `text` holds a character the GSM default alphabet's reverse table
// lacks, else 0 (also for null or empty).
std::uint8_t sms_text_needs_ucs2(const ucs2_char* text);
// True when every character is below 256 (also for null or empty).
bool sms_text_is_latin1(const ucs2_char* text);
// Tests of the current UI language.
bool sms_language_needs_ucs2();
bool sms_language_is_unicode();
bool sms_language_special();

// ---- Status report classes (TP-Status of GSM 03.40) ----
bool sms_status_delivered(std::uint8_t report_status);
bool sms_status_pending(std::uint8_t report_status);
bool sms_status_failed(std::uint8_t report_status);

// ---- Tables of fixed-size elements ----
// Moves element `index` to position 0, shifting the ones before it up.
void sms_array_move_to_front(void* table, std::uint32_t index, std::uint32_t element_size);
// Shifts the elements after `index` (of `count`) down by one and zeroes the
// last.
void sms_array_remove(void* table, std::uint32_t index, std::uint32_t count, std::uint32_t element_size);

// The optional delegate of the writing, chat, picture and sending
// applications; this phone has none and returns null.
void* sms_optional_deleg_get(std::uint32_t which, void* owner);

// ---- Pictures ----
constexpr std::uint16_t PICTURE_FIT_WIDTH = 72;
constexpr std::uint16_t PICTURE_FIT_HEIGHT = 28;
// Cuts a 1-bit row-major picture (`width` x `height` pixels, bits packed
// from the most significant bit of each byte without row padding;
// (width x height + 7) / 8 bytes) to its central part of at most 72 x 28
// pixels: the new width is min(width, 72) rounded up to a multiple of 8
// (columns beyond the picture are 0), the new height min(height, 28).
// Writes the new size, returns the new picture as a new block (also in
// `*out_bits` when `out_bits` is not null); null for a null picture or a
// zero size.
std::uint8_t* picture_fit(std::uint16_t width, std::uint16_t height, const std::uint8_t* bits,
                          std::uint16_t* out_width, std::uint16_t* out_height, std::uint8_t** out_bits);
