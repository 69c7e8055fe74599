// IteratorClass: walking a logical memory by location or along an order
// list, and the key search that halves a sorted list down to the window of
// entries matching a key.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "pb_memif.h"
#include "pb_managers.h"
#include "pb_order.h"

namespace {


// The lists' search events move the iterator's window fields as a PbOlWindow.
static_assert(offsetof(PbIterator, range_probe) == offsetof(PbIterator, range_low) + offsetof(PbOlWindow, probe) &&
              offsetof(PbIterator, range_high) == offsetof(PbIterator, range_low) + offsetof(PbOlWindow, high));

PbIterator* Self(void* obj) { return static_cast<PbIterator*>(obj); }

OocWord Send(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_send(obj, id, a1, a2, a3);
}

// Needs a selected list; the callers run SelectOrder first.
std::uint16_t Count(const PbIterator* it) { return static_cast<std::uint16_t>(Send(it->list, PB_OL_COUNT)); }

// The list's key length in characters, at most what the search key holds.
unsigned KeyLength(const PbIterator* it) {
    // Reads the width directly from the list's fields. The limit of 13 leaves room for the
    // terminating 0 in the 14-character search key.
    const auto* fields = static_cast<const OrderList*>(it->list);
    return std::min<unsigned>(fields->key_width, PB_ITER_KEY_CHARS - 1);
}

bool ByLocation(const PbIterator* it) { return it->order_kind == PB_ORDER_LOCATION; }

// ---- Selecting an order ----

OocWord SelectOrder(PbIterator* it, std::uint8_t kind) {
    if (!it->memory) return 3;
    // Reselecting the current list changes nothing and, in particular, keeps the search key. The
    // walking functions rely on this when they call SelectOrder before each access.
    if (it->list && Send(it->list, PB_OL_GET_ID) == kind) return 0;
    // Lets a memory without an order-list manager be walked by location, as a new iterator already
    // stands in that order.
    if (!it->list && kind == PB_ORDER_LOCATION && it->order_kind == PB_ORDER_LOCATION) return 0;
    void* manager = reinterpret_cast<void*>(Send(it->memory, PB_MEM_GET_ORDER_LIST_MGR));
    if (!manager) return 3;
    // The manager writes to a local copy, so a refusal leaves the iterator's list, kind and key as
    // they were.
    void* list = it->list;
    if (const OocWord r = Send(manager, PB_OLM_SELECT, kind, ooc_ptr(&list)); r != 0) return r;
    if (kind != PB_ORDER_LOCATION && !list) return 4;  // a list order needs its list
    it->order_kind = kind;
    // The key was built for the previous order and its key length, so it must not survive a change
    // of list.
    std::fill(std::begin(it->key), std::end(it->key), 0);
    if (kind == PB_ORDER_LOCATION) {
        it->list = nullptr;
        it->entry_reader = nullptr;
        it->keyed = 0;
    } else {
        it->list = list;
        // Looked up once per selection, so that reading an entry becomes a direct call. It belongs
        // to this list and has to be replaced whenever the list is.
        it->entry_reader = ooc_method_find(list, PB_OL_READ);
        it->keyed = Send(list, PB_OL_HAS_KEYS) ? 1 : 0;
    }
    return 0;
}

// ---- Locations ----

bool Valid(const PbIterator* it, std::uint16_t location) {
    const PbLogicalMemory* m = it->memory;
    if (m->location_mgr) return Send(m->location_mgr, PB_ELM_IS_VALID, location) != 0;
    return location >= 1 && location <= m->capacity;
}

bool Used(const PbIterator* it, std::uint16_t location) {
    const PbLogicalMemory* m = it->memory;
    if (m->location_mgr) return Send(m->location_mgr, PB_ELM_IS_FREE, location) == 0;
    // Without a manager this is true for any number, even one above the used count; callers must
    // check the range themselves.
    return true;
}

// Reads entry `index` through the cached reader into `entry`; on success the
// location and field id follow the entry.
bool ReadEntryInto(PbIterator* it, std::uint16_t index, PbOlEntryBuffer* entry) {
    // Location order has no reader and ends here with the entry untouched. Otherwise the entry is
    // cleared before the call, and a nonzero answer from the reader means failure.
    if (!it->entry_reader || !it->list) return false;
    *entry = PbOlEntryBuffer{};
    if (it->entry_reader(it->list, PB_OL_READ, index, ooc_ptr(entry), 0) != 0) return false;
    return true;
}

// Leaves it->index alone; setting it is the caller's part, before or after the read.
bool ReadEntry(PbIterator* it, std::uint16_t index) {
    PbOlEntryBuffer entry;
    if (!ReadEntryInto(it, index, &entry)) return false;
    it->location = entry.location;
    it->field_id = entry.subfield;
    return true;
}

OocWord SetPosition(PbIterator* it, std::uint16_t location, std::uint16_t index) {
    // Stored even when it turns out invalid; in that case the index is dropped, so no stale list
    // position stays beside it.
    it->location = location;
    if (!it->memory) return 2;
    if (!Valid(it, location) && location != PB_ITER_NO_LOCATION && location != PB_ITER_NEW_LOCATION) {
        it->index = PB_ITER_NO_INDEX;
        return 2;
    }
    // A given index is taken unchecked. Passing PB_ITER_NO_LOCATION together with an index
    // prepares a key search that continues from that index, see SetUpWindow.
    if (it->list)
        it->index = index != 0 ? index : static_cast<std::uint16_t>(Send(it->list, PB_OL_FIND_LOCATION, location));
    return 0;
}

OocWord FirstOrLast(PbIterator* it, bool last) {
    // Cleared first, so a failed call leaves the iterator without a location.
    it->location = PB_ITER_NO_LOCATION;
    if (!it->memory) return 0;
    const PbLogicalMemory* m = it->memory;
    if (ByLocation(it)) {
        if (m->location_mgr) {
            for (unsigned i = 1; i <= m->capacity; ++i) {
                // Scans from the wanted end: with capacity 10, the search for the last one visits
                // 10, 9 and so on down to 1. The unsigned counter can pass a capacity of 65535
                // without wrapping.
                const auto p = static_cast<std::uint16_t>(last ? m->capacity + 1 - i : i);
                if (Used(it, p)) {
                    it->location = p;
                    return 1;
                }
            }
            return 0;
        }
        if (m->used == 0) return 0;
        it->location = last ? m->used : 1;
        return 1;
    }
    if (SelectOrder(it, it->order_kind) != 0) return 0;
    const std::uint16_t n = Count(it);
    if (n == 0) return 0;
    it->index = last ? n : 1;
    return ReadEntry(it, it->index) ? 1 : 0;
}

OocWord Move(PbIterator* it, bool forward, bool wrap) {
    if (!it->memory) return 0;
    const PbLogicalMemory* m = it->memory;
    const std::uint16_t start = it->location;
    // The current location must still be used, also when walking a list. Once its record has been
    // erased, a step from it fails and the caller has to position again.
    if (start == 0 || start > m->capacity || (m->location_mgr && !Used(it, start))) return 0;
    if (ByLocation(it)) {
        if (m->location_mgr) {
            // An int, so that 0 and capacity + 1 can be reached and tested.
            int p = start;
            for (;;) {
                p += forward ? 1 : -1;
                if (p > m->capacity || p < 1) {
                    if (!wrap) return 0;
                    p = forward ? 1 : m->capacity;
                    it->wrapped = 1;
                }
                // Back at the start means no other location is used. With capacity 5 and only
                // location 3 in use, a wrapping forward step tries 4, 5, 1, 2 and then gives up at
                // 3. Without this test the start would be reported as a move.
                if (p == start) return 0;
                if (Used(it, static_cast<std::uint16_t>(p))) {
                    it->location = static_cast<std::uint16_t>(p);
                    return 1;
                }
            }
        }
        // Used locations are always 1..used count.
        if (forward) {
            // With wrap and five used locations, forward from 5 leads to 1 and backward from 1
            // leads to 5. A backward step from a location left far beyond a shrunken count, say 9,
            // lands on 5.
            it->location = static_cast<std::uint16_t>(start + 1);
            if (it->location > m->used && wrap) it->location = 1;
        } else {
            it->location = static_cast<std::uint16_t>(start - 1);
            if ((it->location == 0 && wrap) || it->location > m->used) it->location = m->used;
        }
        return 1;
    }
    if (SelectOrder(it, it->order_kind) != 0) return 0;
    const std::uint16_t n = Count(it);
    // Wrapping happens only directly past an end: in a list of 4, forward from 4 becomes 1 and
    // backward from 1 becomes 4. Without wrap the position is not compared with n, so the end of
    // the list shows as an entry the reader refuses.
    int p = forward ? it->index + 1 : it->index - 1;
    if (wrap && forward && p == n + 1) {
        p = 1;
        it->wrapped = 1;
    } else if (wrap && !forward && p == 0) {
        p = n;
        it->wrapped = 1;
    }
    if (p < 1 || p > 0xFFFF || !ReadEntry(it, static_cast<std::uint16_t>(p))) return 0;
    // Set only after the read succeeded, so a failed step keeps the old index and location.
    it->index = static_cast<std::uint16_t>(p);
    return 1;
}

OocWord CheckStart(PbIterator* it) {
    const std::uint16_t position = ByLocation(it) ? it->location : it->index;
    // The first call records the position and answers 1; later calls answer 0 when the walk is
    // there again. Zero can serve as "not recorded" because locations and indexes count from 1.
    if (it->start_mark != 0) return position != it->start_mark ? 1 : 0;
    it->start_mark = position;
    return 1;
}

// ---- Key search ----

bool Forward(std::uint8_t mode) {
    // Modes PB_WALK_FORWARD and PB_WALK_BACKWARD belong to neither direction test; they run
    // through FirstOrLast and Move with a fixed direction instead.
    return mode == PB_WALK_ONE || mode == PB_WALK_NEXT_WRAP || mode == PB_WALK_SEARCH_FORWARD;
}
bool Backward(std::uint8_t mode) { return mode == PB_WALK_PREV_WRAP || mode == PB_WALK_SEARCH_BACKWARD; }

// K against the key of entry `index`, cut at the list's key length.
OocWord CompareEntry(PbIterator* it, const ucs2_char* key, std::uint16_t index) {
    PbOlEntryBuffer entry;
    // An unreadable entry is compared as an empty key, so the search still gets an answer for it.
    if (!ReadEntryInto(it, index, &entry)) entry = PbOlEntryBuffer{};
    // Cuts the entry to the length at which the search key was cut, so that equal beginnings can
    // compare as equal. The second limit keeps the write inside the entry's key.
    entry.key[std::min<unsigned>(KeyLength(it), PB_OL_KEY_MAX)] = 0;
    const auto kind = static_cast<std::uint8_t>(Send(it->list, PB_OL_GET_ID));
    if (!it->memory->compare_mgr) return 5;
    return Send(it->memory->compare_mgr, PB_CMP_COMPARE, ooc_ptr(key), ooc_ptr(entry.key), kind);
}

// Sets up the search window; true when it holds entries.
bool SetUpWindow(PbIterator* it, const ucs2_char* key) {
    if (SelectOrder(it, it->order_kind) != 0 || !it->list) return false;
    const std::uint16_t n = Count(it);
    if (n == 0) return false;
    if (it->keyed && key) {
        void* manager = it->memory->compare_mgr;
        std::uint8_t strict = 0;
        // Strict comparison is off during the search, and the manager's earlier setting is noted
        // so it can be put back below.
        Send(manager, PB_CMP_STRICT_OFF, ooc_ptr(&strict));
        // Halves down to the first entry the key does not lie after. Entries up to low sort before
        // the key and those from high on do not; 0 and n + 1 are imaginary ends that are never
        // read. With n = 7 and the first such entry at 6, mid takes 4, 6 and 5, leaving low 5 and
        // high 6.
        unsigned low = 0, high = n + 1u;
        while (high - low > 1) {
            const unsigned mid = (low + high) / 2;
            if (CompareEntry(it, key, static_cast<std::uint16_t>(mid)) > 3) low = mid;
            else high = mid;
        }
        if (high < n) {
            low = high;
            // Extends the window over the entries that follow until the key lies before one. If
            // that is true of the first already, the window stays at this single entry.
            for (unsigned p = high; p <= n; ++p) {
                if (CompareEntry(it, key, static_cast<std::uint16_t>(p)) == 0) break;
                high = p;
            }
        } else {
            // Either the last entry is the only candidate or all entries sort before the key; in
            // both cases the window is the last entry alone.
            low = high = n;
        }
        if (strict) Send(manager, PB_CMP_STRICT_ON, 0);
        it->range_low = static_cast<std::uint16_t>(low);
        it->range_high = static_cast<std::uint16_t>(high);
        // Probing begins at the end from which the walk direction proceeds.
        it->range_probe = static_cast<std::uint16_t>(Backward(it->mode) ? high : low);
    } else {
        // Without keys the whole list is the window, with no probe chosen yet.
        it->range_low = 1;
        it->range_probe = 0;
        it->range_high = n;
    }
    // A known index narrows the window to the part still ahead: for window 3 to 9 and index 5,
    // forward keeps 5 to 9 and backward 3 to 5. An index outside the window puts low behind the
    // last entry, which makes the result false.
    const std::uint16_t i = it->index;
    if (i != 0 && i != PB_ITER_NO_INDEX) {
        if (i < it->range_low || i > it->range_high) {
            it->range_low = static_cast<std::uint16_t>(n + 1u);
        } else if (Forward(it->mode)) {
            it->range_low = it->range_probe = i;
            it->keyed = 1;
        } else if (Backward(it->mode)) {
            it->range_high = it->range_probe = i;
            it->keyed = 1;
        }
    }
    return it->range_low <= n;
}

OocWord WindowStep(PbIterator* it, bool first, std::uint8_t outcome) {
    if (SelectOrder(it, it->order_kind) != 0 || !it->list) return 2;
    // The list works on range_low, range_probe and range_high as one PbOlWindow through the
    // address of the first, so their order in the iterator must not change.
    const OocWord r = first ? Send(it->list, PB_OL_SEARCH_START, ooc_ptr(&it->index), it->keyed, ooc_ptr(&it->range_low))
                            : Send(it->list, PB_OL_SEARCH_STEP, outcome, ooc_ptr(&it->index), ooc_ptr(&it->range_low));
    // From answer 1 on, location and field id are loaded from the entry at the new index, and a
    // failed read turns into 2. On answer 0 they keep their values.
    if (r >= 1 && !ReadEntry(it, it->index)) return 2;
    return r;
}

OocWord Start(PbIterator* it, const ucs2_char* key) {
    if (!key) key = it->key;
    // Worked out afresh for each walk, because SetUpWindow may have set the flag in the previous
    // one.
    if (it->list)
        it->keyed = (Send(it->list, PB_OL_HAS_KEYS) && it->memory && it->memory->compare_mgr && key) ? 1 : 0;
    it->start_mark = 0;
    it->saved = 0;
    switch (it->mode) {
    // These two modes choose their own starting point and ignore the location and key set before.
    case PB_WALK_FORWARD: return FirstOrLast(it, false) ? 0 : 2;
    case PB_WALK_BACKWARD: return FirstOrLast(it, true) ? 0 : 2;
    case PB_WALK_ONE: case PB_WALK_NEXT_WRAP: case PB_WALK_PREV_WRAP: case PB_WALK_SEARCH_FORWARD:
    case PB_WALK_SEARCH_BACKWARD: break;
    default: return 2;
    }
    if (it->location == PB_ITER_NEW_LOCATION || !it->memory) return 2;
    // A list order without a location means searching by key; any other combination walks from the
    // current location.
    it->key_search = (it->location == PB_ITER_NO_LOCATION && !ByLocation(it)) ? 1 : 0;
    if (it->key_search) return SetUpWindow(it, key) ? WindowStep(it, true, 0) : 2;
    bool positioned = false;
    if (it->mode == PB_WALK_ONE) {
        positioned = Valid(it, it->location) && Used(it, it->location);
        if (positioned && it->list)
            it->index = static_cast<std::uint16_t>(Send(it->list, PB_OL_FIND_LOCATION, it->location));
    } else {
        // The walk starts on the neighbour, so the current position comes last. From location 3 of
        // five used ones it visits 4, 5, 1, 2, 3, and the step back to 4 ends it, as CheckStart
        // below has marked 4.
        positioned = Move(it, Forward(it->mode), true) != 0;
    }
    CheckStart(it);
    return positioned ? 0 : 2;
}

OocWord Step(PbIterator* it, std::uint8_t outcome) {
    switch (it->mode) {
    // The outcome matters only to a key search; without one there is a single location to visit,
    // so the walk is over.
    case PB_WALK_ONE: return it->key_search ? WindowStep(it, false, outcome) : 3;
    case PB_WALK_FORWARD: return Move(it, true, false) ? 0 : 2;
    case PB_WALK_BACKWARD: return Move(it, false, false) ? 0 : 2;
    case PB_WALK_NEXT_WRAP: case PB_WALK_SEARCH_FORWARD: case PB_WALK_PREV_WRAP: case PB_WALK_SEARCH_BACKWARD:
        if (it->key_search) return WindowStep(it, false, outcome);
        // Move has to come first, since CheckStart judges the new position.
        return (Move(it, Forward(it->mode), true) && CheckStart(it)) ? 0 : 2;
    default: return 2;
    }
}

OocWord SetKey(PbIterator* it, Record* record) {
    if (!it->list || !it->memory) return 0;
    // The length is handed over in bytes, at most 13 characters' worth, and the memory clears just
    // that many. The terminator behind them is therefore written here, also when no key was found.
    const unsigned length = KeyLength(it);
    PbSortKeySelector selector{it->order_kind, it->field_id};
    PbSortKeyBuffer buffer{it->key, static_cast<std::uint8_t>(length * sizeof(ucs2_char))};
    const OocWord r = Send(it->memory, PB_MEM_GET_SORT_KEY, ooc_ptr(record), ooc_ptr(&selector), ooc_ptr(&buffer));
    it->key[length] = 0;
    return r;
}

// ---- Event handlers ----

OocWord Iter_Construct(void* obj, std::uint16_t, OocWord, OocWord memory, OocWord kind) {
    PbIterator* it = Self(obj);
    // The reset wipes the whole object including its class pointer, which the event sent at the
    // end still needs.
    const OocClass* cls = it->cls;
    *it = PbIterator{};
    it->cls = cls;
    it->memory = reinterpret_cast<PbLogicalMemory*>(memory);
    it->location = PB_ITER_NO_LOCATION;
    it->index = PB_ITER_NO_INDEX;
    it->order_kind = PB_ORDER_LOCATION;
    it->mode = PB_WALK_ONE;
    // Sent last because selecting an order needs the memory and the initial location order in
    // place. If it is refused, the iterator stays in location order.
    return Send(it, PB_ITER_SET_ORDER, static_cast<std::uint8_t>(kind));
}

OocWord Iter_SetOrder(void* obj, std::uint16_t, OocWord kind, OocWord, OocWord) {
    // Search progress is dropped even if the new order is then refused.
    Self(obj)->walk_step = 0;
    return SelectOrder(Self(obj), static_cast<std::uint8_t>(kind));
}

OocWord Iter_SetMode(void* obj, std::uint16_t, OocWord mode, OocWord, OocWord) {
    Self(obj)->mode = static_cast<std::uint8_t>(mode);
    Self(obj)->walk_step = 0;
    return 0;
}

OocWord Iter_SetPosition(void* obj, std::uint16_t, OocWord location, OocWord index, OocWord) {
    return SetPosition(Self(obj), static_cast<std::uint16_t>(location), static_cast<std::uint16_t>(index));
}

OocWord Iter_First(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return FirstOrLast(Self(obj), false); }
OocWord Iter_Last(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return FirstOrLast(Self(obj), true); }

OocWord Iter_Next(void* obj, std::uint16_t, OocWord wrap, OocWord, OocWord) {
    return Move(Self(obj), true, static_cast<std::uint8_t>(wrap) != 0);
}

OocWord Iter_Prev(void* obj, std::uint16_t, OocWord wrap, OocWord, OocWord) {
    return Move(Self(obj), false, static_cast<std::uint8_t>(wrap) != 0);
}

OocWord Iter_Start(void* obj, std::uint16_t, OocWord key, OocWord, OocWord) {
    return Start(Self(obj), reinterpret_cast<const ucs2_char*>(key));
}

OocWord Iter_Step(void* obj, std::uint16_t, OocWord outcome, OocWord, OocWord) {
    return Step(Self(obj), static_cast<std::uint8_t>(outcome));
}

OocWord Iter_SetFilter(void* obj, std::uint16_t, OocWord step, OocWord byte, OocWord) {
    PbIterator* it = Self(obj);
    const std::uint8_t old = it->walk_step;
    it->walk_step = static_cast<std::uint8_t>(step);
    it->walk_byte = static_cast<std::uint8_t>(byte);
    return old;
}

OocWord Iter_GetFilter(void* obj, std::uint16_t, OocWord byte, OocWord, OocWord) {
    PbIterator* it = Self(obj);
    if (byte) *reinterpret_cast<std::uint8_t*>(byte) = it->walk_byte;
    return it->walk_step;
}

OocWord Iter_SetKey(void* obj, std::uint16_t, OocWord record, OocWord, OocWord) {
    return SetKey(Self(obj), reinterpret_cast<Record*>(record));
}

OocWord Iter_Save(void* obj, std::uint16_t, OocWord result, OocWord, OocWord) {
    PbIterator* it = Self(obj);
    // Only an exact match is remembered, and a later one replaces it.
    if (static_cast<std::uint8_t>(result) == 2) {
        it->saved_location = it->location;
        it->saved_index = it->index;
        it->saved_field_id = it->field_id;
        it->saved = 1;
    }
    return 0;
}

OocWord Iter_Restore(void* obj, std::uint16_t, OocWord result, OocWord, OocWord) {
    PbIterator* it = Self(obj);
    auto* r = reinterpret_cast<std::uint8_t*>(result);
    // If the walk ended on something other than an exact match, the remembered one becomes current
    // and the caller's result is set to equal. The search window is not restored, and the saved
    // position stays available until the next Start.
    if (r && *r != 2 && it->saved) {
        it->location = it->saved_location;
        it->index = it->saved_index;
        it->field_id = it->saved_field_id;
        *r = 2;
    }
    return 0;
}

OocWord Iter_CheckStart(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return CheckStart(Self(obj)); }

const OocEvent kIteratorEvents[] = {
    {OOC_CONSTRUCT, Iter_Construct},
    {PB_ITER_SET_ORDER, Iter_SetOrder},
    {PB_ITER_SET_MODE, Iter_SetMode},
    {PB_ITER_SET_POSITION, Iter_SetPosition},
    {PB_ITER_FIRST, Iter_First},
    {PB_ITER_LAST, Iter_Last},
    {PB_ITER_NEXT, Iter_Next},
    {PB_ITER_PREV, Iter_Prev},
    {PB_ITER_START, Iter_Start},
    {PB_ITER_STEP, Iter_Step},
    {PB_ITER_SET_FILTER, Iter_SetFilter},
    {PB_ITER_GET_FILTER, Iter_GetFilter},
    {PB_ITER_SET_KEY, Iter_SetKey},
    {PB_ITER_SAVE, Iter_Save},
    {PB_ITER_RESTORE, Iter_Restore},
    {PB_ITER_CHECK_START, Iter_CheckStart},
    {0, nullptr},
};

}  // namespace

// The 16 matches the entries of kIteratorEvents without the terminating pair.
const OocClass IteratorClass = {&IteratorClass, &Object_Class, kIteratorEvents, 16, sizeof(PbIterator),
                                "IteratorClass"};

// The iterator keeps the plain memory pointer, so the memory has to outlive it.
PbIterator* pb_iterator_new(PbLogicalMemory* memory, std::uint8_t order_kind) {
    return static_cast<PbIterator*>(ooc_new(&IteratorClass, nullptr, ooc_ptr(memory), order_kind));
}

void pb_iterator_delete(PbIterator* iterator) {
    if (iterator) ooc_send0(iterator, OOC_DELETE);
}
