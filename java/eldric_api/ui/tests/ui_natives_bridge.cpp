// The support's display bridge on the LCD (ui_natives_support.h).
#include "gdi.h"
#include "java_display.h"
#include "ui_natives_support.h"

namespace ui_test {

BridgeOnLcd::BridgeOnLcd(const JAVA_ZONE& zone, std::uint32_t soft_keys) {
    const std::uint32_t size = gdi_bitmap_size(gdi_lcd_disp.type, gdi_lcd_disp.width, gdi_lcd_disp.height);
    // Every byte becomes 0xFF, so a pixel that nothing has painted reads as white and can be told
    // from a drawn one.
    for (std::uint32_t i = 0; i < size; ++i) gdi_lcd_disp.pixels[i] = 0xFF;
    handle_ = java_display_test_open(zone, soft_keys);
}

BridgeOnLcd::~BridgeOnLcd() { java_display_test_close(); }

// Null when java_display_canvas_get reports failure for the handle.
GDI_DISPLAY* BridgeOnLcd::canvas() const {
    GDI_DISPLAY* c = nullptr;
    return java_display_canvas_get(handle_, &c) ? c : nullptr;
}

}  // namespace ui_test
