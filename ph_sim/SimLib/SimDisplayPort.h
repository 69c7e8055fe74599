// The display port and the host key map: what the phone's display simulation
// writes to the port "MatrixDisplay" becomes display initialisation and
// changed frames for the command manager; host key ids become phone key codes
// in the keyboard mailbox.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"

struct SimFrameBitmap;

// Display messages: a 32-bit code first.
constexpr std::uint32_t SIM_DISPLAY_INIT = 136;   // code, width, height, palette...
constexpr std::uint32_t SIM_DISPLAY_FRAME = 137;  // code, frame
// Frame messages by their length: 128 x 128 pixels of 8 bits or of 16 bits
// (12 bits used), behind the 4-byte code.
constexpr std::uint32_t SIM_FRAME_MESSAGE_DEPTH8 = 4 + 128 * 128;
constexpr std::uint32_t SIM_FRAME_MESSAGE_DEPTH12 = 4 + 128 * 128 * 2;

// Serves the ports "MatrixDisplay" (SimDisplayPortWrite) and
// "KBD_LIGHT_INDICATOR" (the light indicator): the simulation start sets
// these output handlers.
void SimDisplayPortHandlersSet();
// A write to the display port.
void SimDisplayPortWrite(SimHandle port, std::uint32_t length, const void* data);
// The phone's display flush: 32768 bytes of 12-bit pixels.
void SimDisplayFrameSubmit(const void* frame);
// Reports the current frame again with the light factor (nothing before the
// first frame).
void SimDisplayFrameReshow(float light);
// Frames whose pixels differed from the one before (the first frame counts).
std::uint64_t SimDisplayFrameChanges();
// The frame the display port holds (null before the first frame). Only for
// the display's own thread and tests.
SimFrameBitmap* SimDisplayFrameGet();

// Light indicator, written by the port "KBD_LIGHT_INDICATOR" and the light
// level call.
void SimLightIndicatorSet(std::uint8_t value);
std::uint8_t SimLightIndicatorGet();
// The factor the next frame is shown with: 2.0 while the light is on, 1.0
// while it is off or not simulated.
float SimDisplayLightFactor();

// The keyboard mailbox "qlnsdk_keyboard_server" (created once).
SimHandle SimKeyboardMailboxCreate();
SimHandle SimKeyboardMailbox();
// Host key id to phone key code; 0 for an id without a code.
std::uint32_t SimKeyCodeOf(std::uint8_t key);
// Posts the key's code with its state (length 1 pressed, 0 released) to the
// keyboard mailbox; an id without a code posts nothing and gives SIM_OK.
SimResult SimKeyPost(std::uint8_t key, int pressed);

// Test hook: display state back to its state at load (the frame is freed).
void SimDisplayPortResetForTest();
