#include "LightsSimulation.h"

#include <mutex>

#include "SimOS.h"

SimHandle KbdLightIndicatorHandle;
SimHandle DisplayMboxHandle;

void kavo_lights_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        HWCreate("KBD_LIGHT_INDICATOR", "LIGHTS", KAVO_HW_DIRECTION_INPUT, 1, 1, KAVO_HW_NOT_BUFFERED, 0, nullptr,
                 &KbdLightIndicatorHandle);
        OSMboxCreate("DisplayMbox", MBOX_TYPE_FIFO, &DisplayMboxHandle);
        OSMboxPurge(DisplayMboxHandle);
    });
}
