// scnumApplication: the message centre number of an SMS parameter set for
// other applications. It reads the set from the SMS server and either
// hands the stored number over at once (mode 0 with a stored number) or
// lets the user edit it in the number query, checks it, writes the set back
// and confirms with a note. A blank screen stays under it while it runs.
//
// One instance lives at a time: creation gives null while one lives. The
// caller starts it with 0x99B0 and a ScnumRequest, and hears exactly one
// of 0x99B3 (the number, a new UCS-2 string the caller then owns and frees
// with os_block_dealloc), 0x99B1 (the user backed out of the query) or
// 0x99B2 (the user left with the end key); the application then ends.
#pragma once

#include <cstdint>

#include "note_panels.h"
#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

struct QueryParams;
struct SmsParams;

constexpr std::uint16_t SCNUM_START = 0x99B0;
constexpr std::uint16_t SCNUM_BACK = 0x99B1;
constexpr std::uint16_t SCNUM_CANCEL = 0x99B2;
constexpr std::uint16_t SCNUM_NUMBER = 0x99B3;
// To itself: the SMS server's answers 0x15 (set read) and 0x13 (set
// written), the payload as the first argument and its length as the second.
constexpr std::uint16_t SCNUM_SET_READ = 0x8464;
constexpr std::uint16_t SCNUM_SET_WRITTEN = 0x8465;
constexpr std::uint16_t SCNUM_DELETE = 0x8460;

// The request of 0x99B0 (the caller's; copied).
struct ScnumRequest {
    OocWord mode;  // 1 let the user edit the number; 0 hand over a stored number without asking
    OocWord set;   // the parameter set, from 1
};

constexpr std::uint32_t SCNUM_MODE_EDIT = 1;
constexpr std::uint32_t SCNUM_MODE_STORED = 0;
// The longest centre number, and the longest one without a leading '+'.
constexpr std::uint16_t SCNUM_NUMBER_MAX = 21;
constexpr std::uint16_t SCNUM_NUMBER_MAX_DIGITS = 20;

// States.
enum : std::uint8_t {
    SCNUM_ENDED = 0,
    SCNUM_NOTE = 1,
    SCNUM_READ_SET = 2,
    SCNUM_WRITE_SET = 3,
    SCNUM_DRAINING = 4,
    SCNUM_QUERY = 5,
    SCNUM_WAIT_REQUEST = 6,
};

// Text ids.
enum : std::uint16_t {
    SCNUM_TXT_NOT_VALID = 0x086D,
    SCNUM_TXT_TOO_LONG = 0x09B6,     // formatted with the longest digit count
    SCNUM_TXT_NO_SET = 0x090D,
    SCNUM_TXT_SAVED = 0x0A70,
    SCNUM_TXT_PROMPT = 0x0A31,
};

// The note styles: an error note and a confirmation note.
inline const PANEL_DEFINITION* scnum_error_note() { return &NOTE_WARNING; }
inline const PANEL_DEFINITION* scnum_confirmation_note() { return &NOTE_WAIT; }

// What comes after the note that is shown.
enum : std::uint8_t { SCNUM_AFTER_QUERY = 1, SCNUM_AFTER_HAND_OVER = 2 };

struct scnumApplication {
    PanelApp app;
    SM_StateStackN<2> stack;
    void* owner;
    void* blank;               // the blank delegate, while it runs
    void* query;               // the query delegate, while it runs
    ucs2_char* number;         // SCNUM_NUMBER_MAX + 1 units; owned until handed over
    text_param* note;          // the text of the note shown
    ScnumRequest request;
    SmsParams* set;            // the set as read; null without one
    QueryParams* query_params;
    std::uint32_t query_result;
    ucs2_char* too_long_text;  // text 0x09B6 formatted with 20
    std::uint8_t note_end[2];
    std::uint8_t outstanding;  // SMS server answers still expected
    std::uint8_t blank_flag;
    std::uint8_t after_note;   // SCNUM_AFTER_*
    std::uint8_t state;
    std::uint8_t panel_state;
};

extern const OocClass scnumApplication_Class;

// The application for `owner`, registered under `object` (0 takes a free
// number); null while one lives or without memory.
void* scnumApplication_create(std::uint16_t object, void* owner);
