// The viewers on a running UI task with the panel server (the common
// dialogs' harness): the versit and confirmation query stand-ins,
// the tests' phonebook, a recorder in the place of the browser application (0x56).
// The test body runs in the driving task; InUi runs in the UI task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "ooc.h"
#include "opt_app.h"
#include "ucs2.h"

namespace viewer_test {

// Events the browser application was sent.
std::vector<std::uint16_t> BrowserEvents();

// The stand-ins reset, the recorder and the servers registered, both
// viewers made anew.
void Start();

std::u16string Str(const ucs2_char* s);
// A text reference as the lists hold it: the English text of a text id, or
// the string.
std::u16string Ref(const ucs2_char* s);
std::u16string Text(std::uint16_t id);
std::vector<std::u16string> Items(const OptListDelegStart* r);

// The text ids of the notes asked for so far, in order, and forgetting them.
std::vector<std::uint16_t> NoteTexts();
void ClearNotes();

// Waits until the options list whose dialog `*slot` names is on screen;
// its request as the dialog holds it (null when none came).
const OptListDelegStart* ListShown(void* const* slot);
// Waits until no dialog lives.
bool DialogsGone();

}  // namespace viewer_test
