// ScrollbarWidget and its three appearances.
#include "wgt_scrollbar.h"

#include <algorithm>

#include "anim_format.h"
#include "av_helpers.h"
#include "colorscheme.h"
#include "gdi.h"
#include "pixmap_data.h"
#include "uilayout.h"

namespace {

struct Range {
    int position, minimum, maximum, step;
};

int Get(void* w, std::uint16_t id) { return static_cast<int>(CoreWidget_GetAttribute(w, id) & 0xFFFF); }
void Put(void* w, std::uint16_t id, int v) {
    ooc_send(w, WGT_SET_ATTRIBUTE, id, static_cast<std::uint16_t>(v), 0);
}

// The range put in order (the maximum repaired, the position clamped; only
// changed values are written) and the step.
Range Normalise(void* w) {
    std::uint16_t minimum = 0, maximum = 0, position = 0;
    tonebr_volume_limits(&minimum, &maximum, &position, w);
    return Range{position, minimum, maximum, Get(w, ATTR_SCROLL_STEP)};
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    DrawableWidget_ConstructFrom(&ScrollbarWidget_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                 reinterpret_cast<const PANEL_CREATION*>(a3));
    return 1;
}

OocWord Step(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    Range r = Normalise(o);
    const bool wrap = Get(o, ATTR_SCROLL_WRAP) != 0;
    const int span = r.maximum - r.minimum;
    int step = r.step;
    if (wrap && span < step) step %= span + 1;
    int p = r.position;
    if (id == SCROLLBAR_INCREASE) {
        if (p + step > r.maximum)
            p = wrap ? p + step + r.minimum - r.maximum - 1 : r.maximum;
        else
            p += step;
    } else {
        if (p - step < r.minimum)
            p = wrap ? p + r.maximum - step - r.minimum + 1 : r.minimum;
        else
            p -= step;
    }
    Put(o, ATTR_SCROLL_POSITION, p);
    CoreWidget_SetDirty(o, 1);
    return 0;
}

OocWord Extend(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const int m = Get(o, ATTR_SCROLL_MAXIMUM) + Get(o, ATTR_SCROLL_STEP);
    if (m <= 0xFFFE) Put(o, ATTR_SCROLL_MAXIMUM, m);
    CoreWidget_SetDirty(o, 1);
    return 0;
}

OocWord Shrink(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const int minimum = Get(o, ATTR_SCROLL_MINIMUM);
    const int m = Get(o, ATTR_SCROLL_MAXIMUM) - Get(o, ATTR_SCROLL_STEP);
    Put(o, ATTR_SCROLL_MAXIMUM, m >= minimum ? m : minimum);
    CoreWidget_SetDirty(o, 1);
    return 0;
}

OocWord Draw(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ScrollbarWidget_Class.base, o, id, a1, a2, a3);
    Normalise(o);
    const OocClass* cls = nullptr;
    switch (Get(o, ATTR_SCROLL_APPEARANCE)) {
        case SCROLLBAR_MENU: cls = &MenuScrollbar_Class; break;
        case SCROLLBAR_EQUALIZER: cls = &EqualizerScrollbar_Class; break;
        case SCROLLBAR_HORIZONTAL: cls = &HorizontalScrollbar_Class; break;
        default: return a1;
    }
    ScrollbarAppearance appearance{nullptr, nullptr};
    ooc_send(const_cast<OocClass*>(cls), OOC_CONSTRUCT, ooc_ptr(&appearance), 0, 0);
    return ooc_send(&appearance, SCROLLBAR_APPEARANCE_DRAW, a1, ooc_ptr(o), 0);
}

// ---- Appearances ----

OocWord AppearanceInit(void* cls, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* a = reinterpret_cast<ScrollbarAppearance*>(a1);
    if (a) a->cls = static_cast<const OocClass*>(cls);
    return a1;
}
OocWord AppearanceDraw(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

void Fill(DrawableWidget* w, std::uint8_t colour, int x, int y, int height) {
    w->ctx.fg = colorscheme_get_display_color(colorscheme_get_current(), colour);
    gdi_fillrect(&gdi_lcd_disp, &w->ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), w->ctx.thickness,
                 static_cast<std::int16_t>(height));
}

OocWord MenuDraw(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    auto* w = reinterpret_cast<DrawableWidget*>(a2);
    const int minimum = Get(w, ATTR_SCROLL_MINIMUM), maximum = Get(w, ATTR_SCROLL_MAXIMUM);
    const int position = Get(w, ATTR_SCROLL_POSITION);
    const int inner = r.height - 2;
    const int thumb = std::max(inner / (maximum - minimum + 1), 9);
    int top = r.y + 1;
    if (maximum != minimum) top += (inner - thumb) * (position - minimum) / (maximum - minimum);
    w->ctx.mode = 1;
    w->ctx.thickness = 3;
    Fill(w, 231, r.x + 1, r.y, r.height);
    Fill(w, 0, r.x + 1, top, thumb);
    Fill(w, 244, r.x + 1, top + 1, thumb - 2);
    return a1;
}

// The pixmap and mask of an animation's first frame; the cursor is left on
// that frame.
bool FirstFrame(ScrollbarAppearance* a, std::uint32_t id, const std::uint8_t** pixmap, const std::uint8_t** mask) {
    using namespace anim_format;
    const std::uint8_t* records = nullptr;
    std::uint8_t table = 0;
    if (!uilayout_find_animation(&records, id, &table) || !records) return false;
    for (unsigned k = 0; k < kMaxRecords; ++k) {
        const std::uint8_t* r = records + k * kRecordSize;
        const std::uint16_t op = static_cast<std::uint16_t>(r[0] | r[1] << 8);
        if (op != kOpEnd && op != kOpFrame && op != 4) continue;
        a->cursor = r;
        const std::uint16_t p = static_cast<std::uint16_t>(r[2] | r[3] << 8);
        const std::uint16_t m = static_cast<std::uint16_t>(r[4] | r[5] << 8);
        *pixmap = p == kNone ? nullptr : r + p;
        *mask = m == kNone ? nullptr : r + m;
        return *pixmap != nullptr;
    }
    return false;
}

int Width(const std::uint8_t* h) { return static_cast<std::int16_t>(h[0] | h[1] << 8); }
int Height(const std::uint8_t* h) { return static_cast<std::int16_t>(h[2] | h[3] << 8); }

GDI_CONTEXT Clipped(const WIDGET_RECT& r) {
    GDI_CONTEXT c = gdi_default_context;
    c.clip_x = r.x;
    c.clip_y = r.y;
    c.clip_width = static_cast<std::int16_t>(r.width);
    c.clip_height = r.height;
    return c;
}

// What the horizontal and equalizer bars share: the bar's pixmap centred in the rectangle the caller
// passes, clipped to it, and the widget's range.
struct BarLayout {
    WIDGET_RECT* rect;
    void* widget;
    WIDGET_RECT r;
    GDI_CONTEXT ctx;
    const std::uint8_t* bar;
    const std::uint8_t* bar_mask;
    int bw, bh, x0, y0;
};

bool LayBar(ScrollbarAppearance* a, OocWord a1, OocWord a2, std::uint32_t bar_id, BarLayout* l) {
    l->rect = reinterpret_cast<WIDGET_RECT*>(a1);
    l->widget = reinterpret_cast<void*>(a2);
    l->r = *l->rect;
    l->ctx = Clipped(l->r);
    l->bar = l->bar_mask = nullptr;
    if (!FirstFrame(a, bar_id, &l->bar, &l->bar_mask)) return false;
    l->bw = Width(l->bar);
    l->bh = Height(l->bar);
    l->x0 = l->r.x + (l->r.width - l->bw) / 2;
    l->y0 = l->r.y + (l->r.height - l->bh) / 2;
    return true;
}

void DrawBar(const BarLayout& l) {
    pixmap_data_draw(l.bar, l.bar_mask, &gdi_lcd_disp, l.ctx, static_cast<std::int16_t>(l.x0),
                     static_cast<std::int16_t>(l.y0), 0);
}

// The knob's offset along a track of `track` pixels for the widget's position in its range.
int KnobOffset(void* w, int track) {
    const int minimum = Get(w, ATTR_SCROLL_MINIMUM), maximum = Get(w, ATTR_SCROLL_MAXIMUM);
    const int position = Get(w, ATTR_SCROLL_POSITION);
    return maximum == minimum ? 0 : track * (position - minimum) / (maximum - minimum);
}

OocWord HorizontalDraw(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* a = static_cast<ScrollbarAppearance*>(o);
    BarLayout l;
    if (!LayBar(a, a1, a2, SCROLLBAR_HORIZONTAL_BAR, &l)) return a1;
    WIDGET_RECT* rect = l.rect;
    void* w = l.widget;
    const WIDGET_RECT r = l.r;
    GDI_CONTEXT ctx = l.ctx;
    const int bw = l.bw, bh = l.bh, x0 = l.x0, y0 = l.y0;
    DrawBar(l);
    const std::uint8_t *knob = nullptr, *knob_mask = nullptr;
    if (!FirstFrame(a, SCROLLBAR_HORIZONTAL_KNOB, &knob, &knob_mask)) return a1;
    const int kx = x0 + KnobOffset(w, bw - Width(knob));
    pixmap_data_draw(knob, knob_mask, &gdi_lcd_disp, ctx, static_cast<std::int16_t>(kx), static_cast<std::int16_t>(y0),
                     0);
    WIDGET_RECT out = r;
    if (Get(w, ATTR_SCROLL_FRAME) != 0) {
        ctx.fg = colorscheme_get_display_color(colorscheme_get_current(), 244);
        gdi_rect(&gdi_lcd_disp, &ctx, r.x, static_cast<std::int16_t>(y0 - 1), static_cast<std::int16_t>(bw),
                 static_cast<std::int16_t>(bh + 2));
        if (bw < r.width) out.width = static_cast<std::uint16_t>(bw);
        if (bh + 2 < r.height) {
            out.y = static_cast<std::uint8_t>(y0 - 1);
            out.height = static_cast<std::uint8_t>(bh + 2);
        }
    } else {
        if (bw < r.width) {
            out.x = static_cast<std::uint8_t>(x0);
            out.width = static_cast<std::uint16_t>(bw);
        }
        if (bh < r.height) {
            out.y = static_cast<std::uint8_t>(y0);
            out.height = static_cast<std::uint8_t>(bh);
        }
    }
    *rect = out;
    return a1;
}

OocWord EqualizerDraw(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* a = static_cast<ScrollbarAppearance*>(o);
    BarLayout l;
    if (!LayBar(a, a1, a2, SCROLLBAR_EQUALIZER_BAR, &l)) return a1;
    WIDGET_RECT* rect = l.rect;
    void* w = l.widget;
    const WIDGET_RECT r = l.r;
    const int bw = l.bw, bh = l.bh, x0 = l.x0, y0 = l.y0;
    if (Get(w, ATTR_SCROLL_FRAME) != 0) {
        GDI_CONTEXT fill = l.ctx;
        fill.fg = colorscheme_get_display_color(colorscheme_get_current(), 244);
        gdi_fillrect(&gdi_lcd_disp, &fill, r.x, static_cast<std::int16_t>(y0 - 1), static_cast<std::int16_t>(bw),
                     static_cast<std::int16_t>(bh + 2));
    }
    DrawBar(l);
    *rect = WIDGET_RECT{static_cast<std::uint8_t>(x0), static_cast<std::uint8_t>(y0), static_cast<std::uint16_t>(bw),
                        static_cast<std::uint8_t>(bh)};
    const std::uint8_t *knob = nullptr, *knob_mask = nullptr;
    if (!FirstFrame(a, SCROLLBAR_EQUALIZER_KNOB, &knob, &knob_mask)) return a1;
    const int kw = Width(knob), kh = Height(knob);
    const int d = KnobOffset(w, bh - kh);
    pixmap_data_draw(knob, knob_mask, &gdi_lcd_disp, l.ctx, static_cast<std::int16_t>(x0 + (bw - kw) / 2),
                     static_cast<std::int16_t>(y0 + bh - kh - d), 0);
    return a1;
}

const AttrWord kDefaults[] = {
    13,
    attr_short(ATTR_SCROLL_POSITION, 1),
    attr_short(ATTR_SCROLL_MINIMUM, 1),
    attr_short(ATTR_SCROLL_MAXIMUM, 1),
    attr_short(ATTR_SCROLL_STEP, 1),
    attr_short(ATTR_SCROLL_C072, 1),
    attr_short(ATTR_SCROLL_APPEARANCE, SCROLLBAR_MENU),
    attr_short(ATTR_SCROLL_FRAME, 0),
    attr_short(ATTR_SCROLL_WRAP, 1),
    attr_long(0x3001), reinterpret_cast<AttrWord>("tab"),
    attr_long(0x3003), reinterpret_cast<AttrWord>("plain"),
};
static_assert(sizeof kDefaults / sizeof(AttrWord) == 13);

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},      {SCROLLBAR_INCREASE, Step}, {SCROLLBAR_DECREASE, Step},
    {SCROLLBAR_EXTEND, Extend},      {SCROLLBAR_SHRINK, Shrink}, {WGT_DRAW, Draw},
    {0, nullptr},
};
const OocEvent kAppearanceEvents[] = {
    {OOC_CONSTRUCT, AppearanceInit}, {SCROLLBAR_APPEARANCE_DRAW, AppearanceDraw}, {0, nullptr}};
const OocEvent kMenuEvents[] = {{SCROLLBAR_APPEARANCE_DRAW, MenuDraw}, {0, nullptr}};
const OocEvent kEqualizerEvents[] = {{SCROLLBAR_APPEARANCE_DRAW, EqualizerDraw}, {0, nullptr}};
const OocEvent kHorizontalEvents[] = {{SCROLLBAR_APPEARANCE_DRAW, HorizontalDraw}, {0, nullptr}};

OocWord DrawContent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) { return Draw(o, id, a1, a2, a3); }

}  // namespace

const WidgetClass ScrollbarWidget_Class = {
    {&ScrollbarWidget_Class.base, &DrawableWidget_Class.base, kEvents, 6, sizeof(ScrollbarWidget), "ScrollbarWidget"},
    kDefaults, DrawContent, 0, 4, DrawableWidget_styles};
const OocClass ScrollbarAppearance_Class = {&ScrollbarAppearance_Class, &Object_Class, kAppearanceEvents, 2,
                                            sizeof(ScrollbarAppearance), "ScrollbarAppearance"};
const OocClass MenuScrollbar_Class = {&MenuScrollbar_Class, &ScrollbarAppearance_Class, kMenuEvents, 1,
                                      sizeof(ScrollbarAppearance), "MenuScrollbar"};
const OocClass EqualizerScrollbar_Class = {&EqualizerScrollbar_Class, &ScrollbarAppearance_Class, kEqualizerEvents, 1,
                                           sizeof(ScrollbarAppearance), "EqualizerScrollbar"};
const OocClass HorizontalScrollbar_Class = {&HorizontalScrollbar_Class, &ScrollbarAppearance_Class,
                                            kHorizontalEvents, 1, sizeof(ScrollbarAppearance), "HorizontalScrollbar"};
