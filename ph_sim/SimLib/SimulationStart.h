// The host side of the emulator's start: the runtime is prepared, the
// simulation thread enters the phone software, which binds itself to the
// runtime (KavoDLLInit) and hands over to KavoMain; KavoMain builds the host
// side (keyboard mailbox, UI managers, browser, command manager and its task,
// parent-port watchdog), wakes every phone-side task, waits for the phone's
// start notice and then reports the device running. Also the one shutdown
// step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"

// The phone side's call-back table: fourteen words of the phone's data. The
// runtime reads only the call slot and the init list; words that carry
// pointers are pointer-sized on this host.
struct SimCallbackTable {
    SimWord words[14];
};
constexpr unsigned SIM_CALLBACK_CALL_SLOT = 11;  // written with SimCallTrampoline
constexpr unsigned SIM_CALLBACK_INIT_LIST = 13;  // points at the cell of the first init function
using SimCallSlot = SimWord (*)(SimCallFunction function, SimWord argument);

// The phone software's entry, run by the simulation thread; never returns.
using SimPhoneEntry = void (*)(int argc, char** argv);
// Registers the phone software's entry (the emulator library does so at
// load). Without one the simulation thread runs the host side only: it marks
// the phone started and reports the device running at once.
void SimPhoneEntrySet(SimPhoneEntry entry);

std::uint8_t SimulationInit();
void SimulationThread();
int KavoDLLInit(SimCallbackTable* table);
[[noreturn]] void KavoMain();
void SimMainSetup();
void SimMainTask(SimWord parameter);
// The table handed to KavoDLLInit (null before).
SimCallbackTable* SimCallbackTableGet();

// Calls `function` through the call slot of the phone's table.
SimWord SimPhoneCall(SimCallFunction function, SimWord argument);

// The shutdown, safe from any thread at any moment: a start still under way
// is stopped at its next point where it can stop (the wait is bounded), then
// the command manager's shutdown messages and device state 3 follow, and the
// emulator's window, if open, is closed. Runs once; a later or concurrent
// call returns when the first has ended. Stops no phone thread.
void SimShutdown();
// Shutdowns carried out (0 or 1).
unsigned SimShutdownCount();
// A service above the runtime that runs host threads of its own (the network
// peer) has the shutdown stop them: each step runs once per shutdown, in the
// order added, on the shutting thread before the command manager's shutdown
// messages and device state 3. Adding a step twice keeps one.
using SimShutdownStep = void (*)();
void SimShutdownStepAdd(SimShutdownStep step);
// True once a shutdown has been asked for: the start reports no running
// device after it.
bool SimStopRequested();

std::uint8_t SimIsPhoneStarted();
void SimMarkPhoneStarted();
std::uint8_t SimIsOnTop();
char* SimModelNameCopy(char* buffer);

// The start URL as opened: http, https and file URLs as they are, "www." as
// http, any other text as a file path turned into a file URL (a relative path
// from the current folder). False when it does not fit into `size` bytes.
bool SimStartUrlForm(const char* url, char* out, std::size_t size);

// Starts the task starter with every creation starting its thread at once:
// for tools and tests that run runtime tasks without the phone software.
void SimStartupRun();

// Test hook: phone-started flag, start and shutdown back to the beginning.
void SimulationStartResetForTest();
