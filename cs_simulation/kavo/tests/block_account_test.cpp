// The block allocation registry: a record per block set with its counters
// and its list of blocks, newest first, and the one walk of the registry.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "kavo_block_account.h"
#include "os_mem.h"

namespace {

using Entry = std::tuple<std::uint16_t, void*, std::uint16_t>;

std::vector<Entry> Walk(KavoBlockAccount* record) {
    std::vector<Entry> seen;
    std::uint16_t owner = 7, size = 7;
    void* block = &owner;
    while (kavo_block_account_next(record, 0, &owner, &block, &size)) seen.emplace_back(owner, block, size);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0);
    return seen;
}

struct Records {
    KavoBlockAccount* a = nullptr;
    KavoBlockAccount* b = nullptr;
    Records() {
        EXPECT_EQ(kavo_block_account_create(&a, 3), 1);
        EXPECT_EQ(kavo_block_account_create(&b, 4), 1);
    }
    ~Records() {
        kavo_block_account_delete(a);
        kavo_block_account_delete(b);
    }
};

int A, B, C;

TEST(BlockAccount, ARecordCopiesItsSetAndCounts) {
    Records r;
    std::uint16_t v = 0;
    EXPECT_EQ(kavo_block_account_count(r.a, 0, &v), 1);
    EXPECT_EQ(v, os_block_set_table[3].count);
    EXPECT_EQ(kavo_block_account_size(r.a, 0, &v), 1);
    EXPECT_EQ(v, os_block_set_table[3].size);
    EXPECT_EQ(kavo_block_account_allocated(r.a, 0, &v), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(kavo_block_account_free(r.a, 0, &v), 1);
    EXPECT_EQ(v, os_block_set_table[3].count);
    ASSERT_EQ(kavo_block_account_add(r.a, 0, 12, &A, 10), 1);
    ASSERT_EQ(kavo_block_account_add(r.a, 0, 13, &B, 20), 1);
    kavo_block_account_allocated(r.a, 0, &v);
    EXPECT_EQ(v, 2);
    kavo_block_account_free(r.a, 0, &v);
    EXPECT_EQ(v, os_block_set_table[3].count - 2);
    EXPECT_EQ(r.a->requested, 30u);
    EXPECT_EQ(r.a->additions, 2u);
    // A missing record gives 0 and 0; an unknown set gives no record.
    v = 9;
    EXPECT_EQ(kavo_block_account_allocated(nullptr, 0, &v), 0);
    EXPECT_EQ(v, 0);
    KavoBlockAccount* none = &*r.a;
    EXPECT_EQ(kavo_block_account_create(&none, OS_BLOCK_SET_COUNT), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(kavo_block_account_add(nullptr, 0, 1, &A, 1), 0);
}

TEST(BlockAccount, TheWalkGivesTheNewestFirstAndOnce) {
    Records r;
    kavo_block_account_add(r.a, 0, 1, &A, 10);
    kavo_block_account_add(r.a, 0, 2, &B, 20);
    kavo_block_account_add(r.a, 0, 3, &C, 30);
    EXPECT_EQ(Walk(r.a), (std::vector<Entry>{{3, &C, 30}, {2, &B, 20}, {1, &A, 10}}));
    // Right after a whole walk the same record gives nothing, until another
    // record has been walked.
    EXPECT_EQ(Walk(r.a), std::vector<Entry>{});
    Walk(r.b);
    EXPECT_EQ(Walk(r.a).size(), 3u);
    // One block: once.
    kavo_block_account_add(r.b, 0, 9, &A, 1);
    EXPECT_EQ(Walk(r.b), (std::vector<Entry>{{9, &A, 1}}));
}

TEST(BlockAccount, RemovalMovesTheHeadAndEmptiesTheList) {
    Records r;
    EXPECT_EQ(kavo_block_account_remove(r.a, 0, &A), 0);  // no nodes
    kavo_block_account_add(r.a, 0, 1, &A, 10);
    kavo_block_account_add(r.a, 0, 2, &B, 20);
    kavo_block_account_add(r.a, 0, 3, &C, 30);
    EXPECT_EQ(kavo_block_account_remove(r.a, 0, &C), 1);  // the head
    EXPECT_EQ(r.a->head->block, &B);
    EXPECT_EQ(kavo_block_account_remove(r.a, 0, &r), 1);  // not listed: nothing changes
    EXPECT_EQ(r.a->allocated, 2);
    EXPECT_EQ(kavo_block_account_remove(r.a, 0, &A), 1);
    EXPECT_EQ(r.a->requested, 20u);
    Walk(r.b);
    EXPECT_EQ(Walk(r.a), (std::vector<Entry>{{2, &B, 20}}));
    EXPECT_EQ(kavo_block_account_remove(r.a, 0, &B), 1);  // the only one
    EXPECT_EQ(r.a->head, nullptr);
    EXPECT_EQ(r.a->allocated, 0);
    EXPECT_EQ(r.a->requested, 0u);
    EXPECT_EQ(r.a->free, r.a->count);
}

TEST(BlockAccount, AWalkNeverGoesOnFromARemovedBlock) {
    Records r;
    int D;
    kavo_block_account_add(r.a, 0, 1, &A, 10);
    kavo_block_account_add(r.a, 0, 2, &B, 20);
    kavo_block_account_add(r.a, 0, 3, &C, 30);
    Walk(r.b);
    std::uint16_t owner, size;
    void* block;
    ASSERT_EQ(kavo_block_account_next(r.a, 0, &owner, &block, &size), 1);
    EXPECT_EQ(block, &C);
    // The walk's next node goes (its memory is freed) and a block comes: the
    // walk goes on from the node after the removed one and ends where it
    // started, before the new head.
    kavo_block_account_remove(r.a, 0, &B);
    kavo_block_account_add(r.a, 0, 4, &D, 40);
    std::vector<std::uint16_t> owners;
    while (kavo_block_account_next(r.a, 0, &owner, &block, &size)) owners.push_back(owner);
    EXPECT_EQ(owners, (std::vector<std::uint16_t>{1}));
    // Removing the last unreturned node ends the walk.
    Walk(r.b);
    ASSERT_EQ(kavo_block_account_next(r.a, 0, &owner, &block, &size), 1);
    kavo_block_account_remove(r.a, 0, &C);
    kavo_block_account_remove(r.a, 0, &A);
    EXPECT_EQ(kavo_block_account_next(r.a, 0, &owner, &block, &size), 0);
}

TEST(BlockAccount, PortBytesInBothForms) {
    EXPECT_EQ(kavo_port_byte_read(0), 0);
    EXPECT_EQ(kavo_port_byte_read_second(0, 0), 0);
}

}  // namespace
