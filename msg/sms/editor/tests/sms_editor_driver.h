// For the tests of applications that start the SMS editor: the running
// editor, the text it writes, and the user's endings given as its text
// editor reports them (Back, the End key, a send). Each runs in the UI task;
// the editor's result reaches its owner inside the call.
#pragma once

#include <string>

namespace sms_editor_driver {

// The running editor (null when none).
void* Open();
// The text being written: the editor's text buffer.
std::u16string Text();
// The text editor closes with Back (result 0x8887 for the plain starts) or
// the End key (0x8888); false when no editor is editing.
bool Back();
bool Exit();
// The text is sent from the text editor: the set read is answered as
// failed (the send goes on without the check) and the real sender starts;
// false when no editor is editing or the sender did not start. The sender
// then runs as it does for the user (it asks a missing recipient and
// centre number, sends through the SMS server and shows its note); the
// editor's result reaches its owner when the sender answers.
bool Sent();
// For a phone without the SMS server: Sent, then the sender is cut off
// from the editor (it forgets its owner, as when the owner ends; it is
// left waiting for the server) and "sent" is answered in its place.
bool SentHere();

}  // namespace sms_editor_driver
