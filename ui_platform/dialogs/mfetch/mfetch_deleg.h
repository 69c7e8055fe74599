// The number fetch dialog: fetches a contact, and usually one of its phone
// numbers, from the phonebook for a caller. It runs the phonebook browser,
// lets the user choose among several numbers with the number chooser, shows
// a note (over a blank screen for some errors) when something is wrong,
// and reports one result record. It has no panel of its own, and only one
// exists at a time.
#pragma once

#include <cstdint>

#include "dialog_frame.h"
#include "kmf_params.h"
#include "ucs2.h"

constexpr std::uint16_t MFETCH_CANCEL_REQ = 0x9890;
constexpr std::uint16_t MFETCH_START_REQ = 0x9891;
constexpr std::uint16_t MFETCH_RESULT = 0x9892;

// The caller's request; read when the browser (re)starts and when the
// chooser's request is built, so it lives until the result.
struct MfetchStart {
    std::uint8_t browse_kind;      // the browser's memory (254: the memory in use)
    std::uint8_t unused1;
    std::uint16_t unused2;
    std::uint8_t start_kind;       // non-zero: the browser opens at the entry (this memory, start_value)
    std::uint16_t start_value;
    std::uint32_t browse_value1;   // the browser's view (1 to 3; other: the view setting)
    std::uint32_t number_mode;     // 2: e-mail addresses (fields 8), else phone numbers (11); 1 and 2 need one
    std::uint8_t browse_byte;      // key 4 may choose; 0 adds chooser flag 0x20
    std::uint32_t browse_flag;     // unused by the browser
    std::uint32_t choice_policy;   // 1 first number, 2 always choose, else choose among several
    std::uint32_t browse_value2;   // the browser's order (1 alphabetical, 2 by location)
    std::uint8_t keep_data;        // the result carries the contact's data
    const ucs2_char* browse_values[3];  // the browser's texts: title, list text, soft key (text ids or strings)
    const ucs2_char* chooser_title;  // 0: text 2776
};

// Result kinds.
enum : std::uint32_t {
    MFETCH_CHOSEN = 0,
    MFETCH_CHOSEN_2 = 1,
    MFETCH_BROWSER_1 = 2,
    MFETCH_CANCELLED = 3,
    MFETCH_ERROR = 4,
};
constexpr std::uint32_t MFETCH_ERROR_NO_NUMBER = 51;

// The result; the caller owns it and the contact data from 0x9892 on.
struct MfetchResult {
    std::uint32_t kind;
    std::uint16_t reserved[2];
    std::uint16_t number_index;
    kmf_sb_node* contact_data;  // with keep data only
    std::uint32_t error;        // kind 4: the browser's error, or 51
};

// The contact data is the phonebook's entry container: its header keeps
// the entry's memory and location, which the chooser is given.
constexpr unsigned MFETCH_SEQ_VALUE_AT = 6;  // the location, 16-bit, processor order
constexpr unsigned MFETCH_SEQ_BYTE_AT = 5;   // the logical memory
// The fields numbers are taken from: phone numbers, or (number mode 2)
// e-mail addresses; the byte of the field that holds its field location,
// the index a result names.
constexpr std::uint8_t MFETCH_NUMBER_BLOCK = 11;
constexpr std::uint8_t MFETCH_ADDRESS_BLOCK = 8;
constexpr unsigned MFETCH_NUMBER_INDEX_AT = 4;
// Where the text of each kind of field starts.
constexpr unsigned MFETCH_NUMBER_TEXT_AT = 10;
constexpr unsigned MFETCH_ADDRESS_TEXT_AT = 6;

void* mfetchApplication_create(OocWord object, void* caller);
extern const OocClass mfetchApplication_Class;

// The error note.
extern const struct PANEL_DEFINITION mfetch_note;
