// opt_delegApplication: the options list dialog. It shows up to 30 items in
// a list panel with a title and a running item number, and tells its caller
// which item was chosen and how (soft key A, the send key, a digit or
// another key), or that the list was left with back. The '#' key can show
// the focused item's help text in the text viewer.
//
// A caller creates it with opt_delegApplication_create(0, caller) and starts
// it with OPT_DELEG_START and a filled OptListDelegStart (copied, so the
// caller may free its record when the send returns). Results:
//   OPT_DELEG_CHOSEN (selected index, result code, first visible row) and
//   OPT_DELEG_BACK, both after the list has released its items;
//   OPT_DELEG_KEY (result code) at once when a key ends the list;
//   OPT_DELEG_FOCUS (selected index) after each focus move with flag 0x200;
//   OPT_DELEG_GONE when the dialog is freed, unless flag 0x8000.
// The caller keeps its reference until OPT_DELEG_GONE (or its last result
// with flag 0x8000). OPT_DELEG_WITHDRAW closes the list without a result.
#pragma once

#include <cstdint>

#include "dialog_frame.h"
#include "panel.h"
#include "pnl_list.h"
#include "ucs2.h"

constexpr unsigned OPT_DELEG_ITEMS_MAX_COUNT = 30;

// The request record. Text references are text ids (TEXT_ID) or UCS-2
// strings; zero the record before filling it.
struct OptListDelegStart {
    OocWord icons[OPT_DELEG_ITEMS_MAX_COUNT];                   // picture ids; with item flag 0x4 a pixmap; 1: no icon
    const ucs2_char* items[OPT_DELEG_ITEMS_MAX_COUNT];          // item texts
    const ucs2_char* title;                                     // 0: no title text
    const ucs2_char* texts[3];                                  // soft key texts 1 to 3
    std::uint32_t flags;                                        // OPT_FLAG_*
    std::uint8_t item_flags[OPT_DELEG_ITEMS_MAX_COUNT];         // OPT_ITEM_*
    std::uint8_t selected;                                      // focused at start; above 29 counts as 0
    std::uint8_t count;                                         // 1 to 30; more counts as 30
    std::uint8_t first_row;                                     // first visible row; 0 lets the dialog choose
};

// Flags.
constexpr std::uint32_t OPT_FLAG_NO_NUMBERING = 0x1;
constexpr std::uint32_t OPT_FLAG_SWAP_ATTRIBUTES = 0x2;
constexpr std::uint32_t OPT_FLAG_ICONS = 0x4;
constexpr std::uint32_t OPT_FLAG_SEND_CHOOSES = 0x8;
constexpr std::uint32_t OPT_FLAG_ALL_MARKED = 0x10;
constexpr std::uint32_t OPT_FLAG_TITLE_MARKED = 0x20;
constexpr std::uint32_t OPT_FLAG_TITLE_STYLE = 0x40;
constexpr std::uint32_t OPT_FLAG_NO_SOFTKEY_A = 0x80;
constexpr std::uint32_t OPT_FLAG_NO_HIGHLIGHT = 0x100;
constexpr std::uint32_t OPT_FLAG_REPORT_FOCUS = 0x200;
constexpr std::uint32_t OPT_FLAG_KEYS_STAY = 0x400;
constexpr std::uint32_t OPT_FLAG_COMMAND_300 = 0x1000;
constexpr std::uint32_t OPT_FLAG_KEYS_END = 0x2000;
constexpr std::uint32_t OPT_FLAG_HELP = 0x4000;
constexpr std::uint32_t OPT_FLAG_NO_GONE = 0x8000;
constexpr std::uint32_t OPT_FLAG_SOFTKEY_3 = 0x10000;
// The flags the text input's lists use.
constexpr std::uint32_t OPT_LIST_FLAGS = 0xA400;

// Item flags.
constexpr std::uint8_t OPT_ITEM_MARKED = 0x1;
constexpr std::uint8_t OPT_ITEM_STYLE = 0x2;
constexpr std::uint8_t OPT_ITEM_ICON_KIND = 0x4;
constexpr std::uint8_t OPT_ITEM_DISABLED = 0x8;

// Requests.
constexpr std::uint16_t OPT_DELEG_START = 0x9050;
constexpr std::uint16_t OPT_DELEG_WITHDRAW = 0x9051;
// Results.
constexpr std::uint16_t OPT_DELEG_BACK = 0x9052;
constexpr std::uint16_t OPT_DELEG_KEY = 0x9053;
constexpr std::uint16_t OPT_DELEG_CHOSEN = 0x9054;
constexpr std::uint16_t OPT_DELEG_GONE = 0x9055;
constexpr std::uint16_t OPT_DELEG_FOCUS = 0x9056;

// Result codes: 0 to 9 the digits, then these.
constexpr std::uint8_t OPT_DELEG_STAR_KEY = 10;
constexpr std::uint8_t OPT_DELEG_HASH_KEY = 11;
constexpr std::uint8_t OPT_DELEG_CLEAR_KEY = 12;     // key 0xE006
constexpr std::uint8_t OPT_DELEG_END_KEY = 13;       // key 0xE802
constexpr std::uint8_t OPT_DELEG_SOFTKEY_A = 14;
constexpr std::uint8_t OPT_DELEG_SEND_KEY = 16;
constexpr std::uint8_t OPT_DELEG_OTHER_KEY = 17;

// Dialog states.
enum : std::uint8_t { OPT_STATE_IDLE = 0, OPT_STATE_CLOSING = 1, OPT_STATE_SHOWN = 2, OPT_STATE_WAITING = 3 };

// Panel commands and notifications of the list panel.
enum : std::uint16_t {
    OPT_CMD_MODEL = 265, OPT_CMD_CONFIRM = 266, OPT_CMD_SOFTKEY_2 = 267, OPT_CMD_COUNT = 268,
    OPT_CMD_SOFTKEY_1 = 269, OPT_CMD_ATTRIBUTES_1 = 285, OPT_CMD_SELECTED = 296, OPT_CMD_KEYS = 297,
    OPT_CMD_ATTRIBUTES_2 = 299, OPT_CMD_FEATURE_300 = 300, OPT_CMD_LIST_ID = 302, OPT_CMD_HELP_KEY = 303,
    OPT_CMD_SOFTKEY_3 = 313, OPT_CMD_POSITION = 316,
    OPT_NTF_SOFTKEY_A = 270, OPT_NTF_BACK = 271, OPT_NTF_RELEASED = 272, OPT_NTF_FOCUS = 273,
    OPT_NTF_KEY_ENDS = 274, OPT_NTF_SEND = 286, OPT_NTF_KEY = 298, OPT_NTF_CONFIRMED = 317, OPT_NTF_318 = 318,
};

// The list model: the list panel's items record (first 0, the item count,
// the item entries) with the blocks behind the entries.
struct OptItemBlock;
struct OptListModel {
    LIST_ITEMS_REC rec;
    PANEL_CHILD_ENTRY* entries;             // item entries, one per item
    const PANEL_CHILD_ENTRY** pointers;     // rec.items
    OptItemBlock* blocks[OPT_DELEG_ITEMS_MAX_COUNT];
    std::uint16_t remaining;                // items not yet released
};

struct text_viewer_help_req;

struct opt_delegApplication {
    DialogFrame frame;
    std::uint16_t choice_kind;     // 0 send key, 1 soft key A, 2 key with '#' handling, 3 notification 318
    OocWord key_code;              // of the last key notification
    void* help_viewer;
    OptListModel* model;
    AttrWord* list_attrs;
    PANEL_CHILD_ENTRY* list_entry;
    AttrWord* number_attrs;
    ucs2_char* number_text;        // 3 units
    text_viewer_help_req* help;
    AttrWord* title_attrs;
    ucs2_char* title_text;         // 26 units
    OptListDelegStart* work;       // the working copy of the request
    OocWord softkey_1, softkey_2, softkey_3;
    const AttrWord* attributes_1;
    const AttrWord* attributes_2;
    OocWord list_id;
    std::uint16_t item_count;
    std::uint8_t first_row;
    std::uint8_t selected;
    std::uint8_t result;
};

// Widget ids of the list panel.
constexpr std::uint16_t OPT_CHILD_LIST = 4;
constexpr std::uint16_t OPT_CHILD_LEFT = 1;
constexpr std::uint16_t OPT_CHILD_RIGHT = 2;
constexpr std::uint16_t OPT_CHILD_KEYS = 3;

extern const OocClass opt_delegApplication_Class;
extern const PANEL_DEFINITION opt_deleg_panel;
// The indicators: the title and the number.
extern const PANEL_CHILD_ENTRY opt_deleg_title_indicator;
extern const PANEL_CHILD_ENTRY opt_deleg_number_indicator;

void* opt_delegApplication_create(OocWord object, void* caller);
