// smssettApplication: the SMS parameter sets of the SMS server for the
// user. The menu server shows the settings menu of one set; this
// application gives it the value texts, the item states and the title,
// takes the user's selections, edits the chosen setting (an options list,
// its own number and name editors, the phonebook fetch, the message
// centre number application), writes the changed set or its common
// settings back to the SMS server (resource 0x02) and confirms with a note.
// With several sets the user first chooses one from the set list.
//
// One instance lives at a time: creation gives null while one lives. The
// UI task's start table makes one on demand (object 0xE0, no owner; it
// then waits for a start that never comes from an owner). An owner creates
// it with smssettApplication_create(0xE0, owner) and sends 0x4100; it
// hears exactly one of 0x4101 (the user backed out) or 0x4102 (the end
// key, or the menu closed under it). The instance deletes itself once no
// SMS server answer is outstanding and the menu server has reported the
// settings menu closed.
#pragma once

#include <cstdint>

#include "im_line_editor.h"
#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

struct SmsParams;
struct OptListDelegStart;
struct MfetchStart;
struct text_param;
struct PANEL_DEFINITION;

constexpr std::uint16_t SMSSETT_OBJECT = 0xE0;

// Events.
constexpr std::uint16_t SMSSETT_START = 0x4100;
constexpr std::uint16_t SMSSETT_DONE_BACK = 0x4101;
constexpr std::uint16_t SMSSETT_DONE_END = 0x4102;
constexpr std::uint16_t SMSSETT_DELETE = 0x8460;
constexpr std::uint16_t SMSSETT_VALUES_WANTED = 0x8462;
constexpr std::uint16_t SMSSETT_MENU_EVENT = 0x8463;  // (item id, kind)
// The SMS server's answers 0x15, 0x13, 0x1B and 0x19 re-sent to itself:
// (payload, length).
constexpr std::uint16_t SMSSETT_SET_READ = 0x846B;
constexpr std::uint16_t SMSSETT_SET_WRITTEN = 0x846C;
constexpr std::uint16_t SMSSETT_COMMON_READ = 0x846D;
constexpr std::uint16_t SMSSETT_COMMON_WRITTEN = 0x846E;

// Menu items of the settings menu.
enum : std::uint16_t {
    SMSSETT_ITEM_MENU = 0x0297,
    SMSSETT_ITEM_CENTRE = 0x0298,
    SMSSETT_ITEM_TYPE = 0x0299,
    SMSSETT_ITEM_VALIDITY = 0x029A,
    SMSSETT_ITEM_DESTINATION = 0x029B,
    SMSSETT_ITEM_REPORT = 0x029C,
    SMSSETT_ITEM_REPLY_PATH = 0x029D,
    SMSSETT_ITEM_NAME = 0x029F,
    SMSSETT_ITEM_OPTION_C = 0x02A0,
    SMSSETT_ITEM_MESSAGES = 0x00E5,  // the menu the settings menu is part of
};
// Menu server item event kinds.
constexpr std::uint8_t SMSSETT_MENU_SHOWN_AGAIN = 1, SMSSETT_MENU_ITEM_SHOWN = 2, SMSSETT_MENU_CLOSED = 8;

// Edit kinds (which setting is being edited); the set list is list 6.
enum : std::uint8_t {
    SMSSETT_EDIT_TYPE = 1,
    SMSSETT_EDIT_VALIDITY = 2,
    SMSSETT_EDIT_REPLY_PATH = 3,
    SMSSETT_EDIT_REPORT = 4,
    SMSSETT_EDIT_DESTINATION = 5,
    SMSSETT_LIST_SETS = 6,
    SMSSETT_EDIT_OPTION_C = 7,
    SMSSETT_EDIT_NAME = 8,
    SMSSETT_EDIT_CENTRE = 9,
};

// States.
enum : std::uint8_t {
    SMSSETT_ENDED = 0,
    SMSSETT_WAIT_CAPABILITY_A = 1,
    SMSSETT_WAIT_CAPABILITY_B = 2,
    SMSSETT_NUMBER_EDITOR = 3,
    SMSSETT_MENU = 4,
    SMSSETT_WAIT_SET_COUNT = 5,
    SMSSETT_FETCH_NUMBER = 6,
    SMSSETT_FETCH_RETRY = 7,
    SMSSETT_NOTE = 8,
    SMSSETT_OPTIONS_LIST = 9,
    SMSSETT_NAME_EDITOR = 10,
    SMSSETT_CENTRE_NUMBER = 11,
    SMSSETT_READ_SET = 12,
    SMSSETT_WRITE_SET = 13,
    SMSSETT_READ_COMMON = 14,
    SMSSETT_WRITE_COMMON = 15,
    SMSSETT_DRAINING = 16,
    SMSSETT_CREATED = 17,
    SMSSETT_LEAVING_MENU = 18,
};

// Panel notifications of the editors and the wait panel.
enum : std::uint16_t {
    SMSSETT_NTF_END_KEY = 0xF4,
    SMSSETT_NTF_BACK = 0xFE,
    SMSSETT_NTF_OK = 0xFF,       // (0xFF, the UCS-2 text)
    SMSSETT_NTF_VALUE = 0x100,
    SMSSETT_NTF_SEARCH_1 = 0x124,
    SMSSETT_NTF_SEARCH_2 = 0x125,
    SMSSETT_NTF_NOTE_ENDED = 0x41,  // (0x41, reason byte, key byte)
};
// Panel commands of the editors.
enum : std::uint16_t {
    SMSSETT_CMD_SOFT_KEY = 0xF5,
    SMSSETT_CMD_PROMPT = 0xF6,
    SMSSETT_CMD_NAME = 0xF9,
    SMSSETT_CMD_SECOND_KEY = 0xFC,
    SMSSETT_CMD_LIMIT = 0xFD,
    SMSSETT_CMD_NUMBER = 0x106,
    SMSSETT_CMD_SEARCH = 0x123,
    SMSSETT_CMD_ATTRIBUTES = 0x154,
    // The editor's text taken again from its input method, reported as its
    // length (0x100); sent when the input method reports a change.
    SMSSETT_CMD_SYNC = 0x7F45,
};
// The input method's report of a changed text, through the editor panel.
constexpr std::uint16_t SMSSETT_NTF_TEXT_CHANGED = 6;
// Children of the editor panels: the text editor panel (text model, mode
// manager, input method) and the widget that holds the typed text.
constexpr std::uint16_t SMSSETT_CHILD_EDITOR = LINE_EDITOR_PANEL;
constexpr std::uint16_t SMSSETT_CHILD_KEYS = LINE_EDITOR_KEYS;

// Open panel ids.
enum : std::uint8_t { SMSSETT_PANEL_WAIT = 1, SMSSETT_PANEL_NUMBER = 3, SMSSETT_PANEL_NAME = 10, SMSSETT_PANEL_REQUEST = 12 };

constexpr std::uint16_t SMSSETT_NUMBER_MAX = 21;
constexpr std::uint16_t SMSSETT_NAME_MAX = 16;
constexpr std::uint8_t SMSSETT_MAX_SETS = 30;  // the options list's room
constexpr std::uint16_t SMSSETT_FETCH_RETRY_TICKS = 2;
constexpr std::uint8_t SMSSETT_TIMER_RUNNING = 7;

// Capability flags (1 = the setting may be edited).
enum : std::uint8_t {
    SMSSETT_CAN_VALIDITY = 0,
    SMSSETT_CAN_TYPE = 1,
    SMSSETT_CAN_REPORT = 2,
    SMSSETT_CAN_REPLY_PATH = 3,
    SMSSETT_CAN_EMAIL = 4,
    SMSSETT_CAN_PAGING = 5,
    SMSSETT_CAPABILITIES = 6,
};

// Text ids.
enum : std::uint16_t {
    SMSSETT_TXT_TITLE_SET_1 = 0x0431,
    SMSSETT_TXT_SET_N = 0x0A7D,        // formatted with the set number
    SMSSETT_TXT_LIST_SET_1 = 0x043B,
    SMSSETT_TXT_NONE = 0x0390,
    SMSSETT_TXT_TYPE_TEXT = 0x0A44,
    SMSSETT_TXT_TYPE_FAX = 0x0A2C,
    SMSSETT_TXT_TYPE_PAGING = 0x0A5D,
    SMSSETT_TXT_TYPE_EMAIL = 0x0A25,
    SMSSETT_TXT_VP_1H = 0x0A06,
    SMSSETT_TXT_VP_6H = 0x0A09,
    SMSSETT_TXT_VP_24H = 0x0A08,
    SMSSETT_TXT_VP_3D = 0x0A0A,
    SMSSETT_TXT_VP_1W = 0x0A07,
    SMSSETT_TXT_VP_MAX = 0x0A37,
    SMSSETT_TXT_DEST_LABEL = 0x0A1F,
    SMSSETT_TXT_DEST_LABEL_EMAIL = 0x0430,
    SMSSETT_TXT_REPORT_ON = 0x0A1C,
    SMSSETT_TXT_REPORT_OFF = 0x0A1B,
    SMSSETT_TXT_REPLY_ON = 0x0A68,
    SMSSETT_TXT_REPLY_OFF = 0x0A67,
    SMSSETT_TXT_OPTC_ON = 0x043D,
    SMSSETT_TXT_OPTC_OFF = 0x043C,
    SMSSETT_TXT_LIST_TYPE = 0x07F9,
    SMSSETT_TXT_LIST_VALIDITY = 0x0857,
    SMSSETT_TXT_LIST_REPLY = 0x0835,
    SMSSETT_TXT_LIST_REPORT = 0x084F,
    SMSSETT_TXT_LIST_NUMBER = 0x0845,
    SMSSETT_TXT_LIST_ADDRESS = 0x0432,
    SMSSETT_TXT_LIST_SETS = 0x084A,
    SMSSETT_TXT_LIST_OPTC = 0x0437,
    SMSSETT_TXT_SEARCH = 0x0A21,
    SMSSETT_TXT_SAVE = 0x0A20,
    SMSSETT_TXT_SAVED_TYPE = 0x0A3A,
    SMSSETT_TXT_SAVED_NAME = 0x0A0E,
    SMSSETT_TXT_SAVED_REPLY = 0x0A6A,
    SMSSETT_TXT_SAVED_REPORT = 0x0A1D,
    SMSSETT_TXT_SAVED_OPTC = 0x042E,
    SMSSETT_TXT_SAVED_VALIDITY = 0x0AA2,
    SMSSETT_TXT_SAVED_ADDRESS = 0x044A,
    SMSSETT_TXT_SAVED_NUMBER = 0x0A22,
    SMSSETT_TXT_NOW_EMAIL = 0x0438,
    SMSSETT_TXT_NO_LONGER_EMAIL = 0x0439,
    SMSSETT_TXT_NOT_VALID = 0x086D,
    SMSSETT_TXT_TOO_LONG = 0x09B6,     // formatted with 20
    SMSSETT_TXT_NOT_READABLE = 0x090D,
    SMSSETT_TXT_PROMPT_NUMBER = 0x0A45,
    SMSSETT_TXT_PROMPT_ADDRESS = 0x0466,
    SMSSETT_TXT_PROMPT_NAME = 0x0A0D,
    SMSSETT_TXT_OPTIONS = 0x0AD0,
    SMSSETT_TXT_OK = 0x0ACD,
    SMSSETT_TXT_FETCH_TITLE = 0x0826,
    SMSSETT_TXT_SELECT = 0x0AD8,
    SMSSETT_TXT_BACK = 0x0AAB,
};

// Message types (TP-PID) and the validity codes (TP-VP, relative).
constexpr std::uint8_t SMSSETT_PID_TEXT = 0x00, SMSSETT_PID_FAX = 0x22, SMSSETT_PID_PAGING = 0x26,
                       SMSSETT_PID_EMAIL = 0x32;

// The common settings sub-block 0x10 of the SMS server's 0x18 and 0x1B.
constexpr std::uint8_t SMSSETT_COMMON_ID = 0x10, SMSSETT_COMMON_LENGTH = 8;
constexpr unsigned SMSSETT_COMMON_INDICATORS = 3, SMSSETT_COMMON_REPLY_PATH = 4, SMSSETT_COMMON_REPORT = 5,
                   SMSSETT_COMMON_OPTION_C = 6;

// What follows the note shown.
enum : std::uint8_t {
    SMSSETT_AFTER_SAVED = 1,            // read the set again, the menu
    SMSSETT_AFTER_NUMBER_ERROR = 2,     // the number editor again
    SMSSETT_AFTER_NUMBER_SAVED = 3,     // the menu at once
    SMSSETT_AFTER_TYPE_CHANGED = 4,     // the number editor for the new type
    SMSSETT_AFTER_OPTION_UNREAD = 5,    // the menu
    SMSSETT_AFTER_SET_UNREAD = 6,       // the set count again
};

// What the answer to a set read is for.
enum : std::uint8_t { SMSSETT_READ_NAMES = 1, SMSSETT_READ_SHOW = 2, SMSSETT_READ_EDIT = 3 };

// The message centre number request of 0x99B0 (ScnumRequest's layout).
struct SmssettCentreRequest {
    OocWord mode;
    OocWord set;
};

struct smssettApplication {
    PanelApp app;
    SM_StateStackN<5> stack;
    std::uint16_t search_kind;
    std::uint8_t panel_request;        // the panel wanted (SMSSETT_PANEL_*)
    void* pending_descriptor;
    OocWord pending_parent;
    void* owner;
    void* fetch;                       // the running delegates
    void* options;
    void* centre;
    ucs2_char* number;                 // SMSSETT_NUMBER_MAX + 1 units
    void* number_attributes;           // three words for command 0x154
    text_param* note;
    ucs2_char* centre_number;          // SMSSETT_NUMBER_MAX + 1 units
    OptListDelegStart* options_block;
    ucs2_char* name;                   // SMSSETT_NAME_MAX + 1 units
    ucs2_char* title;                  // the title sent last
    const ucs2_char* values[6];        // items 0x029C, 0x029B label, 0x0299, 0x029D, 0x02A0, 0x029A
    std::uint8_t common[2 + SMSSETT_COMMON_LENGTH];  // status, count, sub-block 0x10
    SmssettCentreRequest centre_request;
    std::uint32_t set;                 // from 1
    SmsParams* params;                 // the set as read; null without one
    std::uint32_t selection;
    std::uint32_t saved_set;
    ucs2_char* set_names[SMSSETT_MAX_SETS];
    std::uint8_t set_count;
    MfetchStart* fetch_params;
    ucs2_char* too_long_text;          // 0x09B6 formatted with 20
    std::uint16_t refresh_item;        // 0: the menu is not held
    std::uint8_t can[SMSSETT_CAPABILITIES];
    std::uint8_t edit_kind;
    std::uint8_t list;                 // the options list shown (edit kind or SMSSETT_LIST_SETS)
    std::uint8_t loop;                 // set-name loop index
    std::uint8_t type_change;          // a type change asks for a new destination number
    std::uint8_t new_pid;              // the type chosen in that flow
    std::uint8_t search_flag;
    std::uint8_t menu_shown;
    std::uint8_t read_for;             // SMSSETT_READ_*
    std::uint8_t reread;               // the set is read again after a save: its item refreshed then
    std::uint8_t after_note;           // SMSSETT_AFTER_*
    std::uint8_t note_end[2];
    std::uint8_t last_value;           // of notification 0x100
    std::uint8_t typed;                // a number came from the editor
    std::uint8_t outstanding;          // SMS server answers expected, +1 while the menu is held
    std::uint32_t timer;
    std::uint8_t timer_state;
    std::uint8_t state;
    std::uint8_t panel_state;          // SM_PANEL_*
    std::uint8_t menu_state;
};

extern const OocClass smssettApplication_Class;

// The application for `owner`, registered under `object`; null while one
// lives or without memory.
void* smssettApplication_create(std::uint16_t object, void* owner);
// The instance that lives, or null.
smssettApplication* smssettApplication_instance();
// The start-table entry: one without an owner, waiting in Created.
void smssettApplication_start_entry(std::uint16_t object);

// The panels (UI data of ours).
extern const PANEL_DEFINITION smssett_wait_panel;
extern const PANEL_DEFINITION smssett_number_panel;
extern const PANEL_DEFINITION smssett_name_panel;
