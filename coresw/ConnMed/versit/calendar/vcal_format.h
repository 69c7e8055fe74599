// The vCalendar 1.0 format: the template of a VCALENDAR object and how one
// VEVENT or VTODO entry becomes a VcalEntry (one calendar note), and how a
// VcalEntry is written back: dates, alarms, repetition, categories, status
// and priority. Entries are traced (monitor component 0x43).
#pragma once

#include <cstdint>

#include "ucs2.h"
#include "versit_buf.h"

constexpr std::uint32_t VCAL_TRACE = 0x430000;

struct VcalDateTime {
    std::uint8_t second;
    std::uint8_t minute;
    std::uint8_t hour;
    std::uint8_t day;
    std::uint8_t month;
    std::uint8_t spare;
    std::uint16_t year;  // 0: not set
};

// Entry kinds.
constexpr std::uint8_t VCAL_KIND_EVENT = 0;
constexpr std::uint8_t VCAL_KIND_TODO = 1;
// Alarm kinds.
constexpr std::uint32_t VCAL_ALARM_DISPLAY = 0;  // DALARM
constexpr std::uint32_t VCAL_ALARM_AUDIBLE = 1;  // AALARM
// Note types (the calendar server's bits).
constexpr std::uint16_t VCAL_TYPE_MEETING = 1;
constexpr std::uint16_t VCAL_TYPE_CALL = 2;
constexpr std::uint16_t VCAL_TYPE_BIRTHDAY = 4;
constexpr std::uint16_t VCAL_TYPE_MEMO = 8;
constexpr std::uint16_t VCAL_TYPE_REMINDER = 0x200;
// Priorities.
constexpr std::uint8_t VCAL_PRIORITY_HIGH = 0x30;
constexpr std::uint8_t VCAL_PRIORITY_NORMAL = 0x20;
constexpr std::uint8_t VCAL_PRIORITY_LOW = 0x10;
// Repeats.
constexpr std::int16_t VCAL_REPEAT_NONE = 0;
constexpr std::int16_t VCAL_REPEAT_DAILY = 24;
constexpr std::int16_t VCAL_REPEAT_WEEKLY = 168;
constexpr std::int16_t VCAL_REPEAT_TWO_WEEKS = 336;
constexpr std::int16_t VCAL_REPEAT_MONTHLY = -2;
constexpr std::int16_t VCAL_REPEAT_YEARLY = -1;
// Icons of the calendar server's table.
constexpr std::uint32_t VCAL_ICON_APPOINTMENT = 0x8000005E;
constexpr std::uint32_t VCAL_ICON_CALL = 0x8000005D;
constexpr std::uint32_t VCAL_ICON_BIRTHDAY = 0x8000005C;
constexpr std::uint32_t VCAL_ICON_REMINDER = 0x8000005F;
constexpr std::uint32_t VCAL_ICON_REMINDER_NOTE = 0x80000084;

constexpr std::uint32_t VCAL_TEXT_MAX = 160;      // characters of a subject or description
constexpr std::uint32_t VCAL_LOCATION_MAX = 48;
constexpr std::uint32_t VCAL_NUMBER_MAX = 48;     // characters of a call note's number
// vcal_write_entry needs this many bytes free.
constexpr std::uint32_t VCAL_WRITE_FREE_MIN = 1024;

// Results.
constexpr int VCAL_REFUSED = 3;      // vcal_template_to_entry: not usable
constexpr int VCAL_NO_ROOM = 4;      // vcal_write_entry
constexpr int VCAL_BAD_DATE = 6;     // vcal_datetime_parse, vcal_datetime_format

// One calendar note; owned by its caller.
struct VcalEntry {
    std::uint32_t reference;   // carried from a calendar read reply
    VcalDateTime alarm;        // year 0: no alarm
    VcalDateTime end;          // year 0: none
    VcalDateTime start;        // a to-do's due time
    std::uint32_t alarm_kind;  // VCAL_ALARM_*
    std::uint32_t icon;        // VCAL_ICON_*
    std::uint16_t note_type;   // VCAL_TYPE_*
    std::uint8_t kind;         // VCAL_KIND_*
    std::uint8_t extra;        // a note byte carried unchanged
    std::uint8_t status;       // to-do status 0 to 7
    std::uint8_t priority;     // VCAL_PRIORITY_*
    std::int16_t repeat;       // VCAL_REPEAT_*
    std::uint16_t birth_year;
    ucs2_char* text1;          // subject (SUMMARY)
    ucs2_char* text2;          // description (DESCRIPTION)
    ucs2_char* text3;          // location, or a call note's number
};

// The template's slots, by position in its property list.
enum VcalSlot : int {
    VCAL_IX_BEGIN_OBJECT, VCAL_IX_BEGIN_ENTRY, VCAL_IX_DTSTART, VCAL_IX_DTEND, VCAL_IX_DESCRIPTION,
    VCAL_IX_SUMMARY, VCAL_IX_ATTACH, VCAL_IX_LOCATION, VCAL_IX_DUE, VCAL_IX_COMPLETED, VCAL_IX_AALARM,
    VCAL_IX_DALARM, VCAL_IX_TZ, VCAL_IX_RRULE, VCAL_IX_STATUS, VCAL_IX_PRIORITY, VCAL_IX_CATEGORIES,
    VCAL_IX_EPOC_TYPE, VCAL_IX_VLT_CAT, VCAL_IX_END_ENTRY, VCAL_IX_END_OBJECT, VCAL_SLOTS
};
// Each slot's index in the template's property list (vcal_template_build).
extern std::uint16_t vcal_prop_index[VCAL_SLOTS];

// ---- Reading ----
// Adds the 21 slots to the template in `slot` and fills vcal_prop_index.
// The date slots (DTSTART, DTEND, DUE, AALARM, DALARM) keep 19 bytes, so
// that a UTC "Z" (and an alarm's empty fields after it) reaches the reader.
void vcal_template_build(int slot);
// After versit_parse gave VERSIT_PARSE_NESTED_DONE or VERSIT_PARSE_DONE:
// fills the zeroed entry. 0; VCAL_REFUSED for an entry that is not a VEVENT
// or VTODO or has no usable date.
int vcal_template_to_entry(int slot, VcalEntry* entry);
// A date or date-time text (at most 15 characters count); the UTC flag to
// *utc. 0; VCAL_BAD_DATE for an invalid date.
int vcal_datetime_parse(const char* text, VcalDateTime* dt, std::uint8_t* utc);
// "YYYYMMDDTHHMMSS" and a terminator into out (16 bytes); 0;
// VCAL_BAD_DATE and an empty text for year 0.
int vcal_datetime_format(const VcalDateTime* dt, char* out);
// Adds the time-zone offset (quarter hours) to the date-time.
void vcal_datetime_to_local(VcalDateTime* dt);
// The time-zone offset in quarter hours (signed); 0 at start.
void vcal_zone_set(std::int32_t quarter_hours);
std::int32_t vcal_zone_get();
// An RRULE value's repeat (VCAL_REPEAT_*); 0 for a rule the phone cannot
// keep.
std::int16_t vcal_rrule_parse(const char* value);
// The icon value of a name in the calendar server's table, 0 for none; a
// new text of a value's name, null for none.
std::uint32_t vcal_icon_by_name(const char* name);
char* vcal_icon_name(std::uint32_t value);

// A birthday text's leading year: after leading spaces, four digits giving
// 1000 to 2099 and followed by a space or the end of the text. Then the
// year to *year, the spaces and the digits removed in place (the space after
// them stays) and 1; else 0, nothing changed.
int vcal_birth_year_take(ucs2_char* text, std::uint16_t* year);
// A call text's leading number: after leading spaces the dialling
// characters (# * + 0-9 p w, a comma read as 'p'), at most
// VCAL_NUMBER_MAX, removed in place with the spaces before them and one
// space after them. A new text of the number to *number and 1; 0 and
// *number null when the text does not begin with one.
int vcal_call_number_take(ucs2_char* text, ucs2_char** number);

// ---- Writing ----
// "BEGIN:VCALENDAR" and "VERSION:1.0".
void vcal_write_header(VersitBuffer* buffer);
// One entry: 0; 1 for a null buffer or entry; VCAL_NO_ROOM with fewer than
// VCAL_WRITE_FREE_MIN bytes free (nothing written). Past the null check the
// entry's texts are freed.
int vcal_write_entry(VersitBuffer* buffer, VcalEntry* entry, int qp);
// "END:VCALENDAR".
void vcal_write_footer(VersitBuffer* buffer);

// Frees the three texts, the pointers null; vcal_entry_clear also clears
// the reference.
void vcal_entry_texts_free(VcalEntry* entry);
void vcal_entry_clear(VcalEntry* entry);
