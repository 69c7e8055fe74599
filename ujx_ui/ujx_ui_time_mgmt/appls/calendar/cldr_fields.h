// The note editor's field rules: which fields each note type asks for and
// in which order, the option lists the editor shows, how an entered date,
// time or alarm is checked and stored, how a new note starts, how a note is
// completed before it is written, and how the text editor and the
// phonebook fetch are prepared and their results taken.
//
// Every rule works on CldrEditorWork, the part of the editor's instance the
// rules read and write (the editor embeds it), and on its working note, a
// note in the write layout of request 0x65. No rule sends a message or
// opens a dialog; the editor does both with the records filled here.
//
// Times are compared as seconds since 2002-01-01 00:00:00; a note's unset
// year is 0xFFFF, its unset month, day, hour and minute 0xFF.
#pragma once

#include <cstdint>

#include "cldr_datetime.h"
#include "cldr_msg.h"
#include "edit_app.h"
#include "mfetch_deleg.h"
#include "multipart_deleg.h"
#include "opt_app.h"
#include "time_lib.h"
#include "ucs2.h"

// ---- Note types and their icons ----

constexpr std::uint16_t CLDR_TYPE_MEETING = 0x0001;
constexpr std::uint16_t CLDR_TYPE_CALL = 0x0002;
constexpr std::uint16_t CLDR_TYPE_BIRTHDAY = 0x0004;
constexpr std::uint16_t CLDR_TYPE_REMINDER = 0x0008;
constexpr std::uint16_t CLDR_TYPE_TODO = 0x0040;
constexpr std::uint16_t CLDR_TYPE_UNDATED = 0x0080;
constexpr std::uint16_t CLDR_TYPE_REMINDER_NOTE = 0x0200;
// Not a note type: the key of the add-date walk's field table.
constexpr std::uint16_t CLDR_TYPE_ADD_DATE = 0x0101;

constexpr std::uint32_t CLDR_ICON_MEETING = 0x8000005E;
constexpr std::uint32_t CLDR_ICON_REMINDER = 0x8000005F;

// The icon of a note type: the icon table's for its five types, the
// meeting's (the default type) for any other. Used by vCalendar reception.
std::uint32_t cldr_makenote_type_icon_get(std::uint16_t type);
// The reminder type (8) with its icon; either out may be null. Used by the
// copy to calendar.
void cldr_makenote_default_type_get(std::uint16_t* type, std::uint32_t* icon);
// The name text id of a note type (its default subject): the icon table's
// name, the meeting's for a type without an entry.
std::uint16_t cldr_fields_type_name_text(std::uint16_t type);

// ---- Type flags ----

enum CldrTypeFlag : unsigned {
    CLDR_FLAG_TIMED = 0,            // the alarm time counts back from the start time
    CLDR_FLAG_YEARLY = 1,           // repeats yearly when created
    CLDR_FLAG_LEAD_ZERO = 2,        // a new alarm lead is 0 (else 10 minutes)
    CLDR_FLAG_OPTION_ALL = 3,       // a new alarm option is all ones (else 0)
    CLDR_FLAG_NINE = 4,             // the default time is 09:00 (else 12:00)
    CLDR_FLAG_END_TIME_FOLLOWS = 5, // a move shifts the end time with the start
    CLDR_FLAG_END_DATE_FOLLOWS = 6, // a move shifts the end date with the start
};
bool cldr_type_flag(std::uint16_t type, unsigned flag);

// ---- Field tables ----

// Field kinds a lookup gives.
enum : std::uint8_t {
    CLDR_FIELD_END = 1,          // past the last field
    CLDR_FIELD_NO_TABLE = 2,     // the type has no table
    CLDR_FIELD_BEFORE = 6,       // before the first field (index 0)
    CLDR_FIELD_DAYS = 7,         // days before
    CLDR_FIELD_LEAD = 8,         // alarm lead
    CLDR_FIELD_ALARM = 9,        // alarm on or off
    CLDR_FIELD_DATE_TIME = 10,   // a date or a time
    CLDR_FIELD_NUMBER = 12,      // the number text from the phonebook or typed
    CLDR_FIELD_TEXT = 13,        // a text
};

// Sub-kinds: of date and time fields,
enum : std::uint32_t {
    CLDR_SUB_START_TIME = 2,
    CLDR_SUB_END_TIME = 3,
    CLDR_SUB_ALARM_TIME = 4,     // a reminder note's alarm time (its start time)
    CLDR_SUB_DAY_MONTH = 5,      // day and month without year
    CLDR_SUB_BIRTH_YEAR = 6,
    CLDR_SUB_START_DATE = 7,
    CLDR_SUB_END_DATE = 8,
};
// of text fields (0 the number text, any other the subject; 9 also sets
// the text editor's flag word) and of alarm fields (10 on or off, any
// other off or one of the two alarm options).
constexpr std::uint32_t CLDR_SUB_NUMBER_TEXT = 0;
constexpr std::uint32_t CLDR_SUB_FLAGGED_TEXT = 9;
constexpr std::uint32_t CLDR_SUB_ALARM_ON_OFF = 10;
// What every lookup starts from.
constexpr std::uint32_t CLDR_SUB_PLAIN = 1;

struct CldrFieldItem {
    std::uint32_t sub_kind;
    std::uint16_t title;       // text id, 0 none
    std::uint16_t prompt;      // text id, 0 none
    std::uint16_t max_length;  // characters of a text field
};

// The full field table (new and edited notes, and the add-date walk under
// CLDR_TYPE_ADD_DATE) and the move table (moved and copied notes), by type
// and index: the item filled, the kind returned. A null item is allowed.
std::uint8_t cldr_field_full_lookup(std::uint16_t type, std::uint16_t index, CldrFieldItem* item);
std::uint8_t cldr_field_move_lookup(std::uint16_t type, std::uint16_t index, CldrFieldItem* item);

// ---- Limits and values ----

constexpr std::uint16_t CLDR_SUBJECT_MAX = 160;
constexpr std::uint16_t CLDR_SUBJECT_MAX_CLASS2 = 3000;
constexpr std::uint16_t CLDR_TEXT1_MAX = 256;
constexpr std::uint16_t CLDR_NUMBER_MAX = 48;
constexpr std::uint32_t CLDR_NO_ALARM = 0xFFFFFFFFu;  // alarm lead of a note without alarm
constexpr std::uint32_t CLDR_OPTION_ALL = 0xFFFFFFFFu;
constexpr std::uint8_t CLDR_PRIORITY_HIGH = 0x30, CLDR_PRIORITY_NORMAL = 0x20, CLDR_PRIORITY_LOW = 0x10;
constexpr std::uint8_t CLDR_TODO_STATE_MAX = 7;

// Information notes a rule asks for (0: none, the value was taken).
constexpr std::uint16_t CLDR_TEXT_INVALID_DATE = 0x643;
constexpr std::uint16_t CLDR_TEXT_ALARM_PAST = 0x656;
constexpr std::uint16_t CLDR_TEXT_END_DATE_EARLY = 0x639;
constexpr std::uint16_t CLDR_TEXT_END_TIME_EARLY = 0x63B;

// ---- The editor's working state ----

struct CldrEditorWork {
    CldrNote* note;                  // the working note (write layout), not owned here
    std::uint32_t note_id;           // of the note handled, and the reserved word after it
    std::uint32_t reserved;
    std::uint32_t new_id;            // for a copy
    time_date default_date;          // from the start record
    time_date today;                 // from the time server (rule 11)
    std::uint32_t now;               // seconds, from the time server
    time_date edit_date;             // the date being edited (year 0xFFFF: none)
    time_of_day edit_time;           // the time being edited
    time_date alarm_date;            // a days-before field's alarm date
    time_date read_start_date;       // the start as read, for a move
    std::uint8_t read_start_hour, read_start_minute;
    std::int32_t days_before;        // -1: no alarm
    std::int32_t work_days;          // working days before
    std::int32_t work_minutes;       // minutes part of the lead (less the whole days)
    std::uint8_t days_index;         // the days-before list's index
    std::uint16_t field_index;
    CldrFieldItem item;              // the field being walked
    CldrFieldItem days_item;         // the days-before field's own item
    ucs2_char* edit_buffer;          // max_length + 1 units while the text editor runs
    ucs2_char* header_copy;          // the text editor's header: a copy of the subject
    OptListDelegStart options;
    multipart_date_req date_editor;
    multipart_time_req time_editor;
    EditDelegStart text_editor;
    MfetchStart fetch;
};

// Zeroes the state (the note pointer too).
void cldr_fields_work_init(CldrEditorWork* w);
// Frees the edit buffer and the header copy (the note stays).
void cldr_fields_work_clean(CldrEditorWork* w);

// ---- Option lists (OptListDelegStart filled in w->options) ----

// The note type list: the icon table's five types with their icons;
// preselected the working note's icon, else the first.
void cldr_fields_type_list(CldrEditorWork* w);

// ---- The rules, in the editor's order ----

// 1. A new note of the icon table entry (0 to 4) chosen in the type list:
// the working note's fields and texts start over. False for an entry out
// of range (the note untouched).
bool cldr_fields_new_note(CldrEditorWork* w, unsigned entry);
// 2. An undated note (type 0x80) becomes a meeting without date or alarm.
void cldr_fields_undated_to_dated(CldrEditorWork* w);
// 3. After a read: a default date that is not valid takes the note's start
// date; for a move or copy the start as read is kept for rule 12.
void cldr_fields_after_read(CldrEditorWork* w, bool move_or_copy);

// 4.1 The days-before list; false when the note has no alarm (the field is
// skipped). Keeps the field's item for 4.4.
bool cldr_fields_days_list(CldrEditorWork* w);
// 4.2 The days-before choice: true when the item "other date" was chosen
// and the alarm date is to be entered (w->edit_date prepared), false when
// a fixed number of days was taken and the alarm time comes next.
bool cldr_fields_days_choice(CldrEditorWork* w, std::uint8_t index);
// 4.3 The alarm date entered: 0 taken (working days set), else the text of
// the note to show.
std::uint16_t cldr_fields_alarm_date_check(CldrEditorWork* w, const time_date* entered);
// 4.4 Back from the alarm time editor to the days-before field: after an
// alarm date that date is prepared again; the field keeps its own item.
void cldr_fields_alarm_time_back(CldrEditorWork* w, bool after_alarm_date);

// 5. The default alarm time into w->edit_time, and the time editor's
// title 0x979; the time editor record is built.
void cldr_fields_default_alarm_time(CldrEditorWork* w);
// 6. The alarm time entered, checked against w->now: true with the note's
// lead and days before set, false for an alarm at or before now or after
// the start of a note that may not move (text 0x656).
bool cldr_fields_alarm_time_check(CldrEditorWork* w, const time_of_day* entered);

// 7.1 The alarm lead list; false when the note has no alarm (skipped).
bool cldr_fields_lead_list(CldrEditorWork* w);
// 7.2 The lead choice: true for "other" (the working days take the days
// before and the alarm time is asked next), false when the lead was set.
bool cldr_fields_lead_choice(CldrEditorWork* w, std::uint8_t index);
// 7.3 The lead against now: false (text 0x656) for a meeting or call that
// does not repeat whose alarm falls at or before now.
bool cldr_fields_lead_check(const CldrEditorWork* w);

// 8.1 The alarm list, with the working days and minutes from the lead.
void cldr_fields_alarm_list(CldrEditorWork* w);
// 8.2 The alarm choice.
void cldr_fields_alarm_choice(CldrEditorWork* w, std::uint8_t index);

// 9. A date or time field. The value before the dialog:
enum CldrValueDialog : std::uint8_t {
    CLDR_VALUE_NONE = 0,     // no value rule: the editor ends
    CLDR_VALUE_DATE = 1,     // w->edit_date and w->date_editor prepared
    CLDR_VALUE_TIME = 2,     // w->edit_time and w->time_editor prepared
    CLDR_VALUE_SKIPPED = 3,  // an alarm time without alarm: start 09:00, walk on
};
CldrValueDialog cldr_fields_value_prepare(CldrEditorWork* w);
// Whether the date entry first needs today's date (a note of another class
// than 0 whose date has no year); the editor then reads the time.
bool cldr_fields_date_needs_today(const CldrEditorWork* w);
// The date editor's record from the item and w->edit_date (today's date
// for a yearless date of a note of another class than 0).
void cldr_fields_date_editor_build(CldrEditorWork* w);
// The time editor's record from the item and w->edit_time.
void cldr_fields_time_editor_build(CldrEditorWork* w);
// Storing an entered date or time: 0 taken, else the text of the note.
std::uint16_t cldr_fields_date_store(CldrEditorWork* w, const time_date* entered);
std::uint16_t cldr_fields_time_store(CldrEditorWork* w, const time_of_day* entered);
// After an alarm time (sub-kind 4) was stored, against w->now: false
// (text 0x656) for a note that does not repeat whose alarm is not ahead.
bool cldr_fields_reminder_time_check(const CldrEditorWork* w);

// 10. A received note before saving: true for a meeting without a valid
// start date, which takes today's date and the start date field's item;
// the editor shows 0x643 and the date entry.
bool cldr_fields_received_needs_date(CldrEditorWork* w);
// 11. The time server's date-and-time reply: true with w->today and w->now
// set when it carries a valid date and time.
bool cldr_fields_today_take(CldrEditorWork* w, const std::uint8_t* reply);
// 12. At the end of a move or copy walk: the end shifted with the start,
// the copy's new id, the report date in w->default_date.
void cldr_fields_move_adjust(CldrEditorWork* w, bool copy);
// 13. The editor's own note before it is written.
void cldr_fields_save_own(CldrEditorWork* w);
// 14. A received note before it is written (the caller's note).
void cldr_fields_save_received(CldrNote* note);

// The text editor's record for the field (number or text), with a fresh
// edit buffer holding the field's text and the header copy; false without
// memory (nothing kept).
bool cldr_fields_text_editor_prepare(CldrEditorWork* w, bool number_field);
// 15. The text editor closed with the close code: the buffer into the
// note's field when accepted; the buffer and the header are freed.
void cldr_fields_text_take(CldrEditorWork* w, bool number_field, std::uint8_t close_code);
// Whether the text editor's close code accepts the text: both accept keys
// (2, 3), and for a text field also 0, the code the editor's option 0 leaves.
bool cldr_fields_text_accepted(bool number_field, std::uint8_t close_code);

// The phonebook fetch record for the field.
void cldr_fields_fetch_build(CldrEditorWork* w, bool number_field);
// 16. The fetch result (freed here with its contact data).
enum CldrFetchOutcome : std::uint8_t { CLDR_FETCH_TAKEN = 0, CLDR_FETCH_CANCELLED = 1, CLDR_FETCH_FAILED = 2 };
CldrFetchOutcome cldr_fields_fetch_take(CldrEditorWork* w, bool number_field, MfetchResult* result);
