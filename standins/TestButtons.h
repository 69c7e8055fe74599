// Stand-in for the runtime's test buttons: twelve 1-bit input ports
// "AsicTestButton0" to "AsicTestButton11" on one interrupt vector; every
// change of one of them reads all twelve and keeps their states.
#pragma once

#include <atomic>
#include <cstdint>

#include "SimTypes.h"

constexpr unsigned KAVO_TEST_BUTTON_COUNT = 12;
constexpr std::uint32_t KAVO_TEST_BUTTON_VECTOR = 13;
// While 1, register writes are traced to "AsicWrite".
constexpr unsigned KAVO_TEST_BUTTON_TRACE_WRITES = 0;
// While 1, register reads are traced to "AsicRead".
constexpr unsigned KAVO_TEST_BUTTON_TRACE_READS = 1;

struct KavoTestButton {
    SimHandle port;
    std::atomic<std::uint8_t> state;  // 1 pressed; read on any thread
};
extern KavoTestButton test_buttons[KAVO_TEST_BUTTON_COUNT];

// Creates the vector (attached to `function` and enabled) and one port per
// button, named prefix + number, bound to the vector; all states 0.
void kavo_test_buttons_init(const char* prefix, KavoTestButton* buttons, unsigned count,
                            std::uint32_t vector, SimIntFunction function);
// The vector's interrupt function: reads every button's port.
void kavo_test_button_interrupt(SimWord port);
// State of a button; 0 for an index out of range.
std::uint8_t kavo_test_button_state(unsigned index);

// Test hook in place of an outside tool: sets the byte that the button's
// port reads and signals the port's change, which runs the interrupt
// function on the calling thread. False for an unknown button or a port that
// does not exist.
bool kavo_test_button_press(unsigned index, std::uint8_t value);
