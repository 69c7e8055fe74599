// The call summary note application (ctn_appl_aocApplication, object 0xBF
// of the UI task): after the last call has ended it shows a note with the
// call's duration, as the call timers stored it, and its cost, as the
// charge server gives it; it keeps the on/off setting (settings record 13)
// and shows it in the call settings menu.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel_app.h"
#include "panel.h"
#include "ucs2.h"

constexpr std::uint16_t CALL_SUMMARY_OBJECT = 0xBF;

// Resources it talks to.
constexpr std::uint8_t CTN_RES_CALL = 0x01;
constexpr std::uint8_t CTN_RES_AOC = 0x07;
constexpr std::uint8_t CTN_RES_MENU = 0x18;
constexpr std::uint8_t CTN_RES_STORE = 0x7A;

// Settings store records.
constexpr std::uint8_t CTN_RECORD_CALL_TIMERS = 11;
constexpr std::uint8_t CTN_RECORD_SETTING = 13;
constexpr std::size_t CTN_CALL_TIMERS_SIZE = 33;

// Menu items: the setting (its value in slot 1) and its two choices.
constexpr std::uint16_t CTN_ITEM_SETTING = 0x0308;
constexpr std::uint16_t CTN_ITEM_ON = 0x0309;
constexpr std::uint16_t CTN_ITEM_OFF = 0x030A;

// Texts.
constexpr std::uint16_t CTN_TXT_HEADING = 1684;
constexpr std::uint16_t CTN_TXT_OFF = 1686;
constexpr std::uint16_t CTN_TXT_ON = 1687;
constexpr std::uint16_t CTN_TXT_SET_OFF = 1818;
constexpr std::uint16_t CTN_TXT_SET_ON = 1819;
constexpr std::uint16_t CTN_TXT_NOT_ALLOWED = 2316;
constexpr std::uint16_t CTN_TXT_SEPARATOR = 2426;

// The charge server's read code for the last call's cost.
constexpr std::uint8_t CTN_READ_LAST_CALL = 0x81;

// Modes.
enum : std::uint8_t {
    CTN_MODE_INITIAL = 0,
    CTN_MODE_CALL_LIST = 1,
    CTN_MODE_ON = 2,
    CTN_MODE_COST = 3,
    CTN_MODE_READ = 4,
    CTN_MODE_WRITING_ON = 5,
    CTN_MODE_WRITING_OFF = 6,
    CTN_MODE_OFF = 7,
};

// Pending choices.
constexpr std::uint16_t CTN_CHOICE_OFF = 0, CTN_CHOICE_ON = 1, CTN_CHOICE_RESET = 42;

// Events of its own.
constexpr std::uint16_t CTN_EV_MENU_1 = 0x8462;
constexpr std::uint16_t CTN_EV_MENU_2 = 0x8463;
constexpr std::uint16_t CTN_EV_CALL_ENDED = 0x8464;
constexpr std::uint16_t CTN_EV_RESET = 0x8465;

// The cost text's room and the note's texts' room.
constexpr std::size_t CTN_COST = 31;
constexpr std::size_t CTN_HEADING = 62;
constexpr std::size_t CTN_TEXT = 14;
constexpr std::size_t CTN_ENTRY = 212;  // a call list entry (0x0121)

// The call that ended: valid, its seconds.
struct CtnSummary {
    std::uint32_t valid;
    std::uint32_t seconds;
};

struct ctn_appl_aocApplication {
    PanelApp app;
    std::uint16_t pending_choice;
    CtnSummary* summary;  // null when no slot is allocated
    std::uint32_t duration;
    std::uint16_t setting_shown;
    ucs2_char cost_text[CTN_COST];
    std::uint8_t request_selector;
    std::uint8_t call_count;
    std::uint8_t summary_setting;
    std::uint8_t mode;
    std::uint8_t menu_mode;
    // The label the menu showed before a write; shown again when the store
    // refuses it.
    std::uint16_t previous_shown;
};
extern const OocClass ctn_appl_aocApplication_Class;

// The note: the heading as the note's text, the duration and the cost as
// its two further lines; 3 seconds.
extern const PANEL_DEFINITION CTN_NOTE_INFO;
// The note's texts as they were last built (tests).
const ucs2_char* call_summary_duration_text();
const ucs2_char* call_summary_cost_text();
const ucs2_char* call_summary_heading_text();

// Start-table creation (object 0xBF): the one static instance.
void ctn_appl_aocApplication_create(std::uint16_t object);
ctn_appl_aocApplication* call_summary_get();
// Unregisters the instance (tests).
void call_summary_destroy();

// The note's cost line from the charge server's text: none (empty) for
// "0" or a text whose character after the first space is '0'; the text
// itself up to 9 characters; else its part from the first space on, at
// most 13 characters; none for a longer text without a space.
void call_summary_cost_line(const ucs2_char* cost, ucs2_char (&out)[CTN_TEXT]);
