// Stand-in for the phone's vCard and vCalendar viewer (object 0x69 of the
// UI task; the WAP service applications come later): it records the objects
// it is given, shows nothing and frees the data it takes over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint16_t VVIEWER_OBJECT = 0x69;
constexpr std::uint16_t VVIEWER_SHOW = 0x43D1;  // (data taken over, length, content-type code 6 or 7)

struct VViewerObject {
    std::string data;  // the bytes as given
    std::uint32_t length;
    std::uint16_t contentType;
};

// The UI task's start-table entry.
void VViewer_Create(std::uint16_t object);
// The viewer object itself, for a test that reaches it without the task.
void* VViewer_Instance();
// The objects received, in order; the test clears them.
std::vector<VViewerObject> VViewer_Objects();
void VViewer_ClearObjects();
