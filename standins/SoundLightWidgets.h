// Stand-in for the sound and light widgets of the root panel: CoreWidget
// classes that record the events reaching them (the sound widget's 0x7180,
// the light codes of the light and sound panel). Deleted by the [Panel
// widgets] issue.
#pragma once

#include <cstdint>
#include <vector>

#include "wgt_core.h"

extern const WidgetClass LightWidget_Class;
extern const WidgetClass SoundWidget_Class;

// ---- Test view ----
struct SoundLightSeen {
    bool light;            // the light widget, else the sound widget
    std::uint16_t event;   // 0x7180, or the code of a widget event
    OocWord a1;
};
std::vector<SoundLightSeen> sound_light_seen();
void sound_light_reset();
