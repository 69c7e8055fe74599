// OutDev's primitives, state and text runs.
#include "outdev.h"

#include <algorithm>
#include <vector>

#include "colorscheme.h"
#include "text.h"
#include "txl.h"
#include "ucs2.h"
#include "ui_types.h"
#include "wgt_core.h"

OUTDEV_HIGHLIGHT outdev_highlight{};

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

OocWord Text(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    OUTDEV_TEXT_STYLE* style = id == OUTDEV_TEXT || id == OUTDEV_TEXT_MEASURE ? reinterpret_cast<OUTDEV_TEXT_STYLE*>(a3)
                                                                             : &O(o)->style;
    if (!style || !a2) return ooc_ptr(&widget_rect_none);
    const bool draw = id == OUTDEV_TEXT || id == OUTDEV_TEXT_DEFAULT;
    return ooc_ptr(OutDev_TextRun(O(o), reinterpret_cast<const std::uint16_t*>(a1),
                                  reinterpret_cast<WIDGET_RECT*>(a2), style, draw));
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OUTDEV_LINE, Line},   {OUTDEV_FILL, Fill}, {OUTDEV_FLUSH, Flush},
    {OUTDEV_CLEAR, Clear},      {OUTDEV_BEGIN, Begin}, {OUTDEV_END, End},   {OUTDEV_TEXT, Text},
    {OUTDEV_TEXT_MEASURE, Text}, {OUTDEV_TEXT_DEFAULT, Text}, {OUTDEV_TEXT_MEASURE_DEFAULT, Text},
    {0, nullptr},
};

// ---- Text runs ----

// The view of the text runs: made by the first run and kept. Between runs
// it holds the empty text, so it keeps no line records of the last run's
// text (they would hold their blocks until the next run) and no reference
// to that run's released lines.
txl_view* g_view = nullptr;
txl_source* g_empty = nullptr;
WIDGET_RECT g_extent;

std::uint32_t Ctl(txl_view* v, std::uint16_t op, std::uint32_t value, const void* ptr = nullptr) {
    return txl_view_control(v, op, value, const_cast<void*>(ptr));
}

txl_source* NewLines(const std::uint16_t* s, std::size_t n) {
    txl_source* lines = txl_source_new(static_cast<std::int32_t>(n + 2));
    if (!lines) return nullptr;
    for (std::size_t i = 0; i < n; ++i) lines->ops->insert_advance(lines, s[i]);
    return lines;
}

// Lays the view out: its extent, and its status (bit 2 start shown, bit 3
// end shown).
std::uint32_t Layout(txl_view* v, txl_geometry* extent) {
    txl_view_layout(v, 0);
    *extent = txl_geometry{};
    Ctl(v, 13, 0, extent);
    return Ctl(v, 15, 0);
}

int Width(const gdi_font_record* font, const std::uint16_t* s, std::size_t n) {
    int width = 0;
    for (std::size_t i = 0; i < n; ++i) {
        OUTDEV_GLYPH_BOX box{};
        OutDev_MeasureGlyphs(font, &box, s + i, 1);
        width += box.width;
    }
    return width;
}

// Characters before window line `line`.
std::size_t LineStart(txl_view* v, int line) {
    std::size_t n = 0;
    for (int i = 0; i < line; ++i) {
        txl_line_info info{};
        if (v->ctrl->ops->get_line(v->ctrl, static_cast<std::int16_t>(i), &info) & TXL_LINE_NONE) break;
        n += info.count;
    }
    return n;
}

// Replaces the view's text by `text`; the old lines are released.
void Replace(txl_view* v, txl_source** lines, const std::vector<std::uint16_t>& text) {
    txl_source* next = NewLines(text.data(), text.size());
    if (!next) return;
    Ctl(v, 7, 0, next);
    txl_source_destroy(*lines);
    *lines = next;
}

// Cuts a text that does not fit to its first (or, ellipsis first, last)
// characters that fit in `cut` lines with the ellipsis text.
std::uint32_t Cut(OutDev* d, txl_view* v, txl_source** lines, const std::uint16_t* s, std::size_t n,
                  const WIDGET_RECT& r, const gdi_font_record* font, txl_geometry* extent) {
    const std::uint16_t* ell = d->ellipsis ? d->ellipsis : kEllipsis;
    const std::size_t en = ucs2_strlen(ell);
    const int w = Width(font, ell, en);
    const int cut = d->cut_lines;
    std::size_t keep;
    if (d->ellipsis_first) {
        // The end of the text: as many characters as the lines hold beside
        // the ellipsis text.
        int room = cut * static_cast<int>(r.width) - w;
        keep = 0;
        while (keep < n) {
            OUTDEV_GLYPH_BOX box{};
            OutDev_MeasureGlyphs(font, &box, s + n - keep - 1, 1);
            if (room < box.width) break;
            room -= box.width;
            ++keep;
        }
    } else {
        // The start of line cut - 1, then what fits of that line beside the
        // ellipsis text.
        keep = std::min(LineStart(v, cut - 1), n);
        int room = static_cast<int>(r.width) - w - 2;
        while (keep < n) {
            OUTDEV_GLYPH_BOX box{};
            OutDev_MeasureGlyphs(font, &box, s + keep, 1);
            if (room < box.width) break;
            room -= box.width;
            ++keep;
        }
    }
    // Fewer characters while the result still breaks into more lines than
    // the cut keeps.
    std::uint32_t status = 0;
    for (;;) {
        std::vector<std::uint16_t> text;
        if (d->ellipsis_first) {
            text.assign(ell, ell + en);
            text.insert(text.end(), s + n - keep, s + n);
        } else {
            text.assign(s, s + keep);
            text.insert(text.end(), ell, ell + en);
        }
        Replace(v, lines, text);
        status = Layout(v, extent);
        if (keep == 0 || ((status & 8) && v->ctrl->visible <= cut)) break;
        --keep;
    }
    return status;
}

}  // namespace

namespace {

// The text run; `shown`, when given, receives the number of the text's
// characters on the lines the rectangle holds.
const WIDGET_RECT* Run(OutDev* d, const std::uint16_t* t, WIDGET_RECT* r, OUTDEV_TEXT_STYLE* style, bool draw,
                       std::uint16_t* shown) {
    if (shown) *shown = 0;
    if (!t) {
        g_extent = WIDGET_RECT{r->x, r->y, 0, 0};
        return &g_extent;
    }
    const std::uint16_t* got = text_get(t, text_current_language);
    const std::vector<std::uint16_t> s(got, got + (got ? ucs2_strlen(got) : 0));
    const std::size_t n = s.size();
    const gdi_font_record* font = style->current_font;
    if (!font) font_find_by_name("velto_12", "light", &font);
    txl_source* lines = NewLines(s.data(), n);
    if (!lines || !font) {
        if (lines) txl_source_destroy(lines);
        g_extent = WIDGET_RECT{r->x, r->y, 0, 0};
        return &g_extent;
    }
    const txl_geometry area{0, r->width, r->height};
    if (!g_empty) g_empty = txl_source_new(3);
    if (!g_view && g_empty) g_view = txl_view_new_static(font, d->line_gap, g_empty, &area, 10);
    txl_view* v = g_view;
    if (!v) {
        txl_source_destroy(lines);
        g_extent = WIDGET_RECT{r->x, r->y, 0, 0};
        return &g_extent;
    }
    Ctl(v, 7, 0, lines);
    Ctl(v, 12, 0);
    Ctl(v, 2, d->line_gap, font);
    Ctl(v, 5, static_cast<std::uint32_t>(r->width) << 16 | r->height);

    std::uint32_t mode = 0;
    if (d->cut_lines && d->ellipsis_first) mode = 2;
    if (!(style->style_flags & OUTDEV_STYLE_KEEP_MODE)) mode = 2;
    if (style->style_flags & OUTDEV_STYLE_CUT_MODE) mode = d->cut_lines == 1 ? 1 : 2;
    if ((style->style_flags & OUTDEV_STYLE_WRAP) || !(d->no_wrap & 0x80)) mode |= 4;
    if (style->style_flags & OUTDEV_STYLE_CUT_ONE) {
        mode = 1;
        d->cut_lines = 1;
    }
    Ctl(v, 12, mode);

    // The scroll position is the text's reading position.
    std::uint16_t position = style->scroll;
    lines->ops->position(lines, TXL_SRC_POS_SET, &position);
    lines->ops->position(lines, TXL_SRC_POS_READ, &position);
    style->scroll = position;

    txl_geometry e{};
    std::uint32_t status = Layout(v, &e);
    d->result_flags = static_cast<std::uint8_t>((d->result_flags & ~1u) | ((status >> 3) & 1));
    if (d->cut_lines && !(status & 8)) status = Cut(d, v, &lines, s.data(), n, *r, font, &e);

    WIDGET_RECT& out = g_extent;
    out = WIDGET_RECT{r->x, 0, e.width, e.height};
    const bool rtl = ui_language_rtl();
    const auto right = static_cast<std::uint8_t>(r->x + r->width - out.width);
    switch (style->alignment & 0xFF) {
        case 1: Ctl(v, 9, rtl ? 3 : 1); break;
        case 2: Ctl(v, 9, rtl ? 1 : 3); break;
        case 3:
            if (Ctl(v, 9, 4) == 3) out.x = right;
            break;
        case 4:
            Ctl(v, 9, 2);
            out.x = static_cast<std::uint8_t>(r->x + (r->width - out.width) / 2);
            break;
        case 5: Ctl(v, 9, 1); break;
        case 6:
            Ctl(v, 9, 3);
            out.x = right;
            break;
        default: Ctl(v, 9, 4); break;
    }
    if (d->bottom_flag || (style->style_flags & OUTDEV_STYLE_BOTTOM))
        r->y = static_cast<std::uint8_t>(r->y + r->height - out.height);
    out.y = r->y;
    if (out.height > r->height) {
        out.width = 0;
        out.height = 0;
    } else if (draw) {
        GDI_CONTEXT ctx = style->ctx ? *style->ctx : gdi_default_context;
        const std::uint8_t scheme = colorscheme_get_current();
        if (outdev_highlight.on) {
            GDI_CONTEXT fill = ctx;
            fill.fg = colorscheme_get_display_color(scheme, outdev_highlight.selected ? 244 : 0);
            fill.mode = GDI_ATTRIB_COPY;
            gdi_fillrect(&gdi_lcd_disp, &fill, static_cast<std::int16_t>(r->x - 1), static_cast<std::int16_t>(r->y - 1),
                         static_cast<std::int16_t>(r->width + 2), static_cast<std::int16_t>(r->height + 2));
            const std::uint8_t fg = outdev_highlight.selected ? 0 : outdev_highlight.alternate ? 210 : 215;
            const std::uint8_t bg = outdev_highlight.selected ? 244 : 0;
            ctx.fg = colorscheme_get_display_color(scheme, fg);
            ctx.bg = colorscheme_get_display_color(scheme, bg);
        }
        txl_view_draw(v, &gdi_lcd_disp, &ctx, r->x, r->y, r->height);
        if (style->style_flags & OUTDEV_STYLE_XOR_LINE) {
            GDI_CONTEXT inv = ctx;
            inv.mode = GDI_ATTRIB_XOR;
            gdi_fillrect(&gdi_lcd_disp, &inv, r->x, r->y, static_cast<std::int16_t>(r->width), out.height);
            out.x = r->x;
            out.width = r->width;
        }
    }
    if (shown && v->ctrl->visible != 0) {
        // The last shown line's last character, counted from 1: the next
        // line would start after it.
        const auto* c = reinterpret_cast<const txl_static_ctrl*>(v->ctrl);
        const std::size_t last = static_cast<std::size_t>(c->base.top) + c->base.visible - 1;
        if (c->lines && c->base.top != TXL_NO_POSITION && last <= c->last && c->lines[last].start < TXL_LINE_EX_END)
            *shown = static_cast<std::uint16_t>(std::min<std::size_t>(c->lines[last].end, n));
    }
    // The view lets go of this run's text and its line records before the
    // lines are released.
    Ctl(v, 7, 0, g_empty);
    txl_source_destroy(lines);
    return &out;
}

}  // namespace

const WIDGET_RECT* OutDev_TextRun(OutDev* d, const std::uint16_t* t, WIDGET_RECT* r, OUTDEV_TEXT_STYLE* style,
                                  bool draw) {
    return Run(d, t, r, style, draw, nullptr);
}

std::uint16_t OutDev_TextShown(OutDev* d, const std::uint16_t* text, WIDGET_RECT* rect, OUTDEV_TEXT_STYLE* style) {
    if (!d || !rect || !style) return 0;
    std::uint16_t shown = 0;
    Run(d, text, rect, style, false, &shown);
    return shown;
}

const OocClass OutDev_Class = {&OutDev_Class, &Object_Class, kEvents, 11, sizeof(OutDev), "OutDev"};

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

