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

#include "cldr_msg_fields.h"
#include "ucs2.h"

constexpr std::uint8_t CLDR_RESOURCE = 0x13;

// Status byte of the replies.
constexpr std::uint8_t CLDR_STATUS_DONE = 0;
constexpr std::uint8_t CLDR_STATUS_FAILED = 1;
constexpr std::uint8_t CLDR_STATUS_MEMORY_FULL = 2;
constexpr std::uint8_t CLDR_STATUS_CLASS_FULL = 3;
constexpr std::uint8_t CLDR_STATUS_INVALID = 4;
constexpr std::uint8_t CLDR_STATUS_NOTHING_DELETED = 5;
constexpr std::uint8_t CLDR_STATUS_NOT_FOUND = 6;
constexpr std::uint8_t CLDR_STATUS_END = 7;
constexpr std::uint8_t CLDR_STATUS_NO_NOTES = 9;
constexpr std::uint8_t CLDR_STATUS_NO_TIME = 11;

// Note type marking a failed read reply that holds no note.
constexpr std::uint16_t CLDR_NOTE_TYPE_READ_FAILED = 0x0100;

// The largest payload a KMF message carries.
constexpr std::uint32_t CLDR_PAYLOAD_MAX = 65535;

// ---- Message ids: CLDR_<NAME> ----
#define CLDR_DECLARE_ID(ID, NAME, m, R, FIELDS) constexpr std::uint8_t CLDR_##NAME = ID;
CLDR_MESSAGE_TYPES(CLDR_DECLARE_ID)
#undef CLDR_DECLARE_ID

// ---- Records ----
//
// The fixed fields in wire order and width as host integers, then one
// pointer per variable part (a memory block, null when its length is 0).

using cldr_field_u8 = std::uint8_t;
using cldr_field_u16 = std::uint16_t;
using cldr_field_u32 = std::uint32_t;
using cldr_part_ucs2 = ucs2_char;
using cldr_part_bytes = std::uint8_t;
using cldr_part_u16 = std::uint16_t;
using cldr_part_u32 = std::uint32_t;

#define CLDR_RECORD_FIELD(R, m, w, name) cldr_field_##w name;
#define CLDR_RECORD_PART(R, m, kind, name, length) cldr_part_##kind* name;

// The note layouts (52-byte fixed part, then text 1, the subject, the number
// text and the byte block). The write variant travels in 0x65, the read
// variant in 0x7E, 0x97 and 0xB4; they differ where the class, the note id
// and the four lengths lie.
struct CldrNote {
    CLDR_FIELDS_NOTE_WRITE(CLDR_RECORD_FIELD, CLDR_RECORD_PART, CldrNote, note_write_req)
};
struct CldrNoteRead {
    CLDR_FIELDS_NOTE_READ(CLDR_RECORD_FIELD, CLDR_RECORD_PART, CldrNoteRead, note_read_resp)
};

#define CLDR_DECLARE_RECORD(ID, NAME, m, R, FIELDS) \
    struct R {                                      \
        FIELDS(CLDR_RECORD_FIELD, CLDR_RECORD_PART, R, m)  \
    };
CLDR_PLAIN_MESSAGE_TYPES(CLDR_DECLARE_RECORD)
#undef CLDR_DECLARE_RECORD
#undef CLDR_RECORD_FIELD
#undef CLDR_RECORD_PART

constexpr std::uint32_t CLDR_NOTE_FIXED = 52;

// ---- Operations of every type <m> ----
//
//   cldr_kmf_<m>_pack(id, record): a new KMF message of the record's length
//     (byte 1 the id given, pad bytes 0); null for a null record, without
//     memory, or when the payload would exceed 65535 bytes.
//   cldr_kmf_<m>_unpack(payload, record): the payload's fields and fresh
//     copies of its variable parts; false for a null payload (the record
//     untouched), and false with the record zeroed when the payload is
//     shorter than the fixed part, its lengths claim more than it holds, or
//     a copy could not be allocated.
//   cldr_<m>_new (zeroed, null without memory), _init (zeroes), _clean
//     (frees the parts, zeroes), _free (cleans, frees, nulls the pointer;
//     null or a null pointer ignored).
//   cldr_<m>_length(record): the payload length the record packs into.
//   cldr_<m>_<part>_offset(record): where the variable part starts.

#define CLDR_IGNORE_FIELD(R, m, w, name)
#define CLDR_DECLARE_OFFSET(R, m, kind, name, length) std::uint32_t cldr_##m##_##name##_offset(const R* record);
#define CLDR_DECLARE_OPS(ID, NAME, m, R, FIELDS)                                   \
    std::uint8_t* cldr_kmf_##m##_pack(std::uint8_t id, const R* record);         \
    bool cldr_kmf_##m##_unpack(const std::uint8_t* payload, R* record);          \
    R* cldr_##m##_new();                                                         \
    void cldr_##m##_init(R* record);                                             \
    void cldr_##m##_clean(R* record);                                            \
    void cldr_##m##_free(R** record);                                            \
    std::uint32_t cldr_##m##_length(const R* record);                            \
    FIELDS(CLDR_IGNORE_FIELD, CLDR_DECLARE_OFFSET, R, m)
CLDR_MESSAGE_TYPES(CLDR_DECLARE_OPS)
#undef CLDR_DECLARE_OPS
#undef CLDR_DECLARE_OFFSET
#undef CLDR_IGNORE_FIELD

// A new save request (0x65) from a read note: transaction, class, note id
// (the read note's reserved u32 at 4 into the reserved u32 at 8), every
// fixed field, the four lengths and fresh copies of the parts present; null
// for null or without memory.
CldrNote* cldr_note_read_to_write_req(const CldrNoteRead* read);

// ---- Generic access (tests, fuzzing, the server's dispatch) ----

// A type of the catalogue: its id, its name, its record's size, whether it
// has variable parts and type-erased operations on its record.
struct CldrMessageType {
    std::uint8_t id;
    const char* name;
    std::uint32_t record_size;
    std::uint32_t fixed_length;
    unsigned parts;
    std::uint8_t* (*pack)(std::uint8_t id, const void* record);
    bool (*unpack)(const std::uint8_t* payload, void* record);
    void (*clean)(void* record);
    std::uint32_t (*length)(const void* record);
};
// The type of a high-range id, or null.
const CldrMessageType* cldr_message_type(std::uint8_t id);
// Every type, in id order; *count gets their number.
const CldrMessageType* cldr_message_types(unsigned* count);
