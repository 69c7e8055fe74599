// The folder and message list's instance, states, panel protocol and panel.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "panel.h"
#include "sm_runtime.h"
#include "sms_fcd.h"
#include "sms_fcd_lines.h"
#include "ucs2.h"
#include "ui_types.h"
#include "wait_deleg.h"

// States.
enum : std::uint8_t {
    FCD_ST_NONE = 0,
    FCD_ST_FINISH_TOP = 1,
    FCD_ST_ERROR_NOTE = 2,
    FCD_ST_LIST = 3,
    FCD_ST_CLOSING = 4,
    FCD_ST_ITEM_TEXT = 5,
    FCD_ST_ITEM_BLOCK = 6,
    FCD_ST_READ_TEXT = 7,
    FCD_ST_READ_TEXT_CANCEL = 8,
    FCD_ST_READ_HEADER = 9,
    FCD_ST_READ_HEADER_CANCEL = 10,
    FCD_ST_WAIT_START = 11,
    FCD_ST_NAME = 12,
    FCD_ST_NAME_CANCEL = 13,
    FCD_ST_SIM_STRING = 14,
    FCD_ST_SIM_STRING_CANCEL = 15,
    FCD_ST_READ_FOLDERS = 16,
    FCD_ST_READ_TITLE = 17,
    FCD_ST_READ_NUMBERS = 18,
    FCD_ST_READ_NUMBERS_ENDED = 19,
};

// List panel commands (code, three values).
enum : std::uint16_t {
    SMS_FCD_CMD_EMPTY = 0x9A,      // 0xC02A, 0, 0
    SMS_FCD_CMD_RECORD = 0x9D,     // 0, list record, 0
    SMS_FCD_CMD_KEY_A = 0xA0,      // 0, text, 0
    SMS_FCD_CMD_RANGE = 0x95,      // last line index, focused line, top line
    SMS_FCD_CMD_9E = 0x9E,
    SMS_FCD_CMD_COUNT = 0x9B,      // 0, last + 1, 0
    SMS_FCD_CMD_POSITION = 0x9C,   // 0, focus + 1, 0
    SMS_FCD_CMD_9F = 0x9F,
    SMS_FCD_CMD_KEY_B = 0xA1,      // 0, text, 0
    SMS_FCD_CMD_NUMBER = 0xA2,     // number record
    SMS_FCD_CMD_TITLE = 0xA3,      // title record
    SMS_FCD_CMD_BLOCK = 0x96,      // line, item block
    SMS_FCD_CMD_ANSWER = 0x98,     // line: answered with notification 0x98
    SMS_FCD_CMD_TEXT = 0x99,       // line, text copy
    SMS_FCD_CMD_TOP = 0x97,        // 0x300B: answered with notification 0xA7
};
// List panel notifications (code, a, b).
enum : std::uint16_t {
    SMS_FCD_NTF_LINES = 0xAA,      // first line, count
    SMS_FCD_NTF_FOCUS = 0xA6,      // -, focused line
    SMS_FCD_NTF_ANSWER = 0x98,     // -, block or 0
    SMS_FCD_NTF_GIVE_TEXT = 0xA8,  // -, text copy (or 0)
    SMS_FCD_NTF_GIVE_BLOCK = 0xA9, // kind, block
    SMS_FCD_NTF_SELECT = 0xA5,
    SMS_FCD_NTF_OTHER = 0xA4,
    SMS_FCD_NTF_BACK = 0x126,
    SMS_FCD_NTF_TOP = 0xA7,        // question, top line
    SMS_FCD_NTF_NOTE_ENDED = 0x41, // a, b
};
constexpr OocWord SMS_FCD_GIVE_ITEM_BLOCK = 0x7290;
constexpr OocWord SMS_FCD_GIVE_TEXT_BLOCK = 0x7296;
constexpr OocWord SMS_FCD_TOP_QUESTION = 0x300B;
constexpr OocWord SMS_FCD_EMPTY_MODE = 0xC02A;
constexpr std::uint32_t SMS_FCD_WAIT_ICON = 0x80000067;

// The item block of command 0x96.
struct SmsFcdItem {
    std::uint16_t kind;    // 145
    std::uint16_t marker;  // 0x7DCB
    std::uint32_t icon;
    ucs2_char* text;       // the line's text copy (41 characters)
    std::uint32_t zero;
};

// The three list records of command 0x9D.
struct SmsFcdListRecord {
    std::uint16_t kind;
};
extern const SmsFcdListRecord sms_fcd_folder_record;
extern const SmsFcdListRecord sms_fcd_message_record;
extern const SmsFcdListRecord sms_fcd_empty_record;

// The list panel (sms_fcd_panels.cpp).
extern const PANEL_DEFINITION sms_fcd_list_panel;

// A block the list holds (a text copy or an item block).
struct SmsFcdHeld {
    void* block;
    bool item;
    SmsFcdHeld* next;
};
// A range of lines asked for while busy.
struct SmsFcdRange {
    std::uint32_t first;
    std::uint16_t count;
    SmsFcdRange* next;
};

struct sms_fcdApplication {
    GenApp g;
    SM_StateStackN<6> stack;
    void* wait;                       // the wait dialog
    WaitNoteStart wait_block;
    std::uint8_t wait_shown;          // 1 while the wait dialog is up and has not ended by itself
    FCD_REQUEST request;
    FCD_RESULT result;
    // The lines.
    std::uint32_t folder_list;        // 1 folders
    std::uint16_t line_count;
    std::uint8_t folder_ids[SMS_FCD_MAX_FOLDERS];
    ucs2_char folder_names[SMS_FCD_MAX_FOLDERS][SMS_FCD_TEXT_CHARS + 1];
    std::uint16_t locations[SMS_FCD_MAX_MESSAGES];
    // While the filter runs.
    std::uint16_t all_count, filter_index;
    std::uint16_t all_numbers[SMS_FCD_MAX_MESSAGES];
    std::uint8_t folder;
    std::uint8_t empty;
    // The list's values.
    std::uint16_t last, focus, top, given_count;
    OocWord key_a, key_b;
    const SmsFcdListRecord* record;
    ucs2_char number_text[6];
    AttrWord number_record[3];
    ucs2_char title[SMS_FCD_TITLE_CHARS + 1];
    AttrWord title_record[3];
    // The line being prepared.
    std::uint32_t current;            // its index
    std::uint32_t range_first;
    std::uint16_t range_count;
    std::uint16_t location;
    std::uint8_t finishing;           // 1: the focused line for the result
    std::uint32_t icon;
    ucs2_char item_text[SMS_FCD_TEXT_CHARS + 1];
    ucs2_char sender[24];
    ucs2_char* item_copy;             // last given with 0x99, until answered
    SmsFcdItem* item_block;           // last given with 0x96, until answered
    SmsFcdRange* ranges;              // asked for while busy, first in first out
    SmsFcdHeld* held;                 // what the list holds
    std::uint16_t outstanding;        // text copies the list holds
    std::uint8_t reported;
    std::uint8_t filtering;           // 1 while the filter reads headers
    std::uint32_t result_code_pending;
};
