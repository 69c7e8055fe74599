// Lights simulation.
#include "kavo_lights.h"

#include <atomic>
#include <mutex>

#include "SimOS.h"
#include "kavo_ports.h"

SimHandle LcdLightHandle;
SimHandle KbdLightHandle;
SimHandle KbdLightIndicatorHandle;
SimHandle DisplayMboxHandle;

namespace {

// Atomic because one thread installs the functions while the interrupt function loads them on
// another. Each is replaced on its own, which is enough since one interrupt uses only one of the
// two.
std::atomic<void (*)(std::uint8_t)> display_light{nullptr};
std::atomic<void (*)(std::uint8_t)> keyboard_light{nullptr};

constexpr std::uint8_t kFullLight = 100;

void light_port_create(const char* name, SimHandle* handle) {
    HWCreate(name, "LIGHTS", KAVO_HW_DIRECTION_INPUT, 8, 1, KAVO_HW_NOT_BUFFERED, 0, nullptr, handle);
    HWSetInterruptVector(*handle, KAVO_LIGHTS_INTERRUPT_NUMBER, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0,
                         KAVO_INT_TYPE_EDGE);
}

}  // namespace

void kavo_lights_driver_set(const KavoLightDriver& driver) {
    display_light.store(driver.display);
    keyboard_light.store(driver.keyboard);
}

void kavo_lights_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The vector comes first because light_port_create binds each light port to it. Attaching
        // and enabling wait until the handles are filled in, since the interrupt function tells
        // the ports apart by comparing with them. The indicator port is bound to no vector.
        IntVectorCreate(KAVO_LIGHTS_INTERRUPT_NUMBER);
        IntVectorSetClearType(KAVO_LIGHTS_INTERRUPT_NUMBER, KAVO_INT_CLEAR_AUTOMATICALLY);
        light_port_create("LCD_LIGHT_PORT", &LcdLightHandle);
        light_port_create("KBD_LIGHT_PORT", &KbdLightHandle);
        HWCreate("KBD_LIGHT_INDICATOR", "LIGHTS", KAVO_HW_DIRECTION_INPUT, 1, 1, KAVO_HW_NOT_BUFFERED, 0, nullptr,
                 &KbdLightIndicatorHandle);
        IntVectorAttach(KAVO_LIGHTS_INTERRUPT_NUMBER, kavo_lights_interrupt);
        IntVectorEnable(KAVO_LIGHTS_INTERRUPT_NUMBER);
        OSMboxCreate("DisplayMbox", MBOX_TYPE_FIFO, &DisplayMboxHandle);
        OSMboxPurge(DisplayMboxHandle);
    });
}

void kavo_lights_interrupt(SimWord port) {
    std::uint8_t value = kavo_input_port_read(port);
    // For example 0 stays 0, 1 becomes 50, 2 stays 2 and 130 becomes 100.
    if (value == 1) value = 50;
    // The driver takes 0 to 100: a level above would drive its register
    // field below 0.
    if (value > kFullLight) value = kFullLight;
    // Stays null for a port that is neither light port, so such a call ends without effect.
    void (*driver)(std::uint8_t) = nullptr;
    if (port == LcdLightHandle) driver = display_light.load();
    else if (port == KbdLightHandle) driver = keyboard_light.load();
    if (driver) driver(value);
}
