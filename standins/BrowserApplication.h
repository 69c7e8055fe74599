// Stand-in for the phone's browser application (the document layer comes
// later): object 86 of the UI task. Its creation starts the browser's rzx
// messages (the message contexts and the two native dispatchers) and gives
// them its window handle; its message-in handler dispatches the rzx message
// of a message 0xFF on the UI task.
#pragma once

#include <cstdint>

constexpr std::uint16_t BROWSER_APPLICATION_OBJECT = 86;

// The create function of its start-table entry.
void browser_application_create(std::uint16_t object);
// The window handle it gives the dispatchers.
void* browser_application_window();
