// Stand-in for the simulation start-up and shutdown: what the power-on path
// and the host's shutdown call need until the full start exists.
#pragma once

#include <cstdint>

// Starts the encoders, reads the runtime's settings file and answers
// whether the emulator's own window is used (1) or not (0).
std::uint8_t SimulationInit();
// The simulation thread's body: registers the browser with the browser
// manager, marks the phone as started and reports device state 2.
void SimulationThread();
// The shutdown step: counts the call and shuts the command manager down
// (messages to the UI process, device state 3).
void SimShutdown();
unsigned SimShutdownCount();

std::uint8_t SimIsPhoneStarted();
void SimMarkPhoneStarted();
// Test hook: phone-started flag and shutdown count back to 0.
void SimulationStartResetForTest();
