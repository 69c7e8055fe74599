#include "KavoSimulationInit.h"

#include <mutex>

#include "SimOS.h"
#include "TestButtons.h"
#include "host/fatal.h"

SimHandle MCUTimerMailbox;
SimHandle IRQInterruptHandle;
SimHandle FIQInterruptHandle;
SimHandle ASICTraceWrite;
SimHandle ASICTraceRead;
SimHandle VEXOTraces;

namespace {
void create_objects() {
    HOST_ASSERT(SIM_OK == OSMboxCreate("MCUTimerMailbox", MBOX_TYPE_FIFO, &MCUTimerMailbox));
    HOST_ASSERT(SIM_OK == HWCreate("IRQ", "MyInterrupt", KAVO_HW_DIRECTION_OUTPUT, 1, 1, KAVO_HW_NOT_BUFFERED, 0,
                                   nullptr, &IRQInterruptHandle));
    HOST_ASSERT(SIM_OK == HWCreate("FIQ", "MyInterrupt", KAVO_HW_DIRECTION_OUTPUT, 1, 1, KAVO_HW_NOT_BUFFERED, 0,
                                   nullptr, &FIQInterruptHandle));
    HOST_ASSERT(SIM_OK == HWCreate("AsicWrite", "AsicTracing", KAVO_HW_DIRECTION_OUTPUT, 8, KAVO_HW_LENGTH_UNKNOWN,
                                   KAVO_HW_NOT_BUFFERED, 0, nullptr, &ASICTraceWrite));
    HOST_ASSERT(SIM_OK == HWCreate("AsicRead", "AsicTracing", KAVO_HW_DIRECTION_OUTPUT, 8, KAVO_HW_LENGTH_UNKNOWN,
                                   KAVO_HW_NOT_BUFFERED, 0, nullptr, &ASICTraceRead));
    HOST_ASSERT(SIM_OK == HWCreate("VEXOTraces", "VEXOTraceGroup", KAVO_HW_DIRECTION_OUTPUT, 8,
                                   KAVO_HW_LENGTH_UNKNOWN, KAVO_HW_NOT_BUFFERED, 0, nullptr, &VEXOTraces));
    kavo_test_buttons_init("AsicTestButton", test_buttons, KAVO_TEST_BUTTON_COUNT, KAVO_TEST_BUTTON_VECTOR,
                           kavo_test_button_interrupt);
}
}  // namespace

void kavo_simulation_init() {
    static std::once_flag once;
    std::call_once(once, create_objects);
}
