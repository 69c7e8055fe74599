// The emulator's own window: the main frame with the phone view, started by
// the power-on through CUIApp_SetWindowRun when the library loads. The message
// loop runs on the thread that calls devicePowerOn.
#pragma once

#include <cstdint>

// What the window needs of a display frame: colour depth, size and the
// colour image (width x height x 3 bytes, blue green red, rows bottom-up), or
// for depth 12 the frame's own 16-bit words in its place (rows top-down, 4
// bits each of red, green and blue, low byte first).
struct UIFrameInfo {
    int depth = 0;
    int width = 0;
    int height = 0;
    const std::uint8_t* image = nullptr;
    const std::uint8_t* raw12 = nullptr;
};

// The window's pixels (0xFFRRGGBB) of a frame at a light factor, rows
// top-down `stride` pixels apart: from the colour image, or from the 16-bit
// words of a depth-12 frame through a table of the 4096 colours at the
// factor (built again when the factor changes), eight words at a time from
// the bytes of each 4-bit level where the processor can look up 16 bytes at
// once. All give the same pixels.
struct UIFrameColours {
    double factor = -1.0;
    std::uint32_t pixel[4096] = {};
    std::uint8_t level[16] = {};  // the byte of each 4-bit level of red, green or blue
};
void UIFramePixelsFromImage(const UIFrameInfo& info, double factor, std::uint32_t* out, int stride);
void UIFramePixelsFromRaw12(const UIFrameInfo& info, double factor, UIFrameColours& colours, std::uint32_t* out,
                            int stride);

// Reads a frame handed to UIDisplayFrame; false when it cannot be read.
using UIFrameReader = bool (*)(const void* frame, UIFrameInfo* info);
// Null puts back the runtime's frame bitmap reader.
void UIFrameReaderSet(UIFrameReader reader);

// Where the window's key and character events go (null: the runtime's key
// queue, SimKeyQueue and SimCharQueue).
using UIKeySink = void (*)(int key, int pressed);
void UIKeySinkSet(UIKeySink keys, UIKeySink chars);

// Runs once on the window's thread after the window has been shown.
using UIWindowHook = void (*)();
void UIWindowSetStartHook(UIWindowHook hook);

// Whether this process can open a window: not when R740_WINDOW is "off",
// nor without a Qt platform (QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY).
bool UIWindowWanted();

// The window's run: from the start to the window's close on the calling
// thread. Installed as the application's window when the library loads.
bool UIWindowStart();
// Closes the window if it is open or about to open (its run then ends);
// returns at once. The runtime's shutdown calls it.
void UIWindowCloseRequest();

class MainFrame;
class PhoneView;
// The window's parts while it is open (window thread only), else null.
MainFrame* UIWindowFrame();
PhoneView* UIWindowView();
