// The runtime's phone-side objects that the register blocks and the interrupt
// simulation use: the timer mailbox, the two interrupt lines, the register
// trace ports and the test buttons; the block watch semaphore that the
// kernel's start signals; and the clock-mode query of the drivers.
#pragma once

#include <atomic>
#include <cstdint>

#include "SimTypes.h"

extern SimHandle MCUTimerMailbox;     // "MCUTimerMailbox", FIFO
extern SimHandle IRQInterruptHandle;  // port "IRQ"
extern SimHandle FIQInterruptHandle;  // port "FIQ"
extern SimHandle ASICTraceWrite;      // port "AsicWrite"
extern SimHandle ASICTraceRead;       // port "AsicRead"
extern SimHandle VEXOTraces;          // port "VEXOTraces"; nothing writes to it
extern SimHandle os_block_watch_semaphore;

// Creates the mailbox, the five ports, the register trace object and the test
// buttons; a failed creation is a failed assertion. Runs once; later calls do
// nothing. The full phone-side start runs it in its place; tests of the
// register blocks and the kernel run it alone.
void kavo_simulation_ports_init();

// ---- Test buttons ----

constexpr unsigned KAVO_TEST_BUTTON_COUNT = 12;
constexpr std::uint32_t KAVO_TEST_BUTTON_VECTOR = 13;
constexpr unsigned KAVO_TEST_BUTTON_TRACE_WRITES = 0;  // while 1, register writes go to "AsicWrite"
constexpr unsigned KAVO_TEST_BUTTON_TRACE_READS = 1;   // while 1, register reads go to "AsicRead"
constexpr unsigned KAVO_TEST_BUTTON_CAPTURE = 3;
constexpr unsigned KAVO_TEST_BUTTON_LEAK_REPORT = 5;
constexpr unsigned KAVO_TEST_BUTTON_LOG_FIRST = 6;  // 6 to 11: regression-test log commands

struct KavoTestButton {
    SimHandle port;
    std::atomic<std::uint8_t> state;  // 1 pressed; read on any thread
};
extern KavoTestButton test_buttons[KAVO_TEST_BUTTON_COUNT];
// What the capture button and the log buttons run: the display capture to
// "capture.bmp" and the regression-test log commands, installed by the
// phone side (nothing runs before).
struct KavoTestButtonActions {
    void (*capture)();
    void (*log)(std::uint8_t command);
};
void kavo_test_button_actions_set(const KavoTestButtonActions& actions);

void kavo_test_buttons_init(const char* prefix, KavoTestButton* buttons, unsigned count, std::uint32_t vector,
                            SimIntFunction function);
// The vector's interrupt function: reads every button, then runs the action
// of the first of buttons 3, 5, 6 to 11 that reads exactly 1.
void kavo_test_button_interrupt(SimWord port);
std::uint8_t kavo_test_button_state(unsigned index);

// Feeds an input port from outside the phone (tests and tools): a write of
// one byte, which the port keeps before its vector's interrupt function runs
// on the calling thread. False for a port that does not exist.
bool kavo_input_port_set(SimHandle port, std::uint8_t value);
// The first byte a port reads.
std::uint8_t kavo_input_port_read(SimHandle port);
// A test button pressed (1) or released (0) through kavo_input_port_set.
bool kavo_test_button_press(unsigned index, std::uint8_t value);

// ---- Kernel start ----

// Called by the kernel's host start: the phone is ready, the block watch
// task starts its reports.
void kavo_os_ready_signal();
bool kavo_os_ready_signalled();

// ---- Clock mode ----

// The system type the board driver stored (1 to 6; 0 before): one cell,
// written by hw_system_type_set and read by hw_misc_clock_mode_get.
void kavo_system_type_store(std::uint8_t system);
std::uint8_t kavo_system_type();
// The system number 1 to 6 from the clock-control register and the system
// value the drivers stored.
std::uint8_t hw_misc_clock_mode_get();
