#include "TestButtons.h"

#include <cstdio>

#include "SimOS.h"
#include "host/fatal.h"

KavoTestButton test_buttons[KAVO_TEST_BUTTON_COUNT];

namespace {
// The bytes that the button ports read: the runtime offers no call that
// fills an input port, so the press hook keeps them here.
std::atomic<std::uint8_t> port_input[KAVO_TEST_BUTTON_COUNT];

std::uint8_t button_input(unsigned index) {
    std::uint32_t length = 1;
    std::uint8_t byte = 0;
    if (HWInput(test_buttons[index].port, &length, &byte) != SIM_OK) return 0;
    return static_cast<std::uint8_t>(byte | port_input[index].load());
}
}  // namespace

void kavo_test_buttons_init(const char* prefix, KavoTestButton* buttons, unsigned count,
                            std::uint32_t vector, SimIntFunction function) {
    HOST_ASSERT(SIM_OK == IntVectorCreate(vector));
    HOST_ASSERT(nullptr == IntVectorAttach(vector, function));
    HOST_ASSERT(SIM_OK == IntVectorEnable(vector));
    for (unsigned i = 0; i < count; ++i) {
        buttons[i].state.store(0);
        char name[64];
        std::snprintf(name, sizeof name, "%s%u", prefix, i);
        HOST_ASSERT(SIM_OK == HWCreate(name, "TestButton", KAVO_HW_DIRECTION_INPUT, 1, 1, KAVO_HW_NOT_BUFFERED,
                                       0, nullptr, &buttons[i].port));
        HOST_ASSERT(SIM_OK == HWSetInterruptVector(buttons[i].port, vector, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0,
                                                   0, KAVO_INT_TYPE_EDGE));
    }
}

void kavo_test_button_interrupt(SimWord) {
    for (unsigned i = 0; i < KAVO_TEST_BUTTON_COUNT; ++i) test_buttons[i].state.store(button_input(i));
    // Buttons 0 and 1 act through their states alone; the actions of the
    // others (display capture, regression-test log) come with their services.
}

std::uint8_t kavo_test_button_state(unsigned index) {
    return index < KAVO_TEST_BUTTON_COUNT ? test_buttons[index].state.load() : 0;
}

bool kavo_test_button_press(unsigned index, std::uint8_t value) {
    if (index >= KAVO_TEST_BUTTON_COUNT || test_buttons[index].port == 0) return false;
    port_input[index].store(value);
    // A write to the port raises its vector, as a change from outside does.
    return HWOutput(test_buttons[index].port, 1, &value) == SIM_OK;
}
