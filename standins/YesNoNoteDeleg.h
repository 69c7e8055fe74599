// Stand-in for the yes/no dialog and the note delegate of the common
// dialogs (the real ones come later). Each is created for an owner and
// freed by the owner's 0x8460.
// - The yes/no dialog: 0x7000 (one-byte answer buffer, question text id or
//   string) opens it; the owner gets 0x7001 with the answer byte, which is
//   also written to the buffer (2 yes, 1 no).
// - The note delegate: 0x700C (note record) shows the note; the owner gets
//   0x700E when it is closed.
// Both answer at once as the test scripted, or wait for the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t YESNO_DELEG_OPEN = 0x7000;
constexpr std::uint16_t YESNO_DELEG_ANSWER = 0x7001;
constexpr std::uint8_t YESNO_ANSWER_NO = 1;
constexpr std::uint8_t YESNO_ANSWER_YES = 2;
constexpr std::uint16_t NOTE_DELEG_SHOW = 0x700C;
constexpr std::uint16_t NOTE_DELEG_CLOSED = 0x700E;
constexpr std::uint16_t YESNO_NOTE_TERMINATE = 0x8460;

// The note record of 0x700C: a title, a text and a second text (text ids
// or strings, the sender's), the note kind and its time-out in seconds (0
// none).
struct NoteDelegRecord {
    const ucs2_char* title;
    const ucs2_char* text;
    const ucs2_char* detail;
    std::uint32_t kind;
    std::uint32_t timeout;
};

void* YesNoDeleg_Create(void* owner);
void* NoteDeleg_Create(void* owner);

// ---- Test view (the UI task's) ----
struct YesNoNoteSeen {
    unsigned questions = 0, notes = 0, alive = 0;
    std::u16string question;             // "#n" for a text id
    std::u16string noteTitle, noteText, noteDetail;  // the same
};
YesNoNoteSeen yesno_note_standin_seen();
// 0 holds the answer (the default); else the yes/no dialog answers it at
// once. `closeNotes` closes every note at once.
void yesno_note_standin_script(std::uint8_t answer, bool closeNotes);
// Answers the open yes/no dialog / closes the open note; false when none.
bool yesno_standin_answer(std::uint8_t answer);
bool note_standin_close();
void yesno_note_standin_reset();
