// mslist_delegApplication: the multiple-selection list. It shows up to 32
// text items, each with a check mark; the user marks and unmarks them with
// the select key and accepts the selection with the left soft key, or
// backs out. In single-choice mode the select key chooses the focused item
// at once. The options key opens an options list with "mark all" and
// "unmark all".
//
// The caller creates it with mslist_delegApplication_create(0, caller) and
// starts it with MSLIST_START and an MSLIST_REQUEST of its own, which it
// keeps (with the texts it names) until the result has come; the dialog
// writes the corrected count and focus back into it. The one result is
// MSLIST_ANSWER with an MSLIST_RESULT that belongs to the dialog and is
// valid only while the caller handles the event: a caller that needs it
// later keeps a copy. The caller's GEN_APP_TERMINATE dismisses the dialog
// without a result (and the confirmation or options list it has open).
//
// A text reference is a text id (TEXT_ID) or a UCS-2 string.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "ooc.h"
#include "panel.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr unsigned MSLIST_ITEMS = 32;

// The start block (the caller's).
struct MSLIST_REQUEST {
    std::uint32_t focus;                      // 0-based; 32 or more becomes 0
    std::uint32_t count;                      // above 32 becomes 32
    std::uint32_t mask;                       // initial marks: bit i = item i
    std::uint32_t options;                    // MSLIST_OPTION_*
    const ucs2_char* items[MSLIST_ITEMS];     // item texts
    const ucs2_char* title;                   // 0: empty title
    const ucs2_char* prompt;                  // confirmation's prompt; 0: text 1790
    const ucs2_char* changed_label;           // accepting key once changed; 0: text 2740
    std::uint8_t item_flags[MSLIST_ITEMS];    // MSLIST_ITEM_*
    std::uint8_t confirm;                     // 1: confirm a changed selection
};

// The result block (the dialog's; valid during MSLIST_ANSWER only).
struct MSLIST_RESULT {
    std::uint32_t focus;
    std::uint32_t mask;    // current marks; the initial ones for result 2
    std::uint8_t result;   // MSLIST_RESULT_*
};

constexpr std::uint32_t MSLIST_OPTION_SINGLE_CHOICE = 0x1;
constexpr std::uint8_t MSLIST_ITEM_FIRST_ATTRIBUTE = 0x1;
constexpr std::uint8_t MSLIST_ITEM_FIXED = 0x2;

// Result codes.
constexpr std::uint8_t MSLIST_RESULT_ACCEPTED = 1;   // changed (and confirmed where asked)
constexpr std::uint8_t MSLIST_RESULT_UNCHANGED = 2;  // accepted unchanged, or the change declined
constexpr std::uint8_t MSLIST_RESULT_CANCELLED = 3;
constexpr std::uint8_t MSLIST_RESULT_CHOSEN = 4;     // single-choice mode: the focused item

// Events.
constexpr std::uint16_t MSLIST_START = 0x9AB0;   // (MSLIST_REQUEST*)
constexpr std::uint16_t MSLIST_ANSWER = 0x9AB1;  // to the owner: (MSLIST_RESULT*)

// States.
enum : std::uint8_t {
    MSL_ST_LIST = 1,
    MSL_ST_OPTIONS_BACK = 2,
    MSL_ST_OPTIONS_EXIT = 3,
    MSL_ST_OPTIONS = 4,
    MSL_ST_OPTIONS_CHOSEN = 5,
    MSL_ST_CONFIRM = 6,
    MSL_ST_WAIT_START = 7,
};

// Texts.
constexpr std::uint16_t MSLIST_TXT_PROMPT = 1790;
constexpr std::uint16_t MSLIST_TXT_CHANGED = 2740;
constexpr std::uint16_t MSLIST_TXT_UNCHANGED = 2731;
constexpr std::uint16_t MSLIST_TXT_YES = 2795;
constexpr std::uint16_t MSLIST_TXT_NO = 2763;
constexpr std::uint16_t MSLIST_TXT_MARK_ALL = 2745;
constexpr std::uint16_t MSLIST_TXT_UNMARK_ALL = 2751;
// The options list's entries.
enum : std::uint8_t { MSLIST_OPTION_MARK_ALL = 0, MSLIST_OPTION_UNMARK_ALL = 1 };

// Panel commands (code, three values).
enum : std::uint16_t {
    MSLIST_CMD_KEYS_UNMARKED = 0x96,  // the select key marks
    MSLIST_CMD_KEYS_MARKED = 0x97,    // the select key unmarks
    MSLIST_CMD_EXTENSION = 0x98,      // (MslExtension*)
    MSLIST_CMD_ITEM = 0x99,           // (index, MslItem*)
    MSLIST_CMD_RANGE = 0x9A,          // (last index, focus, focus)
    MSLIST_CMD_STYLE = 0x9B,          // (list style)
    MSLIST_CMD_COUNT = 0x9C,          // (0, count)
    MSLIST_CMD_POSITION = 0x9D,       // (0, focus + 1)
    MSLIST_CMD_ACCEPT_LABEL = 0x9E,   // (0, text)
    MSLIST_CMD_KEYS_FIXED = 0xA7,     // the select key does nothing
    MSLIST_CMD_TITLE = 0x94,          // (title indicator, its block): the title in the panel's strip
};
// Panel notifications (code, two values).
enum : std::uint16_t {
    MSLIST_NTF_BACK = 0x95,
    MSLIST_NTF_ACCEPT = 0x9F,
    MSLIST_NTF_SELECT = 0xA0,
    MSLIST_NTF_EXTENSION = 0xA1,  // (first, count)
    MSLIST_NTF_FOCUS = 0xA3,      // (-, index)
    MSLIST_NTF_RETURNED = 0xA4,   // (kind, block)
    MSLIST_NTF_ITEMS = 0xA5,      // (first, count)
    MSLIST_NTF_OPTIONS = 0xA6,
};
// Kinds of the blocks the panel hands back.
constexpr std::uint32_t MSLIST_BLOCK_EXTENSION = 0x7290;
constexpr std::uint32_t MSLIST_BLOCK_ITEM = 0x7296;

// The item block of command 0x99: code 146 a whole item (its content and
// mark), 147 a new mark only (content 0).
struct MslItemContent {
    OocWord count;        // 5
    OocWord text_attr;    // 0x30040002
    const ucs2_char* text;
    OocWord style;        // 0xC01C0001 first attribute, else 0xC01C0000
    OocWord fixed;        // 0xC06C0000 fixed, else 0xC06C0001
};
struct MslItem {
    OocWord code;         // 146 or 147
    OocWord kind;         // 0x7DCB
    MslItemContent* content;
    OocWord mark;         // MSLIST_MARK_*
};
constexpr OocWord MSLIST_ITEM_WHOLE = 146;
constexpr OocWord MSLIST_ITEM_MARK = 147;
constexpr OocWord MSLIST_MARK_ON = 0x80000075;
constexpr OocWord MSLIST_MARK_OFF = 0x80000076;
// The extension block of command 0x98: `count` entries, each an empty text.
struct MslExtension {
    std::uint32_t first;
    std::uint16_t count;
    const ucs2_char** entries;
};

// An indicator block {3, 0x30040002, text}.
struct MslIndicator {
    OocWord count;
    OocWord attr;
    const ucs2_char* text;
};

struct ConfqDelegQuestion;
struct OptListDelegStart;

struct mslist_delegApplication {
    GenApp g;
    void* confirmation;                 // the confirmation query while started
    void* options;                      // the options list while started
    MslIndicator* number_indicator;
    ucs2_char* number_text;             // 6 units
    OptListDelegStart* options_block;
    ConfqDelegQuestion* confirmation_block;
    MSLIST_RESULT* result_block;
    const ucs2_char* changed_label;
    void* panel_target;
    std::uint32_t mask;
    std::uint32_t pending;
    MSLIST_REQUEST* request;
    std::uint32_t next_item;
    void* returned_block;
    std::uint32_t returned_kind;
    std::uint32_t focus;
    const void* list_style;
    MslIndicator* title_indicator;
    std::uint8_t chosen_option;
    std::uint8_t result;
    SM_StateStackN<3> stack;
};

extern const OocClass mslist_delegApplication_Class;
// The list panel.
extern const PANEL_DEFINITION mslist_list_panel;
// The list style the panel is given (command 0x9B).
extern const std::uint32_t mslist_list_style[2];

void* mslist_delegApplication_create(unsigned long unused, void* owner);

// Dialogs alive (created and not yet freed); the one started last, or null
// (in the UI task).
unsigned mslist_deleg_live();
// Starts taken since the program began.
unsigned mslist_deleg_starts();
mslist_delegApplication* mslist_deleg_last();
