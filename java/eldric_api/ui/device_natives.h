// The natives of com.velto.mid.ui.DeviceControl: backlight, flash and vibrator, and the charger, accessory, call and profile states.
#pragma once

#include "ui_natives.h"
