// The panel borders and the frame painter.
#include "border_api.h"

#include <cstring>

#include "colorscheme.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "panel_server.h"
#include "uilayout.h"
#include "wgt_core.h"

namespace {

// ---- The panel server's blink state (a stand-alone copy without a server) ----

struct BlinkFields {
    // The phase is 0 or 1, "changed" is set between a toggle and the next border_draw, and the
    // count holds the blinking entries found by the last draw.
    std::uint32_t phase = 0, changed = 0, count = 0;
};
BlinkFields g_no_server;

// Phase, Changed and Count return references, so callers assign through them. The server is looked
// up at every call; values written to the stand-alone copy are not carried over when a server
// appears later.
std::uint32_t& Phase() {
    MessageParser* s = PanelServer_get();
    return s ? s->blink_phase : g_no_server.phase;
}
std::uint32_t& Changed() {
    MessageParser* s = PanelServer_get();
    return s ? s->blink_changed : g_no_server.changed;
}
std::uint32_t& Count() {
    MessageParser* s = PanelServer_get();
    return s ? s->blinking_count : g_no_server.count;
}

// Only border_mode_sync changes this, and only to 1 or 2, so a reader gets one of these two
// values.
std::uint8_t g_mode_applied = 2;

// The four geometry values are cut to 8 bits, so an x of 256 would be stored as 0. Everything not
// set here stays zero, so the entry has no widget, cover or links, and it is marked for drawing.
// Returns null when the allocation fails.
BORDER_ENTRY* NewEntry(std::uint16_t zone, int x, int y, int width, int height, std::uint8_t level) {
    auto* e = static_cast<BORDER_ENTRY*>(os_block_alloc(sizeof(BORDER_ENTRY)));
    if (!e) return nullptr;
    std::memset(e, 0, sizeof *e);
    e->zone = zone;
    e->x = static_cast<std::uint8_t>(x);
    e->y = static_cast<std::uint8_t>(y);
    e->width = static_cast<std::uint8_t>(width);
    e->height = static_cast<std::uint8_t>(height);
    e->level = level;
    e->draw_flag = 1;
    return e;
}

// A null "after" puts the entry at the front. Both ends of the list are kept right, also for an
// empty list, where the entry becomes first and last. The list's current entry is left for the
// caller to set.
void InsertAfter(BORDER_LIST* list, BORDER_ENTRY* after, BORDER_ENTRY* e) {
    e->prev = after;
    e->next = after ? after->next : list->first;
    if (e->next) {
        e->next->prev = e;
    } else {
        list->last = e;
    }
    if (after) {
        after->next = e;
    } else {
        list->first = e;
    }
}

// Takes the entry out without freeing it and without touching list->current, which the caller must
// move if it points at this entry.
void Unlink(BORDER_LIST* list, BORDER_ENTRY* e) {
    if (e->prev) {
        e->prev->next = e->next;
    } else {
        list->first = e->next;
    }
    if (e->next) {
        e->next->prev = e->prev;
    } else {
        list->last = e->prev;
    }
}

WIDGET_RECT RectOf(const BORDER_ENTRY* e) { return WIDGET_RECT{e->x, e->y, e->width, e->height}; }

std::uint8_t WidgetDirty(const void* widget) { return static_cast<const CoreWidget*>(widget)->dirty; }

// A widget that lacks the attribute answers ATTR_MISSING, which is not zero and would otherwise
// count as blinking.
std::uint8_t BlinkAttribute(void* widget) {
    const OocWord v = widget_attribute(widget, ATTR_BLINK);
    return v != 0 && v != ATTR_MISSING ? 1 : 0;
}

// Works on a copy of the default context, so the colour and mode set here do not leak into other
// drawing.
void FillBackground(const WIDGET_RECT& r) {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = static_cast<std::uint16_t>(gdi_rgb_to_color(gdi_lcd_disp.type, 255, 255, 255));
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &ctx, r.x, r.y, static_cast<std::int16_t>(r.width), r.height);
}

// Whether a widget of the entry is painted in the current blink phase.
bool PaintedNow(const BORDER_ENTRY* e) {
    // In phase 0 everything with a draw function is painted. In phase 1 a blinking widget is left
    // out, so only its freshly filled background shows, unless its class paints in both phases.
    if (!e->draw) return false;
    return !e->blink || Phase() == 0 || (widget_class_of(e->widget)->flags & WGT_CLASS_BLINK_BOTH);
}

void Paint(BORDER_ENTRY* e, const WIDGET_RECT& clip) {
    const WIDGET_RECT area = RectOf(e);
    DrawableWidget_Paint(e->widget, &area, &clip, e->draw);
}

// The ancestor of `e`: the nearest earlier entry one level up, or of level 1.
BORDER_ENTRY* AncestorOf(BORDER_ENTRY* e) {
    // Levels give the tree: with the levels 1, 2, 3, 3 the ancestor of the last entry is the one
    // of level 2, as its neighbour of level 3 is passed over. Walks up the tree must stop at level
    // 1, since for such an entry an earlier one of level 1 would be returned.
    for (BORDER_ENTRY* p = e->prev; p; p = p->prev) {
        if (p->level + 1 == e->level || p->level == 1) return p;
    }
    return nullptr;
}

// Tells the members of visibility group 1 whether their object is bound to an entry of the list:
// value 2 for bound, 1 for not bound. It is only reached when border_draw has something to draw.
void Notify(BORDER_LIST* list) {
    for (VIS_MEMBER* m = vis_next_member(nullptr, 1); m; m = vis_next_member(m, 1)) {
        bool bound = false;
        for (BORDER_ENTRY* e = list->first; e && !bound; e = e->next) bound = e->widget == m->object;
        const std::uint32_t value = bound ? 2 : 1;
        // The state is the last value told plus one, and 1 means nothing told yet. So a new member
        // is told in either case, one in state 2 (told 1) only once it is bound, and one in state
        // 3 (told 2) only once it is not.
        const bool tell = m->state == 1 || (m->state == 2 && bound) || (m->state == 3 && !bound);
        if (!tell) continue;
        vis_notify(m, 1, value);
        // The member is still used after the call, so it must stay registered while its object
        // handles the message.
        m->state = value + 1;
    }
}

// ---- Visibility registry ----

struct VisGroup {
    VisGroup* next;
    VisGroup* prev;
    VIS_MEMBER* first;
    VIS_MEMBER* last;
    // Groups are found by this key. A group is made by the first registration under its key and
    // freed when its last member leaves.
    std::uint32_t key;
};
VisGroup* g_groups_first = nullptr;
VisGroup* g_groups_last = nullptr;

VisGroup* GroupOf(std::uint32_t key) {
    for (VisGroup* g = g_groups_first; g; g = g->next) {
        if (g->key == key) return g;
    }
    return nullptr;
}

// The member list must be empty by now, because only the group itself is freed.
void GroupUnlink(VisGroup* g) {
    (g->prev ? g->prev->next : g_groups_first) = g->next;
    (g->next ? g->next->prev : g_groups_last) = g->prev;
    os_block_dealloc(g);
}

// ---- Frame painter ----

std::uint16_t Colour(std::uint8_t id) { return colorscheme_get_display_color(colorscheme_get_current(), id); }

// Holds the target rectangle as int, so that the sums in Steps are made before the cast to the
// 16-bit drawing coordinates. It borrows the caller's context, and colour() changes that context's
// foreground until border_paint_frame restores it.
struct Painter {
    GDI_CONTEXT* ctx;
    int x, y, w, h;
    void colour(std::uint8_t id) const { ctx->fg = Colour(id); }
    void outline(int ox, int oy, int ow, int oh) const {
        gdi_rect(&gdi_lcd_disp, ctx, static_cast<std::int16_t>(ox), static_cast<std::int16_t>(oy),
                 static_cast<std::int16_t>(ow), static_cast<std::int16_t>(oh));
    }
    void fill(int ox, int oy, int ow, int oh) const {
        gdi_fillrect(&gdi_lcd_disp, ctx, static_cast<std::int16_t>(ox), static_cast<std::int16_t>(oy),
                     static_cast<std::int16_t>(ow), static_cast<std::int16_t>(oh));
    }
    void line(int x1, int y1, int x2, int y2) const {
        gdi_line(&gdi_lcd_disp, ctx, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                 static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2));
    }
    void pixel(int px, int py) const {
        gdi_pixel(&gdi_lcd_disp, ctx, static_cast<std::int16_t>(px), static_cast<std::int16_t>(py));
    }
};

// Indexed by type - 15, so type 17 takes the third entry, 14.
constexpr std::uint8_t kTypeColours[] = {74, 9, 14, 85, 36, 2, 6, 3};  // types 15 to 22

// The result and inner rectangle of a type, without drawing.
int Inner(int type, int flags, const WIDGET_RECT& r, WIDGET_RECT* inner) {
    // The offsets move the corner and the negative sizes take off both sides together: type 10 on
    // a 100 by 20 rectangle at 0,0 gives 73 by 11 at 22,5 and the result 17. Types that set no
    // offsets return the rectangle unchanged.
    int dx = 0, dy = 0, dw = 0, dh = 0, result = 1;
    switch (type) {
        case 1: dx = 5, dy = 5, dw = -11, dh = -11; break;
        case 2: dx = 2, dy = 2, dw = -4, dh = -4; break;
        case 3:
        // Without flag 1 these types draw nothing in Steps, and the result 0 says so.
        case 7: result = flags & 1 ? 1 : 0; break;
        case 4: dx = 1, dy = 1, dw = -2, dh = -2; break;
        case 5: dx = 1, dy = 0, dw = -3, dh = -5; break;
        case 6: dx = 2, dy = 2, dw = -4, dh = -4; break;
        case 8: break;
        case 9: dx = 3, dy = 3, dw = -6, dh = -6, result = 17; break;
        case 10: dx = 22, dy = 5, dw = -27, dh = -9, result = 17; break;
        case 11: dx = 48, dy = 4, dw = -96, dh = -8, result = 17; break;
        default: result = type >= 15 && type <= 22 ? 1 : 0; break;
    }
    if (inner) {
        // Sizes are clamped before the cast to unsigned: type 11 on a width of 90 gives -6, which
        // becomes 0 rather than a huge width.
        const int w = r.width + dw, h = r.height + dh;
        *inner = WIDGET_RECT{static_cast<std::uint8_t>(r.x + dx), static_cast<std::uint8_t>(r.y + dy),
                             static_cast<std::uint16_t>(w > 0 ? w : 0), static_cast<std::uint8_t>(h > 0 ? h : 0)};
    }
    return result;
}

void Steps(int type, int flags, Painter& p) {
    const int x = p.x, y = p.y, w = p.w, h = p.h;
    GDI_CONTEXT& c = *p.ctx;
    // Several types set their own line thickness, so the caller's is put back at the end.
    const std::uint8_t thickness = c.thickness;
    switch (type) {
        case 1:
            c.thickness = 1;
            // The outlines overlap and each later one paints over parts of the earlier ones, so
            // their order makes the picture.
            p.colour(43), p.outline(x + 4, y + 4, w - 4, h - 4);
            p.colour(86), p.outline(x + 2, y + 2, w - 3, h - 3);
            p.colour(215), p.outline(x, y, w - 2, h - 2);
            p.colour(0), p.outline(x + 1, y + 1, w - 4, h - 4);
            p.colour(230), p.outline(x + 2, y + 2, w - 6, h - 6);
            p.colour(228), p.outline(x + 3, y + 3, w - 8, h - 8);
            p.colour(227), p.fill(x + 4, y + 4, w - 10, h - 10);
            break;
        case 2:
            c.thickness = 1;
            p.colour(221), p.outline(x + 1, y + 1, w - 1, h - 1);
            p.colour(242), p.outline(x, y, w - 1, h - 1);
            p.colour(0), p.fill(x + 2, y + 2, w - 4, h - 4);
            break;
        case 3:
            // Flag 1 turns the drawing on and flag 2 only picks the colour.
            if (flags & 1) p.colour(flags & 2 ? 217 : 244), p.fill(x, y, w, h);
            break;
        case 4:
            c.thickness = 1;
            p.colour(222), p.outline(x, y, w, h);
            p.colour(217), p.line(x, y, x + w, y), p.line(x, y, x, y + h);
            p.colour(227), p.fill(x + 1, y + 1, w - 2, h - 2);
            break;
        case 5:
            c.thickness = 1;
            p.colour(219), p.line(x + 1, y + h - 1, x + w - 1, y + h - 1), p.line(x + w - 1, y + 4, x + w - 1, y + h - 1);
            p.colour(221), p.line(x + w - 2, y + 2, x + w - 2, y + h - 5);
            p.colour(215), p.outline(x, y + h - 4, w - 1, 3);
            // With h = 20 the colours 219, 218 and 217 go to the rows 17, 16 and 15 below y; the
            // fill after the loop covers the rows 0 to 14 and so ends just above them.
            for (int i = 0; i < 3; ++i) {
                p.colour(static_cast<std::uint8_t>(219 - i));
                p.line(x + 1, y + h - i - 3, x + w - 3, y + h - i - 3);
            }
            p.colour(0), p.fill(x + 1, y, w - 3, h - 5);
            break;
        case 6:
            c.thickness = 2;
            p.colour(222), p.outline(x, y, w, h);
            p.colour(217), p.line(x + 1, y + h - 1, x + w, y + h - 1), p.line(x + w - 1, y + 2, x + w - 1, y + h);
            c.thickness = 1;
            p.pixel(x, y + h - 1), p.pixel(x + w - 1, y + 1);
            p.colour(0), p.fill(x + 2, y + 2, w - 4, h - 4);
            break;
        case 7:
            if (flags & 1) p.colour(flags & 2 ? 217 : 244), p.outline(x, y, w, h);
            break;
        case 8:
            p.colour(flags & 1 ? 0 : 215), p.line(x, y + h / 2, x + w, y + h / 2);
            break;
        case 9:
        case 11:
            c.thickness = 1;
            // Two outlines shifted by one pixel and no fill: what is already on the display inside
            // the frame stays.
            p.colour(223), p.outline(x + 1, y + 1, w - 1, h - 1);
            p.colour(89), p.outline(x, y, w - 1, h - 1);
            break;
        case 10:
            c.thickness = 1;
            // As for type 9, but one row lower and one row shorter, so the top row of the
            // rectangle is left untouched.
            p.colour(223), p.outline(x + 1, y + 2, w - 1, h - 2);
            p.colour(89), p.outline(x, y + 1, w - 1, h - 2);
            break;
        default:
            // The range test also guards the colour table; any other type draws nothing.
            if (type >= 15 && type <= 22) {
                p.colour(215), p.outline(x, y, w, h);
                p.colour(kTypeColours[type - 15]), p.fill(x + 2, y + 2, w - 4, h - 4);
            }
            break;
    }
    c.thickness = thickness;
}

}  // namespace

// ---- The list ----

BORDER_ENTRY* border_list_from_layout(BORDER_LIST* list, const UILAYOUT_ITER* it) {
    *list = BORDER_LIST{};
    // The list has been reset without freeing its entries, so it must be empty or cleared before
    // the call. Without an open layout it stays empty.
    if (!it || !uilayout_is_open(it)) return nullptr;
    UILAYOUT_ZONE_REC z;
    // The returned number is handed back to get the following zone, and 0 ends the walk.
    for (std::uint8_t n = uilayout_get_zone(it, 0, &z); n != 0; n = uilayout_get_zone(it, n, &z)) {
        if (z.used) continue;
        // The zone's flags become the entry's level. A level of 0 is worked out later, in
        // border_bind_widget.
        BORDER_ENTRY* e = NewEntry(z.id, z.x, z.y, z.width, z.height, z.flags);
        // Out of memory ends the walk; the entries made so far stay in the list.
        if (!e) break;
        InsertAfter(list, list->last, e);
    }
    list->current = nullptr;
    return list->first;
}

// Keeps only the entries of the zone "kept", with their widgets, and puts the layout's zones
// behind them as new entries.
BORDER_ENTRY* border_list_renew(BORDER_LIST* list, const UILAYOUT_ITER* it, std::uint16_t kept) {
    for (BORDER_ENTRY* e = list->first; e;) {
        BORDER_ENTRY* next = e->next;
        if (e->zone != kept) {
            Unlink(list, e);
            os_block_dealloc(e);
        }
        e = next;
    }
    // Built in a list of its own, because border_list_from_layout resets the list it is given and
    // would lose the kept entries.
    BORDER_LIST zones{};
    border_list_from_layout(&zones, it);
    if (!list->first) {
        *list = zones;
    } else if (zones.first) {
        list->last->next = zones.first;
        zones.first->prev = list->last;
        list->last = zones.last;
    }
    list->current = nullptr;
    return list->first;
}

void border_list_clear(BORDER_LIST* list) {
    for (BORDER_ENTRY* e = list->first; e;) {
        BORDER_ENTRY* next = e->next;
        os_block_dealloc(e);
        e = next;
    }
    *list = BORDER_LIST{};
}

// Returns 0 for equal lists and 1 for different ones. Only widget, zone and layout are compared,
// in order; a changed position, size or level does not count. Two empty lists are equal.
int border_list_compare(const BORDER_LIST* a, const BORDER_LIST* b) {
    const BORDER_ENTRY* x = a->first;
    const BORDER_ENTRY* y = b->first;
    for (; x && y; x = x->next, y = y->next) {
        if (x->widget != y->widget || x->zone != y->zone || x->layout != y->layout) return 1;
    }
    return x || y ? 1 : 0;
}

// Inserts behind the current entry, or at the front when there is none. The current entry moves
// only when a widget is bound, so appending A and then B without a bind in between gives the order
// B, A.
BORDER_ENTRY* border_append(BORDER_LIST* list, std::uint16_t zone, int x, int y, int width, int height) {
    BORDER_ENTRY* e = NewEntry(zone, x, y, width, height, 0);
    if (e) InsertAfter(list, list->current, e);
    return e;
}

// Removes each entry bound to the widget, not just the first, and returns 1 if there was one. The
// widget itself is not touched.
int border_remove_widget(BORDER_LIST* list, const void* widget) {
    int removed = 0;
    for (BORDER_ENTRY* e = list->first; e;) {
        BORDER_ENTRY* next = e->next;
        if (e->widget == widget) {
            if (list->current == e || removed == 0 || true) list->current = e->prev ? e->prev : e->next;
            Unlink(list, e);
            os_block_dealloc(e);
            removed = 1;
        }
        e = next;
    }
    return removed;
}

BORDER_ENTRY* border_bind_widget(BORDER_LIST* list, BORDER_ENTRY* entry, void* widget, void* layout,
                                 std::uint8_t level_increment) {
    if (!entry) return nullptr;
    const std::uint8_t kind = border_kind(widget);
    // A level already set, by the layout or an earlier bind, is kept.
    if (entry->level == 0) {
        BORDER_ENTRY* container = nullptr;
        for (BORDER_ENTRY* p = entry->prev; p; p = p->prev) {
            if (p->container) {
                container = p;
                break;
            }
        }
        // Below a container of level 1 an increment of 1 gives level 2. A widget that is itself a
        // container and shares that container's layout is put one level higher, here 1, so it
        // stands beside the container instead of inside it.
        int level = (container ? container->level : 0) + level_increment;
        if (container && container->layout == layout && (kind == 1 || kind == 2)) --level;
        entry->level = static_cast<std::uint8_t>(level);
    }
    const WidgetClass* cls = widget_class_of(widget);
    entry->widget = widget;
    entry->layout = layout;
    entry->container = kind == 1 || kind == 2 ? 1 : 0;
    entry->self_layout = cls->flags & WGT_CLASS_SELF_LAYOUT ? 1 : 0;
    entry->draw = cls->draw;
    // Only a class with a draw function is treated as a DrawableWidget; for others the field does
    // not exist and the attribute is asked instead.
    if (entry->draw) {
        entry->transparent = static_cast<DrawableWidget*>(widget)->transparent;
        entry->blink = BlinkAttribute(widget);
    } else {
        entry->transparent = static_cast<std::uint8_t>(widget_attribute(widget, ATTR_TRANSPARENT));
    }
    // The next border_append goes behind this entry, which keeps children after their container.
    list->current = entry;
    return entry;
}

// Binds the first entry of the zone and returns null when no entry has it.
BORDER_ENTRY* border_bind_widget_by_id(BORDER_LIST* list, std::uint16_t zone, void* widget, void* layout,
                                       std::uint8_t level_increment) {
    for (BORDER_ENTRY* e = list->first; e; e = e->next) {
        if (e->zone == zone) return border_bind_widget(list, e, widget, layout, level_increment);
    }
    return nullptr;
}

// Searches backwards from the entry, so entries behind it are not seen. A widget that is not found
// counts as level 1.
std::uint8_t border_entry_level(const BORDER_ENTRY* entry, const void* widget) {
    for (const BORDER_ENTRY* e = entry; e; e = e->prev) {
        if (e->widget == widget) return e->level;
    }
    return 1;
}

// The panel flag wins when a class has both. Kinds 1 and 2 are the containers that
// border_bind_widget looks for.
std::uint8_t border_kind(const void* widget) {
    const std::uint32_t flags = widget_class_of(widget)->flags;
    if (flags & WGT_CLASS_PANEL) return 1;
    if (flags & WGT_CLASS_MEASURES) return 2;
    return 0;
}

// Mode 1 repaints what is dirty or has to blink, any other mode the whole display. The steps build
// on each other: mark, lay out again, find covers, spread the marks, notify, fill backgrounds,
// paint. Returns 1 if it painted and 0 if there was nothing to do; "damaged" is then left as it
// was.
int border_draw(BORDER_LIST* list, int mode, WIDGET_RECT* damaged) {
    Count() = 0;
    if (!list->first) {
        Changed() = 0;
        return 0;
    }
    // Marking.
    unsigned drawn = 0;
    if (mode == 1) {
        for (BORDER_ENTRY* e = list->first; e; e = e->next) {
            if (!e->widget) {
                e->draw_flag = 0;
                continue;
            }
            const std::uint8_t dirty = WidgetDirty(e->widget);
            e->draw_flag = dirty ? 1 : 0;
            // The attribute is read again only for dirty widgets; the others keep the value of an
            // earlier draw.
            if (dirty && e->draw) e->blink = BlinkAttribute(e->widget);
            // After a phase change a blinking widget must be repainted although nothing in it
            // changed.
            if (!dirty && Changed() && e->blink) e->draw_flag = 1;
            if (e->draw_flag) ++drawn;
            Count() += e->blink;
        }
    } else {
        for (BORDER_ENTRY* e = list->first; e; e = e->next) {
            e->draw_flag = 1;
            if (e->widget && e->draw) {
                e->blink = BlinkAttribute(e->widget);
                Count() += e->blink;
            }
        }
        // A full draw goes on even without any widget, because the display still has to be filled.
        drawn = 1;
    }
    if (drawn == 0) {
        Changed() = 0;
        return 0;
    }
    if (mode == 1) {
        // Self-laying containers lay their children out again.
        for (BORDER_ENTRY* e = list->first; e; e = e->next) {
            if (!e->draw_flag || !e->self_layout || !e->widget) continue;
            // Deeper entries directly behind this one are its old children. They are dropped
            // first, since measuring adds the children again and they would otherwise be in the
            // list twice.
            while (e->next && e->next->level > e->level) {
                BORDER_ENTRY* old = e->next;
                Unlink(list, old);
                os_block_dealloc(old);
            }
            // Makes entries appended during the measuring land behind the container.
            list->current = e;
            const WIDGET_RECT area = RectOf(e);
            WIDGET_RECT second = area;
            BORDER_LIST* holder = list;
            // The list is passed along so that the widget can add its children's entries to it.
            ooc_send(e->widget, WGT_MEASURE, ooc_ptr(&area), ooc_ptr(&second), ooc_ptr(&holder));
            for (BORDER_ENTRY* c = e->next; c && c->level > e->level; c = c->next)
                c->draw_flag = c->widget ? WidgetDirty(c->widget) : 0;
        }
        // Covers of transparent entries.
        for (BORDER_ENTRY* e = list->first; e; e = e->next) {
            // Covers are found anew at each partial draw, as the entries they pointed to may have
            // been freed.
            e->cover = nullptr;
            if (!e->draw_flag || !e->transparent || e->level <= 1) continue;
            for (BORDER_ENTRY* a = AncestorOf(e); a; a = AncestorOf(a)) {
                // The cover is the nearest ancestor that is not transparent. An ancestor of level
                // 1 is taken even if it is transparent, which also ends the walk there.
                if (!(a->transparent && a->level != 1)) {
                    e->cover = a;
                    break;
                }
            }
        }
        // Entries nested in a drawn entry are drawn too.
        for (BORDER_ENTRY* e = list->first; e;) {
            if (!e->draw_flag) {
                e = e->next;
                continue;
            }
            BORDER_ENTRY* n = e->next;
            // Painting a container wipes the area of its children. The outer loop then goes on at
            // the first entry that is not nested.
            for (; n && n->level > e->level; n = n->next) n->draw_flag = 1;
            e = n;
        }
    }
    // Comes after the new layout, so that members hear about the list as it will be painted.
    Notify(list);
    // Backgrounds.
    WIDGET_RECT d = damaged ? *damaged : WIDGET_RECT{};
    if (mode == 1) {
        // The background of a drawn entry also serves the entries nested in it: after one of level
        // 2, followers of level 3 and 4 are skipped until an entry of level 2 or less comes.
        int skip_level = -1;
        for (BORDER_ENTRY* e = list->first; e; e = e->next) {
            if (skip_level >= 0 && e->level > skip_level) continue;
            skip_level = -1;
            if (!e->draw_flag) continue;
            const WIDGET_RECT r = RectOf(e);
            if (e->cover && e->cover != e) {
                // A cover of level 1 may itself be transparent, so there must be a plain
                // background below it.
                if (e->cover->level == 1) FillBackground(r);
                // The path from the cover down to the entry, without it.
                BORDER_ENTRY* path[32];
                int n = 0;
                // Collected from the nearest ancestor up to the cover, then painted in reverse, so
                // the cover comes first and each inner ancestor lies on top of it.
                for (BORDER_ENTRY* a = AncestorOf(e); a && n < 32; a = AncestorOf(a)) {
                    path[n++] = a;
                    if (a == e->cover) break;
                }
                for (int i = n - 1; i >= 0; --i) {
                    BORDER_ENTRY* a = path[i];
                    if (!a->widget) {
                        FillBackground(r);
                    } else if (PaintedNow(a)) {
                        // The ancestor is laid out in its own area but clipped to the entry, so
                        // its other children are not painted over.
                        Paint(a, r);
                    }
                }
            } else {
                FillBackground(r);
            }
            d = widget_rect_union(d, r);
            skip_level = e->level;
        }
    } else {
        // The rectangle passed in is dropped here, since the whole display already contains it.
        d = WIDGET_RECT{0, 0, gdi_lcd_disp.width, static_cast<std::uint8_t>(gdi_lcd_disp.height)};
        FillBackground(WIDGET_RECT{0, 0, gdi_lcd_disp.width, static_cast<std::uint8_t>(gdi_lcd_disp.height)});
    }
    // Widgets.
    for (BORDER_ENTRY* e = list->first; e; e = e->next) {
        if (!e->draw_flag || !e->widget) continue;
        const WIDGET_RECT r = RectOf(e);
        d = widget_rect_union(d, r);
        // Cleared before painting, so a widget that marks itself dirty while it paints is drawn
        // again next time. It is also cleared for a widget left out in this blink phase.
        static_cast<CoreWidget*>(e->widget)->dirty = 0;
        PanelServer_update_set(PS_UPDATE_REDRAW);
        if (PaintedNow(e)) Paint(e, r);
    }
    if (damaged) *damaged = d;
    Changed() = 0;
    return 1;
}

void border_mode_sync() {
    const std::uint8_t requested = border_mode_requested();
    // Any other request is reported and the mode applied before stays in force.
    if (requested != 1 && requested != 2) {
        host::assert_report("0", __FILE__, __LINE__);
        return;
    }
    if (requested != g_mode_applied) g_mode_applied = requested;
}

std::uint8_t border_mode_applied() { return g_mode_applied; }

// Draws nothing itself: the next border_draw in mode 1 sees the change and repaints the blinking
// entries. Returns the new phase.
std::uint32_t border_blink_toggle() {
    Phase() ^= 1;
    Changed() = 1;
    return Phase();
}
std::uint32_t border_blink_phase() { return Phase(); }
std::uint32_t border_blink_count() { return Count(); }

// ---- Visibility registry ----

int vis_register(void* object, std::uint32_t group) {
    VisGroup* g = GroupOf(group);
    // An object can be in a group only once; a second registration returns 0 and changes nothing.
    // The same object may be in several groups.
    if (g && vis_find_member(object, group)) return 0;
    if (!g) {
        g = static_cast<VisGroup*>(os_block_alloc(sizeof(VisGroup)));
        if (!g) return 0;
        *g = VisGroup{nullptr, g_groups_last, nullptr, nullptr, group};
        (g_groups_last ? g_groups_last->next : g_groups_first) = g;
        g_groups_last = g;
    }
    auto* m = static_cast<VIS_MEMBER*>(os_block_alloc(sizeof(VIS_MEMBER)));
    if (!m) return 0;
    *m = VIS_MEMBER{nullptr, g->last, object, 1};
    (g->last ? g->last->next : g->first) = m;
    // The new member starts in state 1, so Notify tells it the first value whether its object is
    // bound or not.
    g->last = m;
    return 1;
}

int vis_unregister(void* object, std::uint32_t group) {
    VisGroup* g = GroupOf(group);
    VIS_MEMBER* m = vis_find_member(object, group);
    if (!g || !m) return 0;
    (m->prev ? m->prev->next : g->first) = m->next;
    (m->next ? m->next->prev : g->last) = m->prev;
    os_block_dealloc(m);
    // No group stays behind empty once its last member has left; a later registration makes it
    // again.
    if (!g->first) GroupUnlink(g);
    return 1;
}

VIS_MEMBER* vis_find_member(const void* object, std::uint32_t group) {
    VisGroup* g = GroupOf(group);
    for (VIS_MEMBER* m = g ? g->first : nullptr; m; m = m->next) {
        if (m->object == object) return m;
    }
    return nullptr;
}

// Only sends the message and returns the object's answer. The member's state is not changed here;
// Notify does that after the call.
int vis_notify(VIS_MEMBER* member, OocWord first, OocWord second) {
    if (!member) return 0;
    return static_cast<int>(ooc_send2(member->object, WGT_VISIBILITY, first, second));
}

VIS_MEMBER* vis_next_member(VIS_MEMBER* member, std::uint32_t group) {
    // Null starts at the first member of the group. After that the group number is not looked at,
    // as the member's own link leads on.
    if (member) return member->next;
    VisGroup* g = GroupOf(group);
    return g ? g->first : nullptr;
}

void* vis_member_object(const VIS_MEMBER* member) { return member ? member->object : nullptr; }
std::uint32_t vis_member_state(const VIS_MEMBER* member) { return member ? member->state : 0; }
void vis_member_state_set(VIS_MEMBER* member, std::uint32_t state) {
    if (member) member->state = state;
}

// Frees the members and groups without telling the objects, so pointers to members obtained
// earlier must not be used afterwards.
void vis_clear_all() {
    while (g_groups_first) {
        VisGroup* g = g_groups_first;
        for (VIS_MEMBER* m = g->first; m;) {
            VIS_MEMBER* next = m->next;
            os_block_dealloc(m);
            m = next;
        }
        g_groups_first = g->next;
        os_block_dealloc(g);
    }
    g_groups_last = nullptr;
}

// ---- Frame painter ----

int border_paint_frame(int type, int flags, GDI_CONTEXT* ctx, OocWord, const WIDGET_RECT* rect, WIDGET_RECT* inner) {
    // Colour, pen width and mode are put back after drawing, and Steps does the same for the
    // thickness, so a widget can go on with its context as it was.
    const std::uint16_t colour = ctx->fg;
    const std::uint8_t pen = ctx->pen_width;
    // Frames are copied: a widget's text mode left in its context (256, which
    // skips pixels of the background colour) would leave out the white lines
    // of a frame on every paint after the first.
    const std::uint16_t mode = ctx->mode;
    ctx->mode = GDI_ATTRIB_COPY;
    ctx->pen_width = 1;
    Painter p{ctx, rect->x, rect->y, rect->width, rect->height};
    Steps(type, flags, p);
    ctx->fg = colour;
    ctx->pen_width = pen;
    ctx->mode = mode;
    // The result comes from the same calculation that border_frame_inner_rect offers, so measuring
    // without drawing gives the same values as painting.
    return border_frame_inner_rect(type, flags, ctx, rect, inner);
}

// Needs a rectangle, but "inner" may be null when only the result is wanted.
int border_frame_inner_rect(int type, int flags, const GDI_CONTEXT*, const WIDGET_RECT* rect, WIDGET_RECT* inner) {
    return Inner(type, flags, *rect, inner);
}

void border_value_clear(std::uint32_t* value) {
    if (value) *value = 0;
}
std::uint32_t border_value_make(std::uint32_t value) { return value; }
