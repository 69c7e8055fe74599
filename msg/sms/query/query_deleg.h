// query_delegApplication: the one-line input dialog of the phone. A caller
// creates it for itself, starts it with 0x9091 and its QueryParams block
// and gets exactly one answer: 0x9093 with 4 (accepted) or 5 (accepted by
// the alternative choice, or a phonebook entry taken at once), or 0x9092
// with 1 (back), 2 (left, or the phonebook fetch left) or 3 (cancelled by
// the caller with 0x9090). The text is then in the caller's buffer. The
// delegate shows its query panel with a prompt, an editor of the caller's
// buffer, soft keys, an optional character counter and two search choices
// that fetch the text from the phonebook through the number fetch dialog.
// After its answer it deletes itself; the block stays the caller's.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ui_types.h"
#include "ucs2.h"
#include "wgt_core.h"

struct MfetchStart;
struct MfetchResult;
struct PANEL_DEFINITION;
struct PANEL_CHILD_ENTRY;

// The caller's block; the delegate only reads it. Text references are text
// ids (TEXT_ID) or UCS-2 strings.
struct QueryParams {
    const ucs2_char* prompt;        // the editor's label
    const ucs2_char* header;        // panel command 0x90 on every fill, or null
    const ucs2_char* second_label;  // panel command 0x96
    OocWord third_value;            // panel command 0x99 when not 0
    OocWord kind28_value;           // editor attribute 0x302F, editor kind 28 only
    ucs2_char* buffer;              // the start text, then the answer: room for max_length + 1
    const MfetchStart* fetch;       // the caller's own fetch request (copied), or null
    std::uint16_t max_length;       // characters; the editor gets at most 8000
    std::uint8_t number_flag;       // 1: a number query
    std::uint8_t editor_kind;       // QUERY_EDITOR_*
    std::uint8_t input_mode;        // 3 text, 0 numbers
    std::uint8_t extra_flag;
    std::uint8_t empty_opens_phonebook;  // 1: an empty accept fetches from the phonebook
    std::uint8_t fetch_mode;        // QUERY_FETCH_*
    std::uint8_t counter_mode;      // QUERY_COUNTER_*
};

constexpr std::uint8_t QUERY_EDITOR_TEXT = 2;
constexpr std::uint8_t QUERY_EDITOR_ADDRESS = 6;
constexpr std::uint8_t QUERY_EDITOR_NUMBER = 11;
constexpr std::uint8_t QUERY_EDITOR_PASSWORD = 23;  // a secret: shown masked
constexpr std::uint8_t QUERY_EDITOR_EXTRA = 28;
constexpr std::uint8_t QUERY_INPUT_TEXT = 3;
constexpr std::uint8_t QUERY_INPUT_NUMBER = 0;
constexpr std::uint8_t QUERY_FETCH_NONE = 0;
constexpr std::uint8_t QUERY_FETCH_INTO_EDITOR = 1;
constexpr std::uint8_t QUERY_FETCH_ANSWER = 2;
constexpr std::uint8_t QUERY_COUNTER_NONE = 0;
constexpr std::uint8_t QUERY_COUNTER_ENTERED = 1;
constexpr std::uint8_t QUERY_COUNTER_LEFT = 2;
constexpr std::uint16_t QUERY_EDITOR_MAX = 8000;

// Events.
constexpr std::uint16_t QUERY_DELEG_CLOSE = 0x9090;
constexpr std::uint16_t QUERY_DELEG_START = 0x9091;
constexpr std::uint16_t QUERY_DELEG_NO_WORD = 0x9092;
constexpr std::uint16_t QUERY_DELEG_WORD = 0x9093;
// Answer codes.
constexpr OocWord QUERY_BACK = 1;
constexpr OocWord QUERY_LEFT = 2;
constexpr OocWord QUERY_CANCELLED = 3;
constexpr OocWord QUERY_ACCEPTED = 4;
constexpr OocWord QUERY_ACCEPTED_OTHER = 5;

// Notifications of the query panel.
constexpr std::uint16_t QUERY_NTF_LEFT = 0x9C;
constexpr std::uint16_t QUERY_NTF_BACK = 0x9D;
constexpr std::uint16_t QUERY_NTF_ACCEPT = 0x9E;
constexpr std::uint16_t QUERY_NTF_LENGTH = 0x9F;
constexpr std::uint16_t QUERY_NTF_SEARCH_FIRST = 0xA0;
constexpr std::uint16_t QUERY_NTF_SEARCH = 0xA1;
constexpr std::uint16_t QUERY_NTF_ACCEPT_OTHER = 0xA3;
constexpr std::uint16_t QUERY_NTF_LEFT_2 = 0xA7;
// Commands to the query panel.
constexpr std::uint16_t QUERY_CMD_HEADER = 0x90;
constexpr std::uint16_t QUERY_CMD_TEXT = 0x93;
constexpr std::uint16_t QUERY_CMD_SECOND_LABEL = 0x96;
constexpr std::uint16_t QUERY_CMD_COUNTER = 0x97;
constexpr std::uint16_t QUERY_CMD_THIRD = 0x99;
constexpr std::uint16_t QUERY_CMD_HIDE_SEARCH = 0x9A;
constexpr std::uint16_t QUERY_CMD_SHOW_SEARCH = 0x9B;
constexpr std::uint16_t QUERY_CMD_TEXT_PRESENT = 0xA2;
constexpr std::uint16_t QUERY_CMD_TEXT_EMPTY = 0xA4;
// The text field takes the input method's text again (after its report 6).
constexpr std::uint16_t QUERY_CMD_SYNC = 0x7F13;
constexpr std::uint16_t QUERY_NTF_TEXT_CHANGED = 6;

// Modes.
enum : std::uint8_t { QUERY_FINISHED = 0, QUERY_EDITING = 1, QUERY_FETCHING = 2, QUERY_WAITING = 3 };

// Children of the query panel.
enum : std::uint16_t {
    QUERY_CHILD_HEADER = 1, QUERY_CHILD_LEFT = 2, QUERY_CHILD_RIGHT = 3, QUERY_CHILD_SEARCH_1 = 4,
    QUERY_CHILD_SEARCH_2 = 5, QUERY_CHILD_COUNTER = 6, QUERY_CHILD_BACKGROUND = 7, QUERY_CHILD_PROMPT = 8,
    QUERY_CHILD_EDITOR = 9, QUERY_CHILD_FIELD = 10,
};

struct query_delegApplication {
    PanelApp app;
    SM_StateStackN<3> stack;
    std::uint16_t result_kind;
    void* pending_descriptor;
    OocWord pending_parent;
    void* owner;
    void* fetch_deleg;
    AttrWord* counter_block;          // {3, 0x30040002, counter digits}
    AttrWord* editor_attrs;
    PANEL_CHILD_ENTRY* editor_child;
    MfetchStart* fetch_params;        // while a fetch runs
    ucs2_char* counter_digits;        // five units
    ucs2_char* text;                  // the caller's buffer
    const ucs2_char* second_label;
    const QueryParams* params;
    MfetchResult* fetch_result;
    std::uint32_t text_length;
    std::uint8_t search_first;
    std::uint8_t editor_added;
    std::uint8_t result_code;
    std::uint8_t mode;
    std::uint8_t panel_state;
    std::uint8_t open_panel_id;
};

extern const OocClass query_delegApplication_Class;
extern const PANEL_DEFINITION query_deleg_panel;
// The query panel's text field: what the user typed, shown and reported.
extern const WidgetClass QueryField_Class;

// A new delegate for `owner` (the object number from `object`, 0 a free
// one); null without memory.
void* query_delegApplication_create(OocWord object, void* owner);
