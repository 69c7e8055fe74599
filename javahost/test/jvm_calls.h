// What the booted-phone tests read of calls: the calls the phone's call
// server holds, the in-call screen's panel, and the red key that ends a
// call. Each reads in the UI task through the test's UI task runner.
#pragma once

#include <sstream>
#include <string>

namespace jvm_calls {

// The calls the phone's call server (the GSM call server with call control
// by SIM) holds, and the number of the first.
struct Calls {
    unsigned count = 0;
    std::u16string number;
};
Calls CallsHeld();

// The in-call screen's panel: kInCallOpen, kInCallOpening, kInCallClosed,
// 0xFF without the in-call application.
constexpr std::uint8_t kInCallClosed = 0, kInCallOpen = 1, kInCallOpening = 2;
std::uint8_t InCallState();

// With the in-call screen open over a call, the red key (a short press of
// the power key) ends it: no call is left, the screen closes, and the phone
// has seen the key released (a key pressed while it is held counts as
// pressed with it). What did not happen goes into `problems`.
void EndCallByRedKey(std::ostringstream& problems);

}  // namespace jvm_calls
