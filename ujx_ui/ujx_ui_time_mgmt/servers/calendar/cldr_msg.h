// The messages of the calendar server's resource 0x13: one record per
// message type with the fields of its fixed part (host integers) and one
// pointer per variable part, and the operations every type has:
//   cldr_kmf_<m>_pack(id, record)  a new KMF message's payload, or null
//   cldr_kmf_<m>_unpack(payload, record)
//   cldr_<m>_new, cldr_<m>_init, cldr_<m>_clean, cldr_<m>_free
// On the wire: byte 0 transaction, byte 1 message id, fields big-endian at
// their aligned offsets, the variable parts after the fixed part without
// padding (UCS-2 units big-endian).
//
// This header is the one definition of these messages for the server, the
// calendar applications, the copy to calendar and the versit code.
#pragma once

#include <cstdint>

#include "ucs2.h"

constexpr std::uint8_t CLDR_RESOURCE = 0x13;

// ---- Note messages ----
//
// Both note layouts have a 52-byte fixed part followed by text 1, the
// subject, the number text (UCS-2) and a byte block. The write variant
// travels in 0x65, the read variant in 0x7E, 0xB4 and 0x97; the two differ
// where the class, the note id and the four lengths lie.

constexpr std::uint8_t CLDR_NOTE_WRITE_REQ = 0x65;
constexpr std::uint8_t CLDR_NOTE_WRITE_RESP = 0x66;
constexpr std::uint8_t CLDR_NOTE_READ_RESP = 0x7E;
constexpr std::uint8_t CLDR_ALARM_IND = 0x97;
constexpr std::uint8_t CLDR_NOTE_READ_AT_RESP = 0xB4;
constexpr std::uint32_t CLDR_NOTE_FIXED = 52;

// The write variant (0x65).
struct CldrNote {
    std::uint8_t transaction;
    std::uint8_t message;
    std::uint8_t category;       // 0 calendar note, 1 to-do note, 2 third class
    std::uint8_t reserved3;
    std::uint32_t note_id;
    std::uint32_t reserved8;
    std::uint32_t alarm_lead;    // minutes before the start; 0xFFFFFFFF no alarm
    std::uint32_t icon;          // 0: the server chooses it from the type
    std::uint32_t alarm_option;
    std::uint16_t type;
    std::uint16_t start_year;
    std::uint8_t start_month, start_day, start_hour, start_minute;
    std::uint16_t end_year;
    std::uint8_t end_month, end_day, end_hour, end_minute;
    std::uint16_t repeat;
    std::uint16_t birth_year;
    std::uint8_t priority;
    std::uint8_t todo_state;
    std::uint16_t text1_length;   // UCS-2 units
    std::uint16_t subject_length;
    std::uint8_t number_length;
    std::uint8_t block_length;    // bytes
    std::uint16_t reserved50;
    ucs2_char* text1;
    ucs2_char* subject;
    ucs2_char* number;
    std::uint8_t* block;
};

// The read variant (0x7E, 0xB4, 0x97).
struct CldrNoteRead {
    std::uint8_t transaction;
    std::uint8_t message;
    std::uint8_t status;
    std::uint8_t category;
    std::uint32_t reserved4;
    std::uint32_t note_id;
    std::uint32_t alarm_lead;
    std::uint32_t icon;
    std::uint32_t alarm_option;
    std::uint16_t type;
    std::uint16_t start_year;
    std::uint8_t start_month, start_day, start_hour, start_minute;
    std::uint16_t end_year;
    std::uint8_t end_month, end_day, end_hour, end_minute;
    std::uint16_t repeat;
    std::uint16_t birth_year;
    std::uint8_t priority;
    std::uint8_t todo_state;
    std::uint16_t reserved44;
    std::uint16_t text1_length;
    std::uint16_t subject_length;
    std::uint8_t number_length;
    std::uint8_t block_length;
    ucs2_char* text1;
    ucs2_char* subject;
    ucs2_char* number;
    std::uint8_t* block;
};

// The operations of the note types, as of every other type of the family.
// An unpack leaves the record zeroed and gives false when the payload is
// shorter than the fixed part or its lengths claim more than it holds; a
// pack gives null when the payload would exceed 65535 bytes.
std::uint8_t* cldr_kmf_note_write_req_pack(std::uint8_t id, const CldrNote* record);
bool cldr_kmf_note_write_req_unpack(const std::uint8_t* payload, CldrNote* record);
CldrNote* cldr_note_write_req_new();
void cldr_note_write_req_init(CldrNote* record);
void cldr_note_write_req_clean(CldrNote* record);
void cldr_note_write_req_free(CldrNote** record);

std::uint8_t* cldr_kmf_note_read_resp_pack(std::uint8_t id, const CldrNoteRead* record);
bool cldr_kmf_note_read_resp_unpack(const std::uint8_t* payload, CldrNoteRead* record);
CldrNoteRead* cldr_note_read_resp_new();
void cldr_note_read_resp_init(CldrNoteRead* record);
void cldr_note_read_resp_clean(CldrNoteRead* record);
void cldr_note_read_resp_free(CldrNoteRead** record);

// (0x97 alarm_ind and 0xB4 note_read_at_resp have the same six operations
// on CldrNoteRead.)

// A new save request (0x65) from a read note: the fixed fields and fresh
// copies of its parts; null for null or without memory.
CldrNote* cldr_note_read_to_write_req(const CldrNoteRead* read);
