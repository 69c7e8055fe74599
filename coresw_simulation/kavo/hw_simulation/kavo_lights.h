// The lights simulation: two input ports through which an outside tool sets
// the display light and the keyboard light, each change handed to the
// phone's light driver; the port on which the display simulation reports
// the light state back, and the mailbox the display simulation reads.
#pragma once

#include <cstdint>

#include "SimTypes.h"

constexpr std::uint32_t KAVO_LIGHTS_INTERRUPT_NUMBER = 555;

// 0 until created.
extern SimHandle LcdLightHandle;           // "LCD_LIGHT_PORT"
extern SimHandle KbdLightHandle;           // "KBD_LIGHT_PORT"
extern SimHandle KbdLightIndicatorHandle;  // "KBD_LIGHT_INDICATOR"
extern SimHandle DisplayMboxHandle;        // "DisplayMbox"

// The light driver's two operations (0 to 100 each), installed by the phone
// side; they run on the thread that wrote the port and hand the call on to
// phone context. Null entries drop the change.
struct KavoLightDriver {
    void (*display)(std::uint8_t ratio);
    void (*keyboard)(std::uint8_t value);
};
void kavo_lights_driver_set(const KavoLightDriver& driver);

// Creates the three ports, the vector (cleared automatically) bound to the
// two light ports, and the emptied mailbox. Once per process; the results
// of the calls are ignored.
void kavo_lights_init();
// The vector's interrupt function: one byte of the port that changed; 1
// means 50, a value above 100 means 100.
void kavo_lights_interrupt(SimWord port);
