// The LCD's display record, the context template, the LCD flush and the
// graphics start-up.
#include "SimDisplayPort.h"
#include "gdi.h"
#include "gdi_internal.h"
#include "host/fatal.h"
#include "kavo_lcd_color.h"
#include "os_hw.h"
#include "pale_format.h"
#include "pixmap_data.h"

namespace {
alignas(16) std::uint8_t g_screen[GDI_LCD_BYTES];
}  // namespace

GDI_DISPLAY gdi_lcd_disp = {g_screen, 0, 0, GDI_LCD_WIDTH, GDI_LCD_HEIGHT, GDI_TYPE_RGB444};
GDI_DISPLAY& gdi_frame_bitmap = gdi_lcd_disp;

const GDI_CONTEXT gdi_default_context = {
    nullptr, nullptr, nullptr, 0, 0, GDI_LCD_WIDTH, GDI_LCD_HEIGHT, 0, 0, 0, 0xFF, GDI_ATTRIB_COPY, 1, 0, 0, 0};

void gdi_lcd_flush_area(GDI_DISPLAY* disp, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                        const void*) {
    if (!HOST_CHECK(disp == &gdi_lcd_disp)) return;
    const gdi_detail::Box display{0, 0, gdi_lcd_disp.width, gdi_lcd_disp.height};
    const gdi_detail::Box area = gdi_detail::Intersect(display, x, y, width, height);
    if (area.empty()) return;
    os_irq_disable();
    kavo_lcd_frame_render(gdi_lcd_disp.pixels, area.x0, area.y0, area.x1, area.y1, area.x0, area.y0, 0);
    os_irq_enable();
    SimDisplayFrameSubmit(gdi_lcd_disp.pixels);
}

int gdi_wrapper_startup() {
    gdi_bitmap_clear(gdi_lcd_disp.pixels, GDI_TYPE_RGB444, GDI_LCD_WIDTH, GDI_LCD_HEIGHT);
    PPM_CURSOR search{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* chunk = nullptr;
    if (pixmap_data_find_chunk(pale_format::kCommonTag, &search, &section, &chunk))
        pixmap_data_load_palettes(chunk, chunk);
    return font_load_all();
}
