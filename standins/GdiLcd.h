// Stand-in for the graphics library's LCD display record, its flush and its
// start-up. The record's pixels are 128 x 128 words of 16 bits, little-endian,
// holding 12-bit RGB 4:4:4 (bits 11 to 8 red, 7 to 4 green, 3 to 0 blue), in
// rows of 128 pixels.
#pragma once

#include <cstdint>

constexpr std::uint8_t GDI_DISPLAY_TYPE_12BIT = 8;

struct GDI_DISPLAY {
    std::uint8_t* pixels;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t type;
};

extern GDI_DISPLAY gdi_lcd_disp;

// Sends a rectangle of the LCD record to the display: clipped to it, the
// colour LCD simulation renders the screen under the interrupt lock, then
// the runtime gets the whole 12-bit buffer as the next frame. Another
// display than gdi_lcd_disp is reported and refused; `extra` is ignored.
void gdi_lcd_flush_area(GDI_DISPLAY* disp, int x, int y, int width, int height, int extra);

// The graphics start-up: clears the screen buffer; returns 1.
std::uint8_t gdi_wrapper_startup();
