#include "kavo_ports.h"

#include <cstdio>
#include <mutex>

#include "kavo_common_sim.h"
#include "SimOS.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "simulation.h"

SimHandle MCUTimerMailbox;
SimHandle IRQInterruptHandle;
SimHandle FIQInterruptHandle;
SimHandle ASICTraceWrite;
SimHandle ASICTraceRead;
SimHandle VEXOTraces;
SimHandle os_block_watch_semaphore;

KavoTestButton test_buttons[KAVO_TEST_BUTTON_COUNT];

namespace {

std::atomic<bool> ready_signalled{false};
std::atomic<void (*)()> capture_action{nullptr};
std::atomic<void (*)(std::uint8_t)> log_action{nullptr};
std::atomic<std::uint8_t> system_type{0};

void create_port(const char* name, const char* group, std::uint32_t width, std::uint32_t length, SimHandle* handle) {
    HOST_ASSERT(SIM_OK == HWCreate(name, group, KAVO_HW_DIRECTION_OUTPUT, width, length, KAVO_HW_NOT_BUFFERED, 0,
                                   nullptr, handle));
}

void create_objects() {
    HOST_ASSERT(SIM_OK == OSMboxCreate("MCUTimerMailbox", MBOX_TYPE_FIFO, &MCUTimerMailbox));
    create_port("IRQ", "MyInterrupt", 1, 1, &IRQInterruptHandle);
    create_port("FIQ", "MyInterrupt", 1, 1, &FIQInterruptHandle);
    create_port("AsicWrite", "AsicTracing", 8, KAVO_HW_LENGTH_UNKNOWN, &ASICTraceWrite);
    create_port("AsicRead", "AsicTracing", 8, KAVO_HW_LENGTH_UNKNOWN, &ASICTraceRead);
    create_port("VEXOTraces", "VEXOTraceGroup", 8, KAVO_HW_LENGTH_UNKNOWN, &VEXOTraces);
    // The trace object of the register accesses; the test-tool object calls
    // keep nothing.
    SimHandle object = 0;
    KavoObjectCreateSubtype("All_Subsystems", 0, 1, &object);
    for (const char* event : {"MCURequest", "MCUComment", "AsicReaction", "AsicComment"})
        KavoObjectAddEvent(object, event, 1);
    kavo_test_buttons_init("AsicTestButton", test_buttons, KAVO_TEST_BUTTON_COUNT, KAVO_TEST_BUTTON_VECTOR,
                           kavo_test_button_interrupt);
}

}  // namespace

void kavo_simulation_ports_init() {
    static std::once_flag once;
    std::call_once(once, create_objects);
}

// ---- Input ports fed from outside ----

std::uint8_t kavo_input_port_read(SimHandle port) {
    std::uint32_t length = 1;
    std::uint8_t byte = 0;
    if (HWInput(port, &length, &byte) != SIM_OK) return 0;
    return byte;
}

bool kavo_input_port_set(SimHandle port, std::uint8_t value) {
    // The port keeps the byte, then its vector is raised.
    return HWOutput(port, 1, &value) == SIM_OK;
}

// ---- Test buttons ----

void kavo_test_buttons_init(const char* prefix, KavoTestButton* buttons, unsigned count, std::uint32_t vector,
                            SimIntFunction function) {
    HOST_ASSERT(SIM_OK == IntVectorCreate(vector));
    HOST_ASSERT(nullptr == IntVectorAttach(vector, function));
    HOST_ASSERT(SIM_OK == IntVectorEnable(vector));
    for (unsigned i = 0; i < count; ++i) {
        buttons[i].state.store(0);
        char name[64];
        std::snprintf(name, sizeof name, "%s%u", prefix, i);
        HOST_ASSERT(SIM_OK == HWCreate(name, "TestButton", KAVO_HW_DIRECTION_INPUT, 1, 1, KAVO_HW_NOT_BUFFERED, 0,
                                       nullptr, &buttons[i].port));
        HOST_ASSERT(SIM_OK == HWSetInterruptVector(buttons[i].port, vector, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0,
                                                   KAVO_INT_TYPE_EDGE));
    }
}

void kavo_test_button_interrupt(SimWord) {
    for (KavoTestButton& button : test_buttons) button.state.store(kavo_input_port_read(button.port));
    auto pressed = [](unsigned index) { return test_buttons[index].state.load() == 1; };
    if (pressed(KAVO_TEST_BUTTON_CAPTURE)) {
        if (auto capture = capture_action.load()) capture();
        return;
    }
    if (pressed(KAVO_TEST_BUTTON_LEAK_REPORT)) return;  // no memory checker is attached
    static constexpr std::uint8_t kLogCommands[] = {0, 1, 3, 4, 5, 6};
    for (unsigned i = 0; i < sizeof kLogCommands; ++i) {
        if (pressed(KAVO_TEST_BUTTON_LOG_FIRST + i)) {
            if (auto log = log_action.load()) log(kLogCommands[i]);
            return;
        }
    }
}

void kavo_test_button_actions_set(const KavoTestButtonActions& actions) {
    capture_action.store(actions.capture);
    log_action.store(actions.log);
}

std::uint8_t kavo_test_button_state(unsigned index) {
    return index < KAVO_TEST_BUTTON_COUNT ? test_buttons[index].state.load() : 0;
}

bool kavo_test_button_press(unsigned index, std::uint8_t value) {
    if (index >= KAVO_TEST_BUTTON_COUNT || test_buttons[index].port == 0) return false;
    return kavo_input_port_set(test_buttons[index].port, value);
}

// ---- Kernel start ----

void kavo_os_ready_signal() {
    kavo_common_sim_phone_ready();
    ready_signalled.store(true);
    // Without the full phone-side start (kernel tests) there is no block
    // watch task to wake.
    if (os_block_watch_semaphore != 0) HOST_ASSERT(SIM_OK == OSSemSignalExclSync(os_block_watch_semaphore, 1));
}

bool kavo_os_ready_signalled() { return ready_signalled.load(); }

// ---- Clock mode ----

void kavo_system_type_store(std::uint8_t system) { system_type.store(system); }
std::uint8_t kavo_system_type() { return system_type.load(); }

std::uint8_t hw_misc_clock_mode_get() {
    const std::uint8_t stored = system_type.load();
    if (simulation_reg_read16(CTSISSSR) & 0x40) return stored == 5 ? 5 : 1;
    if (simulation_reg_read16(CTSISSSR) & 0x20) return 2;
    if (simulation_reg_read16(CTSISSSR) & 0x10) return stored == 6 ? 6 : 3;
    if (simulation_reg_read16(CTSISSSR) & 0x08) return 4;
    return stored;
}
