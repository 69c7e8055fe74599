// edit_delegApplication: the text editor dialog. It lets the user edit a
// text on behalf of a caller, with a character counter indicator (a plain
// count, the characters remaining, or short-message segments with the
// characters remaining), an options list of the caller's options and the
// editor's own entries, and copies the final text into the caller's buffer.
//
// Create it with edit_delegApplication_create(0, caller) and start it with
// EDIT_DELEG_START (plain) or EDIT_DELEG_START_REPORTING (every text change
// is reported). The request record stays the caller's and must live while
// the dialog does: the dialog writes the final text into its buffer.
#pragma once

#include <cstdint>

#include "dialog_frame.h"
#include "panel.h"
#include "ucs2.h"

constexpr unsigned EDIT_DELEG_OPTIONS = 15;
constexpr unsigned EDIT_DELEG_TEXT_MAX = 900;     // characters; the buffer holds one more unit
constexpr unsigned EDIT_DELEG_ENTRIES = 22;       // the editor's own entries
constexpr unsigned EDIT_DELEG_LIST_MAX = 30;      // entries of the options list in all

struct EditDelegStart {
    const ucs2_char* label;                       // editor attribute 0x302D
    const void* reserved0;
    ucs2_char* text;                              // at least 901 units; receives the final text
    const ucs2_char* title_present;               // options title while the text is not empty
    const ucs2_char* title_empty;                 // options title while the text is empty
    const ucs2_char* options[EDIT_DELEG_OPTIONS]; // the caller's options 0 to 14
    OocWord value_302f;                           // attribute 0x302F with input type 28 (the mask)
    std::uint32_t reserved1[2];
    const ucs2_char* soft_key_text;               // command 171 on a plain start; 0 none
    std::uint16_t hidden_when_empty;              // bit i: option i not offered while empty
    std::uint16_t hidden_when_present;            // bit i: option i not offered while not empty
    std::uint16_t maximum;                        // characters, at most 900
    std::uint16_t used;                           // characters taken by other parts of the message
    std::uint16_t single_size;                    // characters of a single message; 0 built in
    std::uint16_t part_size;                      // characters of each part; 0 built in
    std::uint8_t edit_mode;                       // 0 to 3
    std::uint8_t counter_kind;                    // EDIT_COUNTER_*
    std::uint8_t reserved2;
    std::uint8_t command_155;                     // value of command 155 at the start
    std::uint8_t options_at_start;                // 0xFF none; else the options open with it focused
    std::uint8_t option_count;                    // 0 to 15
    std::uint8_t input_type;                      // attribute 0xC049
    std::uint8_t copy_back;                       // copy the text before ending as accepted
    std::uint8_t attr_c05b;
    std::uint8_t attr_c05c;
    std::uint8_t attr_c05d;
    std::uint8_t unicode_capable;
    std::uint8_t title_is_text;
    std::uint8_t report_end;                      // EDIT_DELEG_GONE when freed
    std::uint8_t empty_state_command;             // commands 180 and 181
    std::uint8_t predictive_mode;
};

// Counter kinds.
enum : std::uint8_t {
    EDIT_COUNTER_NONE = 0, EDIT_COUNTER_COUNT = 1, EDIT_COUNTER_REMAINING = 2, EDIT_COUNTER_SEGMENTS = 3,
    EDIT_COUNTER_UCS2_SEGMENTS = 4,
};

// The counter's text for a length: "-excess", "remaining/messages", the
// remaining count or the count, in the current language's digits; at most
// 7 units and the terminator. `reduced` selects the UCS-2 sizes of a
// unicode-capable request.
void edit_deleg_counter_text(const EditDelegStart& request, std::uint16_t length, std::uint16_t maximum,
                             bool reduced, ucs2_char out[8]);

// The options availability code: 0 options in both text states (or an
// editor entry offered), 1 only while empty, 2 only while present, 3 none.
std::uint8_t edit_deleg_availability(const EditDelegStart& request, unsigned entries_offered);

// The editor entries record of notification 161: entry i is offered when
// either of its flag bytes is not 0.
struct EditDelegEntries {
    const std::uint8_t* first;          // EDIT_DELEG_ENTRIES bytes
    const std::uint8_t* second;         // EDIT_DELEG_ENTRIES bytes
    const ucs2_char* const* texts;      // EDIT_DELEG_ENTRIES text references
};

struct OptListDelegStart;

struct edit_delegApplication {
    DialogFrame frame;
    std::uint8_t reporting;              // started with EDIT_DELEG_START_REPORTING
    EditDelegStart* request;
    const ucs2_char* const* soft_key_ref;
    void* options;                        // the options dialog it runs
    OptListDelegStart* options_record;
    AttrWord* editor_attrs;              // up to 15 words
    PANEL_CHILD_ENTRY* editor_entry;
    AttrWord* counter_attrs;
    ucs2_char* counter_text;             // 8 units
    ucs2_char* new_text;                 // maximum plus one units
    const ucs2_char* text;               // the current text
    std::uint16_t length;
    std::uint16_t maximum;
    std::uint16_t capacity;              // from notification 160
    OocWord value_160b;
    OocWord cursor_170a, value_170b;
    const EditDelegEntries* entries;
    std::uint8_t focused_option, first_row, last_focused;
    std::uint8_t availability;
    std::uint8_t options_key_shown;
    std::uint8_t echo;                   // own changes not to report
    std::uint8_t end_reason;
    std::uint8_t reduced;
    std::uint16_t pending;               // from notification 164; 0xFFFF none
    std::uint8_t reporting_on, options_wanted, options_again, entries_reported, counter_removed, counter_shown;
    std::uint8_t empty;                  // from notifications 173 and 174
    std::uint8_t report_end;
    // The options list's positions: caller options first, then editor entries.
    std::uint8_t list_kind[EDIT_DELEG_LIST_MAX];   // 0 caller option, 1 editor entry
    std::uint8_t list_index[EDIT_DELEG_LIST_MAX];  // its option index or entry slot
    std::uint8_t list_count;
    std::uint8_t chosen_option;          // the caller option being reported
    // The key that opened the caller's box (EDIT_DELEG_FIRST_KEY), typed as
    // the first key once the editor has started; 0 none.
    std::uint16_t first_key;
    std::uint8_t editor_started;
};

// Requests.
constexpr std::uint16_t EDIT_DELEG_START = 0x906E;
constexpr std::uint16_t EDIT_DELEG_START_REPORTING = 0x9065;
constexpr std::uint16_t EDIT_DELEG_CLOSE = 0x9066;
constexpr std::uint16_t EDIT_DELEG_REFRESH = 0x9060;
constexpr std::uint16_t EDIT_DELEG_REFRESH_2 = 0x9069;
constexpr std::uint16_t EDIT_DELEG_SET_MAXIMUM = 0x906A;
constexpr std::uint16_t EDIT_DELEG_FORWARD_169 = 0x9063;
constexpr std::uint16_t EDIT_DELEG_FORWARD_168 = 0x906B;
constexpr std::uint16_t EDIT_DELEG_FORWARD_152 = 0x906C;
constexpr std::uint16_t EDIT_DELEG_FORWARD_149 = 0x906D;
constexpr std::uint16_t EDIT_DELEG_SET_TEXT = 0x9068;
constexpr std::uint16_t EDIT_DELEG_REOPEN = 0x9061;
constexpr std::uint16_t EDIT_DELEG_RESUME_145 = 0x9062;
constexpr std::uint16_t EDIT_DELEG_RESUME = 0x9067;
// Ours: (key code) the key that opened the caller's box; the editor types
// it before the keys pressed after it, once it has started.
constexpr std::uint16_t EDIT_DELEG_FIRST_KEY = 0x907E;
// Results.
constexpr std::uint16_t EDIT_DELEG_OPTION = 0x906F;    // (option index, reduced flag)
constexpr std::uint16_t EDIT_DELEG_ENDED = 0x9064;     // (end reason, reduced flag)
constexpr std::uint16_t EDIT_DELEG_CHANGED = 0x9070;   // (length, text)
constexpr std::uint16_t EDIT_DELEG_CURSOR = 0x9071;    // (value)
constexpr std::uint16_t EDIT_DELEG_GONE = 0x9072;
constexpr std::uint16_t EDIT_DELEG_ENTRIES_SEEN = 0x9073;
constexpr std::uint16_t EDIT_DELEG_STATE = 0x9074;     // (0 or 1)

// End reasons.
enum : std::uint8_t { EDIT_END_CANCEL = 1, EDIT_END_ACCEPT = 2, EDIT_END_ACCEPT_2 = 3 };

// Dialog states.
enum : std::uint8_t {
    EDIT_STATE_IDLE = 0, EDIT_STATE_OPTIONS = 1, EDIT_STATE_REOPEN_WAIT = 2, EDIT_STATE_WAITING = 4,
    EDIT_STATE_EDITING = 5, EDIT_STATE_TEXT_COPY = 6, EDIT_STATE_ENTRIES = 7, EDIT_STATE_TEXT_NO_COPY = 8,
    EDIT_STATE_COUNTER_GOING = 9, EDIT_STATE_TEXT_REPORT = 10, EDIT_STATE_REPORTED = 11,
    EDIT_STATE_ENTRIES_REOPEN = 12, EDIT_STATE_COUNTER_TERMINATE = 13,
};

// Panel commands and notifications of the editor panel.
enum : std::uint16_t {
    EDIT_CMD_GET_TEXT = 144, EDIT_CMD_145 = 145, EDIT_CMD_GET_ENTRIES = 146, EDIT_CMD_147 = 147,
    EDIT_CMD_MAXIMUM = 148, EDIT_CMD_149 = 149, EDIT_CMD_ENTRY = 150, EDIT_CMD_152 = 152, EDIT_CMD_SET_TEXT = 153,
    EDIT_CMD_SET_TEXT_OBJECT = 154, EDIT_CMD_155 = 155, EDIT_CMD_HIDE_OPTIONS = 166, EDIT_CMD_SHOW_OPTIONS = 167,
    EDIT_CMD_168 = 168, EDIT_CMD_169 = 169, EDIT_CMD_SOFT_KEY = 171, EDIT_CMD_NO_SOFT_KEY = 172,
    EDIT_CMD_EMPTY = 180, EDIT_CMD_PRESENT = 181,
    EDIT_NTF_COUNTER_GONE = 140, EDIT_NTF_CANCEL = 156, EDIT_NTF_157 = 157, EDIT_NTF_OPTIONS_KEY = 158,
    EDIT_NTF_ACCEPT_2 = 159, EDIT_NTF_CHANGED = 160, EDIT_NTF_ENTRIES = 161, EDIT_NTF_TEXT = 162,
    EDIT_NTF_ACCEPT = 163, EDIT_NTF_VALUE = 164, EDIT_NTF_165 = 165, EDIT_NTF_CURSOR = 170, EDIT_NTF_EMPTY = 173,
    EDIT_NTF_PRESENT = 174, EDIT_NTF_OPTION_0 = 177, EDIT_NTF_STATE_0 = 182, EDIT_NTF_STATE_1 = 183,
};

extern const OocClass edit_delegApplication_Class;
extern const PANEL_DEFINITION edit_deleg_panel;
// The counter indicator: the indicator service's descriptor of
// INDICATOR_EDITOR_COUNTER.
const PANEL_CHILD_ENTRY* edit_deleg_counter_indicator();

void* edit_delegApplication_create(OocWord object, void* caller);
