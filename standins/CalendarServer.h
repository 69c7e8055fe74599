// Stand-in for the calendar server (resource 0x13): it answers the
// date-format query 0x89 with 0x8A {tid, 0x8A, format byte, failed}, with
// the values a test sets (format 3, not failed, by default), and the
// date-format request 0x25 with the 4-byte 0x26 {tid, 0x26, date format,
// status}: bytes 2 and 3 of the request copied when it has them, else the
// format and status a test sets (0 and 0 by default: day-month-year with
// ".").
#pragma once

#include <cstdint>
#include <vector>

#include "cldr_msg.h"
#include "ucs2.h"

void calendar_server_standin_create(std::uint16_t object);
// The answer's format byte and its failure byte.
void calendar_standin_answer_set(std::uint8_t format, std::uint8_t failed);
// The answer 0x26 to a request 0x25 of two bytes.
void calendar_standin_date_format_set(std::uint8_t status, std::uint8_t format);
// Date-format requests 0x25 seen since the start.
unsigned calendar_standin_date_format_requests();
// Queries seen since the start.
unsigned calendar_standin_queries();
// Holds the answers back until calendar_standin_release (run in the
// server's task).
void calendar_standin_hold(bool hold);
void calendar_standin_release();

// ---- Calendar notes ----
//
// The new-note-id request 0x95 is answered by 0x96 (status, the note id a
// test sets) and the note write 0x65 by 0x66 (status, the note's id); both
// through the calendar messages' family, which also reads the written note;
// a write it cannot read is answered with status 4.

// ---- Test script for the note requests ----
struct CldrRecordedNote {
    CldrNote fields;                // its part pointers cleared
    std::vector<ucs2_char> subject; // subject_length units
};
// The answer to the next 0x95 (status, note id; 0 and 1 by default) and to
// the next 0x65 (status; 0 by default: answered with the note's id).
void calendar_standin_note_id_set(std::uint8_t status, std::uint32_t note_id);
void calendar_standin_note_write_set(std::uint8_t status);
// The classes asked with 0x95, and the notes written, since the start.
std::vector<std::uint8_t> calendar_standin_note_id_requests();
std::vector<CldrRecordedNote> calendar_standin_notes();
