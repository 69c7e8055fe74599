// Boxes and property lists: the box record and its default operations,
// property storage and lookup with inheritance and unit resolution, fonts
// and the tree operations.
#include "rz_lmgr_box.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "rz_lmgr_table.h"
#include "rz_lmgr.h"
#include "rzx_mem_ujx.h"

namespace {

// Entries added each time a full list grows. Boxes hold few properties, and a small step keeps
// their lists small.
constexpr RZ_Uint16 kListIncrement = 2;
// Used when the first property is set on a box that was built without a list.
constexpr RZ_Uint16 kFirstListCapacity = 2;
// The bytes of a token as the key of a map entry. FindEntry reads its keys as exactly two bytes,
// so the two must change together.
constexpr RZ_Uint16 kKeySize = 2;
// Width and height in px of a box's content where no px value can be found for them.
constexpr RZ_Int16 kDefaultContentSize = 8;
// A stored value: the value's word and its type byte.
constexpr RZ_Uint32 kStoredValueSize = offsetof(RZ_LMgr_PropertyValue_t, type) + sizeof(RZ_Uint8);
// Entries are copied as the first kStoredValueSize bytes of the struct, so the value's word has to
// lead and the type byte has to follow it.
static_assert(offsetof(RZ_LMgr_PropertyValue_t, value) == 0);

// Takes the next construct argument as one word. The arguments carry no types or count, so the
// reads must keep the order in which the matching New or Initialize call passes them.
RZ_Word NextWord(va_list* args) { return va_arg(*args, RZ_Word); }

// Casts to the simple class. The quick class comparison spares the common case the full instance
// test, and the cast itself checks nothing beyond the assertion.
RZ_LMgr_SimplePropertyList_t* Simple(RZ_LMgr_PropertyList_t* list) {
    // A list of exactly the simple class passes the class test at its first step.
    RZ_ASSERT((list && list->core.objClass == RZ_Class(&RZ_LMgr_SimplePropertyList_Class)) ||
              RZ_Object_IsInstanceOf(list, &RZ_LMgr_SimplePropertyList_Class));
    return reinterpret_cast<RZ_LMgr_SimplePropertyList_t*>(list);
}

// An object belongs to the list only if its type byte lacks the NOT_OWNED bit. Clones set that bit
// on the objects they share, which keeps one object from being deleted by two lists.
bool IsOwnedObject(const RZ_LMgr_PropertyValue_t& v) {
    return RZ_CSS_IsObjectType(v.type) && !(v.type & RZ_CSS_VALUE_NOT_OWNED) && v.value.object;
}

void DeleteValueObject(const RZ_LMgr_PropertyValue_t& v) {
    if (IsOwnedObject(v)) RZ_Object_Delete(v.value.object);
}

// The entries of a list's map: the token, then the value.
RZ_Uint16 EntryCount(const RZ_ADT_Map_t* map) { return RZ_ADT_Vector_GetSize(map->vector); }
// Copies instead of casting, because the value starts two bytes into the entry and may not be
// aligned. Only the stored bytes of the value are written, so callers pass a zeroed one.
void EntryAt(const RZ_ADT_Map_t* map, RZ_Uint16 index, RZ_Uint16* token, RZ_LMgr_PropertyValue_t* value) {
    const auto* entry = static_cast<const RZ_Uint8*>(RZ_ADT_Vector_ElementAt(map->vector, index));
    std::memcpy(token, entry, kKeySize);
    std::memcpy(value, entry + kKeySize, map->elementSize);
}

// How many entries of each token the simple property lists hold between
// them, and how many of the `anonymous` entries are not the integer 1 (the
// ones the inheritance walk stops at). A token that no list holds is found
// in no list, so its lookups end at once.
std::atomic<RZ_Uint32> g_held[0x10000];
// While this is zero, a walk in search of a token held nowhere can be skipped even for inherited
// tokens.
std::atomic<RZ_Uint32> g_brokenAnonymous{0};

// The mask drops the NOT_OWNED bit, so only the kind of value and its number decide.
bool BrokenAnonymous(const RZ_LMgr_PropertyValue_t& v) {
    return !((v.type & RZ_CSS_VALUE_TYPE_MASK) == RZ_CSS_ValueType_Integer && v.value.integer == 1);
}

// One entry more (step 1) or less (step -1) in some list.
void Hold(RZ_Uint16 token, const RZ_LMgr_PropertyValue_t& value, int step) {
    // A step of -1 becomes 0xFFFFFFFF, and the unsigned addition wraps: 5 + 0xFFFFFFFF gives 4.
    // Each step out must match an earlier step in, or the count wraps below zero and the token
    // looks held for good.
    const auto delta = static_cast<RZ_Uint32>(step);
    // The table has a slot for each 16-bit token, so the index needs no check. Relaxed order is
    // enough for a bare count that publishes no other data.
    g_held[token].fetch_add(delta, std::memory_order_relaxed);
    if (token == RZ_CSS_PROP_ANONYMOUS && BrokenAnonymous(value))
        g_brokenAnonymous.fetch_add(delta, std::memory_order_relaxed);
}

// True only if no simple list holds the token. This rests on every change to a list's entries
// passing through Hold.
bool HeldNowhere(RZ_Uint16 token) { return g_held[token].load(std::memory_order_relaxed) == 0; }

// Every entry of a list counted in (1) or out (-1).
void HoldAll(const RZ_ADT_Map_t* map, int step) {
    for (RZ_Uint16 i = 0; i < EntryCount(map); ++i) {
        RZ_Uint16 token = 0;
        RZ_LMgr_PropertyValue_t value{};
        EntryAt(map, i, &token, &value);
        Hold(token, value, step);
    }
}

// ---- The simple property list ----

RZ_Status_t ListConstruct(RZ_Object_t* object, va_list* args) {
    // Reads key size, capacity and increment, in the order RZ_LMgr_SimplePropertyList_New passes
    // them.
    auto* list = reinterpret_cast<RZ_LMgr_SimplePropertyList_t*>(object);
    const auto keySize = static_cast<RZ_Uint32>(NextWord(args));
    auto capacity = static_cast<RZ_Uint16>(NextWord(args));
    auto increment = static_cast<RZ_Uint16>(NextWord(args));
    // A zero capacity or increment is raised to 1, so the vector starts with room and can grow.
    if (capacity == 0) capacity = 1;
    if (increment == 0) increment = 1;
    // The vector's element is key and value together, and its size must fit in 16 bits.
    if (!RZ_CHECK(keySize + kStoredValueSize <= 0xFFFF)) return RZ_STAT_FAILURE;
    // The vector comes first because the map is built on top of it and keeps its entries there.
    const RZ_Status_t status =
        RZ_Object_Initialize(&RZ_ADT_ResizableVector_Class, &list->ownEntries,
                             static_cast<RZ_ADT_Vector_Metric_t>(keySize + kStoredValueSize), capacity, increment);
    if (status != RZ_STAT_SUCCESS) return status;
    if (RZ_Object_Initialize(&RZ_ADT_Map_Class, &list->ownMap, keySize, kStoredValueSize,
                             &list->ownEntries.super) != RZ_STAT_SUCCESS)
        return RZ_STAT_FAILURE;
    // Set only once both parts stand. ListDestruct takes a non-null map as the sign that there are
    // entries to count out and a map to terminate.
    list->map = &list->ownMap;
    return RZ_STAT_SUCCESS;
}

void ListDestruct(RZ_Object_t* object) {
    auto* list = reinterpret_cast<RZ_LMgr_SimplePropertyList_t*>(object);
    if (list->map) {
        // The counts go down while the entries can still be read, before their objects and the
        // vector are gone.
        HoldAll(list->map, -1);
        for (RZ_Uint16 i = 0; i < EntryCount(list->map); ++i) {
            RZ_Uint16 token = 0;
            RZ_LMgr_PropertyValue_t value{};
            EntryAt(list->map, i, &token, &value);
            // Deletes the objects the list owns. Those marked NOT_OWNED stay with the list they
            // came from.
            DeleteValueObject(value);
        }
        // The entries are the list's own: the map does not free them.
        list->ownMap.vector = nullptr;
        RZ_Object_Terminate(&list->ownMap);
        list->map = nullptr;
    }
    // A set class word shows that the vector was initialized, which can be so even when the map
    // was not.
    if (list->ownEntries.super.super.core.objClass) RZ_Object_Terminate(&list->ownEntries);
}

// The map's lookup done in place on the entry array of the list's own kind
// of map (a resizable vector of token and value): the same probes, the same
// byte order of the keys. Null when the token is not there.
const RZ_Uint8* FindEntry(const RZ_ADT_Map_t* map, RZ_Uint16 token) {
    const auto* v = reinterpret_cast<const RZ_ADT_ResizableVector_t*>(map->vector);
    RZ_Uint8 key[kKeySize];
    // Keys compare by their bytes in memory, not as numbers. On a little-endian machine the token
    // 0x0102 is stored as 02 01 and compares as 0x0201.
    std::memcpy(key, &token, kKeySize);
    const RZ_Int32 size = v->super.size;
    const RZ_Uint32 step = v->super.elementSize;
    // The keys' bytes in order, first byte high: one subtraction has the
    // sign of the comparison byte by byte.
    const int wanted = key[0] << 8 | key[1];
    // Positive when the entry's key is above the wanted one. The entries run from the highest key
    // down, so the search then goes on at higher indexes.
    const auto order = [&](RZ_Int32 index) {
        const RZ_Uint8* entry = v->array + static_cast<std::size_t>(index) * step;
        return (entry[0] << 8 | entry[1]) - wanted;
    };
    // Binary search. With keys 9, 7, 4 and 8 wanted: mid 1 gives 7 - 8 < 0, so hi becomes 0; mid 0
    // gives 9 - 8 > 0, so lo becomes 1 and the loop ends without a match. An empty list has hi =
    // -1 and skips the loop.
    RZ_Int32 lo = 0, hi = size - 1, mid = 0;
    while (hi >= lo) {
        mid = (lo + hi) / 2;
        const int o = order(mid);
        if (o == 0) return v->array + static_cast<std::size_t>(mid) * step;
        if (o > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // The place where the key would belong: 1 in the case of 8 among 9, 7, 4. It can equal size,
    // for a key below all others or an empty list, so the bound is tested before the entry is
    // read.
    const RZ_Int32 at = lo > mid ? lo : mid;
    if (at >= size || order(at) != 0) return nullptr;
    return v->array + static_cast<std::size_t>(at) * step;
}

// The lookup in the list's map itself.
RZ_Status_t MapGet(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value) {
    // Works on the map alone and ignores the global counts, which is what HoldChange needs. The
    // type byte comes back with its NOT_OWNED bit still in place.
    const RZ_ADT_Map_t* map = Simple(list)->map;
    // Property lookups are most of formatting's work: the list's own map is
    // read in place, any other through its class.
    if (map->core.objClass == RZ_Class(&RZ_ADT_Map_Class) && map->keySize == kKeySize &&
        map->vector->super.core.objClass == RZ_Class(&RZ_ADT_ResizableVector_Class)) {
        // Reached only if the map, its key size and its vector are of the kinds FindEntry assumes;
        // it reads the vector's array directly.
        const RZ_Uint8* entry = FindEntry(map, token);
        if (!entry) return RZ_STAT_NOT_FOUND;
        std::memcpy(value, entry + kKeySize, map->elementSize);
        return RZ_STAT_SUCCESS;
    }
    return RZ_ADT_Map_Get(map, &token, value);
}

RZ_Status_t ListGet(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value) {
    // Most tokens asked for are in no list at all, and one load answers for them without a search.
    // The assertion holds the caller to a non-null list on this path too.
    if (HeldNowhere(token)) {
        RZ_ASSERT(list != nullptr);
        return RZ_STAT_NOT_FOUND;
    }
    return MapGet(list, token, value);
}

// The counts follow the entry the map holds before and after a change.
class HoldChange {
public:
    // Declared at the top of ListSet and ListRemove, it notes the entry before the change. Its
    // destructor runs after the map call in the return statement and settles the counts.
    HoldChange(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token) : list_(list), token_(token) {
        had_ = MapGet(list, token, &old_) == RZ_STAT_SUCCESS;
    }
    ~HoldChange() {
        RZ_LMgr_PropertyValue_t now{};
        // Looks at the map again instead of trusting the status, so a failed change leaves the
        // counts right. It must be MapGet: ListGet would miss the first entry of a token, whose
        // count is still zero here.
        const bool has = MapGet(list_, token_, &now) == RZ_STAT_SUCCESS;
        // Old out, new in. Turning `anonymous` from 1 to 0 leaves its held count as it was and
        // raises the broken count by one. The old value's object may be deleted by now, but Hold
        // does not follow the pointer.
        if (had_) Hold(token_, old_, -1);
        if (has) Hold(token_, now, 1);
    }
    // A copy would run the destructor twice and count one change two times.
    HoldChange(const HoldChange&) = delete;
    HoldChange& operator=(const HoldChange&) = delete;
    bool had() const { return had_; }
    const RZ_LMgr_PropertyValue_t& old() const { return old_; }

private:
    RZ_LMgr_PropertyList_t* list_;
    RZ_Uint16 token_;
    // False also covers a list without the token; old_ then stays zeroed and is not counted out.
    bool had_ = false;
    RZ_LMgr_PropertyValue_t old_{};
};

RZ_Status_t ListSet(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token, const RZ_LMgr_PropertyValue_t* value) {
    // Must stand before the map call, since it has to see the entry as it was.
    const HoldChange change(list, token);
    const RZ_LMgr_PropertyValue_t& old = change.old();
    // The object being replaced is deleted, unless the new value carries the same pointer: setting
    // a value over itself must not destroy what it refers to.
    if (change.had() && IsOwnedObject(old) &&
        !(RZ_CSS_IsObjectType(value->type) && value->value.object == old.value.object))
        RZ_Object_Delete(old.value.object);
    return RZ_ADT_Map_Set(Simple(list)->map, &token, value);
}

RZ_Status_t ListRemove(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token) {
    const HoldChange change(list, token);
    // A token that is not in the list changes nothing and says so by the status.
    if (!change.had()) return RZ_STAT_NOT_FOUND;
    DeleteValueObject(change.old());
    return RZ_ADT_Map_Remove(Simple(list)->map, &token);
}

RZ_LMgr_PropertyList_t* ListClone(RZ_LMgr_PropertyList_t* list) {
    const RZ_ADT_Map_t* map = Simple(list)->map;
    // Read for its capacity and increment, so the copy starts with the same room and growth as the
    // source.
    const auto* vector = reinterpret_cast<const RZ_ADT_ResizableVector_t*>(map->vector);
    RZ_LMgr_SimplePropertyList_t* copy =
        RZ_LMgr_SimplePropertyList_New(vector->super.capacity, vector->capacityIncrement);
    if (!copy) return nullptr;
    for (RZ_Uint16 i = 0; i < EntryCount(map); ++i) {
        RZ_Uint16 token = 0;
        RZ_LMgr_PropertyValue_t value{};
        EntryAt(map, i, &token, &value);
        // The copy only borrows the objects. They stay the source list's, so the copy's object
        // values are good only as long as the source keeps them.
        if (RZ_CSS_IsObjectType(value.type)) value.type |= RZ_CSS_VALUE_NOT_OWNED;
        // Goes through ListSet so that the copy's entries are counted like any others.
        if (ListSet(&copy->super, token, &value) != RZ_STAT_SUCCESS) {
            // Deleting the half-filled copy also counts out the entries it already took. Its
            // objects are marked NOT_OWNED and survive.
            RZ_Object_Delete(copy);
            return nullptr;
        }
    }
    // Set after the loop, so it replaces a box flags value copied from the source.
    const RZ_LMgr_PropertyValue_t flags = RZ_CSS_Value_Integer(1);
    if (ListSet(&copy->super, RZ_CSS_PROP_BOX_FLAGS, &flags) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(copy);
        return nullptr;
    }
    return &copy->super;
}

RZ_Status_t ListClear(RZ_LMgr_PropertyList_t* list) {
    RZ_ADT_Map_t* map = Simple(list)->map;
    // All entries are counted out first and whatever the map still holds is counted in afterwards:
    // nothing once it is empty, the remaining entries if the clear failed.
    HoldAll(map, -1);
    const RZ_Status_t status = RZ_ADT_Map_Clear(map);
    HoldAll(map, 1);
    return status;
}

// ---- Box construct and destruct ----

// A box made without the box construct (the continuation pieces) has no list.
RZ_Status_t CreateList(RZ_LMgr_Box_t* box, RZ_Uint16 capacity, RZ_Uint16 increment) {
    RZ_LMgr_SimplePropertyList_t* list = RZ_LMgr_SimplePropertyList_New(capacity, increment);
    if (!list) return RZ_STAT_OUT_OF_MEMORY;
    // The box owns the list from here on, and RZ_LMgr_Box_Destruct deletes it.
    box->propList = &list->super;
    return RZ_STAT_SUCCESS;
}

// The parent is stored as a container; its leading part is the box. Null at the top of a tree.
RZ_LMgr_Box_t* ParentOf(RZ_LMgr_Box_t* box) { return box->parent ? &box->parent->super : nullptr; }

// The nearest ancestor (the box itself excluded) that is a flow of nonzero
// width.
RZ_LMgr_FlowBox_t* ContainingFlow(RZ_LMgr_Box_t* box) {
    // A flow whose width is still 0 is passed over, so a percentage resolves against a wider flow
    // further up.
    for (RZ_LMgr_Box_t* b = ParentOf(box); b; b = ParentOf(b))
        if (RZ_Object_IsInstanceOf(b, &RZ_LMgr_FlowBox_Class) && b->frame.width != 0)
            return reinterpret_cast<RZ_LMgr_FlowBox_t*>(b);
    return nullptr;
}

// One step of the inheritance walk: the parent, passing over one anonymous
// box; null at the top (or when an `anonymous` value is broken).
RZ_LMgr_Box_t* InheritFrom(RZ_LMgr_Box_t* box) {
    RZ_LMgr_Box_t* parent = ParentOf(box);
    if (!parent) return nullptr;
    RZ_LMgr_PropertyValue_t anonymous{};
    // Asks for the stored value, not the inherited one: a lookup with inheritance would come back
    // to this function.
    if (RZ_LMgr_Box_GetStoredProperty(parent, RZ_CSS_PROP_ANONYMOUS, &anonymous) == RZ_STAT_SUCCESS) {
        if (!RZ_CHECK(anonymous.type == RZ_CSS_ValueType_Integer && anonymous.value.integer == 1)) return nullptr;
        // For a box inside an anonymous box inside P, this gives P. Only one anonymous box is
        // passed over; if the next is anonymous too, the walk looks at it like any other box.
        return ParentOf(parent);
    }
    return parent;
}

bool IsPercentageOfWidth(RZ_Uint16 token) {
    // The ranges lean on the numeric order of the token constants, so a token added between their
    // ends joins them. Top and bottom paddings and margins count against the width too, as CSS has
    // it.
    return (token >= RZ_CSS_PROP_PADDING && token <= RZ_CSS_PROP_MARGIN_BOTTOM) || token == RZ_CSS_PROP_WIDTH ||
           (token >= RZ_CSS_PROP_BORDER_LEFT_WIDTH && token <= RZ_CSS_PROP_BORDER_BOTTOM_WIDTH) ||
           token == RZ_CSS_PROP_BORDER || token == RZ_CSS_PROP_XYZ_MARQUEE_AMOUNT ||
           token == RZ_CSS_PROP_TEXT_INDENT;
}

// Cuts toward zero: 9.6 becomes 9 and -9.6 becomes -9.
RZ_Int32 Truncate(float v) { return static_cast<RZ_Int32>(v); }

}  // namespace

// The common base of the list classes. Its operations are null, so a list needs a derived class
// that fills them in.
const RZ_LMgr_PropertyList_Class_t RZ_LMgr_PropertyList_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_PropertyList_t),
     nullptr,
     nullptr},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// The operations stand by position: get, set, remove, clone, clear. Simple() accepts lists of this
// class and those derived from it.
const RZ_LMgr_PropertyList_Class_t RZ_LMgr_SimplePropertyList_Class = {
    {{{RZ_Class(&RZ_LMgr_PropertyList_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_SimplePropertyList_t),
     ListConstruct,
     ListDestruct},
    ListGet,
    ListSet,
    ListRemove,
    ListClone,
    ListClear};

RZ_LMgr_SimplePropertyList_t* RZ_LMgr_SimplePropertyList_New(RZ_Uint16 capacity, RZ_Uint16 increment) {
    // The three arguments after the class are read back in this order by ListConstruct.
    return static_cast<RZ_LMgr_SimplePropertyList_t*>(
        RZ_Object_New(&RZ_LMgr_SimplePropertyList_Class, kKeySize, capacity, increment));
}

// ---- The box class ----

const RZ_LMgr_Box_Class_t RZ_LMgr_Box_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_Box_t),
     RZ_LMgr_Box_Construct,
     RZ_LMgr_Box_Destruct},
    RZ_LMgr_Box_DefaultSplit,
    RZ_LMgr_Box_DefaultResize,
    RZ_LMgr_Box_DefaultGetMinimumContentSize,
    RZ_LMgr_Box_DefaultHasFixedContentSize,
    RZ_LMgr_Box_DefaultConstrain,
    RZ_LMgr_Box_Draw,
    RZ_LMgr_Box_Render,
    RZ_LMgr_Box_DefaultGetBaseline,
    RZ_LMgr_Box_DefaultShift,
    RZ_LMgr_Box_DefaultClone};

RZ_Status_t RZ_LMgr_Box_Construct(RZ_Object_t* object, va_list* args) {
    auto* box = reinterpret_cast<RZ_LMgr_Box_t*>(object);
    const auto capacity = static_cast<RZ_Uint16>(NextWord(args));
    // Capacity 0 asks for a box without a list. RZ_LMgr_Box_SetProperty makes one when it is first
    // needed.
    if (capacity == 0) return RZ_STAT_SUCCESS;
    return CreateList(box, capacity, kListIncrement);
}

void RZ_LMgr_Box_Destruct(RZ_Object_t* object) {
    auto* box = reinterpret_cast<RZ_LMgr_Box_t*>(object);
    // Detaching comes first, while the box is still whole, so the parent does not keep a child
    // whose list is gone.
    RZ_LMgr_Box_Detach(box);
    if (box->propList) RZ_Object_Delete(box->propList);
    // Lookups and removals test this pointer, so a cleared one reads as a box without properties.
    box->propList = nullptr;
}

RZ_LMgr_Box_t* RZ_LMgr_Box_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_Box_t*>(RZ_Object_New(&RZ_LMgr_Box_Class, capacity));
}

// Builds the box in memory the caller provides, which must have room for a RZ_LMgr_Box_t.
RZ_Status_t RZ_LMgr_Box_Initialize(void* memory, RZ_Uint16 capacity) {
    return RZ_Object_Initialize(&RZ_LMgr_Box_Class, memory, capacity);
}

RZ_Status_t RZ_LMgr_Box_DefaultSplit(RZ_LMgr_Box_t* box, RZ_Int16 space, RZ_LMgr_Box_t** splitBox, RZ_Uint8 flags) {
    // The default box cannot be divided, so no second piece is handed back, whatever the status.
    if (splitBox) *splitBox = nullptr;
    // With width 50 and space 40 the answer is RZ_STAT_LMGR_SPLIT, but at the start of a line it
    // is success: a fresh line would offer no more room, and asking for one again would not end.
    if ((flags & RZ_LMGR_SPLIT_NO_WRAP) || box->frame.width <= space || (flags & RZ_LMGR_SPLIT_AT_LINE_START))
        return RZ_STAT_SUCCESS;
    return RZ_STAT_LMGR_SPLIT;
}

RZ_Status_t RZ_LMgr_Box_DefaultResize(RZ_LMgr_Box_t* box) {
    RZ_LMgr_Size_t size{};
    const RZ_Status_t status = RZ_LMgr_Box_GetMinimumSize(box, &size);
    // On failure the frame keeps its old size.
    if (status != RZ_STAT_SUCCESS) return status;
    box->frame.width = size.width;
    box->frame.height = size.height;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_Box_DefaultGetMinimumContentSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size) {
    RZ_Int32 width = kDefaultContentSize, height = kDefaultContentSize;
    // The status is ignored on purpose: a failed lookup leaves the default of 8 in place. A
    // percentage has become px by the time it gets here.
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_WIDTH, RZ_CSS_ValueType_Px, &width);
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_HEIGHT, RZ_CSS_ValueType_Px, &height);
    size->width = static_cast<RZ_Int16>(width);
    size->height = static_cast<RZ_Int16>(height);
    return RZ_STAT_SUCCESS;
}

RZ_Bool RZ_LMgr_Box_DefaultHasFixedContentSize(RZ_LMgr_Box_t*) { return false; }

// Tells the caller that the width limit was not applied; the box is left as it is.
RZ_Status_t RZ_LMgr_Box_DefaultConstrain(RZ_LMgr_Box_t*, RZ_Int16) { return RZ_STAT_LMGR_NOT_CONSTRAINED; }

// The baseline is the bottom edge, so the whole box stands on the line.
RZ_Int16 RZ_LMgr_Box_DefaultGetBaseline(RZ_LMgr_Box_t* box) { return box->frame.height; }

// Moves this frame only. A box with children whose positions must follow needs its own shift.
RZ_Status_t RZ_LMgr_Box_DefaultShift(RZ_LMgr_Box_t* box, RZ_Int16 dx, RZ_Int16 dy) {
    box->frame.x = static_cast<RZ_Int16>(box->frame.x + dx);
    box->frame.y = static_cast<RZ_Int16>(box->frame.y + dy);
    return RZ_STAT_SUCCESS;
}

// Null means that this kind of box has no copy to offer, so callers must expect it.
RZ_LMgr_Box_t* RZ_LMgr_Box_DefaultClone(RZ_LMgr_Box_t*) { return nullptr; }

// ---- Properties ----

RZ_Status_t RZ_LMgr_Box_SetProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, const RZ_LMgr_PropertyValue_t* value) {
    RZ_ASSERT(box && value);
    // Boxes built with capacity 0 and continuation pieces get their list here, at the first
    // property.
    if (!box->propList) {
        const RZ_Status_t status = CreateList(box, kFirstListCapacity, kListIncrement);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    // Once stored, an object without the NOT_OWNED bit is the list's to delete.
    return RZ_LMgr_PropertyList_Set(box->propList, token, value);
}

RZ_Status_t RZ_LMgr_Box_SetProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t value) {
    return RZ_LMgr_Box_SetProperty(box, token, &value);
}

RZ_Status_t RZ_LMgr_Box_RemoveProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token) {
    // A box without a list counts as done, while a list that lacks the token answers
    // RZ_STAT_NOT_FOUND.
    if (!box->propList) return RZ_STAT_SUCCESS;
    return RZ_LMgr_PropertyList_Remove(box->propList, token);
}

// Reads the box's own list only: no inheritance, and units as they were set. The output is written
// on success alone.
RZ_Status_t RZ_LMgr_Box_GetStoredProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value) {
    if (!box || !box->propList) return RZ_STAT_NOT_FOUND;
    RZ_LMgr_PropertyValue_t stored{};
    if (RZ_LMgr_PropertyList_Get(box->propList, token, &stored) != RZ_STAT_SUCCESS) return RZ_STAT_NOT_FOUND;
    // Drops the NOT_OWNED bit so that callers can compare the type directly. They can no longer
    // tell who owns an object, and must not delete it.
    stored.type &= RZ_CSS_VALUE_TYPE_MASK;
    *value = stored;
    return RZ_STAT_SUCCESS;
}

bool RZ_LMgr_Box_MayHoldAnyOf(RZ_LMgr_Box_t* box, RZ_Uint16 first, RZ_Uint16 count, RZ_Uint16 other) {
    if (!box || !box->propList) return false;
    RZ_LMgr_PropertyList_t* list = box->propList;
    // An answer of true means "maybe". For a list or map whose layout is not known here it is
    // given without looking, and the caller does the real lookups; false is certain.
    if (list->core.objClass != RZ_Class(&RZ_LMgr_SimplePropertyList_Class)) return true;
    const RZ_ADT_Map_t* map = Simple(list)->map;
    if (!map || map->core.objClass != RZ_Class(&RZ_ADT_Map_Class) || map->keySize != kKeySize ||
        map->vector->super.core.objClass != RZ_Class(&RZ_ADT_ResizableVector_Class))
        return true;
    const auto* v = reinterpret_cast<const RZ_ADT_ResizableVector_t*>(map->vector);
    const RZ_Uint32 step = v->super.elementSize;
    for (RZ_Int32 i = 0; i < v->super.size; ++i) {
        RZ_Uint16 token = 0;
        std::memcpy(&token, v->array + static_cast<std::size_t>(i) * step, kKeySize);
        // The range starts at first and is count long: 10 and 3 cover 10, 11 and 12. With count 0
        // only `other` can match.
        if ((token >= first && token - first < count) || token == other) return true;
    }
    return false;
}

RZ_Status_t RZ_LMgr_Box_GetRawProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value) {
    RZ_LMgr_PropertyValue_t stored{};
    if (RZ_LMgr_Box_GetStoredProperty(box, token, &stored) != RZ_STAT_SUCCESS) return RZ_STAT_NOT_FOUND;
    // A value that cannot be resolved is reported like a missing one, so for an inherited token
    // the walk goes on to the ancestors.
    if (RZ_LMgr_Box_ResolveProperty(box, token, &stored) != RZ_STAT_SUCCESS) return RZ_STAT_NOT_FOUND;
    *value = stored;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_Box_ResolveProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value) {
    // Rewrites relative units in place as px. The type must come without the NOT_OWNED bit, as
    // RZ_LMgr_Box_GetStoredProperty delivers it.
    switch (value->type) {
        case RZ_CSS_ValueType_Em:
        case RZ_CSS_ValueType_Ex: {
            // A font size in em refers to the parent's font, because the box's own font is made
            // from that very size. Other properties use the box's own font.
            RZ_LMgr_Box_t* base = token == RZ_CSS_PROP_FONT_SIZE ? ParentOf(box) : box;
            // With a font height of 15, 1.5em is 22.5 and becomes 22 px. A font size on a box
            // without a parent has unit 0 and gives 0 px.
            RZ_Int32 unit = base ? RZ_LMgr_Box_GetFontHeight(base) : 0;
            // One ex is taken as half the font height in whole px: 15 gives 7.
            if (value->type == RZ_CSS_ValueType_Ex) unit = static_cast<RZ_Int16>(unit) / 2;
            *value = RZ_CSS_Value_Px(Truncate(value->value.number * static_cast<float>(unit)));
            return RZ_STAT_SUCCESS;
        }
        case RZ_CSS_ValueType_In:
        case RZ_CSS_ValueType_Cm:
        case RZ_CSS_ValueType_Mm:
        case RZ_CSS_ValueType_Pt:
        case RZ_CSS_ValueType_Pc:
            // Physical units are not converted, so the property counts as not set.
            return RZ_STAT_NOT_FOUND;
        case RZ_CSS_ValueType_Percentage: {
            const float percentage = value->value.number;
            if (token == RZ_CSS_PROP_FONT_SIZE) {
                RZ_Int32 base = 0;
                // 80% of a parent's 12 px is 9.6 and becomes 9. Without a parent the base stays 0.
                if (RZ_LMgr_Box_t* parent = ParentOf(box))
                    RZ_LMgr_Box_GetPropertyValue(parent, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_ValueType_Px, &base);
                RZ_Int32 px = Truncate(static_cast<float>(base) * percentage / 100.0f);
                // A font size in percent does not drop to 0; the smallest result from a positive
                // percentage is 1 px.
                if (px == 0) px = 1;
                *value = RZ_CSS_Value_Px(px);
                return RZ_STAT_SUCCESS;
            }
            // For other tokens the percentage is left for the caller to interpret. A caller asking
            // for px then gets RZ_STAT_NOT_FOUND, because the type differs.
            if (!IsPercentageOfWidth(token) && token != RZ_CSS_PROP_HEIGHT) return RZ_STAT_SUCCESS;
            RZ_LMgr_FlowBox_t* flow = ContainingFlow(box);
            if (!flow) {
                *value = RZ_CSS_Value_Px(0);
                return RZ_STAT_SUCCESS;
            }
            // Widths use the flow's laid-out frame: 25% of 200 is 50.
            RZ_Int32 base = flow->super.super.super.frame.width;
            if (token == RZ_CSS_PROP_HEIGHT) {
                RZ_LMgr_Size_t size{};
                // Heights use the flow's height property, not its frame, which may still depend on
                // the content. If that is a percentage too, the lookup repeats from the flow
                // upward and ends at the top of the tree.
                RZ_LMgr_Box_GetSizeProperties(&flow->super.super.super, &size);
                // -1 says that the flow has no height in px, so the percentage has nothing to
                // refer to and counts as not set.
                if (size.height == -1) return RZ_STAT_NOT_FOUND;
                base = size.height;
            }
            *value = RZ_CSS_Value_Px(Truncate(static_cast<float>(base) * percentage / 100.0f));
            return RZ_STAT_SUCCESS;
        }
        default:
            return RZ_STAT_SUCCESS;
    }
}

// The full lookup: the box's stored value, resolved, or else that of an ancestor. The typed
// RZ_LMgr_Box_GetPropertyValue calls all start here.
RZ_Status_t RZ_LMgr_Box_GetProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value) {
    // A token no list holds is not found; the walk up would only look for
    // `anonymous` entries, and stops the same at a broken one.
    if (HeldNowhere(token) &&
        (!RZ_CSS_IsInheritedProperty(token) || g_brokenAnonymous.load(std::memory_order_relaxed) == 0))
        return RZ_STAT_NOT_FOUND;
    return RZ_LMgr_Box_GetPropertyByWalk(box, token, value);
}

RZ_Status_t RZ_LMgr_Box_GetPropertyByWalk(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value) {
    RZ_LMgr_Box_t* b = box;
    while (b) {
        RZ_LMgr_PropertyValue_t found{};
        // The value is resolved at the box that holds it, not at the one that asked. A child thus
        // inherits the px result of an ancestor's em or percentage.
        const bool has = RZ_LMgr_Box_GetRawProperty(b, token, &found) == RZ_STAT_SUCCESS;
        // The keyword sends even a token that is not normally inherited one step up. There the
        // rule applies afresh: if that box has no value of its own, the search ends.
        const bool inherit = has && found.type == RZ_CSS_ValueType_Token && found.value.bits == RZ_CSS_KW_INHERIT;
        if (has && !inherit) {
            *value = found;
            return RZ_STAT_SUCCESS;
        }
        // Reached without a value; only inherited tokens may go on to the ancestors.
        if (!has && !RZ_CSS_IsInheritedProperty(token)) return RZ_STAT_NOT_FOUND;
        b = InheritFrom(b);
    }
    return RZ_STAT_NOT_FOUND;
}

// The type must match exactly; nothing is converted. On failure the output is untouched, and many
// callers rely on this by loading their default first.
RZ_Status_t RZ_LMgr_Box_GetPropertyValue(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint8 type, RZ_Int32* value) {
    RZ_LMgr_PropertyValue_t found{};
    if (RZ_LMgr_Box_GetProperty(box, token, &found) != RZ_STAT_SUCCESS || found.type != type) return RZ_STAT_NOT_FOUND;
    // Objects have to be fetched through the void pointer overload.
    RZ_ASSERT(!RZ_CSS_IsObjectType(type));
    *value = found.value.integer;
    return RZ_STAT_SUCCESS;
}

// The same lookup for values read as plain bits, such as keyword tokens.
RZ_Status_t RZ_LMgr_Box_GetPropertyValue(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint8 type, RZ_Uint32* value) {
    RZ_LMgr_PropertyValue_t found{};
    if (RZ_LMgr_Box_GetProperty(box, token, &found) != RZ_STAT_SUCCESS || found.type != type) return RZ_STAT_NOT_FOUND;
    RZ_ASSERT(!RZ_CSS_IsObjectType(type));
    *value = found.value.bits;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_Box_GetPropertyValue(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint8 type, void** value) {
    RZ_LMgr_PropertyValue_t found{};
    if (RZ_LMgr_Box_GetProperty(box, token, &found) != RZ_STAT_SUCCESS || found.type != type) return RZ_STAT_NOT_FOUND;
    RZ_ASSERT(RZ_CSS_IsObjectType(type));
    *value = found.value.object;
    // The object is lent, not handed over: it stays with the list that holds it.
    return RZ_STAT_SUCCESS;
}

// Gives the preset if the property is missing or is not a keyword.
RZ_Uint16 RZ_LMgr_Box_GetKeyword(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint16 preset) {
    RZ_Uint32 value = preset;
    RZ_LMgr_Box_GetPropertyValue(box, token, RZ_CSS_ValueType_Token, &value);
    return static_cast<RZ_Uint16>(value);
}

RZ_Int32 RZ_LMgr_Box_GetPx(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Int32 preset) {
    RZ_Int32 value = preset;
    // A percentage that was left unresolved is not px, so the preset stands in that case as well.
    RZ_LMgr_Box_GetPropertyValue(box, token, RZ_CSS_ValueType_Px, &value);
    return value;
}

RZ_Status_t RZ_LMgr_Box_GetTextDecoration(RZ_LMgr_Box_t* box, RZ_Int32* bits) {
    RZ_Int32 result = 0;
    // No list holds the property, so no box can add a bit and the walk is spared.
    if (HeldNowhere(RZ_CSS_PROP_TEXT_DECORATION) && g_brokenAnonymous.load(std::memory_order_relaxed) == 0) {
        *bits = result;
        return RZ_STAT_SUCCESS;
    }
    // Decorations add up along the ancestors instead of replacing each other: 1 on the box and 2
    // on its parent give 3.
    for (RZ_LMgr_Box_t* b = box; b; b = InheritFrom(b)) {
        RZ_LMgr_PropertyValue_t own{};
        if (RZ_LMgr_Box_GetRawProperty(b, RZ_CSS_PROP_TEXT_DECORATION, &own) != RZ_STAT_SUCCESS) continue;
        // `none` ends the walk, keeping the bits gathered below it. On the box itself it gives 0,
        // whatever the ancestors have.
        if (own.type == RZ_CSS_ValueType_Token && own.value.bits == RZ_CSS_KW_NONE) break;
        if (own.type == RZ_CSS_ValueType_Integer) result |= own.value.integer;
    }
    *bits = result;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_Box_GetSizeProperties(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size) {
    // -1 stands for "no px value" and RZ_LMgr_Box_ResolveProperty tests for it. The status is
    // success even when neither is set.
    RZ_Int32 width = -1, height = -1;
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_WIDTH, RZ_CSS_ValueType_Px, &width);
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_HEIGHT, RZ_CSS_ValueType_Px, &height);
    size->width = static_cast<RZ_Int16>(width);
    size->height = static_cast<RZ_Int16>(height);
    return RZ_STAT_SUCCESS;
}

// ---- Tree ----

RZ_LMgr_RootBox_t* RZ_LMgr_Box_GetRootBox(RZ_LMgr_Box_t* box) {
    if (!box) return nullptr;
    RZ_LMgr_Box_t* top = box;
    while (top->parent) top = &top->parent->super;
    // A tree that is not attached to a root box ends in some other class, and the answer is null.
    // Callers have to expect that.
    return RZ_LMgr_Box_IsExactly(top, &RZ_LMgr_RootBox_Class) ? reinterpret_cast<RZ_LMgr_RootBox_t*>(top) : nullptr;
}

RZ_Object_t* RZ_LMgr_Box_FindAncestorWithInterface(RZ_LMgr_Box_t* box, const void* interfaceClass, RZ_Bool any) {
    const auto* cls = static_cast<const RZ_Object_Class_t*>(interfaceClass);
    // The search starts at the box itself, not at its parent.
    for (RZ_LMgr_Box_t* b = box; b; b = ParentOf(b)) {
        RZ_Object_t* answer = RZ_Object_QuerySecondary(b, cls);
        // With `any` false, an answer counts only if its class is exactly the one asked for; a
        // derived one is passed over and the search climbs on.
        if (answer && (any || answer->objClass == cls)) return answer;
    }
    return nullptr;
}

RZ_Status_t RZ_LMgr_Box_Detach(RZ_LMgr_Box_t* box) {
    // A box without a parent is already detached, so the destructor can call this for every box.
    if (!box->parent) return RZ_STAT_SUCCESS;
    return RZ_LMgr_ContainerBox_RemoveChild(box->parent, box);
}

RZ_Status_t RZ_LMgr_Box_Refresh(RZ_LMgr_Box_t* box) {
    // Meant for boxes below the root; the root is the one that carries out the refresh.
    RZ_ASSERT(!RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_RootBox_Class));
    RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(box);
    if (!RZ_CHECK(root != nullptr)) return RZ_STAT_NOT_FOUND;
    return RZ_LMgr_RootBox_RefreshBox(root, box);
}

RZ_Status_t RZ_LMgr_Box_NotifyRootBox(RZ_LMgr_Box_t* box) {
    RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(box);
    // Unlike in RZ_LMgr_Box_Refresh, a box outside a root's tree is an expected case here and
    // fails without a check.
    if (!root) return RZ_STAT_FAILURE;
    return RZ_LMgr_RootBox_NotifyBox(root, box);
}

RZ_GDI_DC* RZ_LMgr_Box_GetDeviceContext(RZ_LMgr_Box_t* box) {
    RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(box);
    // Null for a box outside a root's tree. Its font height is then 0, and so are its em and ex
    // lengths.
    return root ? RZ_LMgr_RootBox_GetDeviceContext(root) : nullptr;
}

// ---- Fonts ----

RZ_Status_t RZ_LMgr_Box_ApplyFontProperties(RZ_LMgr_Box_t* box) {
    RZ_LMgr_PropertyValue_t own{};
    // A box that already holds a font keeps it. After a change of font properties the stored font
    // has to be removed before this call can make a new one.
    if (RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_FONT_OBJECT, &own) == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    static constexpr RZ_Uint16 kFontTokens[] = {RZ_CSS_PROP_FONT_FAMILY, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_PROP_FONT_STYLE,
                                                RZ_CSS_PROP_FONT_WEIGHT, RZ_CSS_PROP_FONT_VARIANT};
    bool ownFont = false;
    for (RZ_Uint16 token : kFontTokens)
        if (RZ_LMgr_Box_GetStoredProperty(box, token, &own) == RZ_STAT_SUCCESS) ownFont = true;
    // A box that sets nothing about fonts makes no font and relies on its ancestors'. The top box
    // makes one in any case, so that there is a font to fall back on.
    if (!ownFont && box->parent) return RZ_STAT_SUCCESS;

    void* family = nullptr;
    // The defaults for what neither the box nor its ancestors set, or set in another type: a
    // weight that is not an integer leaves 400.
    RZ_Int32 size = 0, weight = 400;
    RZ_Uint32 style = RZ_CSS_KW_NORMAL, variant = RZ_CSS_KW_NORMAL;
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_FONT_FAMILY, RZ_CSS_ValueType_Text, &family);
    // An em size is measured with the parent's font, so fonts should be applied to parents before
    // their children.
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_ValueType_Px, &size);
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_FONT_STYLE, RZ_CSS_ValueType_Token, &style);
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_FONT_WEIGHT, RZ_CSS_ValueType_Integer, &weight);
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_FONT_VARIANT, RZ_CSS_ValueType_Token, &variant);
    const RZ_Uint8 styleCode = style == RZ_CSS_KW_ITALIC    ? RZ_GDI_FONT_ITALIC
                               : style == RZ_CSS_KW_OBLIQUE ? RZ_GDI_FONT_OBLIQUE
                                                            : RZ_GDI_FONT_NORMAL;
    const RZ_Uint8 variantCode = variant == RZ_CSS_KW_SMALL_CAPS ? RZ_GDI_VARIANT_SMALL_CAPS : RZ_GDI_VARIANT_NORMAL;

    RZ_LMgr_RootBox_t* root = box->parent ? RZ_LMgr_Box_GetRootBox(box)
                                          : (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_RootBox_Class)
                                                 ? reinterpret_cast<RZ_LMgr_RootBox_t*>(box)
                                                 : nullptr);
    RZ_GDI_DC* dc = root ? RZ_LMgr_RootBox_GetDeviceContext(root) : nullptr;
    // A font can only be made for a device context, so a box outside a root's tree gets none.
    if (!RZ_CHECK(dc != nullptr)) return RZ_STAT_NOT_FOUND;
    RZ_GDI_Font_t* font = RZ_GDI_DeviceContext_CreateFont(dc, static_cast<RZ_Text_Abstract_t*>(family), styleCode,
                                                          static_cast<RZ_Uint8>(size), static_cast<RZ_Uint16>(weight),
                                                          variantCode);
    if (!font) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status =
        RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_FONT_OBJECT, RZ_CSS_Value_Object(RZ_CSS_ValueType_Object, font));
    // Once stored, the font is the property list's to delete. If storing fails nobody else has it,
    // so it is deleted here.
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(font);
    return status;
}

// The font is lent by the list that holds it. Null if the lookup finds none.
RZ_GDI_Font_t* RZ_LMgr_Box_GetFont(RZ_LMgr_Box_t* box) {
    void* font = nullptr;
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_FONT_OBJECT, RZ_CSS_ValueType_Object, &font);
    return static_cast<RZ_GDI_Font_t*>(font);
}

RZ_Int16 RZ_LMgr_Box_GetFontHeight(RZ_LMgr_Box_t* box) {
    RZ_GDI_DC* dc = RZ_LMgr_Box_GetDeviceContext(box);
    if (!dc) return 0;
    // The device context is shared by the whole tree, so measuring borrows it and must leave the
    // font it found.
    RZ_GDI_Font_t* saved = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_Int16 height = 0;
    if (RZ_GDI_DeviceContext_SetFont(dc, RZ_LMgr_Box_GetFont(box)) == RZ_STAT_SUCCESS) {
        RZ_Uint8 info[2] = {0, 0};
        // Only the first byte is used, as the height. If setting the font or reading its data
        // fails, the height stays 0.
        if (RZ_GDI_DeviceContext_GetFontInfo(dc, info) == RZ_STAT_SUCCESS) height = info[0];
    }
    // Runs on the failure path too, so later drawing does not pick up this box's font.
    RZ_GDI_DeviceContext_SetFont(dc, saved);
    return height;
}

RZ_Int16 RZ_LMgr_Box_GetExHeight(RZ_LMgr_Box_t* box) {
    // The same whole-px half that RZ_LMgr_Box_ResolveProperty uses for ex.
    return static_cast<RZ_Int16>(RZ_LMgr_Box_GetFontHeight(box) / 2);
}
