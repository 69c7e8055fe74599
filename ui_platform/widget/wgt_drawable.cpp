// DrawableWidget: geometry, colours, margins, a frame, the shown flag and the
// paint protocol through which the borders and the layouts draw and measure.
#include <algorithm>
#include <cstring>

#include "border_api.h"
#include "colorscheme.h"
#include "layout.h"
#include "panel.h"
#include "panel_server.h"
#include "wgt_core.h"

namespace {

// The first word is the length of the whole list in words, itself included. A short attribute
// takes one word and a long one two (id, then value), so 20 shorts and 7 longs give 1 + 20 + 14 =
// 35 at most; the assertion below checks the real total against the first word, so adding an
// attribute means raising it too.
constexpr AttrWord kDefaults[] = {
    34,
    attr_short(0xC0A3, 1), attr_short(0xC0A4, 1),
    attr_long(0x303C), 0, attr_long(0x303D), 215, attr_long(0x303E), 0, attr_long(0x3040), 0,
    attr_long(0x303F), 244, attr_long(0x3041), 244,
    attr_short(0xC0A5, 0), attr_short(0xC01F, 0), attr_short(0xC012, 1), attr_short(0xC013, 1),
    attr_short(0xC068, 0), attr_short(0xC069, 0), attr_short(0xC06A, 0), attr_short(0xC06B, 0),
    attr_short(0xC006, 0), attr_short(0xC00C, 0), attr_short(0xC017, 0), attr_short(0xC003, 0xFF),
    attr_short(0xC002, 0xFF), attr_short(0xC02D, 0xFF), attr_short(0xC02E, 0xFF), attr_short(0xC02F, 0),
    attr_short(0xC030, 0), attr_long(0x3029), 0,
};
static_assert(sizeof kDefaults / sizeof(AttrWord) == kDefaults[0]);

// The four style lists carry only the foreground and second colour, as colour scheme numbers: 1 +
// 2 * 2 = 5 words each.
constexpr AttrWord kStyleNormal[] = {5, attr_long(0x303D), 215, attr_long(0x303E), 0};
constexpr AttrWord kStyleFocused[] = {5, attr_long(0x303D), 0, attr_long(0x303E), 244};
constexpr AttrWord kStyleDimmed[] = {5, attr_long(0x303D), 217, attr_long(0x303E), 0};
constexpr AttrWord kStyleDimmedFocused[] = {5, attr_long(0x303D), 0, attr_long(0x303E), 217};

DrawableWidget* D(void* o) { return static_cast<DrawableWidget*>(o); }

// The colours can be converted only once the panel server exists and has a scheme. Reload and the
// enable switch test this first and otherwise leave the colour fields as they are.
bool SchemeReady() {
    const MessageParser* s = PanelServer_get();
    return s && s->colour_scheme;
}

// Turns a colour scheme number into a display colour. The number is cut to 8 bits, so 0 to 255 is
// the usable range.
std::uint16_t DisplayColour(std::uint32_t id) {
    return colorscheme_get_display_color(colorscheme_get_current(), static_cast<std::uint8_t>(id));
}

// Reads the attribute lists directly and keeps the low byte. The get-attribute event would not do
// here, as it answers with the very fields that Reload is about to fill.
std::uint8_t Byte(const void* w, std::uint16_t id) { return static_cast<std::uint8_t>(CoreWidget_GetAttribute(w, id)); }

// Works on the scheme numbers in the lists. The get-attribute event returns colours already
// converted, and converting those a second time would give wrong ones. The style byte must be up
// to date before the call, since the style lists supply two of the three colours.
void ReadColours(DrawableWidget* d) {
    d->ctx.fg = DisplayColour(CoreWidget_GetAttribute(d, ATTR_COLOUR_FOREGROUND));
    d->ctx.bg = DisplayColour(CoreWidget_GetAttribute(d, ATTR_COLOUR_SECOND));
    d->background = DisplayColour(CoreWidget_GetAttribute(d, ATTR_COLOUR_BACKGROUND));
}

// Asks for a new layout only when the value changes, so a reload that finds the same value costs
// none.
void SetShown(DrawableWidget* d, std::uint8_t shown) {
    if (shown != d->shown) PanelServer_relayout();
    d->shown = shown;
}

// The second argument is a DRAWABLE_CONSTRUCT; CoreWidget gets its zone, id and attribute list as
// three separate arguments. The layout's list is hooked in before the reload, so that the reload
// already sees its values. The shown flag starts at 0, which gives SetShown a defined value to
// compare with: a widget whose attribute is 1 asks for a layout here.
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* rec = reinterpret_cast<const DRAWABLE_CONSTRUCT*>(a2);
    DrawableWidget* d = D(o);
    d->border_arg = 0;
    ooc_send_super(&DrawableWidget_Class.base, o, OOC_CONSTRUCT, rec->zone, rec->id, ooc_ptr(rec->attributes));
    MessageParser* s = PanelServer_get();
    d->borders = s ? s->borders : nullptr;
    d->ctx = gdi_default_context;
    if (rec->layout_id != 0 && uilayout_class_for_id(rec->layout_id) && uilayout_exists(rec->layout_id))
        d->core.layout_attrs = uilayout_zone_attributes(rec->zone, rec->layout_id);
    d->shown = 0;
    d->border_result = 0;
    // Sent to the object and not to this class, so a subclass with its own reload handler gets the
    // event before the rest of its constructor has run.
    ooc_send0(o, WGT_RELOAD);
    return ooc_ptr(o);
}

// The widget leaves the border list before the core part is finalized, so that the list does not
// go on holding a widget that is gone.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DrawableWidget* d = D(o);
    d->border_id = 0;
    if (d->borders) border_remove_widget(d->borders, o);
    return ooc_send_super(&DrawableWidget_Class.base, o, id, a1, a2, a3);
}

// Answers from the cached fields and passes other ids up to CoreWidget. Colours come back as
// display colours although they are set as scheme numbers: after setting 215, the answer is the
// display colour of entry 215, not 215.
OocWord GetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DrawableWidget* d = D(o);
    switch (a1 & 0xFFFF) {
        case ATTR_COLOUR_BACKGROUND: return d->background;
        case ATTR_COLOUR_FOREGROUND: return d->ctx.fg;
        case ATTR_COLOUR_SECOND: return d->ctx.bg;
        case ATTR_SHOWN: return d->shown;
        case ATTR_MARGIN_TOP: return d->margin_top;
        case ATTR_MARGIN_BOTTOM: return d->margin_bottom;
        case ATTR_MARGIN_LEFT: return d->margin_left;
        case ATTR_MARGIN_RIGHT: return d->margin_right;
        case ATTR_TRANSPARENT: return d->transparent;
        case ATTR_TEXT_MODE: return d->text_mode;
        default: return ooc_send_super(&DrawableWidget_Class.base, o, id, a1, a2, a3);
    }
}

// CoreWidget handles the change first, then the cached field that painting uses is brought into
// line. Without the second step the new value would show only after a reload.
OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&DrawableWidget_Class.base, o, id, a1, a2, a3);
    DrawableWidget* d = D(o);
    const auto v = static_cast<std::uint32_t>(a2);
    switch (a1 & 0xFFFF) {
        case ATTR_COLOUR_BACKGROUND: d->background = DisplayColour(v); break;
        case ATTR_COLOUR_FOREGROUND: d->ctx.fg = DisplayColour(v); break;
        case ATTR_COLOUR_SECOND: d->ctx.bg = DisplayColour(v); break;
        case ATTR_BLINK: d->option = static_cast<std::uint8_t>(v); break;
        case ATTR_SHOWN: SetShown(d, static_cast<std::uint8_t>(v)); break;
        case ATTR_BORDER: d->border_id = v & 0xFFFF; break;
        case ATTR_MARGIN_TOP: d->margin_top = static_cast<std::uint8_t>(v); break;
        case ATTR_MARGIN_BOTTOM: d->margin_bottom = static_cast<std::uint8_t>(v); break;
        case ATTR_MARGIN_LEFT: d->margin_left = static_cast<std::uint8_t>(v); break;
        case ATTR_MARGIN_RIGHT: d->margin_right = static_cast<std::uint8_t>(v); break;
        case ATTR_TRANSPARENT: d->transparent = static_cast<std::uint8_t>(v); break;
        case ATTR_TEXT_MODE: d->text_mode = static_cast<std::uint8_t>(v); break;
        case ATTR_STYLE: d->core.style = static_cast<std::uint8_t>(v); break;
        case ATTR_ENABLED:
            // Only a real change of the dimmed bit goes on to read the colours again; disabling a
            // widget that is already dimmed ends in the last branch.
            if (v == 0 && !(d->core.style & 2)) {
                d->core.style |= 2;
            } else if (v != 0 && (d->core.style & 2)) {
                // Enabling resets the whole style byte, the focus bit included: style 1 becomes 3
                // when disabled and 0 when enabled again.
                d->core.style = 0;
            } else {
                break;
            }
            if (SchemeReady()) ReadColours(d);
            break;
        default: break;
    }
    return 0;
}

// Refills the cached fields from the attribute lists, then lets CoreWidget do its part. The style
// must be set before the colours are read, because it selects the style list. A style attribute of
// 1 on a disabled widget gives 1 | 2 = 3, dimmed and focused.
OocWord Reload(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DrawableWidget* d = D(o);
    d->margin_left = Byte(d, ATTR_MARGIN_LEFT);
    d->margin_right = Byte(d, ATTR_MARGIN_RIGHT);
    d->margin_top = Byte(d, ATTR_MARGIN_TOP);
    d->margin_bottom = Byte(d, ATTR_MARGIN_BOTTOM);
    d->border_id = CoreWidget_GetAttribute(d, ATTR_BORDER) & 0xFFFF;
    SetShown(d, Byte(d, ATTR_SHOWN));
    d->transparent = Byte(d, ATTR_TRANSPARENT);
    d->text_mode = Byte(d, ATTR_TEXT_MODE);
    d->core.style = static_cast<std::uint8_t>(Byte(d, ATTR_STYLE) | (CoreWidget_GetAttribute(d, ATTR_ENABLED) == 0 ? 2 : 0));
    d->option = Byte(d, ATTR_BLINK);
    if (SchemeReady()) ReadColours(d);
    return ooc_send_super(&DrawableWidget_Class.base, o, id, a1, a2, a3);
}

// The new style goes through the set-attribute event and not straight into the field, because the
// reload that follows reads the attribute back. Only bit 0 changes: a dimmed widget goes from 2 to
// 3 on focus and back to 2.
OocWord Focus(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const std::uint8_t style = D(o)->core.style;
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_STYLE, a1 ? (style | 1) : (style & ~1));
    ooc_send0(o, WGT_RELOAD);
    return 0;
}

// Answers the draw and measure events with a real, empty rectangle, so that a sender can read the
// result without a null test.
OocWord Empty(void*, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(&widget_rect_none); }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {WGT_GET_ATTRIBUTE, GetAttribute},
    {WGT_SET_ATTRIBUTE, SetAttribute},
    {WGT_PAINT, DrawableWidget_PaintHandler},
    {WGT_DRAW, Empty},
    {WGT_MEASURE, Empty},
    {WGT_FOCUS, Focus},
    {WGT_RELOAD, Reload},
    {0, nullptr},
};

// The class's own draw routine. It draws nothing, but being non-null it lets DrawableWidget_Paint
// go on to the background and the frame, and DrawableWidget_Place measure a plain widget.
OocWord Content(void*, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(&widget_rect_none); }

// Shared by all widgets and overwritten by the next paint or placement, so a caller must copy a
// result it wants to keep. Two records are used so that a later paint does not disturb a
// placement's result.
WIDGET_RECT g_paint_result;
WIDGET_RECT g_place_result;

const WIDGET_RECT* Result(const WIDGET_RECT& r) {
    g_paint_result = r;
    return &g_paint_result;
}

}  // namespace

const WIDGET_RECT widget_rect_none = {0, 0, 0, 0};

// The index is the style byte: bit 0 focused, bit 1 dimmed. The order must not change.
const AttrWord* const DrawableWidget_styles[4] = {kStyleNormal, kStyleFocused, kStyleDimmed, kStyleDimmedFocused};

const WidgetClass DrawableWidget_Class = {
    {&DrawableWidget_Class.base, &CoreWidget_Class.base, kEvents, 9, sizeof(DrawableWidget), "DrawableWidget"},
    kDefaults, Content, 0, 4, DrawableWidget_styles};

namespace {
// Builds the construct record on the stack, which is enough because it is read during the call.
// The last-child mark is removed from the zone, since the plain zone number is what looks up the
// layout's attributes. Without a creation record the layout id is 0, which the constructor takes
// as no layout.
OocWord ConstructWith(const OocClass* cls, void* widget, const PANEL_CHILD_ENTRY* entry, const AttrWord* attributes,
                      const PANEL_CREATION* creation) {
    const DRAWABLE_CONSTRUCT rec{entry->id, static_cast<std::uint16_t>(entry->zone & ~PANEL_ZONE_LAST), attributes,
                                 creation ? creation->layout_id : std::uint16_t{0}};
    return ooc_send_super(cls, widget, OOC_CONSTRUCT, 0, ooc_ptr(&rec), 0);
}
}  // namespace

OocWord DrawableWidget_ConstructFrom(const OocClass* cls, void* widget, const PANEL_CHILD_ENTRY* entry,
                                     const PANEL_CREATION* creation) {
    return ConstructWith(cls, widget, entry, entry->attributes, creation);
}

OocWord DrawableWidget_ConstructWithoutAttributes(const OocClass* cls, void* widget, const PANEL_CHILD_ENTRY* entry,
                                                  const PANEL_CREATION* creation) {
    return ConstructWith(cls, widget, entry, nullptr, creation);
}


// Paints background, frame and content in that order, each working inside what the one before
// left. With a clip of 0 by 0 it measures instead: background and frame are not drawn, but the
// inner rectangle is still worked out and the content routine is called with the empty clip to
// report its size.
const WIDGET_RECT* DrawableWidget_Paint(void* widget, const WIDGET_RECT* area, const WIDGET_RECT* clip,
                                        OocHandler content) {
    DrawableWidget* d = D(widget);
    if (!content) return &widget_rect_none;
    // Area and clip are copied first, so a nested paint that rewrites the static result cannot
    // change them under way, even when the caller passed that record.
    const WIDGET_RECT a = *area;
    WIDGET_RECT k = clip ? *clip : a;
    WIDGET_RECT inner{};
    const auto set_clip = [d](const WIDGET_RECT& r) {
        d->ctx.clip_x = r.x;
        d->ctx.clip_y = r.y;
        d->ctx.clip_width = static_cast<std::int16_t>(r.width);
        d->ctx.clip_height = r.height;
    };
    set_clip(k);
    const bool visible = k.width != 0 || k.height != 0;
    if (visible) {
        if (!d->transparent) {
            // The fill uses the context's foreground as its colour, so foreground and mode are
            // saved and put back for the frame and the content.
            const std::uint16_t fg = d->ctx.fg;
            const std::uint16_t mode = d->ctx.mode;
            d->ctx.fg = d->background;
            d->ctx.mode = GDI_ATTRIB_COPY;
            gdi_fillrect(&gdi_lcd_disp, &d->ctx, a.x, a.y, static_cast<std::int16_t>(a.width), a.height);
            d->ctx.fg = fg;
            d->ctx.mode = mode;
        }
        if (d->border_id)
            d->border_result = static_cast<std::uint8_t>(
                border_paint_frame(static_cast<int>(d->border_id), d->core.style, &d->ctx, d->border_arg, &a, &inner));
    } else if (d->border_id) {
        // Computes the rectangle inside the frame without drawing anything.
        d->border_result =
            static_cast<std::uint8_t>(border_frame_inner_rect(static_cast<int>(d->border_id), d->core.style, &d->ctx, &a, &inner));
    }
    if (!d->border_id) {
        inner = a;
        d->border_result = 0;
    }
    d->ctx.mode = d->text_mode ? GDI_ATTRIB_TRANSPARENT_BG : GDI_ATTRIB_COPY;
    // Border results 0 and 1 do not count as a frame. With any other result and an empty clip the
    // widget takes its whole area, and the content is not asked.
    const bool framed = d->border_result != 0 && d->border_result != 1;
    if (framed && (k.width == 0 || k.height == 0)) return Result(a);
    const int left = d->margin_left, right = d->margin_right, top = d->margin_top, bottom = d->margin_bottom;
    if (left || right || top || bottom) {
        // Example: inner 10,20 of 100 by 40 with margins left 4, right 6, top 2, bottom 3 becomes
        // 14,22 of 90 by 35. Margins wider than the area give 0, and the content is then skipped.
        const int w = std::max(0, inner.width - left - right);
        const int h = std::max(0, inner.height - top - bottom);
        inner.x = static_cast<std::uint8_t>(inner.x + left);
        inner.y = static_cast<std::uint8_t>(inner.y + top);
        inner.width = static_cast<std::uint16_t>(w);
        inner.height = static_cast<std::uint8_t>(h);
        const int x0 = std::max(inner.x, k.x), y0 = std::max(inner.y, k.y);
        const int x1 = std::min(inner.x + inner.width, k.x + k.width);
        const int y1 = std::min(inner.y + inner.height, k.y + k.height);
        // When clip and inner rectangle do not meet, the clip becomes empty. A measuring call ends
        // here as well, so its clip stays empty for the content.
        if (x1 - x0 < 0 || y1 - y0 < 0) {
            k = WIDGET_RECT{static_cast<std::uint8_t>(x0), static_cast<std::uint8_t>(y0), 0, 0};
        } else {
            k = WIDGET_RECT{static_cast<std::uint8_t>(x0), static_cast<std::uint8_t>(y0),
                            static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint8_t>(y1 - y0)};
        }
        set_clip(k);
    }
    if (inner.width != 0 && inner.height != 0) {
        // The result may lie in the static record, as when the content paints another widget, so
        // it is copied before Result writes there. The margins are added back: content at 14,22 of
        // 30 by 12 with the margins above reports 10,20 of 40 by 17.
        const auto* r = reinterpret_cast<const WIDGET_RECT*>(content(widget, WGT_DRAW, ooc_ptr(&inner), ooc_ptr(&k), 0));
        if (r && !widget_rect_empty(*r)) {
            WIDGET_RECT out = *r;
            out.x = static_cast<std::uint8_t>(std::max(0, r->x - left));
            out.y = static_cast<std::uint8_t>(std::max(0, r->y - top));
            out.width = static_cast<std::uint16_t>(out.width + left + right);
            out.height = static_cast<std::uint8_t>(out.height + top + bottom);
            return Result(out);
        }
    }
    if (framed) return Result(a);
    return &widget_rect_none;
}

OocWord DrawableWidget_PaintHandler(void* widget, std::uint16_t, OocWord area, OocWord clip, OocWord content) {
    return ooc_ptr(DrawableWidget_Paint(widget, reinterpret_cast<const WIDGET_RECT*>(area),
                                        reinterpret_cast<const WIDGET_RECT*>(clip), reinterpret_cast<OocHandler>(content)));
}

// Only the measure event receives area_out and the context; the paint branch leaves area_out
// untouched. Paint is sent as an event so that a subclass's own paint handler is used. A widget
// that fits neither branch takes the empty rectangle.
const WIDGET_RECT* DrawableWidget_Place(void* widget, const WIDGET_RECT* area, WIDGET_RECT* area_out, int measure,
                                        const LAYOUT_ARRANGE_CONTEXT* context) {
    const WidgetClass* cls = widget_class_of(widget);
    const WIDGET_RECT* r = nullptr;
    if (cls->flags & (WGT_CLASS_PANEL | WGT_CLASS_MEASURES)) {
        r = reinterpret_cast<const WIDGET_RECT*>(
            ooc_send(widget, WGT_MEASURE, ooc_ptr(area), ooc_ptr(area_out), ooc_ptr(context)));
    } else if (measure == 1 && cls->draw) {
        static const WIDGET_RECT kNoClip{};
        r = reinterpret_cast<const WIDGET_RECT*>(
            ooc_send(widget, WGT_PAINT, ooc_ptr(area), ooc_ptr(&kNoClip), reinterpret_cast<OocWord>(cls->draw)));
    }
    g_place_result = r ? *r : widget_rect_none;
    return &g_place_result;
}
