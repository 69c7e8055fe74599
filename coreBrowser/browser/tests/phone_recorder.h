// Recording phone objects for the browser application's tests: framework
// objects in the places of the browser panel, the browser application, the
// loading note, the widget interface, the select list, the picture viewer,
// the call extensions and the options menu, found through the browser's
// object finder, that keep every event they are sent, with what the
// browser panel's box field held when a command came.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

namespace bat {

struct Sent {
    std::uint16_t object;  // the object's number (0 for the options menu)
    std::uint16_t id;
    std::uintptr_t a1, a2, a3;
    std::uintptr_t rootBox;  // panel command 0x8464: the box the field held
};

struct Recorder {
    OocObject base;
    std::uint16_t number;
};

// Installs the finder (every number above, the options menu apart) and
// forgets what was sent.
void InstallRecorders();
void RemoveRecorders();
std::vector<Sent>& SentEvents();
// The events sent to the object, in order.
std::vector<Sent> SentTo(std::uint16_t object);
// The options menu's recorder (object 0).
void* MenuRecorder();
void* RecorderOf(std::uint16_t object);
// The events as "object:id(a1,a2)" with numbers in hex, for messages.
std::string Describe(const std::vector<Sent>& events);

}  // namespace bat
