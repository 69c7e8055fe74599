// The layouts that place children in sequence or in a grid: ListLayout,
// ListLayoutDyn, HorizontalLayout, downLayout, OptGroupLayout and
// NewListLayout.
#include <algorithm>
#include <vector>

#include "border_api.h"
#include "layout.h"
#include "wgt_anim.h"
#include "wgt_core.h"

namespace {

ListLayout* L(void* o) { return static_cast<ListLayout*>(o); }

const WIDGET_RECT& Area(OocWord a1) { return *reinterpret_cast<const WIDGET_RECT*>(a1); }
const LAYOUT_ARRANGE_CONTEXT* Context(OocWord a2) { return reinterpret_cast<const LAYOUT_ARRANGE_CONTEXT*>(a2); }
const LAYOUT_CHILDREN* Children(OocWord a3) { return reinterpret_cast<const LAYOUT_CHILDREN*>(a3); }
void* Child(const LAYOUT_CHILDREN* c, unsigned i) { return c && i < c->count ? c->children[i] : nullptr; }

// Places a child in a rectangle (as both rectangles, size flag set) and
// gives the rectangle it takes.
WIDGET_RECT Place(void* child, const WIDGET_RECT& r, const LAYOUT_ARRANGE_CONTEXT* context) {
    WIDGET_RECT in = r, out = r;
    return *DrawableWidget_Place(child, &in, &out, 1, context);
}

bool Visible(void* child) { return widget_attribute(child, ATTR_SHOWN) == 1; }

// ---- ListLayout ----

OocWord ListConstruct(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    CoreLayout_Init(&L(o)->base, 1);
    L(o)->layout_id = static_cast<std::uint16_t>(a3);
    uilayout_open(L(o)->base.iter, L(o)->layout_id);
    return 0;
}

OocWord Rows(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const UILAYOUT_ITER* it = L(o)->base.iter;
    return uilayout_is_open(it) ? uilayout_grid_rows(it) : 0;
}
OocWord Columns(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const UILAYOUT_ITER* it = L(o)->base.iter;
    return uilayout_is_open(it) ? uilayout_grid_columns(it) : 0;
}
OocWord VisibleCount(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_send0(o, LAYOUT_ROWS) * ooc_send0(o, LAYOUT_COLUMNS);
}
OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord ListArrange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const WIDGET_RECT a = Area(a1);
    const auto* context = Context(a2);
    const auto* children = Children(a3);
    const unsigned rows = std::max<OocWord>(1, ooc_send0(o, LAYOUT_ROWS));
    const unsigned columns = std::max<OocWord>(1, ooc_send0(o, LAYOUT_COLUMNS));
    const int cell_height = a.height / rows, cell_width = a.width / columns;
    WIDGET_RECT c{a.x, a.y, static_cast<std::uint16_t>(cell_width), static_cast<std::uint8_t>(cell_height)};
    const unsigned count = children ? children->count : 0;
    unsigned i = 0;
    for (unsigned r = 0; r < rows; ++r) {
        c.x = a.x;
        for (unsigned k = 0; k < columns; ++k, ++i) {
            if (void* child = i < count ? Child(children, i) : nullptr) {
                layout_append_bound(context, o, child, LAYOUT_ZONE_LIST, c);
                Place(child, c, context);
            }
            c.x = static_cast<std::uint8_t>(c.x + cell_width);
        }
        c.y = static_cast<std::uint8_t>(c.y + cell_height);
    }
    return a1;
}

// ---- ListLayoutDyn ----

WIDGET_RECT g_dyn_result;

OocWord DynArrange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const WIDGET_RECT a = Area(a1);
    const auto* context = Context(a2);
    const auto* children = Children(a3);
    g_dyn_result = a;
    if (!children || children->count == 0) {
        g_dyn_result.width = 0;
        g_dyn_result.height = 0;
        return ooc_ptr(&g_dyn_result);
    }
    const unsigned count = children->count;
    LIST_SCROLL fallback{static_cast<std::int32_t>(count) - 1, 0, 0, 0, static_cast<std::uint8_t>(count)};
    LIST_SCROLL* scroll = context && context->scroll ? static_cast<LIST_SCROLL*>(context->scroll) : &fallback;
    const unsigned rows = static_cast<unsigned>(ooc_send0(o, LAYOUT_ROWS));
    const unsigned columns = std::max<unsigned>(1, static_cast<unsigned>(ooc_send0(o, LAYOUT_COLUMNS)));
    const unsigned shown_rows = scroll->shown / columns;
    std::vector<std::uint8_t> height(shown_rows, 0);
    const unsigned old_offset = scroll->first_offset;  // in items

    if (scroll->last_index >= 0) {
        // Measure the rows the panel asked for. Measuring places nothing:
        // the children's widgets go into the border list only where the
        // window below puts them.
        const LAYOUT_ARRANGE_CONTEXT measuring{nullptr, context ? context->value : 0, context ? context->scroll : nullptr};
        for (unsigned r = 0; r < shown_rows; ++r) {
            int remaining = a.width;
            for (unsigned k = r * columns; k < (r + 1) * columns && k < scroll->shown; ++k) {
                void* child = Child(children, old_offset + k);
                if (!child) continue;
                const WIDGET_RECT t = Place(child, a, &measuring);
                if (widget_rect_empty(t) && t.x == 0 && t.y == 0) break;
                if (static_cast<std::int16_t>(t.width) > static_cast<std::int16_t>(remaining)) break;
                remaining -= t.width;
                height[r] = std::max(height[r], t.height);
            }
        }
        // The first window, from the top, that holds the focused row.
        const unsigned offset_rows = old_offset / columns;
        const unsigned focused_row = scroll->focused / columns;
        // The rows from row s that fit the area's height, at most `rows`.
        const auto walk = [&](unsigned s) {
            unsigned n = 0;
            int room = a.height;
            for (unsigned k = 0; k < rows && s + k < shown_rows; ++k) {
                if (height[s + k] > room) break;
                ++n;
                if (height[s + k] != 0) room -= height[s + k];
            }
            return n;
        };
        unsigned s = 0, n = 0;
        bool fits = false;
        for (; s < shown_rows && !fits; ++s) {
            n = walk(s);
            for (unsigned j = 0; j < n && !fits; ++j) fits = focused_row == (s + offset_rows + j) % std::max(1u, s + rows);
            if (fits) break;
        }
        if (!fits) {
            s = 0;
            n = walk(0);
        }
        scroll->shown = static_cast<std::uint8_t>(n * columns);
        scroll->first_offset = static_cast<std::uint8_t>(old_offset + s * columns);
    }
    if (scroll->last_index >= 0 && scroll->shown > static_cast<unsigned>(scroll->last_index) + 1)
        scroll->shown = static_cast<std::uint8_t>(scroll->last_index + 1);

    // Place the rows of the window.
    unsigned i = scroll->first_offset;
    const unsigned first_row = (scroll->first_offset - std::min<unsigned>(old_offset, scroll->first_offset)) / columns;
    WIDGET_RECT r{a.x, a.y, a.width, 0};
    for (unsigned j = first_row; j < first_row + scroll->shown / columns; ++j) {
        r.x = a.x;
        r.width = a.width;
        r.height = j < height.size() ? height[j] : 0;
        std::uint8_t tallest = 0;
        for (unsigned k = 0; k < columns; ++k, ++i) {
            void* child = i < count ? Child(children, i) : nullptr;
            if (!child) continue;
            layout_append_bound(context, o, child, LAYOUT_ZONE_LIST_DYN, r);
            const WIDGET_RECT t = Place(child, r, context);
            r.width = static_cast<std::uint16_t>(r.width > t.width ? r.width - t.width : 0);
            r.x = static_cast<std::uint8_t>(r.x + t.width);
            tallest = std::max(tallest, t.height);
        }
        r.y = static_cast<std::uint8_t>(r.y + tallest);
    }
    return ooc_ptr(&g_dyn_result);
}

// ---- HorizontalLayout and downLayout ----

OocWord SharedConstruct(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CoreLayout_Init(static_cast<CoreLayout*>(o), 0);
    return 0;
}

OocWord HorizontalArrange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const WIDGET_RECT a = Area(a1);
    const auto* context = Context(a2);
    const auto* children = Children(a3);
    WIDGET_RECT current = a;
    for (unsigned i = 0; children && i < children->count; ++i) {
        void* child = children->children[i];
        if (!child || !Visible(child)) continue;
        const auto hint = static_cast<std::int16_t>(widget_attribute(child, 0xC09D));
        WIDGET_RECT offered{current.x, current.y, hint == -1 ? current.width : static_cast<std::uint16_t>(hint), a.height};
        WIDGET_RECT out = current;
        const WIDGET_RECT t = *DrawableWidget_Place(child, &offered, &out, 1, context);
        layout_append_bound(context, o, child, LAYOUT_ZONE_HORIZONTAL, WIDGET_RECT{current.x, current.y, t.width, a.height});
        if (t.width == 0 || t.width == current.width) break;
        current.x = static_cast<std::uint8_t>(current.x + t.width);
        current.width = static_cast<std::uint16_t>(current.width > t.width ? current.width - t.width : 0);
    }
    return a1;
}

OocWord DownArrange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const WIDGET_RECT a = Area(a1);
    const auto* context = Context(a2);
    const auto* children = Children(a3);
    WIDGET_RECT current = a;
    for (unsigned i = 0; children && i < children->count; ++i) {
        void* child = children->children[i];
        if (!child || !Visible(child)) continue;
        const WIDGET_RECT t = Place(child, current, context);
        const bool last = i + 1 == children->count;
        layout_append_bound(context, o, child, LAYOUT_ZONE_DOWN,
                            WIDGET_RECT{current.x, current.y, current.width, last ? current.height : t.height});
        if (t.height == 0 || t.height == current.height) break;
        current.y = static_cast<std::uint8_t>(current.y + t.height);
        current.height = static_cast<std::uint8_t>(current.height > t.height ? current.height - t.height : 0);
    }
    return a1;
}

// ---- OptGroupLayout ----

WIDGET_RECT g_opt_result;

bool IsKind(void* child, const WidgetClass& cls) { return ooc_send1(child, OOC_IS_KIND_OF, ooc_ptr(&cls.base)) != 0; }

OocWord OptArrange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const WIDGET_RECT a = Area(a1);
    const auto* context = Context(a2);
    const auto* children = Children(a3);
    if (!children || children->count == 0) return 0;
    const bool rtl = ui_language_rtl();
    for (unsigned i = 0; i < children->count; ++i) {
        void* child = children->children[i];
        if (!child) continue;
        if (IsKind(child, AnimationWidget_Class)) ooc_send2(child, WGT_SET_ATTRIBUTE, ATTR_PIX_H_ALIGN, 1);
    }
    // Measure: the icon (the animation widget) and the other child.
    WIDGET_RECT current = a, icon{}, label{};
    void* icon_child = nullptr;
    void* label_child = nullptr;
    for (unsigned i = 0; i < children->count; ++i) {
        void* child = children->children[i];
        if (!child) continue;
        const WIDGET_RECT t = Place(child, current, context);
        if (IsKind(child, AnimationWidget_Class)) {
            icon = t;
            icon_child = child;
        } else {
            label = t;
            label_child = child;
        }
        if (!rtl) current.x = static_cast<std::uint8_t>(current.x + t.width + 1);
        current.width = static_cast<std::uint16_t>(current.width > t.width + 1 ? current.width - t.width - 1 : 0);
    }
    std::uint8_t result_height = icon.height != 0 && label.height == 0 ? icon.height : label.height;
    if (icon.height != 0 || label.height != 0) {
        WIDGET_RECT icon_rect = icon, label_rect = label;
        const int d = std::abs(icon.height - label.height) / 2;
        const auto height = static_cast<std::uint8_t>(a.height > d ? a.height - d : 0);
        const auto y = static_cast<std::uint8_t>(a.y + d);
        if (icon.height < label.height) {
            icon_rect = WIDGET_RECT{static_cast<std::uint8_t>(rtl ? a.width - icon.width - 1 : a.x), y, icon.width, height};
        } else {
            label_rect = WIDGET_RECT{
                static_cast<std::uint8_t>(rtl ? a.width - label.width - icon.width - 1 : a.x + icon.width + 1), y,
                label.width, height};
        }
        const WIDGET_RECT* record = context ? reinterpret_cast<const WIDGET_RECT*>(context->value) : nullptr;
        const bool append = record && record->width != 0 && record->height != 0;
        for (unsigned i = 0; i < children->count && i < 2; ++i) {
            void* child = children->children[i];
            if (!child) continue;
            const WIDGET_RECT& r = child == icon_child ? icon_rect : child == label_child ? label_rect : a;
            const WIDGET_RECT t = Place(child, r, context);
            if (append) layout_append_bound(context, o, child, LAYOUT_ZONE_OPTGROUP, t);
        }
        result_height = std::max(icon.height, label.height);
    }
    g_opt_result = WIDGET_RECT{a.x, a.y, a.width, result_height};
    return ooc_ptr(&g_opt_result);
}

const OocEvent kListEvents[] = {
    {OOC_CONSTRUCT, ListConstruct}, {LAYOUT_PAINT, Zero}, {LAYOUT_VISIBLE_COUNT, VisibleCount},
    {LAYOUT_ROWS, Rows}, {LAYOUT_COLUMNS, Columns}, {LAYOUT_ARRANGE, ListArrange}, {0, nullptr}};
const OocEvent kDynEvents[] = {{LAYOUT_PAINT, Zero}, {LAYOUT_ARRANGE, DynArrange}, {0, nullptr}};
const OocEvent kHorizontalEvents[] = {
    {OOC_CONSTRUCT, SharedConstruct}, {LAYOUT_PAINT, Zero}, {LAYOUT_ARRANGE, HorizontalArrange}, {0, nullptr}};
const OocEvent kDownEvents[] = {
    {OOC_CONSTRUCT, SharedConstruct}, {LAYOUT_PAINT, Zero}, {LAYOUT_ARRANGE, DownArrange}, {0, nullptr}};
const OocEvent kOptEvents[] = {{LAYOUT_PAINT, Zero}, {LAYOUT_ARRANGE, OptArrange}, {0, nullptr}};
const OocEvent kNoEvents[] = {{0, nullptr}};

}  // namespace

const OocClass ListLayout_Class = {&ListLayout_Class, &CoreLayout_Class, kListEvents, 6, sizeof(ListLayout),
                                   "ListLayout"};
const OocClass ListLayoutDyn_Class = {&ListLayoutDyn_Class, &ListLayout_Class, kDynEvents, 2, sizeof(ListLayoutDyn),
                                      "ListLayoutDyn"};
const OocClass HorizontalLayout_Class = {&HorizontalLayout_Class, &CoreLayout_Class, kHorizontalEvents, 3,
                                         sizeof(CoreLayout), "HorizontalLayout"};
const OocClass downLayout_Class = {&downLayout_Class, &CoreLayout_Class, kDownEvents, 3, sizeof(CoreLayout),
                                   "downLayout"};
const OocClass OptGroupLayout_Class = {&OptGroupLayout_Class, &CoreLayout_Class, kOptEvents, 2, sizeof(CoreLayout),
                                       "OptGroupLayout"};
const OocClass NewListLayout_Class = {&NewListLayout_Class, &CoreLayout_Class, kNoEvents, 0, sizeof(CoreLayout),
                                      "NewListLayout"};

void layout_append_bound(const LAYOUT_ARRANGE_CONTEXT* context, void* layout, void* child, std::uint16_t zone,
                         const WIDGET_RECT& r) {
    if (!context || !context->borders) return;
    BORDER_ENTRY* e = border_append(context->borders, zone, r.x, r.y, r.width, r.height);
    if (e) border_bind_widget(context->borders, e, child, layout, 1);
}
