// Stand-in for the picture viewer (object 0x66 of the UI task; the WAP
// service applications come later): it records the events the browser
// sends it.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t PICTURE_VIEWER_OBJECT = 0x66;
constexpr std::uint16_t PICTURE_VIEWER_OPEN = 0x7220;   // (owner or image request, the same)
constexpr std::uint16_t PICTURE_VIEWER_VALUE = 0x7237;  // (value)
constexpr std::uint16_t PICTURE_VIEWER_OWNER = 0x4360;  // (1, application)

struct PictureViewerEvent {
    std::uint16_t id;
    std::uintptr_t a1, a2;
};

// The UI task's start-table entry.
void PictureViewer_Create(std::uint16_t object);
// The events received, in order; the test clears them.
std::vector<PictureViewerEvent> PictureViewer_Events();
void PictureViewer_ClearEvents();
