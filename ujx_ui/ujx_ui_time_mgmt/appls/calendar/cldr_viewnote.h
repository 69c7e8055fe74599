// The note viewer (cldr_viewnoteApplication): one calendar or to-do note on
// a panel of its own, with the subject and the number or the age, the time
// or date lines and the alarm, repeat, priority and to-do state icons.
//
// Started for a day (NOTE_VIEW_DAY with a NoteViewDay) it lists the day's
// notes with the calendar server (resource 0x13), reads the one asked for
// and, where the day allows it, steps through them with previous and next,
// wrapping at both ends. Started with a note (NOTE_VIEW_NOTE with a
// NoteViewNote) it shows that note only; the note stays the caller's. A call
// note's number is dialled through Dial GSM Common. When the user leaves,
// the owner gets NOTE_VIEW_RESULT (a NoteViewResult, valid during the
// event) once, and NOTE_VIEW_ENDED when the instance has been freed.
//
// While it shows dates it keeps the fourth byte of the date-format setting
// at 1 and restores the byte it found when it ends.
//
// One instance at a time; in the UI task's start table under 0x9C, created
// on demand.
#pragma once

#include <cstdint>
#include <string>

#include "cldr_msg.h"
#include "note_panels.h"
#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "time_lib.h"
#include "ucs2.h"

struct PANEL_DEFINITION;

// ---- Events ----

constexpr std::uint16_t NOTE_VIEW_CLOCK_CHANGED = 0x8464;  // to itself: (the time indication 0x0F)
constexpr std::uint16_t NOTE_VIEW_DAY = 0x8590;            // (const NoteViewDay*)
constexpr std::uint16_t NOTE_VIEW_NOTE = 0x8591;           // (const NoteViewNote*)
constexpr std::uint16_t NOTE_VIEW_DAY_BLANK = 0x8592;      // taken and ignored
constexpr std::uint16_t NOTE_VIEW_RESULT = 0x8593;         // to the owner: (const NoteViewResult*)
constexpr std::uint16_t NOTE_VIEW_ENDED = 0x8594;          // to the owner, no argument
constexpr std::uint16_t NOTE_VIEW_TERMINATE = 0x8460;

// ---- Start records ----

// A day to view (44 bytes with 32-bit pointers): the note to show first
// (by id; its position in the day's list is looked up), the class, the
// day, the title, the flags, the list order and the second soft key's text
// (null: text 0xAD0).
struct NoteViewDay {
    std::uint32_t note_id;
    std::uint32_t spare4;
    std::uint8_t category;  // 0 calendar note, 1 to-do note
    std::uint8_t spare9;
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::uint16_t spare14;
    const ucs2_char* title;  // a text or a text id
    std::uint8_t flags;      // NOTE_VIEW_DAY_*
    std::uint8_t spare_flags[15];
    std::uint8_t order;      // the list order of the calendar server
    std::uint8_t spare_order[3];
    const ucs2_char* second_soft_key;
};
constexpr std::uint8_t NOTE_VIEW_DAY_SECOND_SOFT_KEY = 0x01;
constexpr std::uint8_t NOTE_VIEW_DAY_BROWSING = 0x08;

// One note to view (32 bytes with 32-bit pointers): the note in the read
// layout (the caller's, kept until the result), the title, the flags, the
// extra value and the soft key's text id (0: text 0xABA).
struct NoteViewNote {
    const CldrNoteRead* note;
    std::uint32_t spare4;
    const ucs2_char* title;
    std::uint8_t spare12;
    std::uint8_t flags;  // NOTE_VIEW_NOTE_*
    std::uint8_t spare14[10];
    std::uint32_t extra_value;
    std::uint32_t soft_key_text;
};
constexpr std::uint8_t NOTE_VIEW_NOTE_SECOND_SOFT_KEY = 0x01;  // with text 0xACF
constexpr std::uint8_t NOTE_VIEW_NOTE_EXTRA_VALUE = 0x04;

// ---- Result ----

struct NoteViewResult {
    std::uint32_t note_id;
    std::uint16_t position;  // in the day's list
    std::uint16_t type;
    std::uint32_t spare;
    std::uint32_t result;  // NOTE_VIEW_*
};
static_assert(sizeof(NoteViewResult) == 16);

constexpr std::uint32_t NOTE_VIEW_EDIT = 0;
constexpr std::uint32_t NOTE_VIEW_OPTIONS = 1;
constexpr std::uint32_t NOTE_VIEW_BACK = 2;
// Exit, and the failures: no valid time, an information note closed other
// than normally, a dial request without a number.
constexpr std::uint32_t NOTE_VIEW_EXIT = 3;
constexpr std::uint32_t NOTE_VIEW_BROWSE_FAILED = 4;  // a later note of the day could not be read
constexpr std::uint32_t NOTE_VIEW_DAY_FAILED = 5;     // the day's list or its first note could not be read

// ---- The panel ----

// Notifications of the two layouts.
enum : std::uint16_t {
    NOTE_VIEW_NTF_NOTE_ENDED = 65,  // the information note
    NOTE_VIEW_NTF_BACK = 0x90,
    NOTE_VIEW_NTF_CALL = 0x91,
    NOTE_VIEW_NTF_PREVIOUS = 0x92,
    NOTE_VIEW_NTF_NEXT = 0x93,
    NOTE_VIEW_NTF_OPTIONS = 0xA3,
    NOTE_VIEW_NTF_EXIT = 0xA4,
    NOTE_VIEW_NTF_EDIT = 0xA5,
};

// Commands (first value, second value).
enum : std::uint16_t {
    NOTE_VIEW_CMD_MAIN_TEXT = 0x94,         // (0, text)
    NOTE_VIEW_CMD_PRIORITY_ICON = 0x97,     // (0, icon)
    NOTE_VIEW_CMD_TITLE_ICON = 0x98,        // (0, icon)
    NOTE_VIEW_CMD_SECOND_KEY_FLAG = 0x99,   // (0, flag)
    NOTE_VIEW_CMD_PANEL_RECORD = 0x9A,      // (0, attribute list with the title)
    NOTE_VIEW_CMD_LINES = 0x9B,             // layout 1 (line 2, line 1); layout 2 (0, line 1)
    NOTE_VIEW_CMD_EXTRA_VALUE = 0x9C,       // (0, value)
    NOTE_VIEW_CMD_EXTRA_FLAG = 0x9D,        // (0, flag)
    NOTE_VIEW_CMD_SECOND_KEY_TEXT = 0x9F,   // (0, text)
    NOTE_VIEW_CMD_ALARM_ICON = 0xA0,        // (0, icon)
    NOTE_VIEW_CMD_STATE_ICON = 0xA1,        // (0, icon)
    NOTE_VIEW_CMD_SOFT_KEY_TEXT = 0xA2,     // (0, text)
};

// Layout 1: the title line, two lines of times or dates beside the icons,
// the main text below; layout 2: one line and more room for the main text.
// Keys: left and right previous and next, select edit, the left soft key
// options, the right soft key back, the send key call, the end key exit.
extern const PANEL_DEFINITION cldr_viewnote_panel_two_lines;
extern const PANEL_DEFINITION cldr_viewnote_panel_one_line;

// What the open panel holds (tests).
struct NoteViewPanelView {
    std::uint8_t layout;  // 1 or 2
    const ucs2_char* title;
    const ucs2_char* line1;
    const ucs2_char* line2;
    const ucs2_char* main_text;
    std::uint32_t alarm_icon, state_icon, priority_icon, title_icon;
    std::uint32_t extra_value;
    std::uint8_t extra_flag, second_key_flag;
    const ucs2_char* second_key_text;
    const ucs2_char* soft_key_text;
};
bool cldr_viewnote_panel_view(const void* panel, NoteViewPanelView* view);

// ---- Icons ----

constexpr std::uint32_t NOTE_VIEW_ICON_ALARM = 0x8000005B;
constexpr std::uint32_t NOTE_VIEW_ICON_REPEAT = 0x80000060;
constexpr std::uint32_t NOTE_VIEW_ICON_TEXT1 = 2;
constexpr std::uint32_t NOTE_VIEW_ICON_OVERDUE = 0x80000072;
constexpr std::uint32_t NOTE_VIEW_ICON_DONE = 0x80000073;
constexpr std::uint32_t NOTE_VIEW_ICON_PRIORITY_HIGH = 0x8000008F;  // priority 0x30
constexpr std::uint32_t NOTE_VIEW_ICON_PRIORITY_LOW = 0x80000090;   // priority 0x10
constexpr std::uint32_t NOTE_VIEW_ICON_PRIORITY_NORMAL = 0x80000091;
// The 7 x 7 picture of a note icon the viewer draws (one byte a row, bit 6
// the leftmost pixel), null for an icon it has no picture of.
const std::uint8_t* cldr_note_icon_rows(std::uint32_t icon);
// One line of `text` in `font` that fits in `width`, broken after the last
// blank that fits (or within a longer word) and at a line feed; returns its
// length, `*next` where the next line starts.
struct gdi_font_record;
int cldr_note_line_of(const gdi_font_record* font, const ucs2_char* text, int width, const ucs2_char** next);

// ---- The instance ----

// Wait kinds.
enum : std::uint8_t {
    NOTE_VIEW_WAIT_NOTHING = 0,
    NOTE_VIEW_WAIT_LAYOUT_1 = 1,
    NOTE_VIEW_WAIT_LAYOUT_2 = 2,
    NOTE_VIEW_WAIT_NOTE = 3,       // the information note's end
    NOTE_VIEW_WAIT_READ_AT = 4,
    NOTE_VIEW_WAIT_LIST = 5,
    NOTE_VIEW_WAIT_TIME = 6,
    NOTE_VIEW_WAIT_SHOWING = 7,
    NOTE_VIEW_WAIT_START = 8,
    NOTE_VIEW_WAIT_DIAL = 9,
    NOTE_VIEW_WAIT_DIAL_TIMER = 10,
};

// Timer purposes.
constexpr std::uint8_t NOTE_VIEW_TIMER_SHOW_1 = 1;
constexpr std::uint8_t NOTE_VIEW_TIMER_SHOW_2 = 2;
constexpr std::uint8_t NOTE_VIEW_TIMER_DIAL = 10;

// Units of the texts (without the terminator).
constexpr std::uint32_t NOTE_VIEW_LINE_UNITS = 25;
constexpr std::uint32_t NOTE_VIEW_MAIN_UNITS = 210;
constexpr std::uint32_t NOTE_VIEW_TITLE_UNITS = 25;
constexpr std::uint32_t NOTE_VIEW_NUMBER_UNITS = 48;

struct cldr_viewnoteApplication {
    PanelApp app;
    SM_StateStackN<4> stack;
    void* pending_descriptor;
    OocWord pending_argument;
    void* owner;
    const std::uint8_t* last_message;
    OocWord* panel_record;  // {4, title attribute, title, 0xC0060001}
    ucs2_char* line1;
    ucs2_char* line2;
    ucs2_char* main_text;
    ucs2_char* title_text;
    cldr_note_read_at_req* read_at_request;
    cldr_note_list_req* list_request;
    cldr_note_list_resp* list_reply;
    ucs2_char* number;
    time_date now_date;
    time_of_day now_time;
    std::uint8_t clock_format;
    std::uint8_t date_order;
    std::uint8_t date_separator;
    std::int8_t step;
    NoteViewDay day;
    NoteViewResult result;
    NoteViewNote view;
    std::uint32_t alarm_icon, priority_icon, state_icon, title_icon;
    CldrNoteRead* note;  // the viewer's own in day view, the caller's in note view
    const ucs2_char* title;
    std::uint32_t extra_value;
    const ucs2_char* soft_key_text;
    const ucs2_char* second_soft_key_text;
    std::uint16_t count;
    std::uint16_t position;
    std::uint8_t note_view;
    std::uint8_t pending;
    std::uint8_t has_extra;
    std::uint8_t has_second_soft_key;
    std::uint8_t two_lines;
    std::uint8_t browsing;
    std::uint8_t note_end[2];
    std::uint8_t dial_result;
    std::uint8_t saved_date_byte;
    std::uint8_t date_byte_set;  // the saved byte is to be written back
    std::uint32_t timer;
    std::uint8_t timer_purpose;
    std::uint8_t wait;
    std::uint8_t panel_state;
    std::uint8_t layout;       // of the open or opening panel: 0 none, 1, 2
    std::uint8_t panel_owner;  // the state the panel was requested for
    text_param note_block;  // the information note's text
};

// Creates the viewer with the object number (0: a free one) and the owner;
// nothing (null) while one exists.
void* cldr_viewnoteApplication_create(unsigned long object, void* owner);
// The start table's form: the viewer without an owner.
void cldr_viewnoteApplication_start(std::uint16_t object);
extern const OocClass cldr_viewnoteApplication_Class;
// The living instance, or null (tests).
cldr_viewnoteApplication* cldr_viewnote_current();

// The note's display (tests): the field flags of the note's type (of type
// 0x40 when the class is not 0), the main text, the icons, the lines and the
// layout, for `now`, with the clock format and date format given.
struct NoteViewDisplay {
    std::uint8_t flags[15];
    std::u16string main_text;
    std::u16string line1, line2;
    std::uint32_t alarm_icon, state_icon, priority_icon, title_icon;
    std::uint8_t layout;
    bool pending;
};
NoteViewDisplay cldr_viewnote_display(const CldrNoteRead& note, const time_date& now_date, const time_of_day& now_time,
                                      std::uint8_t clock_format, std::uint8_t date_order, std::uint8_t date_separator);
