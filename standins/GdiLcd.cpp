/*
 * Holds the one LCD display record with its static pixel buffer, and turns a flush request into a
 * clipped render followed by a frame submit. Start-up only zeroes the buffer; no frame is
 * submitted until a flush has a visible area.
 */
#include "GdiLcd.h"

#include <algorithm>
#include <cstring>

#include "BoardDrivers.h"
#include "SimDisplayPort.h"
#include "host/fatal.h"
#include "hw_irq.h"
#include "kavo_lcd_color.h"

namespace {
alignas(2) std::uint8_t lcd_pixels[128 * 128 * 2];
}

GDI_DISPLAY gdi_lcd_disp = {lcd_pixels, 128, 128, GDI_DISPLAY_TYPE_12BIT};

void gdi_lcd_flush_area(GDI_DISPLAY* disp, int x, int y, int width, int height, int) {
    if (!HOST_CHECK(disp == &gdi_lcd_disp)) return;
    // The rectangle becomes edges, right and bottom exclusive: x = -10 with width 30 gives left 0
    // and right 20.
    const long left = std::max(0L, long{x});
    const long top = std::max(0L, long{y});
    const long right = std::min(long{disp->width}, long{x} + width);
    const long bottom = std::min(long{disp->height}, long{y} + height);
    if (right <= left || bottom <= top) return;
    // The lock covers the render alone; the frame is submitted after interrupts are enabled again.
    hw_int_disable();
    kavo_lcd_frame_render(disp->pixels, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                          static_cast<int>(bottom), static_cast<int>(left), static_cast<int>(top), 0);
    hw_int_enable();
    SimDisplayFrameSubmit(disp->pixels);
}

std::uint8_t gdi_wrapper_startup() {
    board_call_log("gdi_wrapper_startup");
    // The size comes from the array, 32768 bytes; sizeof on the record's pixels member would give
    // that of a pointer.
    std::memset(gdi_lcd_disp.pixels, 0, sizeof lcd_pixels);
    return 1;
}
