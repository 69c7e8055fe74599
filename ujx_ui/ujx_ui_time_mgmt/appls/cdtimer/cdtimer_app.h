// int_cdtimerApplication (object 0xA0 of the UI task): the countdown timer.
// It counts a time of up to 99:59:59 down in the background on its own
// one-second timer and then raises its alarm (a panel and a soft
// notification with the user's note). It runs one countdown (single mode)
// or a stored interval set of up to ten named timers one after another
// (interval mode, cdtimer_sets.h). Its menu lives in the menu server as
// semi-dynamic items whose texts it sets; it uses the common dialogs (the
// multipart time editor, the text query for the note, confirmations, the
// options list and the text editor) and notes. A time typed on the idle
// screen can be taken over as the countdown time. The auto-continue setting
// of the interval sets is stored in permanent memory group 24, record 0.
//
// One static instance, made from the start table; it never ends.
// Everything runs in the UI task.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "gen_app.h"
#include "multipart_deleg.h"
#include "note_panels.h"
#include "ooc.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t CDTIMER_OBJECT = 0xA0;
constexpr std::uint8_t CDTIMER_PMM_GROUP = 24;

// ---- Menu items (semi-dynamic items of the menu server) ----
enum : std::uint16_t {
    CDT_ITEM_COUNTDOWN = 1606,   // first line 1803 or the timer's name; second the time or 1804
    CDT_ITEM_MENU_RUNNING = 1607,
    CDT_ITEM_CHANGE = 1608,
    CDT_ITEM_STOP = 1609,
    CDT_ITEM_MENU_IDLE = 1610,
    CDT_ITEM_SINGLE = 1611,
    CDT_ITEM_INTERVAL = 1612,
    CDT_ITEM_SET_MENU = 1613,    // 1613 to 1624: the sets and their timers
    CDT_ITEM_SET_START = 1614,
    CDT_ITEM_SET_VIEW = 1615,
    CDT_ITEM_SET_RENAME = 1616,
    CDT_ITEM_SET_NEW = 1617,
    CDT_ITEM_SET_DELETE = 1618,
    CDT_ITEM_TIMER_MENU = 1619,
    CDT_ITEM_TIMER_CHANGE = 1620,
    CDT_ITEM_TIMER_ADD = 1621,
    CDT_ITEM_TIMER_DELETE = 1622,
    CDT_ITEM_TIMER_START_FROM = 1623,
    CDT_ITEM_SETS_BACK = 1624,
    CDT_ITEM_AUTO = 1625,        // second line 489 on, 490 off
    CDT_ITEM_AUTO_OFF = 1626,
    CDT_ITEM_AUTO_ON = 1627,
    CDT_ITEM_IDLE_DIGITS = 2227, // kind 1: started from digits typed on the idle screen
};

// ---- Texts ----
enum : std::uint16_t {
    CDT_TXT_ON_NOTE = 467,
    CDT_TXT_OFF_NOTE = 468,
    CDT_TXT_TIMER_STARTED = 470,  // %U the timer's name
    CDT_TXT_EDITOR_PROMPT = 474,
    CDT_TXT_NO_TIMERS = 481,
    CDT_TXT_NO_SETS = 482,
    CDT_TXT_BAD_IDLE = 483,
    CDT_TXT_ZERO = 484,
    CDT_TXT_SAVED = 485,
    CDT_TXT_SET_RUNNING = 486,
    CDT_TXT_DELETED = 487,
    CDT_TXT_DELETE_SET_Q = 488,
    CDT_TXT_AUTO_ON = 489,
    CDT_TXT_AUTO_OFF = 490,
    CDT_TXT_ALARM = 499,          // %U the note or the timer's name
    CDT_TXT_NO = 509,
    CDT_TXT_CONTINUE_Q = 1801,
    CDT_TXT_ALARM_PLAIN = 1802,
    CDT_TXT_COUNTDOWN = 1803,
    CDT_TXT_NOT_RUNNING = 1804,
    CDT_TXT_STARTED = 1805,
    CDT_TXT_STOPPED = 1808,
    CDT_TXT_NOTE_PROMPT = 2515,
    CDT_TXT_EDITOR_TITLE = 2516,
    CDT_TXT_OK = 2765,
    CDT_TXT_YES = 2770,       // the continue confirmation's first answer
    CDT_TXT_BACK = 2731,
    CDT_TXT_ERROR = 3096,      // the error note of a storage failure
};

// ---- Wait states ----
enum : std::uint8_t {
    CDT_W_CONSTRUCTED = 0,
    CDT_W_TIME_EDITOR = 1,
    CDT_W_NOTE_QUERY = 2,
    CDT_W_SET_ZERO_NOTE = 3,
    CDT_W_SAVED_NOTE = 4,
    CDT_W_ZERO_NOTE = 5,
    CDT_W_RESTING = 6,
    CDT_W_SET_NOTE = 7,
    CDT_W_SUBMENU = 8,
    CDT_W_TEXT_EDITOR = 9,
    CDT_W_CONFIRM = 10,
    CDT_W_ERROR_NOTE = 11,
    CDT_W_NO_SETS_NOTE = 12,
    CDT_W_DELETED_NOTE = 13,
    CDT_W_SET_MENU = 14,
    CDT_W_SET_LIST = 15,        // the set list panel left by a key, its rows not all back yet
    CDT_W_OPTIONS_CHOSEN = 16,  // the list of sets' end awaited after a choice
    CDT_W_OPTIONS_BACK = 17,    // after back
    CDT_W_OPTIONS_KEY = 18,     // after a key
    CDT_W_OPTIONS = 19,         // the list of sets open
    CDT_W_TIMER_MENU = 20,
    CDT_W_ALARM = 21,
    CDT_W_TIMER_LIST = 22,      // the set list panel open
};

// Activation modes: which menu the menu server's selections belong to.
enum : std::uint8_t {
    CDT_ACT_NONE = 0,
    CDT_ACT_RESTING = 6,
    CDT_ACT_SUBMENU = 8,
    CDT_ACT_SET_MENU = 14,
    CDT_ACT_TIMER_MENU = 20,
    CDT_ACT_ALARM = 21,
};

// What the open confirmation asks.
enum : std::uint8_t {
    CDT_CONFIRM_CONTINUE = 0,
    CDT_CONFIRM_DELETE_SET = 1,
    CDT_CONFIRM_DELETE_TIMER = 2,
    CDT_CONFIRM_TEN_TIMERS = 3,
    CDT_CONFIRM_SIX_SETS = 4,
};

// The countdown's period: 200 ticks (1 s); the alarm's time-out: 2000 ticks.
constexpr std::uint16_t CDT_TICKS_PERIOD = 200, CDT_TICKS_ALARM = 2000;
constexpr std::uint8_t CDT_PHASE_ALARM = 21;
// The requested panels.
constexpr std::uint8_t CDT_PANEL_ALARM = 21, CDT_PANEL_SET_LIST = 22;
// Where the set list panel was opened from (its back key returns there).
enum : std::uint8_t { CDT_LIST_FROM_SET_MENU = 0, CDT_LIST_FROM_TIMER_MENU = 1, CDT_LIST_FROM_ALARM = 2 };
// The alarm panel's command on opening and its notification.
constexpr std::uint16_t CDT_CMD_ALARM_START = 164, CDT_NTF_ALARM = 166;
// Soft notification codes.
enum : std::uint16_t { CDT_SN_DISMISSED_A = 60, CDT_SN_ACCEPTED = 61, CDT_SN_DISMISSED_B = 62 };
// The longest time: 99:59:59.
constexpr std::uint32_t CDT_MAX_SECONDS = 99u * 3600 + 59 * 60 + 59;

// ---- Stored records of group 24 (little-endian, exact bytes) ----
constexpr unsigned CDT_NAME_UNITS = 15;        // a set's name
constexpr unsigned CDT_TIMER_NAME_UNITS = 16;  // a timer's name
constexpr unsigned CDT_MAX_TIMERS = 10, CDT_MAX_SETS = 6;
constexpr std::uint16_t CDT_REC_SETTING = 0, CDT_REC_SLOTS = 1;
constexpr std::uint16_t CDT_NO_RECORD = 0xFFFF;
// The group's numbered records: 0 to 63; new sets and timers take free
// indices from 2.
constexpr std::uint16_t CDT_GROUP_RECORDS = 64;

// A timer record as the program holds it (stored as 36 bytes: 16 units,
// then the seconds).
struct CdtTimerImage {
    ucs2_char name[CDT_TIMER_NAME_UNITS + 1];
    std::uint32_t seconds;
};
constexpr std::uint32_t CDT_TIMER_RECORD_BYTES = CDT_TIMER_NAME_UNITS * 2 + 4;
// A set record (stored as 50 bytes: 15 units, then ten 16-bit indices).
struct CdtSetImage {
    ucs2_char name[CDT_NAME_UNITS + 1];
    std::uint16_t timers[CDT_MAX_TIMERS];
};
constexpr std::uint32_t CDT_SET_RECORD_BYTES = CDT_NAME_UNITS * 2 + CDT_MAX_TIMERS * 2;
constexpr std::uint32_t CDT_SLOTS_RECORD_BYTES = CDT_MAX_SETS * 2;

// The permanent memory as the countdown reaches it (a test makes a call
// fail): the pmm_record_* calls of the same names.
struct CdtimerStorePorts {
    std::uint8_t (*read)(std::uint8_t group, std::uint16_t record, std::uint32_t offset, std::int32_t length,
                         void* buffer);
    std::uint8_t (*write)(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length,
                          std::uint8_t* status_out);
    std::uint8_t (*remove)(std::uint8_t group, std::uint16_t record, std::uint8_t* status_out);
    std::uint8_t (*next)(std::uint8_t group, std::uint16_t* cursor);
    std::uint8_t (*size)(std::uint8_t group, std::uint16_t record, std::uint32_t* size);
};
// Null restores the permanent memory's own calls.
void cdtimer_store_ports_set(const CdtimerStorePorts* ports);
const CdtimerStorePorts* cdtimer_store_ports();

// The soft notification's block: {6, text attribute, text, 0x30060002,
// string table, 0xC00C0001}.
struct CdtSoftNotif {
    AttrWord words[6];
};

// The remaining-time text: eight characters and a terminator.
constexpr unsigned CDT_TIME_TEXT_UNITS = 9;
constexpr unsigned CDT_NOTE_UNITS = 31;       // the note buffer (30 and a terminator)
constexpr unsigned CDT_SN_TEXT_UNITS = 46;    // the soft notification's text (45 and a terminator)

// A row of the set list panel (cdtimer_sets.h).
struct CdtListRow;

struct int_cdtimerApplication {
    GenApp g;                    // g.state is the wait state
    SM_StateStackN<6> stack;
    std::uint16_t scratch;
    // The delegates while they run.
    void* confq;
    void* text_editor;
    void* time_editor;
    void* options;
    void* query;
    // Dialog blocks, allocated while their dialog runs.
    ucs2_char* name_buffer;      // CDT_NAME_UNITS + 1
    CdtTimerImage* timer_image;
    void* text_editor_block;
    CdtSetImage* set_image;
    multipart_number_req* time_block;
    QueryParams* query_block;
    ucs2_char* note_buffer;      // CDT_NOTE_UNITS
    std::uint16_t* set_list;     // CDT_MAX_SETS record indices
    ucs2_char* position_text;    // the set list panel's focused position
    void* options_block;
    CdtSoftNotif* sn_block;
    ucs2_char* title_text;       // the set list panel's title
    // The time editor's result as received.
    std::uint16_t hours, minutes, seconds;
    std::uint8_t time_result;    // MULTIPART_*
    std::uint16_t set_record;    // the current set's record
    std::uint16_t timer_record;  // the current timer's record
    void* self;                  // receives the application's own sends
    ConfqDelegQuestion confirm;
    std::uint32_t entered;       // seconds from the time editor
    std::uint32_t previous;      // the set time before the editor opened on a running countdown
    ucs2_char* query_text;       // the query's edit buffer
    const ucs2_char* second_line;  // shown on the countdown item's second line
    std::uint32_t set_time;
    std::uint32_t sel_kind, sel_item;  // the last menu selection
    std::uint32_t remaining;
    // Flags and counters.
    std::uint8_t editing_timer_name, changing_set_name, editing_timer;
    std::uint8_t timer_count;    // timers of the current set (0..10)
    std::uint8_t insert_at;
    std::uint8_t running;
    std::uint8_t query_result;
    std::uint8_t repeating;      // the user repeats after an alarm
    std::uint8_t from_note;      // back from the note query
    std::uint8_t idle_digits;    // the time was typed on the idle screen
    std::uint8_t auto_continue;  // the stored setting, 0 or 1
    std::uint8_t titles_due;     // the countdown item's first line to be re-sent
    std::uint8_t interval;       // an interval set runs
    std::uint8_t new_after_delete;
    std::uint8_t list_mode;      // 0 view, 1 start, 2 delete
    std::uint8_t slot;
    std::uint8_t new_setting;
    std::uint8_t editor_results[2];
    std::uint8_t confirm_answer;
    std::uint8_t feed_index;
    std::uint8_t expired;
    std::uint8_t outstanding;    // rows of the set list panel held by its list
    std::uint8_t current_timer;  // 1-based number of the running timer in the set
    std::uint8_t phase;          // the wait state the timer was started in, 21 the alarm
    std::uint8_t requested_panel;
    std::uint8_t activation;
    std::uint8_t sets_more;      // the set has more timers after the running one
    std::uint8_t confirm_kind;   // CDT_CONFIRM_*
    std::uint8_t from_timer_menu;  // the timer name editor was opened from the timer submenu
    std::uint8_t deleted_set;    // a set was deleted in this flow (the follow-ups)
    std::uint8_t list_from;      // CDT_LIST_FROM_*
    std::uint16_t list_key;      // the set list panel's key awaiting the rows' return
    CdtListRow* list_rows[CDT_MAX_TIMERS];  // the rows handed to the set list panel, by position
    const PANEL_DEFINITION* sn_descriptor;  // the notification shown, null none
    text_param note_param;
    // The set list's names and the timers' names of the running set.
    ucs2_char timer_names[CDT_MAX_TIMERS][CDT_TIMER_NAME_UNITS + 1];
    std::uint32_t timer_seconds[CDT_MAX_TIMERS];
    std::uint16_t timer_records[CDT_MAX_TIMERS];
    ucs2_char running_name[CDT_TIMER_NAME_UNITS + 1];
};

extern const OocClass int_cdtimerApplication_Class;

// Start-table creation (object 0xA0): the one static instance.
void int_cdtimerApplication_create(std::uint16_t object);
// Test view: the instance once created, else null.
int_cdtimerApplication* cdtimer_instance();
// Unregisters the instance and frees what it holds (tests; the delegates
// then running are the caller's to end).
void cdtimer_destroy();

// A hold of the countdown's own timer (a test seam, as the clock's hold):
// while it is set, the application arms no framework timer for its
// seconds and its alarm's time-out (its phase is kept as it would be), so
// the expiries a test delivers are the only ones.
void cdtimer_timer_hold(bool on);

// The static texts: the remaining-time text, the remembered last note, the
// soft notification's text and the note text.
const ucs2_char* cdtimer_time_text();
const ucs2_char* cdtimer_last_note();
const ucs2_char* cdtimer_sn_text();
const ucs2_char* cdtimer_note_text();

// The remaining-time text of `seconds` ("HH:MM:SS", hours mod 100).
void cdtimer_format(std::uint32_t seconds, ucs2_char out[CDT_TIME_TEXT_UNITS]);
// Digits typed on the idle screen as seconds: 1 to 6 digits right-aligned
// into HHMMSS, a tens digit above 5 giving 59; false for another text.
bool cdtimer_idle_seconds(const ucs2_char* text, unsigned length, std::uint32_t* seconds);

// The alarm panel and the soft notification descriptors.
extern const PANEL_DEFINITION cdtimer_alarm_panel;
const PANEL_DEFINITION* cdtimer_sn_single();
const PANEL_DEFINITION* cdtimer_sn_interval();
