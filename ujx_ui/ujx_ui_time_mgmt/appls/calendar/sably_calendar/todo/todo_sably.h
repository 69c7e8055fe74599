// The to-do list (todo_sablyApplication): the user's tasks, each a to-do
// note of the calendar server (class 1) with a text, a deadline, a priority
// and a done state.
//
// It has no screen of its own. It shows the to-dos through the note list in
// its all-dates mode and one to-do through the note viewer, offers its
// options through the menu server (resource 0x18), asks through the common
// dialogs (text editor, options list, confirmation query, phonebook fetch)
// and keeps the to-dos in the calendar server (resource 0x13).
//
// The owner (the calendar launcher) creates it and sends TODO_START; when
// the list ends the owner receives TODO_EXIT once with a pointer to the
// 32-bit exit code (0 left, 1 go to the calendar, 2 the list was left with
// Back), then the application frees itself. One instance at a time; in the
// UI task's start table under 0xA1, created on demand.
#pragma once

#include <cstdint>

#include "cldr_makenote.h"
#include "cldr_msg.h"
#include "cldr_notelist.h"
#include "cldr_send.h"
#include "cldr_viewnote.h"
#include "confq_deleg.h"
#include "edit_app.h"
#include "gen_app.h"
#include "mfetch_deleg.h"
#include "note_panels.h"
#include "ooc.h"
#include "opt_app.h"
#include "rtc_deleg.h"
#include "sm_runtime.h"
#include "time_lib.h"
#include "ucs2.h"

// ---- Events ----
constexpr std::uint16_t TODO_START = 0x8700;      // from the owner, no argument
constexpr std::uint16_t TODO_EXIT = 0x8701;       // to the owner: (const std::uint32_t* exit code)
constexpr std::uint16_t TODO_TERMINATE = 0x8460;
constexpr std::uint16_t TODO_MENU_QUERY = 0x8462;  // to itself: a menu server item query (byte 5 = 1)
constexpr std::uint16_t TODO_MENU_STATE = 0x8463;  // to itself: a menu server item state

constexpr std::uint16_t TODO_OBJECT = 0xA1;

// Exit codes.
constexpr std::uint32_t TODO_EXIT_LEFT = 0;
constexpr std::uint32_t TODO_EXIT_CALENDAR = 1;
constexpr std::uint32_t TODO_EXIT_LIST_BACK = 2;

// ---- The to-do notes it writes ----
constexpr std::uint8_t TODO_CLASS = 1;
constexpr std::uint16_t TODO_NOTE_TYPE = 1;
constexpr std::uint32_t TODO_ICON = 0x8000005E;
constexpr std::uint8_t TODO_PRIORITY_HIGH = 0x30, TODO_PRIORITY_NORMAL = 0x20, TODO_PRIORITY_LOW = 0x10;
constexpr std::uint8_t TODO_NOT_DONE = 0, TODO_DONE = 1;
constexpr std::uint16_t TODO_TEXT_MAX = 160;
// A new or undone to-do's deadline: this many days ahead at 09:00.
constexpr std::uint32_t TODO_DEADLINE_DAYS = 14;
constexpr std::uint8_t TODO_DEADLINE_HOUR = 9;
// The copy to the calendar: a to-do type the copy dialog turns into its
// default note type.
constexpr std::uint16_t TODO_COPY_TYPE = 0x40;

// Sort orders of the list.
constexpr std::uint8_t TODO_SORT_DEADLINE = 0, TODO_SORT_PRIORITY = 2;

// ---- Menu items (the menu server's) ----
enum : std::uint16_t {
    TODO_ITEM_TO_CALENDAR = 448,
    TODO_ITEM_VIEW = 408,
    TODO_ITEM_NEW = 449,
    TODO_ITEM_COPY = 410,
    TODO_ITEM_DELETE = 452,
    TODO_ITEM_SEND = 454,
    TODO_ITEM_DELETE_DONE = 453,
    TODO_ITEM_SORT_DEADLINE = 450,
    TODO_ITEM_SORT_PRIORITY = 451,
    TODO_ITEM_DEADLINE = 447,
    TODO_ITEM_MARK_DONE = 455,
    TODO_ITEM_MARK_UNDONE = 456,
    TODO_ITEM_EDIT = 457,
    TODO_ITEM_PRIORITY = 1097,
};

// ---- Text ids ----
enum : std::uint16_t {
    TODO_T_SAVED = 2908,
    TODO_T_DEADLINE_SAVED = 2890,
    TODO_T_PRIORITY_SET = 2906,
    TODO_T_MARKED_DONE = 1173,
    TODO_T_MARKED_UNDONE = 1174,
    TODO_T_DELETED = 2896,
    TODO_T_DONE_DELETED = 2888,
    TODO_T_NOT_SAVED = 2899,
    TODO_T_BUSY = 1629,
    TODO_T_EMPTY_SUBJECT = 1186,
    TODO_T_DELETE_QUESTION = 2895,
    TODO_T_DELETE_DONE_QUESTION = 2893,
    TODO_T_HIGH = 2897,
    TODO_T_NORMAL = 2901,
    TODO_T_LOW = 2898,
    TODO_T_PRIORITY_TITLE = 2133,
    TODO_T_SELECT = 2776,
    TODO_T_BACK = 2731,
    TODO_T_OK = 2765,
    TODO_T_ENTER = 2131,
    TODO_T_SUBJECT = 1638,
    TODO_T_SAVE = 243,
    TODO_T_SEARCH = 240,
    TODO_T_PHONEBOOK = 2086,
    TODO_T_VIEW_KEY = 2743,
};

// The option icons of the priority list.
constexpr std::uint32_t TODO_ICON_HIGH = 0x8000008F, TODO_ICON_NORMAL = 0x80000091, TODO_ICON_LOW = 0x80000090;

// ---- Wait codes ----
enum : std::uint8_t {
    TODO_W_NONE = 0,
    TODO_W_RTC_ENDED = 1,
    TODO_W_RTC = 2,
    TODO_W_DEADLINE_REPORT = 3,
    TODO_W_DEADLINE_ENDED = 4,
    TODO_W_TEXT = 5,
    TODO_W_RETRY = 6,
    TODO_W_LIST_ENDED = 7,
    TODO_W_LIST = 8,
    TODO_W_OPT_CANCELLED = 9,
    TODO_W_OPT_LEFT = 10,
    TODO_W_OPT_CHOSEN = 11,
    TODO_W_OPT = 12,
    TODO_W_VIEW_ENDED = 13,
    TODO_W_VIEW = 14,
    TODO_W_QUERY = 15,
    TODO_W_COPY = 16,
    TODO_W_COPY_ENDED = 17,
    TODO_W_DELETE = 18,
    TODO_W_DELETE_DONE = 19,
    TODO_W_NOTE = 20,
    TODO_W_READ = 21,
    TODO_W_TIME = 22,
    TODO_W_TODO_NEXT = 23,
    TODO_W_MENU_CLOSING = 24,
    TODO_W_FETCH = 25,
    TODO_W_LIST_MENU = 26,
    TODO_W_TODO_MENU = 27,
    TODO_W_NOTE_ID = 28,
    TODO_W_WRITE = 29,
    TODO_W_CHECK = 30,
    TODO_W_START = 31,
    TODO_W_SEND = 32,
};

// Where an operation was chosen: it returns there.
enum : std::uint8_t {
    TODO_FROM_LIST = 1,       // the list itself (a new to-do from the empty list)
    TODO_FROM_LIST_MENU = 2,  // the list options menu
    TODO_FROM_TODO_MENU = 3,  // the to-do options menu
    TODO_FROM_VIEWER = 4,     // the viewer's edit key
};

// The operation under way (what a read, a time reply, a write or a note
// leads to).
enum : std::uint8_t {
    TODO_OP_NONE = 0,
    TODO_OP_NEW = 1,
    TODO_OP_RETEXT = 2,
    TODO_OP_PRIORITY = 3,
    TODO_OP_DONE = 4,
    TODO_OP_UNDONE = 5,
    TODO_OP_DELETE = 6,
    TODO_OP_DELETE_DONE = 7,
    TODO_OP_SEND = 8,
    TODO_OP_COPY = 9,
    TODO_OP_VIEW_EDIT = 10,   // read for the viewer's edit key
    TODO_OP_VIEW_MENU = 11,   // read for the viewer's options key
    TODO_OP_DEADLINE = 12,
};

// Menu states.
constexpr std::uint8_t TODO_MENU_NONE = 0, TODO_MENU_CLOSING = 24, TODO_MENU_LIST = 26, TODO_MENU_TODO = 27;

// The note block of a note request {kind, text attribute, text}.
struct TodoNoteBlock {
    AttrWord words[3];
};

// The text buffer: the editor copies up to its own limit into it.
constexpr std::uint32_t TODO_TEXT_UNITS = EDIT_DELEG_TEXT_MAX + 1;

// ---- The instance ----
struct todo_sablyApplication {
    GenApp g;                     // g.state is the wait code
    SM_StateStackN<6> stack;      // the continuations after a note
    // Children while they run.
    void* copy;
    void* editor;                 // the note editor (the deadline)
    void* list;
    void* viewer;
    void* query;
    void* text_editor;
    void* fetch;
    void* options;
    void* rtc;
    void* sender;
    // Records in flight.
    CldrNote* todo;               // the current to-do (write layout)
    ucs2_char* text;              // the text buffer, TODO_TEXT_UNITS units
    CldrNote* calendar_copy;      // the copy to the calendar
    CldrSendDateBlock* send_dates;
    ucs2_char* fetched_name;      // while a fetched name is taken
    EditDelegStart text_request;
    MfetchStart fetch_request;
    CldrMakenoteStart editor_request;
    CldrMakenoteReport editor_report;
    NoteListStart list_request;
    NoteListResult list_result;
    NoteViewDay view_request;
    NoteViewResult view_result;
    OptListDelegStart options_request;
    ConfqDelegQuestion query_request;
    RtcDelegStart rtc_request;
    RtcDelegResultRecord rtc_result;
    TodoNoteBlock note_block;
    std::uint32_t exit_code;
    std::uint32_t copy_result;
    std::uint32_t copy_mode;      // the copy dialog asks for the date
    std::uint32_t send_result;
    std::uint32_t selected_id;    // 0 none
    std::uint32_t done_value;     // from the to-do-next reply
    time_date today;
    time_of_day now;
    std::uint16_t selected_index;
    std::uint16_t menu_item;      // the item the menu server reported
    std::uint16_t note_text;      // the last note's text id (tests)
    std::uint16_t writes;         // note writes sent (tests)
    std::uint8_t menu_cancel;
    std::uint8_t chosen_index;    // of the options list
    std::uint8_t done_exist;
    std::uint8_t text_result;     // the text editor's close code
    std::uint8_t text_option;     // the text editor's option
    std::uint8_t sort;            // TODO_SORT_*
    std::uint8_t answer;          // the confirmation answer
    std::uint8_t note_end[2];
    std::uint8_t menu_state;      // TODO_MENU_*
    std::uint8_t menu_kind;       // the menu (TODO_MENU_LIST or _TODO) whose item is being taken
    std::uint8_t op;              // TODO_OP_*
    std::uint8_t from;            // TODO_FROM_* of the operation
    std::uint8_t text_from;       // TODO_FROM_* of the text being edited (back goes there)
    std::uint8_t list_not_empty;  // the last list options menu was for a list with to-dos
};

// Creates the to-do list with the object number (0: a free one) and the
// owner; null while one exists.
void* todo_sablyApplication_create(unsigned long object, void* owner);
// The start table's form: created without an owner.
void todo_sablyApplication_start(std::uint16_t object);
extern const OocClass todo_sablyApplication_Class;

// The living instance (tests), or null.
todo_sablyApplication* todo_sably_current();

// A deadline `days` ahead of `today` at 09:00 (fewer days while that date
// is not valid, down to today).
time_date todo_sably_deadline_date(const time_date& today, std::uint32_t days);
// The priority of an options list index (0 high, 1 normal, 2 low); false
// for any other index.
bool todo_sably_priority_of_index(std::uint8_t index, std::uint8_t* priority);
// The options list index of a priority (high 0, low 2, any other 1).
std::uint8_t todo_sably_index_of_priority(std::uint8_t priority);
