// Stand-in for the simulated colour display's set-up and control calls.
#pragma once

#include <cstdint>

// Prepares the display's drawing surface.
void kavo_display_setup();
// Control command: 112 refresh off, 111 refresh on.
void kavo_lcd_control(std::uint8_t command);
// A display step with a value; returns 1.
std::uint8_t kavo_lcd_step(std::uint8_t value);
