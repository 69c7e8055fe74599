// The value work of the multipart dialog: building the editor's strings
// for a date, a time or a caller-described number, reading the typed text
// back, and the live check that keeps a number inside its limits while the
// user edits it. Nothing here talks to panels or servers.
#pragma once

#include <cstdint>

#include "ucs2.h"

constexpr unsigned MP_SEPARATORS_UNITS = 6;  // 5 characters and the terminator
constexpr unsigned MP_FIELD_UNITS = 21;      // 20 characters and the terminator
constexpr unsigned MP_MAX_PARTS = 6;

// The strings the editor widget is configured with.
struct MultipartEditorBlock {
    ucs2_char separators[MP_SEPARATORS_UNITS];
    ucs2_char templ[MP_FIELD_UNITS];
    ucs2_char minimum[MP_FIELD_UNITS];
    ucs2_char maximum[MP_FIELD_UNITS];
    ucs2_char blank[MP_FIELD_UNITS];
    ucs2_char value[MP_FIELD_UNITS];
};

// Per-part limits of the number flow.
struct MultipartLimits {
    std::uint16_t minimum[MP_MAX_PARTS];
    std::uint16_t maximum[MP_MAX_PARTS];
    std::uint16_t last[MP_MAX_PARTS];
    std::uint8_t count;
};

// ---- Dates ----

// Layout codes of the date editor.
enum : std::uint8_t {
    MP_LAYOUT_YMD = 0,
    MP_LAYOUT_DMY = 1,
    MP_LAYOUT_YEAR = 2,
    MP_LAYOUT_MD = 3,
    MP_LAYOUT_DM = 4,
    MP_LAYOUT_MDY = 5,
    MP_LAYOUT_BAD = 0xFF,
};

struct MultipartDate {
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
};

// The layout for a request's date format (0 to 3) and the date order;
// MP_LAYOUT_BAD for an unknown format.
std::uint8_t mp_date_layout(std::uint8_t date_format, std::uint8_t order);
// The separator character of a separator code.
ucs2_char mp_date_separator(std::uint8_t separator_code);
// Fills the editor block for a date; false for an unknown date format.
// `year_digits` is 4 or 2 (formats 2 and 3 always use 4).
bool mp_date_editor_build(MultipartEditorBlock* block, std::uint8_t date_format, std::uint8_t order,
                          std::uint8_t separator_code, std::uint8_t year_digits, const MultipartDate& date,
                          std::uint8_t* layout);
// Reads the typed text of a date editor. False when the value is
// impossible; `current_year` (0xFFFF unknown) stands in for a missing year
// in the date check.
bool mp_date_parse(const ucs2_char* text, std::uint8_t layout, std::uint8_t year_digits, std::uint16_t current_year,
                   MultipartDate* out);

// ---- Times ----

struct MultipartTime {
    std::uint8_t hour, minute, second;
};

bool mp_time_code_known(std::uint16_t code);
bool mp_time_code_12_hour(std::uint16_t code);
// Fills the editor block for a time format code; false for an unknown code.
bool mp_time_editor_build(MultipartEditorBlock* block, std::uint16_t code, bool entry_24, const MultipartTime& time);
// Reads the parts of the typed text into a time of that code (parts the code
// lacks are 0).
MultipartTime mp_time_parse(const ucs2_char* text, std::uint16_t code);

// ---- Numbers ----

struct MultipartNumberStrings {
    const ucs2_char* templ;
    const ucs2_char* separators;
    const ucs2_char* blank;
    const ucs2_char* minimum;
    const ucs2_char* maximum;
};
// Fills the editor block and the limits; false for a bad request (a string
// longer than its field, a digit among the separators, no part, or in
// check mode 3 a later part not of two characters or more than three
// parts).
bool mp_number_editor_build(MultipartEditorBlock* block, MultipartLimits* limits, const MultipartNumberStrings& s,
                            const std::uint16_t values[MP_MAX_PARTS], std::uint8_t check_mode);

// Key kinds of the last arrow.
enum : std::uint8_t { MP_KEY_NONE = 0, MP_KEY_INCREASE = 5, MP_KEY_DECREASE = 6, MP_KEY_NEXT = 7, MP_KEY_PREVIOUS = 8 };

// The live check's outcome: whether the text was corrected (then `text`
// holds the new text) and the cursor moves to send after it (positive:
// next part, negative: previous part).
struct MultipartCheck {
    bool corrected;
    int moves;
    ucs2_char text[MP_FIELD_UNITS];
};
MultipartCheck mp_number_live_check(const ucs2_char* text, const ucs2_char* separators, MultipartLimits* limits,
                                    std::uint8_t key_kind, std::uint8_t check_mode);
// The values of an accepted number text, corrected and clamped.
void mp_number_accept(const ucs2_char* text, const ucs2_char* separators, const ucs2_char* request_minimum,
                      const MultipartLimits& limits, std::uint8_t check_mode, std::uint16_t values[MP_MAX_PARTS]);

// Copies at most `units` - 1 units and terminates; false when the source
// is longer.
bool mp_copy_bounded(ucs2_char* dst, const ucs2_char* src, unsigned units);
