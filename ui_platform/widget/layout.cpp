// CoreLayout, the zone layouts and the table of layout classes.
#include "layout.h"

#include <algorithm>

#include "border_api.h"
#include "panel.h"
#include "panel_server.h"
#include "wgt_core.h"

namespace {

CoreLayout* L(void* o) { return static_cast<CoreLayout*>(o); }
ZoneLayout* Z(void* o) { return static_cast<ZoneLayout*>(o); }

// ---- CoreLayout ----

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CoreLayout_Init(L(o), a2 != 0);
    return 0;
}

OocWord Finalize(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CoreLayout* l = L(o);
    if (l->iter) uilayout_iter_free(l->iter);
    l->iter = nullptr;
    return 0;
}

OocWord Paint(void*, std::uint16_t, OocWord a1, OocWord, OocWord) { return a1; }
OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kCoreEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize}, {LAYOUT_PAINT, Paint},
    {LAYOUT_VISIBLE_COUNT, Zero}, {LAYOUT_GET_ID, Zero}, {0, nullptr},
};

// ---- Zone layouts ----

OocWord ZoneConstruct(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    CoreLayout_Init(L(o), 0);
    Z(o)->layout_id = static_cast<std::uint16_t>(a3);
    return 0;
}

OocWord RelConstruct(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    CoreLayout_Init(L(o), 1);
    Z(o)->layout_id = static_cast<std::uint16_t>(a3);
    uilayout_open(L(o)->iter, Z(o)->layout_id);
    return 0;
}

OocWord GetId(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return Z(o)->layout_id; }

bool Visible(void* child) { return widget_attribute(child, ATTR_SHOWN) != 0; }

OocWord OwnerWord(const CoreLayout* l) {
    const auto* panel = static_cast<const Panel*>(l->owner);
    return panel ? reinterpret_cast<OocWord>(panel->owner) : 0;
}

void LogPlaced(const CoreLayout* l, void* child) {
    if (DrawLog* log = PanelServer_draw_log())
        ooc_send(log, DRAWLOG_ADD, OwnerWord(l), ooc_ptr(ooc_class_of(child)), ooc_ptr(child));
}

// The zones of the screen: the indicator bar, the idle screen's indicators,
// the applications' area and the soft indications. The services' panels
// take them whatever layout the panels above them loaded into the shared
// iterator; their marks are cleared at each screen pass.
UILAYOUT_ITER* g_screen = nullptr;

UILAYOUT_ITER* ScreenIter() {
    if (!g_screen) {
        g_screen = uilayout_iter_new(1);
        if (!g_screen) return nullptr;
        ZoneLayout_ScreenPass();
    }
    return g_screen;
}

// Whether the layout is the root panel's or one of its fixed panels'.
bool ScreenPanel(const ZoneLayout* z) {
    const auto* panel = static_cast<const Panel*>(z->base.owner);
    const MessageParser* server = PanelServer_get();
    if (!panel || !server || !server->root) return false;
    return panel == server->root || panel->base.core.parent == server->root;
}

// The areas the zone layouts of a screen pass took: every zone of each
// layout that placed children. A panel whose layout is not the one in the
// shared iterator is placed in its own zones only when none of them meets
// an area taken before it in the pass (the applications' panels above it
// hide it; a small panel beside them, such as the signal indicator's,
// shows).
constexpr unsigned kTakenMax = 32;
struct TakenArea {
    WIDGET_RECT rect;
    std::uint16_t layout_id;
};
TakenArea g_taken[kTakenMax];
unsigned g_taken_count = 0;
UILAYOUT_ITER* g_own = nullptr;

bool Meets(const WIDGET_RECT& a, const WIDGET_RECT& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

WIDGET_RECT ZoneRect(const UILAYOUT_ZONE_REC& z) { return WIDGET_RECT{z.x, z.y, z.width, z.height}; }

// Whether a zone of the iterator's layout meets an area another layout took.
bool Taken(const UILAYOUT_ITER* it) {
    UILAYOUT_ZONE_REC rec;
    for (std::uint8_t n = uilayout_get_zone(it, 0, &rec); n != 0; n = uilayout_get_zone(it, n, &rec)) {
        for (unsigned i = 0; i < g_taken_count; ++i)
            if (g_taken[i].layout_id != uilayout_layout_id(it) && Meets(ZoneRect(rec), g_taken[i].rect)) return true;
    }
    return false;
}

void Take(const UILAYOUT_ITER* it) {
    for (unsigned i = 0; i < g_taken_count; ++i)
        if (g_taken[i].layout_id == uilayout_layout_id(it)) return;
    UILAYOUT_ZONE_REC rec;
    for (std::uint8_t n = uilayout_get_zone(it, 0, &rec); n != 0 && g_taken_count < kTakenMax;
         n = uilayout_get_zone(it, n, &rec))
        g_taken[g_taken_count++] = TakenArea{ZoneRect(rec), uilayout_layout_id(it)};
}

// The own zones of a layout that the shared iterator does not hold, with
// fresh marks; null when they are not to be used.
UILAYOUT_ITER* OwnZones(std::uint16_t layout_id) {
    if (!g_own) g_own = uilayout_iter_new(1);
    if (!g_own || !uilayout_open(g_own, layout_id) || Taken(g_own)) return nullptr;
    uilayout_set_used_mask(g_own, 0);
    uilayout_set_owner(g_own, uilayout_zone_count(g_own));
    Take(g_own);
    return g_own;
}

// Whether a child of a panel of layout `layout_id` under a panel of another
// layout may take the zone `rec` of the layout loaded in the shared
// iterator: not when the zone is both narrower and shorter than its own zone
// of the same id (the browser's view, 128 x 110 in zone 2 of its layout,
// would lay its page out in the 28 x 13 of a headed note's page indicator
// and keep that layout once the note closed); a title of 128 x 9 still shows
// in a title zone of 100 x 13. A child of a panel whose layout has no zones
// of its own takes the zone of its id.
UILAYOUT_ITER* g_lookup = nullptr;

bool Holds(std::uint16_t layout_id, const UILAYOUT_ZONE_REC& rec) {
    if (!g_lookup) g_lookup = uilayout_iter_new(1);
    if (!g_lookup || !uilayout_open(g_lookup, layout_id)) return true;
    UILAYOUT_ZONE_REC mine;
    if (!uilayout_find_zone(g_lookup, rec.id, &mine)) return true;
    return rec.width >= mine.width || rec.height >= mine.height;
}

OocWord ZoneArrange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    ZoneLayout* z = Z(o);
    UILAYOUT_ITER* it = z->base.iter;
    const auto* context = reinterpret_cast<const LAYOUT_ARRANGE_CONTEXT*>(a2);
    const auto* children = reinterpret_cast<const LAYOUT_CHILDREN*>(a3);
    if (uilayout_layout_id(it) == 0 && z->layout_id != 0) {
        if (uilayout_open(it, z->layout_id)) {
            uilayout_set_owner(it, uilayout_zone_count(it));
            uilayout_set_saved_count(it, uilayout_zone_count(it));
            Take(it);
        } else {
            uilayout_set_owner(it, 255);
        }
        // The indicator bar, laid out before the application's panel under
        // the same container, stays in the list made anew.
        if (context && context->borders) border_list_renew(context->borders, it, LAYOUT_ZONE_IND);
    }
    if (!children) return a1;
    // The screen's own panels (the root and its fixed panels, which have no
    // layout of their own) place what they hold in the screen's zones.
    bool own = false, foreign = false;
    if (z->layout_id == 0 && ScreenPanel(z)) {
        it = ScreenIter();
    } else if (uilayout_layout_id(it) != z->layout_id) {
        if (UILAYOUT_ITER* zones = OwnZones(z->layout_id)) {
            it = zones;
            own = true;
        } else {
            // Under a panel of another layout: the children show in its
            // zones of their ids that hold them.
            foreign = true;
        }
    }
    for (unsigned i = 0; i < children->count; ++i) {
        void* child = children->children[i];
        const std::uint16_t zone = static_cast<const CoreWidget*>(child)->zone;
        const std::uint8_t kind = border_kind(child);
        if (zone == 0) {
            if (kind == 1 || kind == 2) {
                WIDGET_RECT none{};
                DrawableWidget_Place(child, &none, &none, 0, context);
            }
            continue;
        }
        if (!uilayout_is_open(it) || !widget_class_of(child)->draw) continue;
        UILAYOUT_ZONE_REC rec;
        for (std::uint8_t n = uilayout_get_zone(it, 0, &rec); n != 0 && uilayout_free_count(it) > 0;
             n = uilayout_get_zone(it, n, &rec)) {
            if (rec.id != zone) continue;
            if (rec.used || !Visible(child)) break;
            if (foreign && !Holds(z->layout_id, rec)) break;
            WIDGET_RECT r{rec.x, rec.y, rec.width, rec.height};
            if (own) {
                // The border list holds the shared iterator's zones only.
                layout_append_bound(context, o, child, zone, r);
            } else if (context && context->borders) {
                border_bind_widget_by_id(context->borders, zone, child, o, rec.flags);
            }
            DrawableWidget_Place(child, &r, &r, 0, context);
            uilayout_mark_zone_used(it, n);
            LogPlaced(&z->base, child);
            break;
        }
    }
    return a1;
}

bool Inside(const WIDGET_RECT& r, const WIDGET_RECT& a) {
    return r.x + r.width <= a.x + a.width && r.y + r.height <= a.y + a.height;
}

WIDGET_RECT g_rel_result;

OocWord RelArrange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    ZoneLayout* z = Z(o);
    const UILAYOUT_ITER* it = z->base.iter;
    const WIDGET_RECT a = *reinterpret_cast<const WIDGET_RECT*>(a1);
    const auto* context = reinterpret_cast<const LAYOUT_ARRANGE_CONTEXT*>(a2);
    const auto* children = reinterpret_cast<const LAYOUT_CHILDREN*>(a3);
    g_rel_result = WIDGET_RECT{a.x, a.y, 0, 0};
    if (!uilayout_is_open(it)) return 0;
    if (!children || children->count == 0 || z->layout_id == 0) return ooc_ptr(&g_rel_result);
    const auto* record_rect = context ? reinterpret_cast<const WIDGET_RECT*>(context->value) : nullptr;
    const bool record_both = record_rect && record_rect->width != 0 && record_rect->height != 0;
    const bool record_any = record_rect && (record_rect->width != 0 || record_rect->height != 0);
    BORDER_LIST* borders = context ? context->borders : nullptr;
    const unsigned count = children->count;
    bool visible[256];
    std::uint8_t heights[256] = {};
    for (unsigned i = 0; i < count; ++i) visible[i] = Visible(children->children[i]);

    // Survey.
    bool one_row = true, one_height = true, any = false;
    std::uint8_t last_y = 0, last_h = 0;
    int width = 0, height = 0;
    for (unsigned i = 0; i < count; ++i) {
        UILAYOUT_ZONE_REC zr;
        if (!uilayout_find_zone(it, static_cast<const CoreWidget*>(children->children[i])->zone, &zr)) continue;
        if (any && zr.y != last_y) one_row = false;
        if (any && zr.height != last_h) one_height = false;
        any = true;
        last_y = zr.y;
        last_h = zr.height;
        width = std::max(width, zr.x + zr.width);
        height = std::max(height, zr.y + zr.height);
    }
    g_rel_result.width = static_cast<std::uint16_t>(width);
    g_rel_result.height = static_cast<std::uint8_t>(height);
    if (uilayout_zone_count(it) < 2) one_height = false;

    const auto place = [&](void* child, const UILAYOUT_ZONE_REC& zr, const WIDGET_RECT& r, int measure) {
        if (record_both && borders) {
            BORDER_ENTRY* e = border_append(borders, zr.id, r.x, r.y, r.width, r.height);
            border_bind_widget(borders, e, child, o, zr.flags);
        }
        WIDGET_RECT in = r;
        return DrawableWidget_Place(child, &in, &in, measure, context)->height;
    };

    // Placement.
    int tallest = 0;
    int last_zone_height = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (!visible[i]) continue;
        void* child = children->children[i];
        const std::uint16_t zone = static_cast<const CoreWidget*>(child)->zone;
        if (zone == 0) {
            if (OocHandler draw = widget_class_of(child)->draw) {
                static const WIDGET_RECT kNone{};
                ooc_send(child, WGT_PAINT, ooc_ptr(&kNone), ooc_ptr(&kNone), reinterpret_cast<OocWord>(draw));
            }
            continue;
        }
        UILAYOUT_ZONE_REC zr;
        if (!uilayout_find_zone(it, zone, &zr)) continue;
        last_zone_height = zr.height;
        const int h = one_row ? a.height - zr.y : zr.height;
        WIDGET_RECT r{static_cast<std::uint8_t>(zr.x + a.x), static_cast<std::uint8_t>(zr.y + a.y), zr.width,
                      static_cast<std::uint8_t>(h > 0 ? h : 0)};
        if (!Inside(r, a)) continue;
        const std::uint8_t reported = place(child, zr, r, 1);
        tallest = std::max<int>(tallest, reported);
        if (one_row) heights[i] = reported;
    }

    // A child taller than the room below the row's zones is cut to that
    // room, so that the row's children all stay inside the area.
    if (one_row && any) tallest = std::min<int>(tallest, std::max<int>(0, a.height - last_y));

    // Row fitting.
    if (record_any) {
        const int zh = last_zone_height;
        const auto replace_all = [&](auto geometry) {
            for (unsigned i = 0; i < count; ++i) {
                if (borders) border_remove_widget(borders, children->children[i]);
            }
            for (unsigned i = 0; i < count; ++i) {
                if (!visible[i]) continue;
                void* child = children->children[i];
                UILAYOUT_ZONE_REC zr;
                if (!uilayout_find_zone(it, static_cast<const CoreWidget*>(child)->zone, &zr)) continue;
                WIDGET_RECT r = geometry(i, child, zr);
                if (Inside(r, a)) place(child, zr, r, 0);
            }
        };
        const auto centred = [](void* child) { return widget_attribute(child, ATTR_NO_CENTRE) != 1; };
        if (one_row && tallest > zh) {
            replace_all([&](unsigned i, void* child, const UILAYOUT_ZONE_REC& zr) {
                int pad = 0;
                if (heights[i] < tallest && centred(child)) pad = (tallest - heights[i] + 1) / 2;
                return WIDGET_RECT{static_cast<std::uint8_t>(zr.x + a.x), static_cast<std::uint8_t>(zr.y + pad + a.y),
                                   zr.width, static_cast<std::uint8_t>(pad == 0 ? tallest : heights[i])};
            });
        } else if (one_height && one_row && zh <= a.height) {
            bool refit = false;
            for (unsigned i = 0; i < count && !refit; ++i) {
                if (!visible[i]) continue;
                UILAYOUT_ZONE_REC zr;
                void* child = children->children[i];
                if (!uilayout_find_zone(it, static_cast<const CoreWidget*>(child)->zone, &zr)) continue;
                refit = heights[i] < zr.height && centred(child);
            }
            if (refit) {
                replace_all([&](unsigned i, void*, const UILAYOUT_ZONE_REC& zr) {
                    const int pad = heights[i] < zr.height ? (zr.height - heights[i] + 1) / 2 : 0;
                    return WIDGET_RECT{static_cast<std::uint8_t>(zr.x + a.x),
                                       static_cast<std::uint8_t>(zr.y + pad + a.y), zr.width,
                                       static_cast<std::uint8_t>(zr.height - pad)};
                });
            }
        }
    }
    if (one_row) g_rel_result.height = static_cast<std::uint8_t>(std::max(last_zone_height, tallest));
    return ooc_ptr(&g_rel_result);
}

const OocEvent kZoneEvents[] = {
    {OOC_CONSTRUCT, ZoneConstruct}, {LAYOUT_PAINT, Zero}, {LAYOUT_GET_ID, GetId},
    {LAYOUT_ARRANGE, ZoneArrange},  {0, nullptr},
};
const OocEvent kRelEvents[] = {
    {OOC_CONSTRUCT, RelConstruct}, {LAYOUT_PAINT, Zero}, {LAYOUT_GET_ID, GetId},
    {LAYOUT_ARRANGE, RelArrange},  {0, nullptr},
};

}  // namespace

namespace {

// Layout ids by inclusive ranges; every other id is a ZoneLayout (kind 1).
struct Range {
    std::uint16_t first, last;
    const OocClass* cls;
    int kind;
};
const Range kRanges[] = {
    {1, 2, &IndLayout_Class, 4},          {3, 4, &SoftIndLayout_Class, 5},
    {5, 217, &RelZoneLayout_Class, 2},    {218, 259, &ListLayout_Class, 3},
    {260, 273, &ListLayoutDyn_Class, 7}, {274, 275, &downLayout_Class, 6},
    {276, 277, &OptGroupLayout_Class, 8}, {280, 303, &NewListLayout_Class, 10},
    {304, 309, &ListLayout_Class, 3},     {310, 311, &HorizontalLayout_Class, 0},
};

}  // namespace

const OocClass CoreLayout_Class = {&CoreLayout_Class, &Object_Class, kCoreEvents, 5, sizeof(CoreLayout),
                                   "CoreLayout"};
const OocClass ZoneLayout_Class = {&ZoneLayout_Class, &CoreLayout_Class, kZoneEvents, 4, sizeof(ZoneLayout),
                                   "ZoneLayout"};
const OocClass RelZoneLayout_Class = {&RelZoneLayout_Class, &CoreLayout_Class, kRelEvents, 4,
                                      sizeof(RelZoneLayout), "RelZoneLayout"};

void CoreLayout_Init(CoreLayout* layout, int own) {
    layout->owner = nullptr;
    layout->iter = uilayout_iter_new(own);
}

void ZoneLayout_ScreenPass() {
    g_taken_count = 0;
    if (!g_screen) return;
    if (uilayout_open(g_screen, ZONE_LAYOUT_SCREEN)) {
        uilayout_set_owner(g_screen, uilayout_zone_count(g_screen));
    } else {
        uilayout_set_owner(g_screen, 0);
    }
    uilayout_set_used_mask(g_screen, 0);
}

const OocClass* uilayout_class_for_id(std::uint16_t id) {
    for (const Range& r : kRanges) {
        if (id >= r.first && id <= r.last) return r.cls;
    }
    return &ZoneLayout_Class;
}

int uilayout_class_kind(const OocClass* cls) {
    if (cls == &ZoneLayout_Class) return 1;
    for (const Range& r : kRanges) {
        if (r.cls == cls) return r.kind;
    }
    return 0;
}
