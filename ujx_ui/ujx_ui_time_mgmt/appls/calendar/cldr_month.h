// The month view (monthviewApplication): one month as a grid of days with a
// cursor on one day; the days with calendar notes, today, the days of the
// shown month and the weekend columns are marked, and the month's name with
// the year and the week number of the cursor's week head the grid. The user
// moves the cursor by day and by week, types a day number or jumps to today
// with '#', and leaves with select, options, back or exit: the month view
// then reports the cursor day and the way it was left to its owner.
//
// Created by the calendar only, one at a time. The owner sends 0x7451 with
// a MonthViewStart; the month view answers 0x7452 with a MonthViewResult
// (valid during the event), ends itself and, once freed, sends 0x7453.
//
// It asks the calendar server (resource 0x13) for the first day of the week
// and the days with notes, the time server (resource 0x19) for today, and
// draws through its month panel.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "time_lib.h"
#include "ucs2.h"

struct PANEL_DEFINITION;
struct CldrKmfData;
struct cldr_week_start_get_resp;
struct cldr_note_list_req;
struct cldr_note_list_resp;

// ---- Events ----

constexpr std::uint16_t MONTHVIEW_RESTART = 0x7450;  // back to waiting for the start
constexpr std::uint16_t MONTHVIEW_START = 0x7451;    // (const MonthViewStart*)
constexpr std::uint16_t MONTHVIEW_RESULT = 0x7452;   // to the owner: (const MonthViewResult*)
constexpr std::uint16_t MONTHVIEW_ENDED = 0x7453;    // to the owner, no argument
constexpr std::uint16_t MONTHVIEW_DATE_CHANGED = 0x8464;  // the time server's date indication
constexpr std::uint16_t MONTHVIEW_TERMINATE = 0x8460;

// The start block: the date to show (year 0: 2003-01-01) and the text of
// the panel's right soft key.
struct MonthViewStart {
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::uint32_t text_id;
};
static_assert(sizeof(MonthViewStart) == 8);

// How the month view was left.
constexpr std::uint32_t MONTHVIEW_SELECT = 0;
constexpr std::uint32_t MONTHVIEW_BACK = 1;
constexpr std::uint32_t MONTHVIEW_EXIT = 2;  // also a failure
constexpr std::uint32_t MONTHVIEW_OPTIONS = 3;

// The result: the cursor day (select, options) or the start date (back,
// exit), and the action.
struct MonthViewResult {
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::uint32_t action;
};
static_assert(sizeof(MonthViewResult) == 8);

// ---- States ----

enum : std::uint8_t {
    MONTHVIEW_ST_NONE = 0,
    MONTHVIEW_ST_TODAY = 1,       // waiting for the time server's date reply
    MONTHVIEW_ST_WEEK_START = 2,  // waiting for the first day of the week
    MONTHVIEW_ST_NOTES = 3,       // waiting for the note list
    MONTHVIEW_ST_SHOWN = 5,       // the month shown: keys and the date indication
    MONTHVIEW_ST_READY = 6,       // waiting for the start
};

// First day of the week.
constexpr std::uint8_t MONTHVIEW_MONDAY = 1;
constexpr std::uint8_t MONTHVIEW_SUNDAY = 2;
constexpr std::uint8_t MONTHVIEW_SATURDAY = 3;

// ---- The month panel ----

// Notifications of the panel.
enum : std::uint16_t {
    MONTHVIEW_NTF_LEFT = 146,
    MONTHVIEW_NTF_RIGHT = 147,
    MONTHVIEW_NTF_UP = 148,
    MONTHVIEW_NTF_DOWN = 149,
    MONTHVIEW_NTF_OPTIONS = 150,
    MONTHVIEW_NTF_BACK = 151,
    MONTHVIEW_NTF_EXIT = 152,
    MONTHVIEW_NTF_KEY_ENDED = 169,
    MONTHVIEW_NTF_KEY = 170,  // the key's code as the first value
    MONTHVIEW_NTF_REFRESH = 171,
    MONTHVIEW_NTF_SELECT = 172,
};

// Commands to the panel (first value 0, the value as the second).
enum : std::uint16_t {
    MONTHVIEW_CMD_SUNDAY_FIRST = 144,
    MONTHVIEW_CMD_SATURDAY_FIRST = 145,
    MONTHVIEW_CMD_FIRST_DIGIT = 153,
    MONTHVIEW_CMD_KEY_DONE = 154,
    MONTHVIEW_CMD_LEFT = 156,
    MONTHVIEW_CMD_RIGHT = 157,
    MONTHVIEW_CMD_UP = 158,
    MONTHVIEW_CMD_DOWN = 159,
    MONTHVIEW_CMD_DAY_TEXTS = 161,
    MONTHVIEW_CMD_CELL_COUNT = 162,
    MONTHVIEW_CMD_STYLE = 163,
    MONTHVIEW_CMD_CURSOR = 164,
    MONTHVIEW_CMD_CELL_ATTRS = 165,
    MONTHVIEW_CMD_TITLE = 166,
    MONTHVIEW_CMD_WEEK = 167,
    MONTHVIEW_CMD_SOFT_KEY = 168,
};

// The month panel: the title line with the week text, a grid of 7 x 6
// cells on the 128 x 128 screen, the soft key's text below.
extern const PANEL_DEFINITION monthview_panel;

// What the open panel holds (tests): null without the panel.
struct MonthPanelView {
    std::uint8_t count;
    std::uint8_t cursor;
    std::uint8_t first_day;  // 1, 2 (command 144) or 3 (command 145)
    std::uint8_t digit_pending;
    const ucs2_char* title;
    const ucs2_char* week;
};
bool monthview_panel_view(const void* panel, MonthPanelView* view);
// The panel's timer of a pending first digit (a TimerWidget), or null.
void* monthview_panel_key_timer(const void* panel);

// ---- Cell attribute byte ----

constexpr std::uint8_t MONTHVIEW_CELL_SHOWN_MONTH = 0x40;
constexpr std::uint8_t MONTHVIEW_CELL_TODAY = 0x20;
constexpr std::uint8_t MONTHVIEW_CELL_NOTES = 0x10;
constexpr std::uint8_t MONTHVIEW_CELL_SATURDAY = 5;
constexpr std::uint8_t MONTHVIEW_CELL_SUNDAY = 6;
constexpr std::uint8_t MONTHVIEW_CELLS = 42;

// ---- The instance ----

struct monthviewApplication {
    PanelApp app;
    SM_StateStackN<6> stack;
    std::uint16_t move;  // 6 left, 7 right; at the end the key that ended the view
    void* pending_descriptor;
    OocWord pending_argument;
    void* owner;
    CldrKmfData* time_reply;
    cldr_week_start_get_resp* week_start_reply;
    ucs2_char* titles;  // 28 units: the title, its terminator, the week text
    OocWord* title_attrs;
    OocWord* week_block;
    cldr_note_list_req* list_request;
    cldr_note_list_resp* list_reply;
    std::uint8_t* cell_attrs;  // 43 bytes
    ucs2_char* day_texts;      // 85 units
    time_date today;
    time_date cursor;
    std::uint16_t key;
    std::uint8_t pending_digit;  // 255: none
    std::uint32_t action;
    time_date start_date;
    MonthViewStart start;
    MonthViewResult result;
    std::uint32_t now;  // seconds since 2002-01-01 00:00:00
    std::int32_t cursor_week;
    std::int32_t cursor_cell;
    std::int32_t first_week;
    ucs2_char* title;
    ucs2_char* week;
    std::uint16_t shown_year;
    std::uint16_t leading;
    std::uint16_t trailing;
    std::uint8_t time_changed;
    std::uint8_t first_day;
    std::uint8_t column;
    std::uint8_t shown_month;
    std::uint8_t cell_count;
    std::uint8_t style;  // 2, sent with command 163
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;
    std::uint8_t spare;
};

// Creates the month view with the object number (0: a free one) and the
// owner; null while one exists.
void* monthviewApplication_create(unsigned long object, void* owner);
extern const OocClass monthviewApplication_Class;
// The living instance, or null (tests).
monthviewApplication* monthview_current();

// ---- Dates ----

// The ISO 8601 week number of a date: weeks begin on Monday and week 1
// holds 4 January, so early January may belong to week 52 or 53 of the
// year before.
void date_iso_week_number(const time_date* date, std::uint8_t* week);

// Weeks counted from the base date of the first day of the week
// (1990-01-01 for Monday, 1989-12-31 for Sunday, 1989-12-30 for Saturday):
// a date's week and column (0 to 6) and back.
void monthview_week_of(const time_date* date, std::uint8_t first_day, std::int32_t* week, std::uint8_t* column);
time_date monthview_date_of(std::int32_t week, std::uint8_t column, std::uint8_t first_day);

// The week number the week text shows for the cursor date: the ISO week of
// the date moved forward one day (Sunday first) or two (Saturday first).
std::uint8_t monthview_week_number(const time_date* cursor, std::uint8_t first_day);

// The grid of a month: the date of cell 0, the cell count, the leading
// cells before 2002-01-01 and the trailing cells after 2101-12-31 (left out
// of the note list), and the attribute bytes of the 42 cells. `counts`
// (null: no day marked) holds one value per day from the first requested
// day; `today` gets the today mark.
struct MonthGrid {
    time_date first;
    std::uint8_t count;
    std::uint16_t leading;
    std::uint16_t trailing;
    std::uint8_t attrs[MONTHVIEW_CELLS];
    std::uint8_t days[MONTHVIEW_CELLS];  // day of the month of each cell
};
// The first and last cells' dates inside 2002-01-01 to 2101-12-31 and the
// leading and trailing cells (the grid's request range).
void monthview_grid_range(std::uint16_t year, std::uint8_t month, std::uint8_t first_day, MonthGrid* grid,
                          time_date* from, time_date* to);
void monthview_grid_build(std::uint16_t year, std::uint8_t month, std::uint8_t first_day, const time_date* today,
                          const std::uint16_t* counts, std::uint16_t count_length, MonthGrid* grid);

// Fills the 28-unit title buffer: the title and its terminator, then the
// week text and its terminator. What does not fit is cut: the week text
// first, then the title. `week` points at the week text in the buffer.
void monthview_titles_fill(ucs2_char* buffer, const ucs2_char* title, const ucs2_char* week_text, ucs2_char** week);
constexpr std::uint32_t MONTHVIEW_TITLES_UNITS = 28;
