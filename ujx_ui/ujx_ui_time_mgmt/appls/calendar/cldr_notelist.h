// The note list (cldr_notelistApplication): a list of calendar notes from
// which the user picks one. For class 0 it lists the notes of one day and
// lets the user step to the next or the previous day or jump to today; for
// another class (the to-do list uses class 1) it lists every note of the
// class and marks the done and the overdue ones.
//
// Created on demand (start id 0x9B) by the calendar and the to-do list, one
// at a time. The owner sends 0x8580 with a NoteListStart; the list answers
// 0x8581 with a NoteListResult (valid during the event), ends itself and,
// once freed, sends 0x8582.
//
// It asks the time server (resource 0x19) for now, the calendar server
// (resource 0x13) for the list and then for each note by its position as
// the list panel asks for them, and hands each note to the panel as an
// item with its column records.
#pragma once

#include <cstdint>

#include "cldr_msg.h"
#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "time_lib.h"
#include "ucs2.h"

struct PANEL_DEFINITION;

// ---- Events ----

constexpr std::uint16_t NOTELIST_START = 0x8580;         // (const NoteListStart*)
constexpr std::uint16_t NOTELIST_RESULT = 0x8581;        // to the owner: (const NoteListResult*)
constexpr std::uint16_t NOTELIST_ENDED = 0x8582;         // to the owner, no argument
constexpr std::uint16_t NOTELIST_TIME_CHANGED = 0x8464;  // the time indication, sent to itself
constexpr std::uint16_t NOTELIST_TERMINATE = 0x8460;

constexpr std::uint16_t NOTELIST_START_ID = 0x9B;

// The start record (12 bytes).
struct NoteListStart {
    std::uint32_t note_id;   // the note to focus; 0 none
    std::uint16_t position;  // the position to focus
    std::uint16_t year;      // the day shown (class 0)
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t order;      // sort order
    std::uint8_t category;   // class: 0 calendar notes, 1 to-do notes
};
static_assert(sizeof(NoteListStart) == 12);

// How the list was left.
constexpr std::uint32_t NOTELIST_SELECTED = 1;  // the note picked (note id 0: a new one)
constexpr std::uint32_t NOTELIST_OPTIONS = 2;
constexpr std::uint32_t NOTELIST_BACK = 3;
constexpr std::uint32_t NOTELIST_EXIT = 4;      // also a failure
constexpr std::uint32_t NOTELIST_RESTART = 5;   // inside: the list starts again

// The result record (24 bytes): the way the list was left, the item at the
// selected position and the day shown.
struct NoteListResult {
    std::uint32_t code;
    std::uint32_t note_id;
    std::uint16_t type;
    std::uint16_t position;
    std::uint8_t flag;
    std::uint8_t spare13;
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::uint16_t spare18;
    std::uint32_t spare20;
};
static_assert(sizeof(NoteListResult) == 24);

// ---- States ----

enum : std::uint8_t {
    NOTELIST_ST_NONE = 0,     // constructed or ended
    NOTELIST_ST_TIME = 1,     // waiting for the time
    NOTELIST_ST_LISTING = 2,  // waiting for the list
    NOTELIST_ST_READING = 3,  // reading a note
    NOTELIST_ST_SHOWN = 4,    // the list shown
    NOTELIST_ST_CLOSING = 5,  // the list closing
    NOTELIST_ST_READY = 6,    // waiting for the start
};

// ---- The list panel ----

// Commands to the panel.
enum : std::uint16_t {
    NOTELIST_CMD_MARKS = 153,      // the marks column of a to-do list
    NOTELIST_CMD_EMPTY = 155,      // no notes
    NOTELIST_CMD_ITEM = 156,       // (0, const NoteListItem*)
    NOTELIST_CMD_COLUMN = 157,     // (0, const NoteListColumn*)
    NOTELIST_CMD_RANGE = 158,      // (the last position, the focus position)
    NOTELIST_CMD_HEADER = 159,     // (0, const NoteListHeader*)
    NOTELIST_CMD_COUNT = 160,      // (0, the number of positions)
    NOTELIST_CMD_FOCUS = 161,      // (0, the focus position + 1)
    NOTELIST_CMD_TITLE = 162,      // (0, the title attribute list)
    NOTELIST_CMD_VALUE = 163,      // (0, 0)
};

// Notifications of the panel.
enum : std::uint16_t {
    NOTELIST_NTF_BACK = 149,       // key event 0xF004
    NOTELIST_NTF_OPTIONS = 150,    // key event 0xF003
    NOTELIST_NTF_NEXT_DAY = 151,   // key event 0xF00E
    NOTELIST_NTF_PREV_DAY = 152,   // key event 0xF00D
    NOTELIST_NTF_TODAY = 165,
    NOTELIST_NTF_SELECT = 166,
    NOTELIST_NTF_EXIT = 294,       // key events 0xF006 and 0xE802
    NOTELIST_NTF_WANT = 167,       // (the first position, the count)
    NOTELIST_NTF_MOVED = 168,      // (the selected position)
    NOTELIST_NTF_COLUMN_BACK = 169,  // (the position, the column record)
    NOTELIST_NTF_ITEM_BACK = 170,    // (the item)
};

constexpr std::uint32_t NOTELIST_TEXT_UNITS = 218;  // of which 217 used
constexpr std::uint32_t NOTELIST_TEXT_MAX = 217;

// One note as an item of the panel (884 bytes); the panel holds it until it
// gives it back.
struct NoteListItem {
    ucs2_char text[NOTELIST_TEXT_UNITS];
    ucs2_char date_text[NOTELIST_TEXT_UNITS];
    std::uint32_t note_id;
    std::uint16_t position;
    std::uint16_t type;
    std::uint8_t flag;
};
static_assert(sizeof(NoteListItem) == 884);

// A column record of an item (command 157). Its values are texts and
// icons: pointer-sized.
struct NoteListColumn {
    std::uint16_t code;   // 145 the texts, 144 the icons, 148 the done row
    std::uint16_t kind;   // 0x7DCB
    OocWord first;
    OocWord second;
    OocWord zero;
};
constexpr std::uint16_t NOTELIST_COLUMN_TEXTS = 145;
constexpr std::uint16_t NOTELIST_COLUMN_ICONS = 144;
constexpr std::uint16_t NOTELIST_COLUMN_DONE = 148;

// Icons of the second column.
constexpr std::uint32_t NOTELIST_ICON_OVERDUE = 0x80000072;
constexpr std::uint32_t NOTELIST_ICON_DONE = 0x80000073;
constexpr std::uint32_t NOTELIST_ICON_PRIORITY_HIGH = 0x8000008F;    // priority 0x30
constexpr std::uint32_t NOTELIST_ICON_PRIORITY_LOW = 0x80000090;     // priority 0x10
constexpr std::uint32_t NOTELIST_ICON_PRIORITY_NORMAL = 0x80000091;

// The header definitions (command 159): what the panel shows around the
// rows: the text of a list without notes, the soft keys' texts and whether
// a row shows the date or time text above the item text.
struct NoteListHeader {
    std::uint16_t empty_text;  // 0 for a list with notes
    std::uint16_t left_key;
    std::uint16_t right_key;
    std::uint8_t two_lines;
    std::uint8_t spare;
};
extern const NoteListHeader notelist_header_day_empty;
extern const NoteListHeader notelist_header_day;
extern const NoteListHeader notelist_header_all_empty;
extern const NoteListHeader notelist_header_all_style6;
extern const NoteListHeader notelist_header_all_style3;

// Text ids of the list's own texts.
constexpr std::uint16_t NOTELIST_TEXT_NO_NOTES = 2201;
constexpr std::uint16_t NOTELIST_TEXT_NO_TODOS = 2202;
constexpr std::uint16_t NOTELIST_TEXT_SEPARATOR = 2204;
constexpr std::uint16_t NOTELIST_TEXT_OPTIONS = 2866;
constexpr std::uint16_t NOTELIST_TEXT_BACK = 2731;

// The list panel: the title line, the rows (an icon column and a text
// column), the soft keys.
extern const PANEL_DEFINITION notelist_panel;

// Rows the panel shows at a time.
constexpr unsigned NOTELIST_PAGE_ROWS = 3;

// What the open panel holds (tests): false without the panel.
struct NoteListPanelRow {
    std::uint32_t note_id;
    std::uint16_t position;
    OocWord icon;
    OocWord mark;
    bool done_row;
    const ucs2_char* text;
    const ucs2_char* date_text;
};
struct NoteListPanelView {
    const NoteListHeader* header;
    const ucs2_char* title;
    std::uint32_t count;
    std::uint32_t focus;
    std::uint32_t last;
    bool empty;  // command 155
    bool marks;  // command 153
    unsigned rows;
    NoteListPanelRow row[NOTELIST_PAGE_ROWS];
};
bool notelist_panel_view(const void* panel, NoteListPanelView* view);

// ---- The instance ----

constexpr unsigned NOTELIST_COLUMNS = 3;
// Items a panel may hold at once (a page and the one being replaced).
constexpr unsigned NOTELIST_ITEMS_OUT = 2 * NOTELIST_PAGE_ROWS + 2;

struct cldr_notelistApplication {
    PanelApp app;
    SM_StateStackN<4> stack;
    void* pending_descriptor;
    OocWord pending_argument;
    void* owner;
    const std::uint8_t* time_indication;
    cldr_note_list_req* list_request;
    cldr_note_list_resp* list_reply;
    CldrNoteRead* note;
    OocWord* title_attrs;  // count 4, 0x3004 with the title, 0xC006 = 1
    cldr_note_read_at_req* read_request;
    std::uint16_t clock_format;
    std::uint8_t date_order;
    std::uint8_t date_separator;
    time_date now_date;
    time_of_day now_time;
    NoteListStart start;
    std::uint16_t list_style;  // 6 for sort orders 1 and 2, else 3
    time_date due_date;        // the earliest coming due time; year 0xFFFF none
    time_of_day due_time;
    std::uint16_t rebrowse;
    NoteListResult result;
    ucs2_char* title;  // 15 units
    std::uint32_t count;
    const NoteListHeader* header;
    std::uint32_t focus;
    std::uint32_t value163;
    std::uint32_t selected;
    std::uint32_t items_out;
    NoteListColumn* columns[NOTELIST_COLUMNS];
    NoteListItem* item;
    std::uint16_t second_first;
    std::uint16_t reads_left;
    std::uint16_t position;  // the position being read
    std::uint16_t second_count;
    std::uint16_t columns_alive;
    NoteListItem* handed[NOTELIST_ITEMS_OUT];  // the items the panel holds
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;
    std::uint8_t saved_date_byte;
    std::uint8_t date_byte_set;  // the date byte is ours to restore
};

// Creates the note list with the object number (0: a free one) and the
// owner; null while one exists.
void* cldr_notelistApplication_create(unsigned long object, void* owner);
extern const OocClass cldr_notelistApplication_Class;
// The living instance, or null (tests).
cldr_notelistApplication* notelist_current();

// ---- The item of a note ----

// Fills the item's texts from a read note (status 0) by its type's field
// flags (the to-do flags for a class other than 0), the list style and the
// date and time formats; false when the note yields no item.
bool notelist_item_fill(const CldrNoteRead* note, std::uint8_t category, std::uint16_t list_style,
                        std::uint8_t clock_format, std::uint8_t date_order, std::uint8_t date_separator,
                        NoteListItem* item);
// The icon of a note's first column and the mark of its second for the
// moment now: 0 for none.
void notelist_icons(const CldrNoteRead* note, std::uint8_t category, const time_date* now_date,
                    const time_of_day* now_time, OocWord* icon, OocWord* mark);
