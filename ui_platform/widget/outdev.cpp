// OutDev's primitives and state; its text runs come with the text widgets.
#include "outdev.h"

#include <algorithm>

#include "txl.h"
#include "ui_types.h"

namespace {

OutDev* g_device = nullptr;

const std::uint16_t kEllipsis[] = {'.', '.', '.', 0};

void Reset(OutDev* d) {
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_12", "light", &font);
    d->style = OUTDEV_TEXT_STYLE{0, 7, 1, font, font, font, 4, 0, 0, nullptr};
    d->line_gap = 2;
    d->result_flags = 0;
    d->cut_lines = 0;
    d->cursor_flag = 0;
    d->bottom_flag = 0;
    d->ellipsis_first = 0;
    d->no_wrap = 0;
    d->ellipsis = kEllipsis;
}

OutDev* O(void* o) { return static_cast<OutDev*>(o); }

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send_super(&OutDev_Class, o, OOC_CONSTRUCT, 0, 0, 0);
    Reset(O(o));
    O(o)->spare = nullptr;
    txl_mirror_table_init();
    return ooc_ptr(o);
}

OocWord Line(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* r = reinterpret_cast<const WIDGET_RECT*>(a1);
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0;
    ctx.thickness = 1;
    ctx.pen_width = 1;
    gdi_line(&gdi_lcd_disp, &ctx, r->x, r->y, static_cast<std::int16_t>(r->x + r->width - 1),
             static_cast<std::int16_t>(r->y + r->height - 1));
    return 0;
}

OocWord Fill(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* r = reinterpret_cast<const WIDGET_RECT*>(a1);
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &ctx, r->x, r->y, static_cast<std::int16_t>(r->width & 0xFF), r->height);
    return 0;
}

OocWord Flush(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, static_cast<std::int16_t>(gdi_lcd_disp.width),
                       static_cast<std::int16_t>(gdi_lcd_disp.height), nullptr);
    return 0;
}

OocWord Clear(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = static_cast<std::uint16_t>(gdi_rgb_to_color(gdi_lcd_disp.type, 255, 255, 255));
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);
    return 0;
}

OocWord Begin(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Reset(O(o));
    return ooc_ptr(o);
}

OocWord End(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Reset(O(o));
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OUTDEV_LINE, Line},   {OUTDEV_FILL, Fill}, {OUTDEV_FLUSH, Flush},
    {OUTDEV_CLEAR, Clear},      {OUTDEV_BEGIN, Begin}, {OUTDEV_END, End},   {0, nullptr},
};

}  // namespace

const OocClass OutDev_Class = {&OutDev_Class, &Object_Class, kEvents, 7, sizeof(OutDev), "OutDev"};

OutDev* OutDev_get() { return g_device; }

void OutDev_MeasureGlyphs(const gdi_font_record* font, OUTDEV_GLYPH_BOX* box, const std::uint16_t* text,
                          std::uint16_t count) {
    if (!box) return;
    *box = OUTDEV_GLYPH_BOX{0, 0, 0};
    if (!font) return;
    static const std::uint16_t kSpace[] = {0x20, 0};
    if (!text || text[0] == 0 || count == 0) {
        text = kSpace;
        count = 1;
    }
    int width = 0;
    for (std::uint16_t i = 0; i < count && text[i] != 0; ++i) {
        GDI_GLYPH g{};
        font_get_glyph(font, &g, text[i]);
        width += gdi_glyph_advance(g);
        box->ascent = std::max(box->ascent, g.ascent);
        box->descent = std::max<std::uint8_t>(box->descent, g.height > g.ascent ? g.height - g.ascent : 0);
    }
    box->width = static_cast<std::uint16_t>(std::max(width, 0));
}
void OutDev_set(OutDev* device) { g_device = device; }

