// The small containers: array growth and its allocation failure, the linked
// list through its operation table, byte buffers and the two string
// conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "browser_test_support.h"
#include "os_mem.h"
#include "rzx_buffer.h"
#include "rzx_datastruct.h"
#include "rzx_mem_ujx.h"
#include "rzx_strconv.h"

namespace {

using bt::P;
using bt::U;

class BrowserDataStructures : public bt::BrowserLeakTest {};

// An allocator that refuses once `budget` allocations were made.
int g_budget = 0;
// The budget is tested before it is lowered: with 2, the first two calls reach malloc and the
// third gets null.
void* Limited(std::size_t bytes) { return g_budget-- > 0 ? std::malloc(bytes) : nullptr; }

TEST_F(BrowserDataStructures, ArraysGrowByHalfAndKeepTheirElements) {
    struct Case {
        RZ_Uint16 initial;
        std::vector<RZ_Uint16> capacities;  // after each append that found the array full
    };
    // The first number of each list is the capacity at creation, so an initial 0 already counts as
    // 1. After that a full array grows by half, rounded down, but by at least one: 1 to 2, 4 to 6,
    // 9 to 13, 5 to 7.
    const Case cases[] = {{0, {1, 2, 3, 4, 6, 9, 13}}, {1, {1, 2, 3, 4, 6, 9, 13}}, {5, {5, 7, 10, 15}}};
    for (const Case& c : cases) {
        RZ_DS_Array_t* array = RZ_DS_NewList(c.initial);
        ASSERT_NE(array, nullptr);
        std::vector<RZ_Uint16> seen{array->size};
        // As many values as the last expected capacity, so the array ends exactly full and one
        // more growth would show up in seen. The array stores the addresses of these ints, so the
        // vector must not be resized.
        std::vector<int> values(c.capacities.back());
        for (std::size_t i = 0; i < values.size(); ++i) {
            ASSERT_EQ(RZ_DS_Array_Append(array, &values[i]), RZ_STAT_SUCCESS);
            if (array->size != seen.back()) seen.push_back(array->size);
        }
        EXPECT_EQ(seen, c.capacities) << c.initial;
        ASSERT_EQ(RZ_DS_Array_GetCount(array), values.size());
        // Compares addresses, which shows that each growth carried the earlier elements over in
        // order.
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(RZ_DS_Array_ElementAt(array, static_cast<RZ_Uint16>(i)), &values[i]);
        // Out of range: null, nothing set.
        EXPECT_EQ(RZ_DS_Array_ElementAt(array, static_cast<RZ_Uint16>(values.size())), nullptr);
        // The index equal to the count is the first one out of range; setting there must not act
        // as an append.
        EXPECT_NE(RZ_DS_Array_SetElementAt(array, static_cast<RZ_Uint16>(values.size()), &values[0]), RZ_STAT_SUCCESS);
        // Null is a legal element, so a null from ElementAt can mean an empty slot as well as an
        // index out of range.
        EXPECT_EQ(RZ_DS_Array_SetElementAt(array, 0, nullptr), RZ_STAT_SUCCESS);
        EXPECT_EQ(RZ_DS_Array_ElementAt(array, 0), nullptr);
        RZ_DS_Array_Delete(array);
    }

    // A full array whose growth is refused stays as it was.
    g_budget = 2;
    // Creating the array has to use up both allocations, so that the growth for the third append
    // is the first request refused.
    RZ_DS_Array_t* array = RZ_DS_Array_New(2, Limited, std::free);
    ASSERT_NE(array, nullptr);
    int a = 1, b = 2, c = 3;
    ASSERT_EQ(RZ_DS_Array_Append(array, &a), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_DS_Array_Append(array, &b), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_DS_Array_Append(array, &c), RZ_STAT_OUT_OF_MEMORY);
    EXPECT_EQ(array->size, 2);
    EXPECT_EQ(RZ_DS_Array_GetCount(array), 2);
    EXPECT_EQ(RZ_DS_Array_ElementAt(array, 1), &b);
    RZ_DS_Array_Delete(array);
}

// The key comes first and the stored value second; swapping them would turn the search into
// "below".
bool Above(RZ_Uint32 key, RZ_Uint32 value) { return value > key; }

TEST_F(BrowserDataStructures, ListsFindRemoveAndIterateThroughTheirTable) {
    RZ_DS_List_t* list = RZ_DS_List_New();
    ASSERT_NE(list, nullptr);
    // Find, remove and next answer 0 for "nothing", so the test stores only nonzero values.
    const RZ_DS_ListOps_t& ops = *list->ops;
    EXPECT_TRUE(ops.isEmpty(list));
    for (RZ_Uint32 v : {10u, 20u, 30u, 40u}) ASSERT_EQ(ops.append(list, v), RZ_STAT_SUCCESS);
    EXPECT_FALSE(ops.isEmpty(list));

    struct Case {
        RZ_Uint32 key;
        RZ_DS_Match_f match;
        RZ_Uint32 found;
    };
    // The search runs in append order and stops at the first match: key 15 with Above passes 10
    // and gives 20, although 30 and 40 match too. Key 40 has nothing above it and gives 0.
    const Case finds[] = {{20, RZ_DS_List_MatchIdentity, 20}, {25, RZ_DS_List_MatchIdentity, 0}, {15, Above, 20},
                          {40, Above, 0}};
    for (const Case& c : finds) EXPECT_EQ(ops.find(list, c.key, c.match), c.found) << c.key;

    // Removing the head, a middle one, one that is not there.
    EXPECT_EQ(ops.remove(list, 10, RZ_DS_List_MatchIdentity), 10u);
    // The answer is the removed value, not the key: 25 with Above passes 20 and takes out 30.
    EXPECT_EQ(ops.remove(list, 25, Above), 30u);
    EXPECT_EQ(ops.remove(list, 99, RZ_DS_List_MatchIdentity), 0u);
    std::vector<RZ_Uint32> left;
    // Puts the list's own iterator at the head; the loop below then ends at the first 0.
    ops.resetIterator(list);
    for (RZ_Uint32 v; (v = ops.next(list)) != 0;) left.push_back(v);
    EXPECT_EQ(left, (std::vector<RZ_Uint32>{20, 40}));
    // Asking again after the end still gives 0 and does not start over.
    EXPECT_EQ(ops.next(list), 0u);
    EXPECT_EQ(ops.remove(list, 20, RZ_DS_List_MatchIdentity), 20u);
    EXPECT_EQ(ops.remove(list, 40, RZ_DS_List_MatchIdentity), 40u);
    EXPECT_TRUE(ops.isEmpty(list));
    // An emptied list must accept elements again, and destroy is then called with one still
    // inside.
    ops.append(list, 7);
    ops.destroy(list);
}

TEST_F(BrowserDataStructures, BuffersReserveCopyAndTakeStringsOver) {
    // A capacity of 0 gives a valid buffer without a block.
    RZ_Buffer* empty = RZ_Buffer_New(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->data, nullptr);
    EXPECT_EQ(empty->capacity, 0u);

    RZ_Buffer* from = RZ_Buffer_New(8);
    ASSERT_NE(from, nullptr);
    std::memcpy(from->data, "abcdef", 6);
    // Writing through data does not change the length, so it is set by hand; RZ_Buffer_Copy goes
    // by it.
    from->length = 6;
    // Copying into a smaller buffer gives it a new block; into a larger one
    // keeps its block.
    ASSERT_EQ(RZ_Buffer_Copy(empty, from), RZ_STAT_SUCCESS);
    EXPECT_EQ(empty->length, 6u);
    // The new block fits the 6 bytes in use, not the source's capacity of 8.
    EXPECT_EQ(empty->capacity, 6u);
    EXPECT_EQ(std::memcmp(empty->data, "abcdef", 6), 0);
    RZ_Buffer* large = RZ_Buffer_New(64);
    std::uint8_t* block = large->data;
    ASSERT_EQ(RZ_Buffer_Copy(large, from), RZ_STAT_SUCCESS);
    EXPECT_EQ(large->data, block);
    EXPECT_EQ(large->capacity, 64u);
    EXPECT_EQ(large->length, 6u);
    // Reserving more drops the content.
    ASSERT_EQ(RZ_Buffer_Reserve(from, 100), RZ_STAT_SUCCESS);
    EXPECT_EQ(from->length, 0u);
    EXPECT_EQ(from->capacity, 100u);

    // The buffer takes this block over instead of copying it, so it comes from RZ_Mem_Malloc and
    // the test does not free it itself. Four bytes hold "xyz" and its terminator.
    char* text = static_cast<char*>(RZ_Mem_Malloc(4));
    std::memcpy(text, "xyz", 4);
    RZ_Buffer_SetString(large, text);
    EXPECT_EQ(large->data, reinterpret_cast<std::uint8_t*>(text));
    EXPECT_EQ(large->length, 4u);  // the terminator counts
    EXPECT_EQ(large->capacity, 4u);

    // Freeing large also releases text, which has been its block since RZ_Buffer_SetString.
    for (RZ_Buffer* b : {empty, from, large}) RZ_Buffer_Free(b);
    RZ_Buffer_Free(nullptr);
}

TEST_F(BrowserDataStructures, StringConversions) {
    for (const char* s : {"", "plain text", "\xE9t\xE9"}) {
        RZ_Ucs2* copy = rzx_Ascii_ToUcs2Dup(s);
        ASSERT_NE(copy, nullptr);
        std::u16string expected;
        // Each byte becomes one code unit of the same value. Without the cast, a signed char 0xE9
        // would widen to 0xFFE9 instead of 0x00E9.
        for (const char* p = s; *p; ++p) expected.push_back(static_cast<unsigned char>(*p));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(copy)), expected) << s;
        os_block_dealloc(copy);
    }
    EXPECT_EQ(rzx_Ascii_ToUcs2Dup(nullptr), nullptr);

    struct Back {
        std::u16string ucs;
        bool whole;
        const char* out;
    };
    const Back backs[] = {{u"", true, ""}, {u"http://a/b", true, "http://a/b"}, {u"ab\u00e9cd", false, "ab"},
                          {u"\u20ac", false, ""}, {u"x\u007f", true, "x\x7f"}};
    for (const Back& b : backs) {
        char out[32];
        // With the array filled with '#', the string comparison holds only if the conversion wrote
        // its own terminator, also when it stopped early.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(RZ_Str_UcsToAsciiIfAscii(out, P(b.ucs)), b.whole) << b.out;
        EXPECT_STREQ(out, b.out);
    }
    char out[4];
    EXPECT_FALSE(RZ_Str_UcsToAsciiIfAscii(nullptr, P(u"a")));
    EXPECT_FALSE(RZ_Str_UcsToAsciiIfAscii(out, nullptr));
}

}  // namespace
