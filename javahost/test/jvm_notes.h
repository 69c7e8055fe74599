// The note service's panel on the booted phone, for the tests that hold a
// note on the display or run its time out from inside the phone.
#pragma once

#include <functional>

struct TimerWidget;

namespace jvm_notes {

// The timer of the note service's panel (child 2), or null when no note is
// shown (UI task).
TimerWidget* NoteTimer();

// The note that shows held: its time-out stopped, so that it stays until
// Release starts it again or RunOut ends it; false when no note with a
// running timer came within `wait_ms`. With `shown`, only once it holds too
// (called in the UI task).
bool Hold(int wait_ms, const std::function<bool()>& shown = nullptr);
void Release(int wait_ms);
// The shown note's time run out from inside the phone (its timer started
// again for a few milliseconds); false without a note.
bool RunOut(int wait_ms);

}  // namespace jvm_notes
