// ListPanel: item slots, the page and the window of held items, moves in
// the four scroll modes, and the protocol with the application (codes 68 to
// 74 out, 0x7290 in).
#include "pnl_list.h"

#include <algorithm>
#include <cstring>

#include "SimTrace.h"
#include "host/fatal.h"
#include "layout.h"
#include "os_mem.h"
#include "panel_server.h"

namespace {

// ---- The empty-slot marker ----

const OocEvent kDummyEvents[] = {{0, nullptr}};

// Large enough for every field a panel reads of a child.
struct ListDummy {
    DrawableWidget base;
};
// Shared by all list panels. What counts is its address, which list_slot_empty compares; it is
// static storage and must not be sent OOC_DELETE.
ListDummy g_marker;

void ResetMarker() {
    std::memset(&g_marker, 0, sizeof g_marker);
    // The class has an empty event table and no super class, so an event sent to an empty slot
    // meets an object without methods.
    g_marker.base.core.cls = &ListDummy_Class;
}
void* Marker() { return &g_marker; }

ListPanel* L(void* o) { return static_cast<ListPanel*>(o); }

// Remainder in 0 to n - 1 also for negative values: Mod(-1, 10) is 9. An n of zero or less gives 0
// instead of a division by zero; the 64-bit arguments keep index plus step from overflowing.
std::int32_t Mod(std::int64_t a, std::int64_t n) {
    if (n <= 0) return 0;
    return static_cast<std::int32_t>(((a % n) + n) % n);
}

// ---- Counts and slots ----

std::int32_t InUse(const ListPanel* l) { return l->base.count; }

// The effective last index.
std::int32_t Last(const ListPanel* l) {
    // A windowed list is told its length, and -1 means empty. A list that is not windowed reads -1
    // as "as many items as there are widgets".
    if (l->windowed) return l->last_index;
    return l->last_index != -1 ? l->last_index : InUse(l) - 1;
}
std::int32_t Items(const ListPanel* l) { return std::max<std::int32_t>(Last(l) + 1, 0); }

// The number of slots the window turns in: the page plus the cached items on both sides.
std::int32_t Ring(const ListPanel* l) {
    return l->windowed ? l->cache_before + l->visible + l->cache_after : InUse(l);
}

bool Usable(const ListPanel* l) { return l->visible != 0 && l->rows != 0 && l->columns != 0; }

// The slot the ring gives item i.
std::int32_t RingSlot(const ListPanel* l, std::int32_t i) {
    // Item valid.start sits in slot valid.offset and the rest follow around the ring. With 20
    // items, a ring of 5, start 18 and offset 3, item 0 is two past the start and gets slot (2 +
    // 3) mod 5 = 0.
    if (!l->windowed) return i;
    return Mod(Mod(i - l->valid.start, Items(l)) + l->valid.offset, Ring(l));
}

// The slot whose record names item i and holds a widget; -1 none.
std::int32_t FindSlot(const ListPanel* l, std::int32_t i) {
    // Goes by the slot records and not by RingSlot, so it still finds an item's widget after the
    // window has been moved. AdjustHeld and Refill depend on that when they release items of the
    // old window.
    if (!l->slots || i < 0) return -1;
    const std::int32_t n = std::min<std::int32_t>(l->slot_records, InUse(l));
    for (std::int32_t s = 0; s < n; ++s) {
        if (l->slots[s].index == static_cast<std::uint16_t>(i) && !list_slot_empty(l->base.children[s])) return s;
    }
    return -1;
}

void* WidgetOf(const ListPanel* l, std::int32_t i) {
    const std::int32_t s = FindSlot(l, i);
    return s >= 0 ? l->base.children[s] : nullptr;
}

// Tells whether the window covers item i, not whether its widget has arrived; WidgetOf may still
// give null. With 20 items, start 18 and count 5, items 18, 19, 0, 1 and 2 are held, and item 3 at
// distance 5 is not.
bool Held(const ListPanel* l, std::int32_t i) {
    const std::int32_t n = Items(l);
    if (l->valid.count == 0 || n == 0 || i < 0) return false;
    if (!l->windowed) return i <= Last(l);
    if (i >= n) return false;
    return Mod(i - l->valid.start, n) < l->valid.count;
}

std::int32_t PageSize(const ListPanel* l) { return std::min<std::int32_t>(l->visible, Items(l)); }

// In modes 1 and 2 the page may run over the end of the list: with 20 items, top 18 and five
// visible, item 1 is on the page. In modes 0 and 3 it may not.
bool OnPage(const ListPanel* l, std::int32_t i) {
    const std::int32_t v = PageSize(l);
    if (l->mode == 1 || l->mode == 2) return Mod(i - l->top, Items(l)) < v;
    return i >= l->top && i < l->top + v;
}

// First item of the row: with three columns item 7 gives 6. Negative items give 0, and a column
// count of 0 is treated as 1.
std::int32_t RowStart(const ListPanel* l, std::int32_t i) {
    return i < 0 ? 0 : i - i % std::max<std::int32_t>(l->columns, 1);
}

void Report(ListPanel* l, std::uint16_t code, OocWord a, OocWord b) { CoreWidget_Report(l, code, a, b, 0); }
// Goes through the signed pointer type so that -1 fills the whole word and reads back as -1.
OocWord Index(std::int32_t i) { return static_cast<OocWord>(static_cast<std::intptr_t>(i)); }

// ---- Highlight ----

void Highlight(ListPanel* l, void* w, std::uint8_t on, bool forced = false) {
    if (!w || list_slot_empty(w) || (!l->highlight && !forced)) return;
    ooc_send1(w, WGT_FOCUS, on);
    if (panel_is_panel(w)) {
        const std::uint16_t id = l->base.base.core.id;
        panel_post(w, on ? LIST_CODE_ITEM_FOCUSED : LIST_CODE_ITEM_UNFOCUSED, id, 0, 0, 0);
        panel_post(w, LIST_CODE_ITEM_HIGHLIGHT, id, on, 0, 0);
    }
}

// Compares addresses only, so it may be asked about a widget that has been deleted.
bool Holds(const ListPanel* l, const void* w) {
    for (std::int32_t s = 0; s < InUse(l); ++s) {
        if (l->base.children[s] == w) return true;
    }
    return false;
}

// Moves the highlight from the old focus (unless its widget has gone) and
// reports the change.
void FocusMoved(ListPanel* l, std::int32_t old_focus, void* old_widget) {
    // Moving the window can delete the old focus widget; an address no longer in the slots must
    // not be sent an event.
    if (old_widget && !Holds(l, old_widget)) old_widget = nullptr;
    void* now = WidgetOf(l, l->focus);
    // If both are the same widget, the highlight is left alone; the index may still have changed
    // and is reported below.
    if (old_widget != now) {
        Highlight(l, old_widget, 0);
        Highlight(l, now, 1);
    }
    if (old_focus != l->focus) {
        Report(l, LIST_CODE_FOCUS, Index(old_focus), Index(l->focus));
        // The row code is sent in mode 3 when the focus crosses a row: with three columns, 5 to 6
        // goes from row 1 to row 2.
        if (l->mode == 3 && l->columns && old_focus / l->columns != l->focus / l->columns)
            Report(l, LIST_CODE_ROW, Index(old_focus / l->columns), Index(l->focus / l->columns));
    }
}

// ---- Arrays ----

void SetCaches(ListPanel* l) {
    if (!l->windowed) {
        l->cache_before = l->cache_after = l->cache_size;
        return;
    }
    const std::int32_t n = Items(l), v = l->visible, cs = l->cache_size;
    // Everything fits on the page, so the ring is just the visible slots.
    if (n <= v) {
        l->cache_before = l->cache_after = 0;
    } else if (n >= v + 2 * cs) {
        l->cache_before = l->cache_after = static_cast<std::uint16_t>(cs);
    } else {
        // Too few items for both full caches: the remainder is shared out so that the ring equals
        // the list. With 10 items, 6 visible and a cache size of 3, the remainder is 4, split 2
        // and 2, for a ring of 10.
        const std::int32_t rest = n - v;
        if (l->mode == 0) {
            l->cache_before = static_cast<std::uint16_t>(rest);
            l->cache_after = 0;
        } else {
            const auto half = static_cast<std::uint16_t>(rest / 2);
            const auto other = static_cast<std::uint16_t>(rest - half);
            // With an odd remainder the larger part goes after the page if the focus is in its
            // lower half or beyond, else before it.
            if (l->focus >= l->top + v / 2) {
                l->cache_before = half, l->cache_after = other;
            } else {
                l->cache_after = half, l->cache_before = other;
            }
        }
    }
}

// Deletes remaining widgets without reporting them, so the callers run ReleaseAll first to tell
// the application. The layout numbers and the window are not touched.
void FreeArrays(ListPanel* l) {
    for (std::int32_t s = 0; s < InUse(l); ++s) {
        void* w = l->base.children[s];
        if (!list_slot_empty(w)) ooc_send0(w, OOC_DELETE);
    }
    if (l->base.children) os_block_dealloc(l->base.children);
    l->base.children = nullptr;
    l->base.count = 0;
    l->base.capacity = 0;
    if (l->slots) os_block_dealloc(l->slots);
    l->slots = nullptr;
    l->slot_records = 0;
}

// Never shrinks. Existing records are kept, new ones name no item, and on a failed allocation the
// old array stays in use and false is returned.
bool GrowSlots(ListPanel* l, std::int32_t n) {
    if (n <= l->slot_records) return true;
    auto* grown = static_cast<LIST_SLOT*>(os_block_alloc(static_cast<std::uint32_t>(n * sizeof(LIST_SLOT))));
    if (!grown) return false;
    for (std::int32_t s = 0; s < n; ++s) grown[s] = s < l->slot_records ? l->slots[s] : LIST_SLOT{LIST_NO_ITEM, 0};
    if (l->slots) os_block_dealloc(l->slots);
    l->slots = grown;
    l->slot_records = static_cast<std::uint16_t>(n);
    return true;
}

// Expects the old arrays to have been freed, since it overwrites the pointers. If the allocation
// fails, the list is left without slots.
void AllocArrays(ListPanel* l) {
    const std::int32_t ring = l->windowed ? Ring(l) : 0;
    // The extra slot takes the widget that PANEL_ADD_CHILD appends before CreateItem moves it to
    // its place in the ring.
    const std::int32_t capacity = ring + 1;
    auto* array = static_cast<void**>(os_block_alloc(static_cast<std::uint32_t>(capacity * sizeof(void*))));
    if (!array) return;
    for (std::int32_t s = 0; s < capacity; ++s) array[s] = Marker();
    l->base.children = array;
    l->base.capacity = static_cast<std::uint16_t>(capacity);
    const std::int32_t n = Items(l);
    // A windowed list counts all its slots as used from the start, filled with the marker. One
    // that is not windowed starts at 0 and grows with its widgets.
    l->base.count = static_cast<std::uint8_t>(l->windowed ? (n < l->visible ? n : ring) : 0);
    GrowSlots(l, InUse(l));
}

// ---- The window ----

void PlaceWindow(ListPanel* l, std::int32_t top, int direction) {
    // Moves the window so that it surrounds top. The direction tells whether widgets are to keep
    // their slots; no item is released or requested here.
    const std::int32_t n = Items(l), ring = Ring(l);
    // The whole list is held, so item i can stay in slot i for good.
    if (!l->windowed || l->valid.count >= n) {
        l->valid.start = l->valid.offset = 0;
        return;
    }
    const std::int32_t old_start = l->valid.start;
    std::int32_t start;
    if (l->mode == 1 || l->mode == 2) {
        start = Mod(top - l->cache_before, n);
    } else {
        start = top > l->cache_before ? top - l->cache_before : 0;
        // Near the end the window is pushed back so that it closes with the last item. With 20
        // items, 5 visible and 2 cached on each side, top 14 first gives start 12, then 20 - 4 - 5
        // = 11, and the window is 11 to 19.
        if (n < top + l->cache_before + l->visible && start != 0) start = n - 2 * l->cache_before - l->visible;
        start = std::max<std::int32_t>(start, 0);
    }
    l->valid.start = start;
    if (direction == 0) {
        // A fresh placement renumbers the slots, so the caller has to release the old items and
        // request the window again.
        l->valid.offset = 0;
    } else if (direction < 0) {
        l->valid.offset = Mod(l->valid.offset - Mod(old_start - start, n), ring);
    } else {
        // Turning the offset with the start lets items that stay keep their slots. In a ring of 9,
        // start 3 to 4 turns offset 0 into 1: item 4 remains in slot 1, and slot 0, left by item
        // 3, goes to item 12.
        l->valid.offset = Mod(l->valid.offset + Mod(start - old_start, n), ring);
    }
}

// Sent as an event of the list, where RemoveItems just releases the items if the list is windowed.
void ReleaseRange(ListPanel* l, std::int32_t first, std::int32_t count) {
    if (count > 0) ooc_send(l, PM_PS_LIST_REMOVEITEMS, Index(first), Index(count), 0);
}

void RequestItems(ListPanel* l, std::int32_t first, std::int32_t count);

// The items that left the window are released and those that entered it
// requested.
void AdjustHeld(ListPanel* l, std::int32_t old_start, std::int32_t old_count, int direction) {
    // Called after PlaceWindow: valid is the new window, old_start and old_count describe the one
    // before.
    const std::int32_t n = Items(l), ring = Ring(l);
    if (old_count > 0) {
        if (old_count != l->valid.count) {
            host::assert_report("this->ValidInterval.Count == OldValidCount", __FILE__, __LINE__);
            return;
        }
        if (old_start == l->valid.start) return;
        // The distance is taken in the direction of the move, around the end of the list if need
        // be.
        const std::int32_t k =
            direction < 0 ? Mod(old_start - l->valid.start, n) : Mod(l->valid.start - old_start, n);
        // Old and new window overlap, so k items are exchanged. With 20 items, a ring of 9 and
        // start 3 to 5, k is 2: items 3 and 4 are released, 12 and 13 requested. Releasing comes
        // first because the new items take over those slots.
        if (k < ring) {
            if (direction < 0) {
                ReleaseRange(l, Mod(l->valid.start + l->valid.count, n), k);
                RequestItems(l, l->valid.start, k);
            } else {
                ReleaseRange(l, old_start, k);
                RequestItems(l, Mod(old_start + old_count, n), k);
            }
        } else {
            // The move is longer than the window, nothing can be kept, and the whole window is
            // replaced.
            ReleaseRange(l, old_start, old_count);
            RequestItems(l, l->valid.start, l->valid.count);
        }
    } else if (old_count == 0) {
        ReleaseRange(l, old_start, l->cache_before + l->visible + l->cache_after);
        RequestItems(l, l->valid.start, l->valid.count);
    } else {
        ReleaseRange(l, old_start, -old_count);
        RequestItems(l, l->valid.start, l->valid.count);
    }
}

// Releases every held item (their widgets deleted).
void ReleaseAll(ListPanel* l) {
    // Each item goes through its own release event, so the application hears of every one that has
    // a widget. The length and window must still be the old ones, so callers change last_index and
    // the windowed flag afterwards.
    const std::int32_t n = Items(l);
    if (n == 0 || l->valid.count == 0) return;
    if (l->windowed) {
        for (std::int32_t k = 0; k < std::min<std::int32_t>(l->valid.count, n); ++k)
            ooc_send1(l, PM_PS_LIST_RELEASEITEM, Index(Mod(l->valid.start + k, n)));
    } else {
        for (std::int32_t i = 0; i < n; ++i) ooc_send1(l, PM_PS_LIST_RELEASEITEM, Index(i));
    }
}

void RequestPart(ListPanel* l, std::int32_t first, std::int32_t count) {
    // Without a template the application is asked, and it answers with PM_PS_LIST_SETITEMS. With
    // one, the list sends that event to itself with the template repeated for each item.
    if (!l->item_template) {
        Report(l, LIST_CODE_NEED, Index(first), Index(count));
        return;
    }
    const auto bytes = static_cast<std::uint32_t>(count * sizeof(const PANEL_CHILD_ENTRY*));
    auto** items = static_cast<const PANEL_CHILD_ENTRY**>(os_block_alloc(bytes));
    if (!items) return;
    for (std::int32_t k = 0; k < count; ++k) items[k] = l->item_template;
    const LIST_ITEMS_REC rec{first, static_cast<std::uint32_t>(count), items};
    ooc_send1(l, PM_PS_LIST_SETITEMS, ooc_ptr(&rec));
    os_block_dealloc(items);
}

void RequestItems(ListPanel* l, std::int32_t first, std::int32_t count) {
    const std::int32_t n = Items(l);
    if (count <= 0 || n == 0) return;
    // A range over the end is asked for in two parts: with 20 items, first 18 and count 5 become
    // 18, 19 and then 0, 1, 2.
    if (first + count > n) {
        RequestPart(l, first, n - first);
        RequestPart(l, 0, count - (n - first));
    } else {
        RequestPart(l, first, count);
    }
}

// The page after a rebuild.
void SetPage(ListPanel* l) {
    const std::int32_t n = Items(l), v = l->visible, last = Last(l);
    if (!l->windowed) {
        l->valid.start = l->valid.offset = 0;
        if (n == 0) {
            l->top = l->focus;
            l->shown = 0;
            // A nonzero count keeps an empty list from looking like one that holds nothing to the
            // tests for 0. Held still says no, because there are no items.
            l->valid.count = 0xFFFF;
        } else if (n <= v) {
            l->top = 0;
            l->shown = static_cast<std::uint16_t>(n);
            l->valid.count = static_cast<std::uint16_t>(n);
        } else {
            l->top = l->focus;
            l->shown = static_cast<std::uint16_t>(v);
            l->valid.count = static_cast<std::uint16_t>(n);
        }
        return;
    }
    if (n == 0) {
        l->valid = LIST_VALID{0, 0, 0};
        l->top = 0;
        l->shown = 0;
        return;
    }
    if (n <= v) {
        l->valid = LIST_VALID{0, 0, static_cast<std::uint16_t>(n)};
        l->top = 0;
        l->shown = static_cast<std::uint16_t>(n);
        return;
    }
    l->shown = static_cast<std::uint16_t>(v);
    std::int32_t top = 0;
    const std::int32_t f = l->focus;
    switch (l->mode) {
        // The page begins at the focus, except that a focus on the last item puts that item at the
        // bottom.
        case 1: top = f == last ? last - v + 1 : f; break;
        case 2:
            top = f;
            // With five visible and last 19: focus 2 gives top 0, focus 17 gives 15 so that the
            // page is full, and focus 10 stays 10.
            if (f < v - 1) top = 0;
            if (last < f + v - 1) top = last - v + 1;
            break;
        default:
            // A focus within the first page shows the list from its beginning; otherwise the page
            // starts at the focus and is pulled back if it would run past the last item.
            top = f <= v - 1 ? 0 : f;
            if (top + v - 1 > last) top = last - v + 1;
            if (l->mode == 3) top = RowStart(l, top);
            break;
    }
    l->top = top;
    l->valid.count = static_cast<std::uint16_t>(Ring(l));
    PlaceWindow(l, top, 0);
}

// Everything released, the arrays made anew for the current count.
void Rebuild(ListPanel* l) {
    // The order matters: releasing needs the old window and slots, the caches need the new count,
    // the arrays need the caches, and the page needs all of them.
    ReleaseAll(l);
    FreeArrays(l);
    SetCaches(l);
    AllocArrays(l);
    SetPage(l);
}

// ---- Moves ----

// A move that stays on the page with variable heights: the drawn range
// follows the focus, or (modes 1 and 2) the page turns by changing `Top`,
// which the caller then lays out as a full page.
void VariableMove(ListPanel* l, std::int32_t old_focus, std::int32_t s) {
    const std::int32_t v = PageSize(l);
    // If the full page is drawn and no relayout is pending, the focus is already visible and
    // nothing has to follow it.
    if (l->shown >= v && l->relayout_pending != 1) return;
    // Stays set until LayoutPage has laid the page out, so further moves before that also adjust
    // the range.
    l->relayout_pending = 1;
    if (l->mode == 3) return;
    const std::int32_t n = Items(l);
    // From here on, positions are distances from top: first is the first drawn item, drawn_end the
    // position of the last drawn one.
    const std::int32_t first = Mod(l->top + l->draw_offset, n);
    const std::int32_t pos = Mod(l->focus - l->top, n), old_pos = Mod(old_focus - l->top, n);
    const std::int32_t drawn_end = l->draw_offset + l->shown - 1;
    // Mode 2 turns the page at the edge of the drawn range. With top 10 and three items drawn,
    // moving from 12 to 13 leaves position 2, the drawn end, and 13 becomes the top.
    if (l->mode == 2) {
        if (s < 0 && l->focus == Mod(first - 1, n))
            l->top = Mod(l->focus - v + 1, n);
        else if (s > 0 && old_pos == drawn_end)
            l->top = l->focus;
        return;
    }
    if (l->mode == 1 && l->visible >= n) {
        // The whole list fits: moves across the page's ends turn it.
        if (s < 0 && (old_focus == first || -s > old_pos)) {
            // Changing top makes Move show a full page again, since it compares top with the old
            // value after this call.
            l->top = l->focus;
            return;
        }
        if (s > 0 && (old_pos == v - 1 || old_pos + s > v - 1)) {
            l->top = Mod(l->focus - v + 1, n);
            return;
        }
    }
    if (s < 0) {
        // The focus reached the top of the page, so the drawing starts there with no offset.
        if (l->focus == l->top) {
            l->shown = static_cast<std::uint16_t>(v);
            l->draw_offset = 0;
        } else if (old_focus == first) {
            // The focus left the first drawn item upwards, and the drawing now begins at it. In
            // mode 1, offset 2 with three shown and a step from position 2 to 1 gives offset 1
            // with four shown.
            l->draw_offset = static_cast<std::uint8_t>(pos);
            if (l->mode == 1)
                l->shown = static_cast<std::uint16_t>(l->shown + (old_pos - pos));
            else
                l->shown = static_cast<std::uint16_t>(old_pos - pos);
        }
    } else if (pos > drawn_end) {
        // Extends the range down to the focus: offset 0 with three shown and a focus at position 3
        // gives four.
        l->shown = static_cast<std::uint16_t>(pos - l->draw_offset + 1);
    }
}

// Moves the focus by s items, and the page with it when the focus would leave it. It returns 1
// also when there is nothing to move. A step of 0 fits the page to the focus, which the scroll
// mode attribute uses.
OocWord Move(ListPanel* l, std::int32_t s) {
    const std::int32_t n = Items(l), last = Last(l);
    if (!Usable(l) || n == 0 || l->valid.count == 0) return 1;
    const std::int32_t old_focus = l->focus;
    void* old_widget = WidgetOf(l, old_focus);
    // Kept in 64 bits, so a large step cannot overflow before it is clamped or wrapped.
    const std::int64_t target = static_cast<std::int64_t>(l->focus) + s;
    // Sent in each mode, also those that wrap, as long as the list has at least two items.
    if ((target < 0 || target > last) && last >= 1) Report(l, LIST_CODE_EDGE, 0, 0);
    const std::int32_t v = PageSize(l);
    const std::int32_t old_top = l->top;
    const std::int32_t c = std::max<std::int32_t>(l->columns, 1);
    switch (l->mode) {
        case 0:
            // At an end the focus stays; the page is set back to fully drawn.
            if ((l->focus == last && s > 0) || (l->focus == 0 && s < 0)) {
                l->shown = static_cast<std::uint16_t>(v);
                l->draw_offset = 0;
                break;
            }
            // A step too far stops at the end: from 18 with last 19, a step of 5 gives 19.
            l->focus = static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, last));
            if (!OnPage(l, l->focus)) l->top = s <= 0 ? l->focus : l->focus - v + 1;
            break;
        case 1:
            l->focus = Mod(target, n);
            // Scrolls by as little as possible: the focus becomes the top going up and the bottom
            // going down. With five visible, going from 4 to 5 gives top 1.
            if (!OnPage(l, l->focus)) l->top = s <= 0 ? l->focus : Mod(l->focus - v + 1, n);
            break;
        case 2:
            l->focus = Mod(target, n);
            // The reverse of mode 1, which turns whole pages: going from 4 to 5 with five visible
            // gives top 5, and going up puts the focus at the bottom.
            if (!OnPage(l, l->focus)) l->top = s <= 0 ? Mod(l->focus - v + 1, n) : l->focus;
            break;
        default: {
            std::int64_t t = target;
            const std::int32_t column = l->focus % c;
            // Leaving at the bottom, with three columns and last 7: from 5 down a row, the last
            // row has no column 2, so the focus stops at 7. From 7 one step right goes to 0, and
            // from 7 one row down goes to 1, the top of its column.
            if (t > last) {
                if (last % c < column)
                    t = last;
                else if (s < c)
                    t = 0;
                else
                    t = column;
            } else if (t < 0) {
                // Leaving at the top: a step shorter than a row goes to the last item, a longer
                // one to the same column of the last row, or to the last item if that row is too
                // short.
                if (-s < c) {
                    t = last;
                } else {
                    t = RowStart(l, last) + column;
                    if (t > last) t = last;
                }
            }
            l->focus = static_cast<std::int32_t>(t);
            // The top stays at a row start. With three columns and six visible, going down to item
            // 6 gives RowStart(3) = 3, so the page is 3 to 8.
            if (!OnPage(l, l->focus)) l->top = s <= 0 ? RowStart(l, l->focus) : RowStart(l, l->focus + c - v);
            break;
        }
    }
    // Must come before the test of top below, because in modes 1 and 2 it may change top itself.
    if (l->top == old_top && l->variable_height && l->focus != old_focus) VariableMove(l, old_focus, s);
    if (l->top != old_top) {
        l->shown = static_cast<std::uint16_t>(v);
        l->draw_offset = 0;
        if (l->windowed) {
            // Saved before PlaceWindow overwrites them; AdjustHeld needs both windows.
            const std::int32_t old_start = l->valid.start, old_count = l->valid.count;
            PlaceWindow(l, l->top, s < 0 ? -1 : 1);
            AdjustHeld(l, old_start, old_count, s < 0 ? -1 : 1);
        }
    }
    // Comes after the exchange of items, when the old widget may be gone and the new one may have
    // arrived.
    FocusMoved(l, old_focus, old_widget);
    PanelServer_relayout();
    CoreWidget_SetDirty(l, 1);
    return 1;
}

// Turns a direction into an index step: 1 up, 2 down, 3 right, 4 left, 5 to 8 the diagonals. Other
// kinds give 0.
std::int32_t StepOf(const ListPanel* l, std::uint32_t kind, std::int32_t a) {
    const std::int32_t c = std::max<std::int32_t>(l->columns, 1);
    const std::int32_t r = l->focus % c;
    switch (kind) {
        case 1: return -a * c;
        case 2: return a * c;
        case 3: return a;
        case 4: return -a;
        // A diagonal past the side edge wraps within the target row. With three columns and a = 1,
        // item 4 goes up and right by -2 to 2, while item 8 in the last column goes by -5 to 3,
        // the start of the row above.
        case 5: return r + a + 1 > c ? a - a * c - c : a - a * c;
        case 6: return r + a + 1 > c ? a * c + a - c : a * c + a;
        case 7: return r - a < 0 ? c - a * c - a : -a * c - a;
        case 8: return r - a < 0 ? a * c + c - a : a * c - a;
        default: return 0;
    }
}

// Re-requests the whole window after the focus jumped: the old window is
// released and the new one placed fresh.
void Refill(ListPanel* l, std::int32_t old_start, std::int32_t old_count) {
    if (!l->windowed) return;
    const std::int32_t n = Items(l);
    // The records still name the items of the old window, so they are found although valid already
    // describes the new one.
    for (std::int32_t k = 0; k < std::min<std::int32_t>(old_count, n); ++k)
        ooc_send1(l, PM_PS_LIST_RELEASEITEM, Index(Mod(old_start + k, n)));
    RequestItems(l, l->valid.start, l->valid.count);
}

// Puts the focus on f with t as the wished first item, which is corrected so that modes 0 and 3 do
// not leave the page half empty.
OocWord ShowItem(ListPanel* l, std::int32_t f, std::int32_t t) {
    const std::int32_t last = Last(l), v = l->visible;
    const std::int32_t c = std::max<std::int32_t>(l->columns, 1);
    const std::int32_t old_focus = l->focus;
    void* old_widget = WidgetOf(l, old_focus);
    const std::int32_t old_start = l->valid.start, old_count = l->windowed ? l->valid.count : 0;
    l->draw_offset = 0;
    l->focus = f;
    if (last < v) {
        l->top = 0;
    } else if (last - t >= v || l->mode != 0) {
        if (l->mode == 3)
            l->top = last / c - t / c < l->rows - 1 ? RowStart(l, last - (l->rows - 1) * c) : RowStart(l, t);
        else
            l->top = t;
    } else {
        l->top = last - v + 1;
    }
    if (l->windowed) {
        old_widget = nullptr;  // released below
        PlaceWindow(l, l->top, 0);
        l->shown = static_cast<std::uint16_t>(std::min<std::int32_t>(InUse(l), v));
        Refill(l, old_start, old_count);
    }
    FocusMoved(l, old_focus, old_widget);
    CoreWidget_SetDirty(l, 1);
    return 1;
}

// Sets the focus and moves the page only if the item is not among the drawn ones.
OocWord SetFocus(ListPanel* l, std::int32_t f) {
    const std::int32_t last = Last(l), v = l->visible, n = Items(l);
    if (n == 0) {
        // An empty list just remembers the wish; SetPage reads it once there are items.
        l->focus = std::max<std::int32_t>(0, f);
        return 1;
    }
    const std::int32_t old_focus = l->focus;
    void* old_widget = WidgetOf(l, old_focus);
    l->focus = std::min(f, last);
    const std::int32_t first_drawn = l->top + l->draw_offset;
    // Drawn means within the shown items, counted from the first drawn one around the end of the
    // list.
    const bool drawn = Mod(l->focus - first_drawn, n) < l->shown;
    const std::int32_t old_start = l->valid.start, old_count = l->valid.count;
    if (!drawn) {
        l->draw_offset = 0;
        l->shown = static_cast<std::uint16_t>(std::min<std::int32_t>(InUse(l), v));
        const std::int32_t c = std::max<std::int32_t>(l->columns, 1);
        switch (l->mode) {
            case 1: l->top = l->focus; break;
            case 3:
                l->top = RowStart(l, l->focus);
                // With three columns, two rows and last 19, focus 19 would start the page at 18;
                // it is moved to 15 so that both rows are used.
                if (l->top + v - 1 > last) l->top = std::max<std::int32_t>(0, RowStart(l, last) - (l->rows - 1) * c);
                break;
            default:
                l->top = l->focus + v - 1 > last ? std::max<std::int32_t>(0, last - v + 1) : l->focus;
                break;
        }
        // The window stays where it is if it already covers the focus.
        if (l->windowed && !Held(l, l->focus)) PlaceWindow(l, l->top, 0);
    }
    if (l->windowed) old_widget = nullptr;
    FocusMoved(l, old_focus, old_widget);
    Refill(l, old_start, old_count);
    CoreWidget_SetDirty(l, 1);
    return 1;
}

// ---- Items ----

OocWord SetItems(ListPanel* l, const LIST_ITEMS_REC* rec) {
    // Takes a run of entries for the items from rec->first on. The items outside the window are
    // handed back with the released code, the others get a widget.
    if (!rec) return 0;
    // With a template the list calls this itself, and the application has no record to be told
    // about.
    const bool report_done = l->item_template == nullptr;
    const std::int32_t n = Items(l);
    const std::int32_t k = static_cast<std::int32_t>(rec->count);
    const std::int32_t f = rec->first;
    // A non-windowed list whose count follows its widgets (`LastIndex` -1)
    // also takes the item just past its last one, and so grows entry by
    // entry as it is filled.
    const bool grows = !l->windowed && l->last_index == -1;
    // When the list grows, each created item raises the count, so the next index qualifies in
    // turn. Otherwise indexes wrap, and a run may cross the end of the list.
    const auto takes = [&](std::int32_t j) { return grows ? j >= 0 && j <= InUse(l) : Held(l, Mod(j, n)); };
    // The run is refused as a whole if neither its first nor its last item is wanted.
    if (!Usable(l) || k <= 0 || (n == 0 && !grows) || (!takes(f) && !takes(f + k - 1))) {
        if (report_done) Report(l, LIST_CODE_DONE, PM_PS_LIST_SETITEMS, ooc_ptr(rec));
        return 0;
    }
    std::int32_t first_taken = -1, taken = 0;
    for (std::int32_t j = f; j < f + k; ++j) {
        const std::int32_t i = grows ? j : Mod(j, n);
        if (!takes(j)) {
            Report(l, LIST_CODE_RELEASED, Index(i), 0);
            continue;
        }
        ooc_send(l, PM_PS_LIST_CREATEITEM, Index(i), ooc_ptr(rec->items ? rec->items[j - f] : nullptr), 0);
        if (first_taken < 0) first_taken = i;
        ++taken;
        // The focused item may arrive long after the focus was set, so it is highlighted here. The
        // old focus is reported as -1, since no widget lost it.
        if (i == l->focus) {
            if (void* w = WidgetOf(l, i)) {
                Highlight(l, w, 1);
                Report(l, LIST_CODE_FOCUS, Index(-1), Index(l->focus));
            }
        }
    }
    // Replaces the 0xFFFF that SetPage leaves for an empty list with the true count.
    if (grows) l->valid.count = static_cast<std::uint16_t>(InUse(l));
    if (report_done) Report(l, LIST_CODE_DONE, PM_PS_LIST_SETITEMS, ooc_ptr(rec));
    Report(l, LIST_CODE_TAKEN, Index(first_taken), Index(taken));
    l->shown = static_cast<std::uint16_t>(std::min<std::int32_t>(InUse(l), l->visible));
    CoreWidget_SetDirty(l, 1);
    return 1;
}

// Lets the panel append the widget as a child and then files it under item i. An entry of null or
// a negative index creates nothing.
OocWord CreateItem(ListPanel* l, std::int32_t i, const PANEL_CHILD_ENTRY* entry, OocWord creation) {
    if (!entry || !Usable(l) || i < 0) return 0;
    // One entry may serve many items, as the template does, so the fresh id goes into a copy.
    PANEL_CHILD_ENTRY copy = *entry;
    copy.id = static_cast<std::uint16_t>(ooc_send0(l, PANEL_NEXT_CHILD_ID));
    const std::int32_t before = InUse(l);
    const OocWord result = ooc_send(l, PANEL_ADD_CHILD, 0, ooc_ptr(&copy), creation);
    // The count tells whether the panel really added a child; if not, there is nothing to file.
    if (InUse(l) != before + 1) return result;
    const std::int32_t end = before;
    void* w = l->base.children[end];
    if (l->windowed) {
        // The new widget lies in the spare slot behind the ring. In a ring of 9 it is at index 9,
        // moves to slot s, and index 9 gets the marker back, which keeps the count at 9.
        const std::int32_t s = RingSlot(l, i);
        if (s >= end || !GrowSlots(l, s + 1)) {
            // No slot for it: drop the widget again.
            l->base.children[end] = Marker();
            --l->base.count;
            ooc_send0(w, OOC_DELETE);
            return result;
        }
        l->slots[s] = LIST_SLOT{static_cast<std::uint16_t>(i), 0};
        // A widget still in the slot is replaced; deleting it here keeps it from being lost.
        if (!list_slot_empty(l->base.children[s])) ooc_send0(l->base.children[s], OOC_DELETE);
        l->base.children[s] = w;
        l->base.children[end] = Marker();
        --l->base.count;
    } else {
        // The records grow to the capacity of the child array, so that they need not grow for each
        // item.
        if (!GrowSlots(l, std::max<std::int32_t>(l->base.capacity, end + 1))) return result;
        l->slots[end] = LIST_SLOT{static_cast<std::uint16_t>(i), 0};
    }
    return result;
}

// Empties the slot of item i but keeps the slot itself, so the count does not change. An item
// without a widget is passed over silently.
OocWord ReleaseItem(ListPanel* l, std::int32_t i) {
    const std::int32_t s = FindSlot(l, i);
    if (s < 0) return 0;
    // Reported before the record is wiped, because the user word of the item goes with it.
    Report(l, LIST_CODE_RELEASED, Index(i), l->slots[s].user);
    l->slots[s] = LIST_SLOT{LIST_NO_ITEM, 0};
    void* w = l->base.children[s];
    // The marker goes in before the deletion, so nothing that looks through the slots meanwhile
    // finds the dying widget.
    l->base.children[s] = Marker();
    ooc_send0(w, OOC_DELETE);
    CoreWidget_SetDirty(l, 1);
    return 0;
}

// Releases the items f to f + k - 1. A windowed list stops there and keeps its length; otherwise
// the items behind the gap move up and the page and focus are corrected.
OocWord RemoveItems(ListPanel* l, std::int32_t f, std::int32_t k) {
    const std::int32_t n = Items(l), last = Last(l);
    if (n == 0 || f < 0 || k <= 0) return 0;
    // A run past the end is cut: with last 9, f 8 and k 5, k becomes 2.
    if (f + k - 1 > last) k = last - f + 1;
    if (k <= 0) return 0;
    for (std::int32_t j = 0; j < k; ++j) ooc_send1(l, PM_PS_LIST_RELEASEITEM, Index(Mod(f + j, n)));
    if (l->windowed) return 0;
    const std::int32_t held = InUse(l);
    const std::int32_t v = l->visible;
    // Nothing remains, so the list goes back to the empty state whose length follows its widgets.
    if (k >= held) {
        for (std::int32_t s = 0; s < held; ++s) {
            l->base.children[s] = Marker();
            if (s < l->slot_records) l->slots[s] = LIST_SLOT{LIST_NO_ITEM, 0};
        }
        l->base.count = 0;
        l->last_index = -1;
        l->valid.count = 0;
        l->focus = l->top = 0;
        l->draw_offset = 0;
        l->shown = 0;
        return 0;
    }
    // Pack the remaining widgets to the front.
    std::int32_t to = 0;
    for (std::int32_t s = 0; s < held; ++s) {
        void* w = l->base.children[s];
        if (list_slot_empty(w)) continue;
        // The user word moves with its widget, while the index is renumbered: after items 2 and 3
        // of six are removed, 4 and 5 become 2 and 3.
        const OocWord user = s < l->slot_records ? l->slots[s].user : 0;
        l->base.children[to] = w;
        if (to < l->slot_records) l->slots[to] = LIST_SLOT{static_cast<std::uint16_t>(to), user};
        ++to;
    }
    for (std::int32_t s = to; s < held; ++s) {
        l->base.children[s] = Marker();
        if (s < l->slot_records) l->slots[s] = LIST_SLOT{LIST_NO_ITEM, 0};
    }
    l->base.count = static_cast<std::uint8_t>(held - k);
    // A length of -1 follows the widget count by itself and must stay -1.
    if (l->last_index != -1) l->last_index -= k;
    l->valid.count = static_cast<std::uint16_t>(l->valid.count - k);
    l->draw_offset = 0;
    const std::int32_t new_last = Last(l);
    const std::int32_t end = f + k - 1;
    const auto round = [&](std::int32_t t) { return l->mode == 3 ? RowStart(l, t) : t; };
    // A page behind the gap moves up with its items: top 5 becomes 3 when 2 and 3 go. A page that
    // began inside the gap begins at f, or, if nothing follows, at the last item in mode 0 and at
    // 0 otherwise.
    if (end < l->top) {
        l->top = round(l->top - k);
    } else if (l->top >= f) {
        l->top = new_last < f ? (l->mode == 0 ? new_last : 0) : round(f);
    }
    // These modes do not wrap, so a page that would now end past the last item is pulled back to
    // stay full.
    if (l->mode == 0 || l->mode == 3) {
        if (new_last + 1 <= v)
            l->top = 0;
        else if (new_last - l->top + 1 < v)
            l->top = round(new_last - v + 1);
    }
    // The focus follows the same rule as top, except that it is not rounded to a row.
    if (end < l->focus) {
        l->focus -= k;
    } else if (l->focus >= f) {
        l->focus = new_last < f ? (l->mode == 0 ? new_last : 0) : f;
    }
    Highlight(l, WidgetOf(l, l->focus), 1);
    l->shown = static_cast<std::uint16_t>(std::min<std::int32_t>(InUse(l), v));
    CoreWidget_SetDirty(l, 1);
    return 0;
}

// Starts the list over with a new last index, focus f and wished top t. It returns 0 and changes
// nothing if an index is negative, f lies past last, or the list has no usable layout.
OocWord Reset(ListPanel* l, std::int32_t last, std::int32_t f, std::int32_t t) {
    if (last < f || last < 0 || f < 0 || t < 0 || !Usable(l)) return 0;
    const std::int32_t v = l->visible, n = last + 1;
    const std::int32_t c = std::max<std::int32_t>(l->columns, 1);
    std::int32_t top = t;
    if (f < t) {
        if (l->mode == 1 || l->mode == 2) {
            // The page may wrap, so it is moved only if f is really off it. With 20 items, five
            // visible, t 18 and f 1, the distance is 3 and top stays 18.
            if (Mod(f - t, n) > v - 1) top = Mod(f - v + 1, n);
        } else {
            top = std::max<std::int32_t>(f - v + 1, 0);
        }
    } else if (f > t) {
        if (l->mode == 3) {
            if (RowStart(l, f) >= t + v) top = std::max<std::int32_t>(0, RowStart(l, f) - (l->rows - 1) * c);
            if (last / c - top / c < l->rows - 1) top = std::max<std::int32_t>(0, RowStart(l, last) - (l->rows - 1) * c);
        } else if (f - v + 1 > t) {
            top = f - v + 1;
        }
    }
    if (l->mode == 3) top = RowStart(l, top);
    l->draw_offset = 0;
    l->focus = f;
    ReleaseAll(l);
    FreeArrays(l);
    // Set after the release, which still has to count with the old length.
    l->last_index = last;
    l->top = top;
    // Reads focus, top and the new length, so all three are set by now.
    SetCaches(l);
    AllocArrays(l);
    l->shown = static_cast<std::uint16_t>(last < v - 1 ? last + 1 : v);
    l->valid.count = static_cast<std::uint16_t>(l->windowed && last >= v - 1 ? Ring(l) : last + 1);
    l->valid.start = l->valid.offset = 0;
    PlaceWindow(l, top, 0);
    if (l->windowed)
        RequestItems(l, l->valid.start, l->valid.count);
    else
        RequestItems(l, 0, last + 1);
    CoreWidget_SetDirty(l, 1);
    return 1;
}

// Sends an event to an item's widget; one that does not know the event gets
// it as a widget event.
OocWord SendToItem(void* w, std::uint16_t e, OocWord a1, OocWord a2, OocWord a3) {
    if (ooc_send1(w, OOC_FIND_METHOD, e)) return ooc_send(w, e, a1, a2, a3);
    // Only two of the three arguments fit, since the event code takes the first place; a3 is
    // dropped.
    return ooc_send(w, WGT_EVENT, e, a1, a2);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ListPanel* l = L(o);
    ResetMarker();
    // Cleared ahead of the super constructor, so that any lookup of a slot from there finds no
    // array instead of stray memory.
    l->slots = nullptr;
    l->slot_records = 0;
    ooc_send_super(&ListPanel_Class.base, o, id, a1, a2, a3);
    void* layout = l->base.layout;
    // Stay 0 if the layout is missing or cannot tell its rows; Usable then keeps the list from
    // working with a page of no size.
    l->rows = l->columns = l->visible = 0;
    if (!layout || !ooc_send1(layout, OOC_FIND_METHOD, LAYOUT_ROWS)) {
        host::assert_report(
            "_CallClass1((objref)this->Layout, PM_OBJECT_UNDERSTAND, (UI_PARM) PM_PS_LAYOUT_GETNUMBEROFROWS)", __FILE__,
            __LINE__);
    } else {
        l->rows = static_cast<std::uint8_t>(ooc_send0(layout, LAYOUT_ROWS));
        l->columns = static_cast<std::uint8_t>(ooc_send0(layout, LAYOUT_COLUMNS));
        l->visible = static_cast<std::uint8_t>(ooc_send0(layout, LAYOUT_VISIBLE_COUNT));
        if (l->rows == 0) host::assert_report("this->RowCount != 0", __FILE__, __LINE__);
        if (l->columns == 0) host::assert_report("this->ColumnCount != 0", __FILE__, __LINE__);
        if (l->visible == 0) host::assert_report("this->VisibleCount != 0", __FILE__, __LINE__);
    }
    l->windowed = static_cast<std::uint8_t>(CoreWidget_GetAttribute(o, LIST_ATTR_WINDOWED));
    l->highlight = static_cast<std::uint8_t>(CoreWidget_GetAttribute(o, LIST_ATTR_HIGHLIGHT));
    // Larger modes are taken as 3, the last one.
    l->mode = std::min<std::uint32_t>(CoreWidget_GetAttribute(o, LIST_ATTR_SCROLL_MODE), 3);
    l->focus = static_cast<std::int32_t>(CoreWidget_GetWord(o, LIST_ATTR_FOCUS));
    l->last_index = static_cast<std::int32_t>(CoreWidget_GetWord(o, LIST_ATTR_LAST_INDEX));
    l->cache_size = static_cast<std::uint16_t>(CoreWidget_GetAttribute(o, LIST_ATTR_CACHE_SIZE));
    l->variable_height = static_cast<std::uint8_t>(CoreWidget_GetAttribute(o, LIST_ATTR_VARIABLE));
    l->item_template = reinterpret_cast<const PANEL_CHILD_ENTRY*>(CoreWidget_GetWord(o, LIST_ATTR_TEMPLATE));
    l->top = static_cast<std::int32_t>(CoreWidget_GetWord(o, LIST_ATTR_FIRST));
    l->shown = 0;
    l->draw_offset = 0;
    l->relayout_pending = 0;
    l->valid = LIST_VALID{0, 0, 0};

    // The children of the creation record become the first items.
    const std::int32_t made = l->base.count;
    void* kids[PS_MAXPANELCHILDREN];
    // The widgets are set aside because the child array is about to be replaced by one of the
    // list's own size; only the array is freed here.
    for (std::int32_t k = 0; k < made; ++k) kids[k] = l->base.children[k];
    if (l->base.children) os_block_dealloc(l->base.children);
    l->base.children = nullptr;
    l->base.count = 0;
    l->base.capacity = 0;
    // Without a page there is nowhere to put the widgets, so they are deleted.
    if (!Usable(l)) {
        for (std::int32_t k = 0; k < made; ++k) ooc_send0(kids[k], OOC_DELETE);
        l->last_index = -1;
        return ooc_ptr(o);
    }
    SetCaches(l);
    AllocArrays(l);
    SetPage(l);
    for (std::int32_t k = 0; k < made; ++k) {
        if (l->windowed) {
            // The first widgets fill the ring slots of items 0, 1 and so on; those outside the
            // list or the slots are deleted.
            const std::int32_t s = k < Items(l) ? RingSlot(l, k) : -1;
            if (s < 0 || s >= InUse(l)) {
                ooc_send0(kids[k], OOC_DELETE);
                continue;
            }
            l->base.children[s] = kids[k];
            l->slots[s] = LIST_SLOT{static_cast<std::uint16_t>(k), 0};
        } else {
            // AllocArrays left room for one widget, and the array grows by four: capacity 1, 5, 9
            // and so on, with the marker in the free places.
            if (InUse(l) >= l->base.capacity) {
                auto* grown = static_cast<void**>(os_block_alloc((l->base.capacity + 4u) * sizeof(void*)));
                if (!grown) {
                    ooc_send0(kids[k], OOC_DELETE);
                    continue;
                }
                for (std::int32_t s = 0; s < l->base.capacity + 4; ++s)
                    grown[s] = s < InUse(l) ? l->base.children[s] : Marker();
                os_block_dealloc(l->base.children);
                l->base.children = grown;
                l->base.capacity = static_cast<std::uint16_t>(l->base.capacity + 4);
            }
            l->base.children[l->base.count++] = kids[k];
            GrowSlots(l, l->base.capacity);
            l->slots[k] = LIST_SLOT{static_cast<std::uint16_t>(k), 0};
        }
    }
    // The first SetPage ran with no widgets; the length follows them when last_index is -1, so the
    // page is worked out again.
    if (!l->windowed && made > 0) SetPage(l);
    Highlight(l, WidgetOf(l, l->focus), 1);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ListPanel* l = L(o);
    // Children and count are null and 0 when the super finalizer runs, so it meets none of the
    // widgets deleted here.
    ReleaseAll(l);
    FreeArrays(l);
    return ooc_send_super(&ListPanel_Class.base, o, id, a1, a2, a3);
}

OocWord GetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const ListPanel* l = L(o);
    switch (static_cast<std::uint16_t>(a1)) {
        case LIST_ATTR_LAST_INDEX: return Index(l->last_index);
        case LIST_ATTR_FOCUS: return Index(l->focus);
        case LIST_ATTR_TEMPLATE: return ooc_ptr(l->item_template);
        // The first drawn item, which lies behind top when variable heights leave a draw offset.
        case LIST_ATTR_FIRST: return Index(l->top + l->draw_offset);
        case LIST_ATTR_WINDOWED: return l->windowed;
        case LIST_ATTR_HIGHLIGHT: return l->highlight;
        case LIST_ATTR_SCROLL_MODE: return l->mode;
        case LIST_ATTR_CACHE_SIZE: return l->cache_size;
        case LIST_ATTR_VARIABLE: return l->variable_height;
        default: return ooc_send_super(&ListPanel_Class.base, o, id, a1, a2, a3);
    }
}

OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ListPanel* l = L(o);
    const auto value = static_cast<std::int32_t>(a2);
    switch (static_cast<std::uint16_t>(a1)) {
        case LIST_ATTR_LAST_INDEX:
            // The length can be set from outside for a windowed list only; the other kind gets its
            // length from its items or a reset.
            if (!l->windowed || !Usable(l)) return 0;
            // Brings the focus into the new length, so the change ShowItem reports below starts
            // from a valid item.
            if (value < l->focus) l->focus = std::max<std::int32_t>(value, 0);
            ReleaseAll(l);
            FreeArrays(l);
            if (value < 0) {
                l->valid = LIST_VALID{0, 0, 0};
                l->top = 0;
                l->shown = 0;
                l->last_index = -1;
                l->focus = 0;
                AllocArrays(l);
                CoreWidget_SetDirty(o, 1);
                return 1;
            }
            l->last_index = value;
            SetCaches(l);
            AllocArrays(l);
            SetPage(l);
            // The list ends up at its beginning with focus 0; ShowItem also requests the window,
            // which SetPage does not.
            ShowItem(l, 0, 0);
            return 1;
        case LIST_ATTR_FOCUS: return SetFocus(l, std::max<std::int32_t>(value, 0));
        case LIST_ATTR_TEMPLATE: l->item_template = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2); return 1;
        case LIST_ATTR_FIRST: return ShowItem(l, value, value);
        case LIST_ATTR_WINDOWED:
            if (static_cast<std::uint8_t>(a2) == l->windowed || !Usable(l)) return 1;
            // Released and freed under the old setting, because both the item range and the slots
            // depend on the flag.
            ReleaseAll(l);
            FreeArrays(l);
            l->windowed = static_cast<std::uint8_t>(a2);
            SetCaches(l);
            AllocArrays(l);
            SetPage(l);
            ShowItem(l, 0, 0);
            return 1;
        case LIST_ATTR_HIGHLIGHT:
            // Forced, as the stored flag is still the old one and would keep the highlight from
            // being switched on.
            Highlight(l, WidgetOf(l, l->focus), static_cast<std::uint8_t>(a2), true);
            l->highlight = static_cast<std::uint8_t>(a2);
            return 1;
        case LIST_ATTR_SCROLL_MODE:
            if (a2 > 3) return 0;
            l->mode = static_cast<std::uint32_t>(a2);
            // A step of 0 leaves the focus in place and corrects the page if the new mode does not
            // have the focus on it.
            Move(l, 0);
            return 1;
        case LIST_ATTR_CACHE_SIZE: {
            if (!l->windowed || !Usable(l)) return 0;
            l->cache_size = static_cast<std::uint16_t>(a2);
            // The ring changes size with the cache, so the slots are made anew and their items
            // requested again.
            Rebuild(l);
            RequestItems(l, l->valid.start, l->valid.count);
            return 1;
        }
        case LIST_ATTR_VARIABLE: l->variable_height = static_cast<std::uint8_t>(a2); return 1;
        default: return ooc_send_super(&ListPanel_Class.base, o, id, a1, a2, a3);
    }
}

OocWord ReportAttribute(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Asks through the event, so attributes kept by the super class are reported too.
    Report(L(o), LIST_CODE_ATTRIBUTE, a1, ooc_send1(o, WGT_GET_ATTRIBUTE, a1));
    return 0;
}

WIDGET_RECT g_zero_rect;

// The list paints nothing itself and returns an empty rectangle. It is static so that the pointer
// outlives the call.
OocWord DrawContent(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_zero_rect = WIDGET_RECT{0, 0, 0, 0};
    return ooc_ptr(&g_zero_rect);
}

WIDGET_RECT g_layout_result;

// Hands the widgets of the page to the layout object, which arranges them in the area a1. Nothing
// is laid out while the list is hidden or disabled.
OocWord LayoutPage(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    ListPanel* l = L(o);
    if (!l->base.base.shown || !l->base.enabled || !l->base.layout || !a1) return 0;
    const WIDGET_RECT area = *reinterpret_cast<const WIDGET_RECT*>(a1);
    const std::int32_t n = Items(l);
    std::int32_t count = std::min<std::int32_t>(n, l->visible);
    // These modes do not wrap, so a page near the end is shorter: 20 items, top 17 and five
    // visible leave three.
    if ((l->mode == 0 || l->mode == 3) && n - l->top < l->visible) {
        count = std::max<std::int32_t>(n - l->top, 0);
        l->shown = static_cast<std::uint16_t>(count);
    }
    if (count == 0) {
        g_layout_result = WIDGET_RECT{area.x, area.y, 0, 0};
        return ooc_ptr(&g_layout_result);
    }
    auto** page = static_cast<void**>(os_block_alloc(static_cast<std::uint32_t>(count * sizeof(void*))));
    if (!page) return 0;
    // Entries are null for items whose widgets have not arrived yet.
    for (std::int32_t k = 0; k < count; ++k) page[k] = WidgetOf(l, Mod(l->top + k, n));
    LIST_SCROLL scroll{};
    const bool variable = l->variable_height != 0;
    if (variable) {
        scroll.last_index = Last(l);
        scroll.first_offset = l->draw_offset;
        scroll.focused = static_cast<std::uint8_t>(Mod(l->focus - l->top, n));
        scroll.panel_flag = l->variable_height;
        // Passes on a partly drawn range; 0 or the full count asks for the whole page.
        scroll.shown = static_cast<std::uint8_t>(l->shown != 0 && l->shown != count ? l->shown : count);
    }
    const auto* holder = reinterpret_cast<BORDER_LIST* const*>(a3);
    const LAYOUT_ARRANGE_CONTEXT context{holder ? *holder : nullptr, a2, variable ? &scroll : nullptr};
    const LAYOUT_CHILDREN children{page, static_cast<std::uint8_t>(count)};
    const OocWord result = ooc_send(l->base.layout, LAYOUT_ARRANGE, a1, ooc_ptr(&context), ooc_ptr(&children));
    if (variable) {
        // The layout finds out how many items of differing height fit, and writes the range back
        // for VariableMove to use.
        l->shown = scroll.shown;
        l->draw_offset = scroll.first_offset;
        l->relayout_pending = 0;
    }
    os_block_dealloc(page);
    return result;
}

OocWord RunAction(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    ListPanel* l = L(o);
    auto* record = reinterpret_cast<UI_EVENT_REC*>(a1);
    const auto* a = reinterpret_cast<const PANEL_ACTION*>(a2);
    if (!a) return 0;
    switch (a->opcode) {
        case PA_NOTIFY:
        case PA_SELF:
        case PA_NOTHING_0:
        case PA_NOTHING_1:
        case PA_TO_PARENT:
        case PA_TO_ROOT:
        case PA_RECORD_ALL:
        case PA_DELIVER_ALL: return panel_run_action(&l->base, record, a);
        // Sends the event to the focused item; the three opcodes handled here address items, the
        // ones above go to the general panel code.
        case PA_NOTHING_DA: {
            void* w = WidgetOf(l, l->focus);
            return w ? static_cast<std::uint8_t>(SendToItem(w, a->event, a->a1, a->a2, a->a3)) : 0;
        }
        case PA_NOTHING_DB: {
            const auto i = static_cast<std::int32_t>(a->a1);
            // a1 is used up as the item index, so the item gets a2 and a3 as its first two
            // arguments.
            void* w = Held(l, i) ? WidgetOf(l, i) : nullptr;
            return w ? static_cast<std::uint8_t>(SendToItem(w, a->event, a->a2, a->a3, 0)) : 0;
        }
        case PA_NOTHING_DC: {
            std::uint8_t result = 0;
            const std::int32_t n = Items(l);
            // Goes to the shown items from top on; the last one reached gives the result.
            for (std::int32_t k = 0; k < l->shown && n > 0; ++k) {
                if (void* w = WidgetOf(l, Mod(l->top + k, n)))
                    result = static_cast<std::uint8_t>(SendToItem(w, a->event, a->a2, a->a3, 0));
            }
            return result;
        }
        default: return 0;
    }
}

OocWord ListEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ListPanel* l = L(o);
    const auto i1 = static_cast<std::int32_t>(a1);
    switch (id) {
        case PM_PS_LIST_SETITEMS: return SetItems(l, reinterpret_cast<const LIST_ITEMS_REC*>(a1));
        case PM_PS_LIST_CREATEITEM: return CreateItem(l, i1, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2), a3);
        case PM_PS_LIST_REMOVEITEMS: return RemoveItems(l, i1, static_cast<std::int32_t>(a2));
        case PM_PS_LIST_RELEASEITEM: return ReleaseItem(l, i1);
        case PM_PS_LIST_MOVE: return Move(l, i1);
        case PM_PS_LIST_SHOWITEM:
            if (!Usable(l)) return 1;
            return ShowItem(l, i1, static_cast<std::int32_t>(a2));
        case PM_PS_LIST_ITEMEVENT: {
            const auto* e = reinterpret_cast<const LIST_ITEM_EVENT*>(a2);
            const bool held = e && Held(l, i1);
            if (held) {
                if (void* w = WidgetOf(l, i1)) {
                    SendToItem(w, e->event, e->first, e->second, e->third);
                    // Only an item on the page can need a redraw.
                    if (OnPage(l, i1)) ooc_send1(w, WGT_SET_DIRTY, 1);
                }
            }
            // Reported whether or not the item was held, so the sender learns that its record has
            // been dealt with.
            Report(l, LIST_CODE_DONE, PM_PS_LIST_ITEMEVENT, a2);
            return held ? 1 : 0;
        }
        case PM_PS_LIST_SETITEMDATA: {
            if (!Held(l, i1)) return 0;
            std::int32_t s = FindSlot(l, i1);
            // The widget may still be on its way; the data then goes to the slot the ring gives
            // the item.
            if (s < 0) s = RingSlot(l, i1);
            if (s < 0 || s >= l->slot_records) return 0;
            l->slots[s] = LIST_SLOT{static_cast<std::uint16_t>(i1), a2};
            return 1;
        }
        case PM_PS_LIST_GETITEMDATA: {
            const std::int32_t s = FindSlot(l, i1);
            const OocWord user = s >= 0 ? l->slots[s].user : 0;
            Report(l, LIST_CODE_DATA, a1, user);
            return user;
        }
        case PM_PS_LIST_CLEARITEMDATA: {
            const std::int32_t s = FindSlot(l, i1);
            if (s < 0) return 0;
            l->slots[s] = LIST_SLOT{LIST_NO_ITEM, 0};
            return 1;
        }
        case PM_PS_LIST_RESET:
            return Reset(l, i1, static_cast<std::int32_t>(a2), static_cast<std::int32_t>(a3));
        case PM_PS_LIST_NOTIFY:
            // Passes the code on to the parent panel with the list's id in front, so the parent
            // can tell which child speaks.
            panel_post(l->base.base.core.parent, static_cast<std::uint16_t>(a1), l->base.base.core.id, a2, a3, 0);
            return 0;
        case PM_PS_LIST_STEP: return Move(l, StepOf(l, static_cast<std::uint32_t>(a1), static_cast<std::int32_t>(a2)));
        case PM_PS_LIST_REPORTROWS:
            if (Items(l) == 0) return 0;
            // Counts a partly filled row as one: last 7 with three columns gives 7 / 3 + 1 = 3
            // rows.
            Report(l, LIST_CODE_ROWS, Index(Last(l) / std::max<std::int32_t>(l->columns, 1) + 1), 0);
            return 1;
        default: return 0;
    }
}

const AttrWord kDefaults[] = {
    14,
    attr_long(LIST_ATTR_LAST_INDEX), static_cast<AttrWord>(-1),
    attr_long(LIST_ATTR_FOCUS), 0,
    attr_long(LIST_ATTR_TEMPLATE), 0,
    attr_long(LIST_ATTR_FIRST), 0,
    attr_short(LIST_ATTR_WINDOWED, 1),
    attr_short(LIST_ATTR_HIGHLIGHT, 1),
    attr_short(LIST_ATTR_SCROLL_MODE, 0),
    attr_short(LIST_ATTR_CACHE_SIZE, 0),
    attr_short(LIST_ATTR_VARIABLE, 0),
};
// The leading 14 counts all words, itself included: four long attributes of two words, five short
// ones of one, and the count. It must change with the table.
static_assert(std::size(kDefaults) == 14);

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {WGT_GET_ATTRIBUTE, GetAttribute},
    {WGT_SET_ATTRIBUTE, SetAttribute},
    {WGT_REPORT_ATTRIBUTE, ReportAttribute},
    {WGT_DRAW, DrawContent},
    {WGT_MEASURE, LayoutPage},
    {PANEL_RUN_ACTION, RunAction},
    {PM_PS_LIST_SETITEMS, ListEvent},
    {PM_PS_LIST_CREATEITEM, ListEvent},
    {PM_PS_LIST_REMOVEITEMS, ListEvent},
    {PM_PS_LIST_RELEASEITEM, ListEvent},
    {PM_PS_LIST_MOVE, ListEvent},
    {PM_PS_LIST_SHOWITEM, ListEvent},
    {PM_PS_LIST_ITEMEVENT, ListEvent},
    {PM_PS_LIST_SETITEMDATA, ListEvent},
    {PM_PS_LIST_GETITEMDATA, ListEvent},
    {PM_PS_LIST_CLEARITEMDATA, ListEvent},
    {PM_PS_LIST_RESET, ListEvent},
    {PM_PS_LIST_NOTIFY, ListEvent},
    {PM_PS_LIST_STEP, ListEvent},
    {PM_PS_LIST_REPORTROWS, ListEvent},
    {0, nullptr},
};

}  // namespace

const OocClass ListDummy_Class = {&ListDummy_Class, nullptr, kDummyEvents, 0, sizeof(ListDummy), "Dummy Class"};

// Null and the marker both mean no widget. Code that is about to send to or delete a slot's
// content asks here first.
bool list_slot_empty(const void* entry) { return entry == nullptr || entry == &g_marker; }

// The 22 counts the entries of kEvents without the closing one and has to grow with the table.
const WidgetClass ListPanel_Class = {
    {&ListPanel_Class.base, &Panel_Class.base, kEvents, 22, sizeof(ListPanel), "ListPanel"},
    kDefaults, DrawContent, WGT_CLASS_PANEL, 4, DrawableWidget_styles};
