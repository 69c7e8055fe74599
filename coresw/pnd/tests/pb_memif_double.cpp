/*
 * Answers phonebook-memory events from plain in-memory data, so a test can set up locations,
 * sorted lists and comparison state and then inspect them. Each handler takes its object as an
 * untyped pointer, and its arguments are words that carry either numbers or addresses. Static
 * tables map event codes to handlers, and the class records near the end tie those tables to the
 * objects. An object must go through its init function before events reach it, because that sets
 * the class pointer and fills the backing vectors. Several handlers also bump counters that show
 * how often they were called.
 */
#include "pb_memif_double.h"

#include <algorithm>
#include <cstring>

namespace pb_memif_double {

// The explicit terminator lets the vector's data be passed as a C-style string; an empty input
// still yields one zero element.
std::vector<ucs2_char> U(const std::u16string& s) {
    std::vector<ucs2_char> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

// A null pointer gives an empty string, the same as a lone terminator.
std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

namespace {

// ---- Free-location manager ----

LocMgr* Loc(void* obj) { return static_cast<LocMgr*>(obj); }
// Locations are 1-based. Rejecting 0 here keeps the `l - 1` indexing in the handlers from wrapping
// around.
bool InRange(const LocMgr* m, OocWord l) { return l >= 1 && l <= m->capacity; }

OocWord Loc_Reset(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Loc(obj)->free.assign(Loc(obj)->capacity, true);
    ++Loc(obj)->resets;
    return 0;
}
OocWord Loc_SetFree(void* obj, std::uint16_t, OocWord l, OocWord, OocWord) {
    if (!InRange(Loc(obj), l)) return 2;
    Loc(obj)->free[l - 1] = true;
    return 0;
}
// Claiming a location that is already used fails with 2, just like one out of range, whereas
// Loc_SetFree accepts a location that is already free.
OocWord Loc_SetUsed(void* obj, std::uint16_t, OocWord l, OocWord, OocWord) {
    if (!InRange(Loc(obj), l) || !Loc(obj)->free[l - 1]) return 2;
    Loc(obj)->free[l - 1] = false;
    return 0;
}
OocWord Loc_IsFree(void* obj, std::uint16_t, OocWord l, OocWord, OocWord) {
    return InRange(Loc(obj), l) && Loc(obj)->free[l - 1] ? 1 : 0;
}
OocWord Loc_IsValid(void* obj, std::uint16_t, OocWord l, OocWord, OocWord) { return InRange(Loc(obj), l) ? 1 : 0; }

const OocEvent kLocEvents[] = {{PB_ELM_RESET, Loc_Reset},     {PB_ELM_SET_FREE, Loc_SetFree}, {PB_ELM_SET_USED, Loc_SetUsed},
                               {PB_ELM_IS_FREE, Loc_IsFree},  {PB_ELM_IS_VALID, Loc_IsValid}, {0, nullptr}};

// ---- Order list ----

OrderListDouble* List(void* obj) { return static_cast<OrderListDouble*>(obj); }

// Search state owned by the caller and kept between List_SearchStart and List_SearchStep. It is
// reached through a cast from a word, so field order and width must match what the caller passes.
struct Window {
    std::uint16_t low, probe, high;
};


// The read counter rises even when the call fails. Index is 1-based: 0 or past the end returns 2,
// and a null buffer returns 3.
OocWord List_Read(void* obj, std::uint16_t, OocWord index, OocWord out, OocWord) {
    OrderListDouble* l = List(obj);
    ++l->reads;
    if (index == 0 || index > l->items.size()) return 2;
    if (!out) return 3;
    auto* b = reinterpret_cast<PbOlEntryBuffer*>(out);
    const Entry& e = l->items[index - 1];
    b->location = e.location;
    b->subfield = e.field_id;
    if (l->keys) {
        // The key is cut to the shortest of its own length, the list's key width and the buffer
        // limit, then terminated. Without a key table the buffer's key is left untouched.
        const std::size_t n = std::min<std::size_t>({e.key.size(), l->key_width, PB_OL_KEY_MAX});
        for (std::size_t i = 0; i < n; ++i) b->key[i] = e.key[i];
        b->key[n] = 0;
    }
    return 0;
}
OocWord List_Count(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return List(obj)->items.size(); }
OocWord List_GetId(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return List(obj)->order_kind; }
OocWord List_HasKeys(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return List(obj)->keys && List(obj)->key_width ? 1 : 0;
}
// Returns the 1-based position of the first match, which leaves 0 free to mean not found.
OocWord List_FindLocation(void* obj, std::uint16_t, OocWord location, OocWord, OocWord) {
    const auto& items = List(obj)->items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].location == location) return i + 1;
    return 0;
}

// Midpoint rounded up: 1 and 10 give 6, and neighbours such as 4 and 5 give the upper one, 5.
std::uint16_t Ceil(unsigned a, unsigned b) { return static_cast<std::uint16_t>((a + b + 1) / 2); }

OocWord List_SearchStart(void* obj, std::uint16_t, OocWord index, OocWord keyed, OocWord window) {
    OrderListDouble* l = List(obj);
    ++l->search_starts;
    const auto count = static_cast<std::uint16_t>(l->items.size());
    if (count == 0) return 2;
    auto* w = reinterpret_cast<Window*>(window);
    auto* io = reinterpret_cast<std::uint16_t*>(index);
    const std::uint16_t c = io ? *io : 0;
    // An unkeyed search opens the window over the whole list; a keyed one relies on the window the
    // caller has already filled in.
    if (!keyed) *w = Window{1, c, count};
    // A starting index inside the list is kept as the first probe, so no midpoint is taken.
    if (c >= 1 && c <= count) return 1;
    const std::uint16_t probe = Ceil(w->low, w->high);
    if (!keyed) w->probe = probe;
    if (io) *io = w->probe;
    return 1;
}

// Halves the window around the last probe and picks a new one. From 1..10 with probe 6, a nonzero
// direction gives 6..10 and probe 8, while zero gives 1..6 and probe 4.
OocWord List_SearchStep(void* obj, std::uint16_t, OocWord direction, OocWord index, OocWord window) {
    OrderListDouble* l = List(obj);
    ++l->search_steps;
    const auto count = static_cast<std::uint16_t>(l->items.size());
    auto* w = reinterpret_cast<Window*>(window);
    if (count == 0 || w->probe > count || w->low > count || w->high < 1 || w->high > count) return 2;
    // Once the bounds are adjacent the rounded-up midpoint equals high, so moving a bound to the
    // probe could stop making progress. Collapsing the window onto one end guarantees that the
    // search finishes.
    if (direction) w->low = w->high - w->low > 1 ? w->probe : w->high;
    else w->high = w->high - w->low > 1 ? w->probe : w->low;
    const std::uint16_t n = Ceil(w->low, w->high);
    // The window is down to one entry that was already probed, so 3 ends the search and the index
    // is not rewritten. With 4..5 and probe 5, going up ends here, but going down still offers 4
    // first.
    if (n == w->probe && w->low == w->high) return 3;
    w->probe = n;
    if (index) *reinterpret_cast<std::uint16_t*>(index) = n;
    return 1;
}

const OocEvent kListEvents[] = {
    {PB_OL_READ, List_Read},       {PB_OL_COUNT, List_Count},          {PB_OL_GET_ID, List_GetId},
    {PB_OL_HAS_KEYS, List_HasKeys}, {PB_OL_FIND_LOCATION, List_FindLocation}, {PB_OL_SEARCH_START, List_SearchStart},
    {PB_OL_SEARCH_STEP, List_SearchStep}, {0, nullptr}};

// ---- Order-list manager ----

OocWord Olm_Select(void* obj, std::uint16_t, OocWord kind, OocWord out, OocWord) {
    auto* m = static_cast<OrderListMgr*>(obj);
    ++m->selects;
    auto** list = reinterpret_cast<void**>(out);
    // Kind 1 succeeds without a list object, so the caller gets a null list together with a
    // success code.
    if (kind == 1) {
        m->current_kind = 1;
        if (list) *list = nullptr;
        return 0;
    }
    for (OrderListDouble* l : m->lists)
        if (l && l->order_kind == kind) {
            m->current_kind = static_cast<std::uint8_t>(kind);
            if (list) *list = l;
            return 0;
        }
    // An unknown kind leaves both the current kind and the caller's pointer as they were.
    return 4;
}

const OocEvent kOlmEvents[] = {{PB_OLM_SELECT, Olm_Select}, {0, nullptr}};

// ---- Compare managers ----

CompareMgrDouble* Cmp(void* obj) { return static_cast<CompareMgrDouble*>(obj); }

// Result codes: 0 when a sorts before b, 1 when a is a proper prefix of b, 2 when equal, 3 when b
// is a proper prefix of a, 4 when a sorts after b. "AB" against "ABC" gives 1.
OocWord CompareTexts(const ucs2_char* a, const ucs2_char* b) {
    const bool ea = !a || !*a, eb = !b || !*b;
    // Null and empty count as the same and sort after any text. Settling this first also keeps the
    // loop from reading through a null pointer or treating an empty text as a prefix.
    if (ea || eb) return ea && eb ? 2 : ea ? 4 : 0;
    for (std::size_t i = 0;; ++i) {
        if (a[i] == 0 && b[i] == 0) return 2;
        if (a[i] == 0) return 1;
        if (b[i] == 0) return 3;
        if (a[i] != b[i]) return a[i] < b[i] ? 0 : 4;
    }
}

OocWord Cmp_Compare(void* obj, std::uint16_t, OocWord a, OocWord b, OocWord) {
    CompareMgrDouble* m = Cmp(obj);
    ++m->compares;
    // Records the mode in force at the moment of the call; the comparison result itself does not
    // depend on it.
    m->strict_during_compare = m->strict;
    return CompareTexts(reinterpret_cast<const ucs2_char*>(a), reinterpret_cast<const ucs2_char*>(b));
}
OocWord Cmp_StrictOn(void* obj, std::uint16_t, OocWord out, OocWord, OocWord) {
    // The previous mode is handed out before it is overwritten, so a caller can tell what was set
    // earlier.
    if (out) *reinterpret_cast<std::uint8_t*>(out) = Cmp(obj)->strict;
    Cmp(obj)->strict = 1;
    ++Cmp(obj)->strict_ons;
    return 0;
}
OocWord Cmp_StrictOff(void* obj, std::uint16_t, OocWord out, OocWord, OocWord) {
    if (out) *reinterpret_cast<std::uint8_t*>(out) = Cmp(obj)->strict;
    Cmp(obj)->strict = 0;
    ++Cmp(obj)->strict_offs;
    return 0;
}
// Drops one leading plus and copies up to the next plus, p or w, so "+4912p3" becomes "4912". The
// output needs room for 50 units, and the result is 0 when the key comes out empty.
OocWord Cmp_NumberKey(void* obj, std::uint16_t, OocWord out, OocWord dial, OocWord) {
    auto* o = reinterpret_cast<ucs2_char*>(out);
    const auto* d = reinterpret_cast<const ucs2_char*>(dial);
    o[0] = 0;
    if (!d) return 0;
    if (d[0] == u'+') ++d;
    std::size_t n = 0;
    for (; d[n] && n < 49 && d[n] != u'+' && d[n] != u'p' && d[n] != u'w'; ++n) o[n] = d[n];
    o[n] = 0;
    (void)obj;
    return n != 0 ? 1 : 0;
}
// Unlike Cmp_NumberKey, this keeps plus, p and w as they are; only the 49-unit limit or the
// terminator stops the copy.
OocWord Fdn_NumberKey(void*, std::uint16_t, OocWord out, OocWord dial, OocWord) {
    auto* o = reinterpret_cast<ucs2_char*>(out);
    const auto* d = reinterpret_cast<const ucs2_char*>(dial);
    std::size_t n = 0;
    for (; d && d[n] && n < 49; ++n) o[n] = d[n];
    o[n] = 0;
    return n != 0 ? 1 : 0;
}

const OocEvent kCmpEvents[] = {{PB_CMP_COMPARE, Cmp_Compare},   {PB_CMP_STRICT_ON, Cmp_StrictOn},
                               {PB_CMP_STRICT_OFF, Cmp_StrictOff}, {PB_CMP_NUMBER_KEY, Cmp_NumberKey},
                               {0, nullptr}};
// The fixed-dialling double derives from the real fixed-dialling class (the
// memories recognise it by that class) and answers every event itself.
const OocEvent kFdnEvents[] = {{PB_CMP_COMPARE, Cmp_Compare},   {PB_CMP_STRICT_ON, Cmp_StrictOn},
                               {PB_CMP_STRICT_OFF, Cmp_StrictOff}, {PB_CMP_NUMBER_KEY, Fdn_NumberKey},
                               {0, nullptr}};

}  // namespace

// The number after each event table counts its handlers without the closing null entry, so it must
// change whenever a handler is added or removed.
const OocClass LocMgr_Class = {&LocMgr_Class, &Object_Class, kLocEvents, 5, sizeof(LocMgr), "EmptyLocMgrClass"};
const OocClass OrderListDouble_Class = {&OrderListDouble_Class, &Object_Class, kListEvents, 7, sizeof(OrderListDouble),
                                  "LocIndexListClass"};
const OocClass OrderListMgr_Class = {&OrderListMgr_Class, &Object_Class, kOlmEvents, 1, sizeof(OrderListMgr),
                                     "CPbOrderListMgrClass"};
const OocClass CompareMgrDouble_Class = {&CompareMgrDouble_Class, &Object_Class, kCmpEvents, 4, sizeof(CompareMgrDouble),
                                   "CompareMgrClass"};
const OocClass FdnCompareMgrDouble_Class = {&FdnCompareMgrDouble_Class, &FDNCompareMgr_Class, kFdnEvents, 4, sizeof(CompareMgrDouble),
                                      "FdnCompareMgrDouble"};

void loc_mgr_init(LocMgr* m, std::uint16_t capacity) {
    m->cls = &LocMgr_Class;
    m->capacity = capacity;
    m->free.assign(capacity, true);
}

// Call after loc_mgr_init, which sizes the vector. Locations are not range-checked here and must
// lie in 1..capacity.
void loc_mgr_use(LocMgr* m, std::initializer_list<int> used) {
    for (int l : used) m->free[l - 1] = false;
}

void order_list_init(OrderListDouble* l, std::uint8_t kind, std::uint8_t key_width, const std::vector<Entry>& items) {
    static std::uint8_t key_table_mark;
    l->cls = &OrderListDouble_Class;
    // The list handlers only test this pointer for null, so the address of one shared static byte
    // is enough to signal that keys exist.
    l->keys = key_width ? &key_table_mark : nullptr;
    l->entries = nullptr;
    l->capacity = 300;
    // Set once from the initial items. The handlers take the size from `items` instead, so later
    // changes to that vector do not update this field.
    l->count = static_cast<std::uint16_t>(items.size());
    l->key_width = key_width;
    l->order_kind = kind;
    l->sort_state = 0xFF;
    l->items = items;
}

}  // namespace pb_memif_double
