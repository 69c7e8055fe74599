// The engine's pointer list: cursor moves under removal and insertion, and
// who deletes the items.
#include <gtest/gtest.h>

#include <vector>

#include "engine_test_support.h"
#include "pointer_list.h"

namespace pointer_list_test {
namespace {

using engine_test::CountedItem;
using engine_test::CountingDeleter;
using engine_test::DeletionLog;

// Drives the pointer list through its cursor and compares what is current, what is left and what
// was deleted. Items and Fill serve most tests with static integers, while the ownership tests use
// counted items whose log and deleter record deletions by address. A list deletes its items on
// clear or destruction only if it was built as owner, and the removal calls follow rules of their
// own. The fixture's heap count covers the list's nodes too.
class PointerListTest : public engine_test::EngineHeapCase {};

// Only their addresses matter. They are static, so a list whose deleter really deletes must give
// them up before it is destroyed.
int A = 1, B = 2, C = 3, D = 4;

// Only notes what it is asked to delete.
struct NotingDeleter : ItemDeleter {
    // Deleting nothing lets an owning list hold the static integers and still shows any deletion
    // the list asks for.
    void destroy(void* item) override { calls.note(item); }
    DeletionLog calls;
};

// The walk uses the list's own cursor and leaves it at the end, so checks of current or at_end
// have to come before this call.
std::vector<void*> Items(PointerList& list) {
    std::vector<void*> out;
    for (list.reset_cursor(); !list.at_end(); list.advance()) out.push_back(list.current());
    return out;
}

void Fill(PointerList& list) {
    list.push_back(&A);
    list.push_back(&B);
    list.push_back(&C);
}

TEST_F(PointerListTest, RemovingTheCurrentElementLeavesTheCursorOnTheOneThatFollowed) {
    struct Case {
        std::uint32_t position;
        void* after;  // current after the removal; null: at the end
        std::vector<void*> left;
    };
    // Removing B at position 1 leaves A and C with C current. A loop that removes items must
    // therefore not advance after a removal, or it would skip one.
    const Case cases[] = {
        {0, &B, {&B, &C}},
        {1, &C, {&A, &C}},
        {2, nullptr, {&A, &B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        PointerList list;
        Fill(list);
        ASSERT_TRUE(list.seek(c.position));
        EXPECT_EQ(list.remove_current(false), 2u);
        EXPECT_EQ(list.current(), c.after);
        EXPECT_EQ(list.at_end(), c.after == nullptr);
        EXPECT_EQ(Items(list), c.left);
    }
}

TEST_F(PointerListTest, RemovingAtTheEndReturnsOneAndChangesNothing) {
    PointerList empty;
    // The 1 is not a count here: the empty list and the list of three both return it. After a real
    // removal the result is the number of items left, so 1 alone doesn't tell the two cases apart.
    EXPECT_EQ(empty.remove_current(true), 1u);
    PointerList list;
    Fill(list);
    EXPECT_FALSE(list.seek(3));
    EXPECT_EQ(list.remove_current(true), 1u);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(Items(list), (std::vector<void*>{&A, &B, &C}));
}

TEST_F(PointerListTest, RemoveCurrentDeletesTheItemWhenAskedWhateverTheListOwns) {
    DeletionLog log;
    CountingDeleter deleter;
    PointerList list(false, &deleter);
    auto* kept = new CountedItem(log);
    auto* dropped = new CountedItem(log);
    list.push_back(dropped);
    list.push_back(kept);
    list.reset_cursor();
    // The argument decides, not the ownership given to the constructor: this list owns nothing,
    // yet true deletes the item and false below leaves it to the caller.
    EXPECT_EQ(list.remove_current(true), 1u);
    EXPECT_EQ(deleter.calls.of(dropped), 1);
    EXPECT_EQ(list.remove_current(false), 0u);
    EXPECT_EQ(log.of(kept), 0);
    delete kept;
}

TEST_F(PointerListTest, ClearWithoutOwnershipKeepsEveryItem) {
    DeletionLog log;
    CountingDeleter deleter;
    std::vector<CountedItem*> items;
    {
        PointerList list(false, &deleter);
        for (int i = 0; i < 3; ++i) {
            items.push_back(new CountedItem(log));
            list.push_front(items.back());
        }
        list.clear();
        EXPECT_TRUE(list.is_empty());
        EXPECT_TRUE(list.at_end());
        // The list is usable again after clear. Refilling it lets the same items also go through
        // the destructor.
        for (CountedItem* item : items) list.push_back(item);
    }  // destroyed without ownership as well
    EXPECT_EQ(log.total(), 0);
    EXPECT_EQ(deleter.calls.total(), 0);
    for (CountedItem* item : items) delete item;
}

TEST_F(PointerListTest, DestroyWithOwnershipDeletesEachItemOnce) {
    // Through a deleter, through each item's own destructor, through the
    // heap's free.
    DeletionLog log;
    CountingDeleter deleter;
    std::vector<CountedItem*> items;
    {
        PointerList list(true, &deleter);
        for (int i = 0; i < 4; ++i) {
            items.push_back(new CountedItem(log));
            list.push_back(items.back());
        }
    }
    // The items are gone by now, and their addresses serve only as keys into the two logs. One
    // deleter call and one destructor run are expected for each.
    for (CountedItem* item : items) {
        EXPECT_EQ(deleter.calls.of(item), 1);
        EXPECT_EQ(log.of(item), 1);
    }
    items.clear();
    // A log of its own: the new items may take the freed ones' addresses.
    DeletionLog second;
    {
        PointerList list(true, &virtual_item_deleter);
        for (int i = 0; i < 2; ++i) {
            items.push_back(new CountedItem(second));
            list.push_back(items.back());
        }
        list.push_back(nullptr);  // a null item is no deletion
    }
    for (CountedItem* item : items) EXPECT_EQ(second.of(item), 1);
    {
        // Without a deleter an owning list returns its items to the engine heap, so they have to
        // be engine_alloc blocks.
        PointerList list(true);
        for (int i = 0; i < 3; ++i) list.push_back(engine_alloc(24));
        EXPECT_EQ(live_blocks_taken(), 6u);  // three items, three nodes
    }
    EXPECT_EQ(live_blocks_taken(), 0u);
}

TEST_F(PointerListTest, PushAndInsertAtTheCursor) {
    PointerList list;
    EXPECT_EQ(list.push_back(&B), 1u);
    EXPECT_EQ(list.push_front(&A), 2u);
    // The cursor is on B in A, B. The insertion gives A, C, B and moves the cursor to the new
    // item, not past it.
    list.seek(1);
    EXPECT_EQ(list.insert_at_cursor(&C), 3u);  // before B
    EXPECT_EQ(list.current(), &C);
    list.seek(3);
    EXPECT_EQ(list.insert_at_cursor(&D), 4u);  // at the end: appended
    EXPECT_EQ(Items(list), (std::vector<void*>{&A, &C, &B, &D}));
    list.seek(4);
    EXPECT_EQ(list.push_back(&A), 5u);  // a cursor at the end now designates the new last node
    EXPECT_EQ(list.current(), &A);
}

TEST_F(PointerListTest, PopFrontNeverDeletesAndKeepsACursorBehindIt) {
    DeletionLog log;
    auto* first = new CountedItem(log);
    PointerList list(true, &virtual_item_deleter);
    list.push_back(first);
    list.push_back(&B);
    list.push_back(&C);
    // The cursor stands on the second node, right behind the one about to be unlinked, so the pop
    // has to leave it on B with the way on to C intact.
    list.seek(1);
    EXPECT_EQ(list.pop_front(), first);
    EXPECT_EQ(log.of(first), 0);
    EXPECT_EQ(list.current(), &B);
    list.advance();
    EXPECT_EQ(list.current(), &C);
    delete first;
    // B and C must leave the list before it is destroyed: it owns its items, and its deleter would
    // treat the integers as objects with a virtual destructor.
    EXPECT_EQ(list.pop_front(), &B);
    EXPECT_EQ(list.pop_front(), &C);
    EXPECT_EQ(list.pop_front(), nullptr);
    EXPECT_TRUE(list.at_end());
}

TEST_F(PointerListTest, SeekAdvancesAtMostNTimes) {
    struct Case {
        std::uint32_t items, n;
        bool on_element;
        void* current;
    };
    // With three items, seek(2) reaches C, while seek(3) and seek(100) both stop at the end and
    // return false with a null current.
    const Case cases[] = {
        {0, 0, false, nullptr}, {3, 0, true, &A}, {3, 2, true, &C}, {3, 3, false, nullptr}, {3, 100, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, seek " << c.n);
        PointerList list;
        if (c.items) Fill(list);
        EXPECT_EQ(list.seek(c.n), c.on_element);
        EXPECT_EQ(list.current(), c.current);
    }
}

TEST_F(PointerListTest, TakeCurrentAndAdvance) {
    PointerList list;
    Fill(list);
    list.reset_cursor();
    EXPECT_EQ(list.take_current_and_advance(), &A);
    EXPECT_EQ(list.take_current_and_advance(), &B);
    EXPECT_EQ(list.take_current_and_advance(), &C);
    EXPECT_EQ(list.take_current_and_advance(), nullptr);
    // Nothing is unlinked by taking: the calls only read and move on, and the count stays 3.
    EXPECT_EQ(list.count(), 3u);
}

TEST_F(PointerListTest, RemoveItemUnlinksTheFirstMatchOnlyAndKeepsTheCursor) {
    NotingDeleter deleter;
    PointerList list(true, &deleter);  // owning: still nothing here may be deleted
    list.push_back(&A);
    list.push_back(&B);
    list.push_back(&C);
    list.push_back(&B);
    list.seek(2);  // on C, whose link lies in the first B's node
    // The list goes from A, B, C, B to A, C, B. The cursor stays on C although the node before it
    // is gone, and the next step reaches the second B.
    EXPECT_EQ(list.remove_item(&B), 1u);
    EXPECT_EQ(list.current(), &C);
    list.advance();
    EXPECT_EQ(list.current(), &B);
    EXPECT_EQ(list.remove_item(&D), 1u);  // absent: 1 as well
    EXPECT_EQ(list.remove_item(&B), 1u);  // the current one: the cursor moves on to the end
    EXPECT_TRUE(list.at_end());
    EXPECT_EQ(Items(list), (std::vector<void*>{&A, &C}));
    EXPECT_EQ(deleter.calls.total(), 0);
}

TEST_F(PointerListTest, AddUniqueIgnoresNullAndItemsAlreadyThere) {
    PointerList list;
    list.add_unique(nullptr);
    list.add_unique(&A);
    list.add_unique(&B);
    list.add_unique(&A);
    // New items go in front, so B precedes A. The second A is ignored and doesn't move the first
    // one.
    EXPECT_EQ(Items(list), (std::vector<void*>{&B, &A}));
}

}  // namespace

}  // namespace pointer_list_test
