// The indicator service.
#include "indicator_app.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "service_msgs.h"
#include "ui_types.h"
#include "wgt_core.h"
#include "wgt_label.h"
#include "wgt_misc.h"

namespace {

// ---- Constant data: descriptors, the panel and the layout table ----

#define D(id) &indicator_descriptors[id]
// Each row lists the indicators one layout may show, in the order Repopulate adds them, and ends
// in a null that stops the loops. An id may stand twice, as 0x01 does here, and is then added at
// its first place only. The entries must be addresses in indicator_descriptors, because SlotOf and
// InLayout compare pointers, not ids.
const PANEL_CHILD_ENTRY* const kRow0[] = {D(0x02), D(0x04), D(0x01), D(0x01), D(0x06), D(0x07), D(0x09), D(0x0E),
                                          D(0x0F), D(0x0C), D(0x15), D(0x18), D(0x19), D(0x1A), D(0x1B), D(0x1C),
                                          D(0x1D), D(0x24), D(0x26), D(0x12), D(0x3F), nullptr};
const PANEL_CHILD_ENTRY* const kRow1[] = {D(0x02), D(0x0A), D(0x0B), D(0x09), D(0x0E), D(0x0F),
                                          D(0x0C), D(0x21), D(0x05), D(0x12), D(0x2E), nullptr};
const PANEL_CHILD_ENTRY* const kRow2[] = {D(0x02), D(0x04), D(0x01), D(0x01), D(0x06), D(0x07), D(0x09),
                                          D(0x0E), D(0x0F), D(0x0C), D(0x15), D(0x1A), D(0x19), D(0x24),
                                          D(0x25), D(0x26), D(0x35), D(0x12), D(0x3F), nullptr};
const PANEL_CHILD_ENTRY* const kRow3[] = {D(0x02), D(0x28), D(0x27), D(0x33), D(0x05), D(0x20), D(0x1F), D(0x09),
                                          nullptr};
const PANEL_CHILD_ENTRY* const kRow4[] = {D(0x02), D(0x28), D(0x27), D(0x33), D(0x05), D(0x09), nullptr};
const PANEL_CHILD_ENTRY* const kRow5[] = {D(0x02), D(0x0A), D(0x0B), D(0x06), D(0x1F),
                                          D(0x20), D(0x29), D(0x2A), D(0x3E), nullptr};
const PANEL_CHILD_ENTRY* const kRow6[] = {D(0x02), D(0x0A), D(0x0B), D(0x1F), D(0x20), D(0x29), D(0x2E), D(0x09),
                                          nullptr};
const PANEL_CHILD_ENTRY* const kRow8[] = {D(0x05), D(0x34), D(0x02), D(0x24), D(0x26), nullptr};
const PANEL_CHILD_ENTRY* const kRow9[] = {D(0x01), D(0x22), D(0x23), D(0x05), D(0x02), D(0x0E), D(0x0F),
                                          D(0x0C), D(0x14), D(0x1F), D(0x20), D(0x2E), D(0x09), nullptr};
const PANEL_CHILD_ENTRY* const kRow10[] = {
    D(0x01), D(0x02), D(0x0A), D(0x0B), D(0x03), D(0x04), D(0x07), D(0x09), D(0x0E), D(0x0F), D(0x0C),
    D(0x14), D(0x15), D(0x16), D(0x17), D(0x18), D(0x19), D(0x23), D(0x1A), D(0x1B), D(0x1C), D(0x1D),
    D(0x2C), D(0x2D), D(0x24), D(0x25), D(0x26), D(0x27), D(0x28), D(0x29), D(0x35), D(0x12), D(0x3F), D(0x42),
    nullptr};
const PANEL_CHILD_ENTRY* const kRow11[] = {D(0x01), D(0x05), D(0x02), D(0x0A), D(0x0B), D(0x0E),
                                           D(0x0F), D(0x0C), D(0x14), D(0x2E), D(0x09), D(0x36),
                                           D(0x12), D(0x45), D(0x46), D(0x19), nullptr};
const PANEL_CHILD_ENTRY* const kRow12[] = {D(0x05), D(0x34), D(0x02), D(0x05), D(0x1F), D(0x20), D(0x09), nullptr};
const PANEL_CHILD_ENTRY* const kRow13[] = {D(0x0A), D(0x0B), D(0x05), D(0x21), D(0x01), D(0x14),
                                           D(0x2E), D(0x09), D(0x02), D(0x0E), D(0x0F), D(0x0C), nullptr};
const PANEL_CHILD_ENTRY* const kRow14[] = {D(0x05), D(0x36), D(0x02), D(0x0E), D(0x0F), D(0x0C), nullptr};
const PANEL_CHILD_ENTRY* const kRow15[] = {D(0x02), D(0x0E), D(0x0F), D(0x0C), nullptr};
const PANEL_CHILD_ENTRY* const kRow16[] = {D(0x03), D(0x1A), D(0x16), D(0x3F), nullptr};
#undef D

// The key is the number a screen state selects the layout by; the zone goes out with
// PANEL_SET_ZONE before the layout's children are added.
struct LayoutRow {
    std::uint8_t key;
    const PANEL_CHILD_ENTRY* const* list;
    std::uint16_t zone;
};
// The rows are not sorted by key, and keys 2 and 7 share kRow6. Positions matter too: SwitchLayout
// uses the key as a position when no row has it, so moving rows changes what key 10 shows.
const LayoutRow kLayouts[] = {
    {1, kRow0, 0x0F},   {3, kRow1, 0x0F},   {8, kRow2, 0x0F},    {4, kRow3, 0x0F},    {5, kRow4, 0x0F},
    {6, kRow5, 0x0F},   {2, kRow6, 0x0F},   {7, kRow6, 0x0F},    {9, kRow8, 0x0F},    {13, kRow9, 0x0F},
    {17, kRow10, 0x0F}, {18, kRow11, 0x0F}, {11, kRow12, 0x0F},  {12, kRow13, 0x0F},  {15, kRow14, 0x0F},
    {14, kRow15, 0x0F}, {16, kRow16, 0x01E8},
};
constexpr unsigned kRows = sizeof kLayouts / sizeof kLayouts[0];

constexpr std::uint16_t kIndicatorLayout = 1;
// Stands for both "no slot" and "no layout row". It lies above the last slot index, 64, and the
// last row index, 16, so it cannot be mistaken for either.
constexpr std::uint8_t kNone = 255;

// ---- The service ----

enum Kind { kPlain, kPerOwner, kCountedKind };
// The kind decides how entries stack up. A plain indicator holds one entry whoever sets it, a
// per-owner one holds one entry for each owner, and the counted one gains an entry with each Set,
// so the depth of its stack is the count.
Kind KindOf(const PANEL_CHILD_ENTRY* d) {
    switch (d->id) {
        case 0x05: case 0x19: case 0x1F: case 0x20: case 0x21: case 0x29: case 0x45: return kPerOwner;
        case INDICATOR_COUNTED: return kCountedKind;
        default: return kPlain;
    }
}

struct IndEntry {
    // Never null: MessageIn turns away a request without a descriptor before Set is reached.
    const PANEL_CHILD_ENTRY* descriptor;
    // Only the pointer is kept and it is sent again on later refills, so the attribute list must
    // stay in place for as long as the entry does.
    const AttrWord* value;
    void* owner;
    // The next entry down in the same indicator's stack, null at the bottom.
    IndEntry* below;
    // Worked out from the value when it is set or updated, so Remove need not read the list again.
    std::uint8_t notify;
};

struct IndicatorApp {
    PanelApp base;
    const PANEL_CHILD_ENTRY* const* layout;
    // The first count elements are in use without gaps, in the order the indicators were first
    // set. Each points to the top of a stack, and the top entry's value is the one sent to the
    // panel.
    IndEntry* slots[INDICATOR_SLOTS];
    const PANEL_CHILD_ENTRY* pending;
    std::uint8_t pending_slot;
    std::uint8_t count;
    // A position in kLayouts, not a key; kNone until a layout has been chosen.
    std::uint8_t layout_index;
    // 1 once the background child has been added. It has to go back to 0 whenever the panel is
    // emptied or opened anew, or AddBackground would leave the background out.
    std::uint8_t background;
    std::uint8_t pending_op;
    std::uint8_t slot_emptied;
    std::uint8_t opening;  // an open request is under way
};

IndicatorApp g_app;
bool g_created = false;
uisvc::Log g_log;
// The screen states handled: "screen KEY FRONT" (KEY the first layout flag
// set or 0; FRONT 1 when a front owner was found).
uisvc::Log g_screens;

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, 0x0E54, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

IndicatorApp* I() { return &g_app; }

// The log line is written before the event is sent, so lines that the event itself causes come
// after it. With PANEL_ADD_CHILD, a2 must point to a descriptor, as its id is read here for the
// log.
void Event(std::uint16_t event, OocWord a1, OocWord a2 = 0) {
    IndicatorApp* s = I();
    std::string line = "event " + uisvc::hex(event);
    if (event == PANEL_ADD_CHILD) line += " " + uisvc::hex(reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2)->id);
    if (event == PANEL_REMOVE_CHILD || event == PANEL_SEND_TO_CHILD || event == PANEL_SET_ZONE)
        line += " " + uisvc::hex(static_cast<unsigned>(a1));
    g_log.add(line);
    uisvc::send_event(s, s->base.handle, event, a1, a2, 0);
}

// A null list counts as not asking for the notice.
bool Notifies(const AttrWord* value) {
    return value && CoreWidget_FindInList(value, INDICATOR_NOTIFY_ATTRIBUTE) != nullptr;
}

// A descriptor has at most one slot, because Set makes a new one only when this search finds none.
// The index is good only until the next DropSlot.
std::uint8_t SlotOf(const PANEL_CHILD_ENTRY* d) {
    for (std::uint8_t i = 0; i < I()->count; ++i)
        if (I()->slots[i] && I()->slots[i]->descriptor == d) return i;
    return kNone;
}

bool InLayout(const PANEL_CHILD_ENTRY* d) {
    for (const PANEL_CHILD_ENTRY* const* p = I()->layout; p && *p; ++p)
        if (*p == d) return true;
    return false;
}

// Decides whether a change is sent to the panel now. When it is false the change still stays in
// the slots, and Repopulate shows it once a panel is open with a layout that lists the indicator.
bool Showing(const PANEL_CHILD_ENTRY* d) { return I()->base.handle != 0 && InLayout(d); }

// The reference from owner_take is given back in FreeEntry, so entries must be freed through that
// function. When there is no memory the result is null and no owner has been taken.
IndEntry* NewEntry(const PANEL_CHILD_ENTRY* d, const AttrWord* value, void* owner) {
    auto* e = static_cast<IndEntry*>(os_block_alloc(sizeof(IndEntry)));
    if (!e) return nullptr;
    *e = IndEntry{d, value, uisvc::owner_take(owner), nullptr, static_cast<std::uint8_t>(Notifies(value) ? 1 : 0)};
    return e;
}

void FreeEntry(IndEntry* e) {
    uisvc::owner_release(e->owner);
    os_block_dealloc(e);
}

// Closes the gap so that the used slots stay together. With slots A, B, C and slot 1 dropped, C
// moves to index 1, count becomes 2 and index 2 is cleared. The stack must already be unlinked,
// since its entries are not freed here.
void DropSlot(std::uint8_t slot) {
    IndicatorApp* s = I();
    for (unsigned i = slot; i + 1 < s->count; ++i) s->slots[i] = s->slots[i + 1];
    --s->count;
    s->slots[s->count] = nullptr;
}

// Called after an indicator has been added, so a panel without indicators gets no background; the
// flag keeps it to one per filling.
void AddBackground() {
    if (I()->background) return;
    Event(PANEL_ADD_CHILD, 0, ooc_ptr(&indicator_background));
    I()->background = 1;
}

// The panel is not ready on return: its handle comes later in message 0x0E22, and Opened then
// clears the flag. A further request in between is dropped, since Opened fills the panel from the
// slots as they stand by then.
void OpenPanel(std::uint8_t level) {
    IndicatorApp* s = I();
    if (s->opening) return;
    s->opening = 1;
    g_log.add("open");
    ooc_send(s, PANELAPP_OPEN, ooc_ptr(&indicator_panel), level, 1);
}

// The slots must hold the change before this is called, because the new panel is filled from them.
// Callers therefore return straight afterwards and send no child events of their own.
void Reopen(std::uint8_t level) {
    g_log.add("close");
    ooc_send0(I(), PANELAPP_CLOSE);
    OpenPanel(level);
}

// Stores the value first and shows it second. Flag 1 reopens the panel at level 1; otherwise the
// child is added or refreshed in place if it is showing.
void Set(const PANEL_CHILD_ENTRY* d, const AttrWord* value, OocWord flag, void* owner) {
    IndicatorApp* s = I();
    const Kind kind = KindOf(d);
    // Entries of the counted indicator carry neither value nor owner. Remove clears the owner in
    // the same way, so that both sides compare alike.
    if (kind == kCountedKind) value = nullptr, owner = nullptr;
    std::uint8_t slot = SlotOf(d);
    const bool fresh = slot == kNone;
    if (fresh) {
        // There are 70 descriptors but 65 slots, so the limit can be reached. An indicator that
        // already has a slot is not affected by it.
        if (s->count >= INDICATOR_SLOTS) {
            host::assert_report("this->IndicatorCount < MAX_INDICATORS", __FILE__, __LINE__);
            g_log.add("refused");
            return;
        }
        IndEntry* e = NewEntry(d, value, owner);
        if (!e) return;
        slot = s->count;
        s->slots[s->count++] = e;
    } else {
        IndEntry* top = s->slots[slot];
        IndEntry* mine = nullptr;
        // An owner that already has an entry changes that one, wherever it lies in the stack, and
        // does not move to the top by it.
        if (kind == kPerOwner)
            for (IndEntry* e = top; e; e = e->below)
                if (uisvc::owner_same(e->owner, owner)) {
                    mine = e;
                    break;
                }
        // A plain indicator takes the new value from whoever calls, but the entry keeps the owner
        // that first set it, and that owner gets any removal notice.
        if (kind == kPlain) mine = top;
        if (mine) {
            mine->value = value;
            mine->notify = Notifies(value) ? 1 : 0;
        } else {
            IndEntry* e = NewEntry(d, value, owner);
            if (!e) return;
            // The new entry goes on top, so the latest owner to join is the one shown, and earlier
            // values wait below it.
            e->below = top;
            s->slots[slot] = e;
        }
    }
    s->pending_slot = slot;
    if (flag == 1) {
        s->pending = d;
        s->pending_op = 1;
        Reopen(1);
        return;
    }
    if (!Showing(d)) return;
    // The child has to be in the panel before a value can be sent to it; an indicator that already
    // had a slot was added earlier.
    if (fresh) {
        Event(PANEL_ADD_CHILD, 0, ooc_ptr(d));
        AddBackground();
    }
    // Sends the top value, not necessarily the one just given. If A sets, then B, then A again,
    // the stack is B over A: A's entry changes and B's value is sent once more.
    Event(PANEL_SEND_TO_CHILD, d->id, ooc_ptr(s->slots[slot]->value));
}

// Changes an existing entry and never makes one. Without a slot, or without an entry of this owner
// on a per-owner indicator, nothing happens; the counted indicator has no value to change.
void Update(const PANEL_CHILD_ENTRY* d, const AttrWord* value, void* owner) {
    IndicatorApp* s = I();
    const Kind kind = KindOf(d);
    const std::uint8_t slot = SlotOf(d);
    if (kind == kCountedKind || slot == kNone) return;
    IndEntry* target = s->slots[slot];
    if (kind == kPerOwner) {
        target = nullptr;
        for (IndEntry* e = s->slots[slot]; e; e = e->below)
            if (uisvc::owner_same(e->owner, owner)) {
                target = e;
                break;
            }
    }
    if (!target) return;
    target->value = value;
    target->notify = Notifies(value) ? 1 : 0;
    if (Showing(d)) Event(PANEL_SEND_TO_CHILD, d->id, ooc_ptr(s->slots[slot]->value));
}

// Takes one entry away: the only one of a plain indicator, whoever asks, or else the first one
// from the top whose owner matches. Flag 1 reopens the panel, here at level 4.
void Remove(const PANEL_CHILD_ENTRY* d, OocWord flag, void* owner) {
    IndicatorApp* s = I();
    const Kind kind = KindOf(d);
    if (kind == kCountedKind) owner = nullptr;
    const std::uint8_t slot = SlotOf(d);
    if (slot == kNone) return;
    IndEntry* removed = nullptr;
    if (kind == kPlain) {
        removed = s->slots[slot];
        s->slots[slot] = nullptr;
    } else {
        s->slot_emptied = 1;
        // The link is the address of the pointer that leads to the entry, so the top entry and a
        // lower one are unlinked by the same assignment.
        for (IndEntry** link = &s->slots[slot]; *link; link = &(*link)->below) {
            if (uisvc::owner_same((*link)->owner, owner)) {
                removed = *link;
                *link = removed->below;
                break;
            }
        }
        s->slot_emptied = 0;
    }
    if (!removed) return;
    // Has to be read between the unlinking and DropSlot, which may move another indicator into
    // this index. Below, the slot is used again only when its stack is not empty.
    const bool gone = s->slots[slot] == nullptr;
    if (gone) DropSlot(slot);
    if (removed->notify) {
        g_log.add("notice 140 " + uisvc::hex(d->id));
        // The notice must go out before FreeEntry, which releases the owner it is sent to.
        uisvc::notify_owner(removed->owner, INDICATOR_REMOVED_NOTICE, ooc_ptr(d));
    }
    FreeEntry(removed);
    if (flag == 1) {
        s->pending = d;
        s->pending_op = 2;
        Reopen(4);
        return;
    }
    if (!Showing(d)) return;
    // With entries left the child stays and gets the value now on top; with none left the child
    // itself goes.
    if (!gone)
        Event(PANEL_SEND_TO_CHILD, d->id, ooc_ptr(s->slots[slot]->value));
    else
        Event(PANEL_REMOVE_CHILD, d->id);
}

// Every indicator of the layout that has entries, each once.
void Repopulate() {
    IndicatorApp* s = I();
    if (s->base.handle == 0 || s->layout_index >= kRows) return;
    // The zone is set before any child is added.
    Event(PANEL_SET_ZONE, kLayouts[s->layout_index].zone);
    for (const PANEL_CHILD_ENTRY* const* p = s->layout; p && *p; ++p) {
        bool earlier = false;
        // Looks for the same descriptor earlier in the list, so that a doubled id, such as 0x05 in
        // kRow12, does not become two children.
        for (const PANEL_CHILD_ENTRY* const* q = s->layout; q != p; ++q) earlier = earlier || *q == *p;
        const std::uint8_t slot = SlotOf(*p);
        if (earlier || slot == kNone) continue;
        Event(PANEL_ADD_CHILD, 0, ooc_ptr(*p));
        Event(PANEL_SEND_TO_CHILD, (*p)->id, ooc_ptr(s->slots[slot]->value));
        AddBackground();
    }
}

// Chooses a row and brings the panel into line with it. A key that leads to no row leaves the
// present layout as it is.
void SwitchLayout(std::uint8_t key) {
    IndicatorApp* s = I();
    unsigned row = kRows;
    for (unsigned i = 0; i < kRows; ++i)
        if (kLayouts[i].key == key) {
            row = i;
            break;
        }
    // Key 10 is the one case among the screen state keys 1 to 18: no row has it, so it takes row
    // index 10, which is the row of key 17.
    if (row == kRows) row = key;  // a key without a row is taken as a row index
    // Repeated screen states with the same layout stop here and do not redraw the panel.
    if (row >= kRows || row == s->layout_index) return;
    s->layout_index = static_cast<std::uint8_t>(row);
    s->layout = kLayouts[row].list;
    g_log.add("layout " + std::to_string(kLayouts[row].key));
    if (s->base.handle == 0) {
        // Nothing is added yet, as there is no panel to add to; Opened fills it from the layout
        // just stored.
        OpenPanel(4);
        return;
    }
    Event(PANEL_REMOVE_ALL, 0);
    // The background went with the other children, so it has to be added again.
    s->background = 0;
    Repopulate();
}

// The owner of the first zone of the change log that is not a button.
OocWord FrontOwner() {
    const DrawLog* log = PanelServer_draw_log();
    if (!log) return 0;
    for (const DRAWLOG_ENTRY& e : log->log) {
        if (!e.cls) continue;
        // Buttons and soft buttons are passed over, so the owner comes from the first zone of
        // another class.
        if (e.cls == &ButtonWidget_Class.base || e.cls == &SoftButtonWidget_Class.base) continue;
        return e.owner;
    }
    return 0;
}

// Brings the front application's entries to the top of their stacks, then switches the layout. If
// none of the flags is set, the layout stays.
void ScreenState(const uisvc::ScreenState& state) {
    IndicatorApp* s = I();
    void* const front = reinterpret_cast<void*>(FrontOwner());
    unsigned first = 0;
    // The keys 1 to 18 lie in flags 3 to 20, and the lowest one set wins. This pass only finds the
    // key for the log line.
    for (std::uint8_t key = 1; key <= 18 && first == 0; ++key)
        if (state.flag(2u + key)) first = key;
    g_screens.add("screen " + std::to_string(first) + (front ? " 1" : " 0"));
    if (front) {
        for (std::uint8_t i = 0; i < s->count; ++i) {
            IndEntry* top = s->slots[i];
            if (!top || KindOf(top->descriptor) != kPerOwner) continue;
            IndEntry** link = &s->slots[i];
            while (*link && !uisvc::owner_same((*link)->owner, front)) link = &(*link)->below;
            IndEntry* mine = *link;
            // Nothing to do if the front owner has no entry or is on top already. Otherwise its
            // entry is taken out and put first: with A over B over C and C in front, the stack
            // becomes C over A over B.
            if (!mine || mine == top) continue;
            *link = mine->below;
            mine->below = top;
            s->slots[i] = mine;
            if (Showing(mine->descriptor)) Event(PANEL_SEND_TO_CHILD, mine->descriptor->id, ooc_ptr(mine->value));
        }
    }
    // Comes after the reordering, so that a refill for the new layout sends the values now on top.
    for (std::uint8_t key = 1; key <= 18; ++key) {
        if (state.flag(2u + key)) {
            SwitchLayout(key);
            break;
        }
    }
}

void Opened(std::uint32_t handle) {
    IndicatorApp* s = I();
    s->opening = 0;
    // A handle that is already set is kept.
    if (s->base.handle == 0) s->base.handle = handle;
    // A panel that has just opened is empty: it gets every indicator of the
    // layout, among them the change that waited for it.
    s->pending_op = 0;
    s->pending = nullptr;
    s->background = 0;
    // Sent to the service itself: kEvents leads it to Populate, which refills the panel, so the
    // handle and the cleared background flag must be in place first.
    ooc_send0(s, PANELAPP_OPENED);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The class pointer is saved around the clearing, because memset would wipe it and the object
    // needs it to handle events.
    const OocClass* cls = g_app.base.base.cls;
    std::memset(&g_app, 0, sizeof g_app);
    g_app.base.base.cls = cls;
    ooc_send_super(&IndicatorApp_Class, o, id, a1, a2, a3);
    g_app.layout_index = kNone;
    uisvc::register_service(o, static_cast<std::uint16_t>(a2), kSubscriptions);
    g_created = true;
    return ooc_ptr(o);
}

// Goes through all slots, not just the first count, and leaves each one null. No removal notices
// are sent.
void FreeAll() {
    IndicatorApp* s = I();
    for (IndEntry*& top : s->slots) {
        while (top) {
            IndEntry* e = top;
            top = e->below;
            FreeEntry(e);
        }
    }
    s->count = 0;
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    IndicatorApp* s = I();
    FreeAll();
    // With no row chosen, the start layout differs from the current one, so SwitchLayout does not
    // return early.
    s->layout_index = kNone;
    s->layout = nullptr;
    s->background = 0;
    s->pending_op = 0;
    s->pending = nullptr;
    SwitchLayout(INDICATOR_START_LAYOUT);
    (void)o;
    return 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    FreeAll();
    g_created = false;
    return ooc_send_super(&IndicatorApp_Class, o, id, a1, a2, a3);
}

OocWord Populate(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    Repopulate();
    return 0;
}

// Handled messages end at the common free below. A message with another key goes to the parent
// class with its payload not freed here.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t length = kmf_payload_available(payload);
    void* sender = reinterpret_cast<void*>(a1);
    switch (key) {
        case 0x0E22:
            // Accepted only from this device and only at full length, since the handle is read at
            // byte 4 of the payload.
            if (uisvc::from_this_device(sender) && length >= sizeof(PANEL_MSG_HANDLE)) Opened(ps_get32(payload + 4));
            break;
        case 0x0E50: {
            PANEL_MSG_SERVICE m;
            if (!uisvc::read_request(payload, length, &m)) break;
            const auto* d = reinterpret_cast<const PANEL_CHILD_ENTRY*>(m.a1);
            if (!d) break;
            switch (ps_get16(m.code)) {
                case 1: Set(d, reinterpret_cast<const AttrWord*>(m.a2), m.a3, sender); break;
                case 2: Update(d, reinterpret_cast<const AttrWord*>(m.a2), sender); break;
                case 3: Remove(d, m.a3, sender); break;
                default: break;
            }
            break;
        }
        case 0x0E54: {
            uisvc::ScreenState state;
            if (uisvc::read_screen_state(payload, length, &state)) ScreenState(state);
            break;
        }
        default: return ooc_send_super(&IndicatorApp_Class, o, id, a1, a2, a3);
    }
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn}, {PANELAPP_OPENED, Populate}, {OOC_CONSTRUCT, Construct},
    {CL_START, Start},          {OOC_FINALIZE, Finalize},    {0, nullptr},
};

const PANEL_CHILD_ENTRY kNoChildren[] = {{0, 0, nullptr, 0, 0, nullptr, nullptr, 0}};

}  // namespace

// The 5 is the number of events in kEvents without the closing null entry, and has to change when
// a handler is added.
const OocClass IndicatorApp_Class = {&IndicatorApp_Class, &PanelApp_Class, kEvents, 5, sizeof(IndicatorApp),
                                     "IndicatorApp"};

const PANEL_CHILD_ENTRY indicator_background = {INDICATOR_BACKGROUND, 0, &WidgetEmpty_Class.base, 0x01, 0, nullptr,
                                                nullptr, 0};
// The panel starts with no children of its own; the indicators are added by events once it is
// open.
const PANEL_DEFINITION indicator_panel = {kNoChildren, nullptr, kIndicatorLayout};

const PANEL_CHILD_ENTRY* indicator_ss_progress() { return indicator_descriptor(INDICATOR_SS_PROGRESS); }

void IndicatorApp_create(std::uint16_t object) {
    // Construct sets the flag and Finalize clears it, so a second call does nothing while the
    // service exists, but it can be created again afterwards.
    if (g_created) return;
    ooc_new(&IndicatorApp_Class, &g_app, object, 0);
}

void* IndicatorApp_object() { return g_created ? &g_app : nullptr; }

std::vector<std::string> IndicatorApp_log() { return g_log.lines(); }
void IndicatorApp_log_clear() { g_log.clear(); }
void IndicatorApp_log_hook_set(void (*hook)()) {
    g_log.hook_set(hook);
    g_screens.hook_set(hook);
}
std::vector<std::string> IndicatorApp_screen_log() { return g_screens.lines(); }
void IndicatorApp_screen_log_clear() { g_screens.clear(); }
std::uint8_t IndicatorApp_layout_key() {
    return g_app.layout_index < kRows ? kLayouts[g_app.layout_index].key : 0;
}
std::vector<std::uint16_t> IndicatorApp_slots() {
    std::vector<std::uint16_t> out;
    for (unsigned i = 0; i < g_app.count; ++i)
        if (g_app.slots[i]) out.push_back(g_app.slots[i]->descriptor->id);
    return out;
}
// An unknown id gives a null descriptor, which matches no slot, so the result is 0. For the
// counted indicator this is its count.
unsigned IndicatorApp_entries(std::uint16_t id) {
    const PANEL_CHILD_ENTRY* d = indicator_descriptor(id);
    for (unsigned i = 0; i < g_app.count; ++i) {
        if (!g_app.slots[i] || g_app.slots[i]->descriptor != d) continue;
        unsigned n = 0;
        for (IndEntry* e = g_app.slots[i]; e; e = e->below) ++n;
        return n;
    }
    return 0;
}

OocWord IndicatorApp_top_value(std::uint16_t id) {
    const PANEL_CHILD_ENTRY* d = indicator_descriptor(id);
    for (unsigned i = 0; i < g_app.count; ++i)
        if (g_app.slots[i] && g_app.slots[i]->descriptor == d) return ooc_ptr(g_app.slots[i]->value);
    return 0;
}
