// The select list: a select box's options on a list panel, a level per open
// option group.
#include "rz_selectlist.h"

#include <cstring>

#include "cm_commgr.h"
#include "panel.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "text.h"
#include "ui_types.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kLoseFocus = 0x421C;
constexpr std::uint16_t kBrowserApplication = 0x56;
constexpr std::uint16_t kTextAttr = 0x3004;
constexpr RZ_Uint16 kLevelEnd = 0xFFFF;
constexpr RZ_Word kIcon = 32203;

// Panel commands and notifications of the list panel.
enum : std::uint16_t {
    kCmdSetTitle = 144, kCmdItems = 147, kCmdHighlight = 149, kCmdSetItem = 151, kCmdSoftKey = 159,
    kCmdFocus = 180, kCmdCount = 181,
};
enum : std::uint16_t {
    kNtfWantItems = 70, kNtfDeliver = 71, kNtfBack = 143, kNtfSelect = 145, kNtfMoved = 146, kNtfConsumed = 148,
    kNtfFullText = 179,
};
// Item icon commands.
enum : RZ_Word {
    kIconSelected = 144, kIconNotSelected = 145, kIconGroup = 146, kIconChosen = 147, kIconNotChosen = 148,
};
constexpr OocWord kItemsConsumed = 0x7290;

const RZ_Ucs2 kEmptyOption[] = {'.', '.', '.', 0};

SelectList g_list;
bool g_created = false;

SelectList* L(void* o) { return static_cast<SelectList*>(o); }

// ---- UI data: the panels of single and multiple choice, the title label ----

constexpr std::uint16_t kListLayout = 0x180;
const PANEL_DEFINITION kSinglePanel = {nullptr, nullptr, kListLayout};
const PANEL_DEFINITION kMultiplePanel = {nullptr, nullptr, kListLayout};
const PANEL_CHILD_ENTRY kTitleLabel = {1, 0, nullptr, 0x8000, 0, nullptr, nullptr, 0};

const SelectListElement* At(const SelectList* l, RZ_Uint16 index) {
    return l->stream && index < l->stream->count ? &l->stream->elements[index] : nullptr;
}

// The stream index after the entry at `index` with its closing code.
RZ_Uint16 StepOver(const SelectList* l, RZ_Uint16 index) {
    const SelectListStream* s = l->stream;
    if (!s) return 0;
    unsigned depth = 0;
    for (RZ_Uint32 k = index + 1u; k < s->count; ++k) {
        const RZ_Uint8 code = s->elements[k].code;
        if (code == SELECTLIST_END) {
            if (depth == 0) return static_cast<RZ_Uint16>(k + 1);
            --depth;
        } else if (code == SELECTLIST_GROUP || code == SELECTLIST_OPTION) {
            ++depth;
        }
    }
    return s->count;
}

// The entries directly inside the list head or group at `index`.
template <class F>
void ForEachEntry(const SelectList* l, RZ_Uint16 index, F f) {
    const SelectListStream* s = l->stream;
    if (!s || index >= s->count) return;
    for (RZ_Uint16 k = index + 1; k < s->count && s->elements[k].code != SELECTLIST_END;) {
        f(k, s->elements[k].code);
        const RZ_Uint16 next = StepOver(l, k);
        if (next <= k) break;
        k = next;
    }
}

RZ_Uint16 LevelSize(const SelectList* l, RZ_Uint16 index) {
    RZ_Uint16 n = 1;
    ForEachEntry(l, index, [&](RZ_Uint16, RZ_Uint8) { ++n; });
    return n;
}

bool PushLevel(SelectList* l, RZ_Uint16 index) {
    const SelectListElement* head = At(l, index);
    if (!head) return false;
    const RZ_Uint16 size = LevelSize(l, index);
    auto* level = static_cast<SelectListLevel*>(RZ_Mem_Malloc(sizeof(SelectListLevel)));
    auto* nodes = static_cast<SelectListNode*>(RZ_Mem_Malloc((size + 1u) * sizeof(SelectListNode)));
    if (!level || !nodes) {
        RZ_Mem_Free(level);
        RZ_Mem_Free(nodes);
        return false;
    }
    RZ_Uint16 n = 0;
    nodes[n++] = {index, head->code};
    ForEachEntry(l, index, [&](RZ_Uint16 k, RZ_Uint8 code) { nodes[n++] = {k, code}; });
    nodes[n] = {kLevelEnd, 0};
    level->nodes = nodes;
    level->count = n;
    level->below = l->levels;
    l->levels = level;
    l->startIndex = index;
    return true;
}

void PopLevel(SelectList* l) {
    SelectListLevel* level = l->levels;
    if (!level) return;
    l->levels = level->below;
    RZ_Mem_Free(level->nodes);
    RZ_Mem_Free(level);
    l->startIndex = l->levels ? l->levels->nodes[0].index : 0;
}

void FreeLevels(SelectList* l) {
    while (l->levels) PopLevel(l);
}

void FreeItems(SelectList* l) {
    RZ_Mem_Free(l->items);
    l->items = nullptr;
}

// The stream index of the entry at a position of the current level (0 the
// head line); 0xFFFF outside it.
RZ_Uint16 EntryAt(const SelectList* l, RZ_Uint16 position) {
    return l->levels && position < l->levels->count ? l->levels->nodes[position].index : kLevelEnd;
}

void Report(SelectList* l, OocWord source, OocWord index) {
    if (l->owner) ooc_send(l->owner, SELECTLIST_ANSWER, source, index, 0);
}

const RZ_Ucs2* ItemText(const SelectListElement* e) {
    const auto* text = e ? ooc_as<const RZ_Ucs2>(e->value) : nullptr;
    return text && (text_is_id(text) || text[0]) ? text : kEmptyOption;
}

// ---- The list-mode table ----

struct ListMode {
    RZ_Uint8 (*hasHeader)();
    RZ_Word (*makeItem)(RZ_Uint16 position);
    RZ_Uint16 (*nextPosition)(RZ_Uint16 position);
    void (*setHighlight)(SelectList* l, RZ_Uint16 position);
    void (*setItem)(SelectList* l, RZ_Uint16 position, const RZ_Word* entry);
    void (*setTitle)(SelectList* l, const RZ_Ucs2* text);
    RZ_Uint8 (*hasExtra)();
    const PANEL_DEFINITION* single;
    const PANEL_DEFINITION* multiple;
};

RZ_Word TitleRecord[3];

const ListMode kMode = {
    [] () -> RZ_Uint8 { return 1; },
    [](RZ_Uint16 position) -> RZ_Word { return position + 1u; },
    [](RZ_Uint16 position) -> RZ_Uint16 { return static_cast<RZ_Uint16>(position + 1); },
    [](SelectList* l, RZ_Uint16 position) {
        PanelApp_SendPanelCommand2(l, kCmdHighlight, 0x3009, position - 1u);
    },
    [](SelectList* l, RZ_Uint16 position, const RZ_Word* entry) {
        PanelApp_SendPanelCommand2(l, kCmdSetItem, position, ooc_ptr(entry));
    },
    [](SelectList* l, const RZ_Ucs2* text) {
        TitleRecord[0] = 3;
        TitleRecord[1] = attr_long(kTextAttr);
        TitleRecord[2] = ooc_ptr(text);
        PanelApp_SendPanelCommand2(l, kCmdSetTitle, ooc_ptr(&kTitleLabel), ooc_ptr(TitleRecord));
    },
    [] () -> RZ_Uint8 { return 0; },
    &kSinglePanel,
    &kMultiplePanel,
};

const PANEL_DEFINITION* Descriptor(const SelectList* l) { return l->multiple ? kMode.multiple : kMode.single; }

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectList* l = L(o);
    const OocClass* cls = l->base.base.cls;
    std::memset(static_cast<void*>(l), 0, sizeof *l);
    l->base.base.cls = cls;
    ooc_send_super(&SelectList_Class, o, id, a1, a2, a3);
    return ooc_ptr(o);
}

OocWord OpenAt(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SelectList* l = L(o);
    l->highlighted = static_cast<RZ_Uint16>(a1);
    l->shown = 1;
    l->filled = 0;
    if (l->panelOpen || l->base.handle)
        ooc_send0(l, PANELAPP_CLOSE);  // reopened once closed
    else
        ooc_send(l, PANELAPP_OPEN, ooc_ptr(Descriptor(l)), 1, 0);
    return 0;
}

OocWord Show(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SelectList* l = L(o);
    FreeLevels(l);
    l->shown = 0;
    if (!PushLevel(l, l->startIndex)) return 0;
    // The first selected option, as a position among the level's entries.
    RZ_Uint16 position = 0;
    for (RZ_Uint16 i = 1; i < l->levels->count; ++i) {
        const SelectListNode& node = l->levels->nodes[i];
        const SelectListElement* e = node.code == SELECTLIST_OPTION ? At(l, node.index) : nullptr;
        if (e && e->selected == 1) {
            position = static_cast<RZ_Uint16>(i - 1);
            break;
        }
    }
    if (kMode.hasHeader()) position = kMode.nextPosition(position);
    ooc_send1(l, SELECTLIST_OPEN_AT, position);
    return 0;
}

OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SelectList* l = L(o);
    if (!l->shown) return 0;
    l->shown = 0;
    ooc_send0(l, PANELAPP_CLOSE);
    return 0;
}

OocWord Size(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return LevelSize(L(o), static_cast<RZ_Uint16>(a1));
}

OocWord Push(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return PushLevel(L(o), static_cast<RZ_Uint16>(a1)) ? 1 : 0;
}

OocWord StepOverEvent(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    return StepOver(L(o), static_cast<RZ_Uint16>(a2));
}

OocWord SoftKey(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SelectList* l = L(o);
    const SelectListElement* e = At(l, static_cast<RZ_Uint16>(a1));
    if (!e || !l->levels || a1 == l->levels->nodes[0].index) return 0;
    std::uint16_t id = 2776;
    if (e->code == SELECTLIST_GROUP)
        id = 2754;
    else if (e->code == SELECTLIST_OPTION && l->multiple)
        id = e->selected ? 2792 : 2757;
    PanelApp_SendPanelCommand1(l, kCmdSoftKey, ooc_ptr(TEXT_ID(id)));
    return 0;
}

void SetEntry(SelectList* l, RZ_Uint16 position) {
    const SelectListElement* e = At(l, EntryAt(l, position));
    if (!e) return;
    l->entry[0] = ooc_ptr(ItemText(e));
    if (e->code == SELECTLIST_GROUP)
        l->entry[1] = kIconGroup;
    else if (l->multiple)
        l->entry[1] = e->selected ? kIconSelected : kIconNotSelected;
    else
        l->entry[1] = e->selected ? kIconChosen : kIconNotChosen;
    l->entry[2] = kIcon;
    kMode.setItem(l, position, l->entry);
}

OocWord NextItem(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SetEntry(L(o), static_cast<RZ_Uint16>(a1));
    return 0;
}

OocWord Toggle(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SelectList* l = L(o);
    if (!l->stream || a2 >= l->stream->count) return 0;
    SelectListElement& e = l->stream->elements[a2];
    if (e.code != SELECTLIST_OPTION) return 0;
    e.selected = e.selected ? 0 : 1;
    SetEntry(l, static_cast<RZ_Uint16>(a1));
    ooc_send1(l, SELECTLIST_SOFT_KEY, a2);
    Report(l, SELECTLIST_SOURCE_TOGGLED, a2);
    return 0;
}

RZ_Uint16 LevelEntries(const SelectList* l) { return l->levels ? static_cast<RZ_Uint16>(l->levels->count - 1) : 0; }

OocWord Opened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectList* l = L(o);
    ooc_send_super(&SelectList_Class, o, id, a1, a2, a3);
    l->panelOpen = 1;
    if (!l->levels) return 0;
    const SelectListElement* head = At(l, l->levels->nodes[0].index);
    kMode.setTitle(l, head ? ooc_as<const RZ_Ucs2>(head->value) : nullptr);
    const RZ_Uint16 k = LevelEntries(l);
    PanelApp_SendPanelCommand2(l, kCmdHighlight, 0x3008, k - 1u);
    PanelApp_SendPanelCommand2(l, kCmdCount, 0xC070, k);
    PanelApp_SendPanelCommand2(l, kCmdFocus, 0xC005, l->highlighted);
    return 0;
}

RZ_Word ViewerEnded(RZ_Word, RZ_Word, RZ_Word, RZ_Word) {
    if (SelectList* l = SelectList_Instance()) ooc_send2(l, 0x4297, 0, 0);
    return RZ_STAT_SUCCESS;
}

void SendToObject(std::uint16_t object, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0) {
    void* target = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, object));
    if (!target) return;
    ooc_send(target, event, a1, a2, 0);
    ooc_send0(target, CL_RELEASE);
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectList* l = L(o);
    ooc_send_super(&SelectList_Class, o, id, a1, a2, a3);
    const auto a = static_cast<RZ_Uint16>(a2), c = static_cast<RZ_Uint16>(a3);
    switch (static_cast<std::uint16_t>(a1)) {
        case kNtfWantItems: {
            FreeItems(l);
            auto* items = static_cast<RZ_Word*>(RZ_Mem_Malloc((c + 1u) * sizeof(RZ_Word)));
            if (!items) break;
            items[0] = c;
            for (RZ_Uint16 i = 0; i < c; ++i) items[i + 1] = kMode.makeItem(static_cast<RZ_Uint16>(a + i));
            l->items = items;
            PanelApp_SendPanelCommand2(l, kCmdItems, a, ooc_ptr(items));
            if (!l->filled) {
                kMode.setHighlight(l, l->highlighted);
                l->filled = 1;
            }
            break;
        }
        case kNtfDeliver:
            l->next = a;
            l->pending = static_cast<RZ_Uint16>(c + (kMode.hasHeader() ? 1 : 0));
            if (l->pending > 0) {
                --l->pending;
                ooc_send1(l, SELECTLIST_NEXT_ITEM, l->next++);
            }
            break;
        case kNtfConsumed:
            if (a2 == kItemsConsumed) FreeItems(l);
            if (l->pending > 0) {
                --l->pending;
                ooc_send1(l, SELECTLIST_NEXT_ITEM, l->next++);
            }
            break;
        case kNtfBack: {
            const RZ_Uint16 left = l->levels ? l->levels->nodes[0].index : 0;
            PopLevel(l);
            if (l->levels) {
                RZ_Uint16 position = 1;
                for (RZ_Uint16 i = 1; i < l->levels->count; ++i)
                    if (l->levels->nodes[i].index == left) position = i;
                ooc_send1(l, SELECTLIST_OPEN_AT, position);
            } else {
                if (l->multiple)
                    Report(l, SELECTLIST_SOURCE_NONE, 0);
                else
                    Report(l, SELECTLIST_SOURCE_CHOSEN, 0);
                l->shown = 0;
                ooc_send0(l, PANELAPP_CLOSE);
            }
            break;
        }
        case kNtfSelect: {
            const RZ_Uint16 index = EntryAt(l, l->highlighted);
            const SelectListElement* e = l->highlighted > 0 ? At(l, index) : nullptr;
            if (!e) break;
            if (e->code == SELECTLIST_GROUP) {
                if (PushLevel(l, index)) ooc_send1(l, SELECTLIST_OPEN_AT, kMode.nextPosition(0));
            } else if (l->multiple) {
                ooc_send2(l, SELECTLIST_TOGGLE, l->highlighted, index);
            } else {
                ooc_send0(l, SELECTLIST_CLOSE);
                Report(l, SELECTLIST_SOURCE_CHOSEN, index);
            }
            break;
        }
        case kNtfMoved: {
            const RZ_Uint16 before = l->highlighted;
            l->highlighted = c;
            PanelApp_SendPanelCommand2(l, kCmdFocus, 0xC005, c);
            if (c == 0 && before != 0) PanelApp_SendPanelCommand2(l, kCmdHighlight, 0x3009, 1);
            const RZ_Uint16 index = EntryAt(l, c);
            if (index != kLevelEnd) ooc_send1(l, SELECTLIST_SOFT_KEY, index);
            break;
        }
        case kNtfFullText: {
            const SelectListElement* e = At(l, EntryAt(l, l->highlighted));
            if (!e) break;
            SendToObject(kBrowserApplication, kLoseFocus);
            RZWidgetIF_ResetCallback();
            RZWidgetIF_SetCallback(ooc_ptr(l), ViewerEnded);
            if (RZWidgetIF* w = RZWidgetIF_Instance())
                ooc_send2(w, RZWIDGETIF_VIEWER, ooc_ptr(ItemText(e)), RZWIDGETIF_KIND_VIEWER);
            break;
        }
        default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectList* l = L(o);
    ooc_send_super(&SelectList_Class, o, id, a1, a2, a3);
    l->panelOpen = 0;
    if (l->shown) {
        ooc_send(l, PANELAPP_OPEN, ooc_ptr(Descriptor(l)), 1, 0);
        return 0;
    }
    SelectListStream_Delete(l->stream);
    l->stream = nullptr;
    FreeLevels(l);
    FreeItems(l);
    if (l->reopen) {
        l->reopen = 0;
        ooc_send0(l, SELECTLIST_SHOW);
    }
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SELECTLIST_SHOW, Show},
    {SELECTLIST_CLOSE, Close},
    {SELECTLIST_LEVEL_SIZE, Size},
    {SELECTLIST_PUSH_LEVEL, Push},
    {SELECTLIST_OPEN_AT, OpenAt},
    {SELECTLIST_TOGGLE, Toggle},
    {SELECTLIST_SOFT_KEY, SoftKey},
    {SELECTLIST_NEXT_ITEM, NextItem},
    {SELECTLIST_STEP_OVER, StepOverEvent},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {0x4297, Ignored},
    {0, nullptr},
};

}  // namespace

const OocClass SelectList_Class = {&SelectList_Class, &PanelApp_Class, kEvents, 14, sizeof(SelectList), "SelectList"};

void SelectList_Create(std::uint16_t object) {
    ooc_new(&SelectList_Class, &g_list, object, 0);
    CM_ComMgr_Register(&g_list, object, 0);
    CM_ComMgr_SetReady(&g_list);
    g_created = true;
}

SelectList* SelectList_Instance() { return g_created ? &g_list : nullptr; }

SelectListStream* SelectListStream_New() {
    auto* s = static_cast<SelectListStream*>(RZ_Mem_Malloc(sizeof(SelectListStream)));
    if (s) *s = SelectListStream{nullptr, 0, 0};
    return s;
}

bool SelectListStream_Add(SelectListStream* s, RZ_Uint8 code, RZ_Uint8 selected, RZ_Word value) {
    if (!s || s->count == 0xFFFF) return false;
    if (s->count == s->capacity) {
        const RZ_Uint32 capacity = std::min<RZ_Uint32>(s->capacity + 9u, 0xFFFF);
        auto* grown = static_cast<SelectListElement*>(RZ_Mem_Malloc(capacity * sizeof(SelectListElement)));
        if (!grown) return false;
        if (s->count) std::memcpy(grown, s->elements, s->count * sizeof(SelectListElement));
        RZ_Mem_Free(s->elements);
        s->elements = grown;
        s->capacity = static_cast<RZ_Uint16>(capacity);
    }
    s->elements[s->count++] = SelectListElement{code, selected, value};
    return true;
}

void SelectListStream_Delete(SelectListStream* s) {
    if (!s) return;
    for (RZ_Uint16 i = 0; i < s->count; ++i) RZWidgetIF_FreeText(ooc_as<const RZ_Ucs2>(s->elements[i].value));
    RZ_Mem_Free(s->elements);
    RZ_Mem_Free(s);
}
