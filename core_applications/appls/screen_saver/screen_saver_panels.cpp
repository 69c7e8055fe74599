// The screen saver's panels, each one drawable widget on the whole screen
// (zone 0x01 of its layout). The clock panel (layout 741): the clock text
// in large figures in the middle of a black screen, and the panel flag of
// command 0x92 (set: the text sits higher, leaving room for the idle
// screen's lower line). Every key press notifies 0x126 and every release
// 0x12A to the screen saver. The image panel (layout 348): command 0x90
// hands it the image start record, which it takes and reports with 0x92;
// it draws nothing of its own.
#include <cstdint>

#include "font.h"
#include "gdi.h"
#include "panel.h"
#include "screen_saver_app.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_core.h"

// Two widget classes and the static tables that tie them to their panels. A command from the
// panel's owner is looked up in the panel's map, whose action words turn it into a private set
// event for the single child widget; the handler stores the value in the widget. For the clock a
// set also marks the widget dirty and a later draw paints from the stored state, while the image
// widget answers its owner with a notification at once. Keys bypass the widget: their map entries
// notify the owner directly.
extern const WidgetClass ScrsaverClock_Class;
extern const WidgetClass ScrsaverImage_Class;

namespace {

constexpr std::uint16_t kWidgetId = 1;
constexpr std::uint16_t kZone = 0x01;
constexpr std::uint16_t kSetFlag = 0x84B0, kSetText = 0x84B1, kSetImage = 0x84B2;
constexpr std::uint16_t kBlack = 0x000, kWhite = 0xFFF;

const PANEL_CHILD_ENTRY* Entry(OocWord a2) { return reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2); }
const PANEL_CREATION* Creation(OocWord a3) { return reinterpret_cast<const PANEL_CREATION*>(a3); }

// The base must stay the first member, as the handlers cast the same object pointer to this struct
// and hand it to DrawableWidget functions. The text is a borrowed pointer: its characters are not
// copied, so the buffer must stay valid while the panel can draw.
struct Clock {
    DrawableWidget base;
    const ucs2_char* text;
    std::uint32_t flag;
};

struct Image {
    DrawableWidget base;
    std::uint32_t file;
};

// Falls back to the smaller font when the large one is not found. The result stays null if neither
// lookup sets it, which the draw handler checks for.
const gdi_font_record* Font() {
    const gdi_font_record* font = nullptr;
    if (font_find_by_name("velto_23", "bold", &font) == FONT_NOT_FOUND) font_find_by_name("velto_16", "norm", &font);
    return font;
}

void Fill(DrawableWidget* w, int x, int y, int width, int height, std::uint16_t colour) {
    // Works on a copy, so that the full-screen clip and the colour do not leak into the widget's
    // own context.
    GDI_CONTEXT ctx = w->ctx;
    ctx.clip_x = 0, ctx.clip_y = 0, ctx.clip_width = 128, ctx.clip_height = 128;
    ctx.fg = colour;
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                 static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
}

// ---- The clock ----

OocWord ClockConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    // The base is built first; a null text then makes a draw before the first text command give a
    // plain black screen.
    const OocWord r = DrawableWidget_ConstructFrom(&ScrsaverClock_Class.base, o, Entry(a2), Creation(a3));
    auto* c = static_cast<Clock*>(o);
    c->text = nullptr;
    c->flag = 0;
    return r;
}

// Serves both set events: an id other than kSetText is taken as the flag, so a further event
// routed here would overwrite it.
OocWord ClockSet(void* o, std::uint16_t id, OocWord, OocWord a2, OocWord) {
    auto* c = static_cast<Clock*>(o);
    if (id == kSetText) c->text = reinterpret_cast<const ucs2_char*>(a2);
    else c->flag = static_cast<std::uint32_t>(a2);
    // Needed even when the same pointer is set again, since the owner may have changed the
    // characters behind it.
    CoreWidget_SetDirty(o, 1);
    return 1;
}

// The text centred, in white on black.
OocWord ClockDraw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* c = static_cast<Clock*>(o);
    if (!c->base.shown) return a1;
    // Clearing comes before the checks on font and text, so a missing or empty text still wipes
    // what was on the screen.
    Fill(&c->base, 0, 0, 128, 128, kBlack);
    const gdi_font_record* font = Font();
    const ucs2_char* text = c->text ? text_get(c->text, text_current_language) : nullptr;
    if (!font || !text || !*text) return a1;
    const auto length = static_cast<std::uint16_t>(ucs2_strlen(text));
    // The width is the sum of the glyph advances, as the figures need not be equally wide.
    int width = 0;
    for (std::uint16_t i = 0; i < length; ++i) {
        GDI_GLYPH g{};
        font_get_glyph(font, &g, text[i]);
        width += gdi_glyph_advance(g);
    }
    const int height = font->cell_height;
    // Nine glyphs advancing 12 each make 108, so the text starts at x = 10. A text of 128 or more
    // starts at 0 and is clipped on the right.
    const int x0 = width < 128 ? (128 - width) / 2 : 0;
    const int y0 = (c->flag ? 40 : 56) - height / 2;
    GDI_CONTEXT ctx = c->base.ctx;
    ctx.clip_x = 0, ctx.clip_y = 0, ctx.clip_width = 128, ctx.clip_height = 128;
    ctx.fg = kWhite;
    ctx.bg = kBlack;
    ctx.mode = GDI_ATTRIB_TRANSPARENT;
    GDI_TEXT_STR run{font, reinterpret_cast<const std::uint16_t*>(text), static_cast<std::int16_t>(x0),
                     static_cast<std::int16_t>(y0 + font->ascent), 0, length, GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
    gdi_text(&gdi_lcd_disp, &ctx, &run);
    return a1;
}

// ---- The image ----

OocWord ImageConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const OocWord r = DrawableWidget_ConstructFrom(&ScrsaverImage_Class.base, o, Entry(a2), Creation(a3));
    static_cast<Image*>(o)->file = 0;
    return r;
}

OocWord ImageSet(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* w = static_cast<Image*>(o);
    const auto* start = reinterpret_cast<const ScrsaverImageStart*>(a2);
    // A null record counts as file 0 and is still reported. The file is stored before the
    // notification, so an owner that asks scrsaver_panel_image while handling it gets the new
    // value.
    w->file = start ? start->file : 0;
    if (auto* parent = static_cast<Panel*>(w->base.core.parent))
        panel_notify_owner(parent, SCRSAVER_NTF_IMAGE_DONE, 0, w->file, 0);
    return 1;
}

OocWord ImageDraw(void*, std::uint16_t, OocWord a1, OocWord, OocWord) { return a1; }

const OocEvent kClockEvents[] = {{OOC_CONSTRUCT, ClockConstruct}, {kSetFlag, ClockSet}, {kSetText, ClockSet},
                                 {WGT_DRAW, ClockDraw}, {0, nullptr}};
const OocEvent kImageEvents[] = {{OOC_CONSTRUCT, ImageConstruct}, {kSetImage, ImageSet}, {WGT_DRAW, ImageDraw},
                                 {0, nullptr}};

const PANEL_CHILD_ENTRY kClockChildren[] = {
    {kWidgetId, 0, &ScrsaverClock_Class.base, kZone | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
const PANEL_CHILD_ENTRY kImageChildren[] = {
    {kWidgetId, 0, &ScrsaverImage_Class.base, kZone | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

constexpr std::uint16_t kCmd = UI_KIND_COMMAND, kEvent = UI_KIND_EVENT;
// PA_FROM_B passes on the command's second argument, which the set handlers receive as a2.
const PanelActionWord kFlag[] = {pa_head(kWidgetId, kSetFlag, PA_LAST | PA_NONE | PA_FROM_B)};
const PanelActionWord kText[] = {pa_head(kWidgetId, kSetText, PA_LAST | PA_NONE | PA_FROM_B)};
const PanelActionWord kImage[] = {pa_head(kWidgetId, kSetImage, PA_LAST | PA_NONE | PA_FROM_B)};
// Shared by all the keys in the map, so the notification code tells the owner that a key went
// down, not which one.
const PanelActionWord kPressed[] = {pa_head(PA_NOTIFY, SCRSAVER_NTF_KEY, PA_LAST | PA_NONE)};
const PanelActionWord kReleased[] = {pa_head(PA_NOTIFY, SCRSAVER_NTF_KEY_UP, PA_LAST | PA_NONE)};

// The keys: the digits, '*', '#' and the function keys 0xE001 to 0xE010.
constexpr std::uint16_t kKeys[] = {'0',    '1',    '2',    '3',    '4',    '5',    '6',    '7',    '8',
                                   '9',    '*',    '#',    0xE001, 0xE002, 0xE003, 0xE004, 0xE005, 0xE006,
                                   0xE007, 0xE008, 0xE009, 0xE00A, 0xE00B, 0xE00C, 0xE00D, 0xE00E, 0xE00F,
                                   0xE010};
constexpr unsigned kKeyCount = sizeof kKeys / sizeof kKeys[0];

struct ClockMap {
    // Two commands, a press and a release for each of the 28 keys, and the closing null entry: 59
    // in all. The size follows kKeys when a key is added.
    PANEL_MAP_ENTRY entries[2 + 2 * kKeyCount + 1];
};
ClockMap MakeClockMap() {
    ClockMap m{};
    unsigned n = 0;
    m.entries[n++] = {SCRSAVER_CMD_FLAG, kCmd, kFlag};
    m.entries[n++] = {SCRSAVER_CMD_TEXT, kCmd, kText};
    for (std::uint16_t k : kKeys) {
        m.entries[n++] = {static_cast<std::uint16_t>(k | UI_KEY_PRESS), kEvent, kPressed};
        m.entries[n++] = {static_cast<std::uint16_t>(k | UI_KEY_RELEASE), kEvent, kReleased};
    }
    // The last real entry carries the end mark, here the release of the last key; the null entry
    // after it is not counted by n.
    m.entries[n - 1].kind |= PANEL_MAP_LAST;
    m.entries[n] = {0, 0, nullptr};
    return m;
}
const ClockMap kClockMap = MakeClockMap();
const PANEL_MAP_ENTRY kImageMap[] = {{SCRSAVER_CMD_IMAGE, kCmd | PANEL_MAP_LAST, kImage}, {0, 0, nullptr}};

}  // namespace

// The 4 matches the handlers in kClockEvents without the closing null entry, as the 3 does for the
// image class; keep them in step when adding a handler.
const WidgetClass ScrsaverClock_Class = {
    {&ScrsaverClock_Class.base, &DrawableWidget_Class.base, kClockEvents, 4, sizeof(Clock), "ScrsaverClock"},
    nullptr, ClockDraw, 0, 4, DrawableWidget_styles};
const WidgetClass ScrsaverImage_Class = {
    {&ScrsaverImage_Class.base, &DrawableWidget_Class.base, kImageEvents, 3, sizeof(Image), "ScrsaverImage"},
    nullptr, ImageDraw, 0, 4, DrawableWidget_styles};

const PANEL_DEFINITION scrsaver_clock_panel = {kClockChildren, kClockMap.entries, SCRSAVER_CLOCK_LAYOUT};
const PANEL_DEFINITION scrsaver_image_panel = {kImageChildren, kImageMap, SCRSAVER_IMAGE_LAYOUT};

// The panel must be a clock panel: the image panel's child has the same id, and the cast does not
// check the class. Null comes back for a null panel, a missing child or a text not yet set.
const ucs2_char* scrsaver_panel_clock_text(const void* panel) {
    const void* w = panel ? panel_child_by_id(static_cast<const Panel*>(panel), kWidgetId) : nullptr;
    return w ? static_cast<const Clock*>(w)->text : nullptr;
}

// Takes an image panel only, for the same reason; 0 also means that no image has been handed over
// yet.
std::uint32_t scrsaver_panel_image(const void* panel) {
    const void* w = panel ? panel_child_by_id(static_cast<const Panel*>(panel), kWidgetId) : nullptr;
    return w ? static_cast<const Image*>(w)->file : 0;
}
