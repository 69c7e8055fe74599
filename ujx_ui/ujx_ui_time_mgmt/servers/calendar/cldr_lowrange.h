// The low-range messages of resource 0x13 (ids 0x01 to 0x45) and their
// translation to and from the high-range set. The server translates a
// low-range request into the matching high-range request, handles that, and
// turns the high-range reply back into the low-range reply; after an alarm
// indication 0x97 it sends the low-range copy 0x33.
//
// Operations, as in cldr_msg.h: request types have cldr_kmf_<m>_unpack,
// reply types cldr_kmf_<m>_pack, 0x25 and 0x26 both; every type and note
// layout has _new, _init, _clean, _free and _length. Unpack refuses a short
// or over-claiming payload (record zeroed, false).
#pragma once

#include <cstdint>

#include "cldr_lowrange_fields.h"
#include "cldr_msg.h"
#include "ucs2.h"

// ---- Message ids: CLDR_<NAME> ----
#define CLDR_LR_DECLARE_ID(ID, NAME, m, R, FIELDS) constexpr std::uint8_t CLDR_##NAME = ID;
CLDR_LR_SAVE_TYPES(CLDR_LR_DECLARE_ID)
CLDR_LR_REQUEST_TYPES(CLDR_LR_DECLARE_ID)
CLDR_LR_REPLY_TYPES(CLDR_LR_DECLARE_ID)
CLDR_LR_BOTH_TYPES(CLDR_LR_DECLARE_ID)
#undef CLDR_LR_DECLARE_ID
constexpr std::uint8_t CLDR_LR_NOTE_NEXT_RESP = 0x12;
constexpr std::uint8_t CLDR_LR_NOTE_PREV_RESP = 0x14;
constexpr std::uint8_t CLDR_LR_NOTE_READ_RESP = 0x1A;
constexpr std::uint8_t CLDR_LR_ALARM_IND = 0x33;

// A low-range note id meaning none (replies) or the start (list requests).
constexpr std::uint16_t CLDR_LR_ID_NONE = 0xFFFE;
constexpr std::uint16_t CLDR_LR_LEAD_NONE = 0xFFFF;
constexpr std::uint16_t CLDR_LR_LEAD_LONG = 0xFFFE;  // 65535 minutes or more
constexpr std::uint32_t CLDR_LR_BIRTHDAY_NO_ALARM = 0x0000FFFF;
// Typed layouts' note types.
constexpr std::uint8_t CLDR_LR_TYPE_MEETING = 1, CLDR_LR_TYPE_CALL = 2, CLDR_LR_TYPE_BIRTHDAY = 4,
                       CLDR_LR_TYPE_REMINDER = 8;
constexpr std::uint8_t CLDR_LR_SHORT_TYPE = 0x10;
// Longest text of a typed layout and of a note record, in units.
constexpr std::uint32_t CLDR_LR_TEXT_MAX = 255;
constexpr std::uint32_t CLDR_LR_RECORD_TEXT_MAX = 50;

// ---- Records ----
using cldr_lr_field_u8 = std::uint8_t;
using cldr_lr_field_u16 = std::uint16_t;
using cldr_lr_field_u32 = std::uint32_t;
using cldr_lr_part_ucs2 = ucs2_char;
using cldr_lr_part_bytes = std::uint8_t;
using cldr_lr_part_u16 = std::uint16_t;

#define CLDR_LR_RECORD_FIELD(R, m, w, name) cldr_lr_field_##w name;
#define CLDR_LR_RECORD_PART(R, m, kind, name, length) cldr_lr_part_##kind* name;
#define CLDR_LR_DECLARE_LAYOUT(m, R, FIELDS) \
    struct R {                               \
        FIELDS(CLDR_LR_RECORD_FIELD, CLDR_LR_RECORD_PART, R, m) \
    };
#define CLDR_LR_DECLARE_RECORD(ID, NAME, m, R, FIELDS) CLDR_LR_DECLARE_LAYOUT(m, R, FIELDS)
CLDR_LR_LAYOUTS(CLDR_LR_DECLARE_LAYOUT)
CLDR_LR_REQUEST_TYPES(CLDR_LR_DECLARE_RECORD)
CLDR_LR_REPLY_TYPES(CLDR_LR_DECLARE_RECORD)
CLDR_LR_BOTH_TYPES(CLDR_LR_DECLARE_RECORD)
#undef CLDR_LR_DECLARE_RECORD
#undef CLDR_LR_DECLARE_LAYOUT
#undef CLDR_LR_RECORD_FIELD
#undef CLDR_LR_RECORD_PART

// ---- Operations ----
#define CLDR_LR_DECLARE_COMMON(m, R)          \
    R* cldr_##m##_new();                      \
    void cldr_##m##_init(R* record);          \
    void cldr_##m##_clean(R* record);         \
    void cldr_##m##_free(R** record);         \
    std::uint32_t cldr_##m##_length(const R* record);
#define CLDR_LR_DECLARE_PACK(m, R) std::uint8_t* cldr_kmf_##m##_pack(std::uint8_t id, const R* record);
#define CLDR_LR_DECLARE_UNPACK(m, R) bool cldr_kmf_##m##_unpack(const std::uint8_t* payload, R* record);

#define CLDR_LR_DECLARE_LAYOUT_OPS(m, R, FIELDS) \
    CLDR_LR_DECLARE_COMMON(m, R) CLDR_LR_DECLARE_PACK(m, R) CLDR_LR_DECLARE_UNPACK(m, R)
#define CLDR_LR_DECLARE_SAVE_OPS(ID, NAME, m, R, FIELDS) CLDR_LR_DECLARE_UNPACK(m, R)
#define CLDR_LR_DECLARE_REQ_OPS(ID, NAME, m, R, FIELDS) CLDR_LR_DECLARE_COMMON(m, R) CLDR_LR_DECLARE_UNPACK(m, R)
#define CLDR_LR_DECLARE_RESP_OPS(ID, NAME, m, R, FIELDS) CLDR_LR_DECLARE_COMMON(m, R) CLDR_LR_DECLARE_PACK(m, R)
#define CLDR_LR_DECLARE_BOTH_OPS(ID, NAME, m, R, FIELDS) \
    CLDR_LR_DECLARE_COMMON(m, R) CLDR_LR_DECLARE_PACK(m, R) CLDR_LR_DECLARE_UNPACK(m, R)
CLDR_LR_LAYOUTS(CLDR_LR_DECLARE_LAYOUT_OPS)
CLDR_LR_SAVE_TYPES(CLDR_LR_DECLARE_SAVE_OPS)
CLDR_LR_REQUEST_TYPES(CLDR_LR_DECLARE_REQ_OPS)
CLDR_LR_REPLY_TYPES(CLDR_LR_DECLARE_RESP_OPS)
CLDR_LR_BOTH_TYPES(CLDR_LR_DECLARE_BOTH_OPS)
#undef CLDR_LR_DECLARE_COMMON
#undef CLDR_LR_DECLARE_PACK
#undef CLDR_LR_DECLARE_UNPACK
#undef CLDR_LR_DECLARE_LAYOUT_OPS
#undef CLDR_LR_DECLARE_SAVE_OPS
#undef CLDR_LR_DECLARE_REQ_OPS
#undef CLDR_LR_DECLARE_RESP_OPS
#undef CLDR_LR_DECLARE_BOTH_OPS

// Whether an id is a low-range request the server translates.
bool cldr_lr_is_request(std::uint8_t id);
// Unpack of any low-range request (and of 0x26) into a fresh record of its
// type, cleaned and freed again; false for an unknown id or a payload the
// type's unpack refuses. For the fuzz target and the server's checks.
bool cldr_lr_unpack_check(const std::uint8_t* payload);

// ---- The note record of 0x3F and 0x40 (little-endian) ----
struct CldrLrNoteRecord {
    std::int32_t start;   // seconds from 2050-01-01 00:00:00
    std::uint32_t alarm;  // the low-range lead, or a birthday's alarm value
    std::uint8_t length;  // record length in bytes
    std::uint8_t type;    // 1, 2, 4 or 8
    std::uint16_t repeat;
    std::uint16_t birth_year;  // type 4
    std::uint8_t alarm_flag;   // type 4
    std::uint8_t subject_length, number_length, block_length;
    ucs2_char* subject;  // memory blocks, null when empty
    ucs2_char* number;
    std::uint8_t* block;
};
constexpr std::uint32_t CLDR_LR_RECORD_FIXED = 20;
// The bytes the record takes (its length byte is not looked at).
std::uint32_t cldr_lr_note_record_size(const CldrLrNoteRecord* record);
// Writes the record (length byte as given) into out; the bytes written, 0
// when cap is short or the type is not 1, 2, 4 or 8.
std::uint32_t cldr_lr_note_record_write(const CldrLrNoteRecord* record, std::uint8_t* out, std::uint32_t cap);
// Reads a record of n bytes; false with the record zeroed when n is short
// of its fixed part or of what its lengths claim, the type is unknown or
// memory is short.
bool cldr_lr_note_record_read(const std::uint8_t* bytes, std::uint32_t n, CldrLrNoteRecord* record);
void cldr_lr_note_record_clean(CldrLrNoteRecord* record);

// ---- Conversions ----
// A birthday alarm value from a lead in minutes and the time H:M
// (CLDR_LR_BIRTHDAY_NO_ALARM out of range), and back: false for no alarm.
std::uint32_t cldr_lr_birthday_alarm_value(std::uint32_t lead, std::uint8_t hour, std::uint8_t minute);
bool cldr_lr_birthday_alarm_of(std::uint32_t value, std::uint32_t* lead, std::uint8_t* hour, std::uint8_t* minute);
// The u16 lead of a typed layout from a note's lead and alarm option.
std::uint16_t cldr_lr_lead_of(std::uint32_t lead, std::uint32_t alarm_option);

// ---- Translations (pure: server state comes in as arguments) ----

// The note list a request 0x11, 0x13 or 0x3E needs before it translates:
// the day's list (order 1) or, for year 0xFFFF, all calendar notes
// (order 0), class 0. The server builds it (its note lists) and passes it.
struct CldrLrListQuery {
    std::uint16_t year;
    std::uint8_t month, day;
    std::uint8_t order;
    std::uint8_t category;
};
// True with the query for 0x11, 0x13 and 0x3E; false for other requests or
// a payload that does not unpack.
bool cldr_lr_list_query(const std::uint8_t* payload, CldrLrListQuery* query);

// The server state a translation reads: the list of the query (note ids and
// types in list order) and, for 0x40, the new note id the server took for
// class 0 (0 when the class is full or memory is short).
struct CldrLrState {
    const std::uint32_t* list_ids;
    const std::uint16_t* list_types;
    std::uint16_t list_count;
    std::uint32_t new_note_id;
};

// The high-range request (a new KMF payload) for a low-range request; null
// for an id that is not a low-range request or a payload its unpack
// refuses (logged, dropped).
std::uint8_t* cldr_lr_request_translate(const std::uint8_t* payload, const CldrLrState* state);
// The high-range id a low-range request becomes (0 if none).
std::uint8_t cldr_lr_high_id(std::uint8_t low_id);
// The low-range reply (a new KMF payload) to the request low_id from the
// high-range reply; a reply that does not unpack answers as failed. Null for
// an id without a reply or without memory.
std::uint8_t* cldr_lr_reply_translate(const std::uint8_t* high_reply, std::uint8_t low_id);
// The low-range copy 0x33 of an alarm indication 0x97; null when the note
// is not of class 0, its id is 0xFFFE or more, its type is not 1, 2, 4 or
// 8, or the indication does not unpack.
std::uint8_t* cldr_lr_alarm_ind_copy(const std::uint8_t* alarm_ind);

// Parts of the translation, for tests and the server.
// A save 0x65 from a typed save (0x01, 0x03, 0x05, 0x07) or a record (0x40).
CldrNote* cldr_lr_note_from_save(const std::uint8_t* payload, std::uint32_t new_note_id);
// A typed layout payload (id given) from a high-range note; null when the
// note's type is not 1, 2, 4 or 8.
std::uint8_t* cldr_lr_typed_pack(std::uint8_t transaction, std::uint8_t id, const CldrNoteRead* note);
// The record of a high-range note into out (texts cut to 50): bytes written,
// 0 for a type that has no record.
std::uint32_t cldr_lr_record_of(const CldrNoteRead* note, std::uint8_t* out, std::uint32_t cap);
