// LayoutSelector.
#include "layout_selector.h"

#include "layout.h"
#include "uilayout.h"
#include "wgt_core.h"

namespace {

const LAYOUT_SELECTOR_ENTRY* g_published = nullptr;

LayoutSelector* L(void* o) { return static_cast<LayoutSelector*>(o); }

// The first entry with the key; null when the table ends first.
const LAYOUT_SELECTOR_ENTRY* ByKey(const LAYOUT_SELECTOR_ENTRY* e, OocWord key) {
    for (; e && e->layout_id != 0; ++e)
        if (e->key == static_cast<std::uint8_t>(key)) return e;
    return nullptr;
}

// The entry and the rectangle of the info's zone in its layout; with no
// entry, none and the all-zero rectangle.
void Describe(LAYOUT_SELECTOR_INFO* info, const LAYOUT_SELECTOR_ENTRY* e) {
    info->entry = e;
    info->left = info->top = info->right = info->bottom = 0;
    if (!e) return;
    UILAYOUT_ITER* it = uilayout_iter_new(1);
    if (!it) return;
    UILAYOUT_ZONE_REC zone{};
    if (uilayout_open(it, e->layout_id) && uilayout_find_zone(it, info->zone, &zone)) {
        info->left = zone.x;
        info->top = zone.y;
        info->right = static_cast<std::uint16_t>(zone.x + zone.width);
        info->bottom = static_cast<std::uint16_t>(zone.y + zone.height);
    }
    uilayout_iter_free(it);
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    L(o)->owner = ooc_as<void>(a2);
    L(o)->table = g_published;
    return 0;
}

OocWord Finalize(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Select(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    if (const LAYOUT_SELECTOR_ENTRY* e = ByKey(L(o)->table, a2)) ooc_send1(o, PM_LAYOUTSELECTOR_APPLY, ooc_ptr(e));
    return 1;
}

OocWord GetFirst(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* info = ooc_as<LAYOUT_SELECTOR_INFO>(a2);
    if (!info) return 1;
    const LAYOUT_SELECTOR_ENTRY* t = L(o)->table;
    std::uint8_t n = 0;
    for (const LAYOUT_SELECTOR_ENTRY* e = t; e && e->layout_id != 0; ++e) ++n;
    info->count = n;
    Describe(info, t && t->layout_id != 0 ? t : nullptr);
    if (t && t->layout_id == 0) info->entry = t;
    return 1;
}

OocWord GetByKey(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    if (auto* info = ooc_as<LAYOUT_SELECTOR_INFO>(a2)) Describe(info, ByKey(L(o)->table, a3));
    return 1;
}

OocWord Apply(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* e = ooc_as<const LAYOUT_SELECTOR_ENTRY>(a1);
    auto* owner = static_cast<CoreWidget*>(L(o)->owner);
    if (!e || !owner) return 0;
    void* panel = owner->parent;
    if (panel) ooc_send2(panel, PANEL_CHANGE_LAYOUT, ooc_ptr(&ZoneLayout_Class), e->layout_id);
    ooc_send1(owner, WGT_SET_ATTRIBUTES, ooc_ptr(e->attributes));
    if (panel) {
        const UI_EVENT_REC record{LAYOUT_SELECTOR_CHANGED, owner->id, ooc_ptr(&ZoneLayout_Class), e->layout_id, 0};
        ooc_send1(panel, PANEL_HANDLE_EVENT, ooc_ptr(&record));
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},        {PM_LAYOUTSELECTOR_SELECT, Select},
    {PM_LAYOUTSELECTOR_GETFIRST, GetFirst}, {PM_LAYOUTSELECTOR_APPLY, Apply}, {PM_LAYOUTSELECTOR_GETBYKEY, GetByKey},
    {0, nullptr},
};

}  // namespace

const OocClass LayoutSelector_Class = {&LayoutSelector_Class, &Object_Class, kEvents, 6, sizeof(LayoutSelector),
                                       "LayoutSelector"};

void layout_selector_publish(const LAYOUT_SELECTOR_ENTRY* table) { g_published = table; }
const LAYOUT_SELECTOR_ENTRY* layout_selector_published() { return g_published; }
