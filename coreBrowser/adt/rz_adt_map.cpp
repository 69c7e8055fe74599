/*
 * Implements a map as a sorted vector of fixed-size entries, each holding the key bytes followed
 * directly by the value bytes. Keys are ordered by byte comparison from greatest to smallest, and
 * a lookup answers either the key's index or the place where it would be inserted; setting and
 * removing use that index and so keep the order. When the vector exposes one memory block, the
 * search runs over raw memory, otherwise it asks the vector for each entry. Iterators walk a
 * vector by index or hand out a single element, and public functions dispatch to them through
 * class tables.
 */
#include "rz_adt_map.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "rzx_mem_ujx.h"

namespace {

// Takes a pointer to the argument list so that reading advances the caller's list too:
// MapIteratorConstruct relies on this to read the fifth word after VectorIteratorConstruct has
// taken four.
RZ_Word NextWord(va_list* args) { return va_arg(*args, RZ_Word); }

// A map's own class is answered at once, a subclass by the class chain.
void CheckMap(const void* map) {
    RZ_ASSERT(map && (static_cast<const RZ_Object_t*>(map)->objClass == RZ_Class(&RZ_ADT_Map_Class) ||
                      RZ_Object_IsInstanceOf(map, &RZ_ADT_Map_Class)));
}

void CheckIterator(const void* iterator) { RZ_ASSERT(RZ_Object_IsInstanceOf(iterator, &RZ_ADT_Iterator_Class)); }

// The entry at `index` when it holds `key`.
RZ_Uint8* Found(const RZ_ADT_Map_t* map, const void* key, RZ_ADT_Vector_Metric_t index) {
    // The lookup checked the vector.
    if (index >= RZ_ADT_Vector_GetSize(map->vector)) return nullptr;
    auto* entry = static_cast<RZ_Uint8*>(RZ_ADT_Vector_AddressAt(map->vector, index));
    // The index from a lookup may merely be an insertion place, so the key bytes at the start of
    // the entry decide.
    if (!entry || RZ_Mem_Memcmp(entry, key, map->keySize) != 0) return nullptr;
    return entry;
}

// Halving search through the vector's own access function. With one-byte keys 9, 5, 2 and the key
// 4, it probes 5 and goes right, probes 2 and goes left, and answers 2: inserting there gives 9,
// 5, 4, 2. The key 1 yields 3, the end.
RZ_ADT_Vector_Metric_t MapLookup(const RZ_ADT_Map_t* map, const void* key) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(map->vector, &RZ_ADT_Vector_Class));
    RZ_Int32 lo = 0;
    RZ_Int32 hi = static_cast<RZ_Int32>(RZ_ADT_Vector_GetSize(map->vector)) - 1;
    RZ_Int32 mid = 0;
    while (hi >= lo) {
        mid = (lo + hi) / 2;
        // Every probe lies inside the vector: no bounds check per entry.
        const auto* entry = static_cast<const RZ_Uint8*>(
            RZ_ADT_Vector_AddressAt(map->vector, static_cast<RZ_ADT_Vector_Metric_t>(mid)));
        const int order = RZ_Mem_Memcmp(entry, key, map->keySize);
        if (order == 0) return static_cast<RZ_ADT_Vector_Metric_t>(mid);
        // Entries descend, so an entry greater than the key means that the key lies further right.
        if (order > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // After a last step to the right the place is just behind the probe, otherwise it is the probe
    // itself. An empty vector skips the loop and answers 0.
    return static_cast<RZ_ADT_Vector_Metric_t>(lo > mid ? lo : mid);
}

// ---- Entries in one block ----

// Where a key is in a block of entries: the entry at the index MapLookup
// answers (or the end), and whether it holds the key.
struct Probe {
    // May point one past the last entry when nothing was found, so it must not be read without
    // checking the flag or the bounds.
    RZ_Uint8* at;
    bool found;
};

// The search of entries `stride` bytes apart in descending key order
// without repeats, as Set and Remove keep them: the first entry whose key is
// not greater than the key, which is the index MapLookup answers for such
// entries. `order` compares an entry's key with the key as memcmp would. The
// halving runs a fixed number of steps for a size.
template <typename Order>
Probe Search(RZ_Uint8* block, std::size_t stride, RZ_Int32 size, Order order) {
    // The steps below always read at least one entry, which an empty block does not have.
    if (size == 0) return {block, false};
    RZ_Uint8* first = block;
    // Throughout the halving, every entry before the first one is greater than the key, and the
    // answer is at most this many entries further on.
    RZ_Int32 length = size;
    // Above a few dozen entries by a mask, not a branch: the halves are
    // taken at random, and a mispredicted branch costs more than the
    // dependency the mask adds. The empty asm statement keeps the compiler
    // from making a branch of it again.
    while (length > 32) {
        const RZ_Int32 half = length / 2;
        const std::size_t step = static_cast<std::size_t>(half) * stride;
        auto after = static_cast<std::size_t>(order(first + step) > 0);
        asm("" : "+r"(after));
        // Subtracting 1 from zero sets all bits and keeps the step; subtracting 0 clears it. With
        // a stride of 8 and a half of 20 the pointer moves by 160 bytes or not at all.
        first += step & (std::size_t{0} - after);
        length -= half;
    }
    while (length > 1) {
        const RZ_Int32 half = length / 2;
        RZ_Uint8* middle = first + static_cast<std::size_t>(half) * stride;
        if (order(middle) > 0) first = middle;
        // The same amount is taken off whichever way the comparison went, so 5 entries always
        // shrink to 3, 2 and 1. Rounding up keeps the middle entry within reach when it was not
        // greater.
        length -= half;
    }
    // One candidate is left. If it is still greater than the key, the answer is its successor: for
    // keys 9, 5, 2 and the key 4 the halving stops at 5 and this moves on to 2.
    if (order(first) > 0) {
        first += stride;
        // The end has to be recognised before the final comparison, which would otherwise read
        // behind the block.
        if (first == block + static_cast<std::size_t>(size) * stride) return {first, false};
    }
    return {first, order(first) == 0};
}

// Read as big-endian, four bytes compare as unsigned numbers just as memcmp orders them: 00 00 01
// 00 is 256 and 00 00 00 FF is 255, while a little-endian read would reverse the two. The copy
// through memcpy allows entries at unaligned addresses.
RZ_Uint32 BigEndian32(const void* p) {
    RZ_Uint32 v;
    std::memcpy(&v, p, 4);
    return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
}

// The search of a map whose vector keeps its entries in one block.
[[gnu::always_inline]] inline Probe BlockLookup(const RZ_ADT_Map_t* map, const RZ_Uint8* block, const void* key) {
    const RZ_ADT_DynamicVector_t* v = map->vector;
    // The constness is dropped because GetUnsafe passes callers a writable pointer into the entry.
    auto* first = const_cast<RZ_Uint8*>(block);
    // Four-byte keys are compared as one integer, with the wanted key converted once before the
    // search. Other sizes use memcmp with the same resulting order.
    if (map->keySize == 4) {
        const RZ_Uint32 k = BigEndian32(key);
        return Search(first, v->elementSize, v->size, [k](const RZ_Uint8* entry) {
            const RZ_Uint32 e = BigEndian32(entry);
            // Compares instead of subtracting, since the difference of two unsigned 32-bit values
            // may not fit the signed result.
            return e > k ? 1 : e < k ? -1 : 0;
        });
    }
    const std::size_t length = map->keySize;
    return Search(first, v->elementSize, v->size,
                  [key, length](const RZ_Uint8* entry) { return std::memcmp(entry, key, length); });
}

RZ_ADT_Vector_Metric_t BlockOrGeneralLookup(const RZ_ADT_Map_t* map, const void* key) {
    // The byte distance divided by the entry size gives the index: 36 bytes at 12 bytes per entry
    // is 3. A place behind the last entry becomes the vector's size, as in MapLookup.
    if (const RZ_Uint8* block = RZ_ADT_Vector_Block(map->vector))
        return static_cast<RZ_ADT_Vector_Metric_t>(static_cast<std::size_t>(BlockLookup(map, block, key).at - block) /
                                                   map->vector->elementSize);
    return MapLookup(map, key);
}

// Reads the words in the order RZ_ADT_Map_New passes them. The map's elementSize is the size of
// the value alone, whereas the vector's elementSize is that of the whole entry, so the vector must
// have been made for keySize plus elementSize bytes.
RZ_Status_t MapConstruct(RZ_Object_t* object, va_list* args) {
    auto* map = reinterpret_cast<RZ_ADT_Map_t*>(object);
    map->keySize = static_cast<RZ_Uint32>(NextWord(args));
    map->elementSize = static_cast<RZ_Uint32>(NextWord(args));
    map->vector = reinterpret_cast<RZ_ADT_DynamicVector_t*>(NextWord(args));
    if (!map->vector) return RZ_STAT_FAILURE;
    RZ_ASSERT(RZ_Object_IsInstanceOf(map->vector, &RZ_ADT_DynamicVector_Class));
    return RZ_STAT_SUCCESS;
}

void MapDestruct(RZ_Object_t* object) {
    auto* map = reinterpret_cast<RZ_ADT_Map_t*>(object);
    // The map owns its vector, including one that a caller passed to RZ_ADT_Map_New.
    RZ_Object_Delete(map->vector);
    map->vector = nullptr;
}

// ---- Iterators ----

RZ_Status_t VectorIteratorConstruct(RZ_Object_t* object, va_list* args) {
    auto* it = reinterpret_cast<RZ_ADT_VectorIterator_t*>(object);
    it->vector = reinterpret_cast<const RZ_ADT_Vector_t*>(NextWord(args));
    auto start = static_cast<RZ_ADT_Vector_Metric_t>(NextWord(args));
    auto end = static_cast<RZ_ADT_Vector_Metric_t>(NextWord(args));
    it->direction = static_cast<RZ_Int32>(NextWord(args));
    RZ_ASSERT(RZ_Object_IsInstanceOf(it->vector, &RZ_ADT_Vector_Class));
    const RZ_ADT_Vector_Metric_t size = RZ_ADT_Vector_GetSize(it->vector);
    // The last-marker becomes the size, one behind the last entry. The end is exclusive, so a
    // forward walk from 0 over three entries visits 0, 1 and 2 and stops at 3.
    if (start == RZ_ADT_VECTOR_LAST) start = size;
    if (end == RZ_ADT_VECTOR_LAST) end = size;
    RZ_ASSERT(start <= size && end <= size);
    // The walk ends when index and end are equal, not when one passes the other, so a start on the
    // wrong side of the end would never stop properly.
    RZ_ASSERT(it->direction == RZ_ADT_IteratorDirection_Increment ? start <= end
                                                                   : (it->direction == RZ_ADT_IteratorDirection_Decrement && start >= end));
    it->index = start;
    // The end is fixed now: entries appended to the vector later do not extend a walk already
    // begun.
    it->end = end;
    return RZ_STAT_SUCCESS;
}

// The vector part must be built first, because it consumes the four leading words and leaves the
// map as the next one.
RZ_Status_t MapIteratorConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = VectorIteratorConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    reinterpret_cast<RZ_ADT_MapIterator_t*>(object)->map = reinterpret_cast<const RZ_ADT_Map_t*>(NextWord(args));
    return RZ_STAT_SUCCESS;
}

RZ_Bool VectorHasMore(const RZ_ADT_Iterator_t* iterator) {
    const auto* it = reinterpret_cast<const RZ_ADT_VectorIterator_t*>(iterator);
    return it->index != it->end;
}

void* VectorNext(RZ_ADT_Iterator_t* iterator) {
    auto* it = reinterpret_cast<RZ_ADT_VectorIterator_t*>(iterator);
    // At the end the index stays put, so further calls keep returning null.
    if (it->index == it->end) return nullptr;
    void* element = RZ_ADT_Vector_AddressAt(it->vector, it->index);
    it->index = static_cast<RZ_ADT_Vector_Metric_t>(it->index + it->direction);
    return element;
}

RZ_ADT_Vector_Metric_t VectorElementSize(const RZ_ADT_Iterator_t* iterator) {
    return RZ_ADT_Vector_GetElementSize(reinterpret_cast<const RZ_ADT_VectorIterator_t*>(iterator)->vector);
}

// Answers the key's size rather than the entry's. The element pointer still addresses the whole
// entry, so a copying read yields just the key, while the value can be reached keySize bytes
// behind the pointer.
RZ_ADT_Vector_Metric_t MapKeySize(const RZ_ADT_Iterator_t* iterator) {
    return static_cast<RZ_ADT_Vector_Metric_t>(reinterpret_cast<const RZ_ADT_MapIterator_t*>(iterator)->map->keySize);
}

RZ_Status_t SingleIteratorConstruct(RZ_Object_t* object, va_list* args) {
    auto* it = reinterpret_cast<RZ_ADT_SingleIterator_t*>(object);
    it->element = reinterpret_cast<void*>(NextWord(args));
    it->elementSize = static_cast<RZ_ADT_Vector_Metric_t>(NextWord(args));
    // Null is the state that means the element has been handed out, so it cannot be a valid start.
    RZ_ASSERT(it->element);
    return RZ_STAT_SUCCESS;
}

RZ_Bool SingleHasMore(const RZ_ADT_Iterator_t* iterator) {
    return reinterpret_cast<const RZ_ADT_SingleIterator_t*>(iterator)->element != nullptr;
}

void* SingleNext(RZ_ADT_Iterator_t* iterator) {
    auto* it = reinterpret_cast<RZ_ADT_SingleIterator_t*>(iterator);
    void* element = it->element;
    // Clearing the pointer ends the iteration: the element is given out once, and the next call
    // returns null.
    it->element = nullptr;
    return element;
}

RZ_ADT_Vector_Metric_t SingleElementSize(const RZ_ADT_Iterator_t* iterator) {
    return reinterpret_cast<const RZ_ADT_SingleIterator_t*>(iterator)->elementSize;
}

}  // namespace

const RZ_ADT_Map_Class_t RZ_ADT_Map_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_ADT_Map_t),
     MapConstruct,
     MapDestruct},
    BlockOrGeneralLookup};

// The base class has no constructor and no iteration functions, so it serves for type checks and
// as a parent; only objects of the derived classes can be walked.
const RZ_ADT_Iterator_Class_t RZ_ADT_Iterator_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_ADT_Iterator_t),
     nullptr,
     nullptr},
    nullptr,
    nullptr,
    nullptr};

const RZ_ADT_Iterator_Class_t RZ_ADT_VectorIterator_Class = {
    {{{RZ_Class(&RZ_ADT_Iterator_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_ADT_VectorIterator_t),
     VectorIteratorConstruct,
     nullptr},
    VectorHasMore,
    VectorNext,
    VectorElementSize};

// Walks exactly like the vector iterator and differs in the element size it reports.
const RZ_ADT_Iterator_Class_t RZ_ADT_MapIterator_Class = {
    {{{RZ_Class(&RZ_ADT_VectorIterator_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_ADT_MapIterator_t),
     MapIteratorConstruct,
     nullptr},
    VectorHasMore,
    VectorNext,
    MapKeySize};

const RZ_ADT_Iterator_Class_t RZ_ADT_SingleIterator_Class = {
    {{{RZ_Class(&RZ_ADT_Iterator_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_ADT_SingleIterator_t),
     SingleIteratorConstruct,
     nullptr},
    SingleHasMore,
    SingleNext,
    SingleElementSize};

// ---- Maps ----

RZ_ADT_Map_t* RZ_ADT_ResizableMap_New(RZ_Uint32 keySize, RZ_Uint32 elementSize,
                                      RZ_ADT_Vector_Metric_t initialCapacity,
                                      RZ_ADT_Vector_Metric_t capacityIncrement) {
    RZ_ASSERT(keySize && elementSize && initialCapacity && capacityIncrement);
    // The entry size is limited before it is narrowed to the vector's metric type, where a larger
    // sum might lose its upper bits. A 4-byte key with an 8-byte value makes entries of 12 bytes.
    if (!RZ_CHECK(keySize + elementSize <= 0xFFFF)) return nullptr;
    RZ_ADT_ResizableVector_t* vector = RZ_ADT_ResizableVector_New(
        static_cast<RZ_ADT_Vector_Metric_t>(keySize + elementSize), initialCapacity, capacityIncrement);
    if (!vector) return nullptr;
    RZ_ADT_Map_t* map = RZ_ADT_Map_New(keySize, elementSize, &vector->super);
    // Without a map nobody has taken over the vector, so it is deleted here.
    if (!map) RZ_Object_Delete(vector);
    return map;
}

// On success the map takes over the vector and deletes it with itself, so the caller must not
// delete it as well.
RZ_ADT_Map_t* RZ_ADT_Map_New(RZ_Uint32 keySize, RZ_Uint32 elementSize, RZ_ADT_DynamicVector_t* vector) {
    return static_cast<RZ_ADT_Map_t*>(RZ_Object_New(&RZ_ADT_Map_Class, keySize, elementSize, vector));
}

// The index alone does not tell whether the key is present: for a missing key it is the insertion
// place, possibly the size. Callers have to compare the key there, as Found does.
RZ_ADT_Vector_Metric_t RZ_ADT_Map_Lookup(const RZ_ADT_Map_t* map, const void* key) {
    CheckMap(map);
    return RZ_ClassOf<RZ_ADT_Map_Class_t>(map)->lookup(map, key);
}

// Replaces the value of a key that is present and inserts an entry otherwise, so a key occurs at
// most once, which the block search depends on.
RZ_Status_t RZ_ADT_Map_Set(RZ_ADT_Map_t* map, const void* key, const void* value) {
    RZ_ASSERT(key && value);
    const RZ_ADT_Vector_Metric_t index = RZ_ADT_Map_Lookup(map, key);
    RZ_Uint8* entry = Found(map, key, index);
    if (!entry) {
        // Inserting at the looked-up index keeps the keys descending. No source is given, so key
        // and value are written into the new entry right after.
        entry = static_cast<RZ_Uint8*>(RZ_ADT_DynamicVector_InsertAt(map->vector, nullptr, index));
        if (!entry) return RZ_STAT_OUT_OF_MEMORY;
        RZ_Mem_Memcpy(entry, key, map->keySize);
    }
    RZ_Mem_Memcpy(entry + map->keySize, value, map->elementSize);
    return RZ_STAT_SUCCESS;
}

// When the key is missing, the caller's value buffer is left untouched.
RZ_Status_t RZ_ADT_Map_Get(const RZ_ADT_Map_t* map, const void* key, void* value) {
    RZ_ASSERT(value);
    const void* found = RZ_ADT_Map_GetUnsafe(map, key);
    if (!found) return RZ_STAT_NOT_FOUND;
    RZ_Mem_Memcpy(value, found, map->elementSize);
    return RZ_STAT_SUCCESS;
}

// The pointer leads into the vector's own storage and may be written through, within elementSize
// bytes. It must not be kept across calls that add or remove entries, since these can shift them.
void* RZ_ADT_Map_GetUnsafe(const RZ_ADT_Map_t* map, const void* key) {
    RZ_ASSERT(key);
    CheckMap(map);
    // The map's own search over one block finds the entry as it goes.
    if (RZ_ClassOf<RZ_ADT_Map_Class_t>(map)->lookup == BlockOrGeneralLookup)
        if (const RZ_Uint8* block = RZ_ADT_Vector_Block(map->vector)) {
            // On a miss the index is past the end or an entry that does not
            // hold the key, where Found finds nothing either.
            const Probe probe = BlockLookup(map, block, key);
            return probe.found ? probe.at + map->keySize : nullptr;
        }
    // Reached by a subclass with its own lookup, or when the vector does not offer one block.
    RZ_Uint8* entry = Found(map, key, RZ_ADT_Map_Lookup(map, key));
    return entry ? entry + map->keySize : nullptr;
}

RZ_Status_t RZ_ADT_Map_Remove(RZ_ADT_Map_t* map, const void* key) {
    RZ_ASSERT(key);
    const RZ_ADT_Vector_Metric_t index = RZ_ADT_Map_Lookup(map, key);
    // Without this test a missing key would remove its neighbour at the insertion place. Absence
    // is reported as a failure here, not as not-found as in RZ_ADT_Map_Get.
    if (!Found(map, key, index)) return RZ_STAT_FAILURE;
    return RZ_ADT_DynamicVector_RemoveAt(map->vector, index);
}

// The entries go, but the map keeps its vector and can be filled again.
RZ_Status_t RZ_ADT_Map_Clear(RZ_ADT_Map_t* map) {
    CheckMap(map);
    return RZ_ADT_DynamicVector_Clear(map->vector);
}

// ---- Iterators ----

RZ_Bool RZ_ADT_Iterator_HasMoreElements(const void* iterator) {
    CheckIterator(iterator);
    return RZ_ClassOf<RZ_ADT_Iterator_Class_t>(iterator)->hasMoreElements(
        static_cast<const RZ_ADT_Iterator_t*>(iterator));
}

// The element still belongs to the container or caller it came from; null means that the iteration
// is over.
void* RZ_ADT_Iterator_NextElement(void* iterator) {
    CheckIterator(iterator);
    return RZ_ClassOf<RZ_ADT_Iterator_Class_t>(iterator)->nextElement(static_cast<RZ_ADT_Iterator_t*>(iterator));
}

RZ_ADT_Vector_Metric_t RZ_ADT_Iterator_GetElementSize(const void* iterator) {
    CheckIterator(iterator);
    return RZ_ClassOf<RZ_ADT_Iterator_Class_t>(iterator)->getElementSize(
        static_cast<const RZ_ADT_Iterator_t*>(iterator));
}

RZ_Status_t RZ_ADT_Iterator_GetNextElement(void* iterator, void* buffer) {
    RZ_ASSERT(buffer);
    const void* element = RZ_ADT_Iterator_NextElement(iterator);
    if (!element) return RZ_STAT_NOT_FOUND;
    // The size is asked after the iterator has advanced, which works because it does not depend on
    // the position. The buffer must hold that many bytes; for a map iterator this is the key
    // alone.
    RZ_Mem_Memcpy(buffer, element, RZ_ADT_Iterator_GetElementSize(iterator));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ADT_VectorIterator_Initialize(RZ_ADT_VectorIterator_t* iterator, const void* vector,
                                             RZ_ADT_Vector_Metric_t start, RZ_ADT_Vector_Metric_t end,
                                             RZ_Int32 direction) {
    // Builds the iterator in storage the caller supplies. The arguments must follow the order in
    // which VectorIteratorConstruct reads them.
    return RZ_Object_Initialize(&RZ_ADT_VectorIterator_Class, iterator, vector, start, end, direction);
}

RZ_ADT_MapIterator_t* RZ_ADT_MapIterator_New(const RZ_ADT_Map_t* map) {
    CheckMap(map);
    // The first four words set up a forward walk over all entries, from the greatest key to the
    // smallest, and the map comes last for MapIteratorConstruct.
    return static_cast<RZ_ADT_MapIterator_t*>(RZ_Object_New(&RZ_ADT_MapIterator_Class, map->vector, 0,
                                                            RZ_ADT_VECTOR_LAST, RZ_ADT_IteratorDirection_Increment,
                                                            map));
}

RZ_Status_t RZ_ADT_MapIterator_Initialize(RZ_ADT_MapIterator_t* iterator, const RZ_ADT_Map_t* map) {
    CheckMap(map);
    return RZ_Object_Initialize(&RZ_ADT_MapIterator_Class, iterator, map->vector, 0, RZ_ADT_VECTOR_LAST,
                                RZ_ADT_IteratorDirection_Increment, map);
}

// Only the pointer is stored, so the element must stay alive until it has been taken from the
// iterator and used.
RZ_ADT_SingleIterator_t* RZ_ADT_SingleIterator_New(void* element, RZ_ADT_Vector_Metric_t elementSize) {
    RZ_ASSERT(element);
    return static_cast<RZ_ADT_SingleIterator_t*>(RZ_Object_New(&RZ_ADT_SingleIterator_Class, element, elementSize));
}
