// stwApplication (object 0xA3 of the UI task): the stopwatch. It times in
// split mode (each mark the time since the start) or lap mode (each mark
// the time since the mark before), keeps up to 20 times of the current
// timing, goes on timing in the background while the user does other
// things (an indicator shows it), and keeps up to 20 named results in one
// record of permanent memory (stw_results.h), which the user views and
// deletes.
//
// The menu server starts it (item 0x05AD); it has no owner and reports to
// nobody; the one message it sends is the leave-to-idle message 0x06 to
// the menu server. One instance at a time, made when the menu server first
// addresses it; it ends itself when it is left with nothing measured.
//
// Times are 32-bit milliseconds of the phone's running time; nothing ticks
// in the background: elapsed time grows from the difference of two clock
// readings whenever it is updated, modulo 2^32.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "gen_app.h"
#include "opt_app.h"
#include "panel.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "wgt_core.h"

constexpr std::uint16_t STW_OBJECT = 0xA3;
constexpr std::uint16_t STW_MENU_ITEM = 0x05AD;

// Events it sends itself.
constexpr std::uint16_t STW_EV_MENU_QUERY = 0x8462;    // a menu item query (ignored)
constexpr std::uint16_t STW_EV_MENU_STATE = 0x8463;    // a menu item state (ignored)
constexpr std::uint16_t STW_EV_FACTORY_RESET = 0x8464;

// The factory-settings indication: resource 0x30, message 0x01.
constexpr std::uint8_t STW_FACTORY_RESOURCE = 0x30, STW_FACTORY_MSG = 0x01;

// Limits.
constexpr std::uint8_t STW_TIMES_MAX = 20;
constexpr std::uint32_t STW_TIME_UNITS = 12;   // 11 units and the terminator
constexpr std::uint32_t STW_ENTRY_UNITS = 17;  // 16 units and the terminator
constexpr std::uint16_t STW_REFRESH_TICKS = 20;

// Wait states.
enum : std::uint8_t {
    STW_W_NONE = 0,
    STW_W_ACTIVATION = 2,
    STW_W_BACKGROUND = 3,
    STW_W_CONFIRM = 4,
    STW_W_NOTE = 5,
    STW_W_LIST = 6,
    STW_W_LIST_BACK = 7,
    STW_W_LIST_KEY = 8,
    STW_W_LIST_SELECT = 9,
    STW_W_RUNNING_FIRST = 10,
    STW_W_STOPPED = 11,
    STW_W_RUNNING = 12,
    STW_W_RESULT_VIEW = 13,
    STW_W_NAME_QUERY = 14,
};

// The panel uses (requested panel).
constexpr std::uint8_t STW_PANEL_RUNNING = 10, STW_PANEL_STOPPED = 11, STW_PANEL_RESULT = 13;

// Timer phases.
constexpr std::uint8_t STW_TIMER_IDLE = 0, STW_TIMER_FIRST = 10, STW_TIMER_REFRESH = 12;

// Timing status and mode.
enum : std::int32_t { STW_RESET = 0, STW_SPLIT_RUNNING = 1, STW_LAP_RUNNING = 2, STW_STOPPED = 3 };
constexpr std::int32_t STW_MODE_SPLIT = 1, STW_MODE_LAP = 0;

// Left soft key modes.
enum : std::int32_t { STW_KEY_START = 0, STW_KEY_SPLIT = 1, STW_KEY_LAP = 2, STW_KEY_OPTIONS = 3, STW_KEY_NONE = 4 };

// Main menu choices (also the last choice): the delete menu's two are 6
// and 7.
enum : std::int32_t {
    STW_CHOICE_CONTINUE = 0,
    STW_CHOICE_STOPPED = 1,
    STW_CHOICE_SPLIT = 2,
    STW_CHOICE_LAP = 3,
    STW_CHOICE_SAVED = 4,
    STW_CHOICE_DELETE = 5,
    STW_CHOICE_DELETE_ONE = 6,
    STW_CHOICE_DELETE_ALL = 7,
};

// Confirmation kinds.
enum : std::uint16_t {
    STW_CONF_MEMORY_FULL = 0,
    STW_CONF_DELETE_ALL = 1,
    STW_CONF_RESET = 2,
    STW_CONF_END_TIMING = 3,
    STW_CONF_DELETE_ONE = 4,
};

// The lists.
enum : std::uint8_t {
    STW_LIST_NONE = 0,
    STW_LIST_MAIN,
    STW_LIST_OPTIONS,       // the display options
    STW_LIST_DELETE_MENU,
    STW_LIST_DELETE,        // the saved names to delete one of
    STW_LIST_VIEW,          // the saved names to view
    STW_LIST_MAKE_ROOM,     // the saved names, memory full
    STW_LIST_RESULT_OPTIONS,
};

// Where a delete-this-result confirmation was asked from.
enum : std::uint8_t { STW_FROM_DELETE_LIST = 1, STW_FROM_RESULT_VIEW, STW_FROM_RESULT_OPTIONS, STW_FROM_MAKE_ROOM };

// The notes.
enum : std::uint8_t {
    STW_NOTE_NONE = 0,
    STW_NOTE_ALL_DELETED,
    STW_NOTE_DELETED,
    STW_NOTE_SAVED,
    STW_NOTE_SAVE_FAILED,
    STW_NOTE_DELETE_FAILED,
    STW_NOTE_DELETE_ALL_FAILED,
    STW_NOTE_READ_FAILED,
};

// Panel commands of the display panel.
enum : std::uint16_t {
    STW_CMD_LEFT = 147,         // (text or 0)
    STW_CMD_LEFT_GONE = 148,
    STW_CMD_INDEX = 149,        // (index block)
    STW_CMD_ATTRIBUTE = 150,    // (attribute, value)
    STW_CMD_ITEM = 151,         // (index, item block)
    STW_CMD_TIME = 153,         // (text)
    STW_CMD_RIGHT = 154,        // (text)
    STW_CMD_TITLE = 156,        // (title descriptor)
    STW_CMD_COUNT = 157,        // (count)
    STW_CMD_SCROLL = 158,       // (1)
};
// Panel notifications.
enum : std::uint16_t {
    STW_NTF_NOTE_ENDED = 65,
    STW_NTF_RIGHT = 144,
    STW_NTF_CLEAR = 146,
    STW_NTF_LEFT = 159,
    STW_NTF_162 = 162,
    STW_NTF_EXIT = 194,
    STW_NTF_195 = 195,
    STW_NTF_RETURNED = 196,     // (block id, block)
    STW_NTF_NEED_INDEX = 197,   // (first, count)
    STW_NTF_NEED_ITEMS = 198,   // (first, count)
};
constexpr OocWord STW_BLOCK_INDEX = 0x7290, STW_BLOCK_ITEM = 0x7296;

// Texts.
enum : std::uint16_t {
    STW_TXT_DELETE_TITLE = 1153,
    STW_TXT_OPTIONS_TITLE = 1154,
    STW_TXT_EMPTY = 1959,
    STW_TXT_FAILED = 2157,
    STW_TXT_SEPARATOR = 2426,
    STW_TXT_SPLIT = 2725,
    STW_TXT_BACK = 2731,
    STW_TXT_DELETE_KEY = 2745,
    STW_TXT_LAP = 2753,
    STW_TXT_OK = 2765,
    STW_TXT_OPTIONS = 2768,
    STW_TXT_SELECT = 2776,
    STW_TXT_START = 2782,
    STW_TXT_STOP = 2783,
    STW_TXT_Q_DELETE_ALL = 2832,
    STW_TXT_CONTINUE = 2833,
    STW_TXT_DELETE_ALL = 2834,
    STW_TXT_DELETE = 2835,
    STW_TXT_DELETE_ONE = 2836,
    STW_TXT_Q_RESET = 2837,
    STW_TXT_Q_DELETE_ONE = 2838,
    STW_TXT_NAME = 2839,
    STW_TXT_TITLE = 2840,
    STW_TXT_ALL_DELETED = 2842,
    STW_TXT_Q_END_TIMING = 2843,
    STW_TXT_RESET = 2845,
    STW_TXT_Q_MEMORY_FULL = 2846,
    STW_TXT_SAVE = 2847,
    STW_TXT_LAP_TIMING = 2848,
    STW_TXT_STOPPED_RESULT = 2849,
    STW_TXT_SPLIT_TIMING = 2850,
    STW_TXT_RESUME = 2851,
    STW_TXT_DELETED = 2852,
    STW_TXT_SAVED = 2853,
    STW_TXT_SAVED_RESULTS = 2854,
    STW_TXT_SAVED_TITLE = 2855,
};

// The stopwatch's indicator on the idle screen (the countdown timer's is
// 39).
constexpr std::uint16_t STW_INDICATOR_ID = 41;

// The blocks handed to the display panel (in memory only).
struct StwIndexBlock {
    std::int32_t first;
    std::uint16_t count;
    const ucs2_char** texts;
};
struct StwItemBlock {
    std::uint16_t kind;       // 168
    std::uint16_t binding;    // 0x7DCB
    std::uint16_t attribute;  // 0x3004
    const ucs2_char* text;
    std::uint32_t zero;
};

struct stwApplication {
    GenApp g;                     // g.state is the wait state
    SM_StateStackN<5> stack;
    std::uint16_t scratch;        // the pending confirmation's kind
    void* confirm;                // the open confirmation query
    void* options;                // the open options list
    void* query;                  // the open name query
    OptListDelegStart* list;      // the options list's block while it is open
    ucs2_char* texts[STW_TIMES_MAX];  // the entry texts (or the viewed result's)
    ucs2_char* main_text;         // STW_TIME_UNITS
    std::uint32_t* times;         // STW_TIMES_MAX recorded times
    ConfqDelegQuestion* confirm_block;
    ucs2_char** names;            // the saved names of the list shown
    std::uint8_t* image;          // the saved-results record image
    ucs2_char* name;              // the name buffer (16 units)
    QueryParams* query_block;
    std::int32_t last_choice;
    std::int32_t status;          // STW_RESET ...
    std::int32_t mode;            // STW_MODE_*
    ucs2_char title[20];          // the viewed result's name
    AttrWord title_desc[3];       // {3, text attribute, title text}
    std::int32_t softkey;         // STW_KEY_*
    std::int32_t not_running;
    std::uint32_t elapsed, last_reading, mark;
    std::int32_t answer;
    ucs2_char* const* feed_texts; // what the list feed shows
    const std::uint8_t* feed_count;
    AttrWord note_block[3];
    std::int32_t menu_choices[8]; // the main menu's item choices
    std::uint8_t menu_count;
    std::uint8_t options_items[3];  // the display options' items (0 continue, 1 save, 2 reset)
    std::uint8_t options_count;
    std::uint8_t count;           // recorded times of the current timing
    std::uint8_t saved;           // saved results
    std::uint8_t selected;        // selected list index
    std::uint8_t chosen;          // the chosen saved result
    std::uint8_t note_end[2];
    std::uint8_t viewed;          // entries of the viewed result
    std::uint8_t query_reason;
    std::uint8_t phase;           // STW_TIMER_*
    std::uint8_t requested;       // STW_PANEL_* or 0
    std::uint8_t activation;      // 2 first start, 3 re-entry
    std::uint8_t list_kind;       // STW_LIST_*
    std::uint8_t list_ended;      // 7, 8 or 9
    std::uint8_t list_key;
    std::uint8_t conf_from;       // STW_FROM_*
    std::uint8_t note_kind;       // STW_NOTE_*
    std::uint8_t read_failed;     // the record could not be read: nothing is written over it
    std::uint8_t options_shown;   // the display options were built since the display
    std::uint8_t indicator_on;
    std::uint8_t item_blocks;     // blocks handed to the panel and not yet back (tests)
};

extern const OocClass stwApplication_Class;
extern const PANEL_DEFINITION stw_display_panel;
// The display panel's feed widget (child STW_PANEL_FEED_CHILD): what its
// row `row` shows (row 0 the main time, then the entries); null beyond.
constexpr std::uint16_t STW_PANEL_FEED_CHILD = 7;
const ucs2_char* stw_display_row(const void* feed, unsigned row);

// The start table's form: the instance with the object number (none is
// made while one exists).
void stwApplication_create(std::uint16_t object);
// The living instance, or null.
stwApplication* stw_current();

// The clock the stopwatch reads (null: the phone's running time).
using StwClock = std::uint32_t (*)();
void stw_clock_set(StwClock clock);

// The time text of `t` ms: "HH:MM:SS.hh" with the language's separator and
// digits; hundredths rounded (5 ms up), wrapping at 100 hours; the running
// form shows 8 as the last digit. `out` has STW_TIME_UNITS units.
void stw_time_text(std::uint32_t t, bool running, ucs2_char* out);
// An entry's text: its number right-aligned in two places, a full stop,
// two spaces and the time text. `out` has STW_ENTRY_UNITS units.
void stw_entry_text(unsigned number, std::uint32_t t, ucs2_char* out);

// ---- Shared with the saved results (stw_results.cpp) ----
void stw_main_menu(stwApplication* r);
void stw_display_options(stwApplication* r, bool fresh);
void stw_stopped_display(stwApplication* r);
void stw_leave_to_idle(stwApplication* r);
void stw_free_flow(stwApplication* r);
void stw_free_texts(stwApplication* r);
void stw_confirm(stwApplication* r, std::uint16_t kind);
void stw_note(stwApplication* r, std::uint8_t kind, const PANEL_DEFINITION* descriptor, std::uint16_t text,
              bool error);
void stw_show_list(stwApplication* r, std::uint8_t kind, std::uint16_t title, const ucs2_char* const* items,
                   std::uint8_t count, std::uint8_t focus, const ucs2_char* left, std::uint32_t flags);
