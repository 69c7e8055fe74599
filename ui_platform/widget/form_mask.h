// Input formats of form fields: the mask of a field, given as UCS-2 with the
// format letters of the page's input format coded as U+F6F0 to U+F6F9, made
// into the template the form view draws (input positions and the fixed
// characters between them) and the kind of each input position; and what a
// position allows.
#pragma once

#include <cstddef>
#include <cstdint>

// Format codes.
enum : char16_t {
    FORM_UPPER_LETTER = 0xF6F0,  // A
    FORM_LOWER_LETTER = 0xF6F1,  // a
    FORM_DIGIT = 0xF6F2,         // N
    FORM_UPPER_ANY = 0xF6F3,     // X
    FORM_LOWER_ANY = 0xF6F4,     // x
    FORM_UPPER_FIRST = 0xF6F5,   // M
    FORM_LOWER_FIRST = 0xF6F6,   // m
    FORM_REPEAT = 0xF6F7,        // *: the next code for any number of positions
    FORM_ESCAPE = 0xF6F8,        // \: the next unit is a fixed character
    FORM_DIGIT_OR_SYMBOL = 0xF6F9,  // n
};

// Template entries.
constexpr char16_t FORM_TEMPLATE_POSITION = 0xFF8F;
constexpr char16_t FORM_TEMPLATE_REPEAT = 0xFF8E;

// The most template entries the view's record can count.
constexpr std::size_t FORM_MAX_ENTRIES = 255;

// The parsed mask. Template and kinds hold (form length + 2) units each,
// allocated by the caller: the template starts with a 0 entry and ends with
// 0; kinds end with 0.
struct FormMask {
    char16_t* template_units;
    char16_t* kinds;
    std::uint16_t entries;    // template entries after the leading 0
    std::uint16_t positions;  // input positions
    std::int32_t last_kind;   // index of the last kind, -1 with none
    std::int32_t last_entry;  // index of the last template entry
};

// Parses `form` (`length` units) into `mask`, whose two arrays have room
// for length + 2 units. A repeat or escape code with nothing after it is
// dropped; a unit outside the codes is a fixed character; at most
// FORM_MAX_ENTRIES template entries are made.
void form_mask_parse(const char16_t* form, std::size_t length, FormMask* mask);

// Key tables of the positions.
enum FormTable : std::uint8_t { FORM_TABLE_NONE = 0, FORM_TABLE_ANY = 1, FORM_TABLE_LETTERS = 2, FORM_TABLE_NUMERIC = 3 };

// What the position at `p` allows: group 0 (no position), 1 digits, 2 any
// character, 3 letters, 4 any character with a kept case, 5 digits or
// symbols; its case (0 lower, 1 upper; left unchanged for M and m while the
// case is kept) and its key table. A mask without positions gives group 0
// and the any table; a kind that is no format code keeps the current group
// and case and selects no table. `case_kept` is set when p is past a mask
// that ends with a repeat.
struct FormPosition {
    std::uint8_t group;
    std::uint8_t upper;
    FormTable table;
};
FormPosition form_position(const FormMask& mask, std::int32_t p, std::uint8_t* case_kept, std::uint8_t current_group,
                           std::uint8_t current_case);
