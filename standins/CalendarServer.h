// Stand-in for the calendar server (resource 0x13): it answers the
// date-format query 0x89 with 0x8A {tid, 0x8A, format byte, failed}, with
// the values a test sets (format 3, not failed, by default), and the
// date-format request 0x25 with the 4-byte 0x26 {tid, 0x26, status, date
// format}: bytes 2 and 3 of the request copied when it has them, else the
// status and format a test sets (0 and 0 by default: day-month-year with
// ".").
#pragma once

#include <cstdint>
#include <vector>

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
// The new-note-id request 0x95 {tid, 0x95, note type} and its answer 0x96
// {tid, 0x96, status, note id (4 bytes, high byte first)}: status 0 ok, 2 or
// 3 memory or type full, others failure. The note write 0x65 carries a
// CldrNote (below) and is answered by 0x66 {tid, 0x66, status, note id}:
// status 0 ok, 2 or 3 full, 10 refused, others failure. Multi-byte values
// travel high byte first; the write's bytes are
//   tid, 0x65, status, note id (4), icon (4), type (2), start date (year 2,
//   month, day), end date (4), two bytes, text length (2), a 16-bit field
//   (2), the text's UCS-2 units (2 each).

constexpr std::uint8_t CLDR_NOTE_ID_REQ = 0x95;
constexpr std::uint8_t CLDR_NOTE_ID_RESP = 0x96;
constexpr std::uint8_t CLDR_NOTE_WRITE_REQ = 0x65;
constexpr std::uint8_t CLDR_NOTE_WRITE_RESP = 0x66;
constexpr std::uint32_t CLDR_NOTE_WRITE_HEADER = 27;
constexpr std::uint16_t CLDR_NOTE_TEXT_MAX = 1000;  // units a write may carry

struct CldrDate {
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
};

struct CldrNote {
    std::uint8_t transaction;
    std::uint8_t status;
    std::uint32_t note_id;
    std::uint32_t icon;
    std::uint16_t type;
    CldrDate start;
    CldrDate end;
    std::uint8_t field1;
    std::uint8_t field2;
    std::uint16_t text_length;  // characters
    std::uint16_t field3;
    ucs2_char* text;            // the note's (freed with it)
};

struct CldrNoteIdReq {
    std::uint8_t transaction;
    std::uint8_t message;
    std::uint8_t type;
};

// The answers 0x96 and 0x66 as read (12 bytes).
struct CldrNoteResp {
    std::uint8_t transaction;
    std::uint8_t message;
    std::uint8_t status;
    std::uint8_t reserved;
    std::uint32_t note_id;
    std::uint32_t reserved2;
};

// Packed KMF messages (null without memory).
std::uint8_t* cldr_kmf_note_id_req_pack(const CldrNoteIdReq* req);
std::uint8_t* cldr_kmf_note_write_req_pack(const CldrNote* note);
// False (and `out` cleared) when the answer is too short or of another kind.
bool cldr_kmf_note_id_resp_unpack(const std::uint8_t* payload, std::uint32_t length, CldrNoteResp* out);
bool cldr_kmf_note_write_resp_unpack(const std::uint8_t* payload, std::uint32_t length, CldrNoteResp* out);
// The write's bytes back into a note (its text a new block); false when the
// bytes do not hold a whole note of at most CLDR_NOTE_TEXT_MAX units.
bool cldr_kmf_note_write_req_unpack(const std::uint8_t* payload, std::uint32_t length, CldrNote* out);

void cldr_note_write_req_init(CldrNote* note);
// Frees the note's text and the note, and clears the pointer.
void cldr_note_write_req_free(CldrNote** note);
void cldr_note_write_resp_init(CldrNoteResp* resp);
void cldr_note_write_resp_free(CldrNoteResp** resp);

// The calendar's note types: icon, type and default name (a text id).
struct CldrNoteType {
    std::uint32_t icon;
    std::uint16_t type;
    std::uint16_t name;
};
constexpr unsigned CLDR_NOTE_TYPES = 5;
extern const CldrNoteType cldr_note_type_table[CLDR_NOTE_TYPES];
// The icon's index in the table, 255 when absent.
std::uint8_t cldr_icon_index_get(std::uint32_t icon);
// The note editor's default type (8) and icon.
void cldr_makenote_default_type_get(std::uint16_t* type, std::uint32_t* icon);

// ---- Test script for the note requests ----
struct CldrRecordedNote {
    CldrNote fields;                // its text pointer cleared
    std::vector<ucs2_char> text;    // text_length units
};
// The answer to the next 0x95 (status, note id; 0 and 1 by default) and to
// the next 0x65 (status; 0 by default: answered with the note's id).
void calendar_standin_note_id_set(std::uint8_t status, std::uint32_t note_id);
void calendar_standin_note_write_set(std::uint8_t status);
// The note types asked with 0x95, and the notes written, since the start.
std::vector<std::uint8_t> calendar_standin_note_id_requests();
std::vector<CldrRecordedNote> calendar_standin_notes();
