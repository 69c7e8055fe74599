// java_waitnote_delegApplication: the Java applications' wait note. It
// shows a text and an optional back soft key until its owner ends it or the
// user presses End (or Back, when a back text was given).
//
// The owner creates it (null while another wait note exists), sends
// JAVA_WAIT_NOTE_START (0x7026) with a pointer to a JavaWaitNoteRequest (the
// owner's; the note copies it) and hears one JAVA_WAIT_NOTE_REPORT (0x7027)
// with a pointer to the 32-bit exit reason, sent after the panel has been
// released. JAVA_WAIT_NOTE_END (0x7025) ends a showing note with reason 3
// after one tick (never during the call).
#pragma once

#include <cstdint>

#include "java_deleg.h"
#include "ooc.h"
#include "ucs2.h"

// The wait-note request: texts are UI text ids or UCS-2 strings.
struct JavaWaitNoteRequest {
    const ucs2_char* text;  // the note's text
    const ucs2_char* back;  // the back soft key's text; null: no back key
};

// Exit reasons reported with JAVA_WAIT_NOTE_REPORT.
constexpr std::uint32_t JAVA_WAIT_NOTE_BACK = 1;
constexpr std::uint32_t JAVA_WAIT_NOTE_END_KEY = 2;
constexpr std::uint32_t JAVA_WAIT_NOTE_BY_OWNER = 3;

// Panel commands and notifications of the wait-note panel.
enum : std::uint16_t {
    JWN_CMD_SETUP = 0x130,
    JWN_CMD_TEXT = 0x11A,
    JWN_CMD_BACK = 0x101,
    PNL_LIB_MSG_END = 0xF4,
    PNL_LIB_MSG_BACK = 0xFE,
};

// States of the wait note's machine.
enum : std::uint8_t {
    JWN_STATE_EXIT = 0,
    JWN_STATE_SEPARATOR = 1,
    JWN_STATE_IDLE = 2,
    JWN_STATE_SHOWING = 3,
};

extern const OocClass java_waitnote_delegApplication_Class;

// A new wait note for `owner`, registered with the start value; null while
// a wait note exists or without memory.
void* java_waitnote_delegApplication_Create(std::uint16_t start, void* owner);

// Child widget ids and the panel of the wait note.
enum : std::uint16_t { JWN_CHILD_TEXT = 6, JWN_CHILD_BACK = 7 };
struct PANEL_DEFINITION;
extern const PANEL_DEFINITION java_wait_note_panel;

// ---- Views for tests (the UI task's) ----
std::uint8_t java_waitnote_state(const void* note);
// Whether a wait note exists.
bool java_waitnote_exists();
