// The indicator layouts: IndLayout packs the indicator bar (left, right and
// centre groups, dropped by level until they fit, with separator lines
// through a WidgetEmpty child); SoftIndLayout puts the soft indication and
// note widgets at fixed places chosen by the widget ids present.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "border_api.h"
#include "layout.h"
#include "wgt_core.h"
#include "wgt_misc.h"

namespace {

const LAYOUT_ARRANGE_CONTEXT* Context(OocWord a2) { return reinterpret_cast<const LAYOUT_ARRANGE_CONTEXT*>(a2); }
const LAYOUT_CHILDREN* Children(OocWord a3) { return reinterpret_cast<const LAYOUT_CHILDREN*>(a3); }
std::uint16_t Attr(void* child, std::uint16_t id) { return static_cast<std::uint16_t>(widget_attribute(child, id)); }
std::uint16_t IdOf(const void* child) { return static_cast<const CoreWidget*>(child)->id; }

WIDGET_RECT Place(void* child, const WIDGET_RECT& r, int measure, const LAYOUT_ARRANGE_CONTEXT* context) {
    WIDGET_RECT in = r, out = r;
    return *DrawableWidget_Place(child, &in, &out, measure, context);
}

OocWord SharedConstruct(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CoreLayout_Init(static_cast<CoreLayout*>(o), 0);
    return 0;
}
OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// ---- IndLayout ----

constexpr std::uint8_t kLeft = 1, kRight = 2, kCentre = 4;
constexpr unsigned kKeptSlots = 10;

struct Work {
    void* child;
    std::uint16_t width;
    std::uint8_t group;
    std::uint8_t order;
    std::uint8_t level;
    bool included;
};

// 0 fits; 1 both sides (or everything) too wide; 2 the left side; 3 the
// right side.
int Fit(int left, int right, int centre, int width, bool stretch) {
    if (width == 0) return 0;
    if (stretch) {
        const int half = width / 2;
        const bool left_over = left >= half - centre / 2;
        const bool right_over = right >= width - (half + centre / 2);
        if (left_over && right_over) return 1;
        if (left_over) return 2;
        if (right_over) return 3;
    }
    if (centre == 0 && left + right > width) return 1;
    if (centre > width) return 1;
    return 0;
}

OocWord IndArrange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const WIDGET_RECT a = *reinterpret_cast<const WIDGET_RECT*>(a1);
    const auto* context = Context(a2);
    const auto* children = Children(a3);
    if (!children || children->count == 0) return a1;
    const bool rtl = ui_language_rtl();

    // Survey.
    void* separator = nullptr;
    std::vector<Work> work;
    bool stretch = false;
    int separator_y = -1, separator_min = 0;
    for (unsigned i = 0; i < children->count; ++i) {
        void* child = children->children[i];
        if (!child) continue;
        if (!separator && ooc_send1(child, OOC_IS_KIND_OF, ooc_ptr(&WidgetEmpty_Class.base))) {
            separator = child;
            continue;
        }
        Work w{child, 0, static_cast<std::uint8_t>(Attr(child, 0xC006)), static_cast<std::uint8_t>(Attr(child, 0xC02D)),
               static_cast<std::uint8_t>(Attr(child, 0xC02E)), true};
        if (w.group == kCentre && Attr(child, 0xC010) != 0) {
            stretch = true;
        } else {
            const WIDGET_RECT t = Place(child, a, 1, context);
            w.width = t.width;
            if (rtl && w.group != kCentre) w.group = t.x == a.x ? kLeft : kRight;
        }
        if (separator_y < 0) {
            const std::uint16_t y = Attr(child, 0xC02F);
            if (y != 0) {
                separator_y = y;
                separator_min = Attr(child, 0xC030);
            }
        }
        work.push_back(w);
    }

    // Sums.
    int left = 0, right = 0, centre = 0;
    std::uint8_t min_order = 0xFF, max_order = 0, level = 0;
    for (const Work& w : work) {
        if (w.group == kLeft) left += w.width;
        if (w.group == kRight) right += w.width;
        if (w.group == kCentre) centre += w.width;
        min_order = std::min(min_order, w.order);
        max_order = std::max(max_order, w.order);
        level = std::max(level, w.level);
    }

    // Two indicators in one slot: the higher widget id stays.
    for (std::size_t i = 0; i < work.size(); ++i) {
        for (std::size_t j = i + 1; j < work.size(); ++j) {
            if (work[i].order != work[j].order || work[i].level != work[j].level) continue;
            (IdOf(work[j].child) > IdOf(work[i].child) ? work[i] : work[j]).included = false;
        }
    }

    // Drop by level until the groups fit; a pass that drops and keeps
    // nothing new ends the loop with what is still included.
    std::array<std::uint16_t, kKeptSlots> kept{};
    const auto is_kept = [&](std::uint16_t id) { return std::find(kept.begin(), kept.end(), id) != kept.end(); };
    const auto keep = [&](std::uint16_t id) {
        if (is_kept(id)) return false;
        for (std::uint16_t& slot : kept) {
            if (slot == 0) {
                slot = id;
                return true;
            }
        }
        return false;
    };
    for (int f = Fit(left, right, centre, a.width, stretch); f != 0; f = Fit(left, right, centre, a.width, stretch)) {
        bool changed = false;
        for (Work& w : work) {
            if (!w.included || w.level != level) continue;
            if (w.group != kLeft && w.group != kRight && w.group != kCentre) continue;
            const bool drop = w.group == kCentre || (w.group == kLeft && (f == 1 || f == 2)) ||
                              (w.group == kRight && (f == 1 || f == 3));
            if (drop) {
                int& sum = w.group == kLeft ? left : w.group == kRight ? right : centre;
                sum = std::max(0, sum - w.width);
                w.included = false;
                changed = true;
            } else {
                changed = keep(IdOf(w.child));
            }
            break;
        }
        level = 0;
        for (const Work& w : work) {
            if (w.included && !is_kept(IdOf(w.child))) level = std::max(level, w.level);
        }
        if (!changed) break;
    }

    // Placement by order.
    WIDGET_RECT c = a;
    int centre_start = 0;
    Work* stretching = nullptr;
    const int m = std::max(left, right);
    const WIDGET_RECT middle{static_cast<std::uint8_t>(a.x + m), a.y,
                             static_cast<std::uint16_t>(a.width > 2 * m ? a.width - 2 * m : 0), a.height};
    for (int order = min_order; order <= max_order; ++order) {
        for (Work& w : work) {
            if (!w.included || w.order != order) continue;
            if (w.group == kRight) {
                const WIDGET_RECT t = Place(w.child, c, 1, context);
                layout_append_bound(context, o, w.child, LAYOUT_ZONE_IND, WIDGET_RECT{t.x, c.y, t.width, c.height});
                c.width = static_cast<std::uint16_t>(c.width > t.width ? c.width - t.width : 0);
            } else if (w.group == kCentre && centre != 0) {
                if (middle.width == 0) continue;
                const WIDGET_RECT t = Place(w.child, middle, 1, context);
                layout_append_bound(context, o, w.child, LAYOUT_ZONE_IND, WIDGET_RECT{t.x, a.y, t.width, a.height});
                centre_start = t.x;
            } else if (w.group == kCentre) {
                stretching = &w;
            } else {
                const WIDGET_RECT t = Place(w.child, c, 1, context);
                layout_append_bound(context, o, w.child, LAYOUT_ZONE_IND, WIDGET_RECT{t.x, c.y, t.width, c.height});
                c.x = static_cast<std::uint8_t>(c.x + t.width);
                c.width = static_cast<std::uint16_t>(c.width > t.width ? c.width - t.width : 0);
            }
        }
    }
    if (stretching && middle.width != 0) {
        layout_append_bound(context, o, stretching->child, LAYOUT_ZONE_IND, middle);
        const WIDGET_RECT t = Place(stretching->child, middle, 1, context);
        centre_start = t.x;
        centre = t.width;
    }

    // Separator lines, one pixel high, bound to the WidgetEmpty child.
    if (separator_y >= 0) {
        void* line = separator ? separator : children->children[0];
        const auto y = static_cast<std::uint8_t>(separator_y);
        const auto append = [&](int x, int width) {
            layout_append_bound(context, o, line, LAYOUT_ZONE_IND,
                                WIDGET_RECT{static_cast<std::uint8_t>(x), y, static_cast<std::uint16_t>(width), 1});
        };
        if (stretching && Attr(stretching->child, 0x3004) != 0) {
            const int left_gap = std::max(0, centre_start - left - a.x);
            if (left_gap >= separator_min) append(a.x + left, left_gap);
            int right_gap = std::max(0, a.width - centre_start);
            right_gap = std::max(0, right_gap - centre);
            right_gap = std::max(0, right_gap - right);
            if (right_gap >= separator_min) {
                if (centre_start != 0) {
                    append(a.x + centre_start + centre, right_gap);
                } else {
                    append(a.x + centre + left, std::max(0, right_gap - left));
                }
            }
        } else if (centre == 0 && centre_start == 0 && !stretching && left != 0 && right != 0) {
            const int gap = std::max(0, a.width - left - right);
            if (gap >= separator_min) append(a.x + left, gap);
        }
    }
    return a1;
}

// ---- SoftIndLayout ----

bool In(std::uint16_t id, std::initializer_list<std::uint16_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

struct SoftInd {
    void* layout;
    const LAYOUT_ARRANGE_CONTEXT* context;
    const LAYOUT_CHILDREN* children;
    bool rtl;

    bool Visible(void* child) const { return widget_attribute(child, ATTR_SHOWN) != 0; }
    void* Find(std::uint16_t id) const {
        for (unsigned i = 0; i < children->count; ++i) {
            if (children->children[i] && IdOf(children->children[i]) == id) return children->children[i];
        }
        return nullptr;
    }
    bool VisibleId(std::uint16_t id) const {
        for (unsigned i = 0; i < children->count; ++i) {
            void* c = children->children[i];
            if (c && IdOf(c) == id && Visible(c)) return true;
        }
        return false;
    }
    // The screen's panels are laid out from the front: an opaque widget
    // that a panel in front already placed where this one would go (a soft
    // notification over the idle screen) hides it, so it is not placed and
    // not drawn over that widget.
    bool Behind(const WIDGET_RECT& r) const {
        if (!context || !context->borders) return false;
        for (const BORDER_ENTRY* e = context->borders->first; e; e = e->next) {
            if (!e->widget || e->layout == layout || e->transparent || e->width == 0 || e->height == 0) continue;
            if (r.x < e->x + e->width && e->x < r.x + r.width && r.y < e->y + e->height && e->y < r.y + r.height)
                return true;
        }
        return false;
    }
    void Put(void* child, int x, int y, int width, int height) const {
        const WIDGET_RECT r{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                            static_cast<std::uint16_t>(width), static_cast<std::uint8_t>(height)};
        if (Behind(r)) return;
        layout_append_bound(context, layout, child, LAYOUT_ZONE_SOFTIND, r);
        Place(child, r, 0, context);
    }
    // Puts the child of an id; false when there is none.
    bool PutId(std::uint16_t id, int x, int y, int width, int height) const {
        void* child = Find(id);
        if (child) Put(child, x, y, width, height);
        return child != nullptr;
    }
    void Text(void* child, std::uint16_t c008) const {
        ooc_send2(child, WGT_SET_ATTRIBUTE, 0xC010, 100);
        ooc_send2(child, WGT_SET_ATTRIBUTE, 0xC008, c008);
    }
    // A text row: the attributes, then its place.
    bool TextRow(std::uint16_t id, std::uint16_t c008, int x, int y) const {
        void* child = Find(id);
        if (!child) return false;
        Text(child, c008);
        Put(child, x, y, 92, 16);
        return true;
    }
};

OocWord SoftArrange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const WIDGET_RECT a = *reinterpret_cast<const WIDGET_RECT*>(a1);
    const auto* children = Children(a3);
    if (!children) return a1;
    const SoftInd si{o, Context(a2), children, ui_language_rtl()};
    const int L = si.rtl ? 103 : 8, W = si.rtl ? 9 : 27;
    const auto each_visible = [&](auto f) {
        for (unsigned i = 0; i < children->count; ++i) {
            void* c = children->children[i];
            if (c && si.Visible(c)) f(c, IdOf(c));
        }
    };

    if (si.VisibleId(126)) {
        each_visible([&](void* c, std::uint16_t id) {
            if (id == 126) si.Put(c, 8, 14, 108, 96);
        });
        return a1;
    }
    bool full = false;
    each_visible([&](void*, std::uint16_t id) { full = full || In(id, {162, 164, 166, 168, 191}); });
    if (full) {
        each_visible([&](void* c, std::uint16_t id) {
            if (In(id, {162, 164, 166, 168, 191})) si.Put(c, a.x, a.y, a.width, a.height);
        });
        return a1;
    }

    const bool v58 = si.VisibleId(58), v130 = si.VisibleId(130), v134 = si.VisibleId(134);
    const bool v136 = si.VisibleId(136), v138 = si.VisibleId(138), v140 = si.VisibleId(140);
    int kase = 0;
    if (v134) {
        kase = 9;
    } else if (v130) {
        kase = 8;
    } else if (v58 && !v136 && !v138 && !v140) {
        kase = 20;
    } else if (!v58 && v136 && !v138 && !v140) {
        kase = 1;
    } else if (!v58 && v136 && v138 && !v140) {
        bool other = false;
        each_visible([&](void*, std::uint16_t id) { other = other || !In(id, {52, 54, 56, 58, 136, 138, 140, 142}); });
        kase = other ? 6 : 3;
    } else if (!v58 && v136 && v138 && v140) {
        void* c136 = si.Find(136);
        void* c138 = si.Find(138);
        kase = (Attr(c136, 0xC002) > 9 || Attr(c138, 0xC002) > 9) ? 4 : 5;
    }

    const auto arrows = [&](std::uint16_t f) {
        if (!si.PutId(52, L, 17, 16, 16)) return false;
        return si.TextRow(136, f == 0 ? 1 : 0, W, 17);
    };
    switch (kase) {
        case 1: arrows(0); break;
        case 3:
        case 6:
            if (arrows(1) && si.PutId(54, L, 35, 16, 16)) si.TextRow(138, 1, W, 35);
            break;
        case 4:
        case 5:
            if (arrows(1)) {
                if (si.PutId(54, L, 35, 16, 16)) si.TextRow(138, 1, W, 35);
                if (si.PutId(56, L, 53, 16, 16)) si.TextRow(140, 0, W, 53);
            }
            break;
        case 8:
            if (si.PutId(50, L, 17, 16, 25)) si.PutId(130, W, 17, 92, 25);
            break;
        case 9: si.PutId(134, 8, 17, 108, 25); break;
        case 20:
            if (si.PutId(58, L, 17, 16, 16)) si.PutId(142, W, 17, 92, 52);
            break;
        default: break;
    }
    if (kase != 0) {
        if (kase != 8 && kase != 9) {
            each_visible([&](void* c, std::uint16_t id) {
                if (In(id, {52, 54, 56, 58, 136, 138, 140, 142})) return;
                if (id == 156) {
                    si.Put(c, 27, 89, 92, 16);
                } else {
                    si.Put(c, 8, 58, 108, 16);
                }
            });
        }
        return a1;
    }

    // Case 0: by the row type of each visible child.
    const int d = si.VisibleId(102) ? 20 : 0;
    const int bottom = a.y + a.height;
    each_visible([&](void* c, std::uint16_t id) {
        int x = 8, y, width = 108, height;
        switch (Attr(c, 0xC02D)) {
            case 0:
                if (id == 102) {
                    y = 14, width = 112, height = 50;
                } else {
                    y = 28, height = 16;
                }
                break;
            case 1: y = d + 14, height = 12; break;
            case 2: y = d + 44, height = 12; break;
            case 3: y = d + 14, height = 25; break;
            case 4:
                y = d + 58, height = 12;
                if (id == 60) {
                    x = L, width = 16;
                } else if (id == 182) {
                    x = si.rtl ? 9 : 16, width = 92;
                }
                break;
            case 5: y = d + 44, height = 25; break;
            case 6: y = d + 14, height = 52; break;
            case 7: y = d + 72, height = 12; break;
            case 8: y = 58, height = 25; break;
            case 9: y = 44, height = 52; break;
            default: return;
        }
        if (y + height <= bottom) si.Put(c, x, y, width, height);
    });
    return a1;
}

const OocEvent kIndEvents[] = {{OOC_CONSTRUCT, SharedConstruct}, {LAYOUT_PAINT, Zero}, {LAYOUT_ARRANGE, IndArrange},
                               {0, nullptr}};
const OocEvent kSoftIndEvents[] = {{OOC_CONSTRUCT, SharedConstruct}, {LAYOUT_PAINT, Zero},
                                   {LAYOUT_ARRANGE, SoftArrange}, {0, nullptr}};

}  // namespace

const OocClass IndLayout_Class = {&IndLayout_Class, &CoreLayout_Class, kIndEvents, 3, sizeof(CoreLayout), "IndLayout"};
const OocClass SoftIndLayout_Class = {&SoftIndLayout_Class, &CoreLayout_Class, kSoftIndEvents, 3, sizeof(CoreLayout),
                                      "SoftIndLayout"};
