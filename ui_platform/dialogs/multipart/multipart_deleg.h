// The multipart dialog: one editor line for a value made of numeric parts,
// a date (day, month, year in the phone's date order), a time of day (12- or
// 24-hour clock) or a number laid out by its caller ("HH:MM:SS"). A caller
// creates it, sends one request and receives exactly one result event with
// a result record that lives only while the event runs; the dialog then
// ends itself.
//
// It asks the calendar server (resource 0x13) for the date format and the
// time server (resource 0x19) for the current date and the clock format,
// runs the options list for the am/pm choice of a 12-hour time, and shows
// a warning note for an impossible date.
#pragma once

#include <cstdint>

#include "dialog_frame.h"
#include "multipart_edit.h"
#include "ucs2.h"

// A text: a text id (TEXT_ID) or a zero-terminated UCS-2 string.
using MultipartText = const ucs2_char*;

// Requests, each taken only while the dialog waits for one.
constexpr std::uint16_t MULTIPART_DELEG_CANCEL_REQ = 0x7510;
constexpr std::uint16_t MULTIPART_DELEG_DATE_REQ = 0x7511;
constexpr std::uint16_t MULTIPART_DELEG_NUMBER_REQ = 0x7512;
constexpr std::uint16_t MULTIPART_DELEG_TIME_REQ = 0x7513;
// Results to the caller: (result record, 0, 0).
constexpr std::uint16_t MULTIPART_DELEG_DATE_RESP = 0x7514;
constexpr std::uint16_t MULTIPART_DELEG_NUMBER_RESP = 0x7515;
constexpr std::uint16_t MULTIPART_DELEG_TIME_RESP = 0x7516;

// Result status.
enum : std::uint8_t {
    MULTIPART_OK = 0,
    MULTIPART_BAD_REQUEST = 1,
    MULTIPART_EXIT = 2,
    MULTIPART_BACK = 3,
    MULTIPART_CANCELLED = 4,
};

// The four texts every request starts with, handed to the panel.
struct MultipartTexts {
    MultipartText text0;  // panel command 154
    MultipartText prompt; // the prompt attribute 0x3004 (panel command 155)
    MultipartText text2;  // panel command 156; 0 sends 158
    MultipartText text3;  // panel command 157; 0 sends nothing
};

struct multipart_date_req {
    MultipartTexts texts;
    std::uint16_t year;          // 0: 2002
    std::uint8_t month;          // 0: 1
    std::uint8_t day;            // 0: 1
    std::uint8_t date_format;    // 0 day and month, 1 full date, 2 year, 3 year starting empty
};
struct multipart_time_req {
    MultipartTexts texts;
    std::uint8_t hour, minute, second;
    std::uint8_t reserved;
    std::uint8_t time_format;    // 0, 3, 7: by the clock setting; else the format code
    std::uint8_t entry_24;       // 1: a 12-hour editor takes 00 to 23
};
struct multipart_number_req {
    MultipartTexts texts;
    const ucs2_char* templ;       // "HH:MM:SS": each run between separators is one part
    const ucs2_char* separators;  // at most 5 characters, no digit
    const ucs2_char* blank;       // shown for an empty value
    const ucs2_char* minimum;
    const ucs2_char* maximum;
    std::uint16_t values[MP_MAX_PARTS];  // 0xFFFF: empty part
    std::uint8_t check_mode;      // 0 plain, 1 odd last part, 2 no checks, 3 later parts 00-59
};

struct multipart_date_resp {
    std::uint16_t year;   // 0xFFFF none (day and month); 0 none typed (format 3)
    std::uint8_t month;   // 0xFF in the year-only formats
    std::uint8_t day;
    std::uint8_t status;
};
struct multipart_time_resp {
    std::uint8_t hour, minute, second;
    std::uint8_t reserved;
    std::uint8_t status;
};
struct multipart_number_resp {
    std::uint16_t values[MP_MAX_PARTS];
    std::uint8_t status;
};

// Panel notifications of the multipart editor panel.
enum : std::uint16_t {
    MP_NTF_NOTE_CLOSED = 65,
    MP_NTF_EXIT = 144,
    MP_NTF_EDITED = 145,
    MP_NTF_BACK = 161,
    MP_NTF_ARROW = 162,
    MP_NTF_TEXT = 163,
};
// Panel commands of the multipart editor panel.
enum : std::uint16_t {
    MP_CMD_PREVIOUS_PART = 148,
    MP_CMD_NEXT_PART = 149,
    MP_CMD_INCREASE = 150,
    MP_CMD_DECREASE = 151,
    MP_CMD_ATTRIBUTES = 153,
    MP_CMD_TEXT0 = 154,
    MP_CMD_PROMPT = 155,
    MP_CMD_TEXT2 = 156,
    MP_CMD_TEXT3 = 157,
    MP_CMD_NO_TEXT2 = 158,
    MP_CMD_REPORT_TEXT = 159,
    MP_CMD_REPLACE_TEXT = 160,
};

void* multipart_delegApplication_create(OocWord object, void* caller);
extern const OocClass multipart_delegApplication_Class;

// The editor panel and the warning note.
extern const struct PANEL_DEFINITION multipart_editor_panel;
extern const struct PANEL_DEFINITION multipart_note_warning;
