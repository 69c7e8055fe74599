/*
 * Draws a fixed 128 x 128 picture in which each group of primitives has its own place, so that a
 * change in one shows up as differing pixels there. DrawTestPicture fetches the fonts and the sign
 * first, then draws in a set order, as several steps work on pixels that earlier ones left.
 * Context turns colour ids into the current scheme's colours, so a scheme must be loaded before
 * the call, and Text returns the position from which the next run continues.
 */
#include "test_picture.h"

#include <string>

#include "colorscheme.h"
#include "gdi.h"
#include "pixmap_data.h"
#include "uilayout.h"

namespace {

std::uint16_t Id(std::uint8_t colour_id) { return colorscheme_get_display_color(colorscheme_get_current(), colour_id); }

// fg and bg are colour ids, not pixel values, and are resolved at the time of the call. A context
// made before a scheme change keeps the old colours.
GDI_CONTEXT Context(std::uint8_t fg, std::uint8_t bg, std::uint16_t mode = GDI_ATTRIB_COPY) {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = Id(fg);
    ctx.bg = Id(bg);
    ctx.mode = mode;
    return ctx;
}

const gdi_font_record* Font(const char* family, const char* style) {
    const gdi_font_record* font = nullptr;
    return font_find_by_name(family, style, &font) == FONT_FOUND ? font : nullptr;
}

// y is the baseline: callers add the font's ascent to the top row they want. The length counts
// UTF-16 units, and the position returned serves callers as the x of a following run.
std::int16_t Text(const gdi_font_record* font, const GDI_CONTEXT& ctx, const std::u16string& text, int x, int y) {
    const GDI_TEXT_STR run{font, reinterpret_cast<const std::uint16_t*>(text.data()),
                           static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0,
                           static_cast<std::uint16_t>(text.size()), GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
    return gdi_text(&gdi_lcd_disp, &ctx, &run);
}

}  // namespace

// Both ends are included, which gives 23 entries; ids that share a colour give it more than once.
std::vector<std::uint16_t> SchemeColours(std::uint8_t scheme) {
    std::vector<std::uint16_t> out;
    for (unsigned id = 226; id <= 248; ++id) out.push_back(colorscheme_get_display_color(scheme, static_cast<std::uint8_t>(id)));
    return out;
}

bool DrawTestPicture() {
    const gdi_font_record* fonts[] = {
        Font("velto_12", "light"),          Font("velto_16", "norm"),           Font("velto_23", "bold"),
        Font("pallo4_09p_a12_c12", "pallo4"), Font("pallo4_09i_a12_c12", "pallo4"), Font("pallo4_09b_a12_c12", "pallo4"),
        Font("pallo4_23b_c16", "pallo4"),   Font("hanzi_16", "norm"),          Font("ftest", "plain"),
    };
    // Checked before anything is drawn, so a missing font leaves the display as it was.
    for (const gdi_font_record* f : fonts)
        if (!f) return false;
    const std::uint8_t* sign = nullptr;
    std::uint8_t table = 0;
    if (!uilayout_find_animation(&sign, 0x8000001A, &table)) return false;
    GDI_DISPLAY* lcd = &gdi_lcd_disp;

    // The scheme's background.
    GDI_CONTEXT ctx = Context(227, 0);
    gdi_fillrect(lcd, &ctx, 0, 0, 128, 128);

    // Fills under the mode words: a checker in black and white (copy), the
    // complement exclusive-ored over a part of it (4), a diagonal pattern in
    // the highlight over both with its gaps left undrawn (2), and a fill in
    // the background colour that draws nothing (256).
    static const std::uint8_t checker[8] = {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33};
    static const std::uint8_t diagonal[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    ctx = Context(215, 0);
    ctx.ink = checker;
    gdi_fillrect(lcd, &ctx, 2, 2, 40, 16);
    ctx = Context(215, 0, GDI_ATTRIB_XOR);
    gdi_fillrect(lcd, &ctx, 24, 6, 16, 8);
    ctx = Context(244, 227, GDI_ATTRIB_TRANSPARENT);
    ctx.ink = diagonal;
    gdi_fillrect(lcd, &ctx, 2, 2, 40, 16);
    // The same id for both colours makes foreground equal background in whatever scheme is loaded.
    // If the mode failed to hold this fill back, it would cover the three fills before it.
    ctx = Context(229, 229, GDI_ATTRIB_TRANSPARENT_BG);
    gdi_fillrect(lcd, &ctx, 2, 2, 40, 16);

    // Lines of thickness 1 to 3 and a dashed one; rectangles of thickness 1
    // to 3 nested; single pixels.
    for (std::uint8_t t = 1; t <= 3; ++t) {
        ctx = Context(t == 2 ? 244 : 215, 0);
        ctx.thickness = t;
        // The slope grows with the thickness: t = 1 runs from (2, 23) to (46, 29), t = 3 from (2,
        // 33) to (46, 45).
        gdi_line(lcd, &ctx, 2, static_cast<std::int16_t>(18 + 5 * t), 46, static_cast<std::int16_t>(21 + 8 * t));
        gdi_line(lcd, &ctx, static_cast<std::int16_t>(50 + 6 * t), 4, static_cast<std::int16_t>(52 + 6 * t), 44);
        gdi_rect(lcd, &ctx, static_cast<std::int16_t>(72 + 3 * (t - 1) * 2), static_cast<std::int16_t>(4 + 4 * (t - 1)),
                 static_cast<std::int16_t>(24 - 6 * (t - 1) * 2), static_cast<std::int16_t>(36 - 8 * (t - 1)));
    }
    static const std::uint8_t dashes[8] = {0x0F, 0x0F, 0x0F, 0x0F};
    ctx = Context(210, 0, GDI_ATTRIB_TRANSPARENT);
    ctx.ink = dashes;
    gdi_line(lcd, &ctx, 2, 46, 66, 46);
    ctx = Context(210, 0);
    for (int i = 0; i < 6; ++i) gdi_pixel(lcd, &ctx, static_cast<std::int16_t>(4 + 3 * i), 42);

    // The information sign through its mask and the scheme's palette; the
    // scroll arrows; a frame of the busy animation.
    pixmap_data_draw(sign + (sign[2] | sign[3] << 8), sign + (sign[4] | sign[5] << 8), lcd, Context(0, 0xFF), 104, 4,
                     0);
    const std::uint8_t* arrow = nullptr;
    for (std::uint32_t id : {0x8000006Cu, 0x8000006Du}) {
        // Drawing has begun by now, so a false from here or from the busy lookup leaves a partly
        // drawn picture.
        if (!uilayout_find_animation(&arrow, id, &table)) return false;
        pixmap_data_draw(arrow + (arrow[2] | arrow[3] << 8), nullptr, lcd, Context(215, 0, GDI_ATTRIB_TRANSPARENT),
                         static_cast<std::int16_t>(id == 0x8000006C ? 104 : 113), 28, 0);
    }
    const std::uint8_t* busy = nullptr;
    if (!uilayout_find_animation(&busy, 0x80000062, &table)) return false;
    const std::uint8_t* frame = busy + 8;  // the first frame record
    // The offset counts from the frame record, not from the start of the animation.
    pixmap_data_draw(frame + (frame[2] | frame[3] << 8), nullptr, lcd, Context(0, 0), 106, 32, 0);
    // A plain one-bit horizontal pixmap in the highlight.
    static const std::uint8_t cross[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    const GDI_PIXMAP cross_pixmap{GDI_TYPE_MONO_HOR, 8, 8, cross};
    ctx = Context(244, 0, GDI_ATTRIB_TRANSPARENT);
    gdi_pixmap(lcd, &ctx, &cross_pixmap, 120, 20);

    // Text in every family: transparent, on painted cells, and a colour
    // replacement that marks a word.
    ctx = Context(215, 0, GDI_ATTRIB_TRANSPARENT_BG);
    Text(fonts[0], ctx, u"V12 \u00C5\u00DF\u0416\u03A9 \u0E01\u0E48 \uFEFB\u05D0", 2, 48 + fonts[0]->ascent);
    ctx = Context(215, 228);
    const std::int16_t end = Text(fonts[1], ctx, u"Velto 16 norm", 2, 60 + fonts[1]->ascent);
    GDI_CONTEXT mark = Context(0, 0);
    // Works on the cells that the run above painted in 228, so it must follow that text, and the
    // text needs a mode that paints its background. The width is half the end position: an end of
    // 80 recolours 40 columns from x = 2.
    gdi_color_replace(lcd, &mark, Id(228), Id(230), 2, 60, static_cast<std::int16_t>(end / 2), 16);
    ctx = Context(244, 0, GDI_ATTRIB_TRANSPARENT_BG);
    Text(fonts[2], ctx, u"Bold 23", 2, 76 + fonts[2]->ascent);
    ctx = Context(215, 0, GDI_ATTRIB_TRANSPARENT_BG);
    // The three styles form one line: each run starts where the last one ended, and the trailing
    // spaces keep the words apart.
    std::int16_t x = Text(fonts[3], ctx, u"plain ", 2, 99 + fonts[3]->ascent);
    x = Text(fonts[4], ctx, u"italic ", x, 99 + fonts[4]->ascent);
    Text(fonts[5], ctx, u"bold", x, 99 + fonts[5]->ascent);
    // Each font adds its own ascent to row 111, so the runs share a top row, while their baselines
    // differ if their ascents do.
    x = Text(fonts[6], ctx, u"Java ", 2, 111 + fonts[6]->ascent);
    x = Text(fonts[7], ctx, u"\u4E2D\u6587", x, 111 + fonts[7]->ascent);
    Text(fonts[8], ctx, u" ftest", x, 111 + fonts[8]->ascent);
    return true;
}
