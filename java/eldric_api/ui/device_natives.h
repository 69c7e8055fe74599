// The natives of com.velto.mid.ui.DeviceControl: backlight, flash and vibrator, and the charger, accessory, call and profile states.
#pragma once

#include <cstdint>

#include "ui_natives.h"

namespace eldric_ui {

// ---- Test view ----
// The device-control state: block bits (0 call, 1 charger, 2 vibration off
// in the profile or settings, 3 blocking accessory; 0xFF after a MIDlet's
// end), vibrator bits (0 on and acknowledged, 1 start pending, 2 stopped by
// a device event), and the light part.
struct DeviceControlView {
    std::uint8_t block_flags;
    std::uint8_t vibra_flags;
    bool vibra_init_pending;
    bool light_init_pending;
    bool background;
    bool light_allowed;
    int light_status;  // 0 off, 1 on, 2 flashing
    bool flashing;
    int saved_level;
    int last_level;
    bool thread_waiting;
};
DeviceControlView device_control_view();
// Back to the state of the emulator's start.
void device_control_reset();

}  // namespace eldric_ui
