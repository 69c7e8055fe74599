// PixmapDrawer.
#include "wgt_pixmap.h"

#include <algorithm>

#include "colorscheme.h"
#include "panel.h"
#include "pixmap_data.h"

namespace {

// Shows one image inside a widget's rectangle. Construction and reload copy the placement
// attributes into struct fields, which the get and set handlers then use and the draw handler
// reads. A draw sizes the image from its header, aligns it, records the resulting rectangle in one
// shared static, narrows the widget's clip and paints through a copy of its drawing context. The
// placing event runs the same handler and leaves out only the painting. Until a source kind is
// set, no image is recognised and the size stays 0.
constexpr AttrWord kDefaults[] = {
    13,
    attr_short(ATTR_PIX_H_ALIGN, 3), attr_short(ATTR_PIX_V_ALIGN, 3), attr_short(ATTR_PIX_X, 0),
    attr_short(ATTR_PIX_Y, 0),       attr_short(ATTR_PIX_ANCHOR_ATTR, 0), attr_short(ATTR_PIX_ANCHOR_X, 0x7FFF),
    attr_short(ATTR_PIX_ANCHOR_Y, 0x7FFF), attr_short(ATTR_PIX_PLAIN_ATTR, 0), attr_short(0xC00B, 0),
    attr_short(0xC03D, 0),           attr_short(0xC03C, 1),          attr_short(ATTR_PIX_KEEP_MODE, 1),
};
// The first word counts itself, so 13 stands for 12 attributes, and ReadAll relies on it as its
// loop bound.
static_assert(sizeof kDefaults / sizeof(AttrWord) == kDefaults[0]);

// The index of the scheme whose palettes were loaded last (0: scheme 1).
std::uint8_t g_palettes_of = 0;

PixmapDrawer* P(void* o) { return static_cast<PixmapDrawer*>(o); }

// The field of one of the class's attributes, or null.
template <class T>
bool Field(PixmapDrawer* p, std::uint16_t id, T f) {
    // The callback receives the field by reference with its real type, so one switch serves
    // reading, writing and bulk loading. An attribute added to kDefaults also needs a case here,
    // or ReadAll drops its value silently.
    switch (id) {
        case ATTR_PIX_H_ALIGN: f(p->h_align); return true;
        case ATTR_PIX_V_ALIGN: f(p->v_align); return true;
        case ATTR_PIX_X: f(p->x_offset); return true;
        case ATTR_PIX_Y: f(p->y_offset); return true;
        case ATTR_PIX_ANCHOR_ATTR: f(p->anchor_attr); return true;
        case ATTR_PIX_ANCHOR_X: f(p->anchor_x); return true;
        case ATTR_PIX_ANCHOR_Y: f(p->anchor_y); return true;
        case ATTR_PIX_PLAIN_ATTR: f(p->plain_attr); return true;
        case 0xC00B: f(p->option_c00b); return true;
        case 0xC03D: f(p->option_c03d); return true;
        case 0xC03C: f(p->option_c03c); return true;
        case ATTR_PIX_KEEP_MODE: f(p->keep_mode); return true;
        default: return false;
    }
}

void ReadAll(PixmapDrawer* p) {
    for (std::uint32_t i = 1; i < kDefaults[0]; ++i) {
        const std::uint16_t id = attr_id_of(kDefaults[i]);
        const std::uint32_t v = CoreWidget_GetAttribute(p, id);
        // The cast narrows to the field's width, so an 8-bit field keeps only the low byte of its
        // attribute.
        Field(p, id, [v](auto& field) { field = static_cast<std::remove_reference_t<decltype(field)>>(v); });
    }
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    // The static holds the scheme number less one, hence the + 1. Palettes are shared by all
    // drawers, so they are loaded again only when a widget is built under another scheme.
    if (colorscheme_get_current() != g_palettes_of + 1)
        g_palettes_of = static_cast<std::uint8_t>(colorscheme_load_palettes());
    PixmapDrawer* p = P(o);
    p->source_kind = 0;
    DrawableWidget_ConstructFrom(&PixmapDrawer_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                 reinterpret_cast<const PANEL_CREATION*>(a3));
    // This has to follow the base construction, since it queries attributes of the widget being
    // built.
    ReadAll(p);
    return ooc_ptr(o);
}

OocWord GetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    OocWord v = 0;
    // The class's own attributes are answered from the struct, and any other id goes up to the
    // superclass.
    if (Field(P(o), static_cast<std::uint16_t>(a1), [&v](auto& field) { v = field; })) return v;
    return ooc_send_super(&PixmapDrawer_Class.base, o, id, a1, a2, a3);
}

OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The field is updated at once so that the next draw sees the value, but the event still goes
    // on to the superclass, whose result is returned for known and unknown ids alike.
    Field(P(o), static_cast<std::uint16_t>(a1),
          [a2](auto& field) { field = static_cast<std::remove_reference_t<decltype(field)>>(a2); });
    return ooc_send_super(&PixmapDrawer_Class.base, o, id, a1, a2, a3);
}

OocWord Reload(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ReadAll(P(o));
    return ooc_send_super(&PixmapDrawer_Class.base, o, id, a1, a2, a3);
}

// One axis: alignment 1 start, 2 end, 3 centre, others by offset; never
// before the rectangle's start (16-bit arithmetic, as offsets may wrap).
std::uint16_t Align(std::uint8_t align, std::uint16_t start, std::uint16_t extent, std::uint16_t size,
                    std::uint16_t offset) {
    // With start 10, extent 100 and size 40, end gives 70 and centre gives 10 + 50 - 20 = 40. With
    // extent 20 and size 30, centre gives 10 + 10 - 15 = 5, which is raised to the start, 10.
    std::uint16_t v;
    switch (align) {
        case 1: v = start; break;
        case 2: v = static_cast<std::uint16_t>(start + extent - size); break;
        case 3: v = static_cast<std::uint16_t>(start + extent / 2 - size / 2); break;
        default: v = static_cast<std::uint16_t>(start + offset); break;
    }
    return v < start ? start : v;
}

// Every draw returns a pointer to this one rectangle, so a caller must copy it before another
// pixmap widget is placed or drawn.
WIDGET_RECT g_result;

}  // namespace

// The arguments are the inner rectangle, the clip rectangle (may be null) and the draw record (may
// be null). An override replaces six placement values together, while the anchor point and the
// keep mode still come from the widget.
OocWord PixmapDrawer_Draw(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PixmapDrawer* p = P(o);
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    const auto* k = reinterpret_cast<const WIDGET_RECT*>(a2);
    const auto* d = reinterpret_cast<const PIXMAP_DRAW_RECORD*>(a3);
    const PIXMAP_OVERRIDE* ov = d ? d->override_rec : nullptr;
    const std::uint8_t h_align = ov ? ov->h_align : p->h_align;
    const std::uint8_t v_align = ov ? ov->v_align : p->v_align;
    const std::uint16_t x_offset = ov ? ov->x_offset : p->x_offset;
    const std::uint16_t y_offset = ov ? ov->y_offset : p->y_offset;
    const std::uint8_t anchor_attr = ov ? ov->anchor_attr : p->anchor_attr;
    const std::uint8_t plain_attr = ov ? ov->plain_attr : p->plain_attr;

    const void* image = d ? d->image : nullptr;
    std::uint16_t width = 0, height = 0;
    bool found = false;
    const auto* header = static_cast<const std::uint8_t*>(image);
    if (p->source_kind == PIXMAP_SOURCE_RESOURCE && header) {
        // The size is stored low byte first: bytes 0x2C, 0x01 give a width of 300.
        width = static_cast<std::uint16_t>(header[0] | header[1] << 8);
        height = static_cast<std::uint16_t>(header[2] | header[3] << 8);
        found = true;
    } else if (p->source_kind == PIXMAP_SOURCE_PLAIN && image) {
        const auto* pix = static_cast<const GDI_PIXMAP*>(image);
        width = static_cast<std::uint16_t>(pix->width);
        height = static_cast<std::uint16_t>(pix->height);
        found = true;
    }
    const std::uint16_t x = Align(h_align, r.x, r.width, width, x_offset);
    const std::uint16_t y = Align(v_align, r.y, r.height, height, y_offset);
    g_result = WIDGET_RECT{r.x, r.y, width, static_cast<std::uint8_t>(height)};
    // Only border results 0 and 1 report where the image landed; for others the rectangle keeps
    // the inner origin with the image's size.
    if (p->base.border_result == 0 || p->base.border_result == 1) {
        g_result.x = static_cast<std::uint8_t>(x);
        g_result.y = static_cast<std::uint8_t>(y);
    }
    // Without a clip area the caller still gets the placement, and the widget's context stays as
    // it was.
    if (!k || k->width == 0) return ooc_ptr(&g_result);

    GDI_CONTEXT& wctx = p->base.ctx;
    // The clip becomes the overlap of the old clip and the inner rectangle. It is worked out in
    // int and written back to the widget's own context, so it outlasts this draw; with no overlap
    // both sizes become 0.
    const int x0 = std::max<int>(wctx.clip_x, r.x), y0 = std::max<int>(wctx.clip_y, r.y);
    const int x1 = std::min<int>(wctx.clip_x + wctx.clip_width, r.x + r.width);
    const int y1 = std::min<int>(wctx.clip_y + wctx.clip_height, r.y + r.height);
    wctx.clip_x = static_cast<std::int16_t>(x0);
    wctx.clip_y = static_cast<std::int16_t>(y0);
    wctx.clip_width = static_cast<std::int16_t>(x1 > x0 && y1 > y0 ? x1 - x0 : 0);
    wctx.clip_height = static_cast<std::int16_t>(x1 > x0 && y1 > y0 ? y1 - y0 : 0);

    // Attribute, anchor, palette and mode are changed on a copy, so they don't leak into later
    // drawing with the widget's context.
    GDI_CONTEXT ctx = wctx;
    if (anchor_attr) {
        ctx.attribute = anchor_attr;
        // 0x7FFF selects the image's middle, so a width of 41 puts the anchor at 20.
        ctx.anchor_x = static_cast<std::int16_t>(p->anchor_x == 0x7FFF ? width / 2 : p->anchor_x);
        ctx.anchor_y = static_cast<std::int16_t>(p->anchor_y == 0x7FFF ? height / 2 : p->anchor_y);
    } else {
        ctx.attribute = plain_attr;
    }
    const bool resource = p->source_kind == PIXMAP_SOURCE_RESOURCE && found;
    // The header is read only when a resource was found, so it can't be null here. Only this
    // combination keeps the context's palette pointer; every other image is drawn with it cleared.
    if (resource && (header[7] & 0x7F) == 3 && p->base.text_mode == 1) {
        ctx.bg = 0xFF;
    } else {
        ctx.ptr_palette = nullptr;
    }
    if (p->keep_mode == 0) ctx.mode = GDI_ATTRIB_COPY;
    // An image was found only if the record exists, so reading its mask below needs no further
    // null test. A resource takes the mask as an argument, a plain pixmap through the context.
    if (id != PIXMAP_PLACE) {
        const auto dx = static_cast<std::int16_t>(x), dy = static_cast<std::int16_t>(y);
        if (resource) {
            pixmap_data_draw(header, static_cast<const std::uint8_t*>(d->mask), &gdi_lcd_disp, ctx, dx, dy, 0);
        } else if (found) {
            ctx.mask = static_cast<const GDI_PIXMAP*>(d->mask);
            gdi_pixmap(&gdi_lcd_disp, &ctx, static_cast<const GDI_PIXMAP*>(image), dx, dy);
        }
    }
    return ooc_ptr(&g_result);
}

namespace {
// Three events share the draw handler, which tells placing from drawing by the event id.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {WGT_GET_ATTRIBUTE, GetAttribute}, {WGT_SET_ATTRIBUTE, SetAttribute},
    {WGT_RELOAD, Reload},       {WGT_DRAW, PixmapDrawer_Draw},     {PIXMAP_DRAW, PixmapDrawer_Draw},
    {PIXMAP_PLACE, PixmapDrawer_Draw}, {0, nullptr},
};
}  // namespace

// The count of 7 leaves out the closing null entry and must grow with the table.
const WidgetClass PixmapDrawer_Class = {
    {&PixmapDrawer_Class.base, &DrawableWidget_Class.base, kEvents, 7, sizeof(PixmapDrawer), "PixmapDrawer"},
    kDefaults, PixmapDrawer_Draw, 0, 4, DrawableWidget_styles};
