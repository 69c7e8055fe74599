#include "pb_order.h"

#include <algorithm>
#include <cstring>

#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_record.h"

namespace {

OrderList* Self(void* obj) { return static_cast<OrderList*>(obj); }

std::uint16_t Arg16(OocWord w) { return static_cast<std::uint16_t>(w); }

bool IsNameKind(std::uint8_t kind) {
    return kind == PB_ORDER_NAME || kind == PB_ORDER_NAME_CN_PINYIN || kind == PB_ORDER_NAME_CN_STROKES;
}

bool HasKeys(void* obj) { return ooc_send0(obj, PB_OL_HAS_KEYS) != 0; }

// ---- OrderList_Class ----

OocWord Ol_Init(void* obj, std::uint16_t, OocWord kind, OocWord entries, OocWord capacity) {
    OrderList* l = Self(obj);
    l->kind = static_cast<std::uint8_t>(kind);
    l->entries = reinterpret_cast<std::uint16_t*>(entries);
    l->capacity = Arg16(capacity);
    l->count = 0;
    l->sort_state = PB_OL_UNSORTED;
    return 0;
}

OocWord Ol_Clear(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Self(obj)->count = 0;
    Self(obj)->sort_state = PB_OL_UNSORTED;
    return 0;
}

std::uint16_t Middle(std::uint16_t low, std::uint16_t high) {
    return static_cast<std::uint16_t>((static_cast<unsigned>(low) + high + 1) / 2);
}

OocWord Ol_SearchStart(void* obj, std::uint16_t, OocWord index, OocWord keyed, OocWord window) {
    OrderList* l = Self(obj);
    auto* io = reinterpret_cast<std::uint16_t*>(index);
    auto* w = reinterpret_cast<PbOlWindow*>(window);
    if (l->count == 0 || !w) return 2;
    const std::uint16_t c = io ? *io : 0;
    if (keyed == 0) *w = {1, c, l->count};
    if (c >= 1 && c <= l->count) return 1;
    const std::uint16_t probe = Middle(w->low, w->high);
    if (keyed == 0) w->probe = probe;
    if (io) *io = w->probe;
    return 1;
}

OocWord Ol_SearchStep(void* obj, std::uint16_t, OocWord direction, OocWord index, OocWord window) {
    OrderList* l = Self(obj);
    auto* w = reinterpret_cast<PbOlWindow*>(window);
    if (l->count == 0 || !w || w->probe > l->count || w->low > l->count || w->high < 1 || w->high > l->count)
        return 2;
    const bool wide = w->high > w->low + 1;
    if (direction != 0)
        w->low = wide ? w->probe : w->high;
    else
        w->high = wide ? w->probe : w->low;
    const std::uint16_t n = Middle(w->low, w->high);
    if (n == w->probe && w->low == w->high) return 3;
    w->probe = n;
    if (auto* out = reinterpret_cast<std::uint16_t*>(index)) *out = n;
    return 1;
}

OocWord Ol_Count(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Self(obj)->count; }

OocWord Ol_GetId(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Self(obj)->kind; }

OocWord Ol_Insert(void* obj, std::uint16_t, OocWord entry, OocWord index, OocWord) {
    OrderList* l = Self(obj);
    if (l->count >= l->capacity) return 1;
    auto* io = reinterpret_cast<std::uint16_t*>(index);
    if (!io || !entry) return 2;
    if (*io > l->count + 1 && *io != PB_OL_APPEND) return 2;
    const std::uint16_t place = (*io == 0 || *io == PB_OL_APPEND) ? static_cast<std::uint16_t>(l->count + 1) : *io;
    ++l->count;
    if (place < l->count)
        std::memmove(l->entries + place, l->entries + place - 1, (l->count - place) * sizeof(std::uint16_t));
    std::memcpy(l->entries + place - 1, reinterpret_cast<const void*>(entry), sizeof(std::uint16_t));
    *io = place;
    return 0;
}

OocWord Ol_Delete(void* obj, std::uint16_t, OocWord index, OocWord, OocWord) {
    OrderList* l = Self(obj);
    const std::uint16_t i = Arg16(index);
    if (i == 0 || i > l->count) return 2;
    std::memmove(l->entries + i - 1, l->entries + i, (l->count - i) * sizeof(std::uint16_t));
    --l->count;
    return 0;
}

OocWord Ol_Read(void* obj, std::uint16_t, OocWord index, OocWord out, OocWord) {
    OrderList* l = Self(obj);
    const std::uint16_t i = Arg16(index);
    if (i == 0 || i > l->count) return 2;
    if (!out) return 3;
    std::memcpy(reinterpret_cast<void*>(out), l->entries + i - 1, sizeof(std::uint16_t));
    return 0;
}

OocWord Ol_Store(void* obj, std::uint16_t, OocWord phys, OocWord memory, OocWord start);
OocWord Ol_Load(void* obj, std::uint16_t, OocWord phys, OocWord memory, OocWord start);

OocWord Ol_Nop(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Position-indexed key table: one key of key-width units per entry index.
ucs2_char* KeySlot(OrderList* l, std::uint16_t index) {
    return static_cast<ucs2_char*>(l->keys) + static_cast<std::size_t>(index - 1) * l->key_width;
}

void CopyKeyIn(ucs2_char* slot, std::uint8_t width, const ucs2_char* key) {
    std::uint8_t n = 0;
    for (; key && n < width && key[n]; ++n) slot[n] = key[n];
    for (; n < width; ++n) slot[n] = 0;
}

void CopyKeyOut(ucs2_char* out, const ucs2_char* slot, std::uint8_t width) {
    const std::uint8_t limit = std::min(width, PB_OL_KEY_MAX);
    std::uint8_t n = 0;
    for (; n < limit && slot[n]; ++n) out[n] = slot[n];
    out[n] = 0;
}

OocWord Ol_KeyInsert(void* obj, std::uint16_t, OocWord, OocWord index, OocWord key) {
    OrderList* l = Self(obj);
    const auto* io = reinterpret_cast<const std::uint16_t*>(index);
    if (!l->keys || l->key_width == 0 || !io || *io == 0 || *io > l->count) return 0;
    const std::uint16_t i = *io;
    const std::size_t w = l->key_width;
    std::memmove(KeySlot(l, i + 1), KeySlot(l, i), (l->count - i) * w * sizeof(ucs2_char));
    CopyKeyIn(KeySlot(l, i), l->key_width, reinterpret_cast<const ucs2_char*>(key));
    return 0;
}

OocWord Ol_KeyRead(void* obj, std::uint16_t, OocWord, OocWord index, OocWord out) {
    OrderList* l = Self(obj);
    auto* o = reinterpret_cast<ucs2_char*>(out);
    const std::uint16_t i = Arg16(index);
    if (!o) return 0;
    if (!l->keys || l->key_width == 0 || i == 0 || i > l->count) {
        o[0] = 0;
        return 0;
    }
    CopyKeyOut(o, KeySlot(l, i), l->key_width);
    return 0;
}

OocWord Ol_KeyDelete(void* obj, std::uint16_t, OocWord index, OocWord, OocWord) {
    OrderList* l = Self(obj);
    const std::uint16_t i = Arg16(index);
    // The entry is gone already: the keys behind it (up to the old count) move down.
    if (!l->keys || l->key_width == 0 || i == 0 || i > l->count + 1) return 0;
    const std::size_t w = l->key_width;
    std::memmove(KeySlot(l, i), KeySlot(l, i + 1), (l->count + 1 - i) * w * sizeof(ucs2_char));
    return 0;
}

OocWord Ol_HasKeys(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Self(obj)->keys != nullptr && Self(obj)->key_width != 0;
}

OocWord Ol_FindLocation(void* obj, std::uint16_t, OocWord location, OocWord, OocWord) {
    OrderList* l = Self(obj);
    const OocHandler read = ooc_method_find(obj, PB_OL_READ);
    PbOlEntryBuffer buffer{};
    for (std::uint16_t i = 1; i <= l->count; ++i) {
        buffer.location = 0xFFFF;
        if (read(obj, PB_OL_READ, i, ooc_ptr(&buffer), 0) == 0 && buffer.location == Arg16(location)) return i;
    }
    return 0;
}

OocWord Ol_ElementSize(void*, std::uint16_t, OocWord, OocWord, OocWord) { return sizeof(std::uint16_t); }

bool SwapEntries(OrderList* l, std::uint16_t a, std::uint16_t b) {
    if (a == 0 || a > l->count || b == 0 || b > l->count) return false;
    std::swap(l->entries[a - 1], l->entries[b - 1]);
    return true;
}

OocWord Ol_Swap(void* obj, std::uint16_t, OocWord ia, OocWord ib, OocWord) {
    OrderList* l = Self(obj);
    const std::uint16_t a = Arg16(ia), b = Arg16(ib);
    if (a == 0 || a > l->count || b == 0 || b > l->count) return 2;
    if (a == b) return 0;
    SwapEntries(l, a, b);
    if (HasKeys(obj)) std::swap_ranges(KeySlot(l, a), KeySlot(l, a) + l->key_width, KeySlot(l, b));
    return 0;
}

OocWord Ol_SetSortState(void* obj, std::uint16_t, OocWord state, OocWord, OocWord) {
    Self(obj)->sort_state = static_cast<std::uint8_t>(state);
    return 0;
}

OocWord Ol_GetSortState(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Self(obj)->sort_state; }

// Storing and loading: a start call hands the entries to the physical
// memory, a collect call takes its result.

std::uint16_t ListKey(OocWord memory, const OrderList* l) {
    return pb_order_list_key(static_cast<std::uint8_t>(memory), l->kind);
}

// Takes the physical memory's result: its status, and the number of bytes
// its record holds (0 without a record). The record is deleted.
std::uint8_t TakeResult(void* phys, std::size_t* bytes) {
    *bytes = 0;
    auto* result = reinterpret_cast<PbPhysResult*>(ooc_send0(phys, PB_PHYS_RESULT_GET));
    if (!result) return 0;
    const std::uint8_t status = result->status;
    if (result->record) {
        *bytes = result->record->size;
        pb_record_delete(result->record);
        result->record = nullptr;
    }
    return status;
}

OocWord Ol_Store(void* obj, std::uint16_t, OocWord phys, OocWord memory, OocWord start) {
    OrderList* l = Self(obj);
    if (!phys) return 2;
    if (start) {
        auto* state = reinterpret_cast<std::uint8_t*>(l->entries + l->count);
        state[0] = l->sort_state;
        return ooc_send(reinterpret_cast<void*>(phys), PB_PHYS_DATA_WRITE, ListKey(memory, l),
                        (l->count + 1u) * sizeof(std::uint16_t), ooc_ptr(l->entries));
    }
    std::size_t bytes = 0;
    TakeResult(reinterpret_cast<void*>(phys), &bytes);
    return 2;
}

OocWord Ol_Load(void* obj, std::uint16_t, OocWord phys, OocWord memory, OocWord start) {
    OrderList* l = Self(obj);
    if (!phys) return 2;
    const std::size_t room = (l->capacity + 1u) * sizeof(std::uint16_t);
    if (start) return ooc_send(reinterpret_cast<void*>(phys), PB_PHYS_DATA_READ, ListKey(memory, l), room, ooc_ptr(l->entries));
    std::size_t bytes = 0;
    if (TakeResult(reinterpret_cast<void*>(phys), &bytes) != PB_STATUS_OK) return 2;
    // A stored list has at least its sort-state entry and no more than the
    // room asked for; anything else is damaged and leaves the list as it was.
    if (bytes < sizeof(std::uint16_t) || bytes > room) return 2;
    l->count = static_cast<std::uint16_t>(bytes / sizeof(std::uint16_t) - 1);
    l->sort_state = reinterpret_cast<const std::uint8_t*>(l->entries + l->count)[0];
    return 2;
}

const OocEvent kOrderListEvents[] = {
    {PB_OL_INIT, Ol_Init},
    {PB_OL_CLEAR, Ol_Clear},
    {PB_OL_SEARCH_START, Ol_SearchStart},
    {PB_OL_SEARCH_STEP, Ol_SearchStep},
    {PB_OL_COUNT, Ol_Count},
    {PB_OL_GET_ID, Ol_GetId},
    {PB_OL_INSERT, Ol_Insert},
    {PB_OL_DELETE, Ol_Delete},
    {PB_OL_READ, Ol_Read},
    {PB_OL_STORE, Ol_Store},
    {PB_OL_LOAD, Ol_Load},
    {PB_OL_NOP, Ol_Nop},
    {PB_OL_KEY_INSERT, Ol_KeyInsert},
    {PB_OL_KEY_READ, Ol_KeyRead},
    {PB_OL_KEY_DELETE, Ol_KeyDelete},
    {PB_OL_HAS_KEYS, Ol_HasKeys},
    {PB_OL_FIND_LOCATION, Ol_FindLocation},
    {PB_OL_ELEMENT_SIZE, Ol_ElementSize},
    {PB_OL_SWAP, Ol_Swap},
    {PB_OL_SET_SORT_STATE, Ol_SetSortState},
    {PB_OL_GET_SORT_STATE, Ol_GetSortState},
    {0, nullptr},
};

// ---- LocationList_Class ----

OocWord Loc_Insert(void* obj, std::uint16_t id, OocWord entry, OocWord index, OocWord) {
    auto* b = reinterpret_cast<const PbOlEntryBuffer*>(entry);
    if (!b) return ooc_send_super(&LocationList_Class, obj, id, 0, index, 0);
    const auto packed = static_cast<std::uint16_t>((b->subfield << PB_OL_SUBFIELD_SHIFT) |
                                                   (b->location & PB_OL_LOCATION_MASK));
    return ooc_send_super(&LocationList_Class, obj, id, ooc_ptr(&packed), index, 0);
}

OocWord Loc_Read(void* obj, std::uint16_t id, OocWord index, OocWord out, OocWord) {
    auto* b = reinterpret_cast<PbOlEntryBuffer*>(out);
    if (!b) return ooc_send_super(&LocationList_Class, obj, id, index, 0, 0);
    std::uint16_t packed = 0;
    const OocWord r = ooc_send_super(&LocationList_Class, obj, id, index, ooc_ptr(&packed), 0);
    if (r != 0) return r;
    b->location = packed & PB_OL_LOCATION_MASK;
    b->subfield = static_cast<std::uint8_t>(packed >> PB_OL_SUBFIELD_SHIFT);
    return 0;
}

const OocEvent kLocationListEvents[] = {
    {PB_OL_INSERT, Loc_Insert},
    {PB_OL_READ, Loc_Read},
    {PB_OL_ELEMENT_SIZE, Ol_ElementSize},
    {0, nullptr},
};

// ---- LocIndexList_Class ----

OocWord Idx_Insert(void* obj, std::uint16_t id, OocWord entry, OocWord index, OocWord no_key) {
    const OocWord r = ooc_send_super(&LocIndexList_Class, obj, id, entry, index, no_key);
    if (r != 0 || no_key != 0 || !HasKeys(obj)) return r;
    auto* b = reinterpret_cast<PbOlEntryBuffer*>(entry);
    ooc_send(obj, PB_OL_KEY_INSERT, b->location, index, ooc_ptr(b->key));
    return 0;
}

OocWord Idx_Read(void* obj, std::uint16_t id, OocWord index, OocWord out, OocWord) {
    const OocWord r = ooc_send_super(&LocIndexList_Class, obj, id, index, out, 0);
    if (r != 0 || !HasKeys(obj)) return r;
    auto* b = reinterpret_cast<PbOlEntryBuffer*>(out);
    ooc_send(obj, PB_OL_KEY_READ, b->location, index, ooc_ptr(b->key));
    return 0;
}

OocWord Idx_Delete(void* obj, std::uint16_t id, OocWord index, OocWord location, OocWord) {
    OrderList* l = Self(obj);
    const std::uint16_t i = Arg16(index);
    std::uint16_t loc = Arg16(location);
    if (loc == 0 && i >= 1 && i <= l->count) loc = l->entries[i - 1] & PB_OL_LOCATION_MASK;
    const OocWord r = ooc_send_super(&LocIndexList_Class, obj, id, index, 0, 0);
    if (r == 0 && loc != 0 && HasKeys(obj)) ooc_send2(obj, PB_OL_KEY_DELETE, i, loc);
    return r;
}

const OocEvent kLocIndexListEvents[] = {
    {PB_OL_INSERT, Idx_Insert},
    {PB_OL_DELETE, Idx_Delete},
    {PB_OL_READ, Idx_Read},
    {PB_OL_ELEMENT_SIZE, Ol_ElementSize},
    {0, nullptr},
};

// ---- PbSimOrderList_Class: one key per location, kept in slot location - 1 ----

bool SimKind(const OrderList* l) { return IsNameKind(l->kind) || l->kind == PB_ORDER_NUMBER; }

// The key slot of a location, null outside the list's locations.
std::uint8_t* SimSlot(OrderList* l, std::uint16_t location) {
    if (!l->keys || location == 0 || location > l->capacity || !SimKind(l)) return nullptr;
    const std::size_t size = IsNameKind(l->kind) ? PB_OL_SIM_NAME_SLOT : PB_OL_SIM_NUMBER_SLOT;
    return static_cast<std::uint8_t*>(l->keys) + static_cast<std::size_t>(location - 1) * size;
}

OocWord Sim_Insert(void* obj, std::uint16_t id, OocWord entry, OocWord index, OocWord no_key) {
    if (auto* b = reinterpret_cast<PbOlEntryBuffer*>(entry))
        b->subfield = Self(obj)->kind == PB_ORDER_NUMBER ? 2 : 1;
    return ooc_send_super(&PbSimOrderList_Class, obj, id, entry, index, no_key);
}

OocWord Sim_KeyInsert(void* obj, std::uint16_t, OocWord location, OocWord, OocWord key) {
    OrderList* l = Self(obj);
    std::uint8_t* slot = SimSlot(l, Arg16(location));
    if (!slot) return 0;
    const auto* k = reinterpret_cast<const ucs2_char*>(key);
    if (IsNameKind(l->kind)) {
        ucs2_char units[PB_OL_SIM_NAME_KEY] = {};
        std::uint8_t n = 0;
        for (; k && n < PB_OL_SIM_NAME_KEY && k[n]; ++n) units[n] = k[n];
        std::memcpy(slot, units, sizeof units);  // an empty key leaves a 0 first unit
    } else {
        std::uint8_t chars[PB_OL_SIM_NUMBER_SLOT] = {};
        for (std::uint8_t n = 0; k && n < PB_OL_SIM_NUMBER_SLOT && k[n]; ++n)
            chars[n] = static_cast<std::uint8_t>(k[n]);
        std::memcpy(slot, chars, sizeof chars);
    }
    return 0;
}

OocWord Sim_KeyRead(void* obj, std::uint16_t, OocWord location, OocWord, OocWord out) {
    OrderList* l = Self(obj);
    auto* o = reinterpret_cast<ucs2_char*>(out);
    if (!o) return 0;
    o[0] = 0;
    if (!SimKind(l)) return 0;
    const std::uint8_t* slot = SimSlot(l, Arg16(location));
    if (!slot) return 4;
    const std::uint8_t width = std::min(l->key_width, PB_OL_KEY_MAX);
    std::uint8_t n = 0;
    if (IsNameKind(l->kind)) {
        ucs2_char units[PB_OL_SIM_NAME_KEY];
        std::memcpy(units, slot, sizeof units);
        if (units[0] == 0xFFFF) return 4;
        for (; n < width && n < PB_OL_SIM_NAME_KEY && units[n]; ++n) o[n] = units[n];
    } else {
        if (slot[0] == 0 || slot[0] == 0xFF) return 4;
        for (; n < width && n < PB_OL_SIM_NUMBER_SLOT && slot[n]; ++n) o[n] = slot[n];
    }
    o[n] = 0;
    return 0;
}

OocWord Sim_KeyDelete(void* obj, std::uint16_t, OocWord, OocWord location, OocWord) {
    OrderList* l = Self(obj);
    std::uint8_t* slot = SimSlot(l, Arg16(location));
    if (!slot) return 0;
    if (IsNameKind(l->kind)) {
        const ucs2_char empty = 0xFFFF;
        std::memcpy(slot, &empty, sizeof empty);
    } else {
        slot[0] = 0xFF;
    }
    return 0;
}

// The keys belong to the locations: only the entries move.
OocWord Sim_Swap(void* obj, std::uint16_t, OocWord ia, OocWord ib, OocWord) {
    return SwapEntries(Self(obj), Arg16(ia), Arg16(ib)) ? 0 : 2;
}

const OocEvent kPbSimOrderListEvents[] = {
    {PB_OL_INSERT, Sim_Insert},
    {PB_OL_KEY_INSERT, Sim_KeyInsert},
    {PB_OL_KEY_READ, Sim_KeyRead},
    {PB_OL_KEY_DELETE, Sim_KeyDelete},
    {PB_OL_SWAP, Sim_Swap},
    {0, nullptr},
};

}  // namespace

const OocClass OrderList_Class = {&OrderList_Class, &Object_Class, kOrderListEvents, 21, sizeof(OrderList),
                                  "OrderList"};
const OocClass LocationList_Class = {&LocationList_Class, &OrderList_Class, kLocationListEvents, 3,
                                     sizeof(OrderList), "LocationList"};
const OocClass LocIndexList_Class = {&LocIndexList_Class, &LocationList_Class, kLocIndexListEvents, 4,
                                     sizeof(OrderList), "LocIndexList"};
const OocClass PbSimOrderList_Class = {&PbSimOrderList_Class, &LocIndexList_Class, kPbSimOrderListEvents, 5,
                                       sizeof(OrderList), "PbSimOrderList"};
