// Block sets and heaps: where requests are served, releases, damage, the
// statistics and the counters, and concurrent use from host threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "reset_exit.h"
#include "host/thread.h"
#include "os.h"
#include "os_mem.h"

namespace {

// The exit code the death test expects from its child process; the 22 is the reset reason that its
// message pattern names too.
constexpr int kResetExit = reset_exit_code(22);

// Puts back the default host heap, since one test installs an allocator that refuses, and then
// rebuilds the pool and both heaps and clears the counters. Any block still held at that point is
// forgotten, so its pointer must not be used afterwards.
void reset_memory() {
    os_mem_host_heap_set(nullptr);
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    os_heap_counters_clear();
}

// The reset runs on both sides of a test, so exact counts such as "1 allocated" hold from the
// start, and a test that an ASSERT left early does not pass its held blocks on to the next one.
class MemTest : public ::testing::Test {
protected:
    void SetUp() override { reset_memory(); }
    void TearDown() override { reset_memory(); }
};

// Finds the phone-side record of a pool block from the caller's pointer. The word
// OS_BLOCK_HOST_HEADER bytes in front of the pointer holds the address of the record's shadow
// field, so taking off that field's offset gives the record. It does not fit heap blocks, whose
// word leads into a heap; heap_block_of is for those.
os_block* record_of(const void* p) {
    std::uintptr_t shadow;
    std::memcpy(&shadow, static_cast<const unsigned char*>(p) - OS_BLOCK_HOST_HEADER, sizeof shadow);
    return reinterpret_cast<os_block*>(shadow - offsetof(os_block, shadow));
}

// While a block is allocated, the upper bits of its link hold OS_BLOCK_MARK_ALLOCATED plus the set
// number, so set 3 reads as the mark plus 3. After a release the link chains the free list instead
// and the result means nothing.
int set_of(const void* p) {
    return static_cast<int>(record_of(p)->link >> OS_BLOCK_MARK_SHIFT) - OS_BLOCK_MARK_ALLOCATED;
}

// The counterpart of record_of for heap blocks: the word in front of the caller's memory points at
// word OS_HEAP_W_PREV_FREE of the heap block, and stepping back that many words gives its first
// word, from which the OS_HEAP_W_ indexes count. Call it before the release.
std::uintptr_t* heap_block_of(const void* p) {
    std::uintptr_t shadow;
    std::memcpy(&shadow, static_cast<const unsigned char*>(p) - OS_BLOCK_HOST_HEADER, sizeof shadow);
    return reinterpret_cast<std::uintptr_t*>(shadow) - OS_HEAP_W_PREV_FREE;
}

TEST_F(MemTest, RequestsComeFromTheFirstFittingSetOrHeapA) {
    struct Case {
        std::uint32_t length;
        int set;  // -1: heap A
    };
    // Lengths on both sides of a block size: 12 still fits set 0 and 13 needs set 1; 2052 fills a
    // block of set 16, the last set, so 2053 has to come from heap A. A request of 0 bytes still
    // gets a block.
    const Case cases[] = {{0, 0},    {1, 0},     {12, 0},    {13, 1},   {16, 1},   {17, 2},
                          {64, 4},   {65, 5},    {1008, 14}, {1009, 15}, {2052, 16}, {2053, -1},
                          {5000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const os_heap_statistics before = os_heap_statistics_get();
        void* p = os_block_alloc(c.length);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(os_block_pointer_valid(p), 1);
        EXPECT_TRUE(os_block_known(p));
        EXPECT_EQ(os_block_requested_size(p), c.length) << "the request, not the block";
        if (c.set >= 0) {
            EXPECT_EQ(set_of(p), c.set);
            // os_block_live answers for pool blocks: it is 1 here and 0 for a heap block, although
            // os_block_known is true for both.
            EXPECT_EQ(os_block_live(p), 1);
            EXPECT_EQ(os_block_set_stats_get(c.set).allocated, 1);
            // The whole block is the caller's, not just the request.
            std::memset(p, 0xA5, os_block_set_table[c.set].size);
        } else {
            EXPECT_EQ(os_block_live(p), 0);
            EXPECT_EQ(os_heap_statistics_get().allocations, before.allocations + 1);
            std::memset(p, 0xA5, c.length);
        }
        os_block_dealloc(p);
        EXPECT_FALSE(os_block_known(p));
        EXPECT_EQ(os_block_requested_size(p), 0u);
        EXPECT_EQ(os_block_pointer_valid(p), 0);
        if (c.set >= 0) {
            EXPECT_EQ(os_block_set_stats_get(c.set).allocated, 0);
            // Blocks are held one at a time, so the peak stays at 1 even for set 0, which serves
            // three of the cases without a reset between them.
            EXPECT_EQ(os_block_set_stats_get(c.set).allocated_peak, 1);
        }
    }
    const os_heap_statistics s = os_heap_statistics_get();
    EXPECT_EQ(s.allocations, 0u);
    EXPECT_EQ(s.allocations_peak, 1u);
    EXPECT_EQ(s.free_blocks, 1u);
    // Sizes are reported in words of 4 bytes although the host keeps each word in a uintptr_t:
    // (786425 - 7) * 4 = 3145672 bytes.
    EXPECT_EQ(s.free_bytes, (OS_HEAP_A_WORDS - OS_HEAP_END_BLOCK_WORDS) * 4);
}

// The listing of the blocks in use: each pool and heap block (both heaps)
// once, with the bytes asked for and the allocating task; a released block
// leaves it.
TEST_F(MemTest, TheBlocksInUseAreListedWithTheirRequestAndTask) {
    const std::uint8_t task = static_cast<std::uint8_t>(os_current_task_get());
    // One block from each source: 13 bytes come from set 1, 5000 are more than any set holds and
    // go to heap A, and os_heap_alloc_wait tries heap B first.
    void* pool = os_block_alloc(13);
    void* heap_a = os_block_alloc(5000);
    void* heap_b = os_heap_alloc_wait(100);
    ASSERT_TRUE(pool && heap_a && heap_b);
    auto listed = [] {
        std::vector<std::pair<const void*, std::uint32_t>> out;
        for (const os_live_block& b : os_live_blocks_for_test()) out.emplace_back(b.p, b.length);
        // Both lists are sorted by address, because the order of the listing is not part of what
        // is checked.
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::pair<const void*, std::uint32_t>> expected = {{pool, 13}, {heap_a, 5000}, {heap_b, 100}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed(), expected);
    for (const os_live_block& b : os_live_blocks_for_test()) EXPECT_EQ(b.owner, task) << b.p;
    os_block_dealloc(heap_a);
    os_heap_free(heap_b);
    EXPECT_EQ(listed(), (std::vector<std::pair<const void*, std::uint32_t>>{{pool, 13}}));
    os_block_dealloc(pool);
    EXPECT_TRUE(os_live_blocks_for_test().empty());
}

// Set 0 is emptied with requests of 10 bytes; the next one must be served by set 1 and raise
// larger_set by exactly one, while the requests that set 0 served itself leave that count at 0.
TEST_F(MemTest, FullSetOverflowsIntoTheNextWithANotice) {
    std::vector<void*> blocks;
    for (std::uint32_t i = 0; i < os_block_set_table[0].count; ++i) {
        blocks.push_back(os_block_alloc(10));
        ASSERT_EQ(set_of(blocks.back()), 0);
    }
    EXPECT_EQ(os_error_counts_get().larger_set, 0);
    void* p = os_block_alloc(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(set_of(p), 1);
    EXPECT_EQ(os_error_counts_get().larger_set, 1);

    // The status comes in bytes, so larger counts are capped at 255. Set 1 shows 1 allocated and
    // 213 free, which makes 214 blocks, and set 16 has all of its 5 free.
    std::uint8_t allocated[OS_BLOCK_SET_COUNT];
    std::uint8_t free[OS_BLOCK_SET_COUNT];
    block_alloc_status_get(allocated, free);
    EXPECT_EQ(allocated[0], 255);  // 787, capped
    EXPECT_EQ(free[0], 0);
    EXPECT_EQ(allocated[1], 1);
    EXPECT_EQ(free[1], 213);
    EXPECT_EQ(allocated[16], 0);
    EXPECT_EQ(free[16], 5);

    os_block_dealloc(p);
    for (void* b : blocks) os_block_dealloc(b);
    EXPECT_EQ(os_block_set_stats_get(0).free_count, os_block_set_table[0].count);
    // The peak outlives the releases: it still shows the moment when the whole set was out.
    EXPECT_EQ(os_block_set_stats_get(0).allocated_peak, os_block_set_table[0].count);
}

TEST_F(MemTest, FreeListWalkCountsTheListAndComplementsAtALinkOutsideTheSet) {
    // Stays allocated through the damage below, so the sound list of set 3 is one shorter than the
    // set.
    void* held = os_block_alloc(40);  // set 3
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) {
        EXPECT_EQ(os_block_free_list_count(s), os_block_set_stats_get(s).free_count) << s;
    }
    const std::uint16_t healthy = static_cast<std::uint16_t>(os_block_set_table[3].count - 1);
    EXPECT_EQ(os_block_free_list_count(3), healthy);

    // A released block heads its set's list: damage its link.
    void* p = os_block_alloc(40);
    os_block* head = record_of(p);
    os_block_dealloc(p);
    const std::uintptr_t good = head->link;
    // These two give real record addresses on either side of set 3's range, so a link check that
    // tested just one end of the range, or just the pool as a whole, would let one of them pass.
    void* below = os_block_alloc(28);  // set 2, just below set 3 in the pool
    void* above = os_block_alloc(64);  // set 4, just above
    const auto address = [](const void* q) { return reinterpret_cast<std::uintptr_t>(record_of(q)); };
    struct Case {
        const char* what;
        std::uintptr_t link;
        std::uint16_t want;
    };
    // The damaged link sits in the first record, so the walk has counted one block when it meets
    // it and returns the complement of 1, 0xFFFE. A link into the set must also hit the start of a
    // record. A loop has no bad link to find; there the walk ends at the number of blocks in the
    // set.
    const Case cases[] = {
        {"outside the pool", 0x1000, static_cast<std::uint16_t>(~1u)},
        {"a block of the set below", address(below), static_cast<std::uint16_t>(~1u)},
        {"a block of the set above", address(above), static_cast<std::uint16_t>(~1u)},
        {"inside a block of the set", good + offsetof(os_block, shadow), static_cast<std::uint16_t>(~1u)},
        {"the block itself (a loop)", reinterpret_cast<std::uintptr_t>(head),
         static_cast<std::uint16_t>(os_block_set_table[3].count)},
    };
    for (const Case& c : cases) {
        head->link = c.link;
        EXPECT_EQ(os_block_free_list_count(3), c.want) << c.what;
    }
    // The link has to be whole again before the set is used further, since a later request would
    // take the damaged link over as the new head of the list.
    head->link = good;
    EXPECT_EQ(os_block_free_list_count(3), healthy);
    // Set numbers just outside 0 to OS_BLOCK_SET_COUNT - 1 give 0 and do not index the table.
    EXPECT_EQ(os_block_free_list_count(-1), 0);
    EXPECT_EQ(os_block_free_list_count(OS_BLOCK_SET_COUNT), 0);

    // An exhausted set has an empty list.
    std::vector<void*> all;
    // Set 16 has 5 blocks, so five requests of 2052 bytes use it up without reaching heap A.
    for (std::uint32_t i = 0; i < os_block_set_table[16].count; ++i) all.push_back(os_block_alloc(2052));
    EXPECT_EQ(os_block_free_list_count(16), 0);
    for (void* b : all) os_block_dealloc(b);
    for (void* b : {held, below, above}) os_block_dealloc(b);
}

// The heap's share is its free words divided by the words one block takes: 786418 / 755 = 1041
// blocks of 3000 bytes, and no set adds to that. For 12 bytes the same sum gives 786418 / 8 =
// 98302, already more than 16 bits hold, hence the 0xFFFF at the end.
TEST_F(MemTest, CountReadAddsHeapAToTheFreeBlocksOfFittingSets) {
    const std::uint32_t heap_3000 = os_heap_block_count(3000);
    // (786425 - 7) / ((3000 + 3) / 4 + 5)
    EXPECT_EQ(heap_3000, (OS_HEAP_A_WORDS - 7) / (750 + 5));
    EXPECT_EQ(os_block_count_read(3000), heap_3000);
    EXPECT_EQ(os_block_count_read(2052), 5 + os_heap_block_count(2052));
    void* p = os_block_alloc(2052);
    EXPECT_EQ(os_block_count_read(2052), 4 + os_heap_block_count(2052));
    os_block_dealloc(p);
    // Many small requests: the 16-bit result saturates.
    EXPECT_EQ(os_block_count_read(12), 0xFFFF);
}

// The second releases deliberately go through the other function as well: the heap A block through
// os_heap_free and the heap B block through os_block_dealloc. None of them may change a count, and
// double_free stays 0 too, so an ignored release leaves no trace in the error counters.
TEST_F(MemTest, SecondReleaseNullAndConstantsAreIgnored) {
    static const char constant_event[16] = {1};
    void* pool = os_block_alloc(40);
    void* heap = os_block_alloc(3000);
    void* heap_b = os_heap_alloc_wait(100);
    os_block_dealloc(pool);
    os_block_dealloc(heap);
    os_heap_free(heap_b);
    os_block_dealloc(pool);
    os_block_dealloc(heap);
    os_block_dealloc(heap_b);
    os_heap_free(heap);
    os_block_dealloc(nullptr);
    // The array was never handed out by an allocator. The cast just satisfies the parameter type;
    // a release that wrote to the array would be writing to a constant.
    os_block_dealloc(const_cast<char*>(constant_event));
    os_heap_free(const_cast<char*>(constant_event));
    EXPECT_EQ(os_block_set_stats_get(3).allocated, 0);
    EXPECT_EQ(os_block_set_stats_get(3).free_count, os_block_set_table[3].count);
    EXPECT_EQ(os_heap_statistics_get().allocations, 0u);
    EXPECT_EQ(os_error_counts_get().double_free, 0);
    std::uint8_t task;
    std::uint32_t caller;
    EXPECT_EQ(os_double_free_info_get(&task, &caller), 0);
}

// os_block_dealloc takes pool and heap blocks alike, but os_heap_free must do nothing for a pool
// block, which stays allocated until the right call.
TEST_F(MemTest, HeapFreeLeavesPoolBlocksAlone) {
    void* p = os_block_alloc(12);
    os_heap_free(p);
    EXPECT_TRUE(os_block_known(p));
    EXPECT_EQ(os_block_live(p), 1);
    os_block_dealloc(p);
}

using MemDeathTest = MemTest;

// Each case damages one word that the release checks and expects the process to end with the reset
// code. The damage is done in the child process of EXPECT_EXIT, so the pool and heaps of the
// parent stay whole and the loop can go on to the next case.
TEST_F(MemDeathTest, DamagedOrStaleBlocksTakeTheResetPath) {
    // In this style the child runs the test binary anew up to the death statement and does not
    // carry on from a bare fork, which matters in a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        void (*damage)(void* p);
        std::uint32_t length;
    };
    const Case cases[] = {
        {"pool link neither allocated nor free",
         [](void* p) { record_of(p)->link = 0x1234; }, 40},
        {"pool block already free on the phone side",
         [](void* p) { record_of(p)->link = OS_BLOCK_LINK_END; }, 40},
        {"pool shadow word overwritten",
         [](void* p) { record_of(p)->shadow = 0; }, 40},
        {"word in front of the block points between pool blocks",
         [](void* p) {
             // One byte past the record's start lies within the pool but is not the address of any
             // record's shadow field.
             const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(record_of(p)) + 1;
             std::memcpy(static_cast<unsigned char*>(p) - OS_BLOCK_HOST_HEADER, &a, sizeof a);
         },
         40},
        {"word in front of the block points nowhere",
         [](void* p) { std::memset(static_cast<unsigned char*>(p) - OS_BLOCK_HOST_HEADER, 0x5A, 8); },
         40},
        {"heap mark damaged",
         [](void* p) { heap_block_of(p)[OS_HEAP_W_MARK] = 0; }, 3000},
        {"heap guard damaged",
         [](void* p) {
             // An allocated heap block holds its size negated, so -size is its length in words and
             // the guard is its last word. For 3000 bytes that is 750 + 5 = 755 words: the size
             // word reads -755 and the guard is b[754].
             std::uintptr_t* b = heap_block_of(p);
             b[-static_cast<std::intptr_t>(b[OS_HEAP_W_SIZE]) - 1] = 0;
         },
         3000},
        {"heap block already free on the phone side",
         [](void* p) {
             // Turning the sign round makes the size positive, which is how a free block looks.
             std::uintptr_t* b = heap_block_of(p);
             b[OS_HEAP_W_SIZE] = static_cast<std::uintptr_t>(-static_cast<std::intptr_t>(b[OS_HEAP_W_SIZE]));
         },
         3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                reset_exit_install();
                void* p = os_block_alloc(c.length);
                c.damage(p);
                os_block_dealloc(p);
            },
            ::testing::ExitedWithCode(kResetExit), "reset: reason 22");
    }
}

// The host heap refuses: nothing is taken on the phone side and no block is
// returned.
std::atomic<bool> refuse{false};
// std::aligned_alloc wants a size that is a multiple of the alignment, so the bytes are rounded up
// to 16s: 17 becomes 32. The 16 matches the alignment that the first test checks on every pointer.
void* refusing_alloc(std::size_t bytes) {
    if (refuse.load()) return nullptr;
    return std::aligned_alloc(16, (bytes + 15) & ~static_cast<std::size_t>(15));
}

TEST_F(MemTest, RefusedHostAllocationTakesNothing) {
    const os_mem_host_heap heap{refusing_alloc, std::free};
    os_mem_host_heap_set(&heap);
    refuse = true;
    const os_heap_statistics before = os_heap_statistics_get();
    // The four requests take the four routes: 12 bytes set 0, 500 bytes set 11, 3000 bytes heap A
    // and 100 bytes heap B. Whatever the phone side took must be given back when the host heap
    // says no, which the unchanged counts below show.
    EXPECT_EQ(os_block_alloc(12), nullptr);
    EXPECT_EQ(os_block_alloc_no_wait(500), nullptr);
    EXPECT_EQ(os_block_alloc(3000), nullptr);
    EXPECT_EQ(os_heap_alloc_wait(100), nullptr);
    EXPECT_EQ(os_block_set_stats_get(0).free_count, os_block_set_table[0].count);
    EXPECT_EQ(os_block_set_stats_get(0).allocated, 0);
    EXPECT_EQ(os_block_set_stats_get(11).allocated, 0);
    const os_heap_statistics after = os_heap_statistics_get();
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.free_bytes, before.free_bytes);
    // With the refusal over, the same request succeeds, so the failures have not left the set
    // unusable.
    refuse = false;
    void* p = os_block_alloc(12);
    EXPECT_NE(p, nullptr);
    os_block_dealloc(p);
}

TEST_F(MemTest, HeapReleasesMergeNeighboursAndKeepTheHeapConsistent) {
    const os_heap_statistics empty = os_heap_statistics_get();
    void* a = os_heap_alloc(4000);
    void* b = os_heap_alloc(4000);
    void* c = os_heap_alloc(4000);
    void* zero = os_heap_alloc(0);
    ASSERT_TRUE(a && b && c && zero);
    os_heap_statistics s = os_heap_statistics_get();
    EXPECT_EQ(s.allocations, 4u);
    EXPECT_EQ(s.zero_length_requests, 1u);
    // A request of 4000 bytes takes 1000 user words and 5 more for the header and guard, 1005 in
    // all.
    EXPECT_EQ(s.largest_block_bytes, (1000 + 5) * 4u);
    // Zero length is served as 8 bytes: 2 user words + 5.
    EXPECT_EQ(s.allocated_bytes, (3 * 1005 + 7) * 4u);

    // In memory the order is free area, zero, c, b, a. Releasing b leaves a second free block; a
    // joins b, and zero joins the free area, so the count stays at 2; c lies between the two and
    // joins both into 1. Together the steps cover a merge with the block below, with the block
    // above and with both.
    const struct {
        void* p;
        std::uint32_t free_blocks;
    } steps[] = {{b, 2}, {a, 2}, {zero, 2}, {c, 1}};  // blocks are cut from the end
    for (const auto& step : steps) {
        os_heap_free(step.p);
        s = os_heap_statistics_get();
        EXPECT_EQ(s.free_blocks, step.free_blocks);
        EXPECT_EQ(s.bad_marks + s.bad_free_links + s.bad_prev_links + s.bad_guards + s.inconsistencies, 0);
    }
    EXPECT_EQ(s.free_bytes, empty.free_bytes);
    EXPECT_EQ(s.allocated_bytes, 0u);
    EXPECT_EQ(s.allocated_bytes_peak, (3 * 1005 + 7) * 4u);
    // Both extremes keep the moment when all four blocks were out: 3 * 1005 + 7 = 3022 words, or
    // 12088 bytes.
    EXPECT_EQ(s.free_bytes_min, empty.free_bytes - (3 * 1005 + 7) * 4u);
    EXPECT_EQ(os_heap_block_count(3000), empty.free_bytes / 4 / 755);
}

TEST_F(MemTest, HeapSplitsABlockOnlyWhenTheRestHoldsAWholeBlock) {
    // Heap A starts as one free block; a request leaving `rest` words of it
    // splits it when the rest can be a block of its own (7 words), and
    // otherwise takes the whole block.
    constexpr std::uint32_t kFree = OS_HEAP_A_WORDS - OS_HEAP_END_BLOCK_WORDS;
    // Seven words are the smallest block: 2 user words and 5 for header and guard. A rest of 7
    // therefore stays free as a block of its own, and with a rest of 6 the request gets those
    // words too, so that no piece is left that the free list could not hold.
    const struct {
        std::uint32_t rest;
        bool split;
    } cases[] = {{8, true}, {7, true}, {6, false}, {1, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        // The request is worked out backwards from the block wanted: less the 5 words beside the
        // user's, then in bytes.
        const std::uint32_t words = kFree - c.rest;
        void* p = os_heap_alloc(static_cast<std::int32_t>((words - 5) * 4));
        ASSERT_NE(p, nullptr);
        const os_heap_statistics s = os_heap_statistics_get();
        const std::uint32_t taken = c.split ? words : kFree;
        EXPECT_EQ(s.allocated_bytes, taken * 4);
        EXPECT_EQ(s.largest_block_bytes, taken * 4);
        EXPECT_EQ(s.free_bytes, (kFree - taken) * 4);
        EXPECT_EQ(s.free_blocks, c.split ? 1u : 0u);
        EXPECT_EQ(s.bad_marks + s.bad_free_links + s.bad_prev_links + s.bad_guards + s.inconsistencies, 0);
        // What is left serves exactly the requests that fit it.
        EXPECT_EQ(os_heap_block_count(8), c.split ? 1u : 0u);
        os_heap_free(p);
        EXPECT_EQ(os_heap_statistics_get().free_blocks, 1u);
        EXPECT_EQ(os_heap_statistics_get().free_bytes, kFree * 4);
        reset_memory();
    }
}

TEST_F(MemTest, HeapRequestsAreRoundedUpToWholeWordsOfAtLeastEightBytes) {
    // Four header words and the guard beside the user words.
    const struct {
        // The length is raised to at least 8 bytes, rounded up to words, and 5 are added: 9 bytes
        // make 3 + 5 = 8 words, 13 bytes make 4 + 5 = 9.
        std::int32_t length;
        std::uint32_t words;
    } cases[] = {{0, 7}, {1, 7}, {8, 7}, {9, 8}, {12, 8}, {13, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        void* p = os_heap_alloc(c.length);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(os_heap_statistics_get().allocated_bytes, c.words * 4);
        std::memset(p, 0x5A, static_cast<std::size_t>(c.length));
        os_heap_free(p);
    }
}

TEST_F(MemTest, HeapBServesWhatFitsItsFreeBlockAndHeapATheRest) {
    // Heap B starts as one free block of 17993 - 7 words.
    constexpr std::uint32_t kFreeB = OS_HEAP_B_WORDS - OS_HEAP_END_BLOCK_WORDS;
    // The largest request that heap B can serve: (17986 - 5) * 4 = 71924 bytes. One byte more
    // rounds up to another word and needs 17987 words, so it goes to heap A.
    const std::int32_t fits = static_cast<std::int32_t>((kFreeB - 5) * 4);
    // A negative length asks for that many bytes all the same, in the form that does not wait. The
    // statistics count heap A, so allocations staying at 0 shows that heap B served it.
    void* in_b = os_heap_alloc_wait(-fits);
    ASSERT_NE(in_b, nullptr);
    EXPECT_EQ(os_heap_statistics_get().allocations, 0u) << "heap A served what heap B holds";
    os_heap_free(in_b);
    void* in_a = os_heap_alloc_wait(-(fits + 1));
    ASSERT_NE(in_a, nullptr);
    EXPECT_EQ(os_heap_statistics_get().allocations, 1u) << "heap B served more than it holds";
    os_heap_free(in_a);
    EXPECT_EQ(os_heap_statistics_get().allocations, 0u);
}

TEST_F(MemTest, ReleasedBlocksOfAtLeast4101WordsGoToTheEndOfTheFreeList) {
    // Blocks are cut from the end of the free area, so the order of requests
    // gives the layout: [free][sep2][small][sep1][released][top]. The small
    // block is released first (head of the list), then the one under test:
    // at the head too when small, else moved behind the small one. The next
    // small request comes from whichever is first.
    for (const std::uint32_t words : {4100u, 4101u}) {
        SCOPED_TRACE(words);
        // The blocks of 100 bytes are spacers: they keep the small block, the one under test and
        // the free area from merging, so that three separate free blocks are on the list when the
        // last request comes.
        void* top = os_heap_alloc(100);
        void* released = os_heap_alloc(static_cast<std::int32_t>((words - 5) * 4));
        void* sep1 = os_heap_alloc(100);
        void* small = os_heap_alloc(200);
        void* sep2 = os_heap_alloc(100);
        ASSERT_TRUE(top && released && sep1 && small && sep2);
        // Taken before the release, while the word in front of the user's memory can still be
        // read; later it serves as an address to compare with.
        const std::uintptr_t* block = heap_block_of(released);
        os_heap_free(small);
        os_heap_free(released);
        EXPECT_EQ(os_heap_statistics_get().free_blocks, 3u);
        void* next = os_heap_alloc(8);
        const std::uintptr_t* at = heap_block_of(next);
        // A request is cut from the end of the free block it comes from, so one served from the
        // released block starts behind that block's first word and before its end. With 4100 words
        // that must be so; with 4101 the small block is first and serves it.
        const bool from_released = at > block && at < block + words;
        EXPECT_EQ(from_released, words < 4101) << "served from the wrong free block";
        for (void* p : {next, top, sep1, sep2}) os_heap_free(p);
        const os_heap_statistics s = os_heap_statistics_get();
        EXPECT_EQ(s.free_blocks, 1u);
        EXPECT_EQ(s.bad_marks + s.bad_free_links + s.bad_prev_links + s.bad_guards + s.inconsistencies, 0);
    }
}

TEST_F(MemTest, HeapsChooseTheBlockTheFreeListWalkChooses) {
    // Random requests and releases; before each request the walk of the free
    // list from its head says which free block first fits, and the request
    // must be served from it (from its end when the rest stays a block), and
    // the longest walk must be the statistics' longest search. The registry
    // of live blocks follows every request and release.
    struct Case {
        const char* what;
        bool heap_b;             // heap B first, then heap A
        std::uint32_t max_small; // most requests up to this many bytes
        std::uint32_t max_big;   // one in eight up to this many
        std::size_t held;        // blocks held at most
        int rounds;
        unsigned seed;
    };
    const Case cases[] = {
        {"small blocks", false, 300, 300, 400, 20000, 1u},
        {"small and big blocks (big ones go behind the others)", false, 500, 60000, 300, 20000, 2u},
        {"until heap A runs out", false, 2000, 400000, 60, 4000, 3u},
        {"a long free list", false, 64, 64, 6000, 30000, 4u},
        {"heap B, then heap A", true, 400, 30000, 200, 20000, 5u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_memory();
        std::vector<std::pair<void*, std::uint32_t>> held;
        unsigned seed = c.seed;
        // A linear congruential generator with fixed seeds, so a failing round can be repeated.
        // The lowest 8 bits are dropped because in such a generator they repeat after few steps,
        // which would show in the small remainders taken here.
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        std::uint32_t longest = 0;
        int failures = 0;
        for (int i = 0; i < c.rounds; ++i) {
            // Releases one block when the limit is reached, and otherwise on about two turns in
            // five, so the number held tends to grow towards the limit.
            if (held.size() >= c.held || (!held.empty() && next() % 5 < 2)) {
                const std::size_t k = next() % held.size();
                os_heap_free(held[k].first);
                ASSERT_FALSE(os_block_known(held[k].first)) << "round " << i;
                // The last entry fills the gap; the order in the vector does not matter, as the
                // next release picks at random.
                held[k] = held.back();
                held.pop_back();
                continue;
            }
            const std::uint32_t length = next() % 8 == 0 ? next() % c.max_big : next() % c.max_small;
            const std::uint32_t words = (std::max<std::uint32_t>(length, 8) + 3) / 4 + 5;
            std::uint32_t visited_b = 0, visited_a = 0;
            // Both walks, and the size read from the chosen block, must come before the request,
            // which changes the free list and shrinks that block.
            const std::uintptr_t* in_b = c.heap_b ? os_heap_first_fit_walk(1, length, &visited_b) : nullptr;
            const std::uintptr_t* in_a = os_heap_first_fit_walk(0, length, &visited_a);
            const std::uintptr_t* from = in_b ? in_b : in_a;
            const std::uint32_t size = from ? static_cast<std::uint32_t>(from[OS_HEAP_W_SIZE]) : 0;
            // Heap A is searched just when heap B has nothing, so its walk counts in the longest
            // search only then. A walk that finds no block counts too, which is why this stands
            // ahead of the check for failure.
            if (!in_b) longest = std::max(longest, visited_a);
            void* p = c.heap_b ? os_heap_alloc_wait(-static_cast<std::int32_t>(length))
                               : os_heap_alloc(-static_cast<std::int32_t>(length));
            if (!from) {
                ASSERT_EQ(p, nullptr) << "round " << i;
                ++failures;
                continue;
            }
            ASSERT_NE(p, nullptr) << "round " << i;
            // With a free block of 100 words and a request of 80, the rest of 20 stays in front
            // and the new block starts at from + 20. With a rest under 7 the whole block is taken
            // and starts at from itself.
            const std::uintptr_t* expected = size - words < 7 ? from : from + (size - words);
            ASSERT_EQ(heap_block_of(p), expected) << "round " << i << ", " << length << " bytes";
            std::memset(p, 0x5A, length);
            held.emplace_back(p, length);
        }
        // The registry of live blocks knows every held block and its length.
        for (const auto& [p, length] : held) ASSERT_EQ(os_block_requested_size(p), length);
        const os_heap_statistics s = os_heap_statistics_get();
        EXPECT_EQ(s.longest_search, longest);
        EXPECT_EQ(s.bad_marks + s.bad_free_links + s.bad_prev_links + s.bad_guards + s.inconsistencies, 0);
        // Just the case with requests of up to 400000 bytes is meant to exhaust heap A; without a
        // failure there, the path that returns null would go untested.
        if (c.max_big > 100000) EXPECT_GT(failures, 0) << "heap A never ran out";
        for (const auto& held_block : held) os_heap_free(held_block.first);
        // However the releases fell, everything must have merged back into one free block.
        EXPECT_EQ(os_heap_statistics_get().free_blocks, 1u);
    }
}

TEST_F(MemTest, HeapBFallsBackToHeapAAndNoWaitGivesNoneWhenFull) {
    // Heap B holds 17993 - 7 words; a request of 80000 bytes cannot fit it.
    void* big = os_heap_alloc_wait(80000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(os_heap_statistics_get().allocations, 1u);  // from heap A
    void* small = os_heap_alloc_wait(-100);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(os_heap_statistics_get().allocations, 1u);  // from heap B
    os_heap_free(big);
    os_heap_free(small);

    // Both requests are larger than heap A as a whole (3145672 bytes), so they fail even with
    // nothing else allocated, and each raises heap_full by one.
    const std::uint16_t full_before = os_error_counts_get().heap_full;
    EXPECT_EQ(os_block_alloc_no_wait(4000000), nullptr);
    EXPECT_EQ(os_heap_alloc(-4000000), nullptr);
    EXPECT_EQ(os_error_counts_get().heap_full, full_before + 2);
    // Outside a phone task the waiting forms cannot wait.
    EXPECT_EQ(os_block_alloc(4000000), nullptr);
}

TEST_F(MemTest, HostThreadsAllocateAndReleaseConcurrently) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 3000;
    // The lengths spread over sets from the smallest to the largest, and 2100 and 6000 are beyond
    // them all, so the threads meet in the pool as well as in the heaps.
    static const std::uint32_t lengths[] = {0, 10, 12, 30, 64, 150, 500, 1000, 2052, 2100, 6000};
    std::atomic<int> failures{0};
    std::vector<host::Thread> threads(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads[t].start("mem_test", [t, &failures] {
            std::vector<void*> held;
            unsigned seed = 12345u + t;
            for (int i = 0; i < kRounds; ++i) {
                seed = seed * 1103515245u + 12345u;
                const std::uint32_t len = lengths[(seed >> 8) % std::size(lengths)];
                // The route, the length and the block to release are taken from different bits of
                // the seed. Each thread starts from its own seed, so the sequences differ between
                // threads but are the same on every run.
                void* p = (seed >> 4) & 1 ? os_block_alloc_no_wait(len) : os_heap_alloc_wait(-static_cast<std::int32_t>(len));
                // No request may fail: a thread holds at most 9 blocks at a time, so six threads
                // hold 54, and even at 6000 bytes each that is about a tenth of heap A. Failures
                // are counted in an atomic and judged after the join.
                if (!p) {
                    failures.fetch_add(1);
                    continue;
                }
                std::memset(p, t, len);
                held.push_back(p);
                if (held.size() > 8 || (seed >> 12) % 3 == 0) {
                    const std::size_t k = (seed >> 16) % held.size();
                    os_block_dealloc(held[k]);
                    os_block_dealloc(held[k]);  // ignored
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
                }
            }
            for (void* p : held) os_block_dealloc(p);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // With all threads joined, every set must be back at 0 allocated and heap A at a single free
    // block; an update lost between two threads would show up here or in the damage counts.
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) EXPECT_EQ(os_block_set_stats_get(s).allocated, 0) << s;
    const os_heap_statistics st = os_heap_statistics_get();
    EXPECT_EQ(st.allocations, 0u);
    EXPECT_EQ(st.free_blocks, 1u);
    EXPECT_EQ(st.bad_marks + st.bad_free_links + st.bad_prev_links + st.bad_guards + st.inconsistencies, 0);
}

}  // namespace
