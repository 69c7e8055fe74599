// The countdown timer's interval sets: up to six stored sets of up to ten
// named timers each (permanent memory group 24), their storage, and the
// dialogs and menus with which the user makes, renames, fills, views and
// deletes them and starts a run from a chosen timer. Part of
// int_cdtimerApplication: these run on its instance, its wait states and
// its dialogs.
#pragma once

#include <cstdint>

#include "cdtimer_app.h"
#include "edit_app.h"
#include "opt_app.h"
#include "panel.h"

// The delegates' answers the countdown's event table hands to the sets.
constexpr std::uint16_t CDT_EV_TEXT_EDITOR_A = EDIT_DELEG_ENDED;
constexpr std::uint16_t CDT_EV_TEXT_EDITOR_B = EDIT_DELEG_OPTION;
constexpr std::uint16_t CDT_EV_OPTIONS_BACK = OPT_DELEG_BACK;
constexpr std::uint16_t CDT_EV_OPTIONS_KEY = OPT_DELEG_KEY;
constexpr std::uint16_t CDT_EV_OPTIONS_CHOSEN = OPT_DELEG_CHOSEN;
constexpr std::uint16_t CDT_EV_OPTIONS_GONE = OPT_DELEG_GONE;

// ---- The set list panel (panel 22) ----
//
// One row per timer of the current set, its name beside its duration, the
// focus on the current timer, a title over it in the indicator bar. The
// panel asks for its rows once it knows their number (161); each row is a
// record of the countdown's, handed over with command 152 and handed back
// with notification 158 when the list lets it go.

// Commands to the panel.
enum : std::uint16_t {
    CDT_CMD_LIST_POSITION_TEXT = 149,  // (text descriptor): the focused position
    CDT_CMD_LIST_POSITION = 150,       // (last index, focused index, focused index)
    CDT_CMD_LIST_ROW = 152,            // (index, row)
    CDT_CMD_LIST_LEFT_KEY = 154,       // (0, text)
    CDT_CMD_LIST_RIGHT_KEY = 155,      // (0, text)
    CDT_CMD_LIST_COUNT = 156,          // (0, number of rows)
};
// Its notifications.
enum : std::uint16_t {
    CDT_NTF_LIST_SELECT = 146,    // left soft key, select
    CDT_NTF_LIST_BACK = 147,      // right soft key, clear
    CDT_NTF_LIST_EXIT = 148,      // end key, event 0xE802
    CDT_NTF_LIST_RETURNED = 158,  // (index, row): the list let the row go
    CDT_NTF_LIST_FOCUS = 159,     // (previous index, focused index)
    CDT_NTF_LIST_ROWS = 161,      // (first index, count): rows wanted
};
// The row's widgets: its name and its duration.
constexpr std::uint16_t CDT_ROW_NAME = 144, CDT_ROW_TIME = 145;
constexpr unsigned CDT_ROW_NAME_UNITS = 15;
constexpr unsigned CDT_LIST_TITLE_UNITS = 20;

struct CdtListRow {
    ucs2_char name[CDT_ROW_NAME_UNITS + 1];
    ucs2_char time[CDT_TIME_TEXT_UNITS];  // "HH:MM:SS"
    AttrWord name_label[6];
    AttrWord time_label[6];
    PANEL_CHILD_ENTRY widgets[2];
    PANEL_DEFINITION set;
    PANEL_CHILD_ENTRY entry;  // the row's creation record for the list
};
// Fills the row of position `index` with a timer's name and duration.
void cdtimer_list_row(CdtListRow* row, std::uint16_t index, const ucs2_char* name, std::uint32_t seconds);
// The panel (two soft keys and the widget that turns keys and list moves
// into notifications) and its list, added when the panel opens.
extern const PANEL_DEFINITION cdtimer_list_panel;
extern const PANEL_CHILD_ENTRY cdtimer_list_child;

// ---- Storage (through cdtimer_store_ports) ----

// The set slots of record 1; all free (0xFFFF) when it cannot be read.
void cdt_load_slots(std::uint16_t slots[CDT_MAX_SETS]);
bool cdt_write_slots(const std::uint16_t slots[CDT_MAX_SETS]);
// A set record into `image` (cleared first: empty name, all indices free);
// false when it cannot be read.
bool cdt_read_set(std::uint16_t record, CdtSetImage* image);
bool cdt_read_timer(std::uint16_t record, CdtTimerImage* image);
// Rewrites an existing record (index not 0xFFFF) or creates one; the index
// in *record. False on a failure.
bool cdt_write_set(std::uint16_t* record, const CdtSetImage* image);
bool cdt_write_timer(std::uint16_t* record, const CdtTimerImage* image);
// The stored bytes of the images.
std::uint32_t cdt_set_bytes(const CdtSetImage* image, std::uint8_t out[CDT_SET_RECORD_BYTES + 2]);
std::uint32_t cdt_timer_bytes(const CdtTimerImage* image, std::uint8_t out[CDT_TIMER_RECORD_BYTES + 2]);
// The number of timers of a set image (indices before the first free one).
std::uint8_t cdt_timer_count(const CdtSetImage* image);

// ---- Hooks of the countdown ----

// Item 1612: interval mode and the list of sets.
void cdt_sets_open(int_cdtimerApplication* a);
// The next timer of the running set starts.
void cdt_sets_next_timer(int_cdtimerApplication* a);
// The set list panel in start mode after an alarm.
void cdt_sets_start_list(int_cdtimerApplication* a);
// Loads the current set (a->set_record) and runs it from timer `first`
// (1-based); false when it has no such timer.
bool cdt_sets_run(int_cdtimerApplication* a, std::uint8_t first);
// The time editor's title for a set's timer.
const ucs2_char* cdt_sets_editor_title(int_cdtimerApplication* a);
// The time editor ended on a set's timer.
void cdt_sets_time_entered(int_cdtimerApplication* a);
// A confirmation answer of the sets; false when it is the countdown's own.
bool cdt_sets_confirm(int_cdtimerApplication* a);
void cdt_sets_note_ended(int_cdtimerApplication* a, OocWord b, OocWord c);
void cdt_sets_panel_notified(int_cdtimerApplication* a, std::uint16_t code, OocWord b, OocWord c);
void cdt_sets_menu_selection(int_cdtimerApplication* a, std::uint16_t item, std::uint8_t kind);
void cdt_sets_item_event(int_cdtimerApplication* a, std::uint16_t item, std::uint8_t message);
void cdt_sets_fill(int_cdtimerApplication* a, std::uint8_t owner_state);
void cdt_sets_options(int_cdtimerApplication* a, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3);
void cdt_sets_text_editor(int_cdtimerApplication* a, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3);

// The time editor for a set's timer (its name in the timer image).
void cdtimer_sets_time_entry(int_cdtimerApplication* a);
// The countdown's time editor opened as the current flow wants it.
void cdtimer_time_entry(int_cdtimerApplication* a);
// Frees the sets' dialog blocks.
void cdt_sets_free(int_cdtimerApplication* a);

// ---- The countdown's operations the sets use ----
void cdt_item_text(int_cdtimerApplication* a, std::uint16_t item, std::uint8_t line, const ucs2_char* text);
void cdt_current_item(int_cdtimerApplication* a, std::uint16_t item);
void cdt_open_item(int_cdtimerApplication* a, std::uint16_t item);
void cdt_leave_to_idle(int_cdtimerApplication* a);
void cdt_menu_done(int_cdtimerApplication* a);
void cdt_start_period(int_cdtimerApplication* a, std::uint8_t phase);
void cdt_stop_timer(int_cdtimerApplication* a);
void cdt_rest(int_cdtimerApplication* a);
void cdt_note(int_cdtimerApplication* a, const PANEL_DEFINITION* kind, const ucs2_char* text);
void cdt_first_note(int_cdtimerApplication* a, std::uint16_t text);
void cdt_second_note(int_cdtimerApplication* a, const ucs2_char* text);
void cdt_send_item_texts(int_cdtimerApplication* a, bool both);
void cdt_start_countdown(int_cdtimerApplication* a, std::uint8_t origin);
void cdt_stop(int_cdtimerApplication* a);
