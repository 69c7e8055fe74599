// Panels: construction from child entries, opening and closing for
// applications, the order of the children, and the layout and drawing
// requests that reach the panel's layout.
#include "panel.h"

#include <cstring>

#include "SimTrace.h"
#include "border_api.h"
#include "cm_connlayer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "layout.h"
#include "os_mem.h"
#include "panel_server.h"
#include "panel_server_internal.h"

namespace {

Panel* P(void* o) { return static_cast<Panel*>(o); }

// A panel without a layout reports 0, which ShowsOther does not treat as a shared layout.
std::uint16_t LayoutIdOf(const Panel* p) {
    return p->layout ? static_cast<std::uint16_t>(ooc_send0(p->layout, LAYOUT_GET_ID)) : 0;
}

// The direction matters only when children share an id: forward gives the first of them, from_end
// the last.
int IndexById(const Panel* p, std::uint16_t id, bool from_end) {
    if (from_end) {
        for (int i = p->count - 1; i >= 0; --i) {
            if (static_cast<const CoreWidget*>(p->children[i])->id == id) return i;
        }
        return -1;
    }
    for (int i = 0; i < p->count; ++i) {
        if (static_cast<const CoreWidget*>(p->children[i])->id == id) return i;
    }
    return -1;
}

// Makes room for one more child, four slots at a time. The old array is given up only once the new
// block exists, so a failed allocation leaves the list as it was.
bool Grow(Panel* p) {
    if (p->count < p->capacity) return true;
    const unsigned capacity = p->capacity + 4u;
    auto* grown = static_cast<void**>(os_block_alloc(capacity * sizeof(void*)));
    if (!grown) return false;
    if (p->children) {
        std::memcpy(grown, p->children, p->count * sizeof(void*));
        os_block_dealloc(p->children);
    }
    p->children = grown;
    p->capacity = static_cast<std::uint16_t>(capacity);
    return true;
}

void Append(Panel* p, void* child) {
    if (!Grow(p)) return;
    p->children[p->count++] = child;
}

// Closes the gap and keeps the order of the rest. The child is not deleted and the array does not
// shrink, so ChangeOrder can put the child back without calling Grow.
void RemoveAt(Panel* p, int index) {
    for (int i = index; i + 1 < p->count; ++i) p->children[i] = p->children[i + 1];
    --p->count;
}

// Without a receiver or memory for the message nothing is sent, and the caller is not told.
void SendHandleMessage(void* to, std::uint8_t id, std::uint32_t handle) {
    if (!to) return;
    auto* m = reinterpret_cast<PANEL_MSG_HANDLE*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_HANDLE)));
    if (!m) return;
    std::memset(m, 0, sizeof *m);
    m->id = id;
    ps_put32(m->handle, handle);
    ConnLayer_SendResponse(to, PanelServer_get(), reinterpret_cast<std::uint8_t*>(m));
}

// The layout may still be null afterwards, which Draw, Layout and LayoutIdOf allow for.
void CreateLayout(Panel* p, const OocClass* cls, const PANEL_CREATION* creation, std::uint16_t layout_id) {
    p->layout = ooc_new(cls, nullptr, ooc_ptr(creation), layout_id);
    if (p->layout) static_cast<CoreLayout*>(p->layout)->owner = p;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    // The entry in a2 must be there, as it is read without a test; the creation record in a3 may
    // be 0 and then gives neither owner nor parent.
    Panel* p = P(o);
    const auto* entry = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    const auto* creation = reinterpret_cast<const PANEL_CREATION*>(a3);
    p->children = nullptr;
    p->map = nullptr;
    p->layout = nullptr;
    p->held = nullptr;
    p->count = 0;
    p->capacity = 0;
    p->extra_maps = nullptr;
    p->enabled = 1;
    p->owner = creation ? creation->owner : nullptr;
    DrawableWidget_ConstructFrom(&Panel_Class.base, o, entry, creation);
    p->base.core.parent = creation ? creation->parent : nullptr;
    std::uint16_t layout_id = 0;
    if (entry->definition) {
        p->map = entry->definition->map;
        layout_id = entry->definition->layout_id;
    }
    // Registered before the children are built, so a panel is known to the server ahead of the
    // panels nested in it.
    if (MessageParser* s = PanelServer_get()) ooc_send2(s, PS_REGISTER, ooc_ptr(o), entry->slot);
    CreateLayout(p, uilayout_class_for_id(layout_id), creation, layout_id);
    if (p->base.core.parent) Append(P(p->base.core.parent), o);
    if (const PANEL_DEFINITION* def = entry->definition) {
        // Built after CreateLayout, because the children are given the id of the layout that now
        // exists. They share this panel's owner.
        const PANEL_CREATION child_creation{p->owner, p, 0, 0, LayoutIdOf(p)};
        // The table ends at an entry with id 0 or after the one that carries PANEL_ZONE_LAST. That
        // bit is a mark of the table, so it is cleared in the copy and tested in the original.
        for (const PANEL_CHILD_ENTRY* c = def->children; c && c->id != 0; ++c) {
            PANEL_CHILD_ENTRY copy = *c;
            copy.zone &= static_cast<std::uint16_t>(~PANEL_ZONE_LAST);
            ooc_send(o, PANEL_ADD_CHILD, 0, ooc_ptr(&copy), ooc_ptr(&child_creation));
            if (c->zone & PANEL_ZONE_LAST) break;
        }
    }
    for (int i = 0; i < p->count; ++i) {
        if (VIS_MEMBER* m = vis_find_member(p->children[i], 2)) vis_notify(m, 2, 0);
    }
    // Posted last, so that whatever handles this event finds the layout and the children in place.
    panel_post(o, 8, UI_KIND_INTERNAL);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Panel* p = P(o);
    // Posted first, while the children, maps and layout still exist and the panel is still
    // registered.
    panel_post(o, 9, UI_KIND_INTERNAL);
    if (MessageParser* s = PanelServer_get()) ooc_send1(s, PS_UNREGISTER, ooc_ptr(o));
    PanelServer_forget(o);
    while (p->count > 0) {
        void* child = p->children[0];
        // The child leaves the list before its deletion, so nothing that runs during its finalizer
        // finds it here.
        RemoveAt(p, 0);
        ooc_send0(child, OOC_DELETE);
    }
    for (PANEL_HELD_KEY* k = p->held; k;) {
        PANEL_HELD_KEY* next = k->next;
        os_block_dealloc(k);
        k = next;
    }
    p->held = nullptr;
    for (PANEL_MAP_NODE* n = p->extra_maps; n;) {
        PANEL_MAP_NODE* next = n->next;
        panel_map_node_free(n);
        n = next;
    }
    p->extra_maps = nullptr;
    if (p->children) os_block_dealloc(p->children);
    p->children = nullptr;
    p->capacity = 0;
    if (p->layout) ooc_send0(p->layout, OOC_DELETE);
    p->layout = nullptr;
    // The base class finalizes last, once everything this class holds has been released.
    return ooc_send_super(&Panel_Class.base, o, id, a1, a2, a3);
}

// Returns 1 on refusal and failure as well; a caller that must know whether a child came into
// being compares the count before and after, as Open does.
OocWord AddChild(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    Panel* p = P(o);
    if (p->count >= PS_MAXPANELCHILDREN) {
        host::assert_report("this->NumberOfChildren < PS_MAXPANELCHILDREN", __FILE__, __LINE__);
        SimTraceWrite("panel: a child beyond the 250th refused\n");
        return 1;
    }
    const auto* entry = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    if (!entry) return 1;
    CoreWidget_SetDirty(o, 1);
    // Stands in when the caller passes no creation record: the child then belongs to this panel's
    // owner. Open passes a record of its own, because its child belongs to the requester.
    PANEL_CREATION own{p->owner, p, 0, 0, LayoutIdOf(p)};
    const auto* creation = a3 ? reinterpret_cast<const PANEL_CREATION*>(a3) : &own;
    // Room is made before the child is built, so that a finished child is not left without a place
    // for lack of memory.
    if (!Grow(p)) return 1;
    PANEL_CHILD_ENTRY copy = *entry;
    copy.zone &= static_cast<std::uint16_t>(~PANEL_ZONE_LAST);
    void* child = ooc_new(copy.cls, nullptr, ooc_ptr(&copy), ooc_ptr(creation));
    // A panel has already put itself into its parent's list in Construct; appending it here too
    // would list it twice and later delete it twice.
    if (child && !panel_is_panel(child)) {
        static_cast<CoreWidget*>(child)->parent = p;
        Append(p, child);
    }
    return 1;
}

// a1 names the child by its id or, when a3 is 1, by its pointer or server handle. Position a2 is 0
// for the end of the list, 255 to take the child off, and otherwise a place counted from 1; a
// position equal to the count or above it, 255 apart, moves nothing.
OocWord ChangeOrder(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Panel* p = P(o);
    PanelServer_relayout();
    CoreWidget_SetDirty(o, 1);
    const OocWord position = a2;
    std::uint16_t id = static_cast<std::uint16_t>(a1);
    if (a3 == 1) {
        int found = -1;
        for (int i = 0; i < p->count && found < 0; ++i) {
            void* c = p->children[i];
            // Handles are compared only for a nonzero a1, so a child whose handle reads 0 is not
            // matched by an empty argument.
            if (ooc_ptr(c) == a1 || (a1 != 0 && PanelServer_handle_of(c) == a1)) found = i;
        }
        if (found < 0) return 1;
        id = static_cast<const CoreWidget*>(p->children[found])->id;
    }
    if (position == 0) {
        const int i = IndexById(p, id, false);
        if (i < 0) return 1;
        void* c = p->children[i];
        RemoveAt(p, i);
        p->children[p->count++] = c;
    } else if (position == 255) {
        // The child is only unlinked here; RemoveChild and Close delete it themselves afterwards.
        const int i = IndexById(p, id, false);
        if (i >= 0) RemoveAt(p, i);
    } else if (position < p->count) {
        const int i = IndexById(p, id, true);
        if (i < 0) return 1;
        void* c = p->children[i];
        RemoveAt(p, i);
        // With children A B C D, moving D to position 2 first leaves A B C; at is 1, B and C shift
        // up by one, and the list becomes A D B C.
        const int at = static_cast<int>(position) - 1;
        for (int k = p->count; k > at; --k) p->children[k] = p->children[k - 1];
        p->children[at] = c;
        ++p->count;
    }
    return 1;
}

// Whether the screen's border list holds an area of the widget.
bool OnScreen(const void* widget) {
    const MessageParser* server = PanelServer_get();
    if (!server || !server->borders) return false;
    for (const BORDER_ENTRY* e = server->borders->first; e; e = e->next)
        if (e->widget == widget) return true;
    return false;
}

OocWord RemoveChild(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Panel* p = P(o);
    const int i = IndexById(p, static_cast<std::uint16_t>(a1), false);
    if (i < 0) return 1;
    // The pointer is kept because the child can no longer be found by its id once
    // PANEL_CHANGE_ORDER has unlinked it.
    void* c = p->children[i];
    CoreWidget_SetDirty(o, 1);
    // The child's areas leave the border list with it; a panel without an
    // area of its own (the screen's indicator panel) would repaint nothing
    // there, so a child that was on the screen has the screen laid out and
    // drawn anew.
    if (OnScreen(c)) PanelServer_update_set(PS_UPDATE_RELAYOUT);
    ooc_send(o, PANEL_CHANGE_ORDER, a1 & 0xFFFF, 255, 0);
    ooc_send0(c, OOC_DELETE);
    return 1;
}

OocWord RemoveAll(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Panel* p = P(o);
    while (p->count > 0) {
        void* c = p->children[p->count - 1];
        // Taken from the end, so nothing has to shift, and uncounted before the deletion, so the
        // list does not show a child that is being destroyed.
        --p->count;
        if (OnScreen(c)) PanelServer_update_set(PS_UPDATE_RELAYOUT);
        ooc_send0(c, OOC_DELETE);
    }
    CoreWidget_SetDirty(o, 1);
    return 0;
}

// Gives the lowest free id from 1 on: with ids 1, 2 and 4 in use it is 3. Among count + 1
// candidates at least one is free, and 0 is not given out because it ends a child table.
OocWord NextChildId(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const Panel* p = P(o);
    for (unsigned id = 1; id <= p->count + 1u; ++id) {
        if (IndexById(p, static_cast<std::uint16_t>(id), false) < 0) return id;
    }
    return p->count + 1u;
}

OocWord Open(Panel* p, void* requester, const OocClass* cls, const PANEL_DEFINITION* def, OocWord position) {
    // The new panel keeps this duplicate as its owner until Close releases it; when no child
    // results, it is released here.
    void* owner = reinterpret_cast<void*>(ooc_send0(requester, CL_DUPLICATE));
    const PANEL_CREATION creation{owner, p, 0, 0, 0};
    const PANEL_CHILD_ENTRY entry{static_cast<std::uint16_t>(ooc_send0(p, PANEL_NEXT_CHILD_ID)), 0, cls, 0, 0,
                                  nullptr, def, 0};
    const std::uint8_t before = p->count;
    ooc_send(p, PANEL_ADD_CHILD, 0, ooc_ptr(&entry), ooc_ptr(&creation));
    if (p->count == before) {
        ooc_send0(owner, CL_RELEASE);
        return 1;
    }
    // A new child stands last until it is moved, so its pointer and handle are taken before the
    // order changes.
    void* child = p->children[p->count - 1];
    const std::uint32_t handle = PanelServer_handle_of(child);
    ooc_send(p, PANEL_CHANGE_ORDER, static_cast<const CoreWidget*>(child)->id, position, 0);
    // The requester learns the handle from this message alone, as the return value is 1 in either
    // case.
    SendHandleMessage(owner, PANEL_MSG_ID_OPENED, handle);
    PanelServer_relayout();
    return 1;
}

OocWord OpenChild(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto* def = reinterpret_cast<const PANEL_DEFINITION*>(a2);
    if (!def) return 1;
    // The two classes share their handlers; FirstPassPanel adds the WGT_CLASS_SELF_LAYOUT flag,
    // which SendToChild looks at.
    const OocClass* cls = def->layout_id == 1 ? &FirstPassPanel_Class.base : &Panel_Class.base;
    return Open(P(o), reinterpret_cast<void*>(a1), cls, def, a3);
}

// Differs from OpenChild in that the record names the class and the position, where OpenChild
// derives the class from the layout id.
OocWord OpenChildLocal(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* rec = reinterpret_cast<const ps_open_local_record*>(a2);
    if (!rec || !rec->cls || !rec->definition) return 1;
    return Open(P(o), reinterpret_cast<void*>(a1), rec->cls, rec->definition, rec->position);
}

OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Panel* p = P(o);
    // Unlinked from the parent first, so the parent does not reach this panel while it is being
    // taken down.
    if (void* parent = p->base.core.parent) ooc_send(parent, PANEL_CHANGE_ORDER, p->base.core.id, 255, 0);
    for (PANEL_MAP_NODE* n = p->extra_maps; n;) {
        PANEL_MAP_NODE* next = n->next;
        panel_map_node_free(n);
        n = next;
    }
    p->extra_maps = nullptr;
    // The owner is read and the handle looked up before the deletion, which unregisters the panel
    // and ends the use of its fields.
    void* owner = p->owner;
    SendHandleMessage(owner, PANEL_MSG_ID_CLOSED, PanelServer_handle_of(o));
    ooc_send0(o, OOC_DELETE);
    // Balances the duplicate made in Open. Panels owned by the server itself hold no such
    // duplicate.
    if (owner && owner != PanelServer_get()) ooc_send0(owner, CL_RELEASE);
    return 1;
}

OocWord SetZone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    P(o)->base.core.zone = static_cast<std::uint16_t>(a1);
    P(o)->base.core.reserved = 0;
    return 1;
}

OocWord SendToChild(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Panel* p = P(o);
    void* child = panel_child_by_id(p, static_cast<std::uint16_t>(a1));
    if (!child) return 1;
    CoreWidget_SetDirty(child, 1);
    // A panel that lays itself out is marked along with the child; for other panels the child's
    // mark is enough.
    if (widget_class_of(o)->flags & WGT_CLASS_SELF_LAYOUT) CoreWidget_SetDirty(o, 1);
    ooc_send1(child, WGT_SET_ATTRIBUTES, a2);
    return 1;
}

OocWord ChangeLayout(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Panel* p = P(o);
    PanelServer_relayout();
    CoreWidget_SetDirty(o, 1);
    if (p->layout) ooc_send0(p->layout, OOC_DELETE);
    p->layout = nullptr;
    const PANEL_CREATION zero{};
    const auto layout_id = static_cast<std::uint16_t>(a2);
    // With a1 0 the panel stays without a layout, and Draw and Layout then return 0.
    if (a1) CreateLayout(p, reinterpret_cast<const OocClass*>(a1), &zero, layout_id);
    for (int i = 0; i < p->count; ++i) {
        void* c = p->children[i];
        // Children whose class has a draw function keep their zone and move to the new layout id;
        // the others are left alone.
        if (widget_class_of(c)->draw) CoreWidget_SetLayout(c, static_cast<CoreWidget*>(c)->zone, layout_id);
    }
    return 1;
}

OocWord HandleEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return panel_handle_event(P(o), reinterpret_cast<UI_EVENT_REC*>(a1), a2, a3);
}

OocWord RunAction(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return panel_run_action(P(o), reinterpret_cast<UI_EVENT_REC*>(a1), reinterpret_cast<const PANEL_ACTION*>(a2));
}

// The node belongs to this function from the call on: it is linked at the tail or, when its id is
// already in the list, freed. After a result of 0 the caller must not use it again.
OocWord AddMap(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Panel* p = P(o);
    auto* node = reinterpret_cast<PANEL_MAP_NODE*>(a1);
    if (!node) return 0;
    PANEL_MAP_NODE** tail = &p->extra_maps;
    for (; *tail; tail = &(*tail)->next) {
        if ((*tail)->id == node->id) {
            panel_map_node_free(node);
            return 0;
        }
    }
    node->next = nullptr;
    *tail = node;
    return 1;
}

OocWord RemoveMap(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // n is the link that leads to the node, so removing the first node needs no case of its own.
    for (PANEL_MAP_NODE** n = &P(o)->extra_maps; *n; n = &(*n)->next) {
        if ((*n)->id == static_cast<std::uint16_t>(a1)) {
            PANEL_MAP_NODE* gone = *n;
            *n = gone->next;
            panel_map_node_free(gone);
            return 1;
        }
    }
    return 0;
}

// The receiving panel plays no part: the key enters at the server's root panel, and without a root
// it is dropped.
OocWord PostKey(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* info = reinterpret_cast<const PS_KEY_INFO*>(a1);
    const MessageParser* s = PanelServer_get();
    if (info && s && s->root)
        panel_post(s->root, static_cast<std::uint16_t>(info->key | UI_KEY_PRESS), UI_KIND_KEY, a1, a2, 3);
    return 0;
}

OocWord WidgetEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // The record carries this panel's id in the field where panel_post puts the kind.
    UI_EVENT_REC rec{static_cast<std::uint16_t>(a1), P(o)->base.core.id, a2, a3, 0};
    return panel_handle_event(P(o), &rec, 0, 0);
}

// A nested panel handles the same message in the same way, so it reaches widgets at any depth; the
// base class has its turn after the children.
OocWord Reload(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Panel* p = P(o);
    for (int i = 0; i < p->count; ++i) {
        CoreWidget_SetDirty(p->children[i], 1);
        ooc_send(p->children[i], id, a1, a2, a3);
    }
    return ooc_send_super(&Panel_Class.base, o, id, a1, a2, a3);
}

OocWord Focus(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Panel* p = P(o);
    for (int i = 0; i < p->count; ++i) ooc_send(p->children[i], id, a1, a2, a3);
    return ooc_send_super(&Panel_Class.base, o, id, a1, a2, a3);
}

// Borrows the child array rather than copying it, so the result holds only until the list changes.
LAYOUT_CHILDREN ChildrenOf(const Panel* p) { return LAYOUT_CHILDREN{p->children, p->count}; }

OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Panel* p = P(o);
    if (!p->base.shown || !p->enabled || !p->layout) return 0;
    if (uilayout_class_kind(ooc_class_of(p->layout)) != 5) return 0;
    const LAYOUT_CHILDREN children = ChildrenOf(p);
    return ooc_send(p->layout, LAYOUT_PAINT, a1, a2, ooc_ptr(&children));
}

OocWord Layout(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Panel* p = P(o);
    if (!p->base.shown || !p->enabled || !p->layout) return 0;
    // a3 is the address of a border list pointer, not the list itself; with 0 the layout gets no
    // list.
    const auto* holder = reinterpret_cast<BORDER_LIST* const*>(a3);
    const LAYOUT_ARRANGE_CONTEXT context{holder ? *holder : nullptr, a2, nullptr};
    const LAYOUT_CHILDREN children = ChildrenOf(p);
    return ooc_send(p->layout, LAYOUT_ARRANGE, a1, ooc_ptr(&context), ooc_ptr(&children));
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},       {OOC_FINALIZE, Finalize},
    {PANEL_OPEN_CHILD, OpenChild},    {PANEL_OPEN_CHILD_LOCAL, OpenChildLocal},
    {PANEL_CLOSE, Close},             {PANEL_ADD_CHILD, AddChild},
    {PANEL_REMOVE_CHILD, RemoveChild}, {PANEL_REMOVE_ALL, RemoveAll},
    {PANEL_CHANGE_ORDER, ChangeOrder}, {PANEL_NEXT_CHILD_ID, NextChildId},
    {PANEL_SET_ZONE, SetZone},        {PANEL_SEND_TO_CHILD, SendToChild},
    {PANEL_CHANGE_LAYOUT, ChangeLayout}, {PANEL_HANDLE_EVENT, HandleEvent},
    {PANEL_RUN_ACTION, RunAction},    {PANEL_ADD_MAP, AddMap},
    {PANEL_REMOVE_MAP, RemoveMap},    {PANEL_POST_KEY, PostKey},
    {WGT_EVENT, WidgetEvent},         {WGT_RELOAD, Reload},
    {WGT_FOCUS, Focus},               {WGT_DRAW, Draw},
    {WGT_MEASURE, Layout},            {0, nullptr},
};

}  // namespace

const WidgetClass Panel_Class = {
    {&Panel_Class.base, &DrawableWidget_Class.base, kEvents, 24, sizeof(Panel), "Panel"},
    nullptr, Draw, WGT_CLASS_PANEL, 4, DrawableWidget_styles};
// The shared handlers pass &Panel_Class.base to ooc_send_super for objects of this class too, so
// both records have to keep the same base class.
const WidgetClass FirstPassPanel_Class = {
    {&FirstPassPanel_Class.base, &DrawableWidget_Class.base, kEvents, 24, sizeof(Panel), "FirstPassPanel"},
    nullptr, Draw, WGT_CLASS_PANEL | WGT_CLASS_SELF_LAYOUT, 4, DrawableWidget_styles};

// Recognised by a handler for PANEL_ADD_CHILD rather than by class, so both panel classes qualify;
// null is no panel.
bool panel_is_panel(const void* object) {
    return object && ooc_send1(const_cast<void*>(object), OOC_FIND_METHOD, PANEL_ADD_CHILD) != 0;
}

OocWord panel_post(void* panel, std::uint16_t code, std::uint16_t kind, OocWord a, OocWord b, OocWord c) {
    // The record lives on the stack for the length of this send, so a handler must not keep its
    // address.
    UI_EVENT_REC rec{code, kind, a, b, c};
    return ooc_send(panel, PANEL_HANDLE_EVENT, ooc_ptr(&rec), 0, 0);
}

void* panel_child_by_id(const Panel* panel, std::uint16_t id) {
    const int i = IndexById(panel, id, false);
    return i >= 0 ? panel->children[i] : nullptr;
}

namespace {

// Whether the panel shows something of an application other than `owner`:
// a widget of such an application's panel, at any depth. The panel server's
// own panels (the root and its containers) show nothing of their own, a
// panel that holds no widget (a key catcher) covers nothing, and neither
// does a panel of the same layout `layout` (not 0): it takes the zones of
// that layout the panel behind it leaves free.
bool ShowsOther(const void* object, const void* owner, const void* server, std::uint16_t layout) {
    if (!panel_is_panel(object)) return false;
    const auto* p = static_cast<const Panel*>(object);
    // Ends the search for the whole subtree: nothing below a panel of the same owner is looked at.
    if (p->owner == owner) return false;
    if (layout != 0 && LayoutIdOf(p) == layout) return false;
    const bool application = p->owner != server;
    for (unsigned i = 0; i < p->count; ++i) {
        const void* child = p->children[i];
        // Nested panels are asked even inside a server container, since they may belong to an
        // application; a plain widget counts only when this panel's owner is not the server.
        if (panel_is_panel(child) ? ShowsOther(child, owner, server, layout) : application) return true;
    }
    return false;
}

}  // namespace

bool panel_in_front(const Panel* panel) {
    if (!panel) return false;
    const void* server = PanelServer_get();
    // Climbs to the root, because a panel can be covered at its own level or through any panel
    // that contains it.
    for (const Panel* at = panel; at->base.core.parent; at = static_cast<const Panel*>(at->base.core.parent)) {
        const auto* parent = static_cast<const Panel*>(at->base.core.parent);
        // Children earlier in the list lie in front. With X, Y, Z and the way up leading through
        // Y, X is asked and Z is not.
        for (unsigned i = 0; i < parent->count && parent->children[i] != at; ++i)
            if (ShowsOther(parent->children[i], panel->owner, server, LayoutIdOf(panel))) return false;
    }
    return true;
}
