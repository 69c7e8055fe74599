// SingleLineWidget, ProgressbarWidget and SLMProgressbarWidget.
#include "wgt_progress.h"

#include <algorithm>
#include <cmath>

#include "colorscheme.h"
#include "panel.h"
#include "text.h"

namespace {

// Draws a single line of text and builds progress bars on top of it. The text routine wraps the
// text in a temporary source, lays it out in the widget's view, tries the fallback font when the
// line is too high, and then places and draws it. The bars hold value, limits and step as
// attributes, which the step events change and the draw handler reads back. A bar paints its fill,
// then an optional frame, then its label through the same text routine, all sharing the widget's
// drawing context, so the order of clip and colour changes matters.
constexpr std::uint8_t kLineOption = 0x01;

TextAttributes* T(void* o) { return &static_cast<PhoneNumberWidget*>(o)->text; }

std::uint32_t Ctl(txl_view* v, std::uint16_t op, std::uint32_t value, const void* ptr = nullptr) {
    return txl_view_control(v, op, value, const_cast<void*>(ptr));
}

// The superclass runs first because the font and line gap read here belong to the text block it
// sets up. Without a primary font no view is made here, and SingleLineWidget_DrawText then draws
// nothing.
OocWord SingleConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SingleLineWidget_Class.base, o, id, a1, a2, a3);
    TextAttributes* t = T(o);
    t->status |= TEXT_STATUS_CHANGED;
    if (t->primary_font) {
        const txl_geometry none{0, 0, 0};
        t->view = txl_view_new_static(t->primary_font, t->line_gap, nullptr, &none, 6);
    }
    return ooc_ptr(o);
}

// SingleLineWidget_DrawText returns a pointer to this shared rectangle, so the result holds only
// until the next text is drawn.
WIDGET_RECT g_result;

}  // namespace

// Returns the empty rectangle when the widget is hidden or has no text, font or view, and also
// when the source or a needed fallback font can't be had. These early returns leave the changed
// flag set.
const WIDGET_RECT* SingleLineWidget_DrawText(void* o, const WIDGET_RECT* rect_in) {
    auto* w = static_cast<PhoneNumberWidget*>(o);
    TextAttributes* t = T(o);
    const WIDGET_RECT rect = *rect_in;
    if (!w->base.shown || !t->text || !t->primary_font || !t->view) return &widget_rect_none;
    txl_view* v = t->view;
    // The source lives for this call only. Each return after this point must send op 22 and then
    // destroy it, in that order, or it leaks.
    txl_source* buffer = txl_number_source_new(t->text, 0);
    if (!buffer) return &widget_rect_none;
    // Width goes in the high 16 bits and height in the low: 100 by 20 becomes 0x00640014.
    const std::uint32_t box = static_cast<std::uint32_t>(rect.width) << 16 | rect.height;
    Ctl(v, 7, 0, buffer);
    Ctl(v, 5, box);
    Ctl(v, 2, t->line_gap, t->primary_font);
    Ctl(v, 12, 0);
    // The line bit is added for this call alone. The widget's own options keep their value, which
    // the test of the same bit after drawing depends on.
    Ctl(v, 12, t->options | kLineOption);
    Ctl(v, 16, t->truncation ? 1 : 0, t->truncation ? t->marker : nullptr);
    txl_view_layout(v, 0);
    txl_geometry extent{};
    Ctl(v, 13, 0, &extent);
    // The fallback is tried only when the line is too high and a fallback name is set. Its style
    // defaults to the primary one, and a font once found is kept for later draws.
    if (rect.height < extent.height && t->fallback.name) {
        if (!t->fallback_font)
            font_find_by_name(t->fallback.name, t->fallback.style ? t->fallback.style : t->primary.style, &t->fallback_font);
        if (!t->fallback_font) {
            Ctl(v, 22, 0);
            txl_source_destroy(buffer);
            return &widget_rect_none;
        }
        // The extent measured so far belongs to the primary font, so the text is laid out and
        // measured again.
        Ctl(v, 2, t->line_gap, t->fallback_font);
        txl_view_layout(v, 0);
        Ctl(v, 13, 0, &extent);
    }
    g_result = WIDGET_RECT{rect.x, rect.y, extent.width, extent.height};
    // Text that is still too high is not drawn at all, and the result has no size.
    if (rect.height < extent.height) {
        g_result.width = 0;
        g_result.height = 0;
    } else {
        // Placement may move the rectangle's top and changes the extent too, so it works on a copy
        // and the drawing uses the moved values.
        WIDGET_RECT place = rect;
        PhoneNumberWidget_PlaceText(w, &place, &g_result);
        txl_view_draw(v, &gdi_lcd_disp, &w->base.ctx, place.x, place.y, place.height);
        if (t->options & TEXT_OPTION_LINE_MODE) g_result.width = rect.width;
    }
    Ctl(v, 22, 0);
    txl_source_destroy(buffer);
    t->status &= static_cast<std::uint8_t>(~TEXT_STATUS_CHANGED);
    return &g_result;
}

namespace {

OocWord SingleDraw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_ptr(SingleLineWidget_DrawText(o, reinterpret_cast<const WIDGET_RECT*>(a1)));
}

// ---- Progress bars ----

std::uint16_t Get16(void* o, std::uint16_t id) { return static_cast<std::uint16_t>(CoreWidget_GetAttribute(o, id)); }
void Set(void* o, std::uint16_t id, std::uint32_t v) { ooc_send2(o, WGT_SET_ATTRIBUTE, id, v); }

// With value 85, step 10 and maximum 100, the first call stores 95 and returns 1, the second
// stores 100, reports the maximum and returns 0, and the third reports an attempt to go above and
// returns 1. The note goes out before the new value is stored. The sum is taken in 32 bits so that
// it can't wrap.
OocWord StepUp(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    std::uint16_t v = Get16(o, ATTR_PROGRESS_VALUE);
    const std::uint16_t s = Get16(o, ATTR_PROGRESS_STEP), m = Get16(o, ATTR_PROGRESS_MAX);
    if (v == m && s != 0) {
        CoreWidget_Report(o, PROGRESS_NOTE_ABOVE, 0);
        return 1;
    }
    OocWord result = 1;
    if (static_cast<std::uint32_t>(v) + s < m) {
        v = static_cast<std::uint16_t>(v + s);
    } else {
        v = m;
        CoreWidget_Report(o, PROGRESS_NOTE_MAX, 0);
        result = 0;
    }
    Set(o, ATTR_PROGRESS_VALUE, v);
    return result;
}

// Mirrors StepUp. Comparing minimum + step with the value avoids a negative difference: with value
// 5, step 10 and minimum 0, 10 < 5 fails and the value lands on 0.
OocWord StepDown(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    std::uint16_t v = Get16(o, ATTR_PROGRESS_VALUE);
    const std::uint16_t s = Get16(o, ATTR_PROGRESS_STEP), n = Get16(o, ATTR_PROGRESS_MIN);
    if (v == n && s != 0) {
        CoreWidget_Report(o, PROGRESS_NOTE_BELOW, 0);
        return 1;
    }
    OocWord result = 1;
    if (static_cast<std::uint32_t>(n) + s < v) {
        v = static_cast<std::uint16_t>(v - s);
    } else {
        v = n;
        CoreWidget_Report(o, PROGRESS_NOTE_MIN, 0);
        result = 0;
    }
    Set(o, ATTR_PROGRESS_VALUE, v);
    return result;
}

std::uint16_t SchemeColour(std::uint8_t id) { return colorscheme_get_display_color(colorscheme_get_current(), id); }

// Level-meter mapping of a value or threshold.
int Meter(int value, int low) {
    // Values up to 52 give the floor passed in; above that 50 is taken off, so 60 gives 10.
    // Results of 69 or more become 67, as for 120, which gives 70 first.
    int v = value > 52 ? value - 50 : low;
    return v >= 69 ? 67 : v;
}

OocWord BarDraw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* w = static_cast<PhoneNumberWidget*>(o);
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    if (!w->base.shown) return a1;
    const int x = r.x, y = r.y, width = r.width, height = r.height;
    // The fill stays 2 pixels inside each edge; a bar smaller than 4 pixels gets an inner size of
    // 0.
    const int inner_w = std::max(width - 4, 0), inner_h = std::max(height - 4, 0);
    const int value = Get16(o, ATTR_PROGRESS_VALUE), max = Get16(o, ATTR_PROGRESS_MAX);
    // The meter look needs this exact class, so a subclass doesn't get it, and creation attributes
    // whose first word is 7.
    const bool meter = ooc_class_of(o) == &SLMProgressbarWidget_Class.base && w->base.core.creation_attrs &&
                       w->base.core.creation_attrs[0] == 7;
    // A maximum of 0 fills nothing.
    double f = 0;
    int threshold = 0;
    if (meter) {
        // A meter uses the step attribute as its threshold. The floors differ, 3 here and 4 for
        // the value, so at the bottom the level stays above the mark.
        threshold = Meter(Get16(o, ATTR_PROGRESS_STEP), 3);
        if (max > 0) f = static_cast<double>(Meter(value, 4)) / max;
    } else if (max > 0) {
        f = static_cast<double>(value) / max;
    }
    // A value beyond the maximum fills the bar and no more.
    f = std::clamp(f, 0.0, 1.0);

    GDI_CONTEXT& ctx = w->base.ctx;
    const bool horizontal = CoreWidget_GetAttribute(o, ATTR_PROGRESS_HORIZONTAL) != 0;
    int fx = x + 2, fy = y + 2, fw = inner_w, fh = inner_h;
    if (horizontal) {
        // Adding 0.5 before truncating rounds to the nearest pixel: half of 95 is 47.5 and gives
        // 48. A tiny but nonzero value still shows one pixel.
        fw = static_cast<int>(std::trunc(f * inner_w + 0.5));
        if (value > 0 && max > 0 && fw < 1) fw = 1;
    } else if (meter) {
        // Here the empty part is rounded, not the filled one. With height 50 and a quarter filled,
        // empty is 38 and the fill 12, where the plain bar below would get 13.
        const int empty = static_cast<int>(std::trunc(inner_h * (1 - f) + 0.5));
        fh = inner_h - empty;
        fy = y + 2 + empty;
    } else {
        fh = static_cast<int>(std::trunc(f * inner_h + 0.5));
        if (value > 0 && max > 0 && fh < 1) fh = 1;
        fy = y + 2 + (inner_h - fh);
    }
    // The clip is set to the filled part. The plain bar relies on it: it paints the whole inner
    // area and lets the clip cut it to the value.
    ctx.clip_x = static_cast<std::int16_t>(fx);
    ctx.clip_y = static_cast<std::int16_t>(fy);
    ctx.clip_width = static_cast<std::int16_t>(fw);
    ctx.clip_height = static_cast<std::int16_t>(fh);
    if (meter) {
        // The meter's colour and mode stay in this copy.
        GDI_CONTEXT fill = ctx;
        fill.fg = SchemeColour(1);
        fill.mode = GDI_ATTRIB_COPY;
        if (fw > 0 && fh > 0) gdi_fillrect(&gdi_lcd_disp, &fill, static_cast<std::int16_t>(fx), static_cast<std::int16_t>(fy), static_cast<std::int16_t>(fw), static_cast<std::int16_t>(fh));
        // The threshold line may lie above the filled part, so the clip is opened to the whole bar
        // first.
        fill.clip_x = static_cast<std::int16_t>(x);
        fill.clip_y = static_cast<std::int16_t>(y);
        fill.clip_width = static_cast<std::int16_t>(width);
        fill.clip_height = static_cast<std::int16_t>(height);
        // With y 0, inner height 50, threshold 10 and maximum 100 the line is at 2 + 50 - 5 = 47.
        // A maximum of 0 would divide by zero, so the line goes to the bottom instead.
        const int mark = max > 0 ? y + 2 + inner_h - inner_h * threshold / max : y + 2 + inner_h;
        gdi_fillrect(&gdi_lcd_disp, &fill, static_cast<std::int16_t>(x + 2), static_cast<std::int16_t>(mark), static_cast<std::int16_t>(inner_w), 1);
    } else {
        ctx.fg = SchemeColour(244);
        ctx.mode = GDI_ATTRIB_TRANSPARENT_BG;
        if (fw > 0 && fh > 0) gdi_fillrect(&gdi_lcd_disp, &ctx, static_cast<std::int16_t>(x + 2), static_cast<std::int16_t>(y + 2), static_cast<std::int16_t>(inner_w), static_cast<std::int16_t>(inner_h));
    }
    // Set outside the frame test because the label is drawn with this context too.
    ctx.fg = SchemeColour(215);
    if (CoreWidget_GetAttribute(o, ATTR_PROGRESS_FRAME) != 0) {
        ctx.mode = GDI_ATTRIB_COPY;
        ctx.clip_x = static_cast<std::int16_t>(x);
        ctx.clip_y = static_cast<std::int16_t>(y);
        ctx.clip_width = static_cast<std::int16_t>(width);
        ctx.clip_height = static_cast<std::int16_t>(height);
        gdi_rect(&gdi_lcd_disp, &ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
    }
    // The label, as much of it as fits into w - 6, placed by the alignment.
    TextAttributes* t = T(o);
    // The text is resolved here only to measure it; the drawing below starts again from the
    // widget's own text.
    const ucs2_char* label_text = t->text ? text_get(t->text, text_current_language) : nullptr;
    if (label_text && t->primary_font) {
        int text_width = 0;
        for (const ucs2_char* c = label_text; *c; ++c) {
            GDI_GLYPH g{};
            font_get_glyph(t->primary_font, &g, *c);
            // Measuring stops at the first glyph that doesn't fit: with width 60 and glyphs of 8,
            // six take 48 and a seventh would pass 54.
            if (text_width + gdi_glyph_advance(g) > width - 6) break;
            text_width += gdi_glyph_advance(g);
        }
        // With x 0, width 100 and text 40 wide, the label starts at 3 by default, at 54 for
        // alignment 2 and at 30 for alignment 4.
        int left = x + 3;
        if (t->alignment == 2) left = x + width - 6 - text_width;
        else if (t->alignment == 4) left = x + (width - text_width) / 2;
        GDI_GLYPH space{};
        font_get_glyph(t->primary_font, &space, u' ');
        const int top = y + space.height / 2;
        const WIDGET_RECT label{static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
                                static_cast<std::uint16_t>(std::max(x + width - left, 0)),
                                static_cast<std::uint8_t>(std::max(y + height - top, 0))};
        ctx.mode = GDI_ATTRIB_TRANSPARENT;
        // The fill left the clip on the filled part, which would cut off the label beyond it.
        ctx.clip_x = static_cast<std::int16_t>(x);
        ctx.clip_y = static_cast<std::int16_t>(y);
        ctx.clip_width = static_cast<std::int16_t>(width);
        ctx.clip_height = static_cast<std::int16_t>(height);
        const std::uint8_t alignment = t->alignment;
        // The left edge already includes the alignment, so the text routine must not align again;
        // the setting is put back afterwards.
        t->alignment = 1;
        SingleLineWidget_DrawText(o, &label);
        t->alignment = alignment;
    }
    return a1;
}

// The bars keep their state in attributes, which the class declares.
const AttrWord kBarDefaults[] = {
    7,
    attr_short(ATTR_PROGRESS_VALUE, 0), attr_short(ATTR_PROGRESS_MAX, 100), attr_short(ATTR_PROGRESS_MIN, 0),
    attr_short(ATTR_PROGRESS_STEP, 1), attr_short(ATTR_PROGRESS_HORIZONTAL, 1), attr_short(ATTR_PROGRESS_FRAME, 0),
};
// The 7 counts the leading word as well as the six attributes.
static_assert(sizeof kBarDefaults / sizeof(AttrWord) == 7);

const OocEvent kSingleEvents[] = {{OOC_CONSTRUCT, SingleConstruct}, {WGT_DRAW, SingleDraw}, {0, nullptr}};
const OocEvent kBarEvents[] = {{PROGRESS_STEP_UP, StepUp}, {PROGRESS_STEP_DOWN, StepDown}, {WGT_DRAW, BarDraw}, {0, nullptr}};

}  // namespace

const WidgetClass SingleLineWidget_Class = {
    {&SingleLineWidget_Class.base, &PhoneNumberWidget_Class.base, kSingleEvents, 2, sizeof(SingleLineWidget),
     "SingleLineWidget"},
    nullptr, SingleDraw, 0, 4, DrawableWidget_styles};
// There is no constructor among the bar events, so building a bar goes through SingleLineWidget's,
// which makes the view its label needs. The instance size is unchanged because a bar adds no
// fields.
const WidgetClass ProgressbarWidget_Class = {
    {&ProgressbarWidget_Class.base, &SingleLineWidget_Class.base, kBarEvents, 3, sizeof(SingleLineWidget),
     "ProgressbarWidget"},
    kBarDefaults, BarDraw, 0, 4, DrawableWidget_styles};
// Differs from ProgressbarWidget only in identity and name; BarDraw compares the class to choose
// the meter look.
const WidgetClass SLMProgressbarWidget_Class = {
    {&SLMProgressbarWidget_Class.base, &SingleLineWidget_Class.base, kBarEvents, 3, sizeof(SingleLineWidget),
     "SLMProgressbarWidget"},
    kBarDefaults, BarDraw, 0, 4, DrawableWidget_styles};
