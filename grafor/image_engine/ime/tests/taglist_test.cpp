// Parameter lists: lookups through own pairs, defaults and the tag table
// with their flags, growth by five, the use count, and refusals.
#include <gtest/gtest.h>

#include "host/fatal.h"
#include "ime_taglist.h"
#include "os_mem.h"

namespace taglist_test {

namespace {

// Builds a block that a list can take over as its own pairs, hence the allocation from the os
// block heap. One slot beyond the room is reserved for the closing pair, whose tag 0 ends the
// block.
IME_TAG_PAIR* pairs_block(std::initializer_list<IME_TAG_PAIR> pairs) {
    const auto room = ime_taglist_room(static_cast<std::uint32_t>(pairs.size())) + 1;
    auto* block = static_cast<IME_TAG_PAIR*>(os_block_alloc(room * sizeof(IME_TAG_PAIR)));
    std::size_t i = 0;
    for (const IME_TAG_PAIR& p : pairs) block[i++] = p;
    block[i] = IME_TAG_PAIR{0, 0};
    return block;
}

// Tag 17 shows the order of lookup: 6 from the table, 1 once a default exists, 8 once the list has
// its own pair. Flag 0x01 marks a value from the table, 0x02 a tag found nowhere, and 0x08 appears
// for the list with neither own pairs nor defaults.
TEST(TagList, LookupsComeFromPairsThenDefaultsThenTheTable) {
    const IME_TAG_PAIR defaults[] = {{9, 3}, {17, 1}, {0, 0}};
    const IME_TAG_PAIR no_defaults[] = {{0, 0}};
    struct Case {
        const char* what;
        const IME_TAG_PAIR* defaults;
        std::initializer_list<IME_TAG_PAIR> own;
        std::uint32_t tag;
        std::uintptr_t value;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"tag 17 of an empty list", nullptr, {}, 17, 6, 0x01 | 0x08},
        {"tag 17 with empty defaults", no_defaults, {}, 17, 6, 0x01 | 0x08},
        {"tag 18 from the table", nullptr, {{2, 2}}, 18, 500, 0x01},
        {"tag 19 from the table", nullptr, {{2, 2}}, 19, 70, 0x01},
        {"tag 24 beyond the table", nullptr, {{2, 2}}, 24, 0, 0x02},
        {"tag 0 is never found", nullptr, {{2, 2}}, 0, 0, 0x02},
        {"a default", defaults, {}, 9, 3, 0},
        {"a default over the table", defaults, {}, 17, 1, 0},
        {"an own pair over a default", defaults, {{17, 8}}, 17, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IME_TAG_PAIR* own = c.own.size() ? pairs_block(c.own) : nullptr;
        IME_TAGLIST* list = ime_taglist_new(c.defaults, &own, &ime_tag_table);
        ASSERT_NE(list, nullptr);
        // The list took the block over and cleared the caller's pointer, so releasing the list is
        // what frees it.
        EXPECT_EQ(own, nullptr);
        EXPECT_EQ(ime_taglist_get(list, c.tag), c.value);
        EXPECT_EQ(ime_taglist_flags(list), c.flags);
        // Flags stay set after a lookup until they are cleared.
        ime_taglist_clear_flags(list);
        EXPECT_EQ(ime_taglist_flags(list), 0u);
        ime_taglist_release(list);
    }
}

// Defaults belong to the caller and may be const, so a set never writes to them; it shadows them
// with an own pair. The default count of 1 leaves out the closing pair.
TEST(TagList, SettingADefaultedTagAddsAnOwnPairAndLeavesTheDefaults) {
    const IME_TAG_PAIR defaults[] = {{9, 3}, {0, 0}};
    IME_TAGLIST* list = ime_taglist_new(defaults, nullptr, &ime_tag_table);
    EXPECT_EQ(list->default_count, 1u);
    EXPECT_EQ(ime_taglist_set(list, 9, 4), 1);
    EXPECT_EQ(list->pair_count, 1u);
    EXPECT_EQ(ime_taglist_get(list, 9), 4u);
    EXPECT_EQ(defaults[0].value, 3u);
    EXPECT_EQ(ime_taglist_set(list, 9, 5), 1);  // replaced, not appended
    EXPECT_EQ(list->pair_count, 1u);
    EXPECT_EQ(ime_taglist_get(list, 9), 5u);
    ime_taglist_release(list);
}

// Pairs stay readable while the block is replaced beneath them, so a pointer into the pairs must
// not be kept across a set that appends.
TEST(TagList, OwnPairsGrowFiveAtATimeKeepingTheirValues) {
    IME_TAGLIST* list = ime_taglist_new(nullptr, nullptr, &ime_tag_table);
    const IME_TAG_PAIR* block = nullptr;
    for (std::uint32_t n = 1; n <= 11; ++n) {
        SCOPED_TRACE(n);
        const IME_TAG_PAIR* before = list->pairs;
        ASSERT_EQ(ime_taglist_set(list, 100 + n, n * 10), 1);
        // Appends 1, 6 and 11 need a new block: room for 5, 10 and 15 pairs.
        const bool grew = n % 5 == 1;
        EXPECT_EQ(list->pairs != before, grew);
        if (!grew) {
            EXPECT_EQ(list->pairs, block);
        }
        block = list->pairs;
        // The closing pair needs a slot beyond the room: with 5 pairs in a block for 5, it sits at
        // index 5, the sixth place.
        EXPECT_EQ(list->pairs[n].tag, 0u);  // the terminator follows
        // Looking up the earlier tags again after each append shows that moving to a new block
        // lost none of them.
        for (std::uint32_t k = 1; k <= n; ++k) EXPECT_EQ(ime_taglist_get(list, 100 + k), k * 10);
    }
    EXPECT_TRUE(os_block_known(list->pairs));
    ime_taglist_release(list);
}

// Two refusals must leave the list as it was: the count limit of 255, and a new block that cannot
// be had.
TEST(TagList, The256thPairAndAPairWithoutABlockAreRefusedAndReported) {
    IME_TAGLIST* list = ime_taglist_new(nullptr, nullptr, &ime_tag_table);
    for (std::uint32_t n = 1; n <= 255; ++n) ASSERT_EQ(ime_taglist_set(list, 1000 + n, n), 1) << n;
    EXPECT_EQ(ime_taglist_set(list, 2000, 1), 0);
    EXPECT_EQ(list->pair_count, 255u);
    // Tag 1255 is the last of the 255 pairs, and replacing its value needs no new slot.
    EXPECT_EQ(ime_taglist_set(list, 1255, 7), 1);  // a replacement still works
    EXPECT_EQ(ime_taglist_get(list, 1255), 7u);
    ime_taglist_release(list);

    list = ime_taglist_new(nullptr, nullptr, &ime_tag_table);
    // Five pairs fill the first block, so the sixth must ask for a new one and meets the refusing
    // heap.
    for (std::uint32_t n = 1; n <= 5; ++n) ASSERT_EQ(ime_taglist_set(list, n, n), 1);
    const IME_TAG_PAIR* block = list->pairs;
    static const os_mem_host_heap refusing = {[](std::size_t) -> void* { return nullptr; }, [](void*) {}};
    os_mem_host_heap_set(&refusing);
    const int set = ime_taglist_set(list, 6, 6);
    // The normal heap is put back before the result is checked, so the refusal covers the one call
    // under test.
    os_mem_host_heap_set(nullptr);
    EXPECT_EQ(set, 0);
    EXPECT_EQ(list->pairs, block);
    EXPECT_EQ(list->pair_count, 5u);
    EXPECT_EQ(ime_taglist_get(list, 5), 5u);
    // The same set succeeds once memory is available, so the refusal left no lasting mark.
    EXPECT_EQ(ime_taglist_set(list, 6, 6), 1);
    ime_taglist_release(list);
}

// 257 entries are 256 pairs and the closing one, one pair over the limit. On refusal the caller's
// pointer stays in place, which matters because ownership has not moved: the vector still frees
// its storage.
TEST(TagList, ACallersArrayOfMoreThan255PairsIsNotTakenOver) {
    std::vector<IME_TAG_PAIR> many(257, IME_TAG_PAIR{5, 1});
    many.back() = IME_TAG_PAIR{0, 0};
    IME_TAG_PAIR* own = many.data();
    EXPECT_EQ(ime_taglist_new(nullptr, &own, &ime_tag_table), nullptr);
    EXPECT_EQ(own, many.data());
}

// A new list starts with one reference. Releasing it at a count of 2 keeps the block and raises
// the misuse flag instead, so other holders do not lose it.
TEST(TagList, ReleaseFreesOnlyWhenOneReferenceIsLeft) {
    IME_TAGLIST* list = ime_taglist_new(nullptr, nullptr, &ime_tag_table);
    ime_taglist_ref(list);
    EXPECT_EQ(list->use_count, 2u);
    ime_taglist_release(list);
    EXPECT_TRUE(os_block_known(list));
    EXPECT_EQ(ime_taglist_flags(list), IME_TAGLIST_MISUSE);
    ime_taglist_unref(list);
    ime_taglist_release(list);
    EXPECT_FALSE(os_block_known(list));

    list = ime_taglist_new(nullptr, nullptr, &ime_tag_table);
    ime_taglist_unref(list);
    // The count stops at 0 rather than wrapping round, the extra unref is flagged, and a release
    // at 0 still frees the list.
    ime_taglist_unref(list);
    EXPECT_EQ(list->use_count, 0u);
    EXPECT_EQ(ime_taglist_flags(list), IME_TAGLIST_MISUSE);
    ime_taglist_release(list);
    EXPECT_FALSE(os_block_known(list));
}

// An 8-bit count would turn 301 into 45 and run out long before the 300 unrefs were done, raising
// the misuse flag.
TEST(TagList, TheUseCountHoldsMoreThan256References) {
    IME_TAGLIST* list = ime_taglist_new(nullptr, nullptr, &ime_tag_table);
    for (int i = 0; i < 300; ++i) ime_taglist_ref(list);
    for (int i = 0; i < 300; ++i) ime_taglist_unref(list);
    EXPECT_EQ(list->use_count, 1u);
    EXPECT_EQ(ime_taglist_flags(list), 0u);
    ime_taglist_release(list);
    EXPECT_FALSE(os_block_known(list));
}

TEST(TagList, ANullListIsReportedAndAnswers0) {
    const unsigned long before = host::assert_report_count();
    EXPECT_EQ(ime_taglist_get(nullptr, 2), 0u);
    EXPECT_EQ(ime_taglist_set(nullptr, 2, 2), 0);
    ime_taglist_release(nullptr);
    // Each of the three calls on null adds one report.
    EXPECT_EQ(host::assert_report_count(), before + 3);
}

}  // namespace

}  // namespace taglist_test
