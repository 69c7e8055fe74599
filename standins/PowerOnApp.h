// Stand-in for the phone's power-on application: a subscriber of the
// terminal-control server's power-state indication (0x15C0) that tells the
// host that the phone runs at the first end of a switch into an on-state.
#pragma once

#include <cstdint>

constexpr std::uint16_t POWER_ON_APP_STANDIN_OBJECT = 0x88;  // UI task, group "UI_STARTUP"

void power_on_app_create(std::uint16_t object);
