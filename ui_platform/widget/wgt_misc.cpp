// KeyDetectorWidget, AbsorbWidget, WidgetEmpty and WidgetLA.
#include "wgt_misc.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_server.h"

namespace {

// Holds four small widgets that share only the way they are built from a panel's child entry. One
// matches keys against a table and reports them, one answers a query from an attribute, and one
// takes up space without drawing. The last passes requests for items to the indicator application
// and remembers which it added, so that finalizing can remove them. Its add and remove handlers
// change that list only after the request was handed over.
const PANEL_CHILD_ENTRY* Entry(OocWord a2) { return reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2); }
// The zone field also carries the PANEL_ZONE_LAST flag, which must not reach the parent's
// constructor as part of the number.
std::uint16_t Zone(const PANEL_CHILD_ENTRY* e) { return static_cast<std::uint16_t>(e->zone & ~PANEL_ZONE_LAST); }

// ---- KeyDetectorWidget ----

KeyDetectorWidget* K(void* o) { return static_cast<KeyDetectorWidget*>(o); }

OocWord KeyConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const PANEL_CHILD_ENTRY* e = Entry(a2);
    // The entry's attributes field holds the key table here, so the parent gets 0 instead of an
    // attribute list. Only the pointer is kept, and the table has to outlive the widget.
    ooc_send_super(&KeyDetectorWidget_Class.base, o, OOC_CONSTRUCT, Zone(e), e->id, 0);
    K(o)->table = reinterpret_cast<const KEYDET_ENTRY*>(e->attributes);
    return ooc_ptr(o);
}

// The entry that applies to a key: the first row's defaults, then the
// first later row with the key's code. `event` tells the key event from the
// queries, where -3, -2 and -1 keep the first row's report flag.
KEYDET_ENTRY Lookup(const KEYDET_ENTRY* table, std::uint16_t code, std::uint8_t first_byte, bool event) {
    if (!table) return KEYDET_ENTRY{0, 0, 0, 0, 0};
    KEYDET_ENTRY e = table[0];
    // A code of 0 ends the table, so a first row with 0 means an empty one. The zeroed entry has
    // its report flag off, and the callers treat that as no.
    if (e.code == 0) return KEYDET_ENTRY{0, 0, 0, 0, 0};
    if (e.code == -1) {
        if (event && first_byte != 0 && first_byte != 1) e.report = 0;
    } else if (e.code != -3 && e.code != -2) {
        // An ordinary code in the first row applies to that key alone. With a first row for 5 and
        // a later one for 7, key 5 is reported, key 7 takes its own row, and key 9 ends with
        // report 0.
        e.report = e.code == code ? 1 : 0;
    }
    for (const KEYDET_ENTRY* r = table + 1; r->code != 0; ++r) {
        if (r->code == code) {
            // The matching row replaces the whole entry, including the report flag worked out
            // above.
            e = *r;
            break;
        }
    }
    return e;
}

OocWord KeyEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    const auto* key = reinterpret_cast<const WGT_KEY_RECORD*>(a1);
    if (!key || (key->code & UI_KEY_OTHER)) return 0;
    const KEYDET_ENTRY e = Lookup(K(o)->table, key->code, key->replace, true);
    // Bit 0 of the mask admits a press and bit 1 a long press, while a repeat depends on the
    // repeats field alone.
    const bool taken = (a3 == WGT_KEY_PRESS && (e.mask & 1)) || (a3 == WGT_KEY_LONG && (e.mask & 2)) ||
                       (a3 == WGT_KEY_REPEAT && e.repeats == 1);
    if (!taken || !e.report) return 0;
    CoreWidget_Report(o, KEYDET_NOTIFY, key->code);
    // Reporting and consuming are separate: a reported key whose consume field is 0 still returns
    // 0.
    return e.consume ? 1 : 0;
}

OocWord KeyOption(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const KEYDET_ENTRY e = Lookup(K(o)->table, static_cast<std::uint16_t>(a1), 0, false);
    auto** out = reinterpret_cast<std::uint8_t**>(a2);
    const bool yes = e.report && (e.mask & 1);
    // Both the argument and the pointer it leads to may be null. A key that is not wanted writes
    // 0, so no old value is left behind.
    if (out && *out) **out = yes ? e.consume : 0;
    return yes ? 1 : 0;
}

OocWord KeyTiming(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const KEYDET_ENTRY e = Lookup(K(o)->table, static_cast<std::uint16_t>(a1), 0, false);
    auto* out = reinterpret_cast<WGT_KEY_TIMING_REC*>(a2);
    // Answers for the long press, mask bit 1, where KeyOption tests bit 0. The 40 is the same for
    // each key, and a refused key gets a zeroed record.
    const bool yes = e.report && (e.mask & 2);
    if (out) *out = yes ? WGT_KEY_TIMING_REC{e.consume, 40, e.repeats} : WGT_KEY_TIMING_REC{0, 0, 0};
    return yes ? 1 : 0;
}

// ---- AbsorbWidget ----

constexpr AttrWord kAbsorbDefaults[] = {2, attr_short(ATTR_ABSORB, 0)};

OocWord AbsorbConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const PANEL_CHILD_ENTRY* e = Entry(a2);
    return ooc_send_super(&AbsorbWidget_Class.base, o, OOC_CONSTRUCT, Zone(e), e->id, ooc_ptr(e->attributes));
}

OocWord AbsorbDeclares(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Only the low 16 bits are compared; other attribute ids are left to the parent.
    if ((a1 & 0xFFFF) == ATTR_ABSORB) return 1;
    return ooc_send_super(&AbsorbWidget_Class.base, o, id, a1, a2, a3);
}

OocWord AbsorbQuery(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Exactly 1 counts as yes, so the default of 0 and other values give 0.
    return widget_attribute(o, ATTR_ABSORB) == 1 ? 1 : 0;
}

// ---- WidgetEmpty ----

OocWord EmptyConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    return DrawableWidget_ConstructFrom(&WidgetEmpty_Class.base, o, Entry(a2),
                                        reinterpret_cast<const PANEL_CREATION*>(a3));
}

// Draws nothing and hands back the rectangle it was given.
OocWord EmptyDraw(void*, std::uint16_t, OocWord a1, OocWord, OocWord) { return a1; }

// ---- WidgetLA ----

WidgetLA* A(void* o) { return static_cast<WidgetLA*>(o); }

OocWord LaConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const PANEL_CHILD_ENTRY* e = Entry(a2);
    ooc_send_super(&WidgetLA_Class.base, o, OOC_CONSTRUCT, Zone(e), e->id, ooc_ptr(e->attributes));
    WidgetLA* w = A(o);
    w->count = 1;
    w->inline_slot = 0;
    // The list starts out as the one slot inside the widget, so a byte copy of the widget would
    // still point into the first one.
    w->items = &w->inline_slot;
    return ooc_ptr(o);
}

// The indicator application, an object of this task.
void* IndicatorApp() { return PanelServer_local_object(INDICATOR_APP_OBJECT); }

// Sends request r; true when it was handed to the indicator application.
bool Request(void* o, std::uint8_t r, OocWord item, OocWord value) {
    auto* m = reinterpret_cast<PANEL_MSG_SERVICE*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_SERVICE)));
    if (!m) return false;
    std::memset(m, 0, sizeof *m);
    m->id = 0x50;
    m->code[1] = r;
    m->a1 = item;
    // Request 3 carries no value, and the zone 15 mark is left out for request 2.
    m->a2 = r == 3 ? 0 : value;
    m->a3 = (r != 2 && A(o)->core.zone == 15) ? 1 : 0;
    const auto* panel = static_cast<const Panel*>(A(o)->core.parent);
    void* proxy = panel ? panel->owner : nullptr;
    void* app = IndicatorApp();
    // Both ends are needed for the hand-over. If one is missing, the message is still owned here
    // and has to be freed.
    if (!proxy || !app) {
        SimTraceWrite("WidgetLA: no application or indicator application, request dropped\n");
        CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(m));
        return false;
    }
    // From here on the message belongs to the receiver and is not freed in this function.
    ooc_send(app, CL_MESSAGE_IN, ooc_ptr(proxy), ooc_ptr(m), 0x0E50);
    return true;
}

OocWord Register(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    WidgetLA* w = A(o);
    // The whole list is searched before a free slot is taken; otherwise an item stored behind a
    // gap would be entered twice. As 0 marks a free slot, it cannot serve as an item.
    for (unsigned i = 0; i < w->count; ++i) {
        if (w->items[i] == a1) return 0;
    }
    for (unsigned i = 0; i < w->count; ++i) {
        if (w->items[i] == 0) {
            w->items[i] = a1;
            return 0;
        }
    }
    // The count is 8 bits wide. The list grows from 1 to 5, 9 and so on up to 253, where this test
    // stops it and further items are not remembered.
    if (w->count > 255 - 4) return 0;
    const unsigned grown = w->count + 4u;
    auto* items = static_cast<OocWord*>(os_block_alloc(grown * sizeof(OocWord)));
    if (!items) return 0;
    // Zeroed first so that the 3 slots left over after the new item read as free.
    std::memset(items, 0, grown * sizeof(OocWord));
    std::memcpy(items, w->items, w->count * sizeof(OocWord));
    // The first list is the slot inside the widget and must not go to the deallocator.
    if (w->items != &w->inline_slot) os_block_dealloc(w->items);
    items[w->count] = a1;
    w->items = items;
    w->count = static_cast<std::uint8_t>(grown);
    return 0;
}

OocWord Unregister(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    WidgetLA* w = A(o);
    for (unsigned i = 0; i < w->count; ++i) {
        // The slot is only cleared; the list neither shrinks nor moves.
        if (w->items[i] == a1) w->items[i] = 0;
    }
    return 0;
}

OocWord Add(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // Registered only once the request was handed over, so finalizing does not try to remove an
    // item that was never sent.
    if (Request(o, 1, a1, a2)) ooc_send1(o, WIDGETLA_REGISTER, a1);
    return 0;
}
OocWord Update(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request(o, 2, a1, a2);
    return 0;
}
OocWord Remove(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // If the request could not be sent, the item stays in the list and finalizing tries again.
    if (Request(o, 3, a1, 0)) ooc_send1(o, WIDGETLA_UNREGISTER, a1);
    return 0;
}

OocWord LaFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WidgetLA* w = A(o);
    for (unsigned i = 0; i < w->count; ++i) {
        // Each removal clears a slot in place, so the loop can go on over the same list. It has to
        // run before the parent's finalizer, because Request reads the zone and the parent panel.
        if (w->items[i] != 0) ooc_send1(o, WIDGETLA_REMOVE, w->items[i]);
    }
    if (w->items != &w->inline_slot) os_block_dealloc(w->items);
    // Points back at the inline slot so that the freed block is not used again.
    w->items = &w->inline_slot;
    w->count = 1;
    return ooc_send_super(&WidgetLA_Class.base, o, id, a1, a2, a3);
}

const OocEvent kKeyEvents[] = {{OOC_CONSTRUCT, KeyConstruct}, {WGT_KEY, KeyEvent}, {WGT_KEY_OPTION, KeyOption},
                               {WGT_KEY_TIMING, KeyTiming}, {0, nullptr}};
const OocEvent kAbsorbEvents[] = {{OOC_CONSTRUCT, AbsorbConstruct}, {WGT_DECLARES, AbsorbDeclares},
                                  {ABSORB_QUERY, AbsorbQuery}, {0, nullptr}};
const OocEvent kEmptyEvents[] = {{OOC_CONSTRUCT, EmptyConstruct}, {WGT_DRAW, EmptyDraw}, {0, nullptr}};
const OocEvent kLaEvents[] = {{OOC_CONSTRUCT, LaConstruct}, {OOC_FINALIZE, LaFinalize}, {WIDGETLA_ADD, Add},
                              {WIDGETLA_UPDATE, Update},    {WIDGETLA_REMOVE, Remove}, {WIDGETLA_REGISTER, Register},
                              {WIDGETLA_UNREGISTER, Unregister}, {0, nullptr}};

}  // namespace

const WidgetClass KeyDetectorWidget_Class = {
    {&KeyDetectorWidget_Class.base, &CoreWidget_Class.base, kKeyEvents, 4, sizeof(KeyDetectorWidget),
     "KeyDetectorWidget"},
    nullptr, nullptr, 0, 0, nullptr};
// Adds no fields of its own, so the instance size is that of CoreWidget.
const WidgetClass AbsorbWidget_Class = {
    {&AbsorbWidget_Class.base, &CoreWidget_Class.base, kAbsorbEvents, 3, sizeof(CoreWidget), "AbsorbWidget"},
    kAbsorbDefaults, nullptr, 0, 0, nullptr};
const WidgetClass WidgetEmpty_Class = {
    {&WidgetEmpty_Class.base, &DrawableWidget_Class.base, kEmptyEvents, 2, sizeof(DrawableWidget), "WidgetEmpty"},
    nullptr, EmptyDraw, 0, 4, DrawableWidget_styles};
const WidgetClass WidgetLA_Class = {
    {&WidgetLA_Class.base, &CoreWidget_Class.base, kLaEvents, 7, sizeof(WidgetLA), "WidgetLA"},
    nullptr, nullptr, 0, 0, nullptr};
