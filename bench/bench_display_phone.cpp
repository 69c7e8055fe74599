/*
 * Both frame paths draw from gdi_lcd_disp.pixels and change one byte per call, so consecutive n
 * give different frames.
 */
#include "bench_display_phone.h"

#include "gdi.h"
#include "kavo_lcd_color.h"

void bench_display_prepare() { kavo_lcd_detect(); }

void bench_display_flush(unsigned n) {
    // Only the low eight bits count: 256 stores 0 again.
    gdi_lcd_disp.pixels[0] = static_cast<std::uint8_t>(n);
    gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, 128, 128, 0);
}

// Only the parity of n counts: 2 and 4 both store 0x00.
void bench_display_refresh(unsigned n) {
    // The top bits of red change: another palette index.
    gdi_lcd_disp.pixels[1] = static_cast<std::uint8_t>((n & 1) ? 0x0E : 0x00);
    kavo_lcd_frame_render(gdi_lcd_disp.pixels, 0, 0, 128, 128, 0, 0, 0);
    kavo_lcd_refresh(nullptr, 0);
}

void bench_display_power_on() { kavo_lcd_control(111); }
