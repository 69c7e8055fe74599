// The note editor (cldr_makenoteApplication): creates, edits, moves and
// copies calendar notes, and gives received notes an id or saves them. It
// has no screen of its own: it walks the user through the note's fields one
// dialog at a time (options lists, the date and time editors, the text
// editor, the phonebook fetch, information notes), saves the note with the
// calendar server (resource 0x13) and reports the outcome to its owner.
//
// Started by the calendar, the to-do list and vCalendar reception, one at a
// time. The owner creates it, sends CLDR_NOTE_EDIT_START with a
// CldrMakenoteStart (or CLDR_NOTE_EDIT_START_WITH_NOTE with a
// CldrMakenoteStartWithNote); the editor answers once with
// CLDR_NOTE_EDIT_RESULT carrying a CldrMakenoteReport (valid during the
// event; the owner copies it), ends itself and, once freed, sends
// CLDR_NOTE_EDIT_ENDED. CLDR_NOTE_EDIT_ABORT ends it at any point without a
// result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cldr_msg.h"

// ---- Events ----

constexpr std::uint16_t CLDR_NOTE_EDIT_ABORT = 0x8570;            // from the owner, no argument
constexpr std::uint16_t CLDR_NOTE_EDIT_START = 0x8571;            // (const CldrMakenoteStart*)
constexpr std::uint16_t CLDR_NOTE_EDIT_START_WITH_NOTE = 0x8572;  // (const CldrMakenoteStartWithNote*)
constexpr std::uint16_t CLDR_NOTE_EDIT_RESULT = 0x8573;           // to the owner: (const CldrMakenoteReport*)
constexpr std::uint16_t CLDR_NOTE_EDIT_ENDED = 0x8574;            // to the owner, no argument
constexpr std::uint16_t CLDR_NOTE_EDIT_TERMINATE = 0x8460;        // to itself

// ---- Modes ----

constexpr std::uint32_t CLDR_MAKENOTE_MOVE = 1;       // start record: the note with the id, same id
constexpr std::uint32_t CLDR_MAKENOTE_COPY = 2;       // start record: the note with the id, a new id
constexpr std::uint32_t CLDR_MAKENOTE_NEW = 3;        // start record: a new note on the date
constexpr std::uint32_t CLDR_MAKENOTE_EDIT = 4;       // start record: every field of the note
constexpr std::uint32_t CLDR_MAKENOTE_NEW_ID = 5;     // with note: a new id into the caller's note
constexpr std::uint32_t CLDR_MAKENOTE_RECEIVED = 6;   // with note: save the caller's note
constexpr std::uint32_t CLDR_MAKENOTE_ADD_DATE = 7;   // start record: an undated note gets a date

// The start record (copied by the editor).
struct CldrMakenoteStart {
    std::uint32_t mode;
    std::uint32_t note_id;
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
};
static_assert(sizeof(CldrMakenoteStart) == 12);

// The start with a caller's note (write layout; the caller owns it, the
// editor may write into it in modes 5 and 6).
struct CldrMakenoteStartWithNote {
    std::uint32_t mode;
    CldrNote* note;
};

// ---- Result ----

constexpr std::uint32_t CLDR_MAKENOTE_REFUSED = 0;    // start refused
constexpr std::uint32_t CLDR_MAKENOTE_SAVED = 1;      // saved (mode 5: id assigned)
constexpr std::uint32_t CLDR_MAKENOTE_CANCELLED = 2;  // the user went back out of the first step
constexpr std::uint32_t CLDR_MAKENOTE_BUSY = 3;       // id, check or write answered 2 or 3
constexpr std::uint32_t CLDR_MAKENOTE_FULL = 4;       // the write answered 10
constexpr std::uint32_t CLDR_MAKENOTE_FAILED = 5;     // check 1, read failed, write 1 or other
constexpr std::uint32_t CLDR_MAKENOTE_NO_FIELDS = 6;  // write 4, or no field table for the type
constexpr std::uint32_t CLDR_MAKENOTE_ABORTED = 7;    // exit key, odd dialog end, no valid time

// The report: note id, date and reserved word only with result 1 (else 0).
// The date: the start's default date (a read note's start date where that
// is not valid), a moved or copied note's start date (a birthday: the
// default year with its month and day), in mode 5 the caller's note's start
// date, in mode 6 0.
struct CldrMakenoteReport {
    std::uint32_t mode;  // the start record's, 0 after a start with note
    std::uint32_t note_id;
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::uint32_t result;
    std::uint32_t reserved;
};
static_assert(sizeof(CldrMakenoteReport) == 20);

// Creates the editor with the object number (0: a free one) and the owner;
// null (and nothing done) while one exists.
void* cldr_makenoteApplication_create(unsigned long object, void* owner);

// The editor's state stack: room for the mode, a walk's container and
// field, and the nested dialog states of an alarm entry.
constexpr std::size_t CLDR_MAKENOTE_STACK = 8;

struct cldr_makenoteApplication;
extern const struct OocClass cldr_makenoteApplication_Class;
// The living instance, or null (tests).
cldr_makenoteApplication* cldr_makenote_current();
// The state on top of its stack and the answer it waits for (tests).
std::uint16_t cldr_makenote_state(const cldr_makenoteApplication* e);
std::uint8_t cldr_makenote_wait(const cldr_makenoteApplication* e);
// The open options list, date/time or text editor, or null; the text id of
// the last information note; the working note (tests).
void* cldr_makenote_dialog(const cldr_makenoteApplication* e);
std::uint16_t cldr_makenote_note_text(const cldr_makenoteApplication* e);
const CldrNote* cldr_makenote_note(const cldr_makenoteApplication* e);
