// The phone-side checks' road to the host's side of a booted-phone test
// (the Java class HostProbe, through JNI on the calling thread): pages and
// decks opened as the host opens them, the phone's keys pressed as the user
// presses them, the WML context's variables and the history's entries as
// the host hears them, and the display against golden pictures.
#pragma once

#include <sstream>
#include <string>

namespace host_probe {

// The phone's keys by the host's key numbers.
constexpr int kKeyHash = 11, kKeyStar = 12, kKeySend = 14, kKeyEnd = 15, kKeyUp = 23, kKeyDown = 24, kKeyLeftSoft = 25, kKeyRightSoft = 26,
              kKeyLeft = 27, kKeyRight = 28, kKeySelect = 29;
// The digit keys: 1 to 9 and 10 the digits 1 to 9 and 0.
constexpr int KeyDigit(int digit) { return digit == 0 ? 10 : digit; }

// Becomes the WML context and the history listener; false (with the reason
// in `problems`) when the host's side is missing.
bool Listen(std::ostringstream& problems);
// After Listen: the content listener too, heard as "sent URL" and
// "received STATUS TYPE BODY".
bool ListenContent(std::ostringstream& problems);
// How many listener calls the host heard so far: a mark for Heard.
int Mark();
// Whether the host hears `what` ("name=value", "cleared", "pushed URL",
// "back", "trimmed", "history cleared")
// after `mark` within `waitMs`.
bool Heard(std::ostringstream& problems, int mark, const std::string& what, int waitMs);
// The calls heard after `mark`, joined by " | ".
std::string HeardSince(int mark);
// Opens `url` in the phone's browser as the host does.
void Load(std::ostringstream& problems, const std::string& url);
// Opens `url` and waits for its history entry; false (with what was heard
// in `problems`) when none came within `waitMs`.
bool Open(std::ostringstream& problems, const std::string& url, int waitMs);
// A press and release of the key with the host's number `key`.
void Press(int key);
// The key pressed (`down`) or released alone: between the two it is held,
// and the phone's own timers tell a long press.
void Key(int key, bool down);
// Whether the display comes to show the golden picture `dir`/`name` (a
// mismatch writes the last frame beside it, and the picture goes to
// `problems`).
bool DisplayShows(std::ostringstream& problems, const std::string& dir, const char* name);

}  // namespace host_probe
