// Phonebook fields: one typed value of a record (a name, a number, an
// e-mail address, a time stamp, a picture ...) with a per-record id and
// three 16-bit attributes. Field types and their value forms are fixed by
// the definition table PbFieldDef and nowhere else.
//
// `Field` is a framework class (base Object): created with 0xC003 new or
// FIELD_CREATE / FIELD_FROM_SB sent to Field_Class, deleted with 0xC005;
// every operation is an event of its table (0x4490-0x449D).
//
// Value word: pointer-sized. Texts (zero-terminated UCS-2, host order) and
// byte strings live in a memory block the field owns; the word points to
// it, or is 0 (no value) or PB_FIELD_NO_BLOCK (all-ones, stored as given,
// never copied). The numeric kinds (8-bit, 16-bit, 32-bit, flag) keep a
// 32-bit value in the word; 0xFFFFFFFF there is the no-value word that
// comparisons take as "any".
#pragma once

#include <cstddef>
#include <cstdint>

#include "kmf_params.h"
#include "ooc.h"
#include "ucs2.h"

// ---- Field types ----

constexpr std::uint8_t PB_FT_RECORD_REF = 4;
constexpr std::uint8_t PB_FT_NAME = 7;
constexpr std::uint8_t PB_FT_EMAIL = 8;
constexpr std::uint8_t PB_FT_POSTAL_ADDRESS = 9;
constexpr std::uint8_t PB_FT_NOTE = 10;
constexpr std::uint8_t PB_FT_NUMBER = 11;
constexpr std::uint8_t PB_FT_GROUP_TONE_ID = 12;
constexpr std::uint8_t PB_FT_WORD_13 = 13;
constexpr std::uint8_t PB_FT_SHORT_TEXT = 18;
constexpr std::uint8_t PB_FT_CALL_TIME = 19;
constexpr std::uint8_t PB_FT_NAME_2 = 23;
constexpr std::uint8_t PB_FT_BYTE_24 = 24;
constexpr std::uint8_t PB_FT_CALL_COUNT = 25;
constexpr std::uint8_t PB_FT_FIELD_REF = 26;
constexpr std::uint8_t PB_FT_GROUP_LOGO = 27;
constexpr std::uint8_t PB_FT_GROUP_LOGO_ON = 28;
constexpr std::uint8_t PB_FT_CALLER_GROUP = 30;
constexpr std::uint8_t PB_FT_BYTES3_32 = 32;
constexpr std::uint8_t PB_FT_BYTE_33 = 33;
constexpr std::uint8_t PB_FT_DWORD_34 = 34;
constexpr std::uint8_t PB_FT_WORD_35 = 35;
constexpr std::uint8_t PB_FT_BYTE_36 = 36;
constexpr std::uint8_t PB_FT_BYTE_37 = 37;
constexpr std::uint8_t PB_FT_BYTES3_39 = 39;
constexpr std::uint8_t PB_FT_URL = 44;
constexpr std::uint8_t PB_FT_DWORD_49 = 49;
constexpr std::uint8_t PB_FT_BYTES8_51 = 51;
constexpr std::uint8_t PB_FT_GROUP_TONE_FILE = 55;

// Value kinds (the kind numbers of the field capability sub-block).
constexpr std::uint8_t PB_KIND_FLAG = 1;
constexpr std::uint8_t PB_KIND_8BIT = 2;
constexpr std::uint8_t PB_KIND_16BIT = 3;
constexpr std::uint8_t PB_KIND_32BIT = 4;
constexpr std::uint8_t PB_KIND_TEXT = 5;
constexpr std::uint8_t PB_KIND_BYTES = 6;
constexpr std::uint8_t PB_KIND_UNDEFINED = 25;  // also the value code of a type without a row

// Value codes of the texts; they choose how texts compare.
constexpr std::uint8_t PB_CODE_NAME = 8, PB_CODE_NAME_2 = 9, PB_CODE_NUMBER = 10, PB_CODE_TEXT = 11;

// One row of the definition table.
struct PbFieldDefRow {
    std::uint8_t type;
    std::uint8_t code;        // value code
    std::uint8_t attributes;  // how many of the three attributes the type uses
    std::uint16_t maximum;    // characters for texts, bytes for byte strings, 0 for numbers
};

constexpr int PB_FIELD_DEF_ROWS = 28;
// The 28 rows and an end row of zeros.
extern const PbFieldDefRow PbFieldDef[PB_FIELD_DEF_ROWS + 1];

const PbFieldDefRow* pb_field_def_find(std::uint8_t type);
bool pb_field_type_is_defined(std::uint8_t type);
std::uint8_t pb_field_kind_get(std::uint8_t type);        // PB_KIND_UNDEFINED without a row
std::uint8_t pb_field_code_get(std::uint8_t type);        // PB_KIND_UNDEFINED without a row
std::uint8_t pb_field_attr_count_get(std::uint8_t type);  // 0 without a row
// Value size in bytes by kind: flag 1, 8-bit 1, 16-bit 2, 32-bit 4, text
// maximum x 2, byte string maximum; 0 without a row.
std::uint16_t pb_field_max_size_get(std::uint8_t type);
// True when the types differ and both are one of the 60-character texts
// (PB_FT_EMAIL, PB_FT_POSTAL_ADDRESS, PB_FT_NOTE, PB_FT_URL), which share one
// per-record limit.
bool pb_field_same_text_class(std::uint8_t a, std::uint8_t b);

// ---- The Field object ----

constexpr OocWord PB_FIELD_NO_BLOCK = ~OocWord{0};
constexpr std::uint32_t PB_FIELD_NO_VALUE = 0xFFFFFFFFu;
constexpr std::uint16_t PB_ATTR_UNSET = 255;
constexpr std::uint8_t PB_FIELD_ID_MAX = 127;

struct Field {
    const OocClass* cls;
    OocWord value;
    std::uint16_t attr[3];  // attribute 1 of a number is its number type
    std::uint8_t type;
    std::uint8_t id;        // 1..127, unique within the record
};

extern const OocClass Field_Class;

// Events (arguments in the order of the event call).
// Sent to Field_Class: (pointer to {id, type}, value, value length in bytes
// for texts, 0 = up to the terminator) -> the new field.
constexpr std::uint16_t FIELD_CREATE = 0x4490;
// (target or null) -> the target now equal to this field, or a new one.
constexpr std::uint16_t FIELD_DUPLICATE = 0x4491;
// (1 the id, 2 the type) -> it; 0 for other selectors.
constexpr std::uint16_t FIELD_KEY_GET = 0x4492;
// (limit flag) -> value size in bytes: texts characters x 2 + 2 (0 without
// value), at most maximum x 2 + 2 with the flag; others the definition size.
constexpr std::uint16_t FIELD_SIZE_GET = 0x4493;
// (out buffer or null, in/out 16-bit length pointer or null) -> the value
// word; texts and byte strings copy min(length, size) bytes (all without a
// length), numbers are written with their width.
constexpr std::uint16_t FIELD_VALUE_GET = 0x4494;
// (value, length in bytes for texts, 0 = up to the terminator) -> 1.
constexpr std::uint16_t FIELD_VALUE_SET = 0x4495;
// (index 1..3, 0 means 1) -> the attribute; 0 above 3.
constexpr std::uint16_t FIELD_ATTR_GET = 0x4496;
// (16-bit value, index 1..3, 0 means 1) -> 0 set, 3 above 3 (nothing set).
constexpr std::uint16_t FIELD_ATTR_SET = 0x4497;
// Sent to Field_Class: (a sub-block node) -> a new field.
constexpr std::uint16_t FIELD_FROM_SB = 0x4498;
// () -> a new sub-block node, null for a type without a sub-block form.
constexpr std::uint16_t FIELD_TO_SB = 0x4499;
// (other field, compare manager or null, mode) -> 0 the other sorts before
// this one, 2 equal, 4 after, 5 not comparable; texts may give 1 or 3.
constexpr std::uint16_t FIELD_COMPARE = 0x449A;
// (out 16-bit total length or null) -> a new memory block with the field
// image (L + 4 bytes; the caller frees it), null when memory is short.
constexpr std::uint16_t FIELD_IMAGE_GET = 0x449B;
// (other field, index 1..3) -> the other's attribute against this one's:
// 0 smaller, 4 larger, 2 equal or either unset.
constexpr std::uint16_t FIELD_ATTR_COMPARE = 0x449C;
constexpr std::uint16_t FIELD_RESERVED = 0x449D;

// Compare modes of FIELD_COMPARE.
constexpr std::uint8_t PB_FCMP_BY_ATTR2 = 5;      // numbers: by attribute 2
constexpr std::uint8_t PB_FCMP_NAME_NUMBER = 10;  // texts of any types, as plain texts
// Results of FIELD_COMPARE.
constexpr OocWord PB_FCMP_BEFORE = 0, PB_FCMP_EQUAL = 2, PB_FCMP_AFTER = 4, PB_FCMP_NONE = 5;

// ---- Convenience wrappers over the events ----

Field* pb_field_create(std::uint8_t type, std::uint8_t id, OocWord value, std::uint16_t length);
// A text field from a zero-terminated UCS-2 text.
Field* pb_field_text_new(std::uint8_t type, std::uint8_t id, const ucs2_char* text);
void pb_field_delete(Field* field);
// The text of a text field (null when it has none).
const ucs2_char* pb_field_text(const Field* field);

// ---- Field images ----
// Image of one field: 16-bit L (host order), the type, the id, L value
// bytes. Numbers: attribute 1 (16 bits), the digit count and the digits
// packed two a byte, first digit in the high half (L = 3 + ceil(count / 2));
// other texts: the characters without terminator (L = 2 x characters);
// numeric kinds their width; byte strings their maximum.
constexpr unsigned PB_IMAGE_HEADER = 4;

// One field image, of which at most `available` bytes may be read: a new
// Field, or null when the image does not fit or is malformed (a value part
// too short for its kind, a digit count past its value part). `used`, when
// given, receives L + 4.
Field* pb_field_from_image(const std::uint8_t* image, std::size_t available, std::size_t* used = nullptr);

// ---- Field sub-blocks ----
// A field travels as one sub-block whose id is its type (byte 4 its id):
//   texts 7, 8, 9, 10, 18, 23, 44: byte 5 the text's bytes with terminator
//     (at most maximum x 2 + 2), from byte 6 the text;
//   number 11: byte 5 attribute 1, byte 9 the text's bytes, from byte 10 the text;
//   4, 26 and the 1-byte types 24, 25, 28, 30, 33, 36, 37, 40: from byte 5
//     (type 30 also takes attribute 1 from byte 6 on reception);
//   12, 13, 35 (16-bit) and 19 (8 bytes): from byte 6;
//   34: bytes 6-7 attribute 1 (low 8 bits), bytes 8-11 the value;
//   51, 55: bytes 8-15;
//   32: bytes 4-6 (no field id);
//   49 (reception only): attribute 2 byte 4, attribute 3 byte 5, attribute 1
//     the 32-bit at bytes 8-11, no value.
// Types 32, 45 and 49 arrive with id 0. Types 27, 39, 49 and the types
// without a row other than 40 have no sending form. Type 27 (the caller
// group picture, 131 bytes) does not fit the 12-byte node the message
// parameters keep for sub-block 27: it is not sent, and a received one
// gives a field without value.
