// Vectors (resizable, object, fixed, segmented), maps and iterators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "browser_test_support.h"
#include "rz_adt_map.h"
#include "os_mem.h"
#include "rzx_mem_ujx.h"

namespace {

using BrowserVector = bt::BrowserTest;

// Reads the elements back by value, in index order. Each one is copied into an int, so the helper
// fits vectors whose element size is sizeof(int); larger elements would be written past v.
std::vector<int> Contents(void* vector) {
    std::vector<int> out;
    for (RZ_ADT_Vector_Metric_t i = 0; i < RZ_ADT_Vector_GetSize(vector); ++i) {
        int v = 0;
        EXPECT_EQ(RZ_ADT_Vector_GetElementAt(vector, i, &v), RZ_STAT_SUCCESS);
        out.push_back(v);
    }
    return out;
}

// The elements go in one at a time, so a vector may grow in the middle of a call. ASSERT_NE leaves
// just this helper when an insertion is refused, and the calling test goes on with a shorter
// vector.
void Append(void* vector, std::initializer_list<int> values) {
    for (int v : values) ASSERT_NE(RZ_ADT_DynamicVector_InsertAt(vector, &v, RZ_ADT_VECTOR_LAST), nullptr);
}

TEST_F(BrowserVector, ResizableGrowsInSteps) {
    RZ_ADT_ResizableVector_t* v = RZ_ADT_ResizableVector_New(sizeof(int), 0, 3);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->array, nullptr);
    int x = 5;
    // A capacity of 0 has no room for the element, so the insertion itself must first add one
    // step: 0 + 3 = 3.
    ASSERT_NE(RZ_ADT_DynamicVector_InsertAt(v, &x, RZ_ADT_VECTOR_LAST), nullptr);
    EXPECT_EQ(v->super.capacity, 3) << "exactly one step";
    RZ_Object_Delete(v);

    v = RZ_ADT_ResizableVector_New(sizeof(int), 4, 3);
    // resizeCapacity is a slot without a wrapper function in the header, so the test takes it from
    // the class record.
    const auto* cls = RZ_ClassOf<RZ_ADT_DynamicVector_Class_t>(v);
    // Capacity moves in whole steps until the request fits: 4, then 7, which is still below 9,
    // then 10.
    EXPECT_EQ(cls->resizeCapacity(&v->super, 9), RZ_STAT_SUCCESS);
    EXPECT_EQ(v->super.capacity, 10) << "4 + 2 x 3";
    // A request below the present capacity is a success that changes nothing, so callers need not
    // compare first.
    EXPECT_EQ(cls->resizeCapacity(&v->super, 2), RZ_STAT_SUCCESS);
    EXPECT_EQ(v->super.capacity, 10) << "never shrinks";
    RZ_Object_Delete(v);
}

TEST_F(BrowserVector, InsertReplaceRemove) {
    RZ_ADT_ResizableVector_t* v = RZ_ADT_ResizableVector_New(sizeof(int), 2, 2);
    // The third element exceeds the initial capacity of 2 and brings a step to 4; the insertion
    // below then fills the fourth slot.
    Append(v, {1, 2, 3});
    int zero_slot_check = 9;
    // Null data asks for a zeroed slot. Inserting at 1 moves 2 and 3 up one place, and the
    // returned address is that of the new slot, which a caller may fill in place.
    int* slot = static_cast<int*>(RZ_ADT_DynamicVector_InsertAt(v, nullptr, 1));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, 0) << "zeros without data";
    EXPECT_EQ(Contents(v), (std::vector<int>{1, 0, 2, 3}));
    RZ_ADT_DynamicVector_ReplaceAt(v, &zero_slot_check, 1);
    // For a replacement 0xFFFF names the existing last element, index 3 here, and the size stays
    // 4; for an insertion the same value would append.
    RZ_ADT_DynamicVector_ReplaceAt(v, &zero_slot_check, RZ_ADT_VECTOR_LAST);
    EXPECT_EQ(Contents(v), (std::vector<int>{1, 9, 2, 9}));
    // Indexes shift after a removal: {1, 9, 2, 9} becomes {9, 2, 9}, and taking the last leaves
    // {9, 2}.
    EXPECT_EQ(RZ_ADT_DynamicVector_RemoveAt(v, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ADT_DynamicVector_RemoveAt(v, RZ_ADT_VECTOR_LAST), RZ_STAT_SUCCESS);
    EXPECT_EQ(Contents(v), (std::vector<int>{9, 2}));
    EXPECT_EQ(RZ_ADT_DynamicVector_RemoveAt(v, 2), RZ_STAT_FAILURE) << "index == size";
    const int absent = 77, present = 2;
    EXPECT_EQ(RZ_ADT_Vector_GetElementIndex(v, &absent), RZ_ADT_VECTOR_NOT_FOUND);
    EXPECT_EQ(RZ_ADT_Vector_GetElementIndex(v, &present), 1);
    // The two removals report a miss differently: by value it is RZ_STAT_NOT_FOUND, by index
    // RZ_STAT_FAILURE.
    EXPECT_EQ(RZ_ADT_DynamicVector_RemoveElement(v, &absent), RZ_STAT_NOT_FOUND);
    EXPECT_EQ(RZ_ADT_DynamicVector_RemoveElement(v, &present), RZ_STAT_SUCCESS);
    // One element is left, so index 1 is the first one past the end: the address call answers null
    // and the copying call a status.
    EXPECT_EQ(RZ_ADT_Vector_ElementAt(v, 1), nullptr);
    int out = 0;
    EXPECT_EQ(RZ_ADT_Vector_GetElementAt(v, 1, &out), RZ_STAT_NOT_FOUND);
    EXPECT_EQ(RZ_ADT_DynamicVector_Clear(v), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(v), 0);
    // 0xFFFF stands for the last element, and an empty vector has none, so the removal fails
    // instead of wrapping below index 0.
    EXPECT_EQ(RZ_ADT_DynamicVector_RemoveAt(v, RZ_ADT_VECTOR_LAST), RZ_STAT_FAILURE) << "empty";
    RZ_Object_Delete(v);
}

TEST_F(BrowserVector, InsertingAVectorKeepsItsOrder) {
    RZ_ADT_ResizableVector_t* v = RZ_ADT_ResizableVector_New(sizeof(int), 0, 4);
    RZ_ADT_ResizableVector_t* other = RZ_ADT_ResizableVector_New(sizeof(int), 0, 4);
    Append(v, {1, 2});
    Append(other, {7, 8, 9});
    // Inserting the elements one by one at a constant index 0 would give 9, 8, 7; the expected
    // order shows that the position moves along with them.
    EXPECT_EQ(RZ_ADT_DynamicVector_InsertVectorAt(v, other, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(Contents(v), (std::vector<int>{7, 8, 9, 1, 2}));
    EXPECT_EQ(RZ_ADT_DynamicVector_InsertVectorAt(v, other, RZ_ADT_VECTOR_LAST), RZ_STAT_SUCCESS);
    EXPECT_EQ(Contents(v), (std::vector<int>{7, 8, 9, 1, 2, 7, 8, 9})) << "appended in order";

    // A failed insertion leaves the vector as it was.
    RZ_ADT_FixedVector_t* fixed = RZ_ADT_FixedVector_New(sizeof(int), 4);
    // Two of four slots are taken, so three more elements would need five. Nothing of the other
    // vector may remain after the refusal, not even the two elements that would have fitted.
    Append(fixed, {5, 6});
    EXPECT_EQ(RZ_ADT_DynamicVector_InsertVectorAt(fixed, other, 1), RZ_STAT_OUT_OF_MEMORY);
    EXPECT_EQ(Contents(fixed), (std::vector<int>{5, 6}));
    RZ_Object_Delete(fixed);
    RZ_Object_Delete(other);
    RZ_Object_Delete(v);
}

TEST_F(BrowserVector, FixedVectorRefusesBeyondItsCapacity) {
    RZ_ADT_FixedVector_t* v = RZ_ADT_FixedVector_New(sizeof(double), 2);
    ASSERT_NE(v, nullptr);
    const double a = 1.5, b = 2.5;
    // An empty list is accepted and inserts nothing, so the fixed vector is still empty when its
    // first slot is taken below.
    Append(v, {});
    void* first = RZ_ADT_DynamicVector_InsertAt(v, &a, RZ_ADT_VECTOR_LAST);
    ASSERT_NE(first, nullptr);
    // The storage starts at the instance size rounded up to the largest alignment, so the first
    // element is aligned for any basic type and, as the next check shows, lies behind the
    // instance.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % alignof(std::max_align_t), 0u);
    EXPECT_GE(static_cast<unsigned char*>(first), reinterpret_cast<unsigned char*>(v) + sizeof(*v));
    // Inserting at 0 moves 1.5 to index 1 and fills the second and last slot. The next insertion
    // must return null and leave both size and elements alone.
    ASSERT_NE(RZ_ADT_DynamicVector_InsertAt(v, &b, 0), nullptr);
    EXPECT_EQ(RZ_ADT_DynamicVector_InsertAt(v, &b, 0), nullptr);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(v), 2);
    EXPECT_EQ(*static_cast<double*>(RZ_ADT_Vector_ElementAt(v, 1)), 1.5);
    EXPECT_EQ(RZ_ADT_DynamicVector_Clear(v), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(v), 0);
    RZ_Object_Delete(v);
}

TEST_F(BrowserVector, SegmentedVectorGrowsBySegments) {
    RZ_ADT_SegmentedVector_t* v = RZ_ADT_SegmentedVector_New(sizeof(int), 8);
    ASSERT_NE(v, nullptr);
    // A new vector has a list with room for four segment pointers but no segment yet; the first is
    // allocated when an element needs it.
    EXPECT_EQ(v->segmentListSize, 4);
    EXPECT_EQ(v->numSegments, 0);
    for (int i = 0; i < 8; ++i) Append(v, {i});
    EXPECT_EQ(v->numSegments, 1);
    // The address is kept across the growth. A new segment is added beside the old ones, so
    // elements already stored stay where they are, unlike in a single block that may be
    // reallocated.
    void* firstElement = RZ_ADT_Vector_ElementAt(v, 0);
    Append(v, {8});
    EXPECT_EQ(v->numSegments, 2) << "the ninth element";
    EXPECT_EQ(RZ_ADT_Vector_ElementAt(v, 0), firstElement) << "growing moves nothing";
    // Elements 9 to 31 bring the total to 32, which is 4 segments of 8 and fills the list exactly.
    // The 33rd needs a fifth segment, for which the list must first grow from 4 to 8 entries.
    for (int i = 9; i < 32; ++i) Append(v, {i});
    EXPECT_EQ(v->segmentListSize, 4);
    Append(v, {32});
    EXPECT_EQ(v->numSegments, 5);
    EXPECT_EQ(v->segmentListSize, 8) << "the fifth segment";
    // Moves across segment boundaries in both directions.
    const int front = -1;
    // Indexes 3 to 32 move up by one, crossing from one segment into the next at 7, 15, 23 and 31.
    // The removal at 10 then moves 11 to 33 down across three of those borders.
    ASSERT_NE(RZ_ADT_DynamicVector_InsertAt(v, &front, 3), nullptr);
    EXPECT_EQ(RZ_ADT_DynamicVector_RemoveAt(v, 10), RZ_STAT_SUCCESS);
    std::vector<int> expected;
    for (int i = 0; i <= 32; ++i) expected.push_back(i);
    // The same two steps on a plain std::vector in the same order. After the insertion index 10
    // holds 9, so that is the value that goes.
    expected.insert(expected.begin() + 3, -1);
    expected.erase(expected.begin() + 10);
    EXPECT_EQ(Contents(v), expected);
    RZ_Object_Delete(v);
}

// The destruct slot is a plain function pointer that carries no state, so the count is global and
// the test resets it before use.
int g_deleted = 0;
void CountingDestruct(RZ_Object_t*) { ++g_deleted; }
const RZ_Object_DynamicClass_t kCounted = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr}, 16, nullptr, CountingDestruct};

TEST_F(BrowserVector, ObjectVectorDeletesItsObjects) {
    RZ_ADT_ResizableObjectVector_t* v = RZ_ADT_ResizableObjectVector_New(1, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->super.super.elementSize, sizeof(void*));
    g_deleted = 0;
    for (int i = 0; i < 3; ++i) {
        // The vector takes over the object with its pointer, so the test itself deletes none of
        // them.
        void* object = RZ_Object_New(&kCounted);
        ASSERT_NE(RZ_ADT_DynamicVector_InsertAt(v, &object, RZ_ADT_VECTOR_LAST), nullptr);
    }
    // A null pointer is a permitted element. It must be skipped when the vector deletes its
    // objects, so the count below stays at 3 for four elements.
    void* none = nullptr;
    RZ_ADT_DynamicVector_InsertAt(v, &none, RZ_ADT_VECTOR_LAST);
    RZ_Object_Delete(v);
    EXPECT_EQ(g_deleted, 3);
}

TEST_F(BrowserVector, OutOfMemoryLeavesTheElements) {
    RZ_ADT_ResizableVector_t* v = RZ_ADT_ResizableVector_New(sizeof(int), 1, 1);
    // The single slot is now taken, so the next insertion has to ask the heap for a larger array.
    Append(v, {4});
    static const os_mem_host_heap refusing = {[](std::size_t) -> void* { return nullptr; }, [](void*) {}};
    os_mem_host_heap_set(&refusing);
    const int x = 5;
    EXPECT_EQ(RZ_ADT_DynamicVector_InsertAt(v, &x, 0), nullptr);
    EXPECT_EQ(RZ_ADT_ResizableVector_New(sizeof(int), 4, 1), nullptr) << "the construct's array";
    // The refusing heap's free function does nothing, so it has to be out of the way before v is
    // deleted below.
    os_mem_host_heap_set(nullptr);
    EXPECT_EQ(Contents(v), (std::vector<int>{4}));
    RZ_Object_Delete(v);
}

// ---- Maps and iterators ----

using BrowserMap = bt::BrowserTest;

// Collects the keys in the map's own order. One byte is provided for a key, so it fits maps with
// one-byte keys.
std::vector<unsigned char> Keys(RZ_ADT_Map_t* map) {
    std::vector<unsigned char> keys;
    RZ_ADT_MapIterator_t it;
    EXPECT_EQ(RZ_ADT_MapIterator_Initialize(&it, map), RZ_STAT_SUCCESS);
    unsigned char key = 0;
    while (RZ_ADT_Iterator_GetNextElement(&it, &key) == RZ_STAT_SUCCESS) keys.push_back(key);
    // The iterator lives on the stack and was set up by Initialize, so it is terminated;
    // RZ_Object_Delete is for iterators made by a New function.
    RZ_Object_Terminate(&it);
    return keys;
}

TEST_F(BrowserMap, KeysStandInDescendingByteOrder) {
    RZ_ADT_Map_t* map = RZ_ADT_ResizableMap_New(1, sizeof(int), 2, 2);
    ASSERT_NE(map, nullptr);
    // The keys arrive in neither ascending nor descending order, so the order read back comes from
    // where the map places each entry.
    for (unsigned char k : {0x10, 0x30, 0x20}) {
        const int value = k * 10;
        EXPECT_EQ(RZ_ADT_Map_Set(map, &k, &value), RZ_STAT_SUCCESS);
    }
    EXPECT_EQ(Keys(map), (std::vector<unsigned char>{0x30, 0x20, 0x10}));
    const unsigned char k = 0x20;
    const int replaced = -1;
    EXPECT_EQ(RZ_ADT_Map_Set(map, &k, &replaced), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(map->vector), 3) << "replaced, not added";
    int value = 0;
    EXPECT_EQ(RZ_ADT_Map_Get(map, &k, &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, -1);
    int unaligned = 0;  // behind a one-byte key
    // The value starts one byte into the entry, where an int need not be aligned, so its bytes are
    // copied instead of being read through an int pointer.
    std::memcpy(&unaligned, RZ_ADT_Map_GetUnsafe(map, &k), sizeof unaligned);
    EXPECT_EQ(unaligned, -1);

    const unsigned char absent = 0x25;
    EXPECT_EQ(RZ_ADT_Map_Get(map, &absent, &value), RZ_STAT_NOT_FOUND);
    EXPECT_EQ(RZ_ADT_Map_GetUnsafe(map, &absent), nullptr);
    EXPECT_EQ(RZ_ADT_Map_Remove(map, &absent), RZ_STAT_FAILURE);
    // Lookup gives a position even for a missing key: 0x25 belongs between 0x30 at 0 and 0x20 at
    // 1, hence 1. A caller must use Get or GetUnsafe to learn whether the key is there.
    EXPECT_EQ(RZ_ADT_Map_Lookup(map, &absent), 1) << "where it belongs";
    EXPECT_EQ(RZ_ADT_Map_Remove(map, &k), RZ_STAT_SUCCESS);
    EXPECT_EQ(Keys(map), (std::vector<unsigned char>{0x30, 0x10}));

    // The map iterator hands out whole entries: the value follows the key.
    RZ_ADT_MapIterator_t* it = RZ_ADT_MapIterator_New(map);
    auto* entry = static_cast<unsigned char*>(RZ_ADT_Iterator_NextElement(it));
    int first = 0;
    std::memcpy(&first, entry + 1, sizeof first);
    EXPECT_EQ(first, 0x30 * 10);
    // The element size is that of the key alone, so GetNextElement copies one byte, while
    // NextElement gives the address of the whole entry.
    EXPECT_EQ(RZ_ADT_Iterator_GetElementSize(it), 1);
    RZ_Object_Delete(it);

    EXPECT_EQ(RZ_ADT_Map_Clear(map), RZ_STAT_SUCCESS);
    EXPECT_TRUE(Keys(map).empty());
    RZ_ADT_MapIterator_t empty;
    RZ_ADT_MapIterator_Initialize(&empty, map);
    EXPECT_FALSE(RZ_ADT_Iterator_HasMoreElements(&empty));
    unsigned char none = 0;
    EXPECT_EQ(RZ_ADT_Iterator_GetNextElement(&empty, &none), RZ_STAT_NOT_FOUND);
    RZ_Object_Terminate(&empty);
    RZ_Object_Delete(map);
}

TEST_F(BrowserMap, MultiByteKeysOrderByTheirBytes) {
    RZ_ADT_Map_t* map = RZ_ADT_ResizableMap_New(sizeof(std::uint16_t), 1, 4, 4);
    const unsigned char v = 0;
    // 0x0201 is the greater number, but it is stored as 01 02 and so comes after 02 01. Keys are
    // compared as bytes, not as numbers.
    for (std::uint16_t k : {0x0102, 0x0201}) RZ_ADT_Map_Set(map, &k, &v);
    RZ_ADT_MapIterator_t* it = RZ_ADT_MapIterator_New(map);
    std::uint16_t key = 0;
    RZ_ADT_Iterator_GetNextElement(it, &key);
    EXPECT_EQ(key, 0x0102) << "stored 02 01 on this little-endian machine, the greater first byte";
    RZ_Object_Delete(it);
    RZ_Object_Delete(map);
}

TEST_F(BrowserMap, AgreesWithAnOrderedMap) {
    RZ_ADT_Map_t* map = RZ_ADT_ResizableMap_New(4, 4, 16, 16);
    std::map<std::uint32_t, std::uint32_t, std::greater<>> oracle;  // big-endian keys: byte order is value order
    unsigned seed = 7;
    for (int i = 0; i < 3000; ++i) {
        // A fixed start value makes every run the same. The unsigned product wraps, which is the
        // generator's modulus.
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after short periods, so they are shifted out.
        // With 500 possible keys, 3000 rounds often meet a key again, which exercises replacement
        // and successful removal.
        const std::uint32_t key = (seed >> 8) % 500;
        const unsigned char bytes[4] = {static_cast<unsigned char>(key >> 24), static_cast<unsigned char>(key >> 16),
                                        static_cast<unsigned char>(key >> 8), static_cast<unsigned char>(key)};
        if ((seed >> 4) % 3 == 0) {
            // Both sides must agree on whether the key was there, so a removal that wrongly fails
            // is caught in its own round and not just in the final comparison.
            EXPECT_EQ(RZ_ADT_Map_Remove(map, bytes) == RZ_STAT_SUCCESS, oracle.erase(key) == 1);
        } else {
            RZ_ADT_Map_Set(map, bytes, &seed);
            oracle[key] = seed;
        }
    }
    ASSERT_EQ(RZ_ADT_Vector_GetSize(map->vector), oracle.size());
    RZ_ADT_Vector_Metric_t i = 0;
    for (const auto& [key, value] : oracle) {
        // The oracle is walked from its greatest key and the vector from index 0; both orders are
        // descending, so the entries pair up.
        const auto* entry = static_cast<const unsigned char*>(RZ_ADT_Vector_ElementAt(map->vector, i++));
        EXPECT_EQ((entry[0] << 24) | (entry[1] << 16) | (entry[2] << 8) | entry[3], static_cast<int>(key));
        std::uint32_t stored = 0;
        std::memcpy(&stored, entry + 4, 4);
        EXPECT_EQ(stored, value);
    }
    RZ_Object_Delete(map);
}

// Maps over one block (resizable and fixed vectors) answer every lookup as
// a map over segments, whose search reads entry by entry: keys of 1, 2, 4
// and 7 bytes, from none to 61 entries, every key present, the gaps between
// them and the keys past both ends.
TEST_F(BrowserMap, BlockSearchAgreesWithTheGeneralSearch) {
    for (RZ_Uint32 key_size : {1u, 2u, 4u, 7u})
        for (int count : {0, 1, 2, 3, 16, 17, 61}) {
            SCOPED_TRACE(testing::Message() << "key " << key_size << " bytes, " << count << " entries");
            const RZ_ADT_Vector_Metric_t entry_size = static_cast<RZ_ADT_Vector_Metric_t>(key_size + 2);
            std::vector<std::vector<unsigned char>> keys;  // descending, every other value
            for (int i = count - 1; i >= 0; --i) {
                // The last byte is odd, 1 to 121 for 61 keys, which leaves an absent even value on
                // either side of each key without wrapping.
                std::vector<unsigned char> k(key_size, static_cast<unsigned char>(i % 7));
                k[key_size - 1] = static_cast<unsigned char>(2 * i + 1);
                keys.push_back(k);
            }
            // The leading bytes repeat every seven keys, so counting down is not enough: with four
            // bytes, i = 7 gives 00 00 00 0F, which belongs below i = 6 with 06 06 06 0D.
            std::sort(keys.begin(), keys.end(), std::greater<>());
            RZ_ADT_Map_t* maps[3] = {
                RZ_ADT_Map_New(key_size, 2, &RZ_ADT_ResizableVector_New(entry_size, 4, 4)->super),
                RZ_ADT_Map_New(key_size, 2, &RZ_ADT_FixedVector_New(entry_size, 64)->super),
                RZ_ADT_Map_New(key_size, 2, &RZ_ADT_SegmentedVector_New(entry_size, 8)->super)};
            for (RZ_ADT_Map_t* map : maps) {
                ASSERT_NE(map, nullptr);
                // Entries are appended straight to the vector, past RZ_ADT_Map_Set, so that
                // building the map does not depend on the search under test. That works because
                // the keys already stand in the map's descending order.
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    std::vector<unsigned char> entry = keys[i];
                    // The first value byte is the entry's own index, so a search that finds the
                    // wrong entry is noticed, not just one that finds none.
                    entry.push_back(static_cast<unsigned char>(i));
                    entry.push_back(0xA5);
                    ASSERT_NE(RZ_ADT_DynamicVector_InsertAt(map->vector, entry.data(), RZ_ADT_VECTOR_LAST), nullptr);
                }
            }
            // Every key, and a key just above and below each.
            std::vector<std::vector<unsigned char>> probes = {std::vector<unsigned char>(key_size, 0),
                                                              std::vector<unsigned char>(key_size, 0xFF)};
            for (const auto& k : keys)
                for (int step : {-1, 0, 1}) {
                    std::vector<unsigned char> p = k;
                    p[key_size - 1] = static_cast<unsigned char>(p[key_size - 1] + step);
                    probes.push_back(p);
                }
            int differ = 0;
            for (const auto& p : probes) {
                const RZ_ADT_Vector_Metric_t general = RZ_ADT_Map_Lookup(maps[2], p.data());
                const void* general_value = RZ_ADT_Map_GetUnsafe(maps[2], p.data());
                // The index stored in the value becomes the answer, with -1 for an absent key, so
                // that hits and misses compare as plain numbers.
                const int general_index =
                    general_value ? static_cast<const unsigned char*>(general_value)[0] : -1;
                for (RZ_ADT_Map_t* map : {maps[0], maps[1]}) {
                    const void* value = RZ_ADT_Map_GetUnsafe(map, p.data());
                    const int index = value ? static_cast<const unsigned char*>(value)[0] : -1;
                    if (RZ_ADT_Map_Lookup(map, p.data()) != general || index != general_index) ++differ;
                }
            }
            EXPECT_EQ(differ, 0);
            for (RZ_ADT_Map_t* map : maps) RZ_Object_Delete(map);
        }
}

TEST_F(BrowserMap, MapNeedsAVector) {
    EXPECT_EQ(RZ_ADT_Map_New(1, 1, nullptr), nullptr);
    RZ_ADT_ResizableVector_t* v = RZ_ADT_ResizableVector_New(2, 1, 1);
    // The vector's element size of 2 is the one-byte key plus the one-byte value; the map does not
    // choose it, so the caller has to match them.
    RZ_ADT_Map_t* map = RZ_ADT_Map_New(1, 1, &v->super);
    ASSERT_NE(map, nullptr);
    RZ_Object_Delete(map);  // takes the vector along
}

TEST_F(BrowserMap, VectorAndSingleIterators) {
    RZ_ADT_ResizableVector_t* v = RZ_ADT_ResizableVector_New(sizeof(int), 8, 8);
    Append(v, {0, 1, 2, 3, 4, 5});
    // Walks from start until end is reached; end itself is not handed out, in either direction.
    auto walk = [v](RZ_ADT_Vector_Metric_t start, RZ_ADT_Vector_Metric_t end, RZ_Int32 direction) {
        RZ_ADT_VectorIterator_t it;
        EXPECT_EQ(RZ_ADT_VectorIterator_Initialize(&it, v, start, end, direction), RZ_STAT_SUCCESS);
        std::vector<int> out;
        int x = 0;
        while (RZ_ADT_Iterator_GetNextElement(&it, &x) == RZ_STAT_SUCCESS) out.push_back(x);
        RZ_Object_Terminate(&it);
        return out;
    };
    EXPECT_EQ(walk(2, 5, RZ_ADT_IteratorDirection_Increment), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(walk(5, 2, RZ_ADT_IteratorDirection_Decrement), (std::vector<int>{5, 4, 3}));
    // As an end, 0xFFFF stands behind the last element, so element 5 is still included.
    EXPECT_EQ(walk(0, RZ_ADT_VECTOR_LAST, RZ_ADT_IteratorDirection_Increment), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(walk(3, 3, RZ_ADT_IteratorDirection_Increment).empty());
    RZ_Object_Delete(v);

    int element = 42;
    RZ_ADT_SingleIterator_t* single = RZ_ADT_SingleIterator_New(&element, sizeof element);
    EXPECT_TRUE(RZ_ADT_Iterator_HasMoreElements(single));
    int out = 0;
    EXPECT_EQ(RZ_ADT_Iterator_GetNextElement(single, &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(out, 42);
    EXPECT_FALSE(RZ_ADT_Iterator_HasMoreElements(single));
    // The one element has been handed out, so the iterator is spent and reports the same status as
    // a vector iterator at its end.
    EXPECT_EQ(RZ_ADT_Iterator_GetNextElement(single, &out), RZ_STAT_NOT_FOUND);
    RZ_Object_Delete(single);
}

}  // namespace
