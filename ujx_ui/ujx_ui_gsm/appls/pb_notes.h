// What the call and contacts applications share about phonebook requests:
// the note for a failed request's status, the sub-blocks of an entry's
// fields for a request, and the labels and icons of number and field types.
// Plain functions without state, run in the caller's context on the UI
// task.
#pragma once

#include <cstdint>

#include "kmf_params.h"
#include "note_panels.h"
#include "ucs2.h"

// ---- Notes ----

// The note for the status byte of a phonebook reply (taken modulo 256) on
// behalf of a PanelApp: the note request 0x7232 {descriptor, text, 0}.
// `text` (or null) is read only for 47 (a notice, text id 1841 without it),
// 54 and 57 (a warning; nothing is sent without it).
void pb_status_note_show(void* application, std::uint32_t status, const text_param* text);

// One row of the status note table: the note and its text (null: the
// caller's).
struct pb_status_note {
    const PANEL_DEFINITION* note;
    const text_param* text;
};
pb_status_note pb_status_note_for(std::uint8_t status);

// ---- Sub-blocks of an entry's fields ----
//
// Each makes a node of the message parameter library and links it to the
// sequence (which counts it) or to the message node's list (whose count
// grows); true when it was made and linked, false with the list unchanged
// otherwise. The attribute byte is the caller's (128 for a field of a new
// entry). Texts longer than their sub-block holds (name 50 characters, other
// texts 60, number 48) are cut at that length.

// Sub-block 7.
bool pb_sb_name_to_seq(const ucs2_char* name, kmf_sb_node* sequence, std::uint8_t attribute);
bool pb_sb_name_to_msg(const ucs2_char* name, std::uint8_t attribute, kmf_msg_node* message);
// Ids 8, 9, 10, 44 and 56 carry the text (56 has no node size: false); a
// node of any other id is linked empty.
bool pb_sb_text_to_seq(const ucs2_char* text, std::uint8_t id, kmf_sb_node* sequence, std::uint8_t attribute);
bool pb_sb_text_to_msg(const ucs2_char* text, std::uint8_t attribute, std::uint8_t id, kmf_msg_node* message);
// Sub-block 11: attribute, number type, a 32-bit field left 0, the number.
bool pb_sb_number_to_seq(const ucs2_char* number, std::uint8_t type, kmf_sb_node* sequence, std::uint8_t attribute);
bool pb_sb_number_to_msg(const ucs2_char* number, std::uint8_t attribute, std::uint8_t type, kmf_msg_node* message);
// Sub-block 47 {attribute, value byte, 16-bit value}; false when either
// value is 0.
bool pb_sb_value16_to_seq(kmf_sb_node* sequence, std::uint16_t value, std::uint8_t value_byte,
                          std::uint8_t attribute);
// Sub-block 46 {attribute, value byte, the two bytes}; false without the
// bytes or with value byte 0.
bool pb_sb_bytes2_to_seq(kmf_sb_node* sequence, const std::uint8_t* two, std::uint8_t value_byte,
                         std::uint8_t attribute);

// ---- Number and field types ----

struct pb_type_row {
    std::uint32_t key;
    std::uint16_t text;
    std::uint32_t graphic;  // 0x80000000 | the platform's graphic number
};
constexpr unsigned PB_TYPE_ROWS = 18;
extern const pb_type_row pb_type_table[PB_TYPE_ROWS];

// The first row from row 0 (7 for the second set of graphics, 14 for the
// text fields) whose key matches; 0 when none does.
std::uint32_t pb_type_graphic(std::uint32_t type);
std::uint32_t pb_type_graphic_alt(std::uint32_t type);
std::uint32_t pb_field_type_graphic(std::uint32_t type);
std::uint16_t pb_type_text(std::uint32_t type);
std::uint16_t pb_field_type_text(std::uint32_t type);

// The text of kind 1 to 5 (taken modulo 256) in the current display
// language; null for any other kind.
const ucs2_char* pb_kind_text_get(std::uint32_t kind);
