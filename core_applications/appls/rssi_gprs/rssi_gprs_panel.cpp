// The indicator panel of the signal strength and the GPRS attach mark, in
// the two zones of its layout: the bars (zone 0x01, 10 x 18) and the
// attach mark below them (zone 0x02, 10 x 6). Command 0x92 sets the level
// the bars show, 0x91 and 0x90 the attached and detached marks; the panel
// hands each to its widget, which redraws.
#include <cstdint>

#include "gdi.h"
#include "panel.h"
#include "rssi_gprs_app.h"
#include "ui_types.h"
#include "wgt_core.h"

namespace {

constexpr std::uint16_t kBarsId = 1;
constexpr std::uint16_t kMarkId = 2;
constexpr std::uint16_t kBarsZone = 0x01;
constexpr std::uint16_t kMarkZone = 0x02;

// Events of the two widgets.
constexpr std::uint16_t kSetLevel = 0x84A0;
constexpr std::uint16_t kSetAttached = 0x84A1;
constexpr std::uint16_t kSetDetached = 0x84A2;

struct Bars {
    DrawableWidget base;
    std::uint8_t level;
};

struct Mark {
    DrawableWidget base;
    std::uint8_t attached;
    std::uint8_t detached;
};

const PANEL_CHILD_ENTRY* Entry(OocWord a2) { return reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2); }
const PANEL_CREATION* Creation(OocWord a3) { return reinterpret_cast<const PANEL_CREATION*>(a3); }

void Fill(DrawableWidget* w, int x, int y, int width, int height) {
    GDI_CONTEXT ctx = w->ctx;
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                 static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
}

// A picture of rows of pixels, one string a row, '#' drawn.
void Picture(DrawableWidget* w, int x, int y, const char* const* rows, int count) {
    for (int r = 0; r < count; ++r) {
        for (int c = 0; rows[r][c]; ++c)
            if (rows[r][c] == '#') Fill(w, x + c, y + r, 1, 1);
    }
}

// ---- The bars ----

// The antenna above the bars.
const char* const kAntenna[] = {
    "#####",
    ".###.",
    "..#..",
    "..#..",
};
constexpr int kBarCount = 7;

OocWord BarsConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const OocWord result = DrawableWidget_ConstructFrom(&RssiGprsBars_Class.base, o, Entry(a2), Creation(a3));
    static_cast<Bars*>(o)->level = 0;
    return result;
}

OocWord BarsSet(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    static_cast<Bars*>(o)->level = static_cast<std::uint8_t>(a1 > kBarCount ? kBarCount : a1);
    CoreWidget_SetDirty(o, 1);
    return 1;
}

// Seven bars one row high, from the bottom up and each wider than the one
// below: bars up to the level full, the others a dot at their left end.
OocWord BarsDraw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* w = static_cast<Bars*>(o);
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    if (!w->base.shown || r.width < 10 || r.height < 18) return a1;
    Picture(&w->base, r.x, r.y, kAntenna, 4);
    for (int bar = 1; bar <= kBarCount; ++bar) {
        const int y = r.y + 17 - 2 * (bar - 1);
        Fill(&w->base, r.x, y, bar <= w->level ? bar + 3 : 1, 1);
    }
    return a1;
}

// ---- The attach mark ----

// A "G" with a small cross beside it while attached; nothing while
// detached.
const char* const kAttached[] = {
    ".###.....",
    "#........",
    "#.##...#.",
    "#..#..###",
    ".###...#.",
};

OocWord MarkConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const OocWord result = DrawableWidget_ConstructFrom(&RssiGprsMark_Class.base, o, Entry(a2), Creation(a3));
    auto* m = static_cast<Mark*>(o);
    m->attached = 0;
    m->detached = 1;
    return result;
}

OocWord MarkSet(void* o, std::uint16_t id, OocWord, OocWord a2, OocWord) {
    auto* m = static_cast<Mark*>(o);
    (id == kSetAttached ? m->attached : m->detached) = a2 != 0 ? 1 : 0;
    CoreWidget_SetDirty(o, 1);
    return 1;
}

OocWord MarkDraw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = static_cast<Mark*>(o);
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    if (!m->base.shown || r.width < 9 || r.height < 5) return a1;
    if (m->attached && !m->detached) Picture(&m->base, r.x, r.y, kAttached, 5);
    return a1;
}

const OocEvent kBarsEvents[] = {{OOC_CONSTRUCT, BarsConstruct}, {kSetLevel, BarsSet}, {WGT_DRAW, BarsDraw},
                                {0, nullptr}};
const OocEvent kMarkEvents[] = {{OOC_CONSTRUCT, MarkConstruct}, {kSetAttached, MarkSet}, {kSetDetached, MarkSet},
                                {WGT_DRAW, MarkDraw}, {0, nullptr}};

// ---- The panel ----

const PANEL_CHILD_ENTRY kChildren[] = {
    {kBarsId, 0, &RssiGprsBars_Class.base, kBarsZone, 0, nullptr, nullptr, 0},
    {kMarkId, 0, &RssiGprsMark_Class.base, kMarkZone | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

// The commands' records {code, 0x7DCB, a, b, c}: the level in a, a mark in b.
const PanelActionWord kLevel[] = {pa_head(kBarsId, kSetLevel, PA_LAST | PA_NONE | PA_FROM_A)};
const PanelActionWord kAttachedMark[] = {pa_head(kMarkId, kSetAttached, PA_LAST | PA_NONE | PA_FROM_B)};
const PanelActionWord kDetachedMark[] = {pa_head(kMarkId, kSetDetached, PA_LAST | PA_NONE | PA_FROM_B)};
constexpr std::uint16_t kCmd = UI_KIND_COMMAND;
const PANEL_MAP_ENTRY kMap[] = {
    {RSSI_GPRS_CMD_DETACHED, kCmd, kDetachedMark},
    {RSSI_GPRS_CMD_ATTACHED, kCmd, kAttachedMark},
    {RSSI_GPRS_CMD_LEVEL, kCmd | PANEL_MAP_LAST, kLevel},
    {0, 0, nullptr},
};

}  // namespace

const WidgetClass RssiGprsBars_Class = {
    {&RssiGprsBars_Class.base, &DrawableWidget_Class.base, kBarsEvents, 3, sizeof(Bars), "RssiGprsBars"},
    nullptr, BarsDraw, 0, 4, DrawableWidget_styles};
const WidgetClass RssiGprsMark_Class = {
    {&RssiGprsMark_Class.base, &DrawableWidget_Class.base, kMarkEvents, 4, sizeof(Mark), "RssiGprsMark"},
    nullptr, MarkDraw, 0, 4, DrawableWidget_styles};

const PANEL_DEFINITION rssi_gprs_panel = {kChildren, kMap, RSSI_GPRS_LAYOUT};

std::uint8_t rssi_gprs_panel_level(const void* panel) {
    const void* bars = panel_child_by_id(static_cast<const Panel*>(panel), kBarsId);
    return bars ? static_cast<const Bars*>(bars)->level : 0;
}

std::uint8_t rssi_gprs_panel_attached(const void* panel) {
    const void* mark = panel_child_by_id(static_cast<const Panel*>(panel), kMarkId);
    return mark && static_cast<const Mark*>(mark)->attached && !static_cast<const Mark*>(mark)->detached ? 1 : 0;
}
