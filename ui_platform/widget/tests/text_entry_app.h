// The text entry application of the running-UI tests: an application in the
// UI task that opens the editor panel with the attributes a test gives and
// keeps every notification the panel sends it. The keys come from the
// keyboard server of the dialog harness; the helpers here reach the editor,
// the input method and its timers in the UI task.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialog_harness.h"
#include "ooc.h"

namespace text_entry {

struct Note {
    std::uint16_t code;
    OocWord a, b;
};

// Opens the editor panel with these (short) attributes and waits until the
// input method of the first mode is shown (notifications 102 and 97).
void Open(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& attributes);
// Closes the panel and frees the application.
void Close();

// Notifications so far (in order), the codes alone, and forgetting them.
std::vector<Note> Notes();
std::vector<std::uint16_t> Codes();
void ClearNotes();
// Waits (bounded) until a notification with that code has come.
bool WaitForNote(std::uint16_t code);

// The mode the manager applied last (notification 102), 0 before.
OocWord LastMode();
// An event to the input mode manager, sent in the UI task.
void ToManager(std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0);

// A command to the open panel.
void Command(std::uint16_t code, OocWord a1 = 0, OocWord a2 = 0);

// What the editor holds, read in the UI task.
std::u16string Text();
// The editor's text, read on the UI task itself (inside InUi or a check).
std::u16string TextNow();
std::uint16_t Cursor();
// The current input method, the mode panel and one of its children (in the
// UI task only).
void* Method();
void* ModePanel();
void* ModeChild(std::uint16_t id);

// Runs `check` in the UI task until it holds, a tick of the phone's time
// between tries, up to a minute of it.
bool UntilInUi(const std::function<bool()>& check);

// A key pressed; released; pressed and released (each then settled).
void Press(std::uint16_t key);
void Release(std::uint16_t key);
void Tap(std::uint16_t key);
// Taps keys given as text: digits, '*' and '#' as themselves.
void Type(const char* keys);

// Restarts the mode panel's timer widget for 5 ms and waits until its
// expiry has been handled: until `handled` holds (run in the UI task), or,
// without it, until its framework timer no longer runs.
bool RunOut(std::uint16_t timer, const std::function<bool()>& handled = nullptr);
// The key time-out (or, with MT_TIMER_HASH, the hash window) run out and
// taken by the letter method: the command seen by its key handler (the
// multi-tap handler: its composition ended).
bool KeyTimeout(std::uint16_t timer = 9);
// The editor's length (UI task only).
std::size_t Length();

}  // namespace text_entry
