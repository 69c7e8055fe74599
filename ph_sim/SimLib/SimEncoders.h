// Encoder start-up (WML encoder and WMLScript compiler) and the parent-port
// watchdog, both run from the simulation start.
#pragma once

#include <atomic>
#include <cstdint>

struct WML_DocType;  // Vordex.h

// Starts the support library, the WML encoder with its five document types
// and code pages, and the WMLScript compiler. Failures are written to the
// standard error stream; every step runs whatever the earlier ones returned.
void SimEncodersStart();

// The public identifiers handed over, in order (five entries).
const char* SimEncoderPublicId(int entry);

// Test hooks: replace the encoder and compiler calls (null restores the
// library's own).
struct SimEncoderCalls {
    int (*startUp)(int, const struct WML_DocType* const*) = nullptr;
    int (*addCodepage)(const char*, std::uint32_t, const char*) = nullptr;
    int (*compilerStart)() = nullptr;
};
void SimEncodersSetCallsForTest(const SimEncoderCalls& calls);

// Ends the emulator when the parent process (the port named by the property
// "parent_port") closes its connection.
class SimParentWatchdog {
public:
    SimParentWatchdog();
    ~SimParentWatchdog();  // closes the socket
    SimParentWatchdog(const SimParentWatchdog&) = delete;
    SimParentWatchdog& operator=(const SimParentWatchdog&) = delete;
};

SimParentWatchdog* SimParentWatchdogGet();
// Starts the watchdog thread when "parent_port" is not 0; answers whether a
// thread was started.
bool SimParentWatchdogStart(SimParentWatchdog* watchdog);
void SimParentWatchdogThread();
// Deletes the process's watchdog object (closing its socket), if any.
void SimParentWatchdogDelete();

// Test hook: replaces the process end of the watchdog (std::_Exit).
void SimParentWatchdogSetExitForTest(void (*exitFn)(int));
