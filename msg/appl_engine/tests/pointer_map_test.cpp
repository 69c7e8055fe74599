// The engine's pointer map and the reply routes built on it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine_test_support.h"
#include "pointer_map.h"

namespace pointer_map_test {
namespace {

using engine_test::CountedItem;
using engine_test::CountingDeleter;
using engine_test::DeletionLog;

// Exercises the map from 32-bit keys to pointers and then the reply routes, which hand out a key
// for each waiting request and give the route back once. Counted items show when the map deletes a
// value, which depends on its ownership and on the call used. Lookups and walks share one cursor,
// so the order of calls matters in the tests that read the current pair. The route tests end with
// the key counter wrapping and with all keys in use.
class PointerMapTest : public engine_test::EngineHeapCase {};

// Lists the pairs from the front and leaves the map's cursor at the end.
std::vector<std::pair<std::uint32_t, void*>> Pairs(PointerMap& map) {
    std::vector<std::pair<std::uint32_t, void*>> out;
    for (map.reset(); !map.at_end(); map.advance()) out.emplace_back(map.current_key(), map.current_value());
    return out;
}

TEST_F(PointerMapTest, InsertRefusesAPresentKeyAndPutReplacesIt) {
    // put deletes the value it replaces only when the map owns its values.
    for (const bool owns : {false, true}) {
        SCOPED_TRACE(owns ? "owning" : "not owning");
        DeletionLog log;
        CountingDeleter deleter;
        auto* first = new CountedItem(log);
        auto* second = new CountedItem(log);
        auto* third = new CountedItem(log);
        {
            PointerMap map(owns, &deleter);
            EXPECT_EQ(map.insert(5, first), PointerMap::kDone);
            // A refused value isn't taken over: second still belongs to the test and is free to go
            // into put below.
            EXPECT_EQ(map.insert(5, second), PointerMap::kRefused);
            EXPECT_EQ(map.find(5), first);
            EXPECT_EQ(map.count(), 1u);
            EXPECT_EQ(log.total(), 0);

            EXPECT_EQ(map.put(5, second), PointerMap::kDone);
            EXPECT_EQ(map.find(5), second);
            EXPECT_EQ(map.count(), 1u);
            EXPECT_EQ(log.of(first), owns ? 1 : 0);
            // From put, kNotFound is no failure: the key was absent and the pair has been added in
            // front. kDone means that an existing pair was given the value.
            EXPECT_EQ(map.put(6, third), PointerMap::kNotFound);
            EXPECT_EQ(Pairs(map), (std::vector<std::pair<std::uint32_t, void*>>{{6, third}, {5, second}}));

            // Replacing a value by itself must not delete it, even in an owning map, or the pair
            // would point at freed memory.
            EXPECT_EQ(map.put(6, third), PointerMap::kDone);  // the same value again stays alive
            EXPECT_EQ(log.of(third), 0);
        }
        EXPECT_EQ(log.of(second), owns ? 1 : 0);
        EXPECT_EQ(log.of(third), owns ? 1 : 0);
        // A map that doesn't own its values leaves all three alive, including the replaced one, so
        // the test deletes them.
        if (!owns) {
            delete first;
            delete second;
            delete third;
        }
    }
}

TEST_F(PointerMapTest, NewPairsGoInFrontAndLookupsTakeTheFirstMatch) {
    int a = 0, b = 0, c = 0;
    PointerMap map;
    map.insert(1, &a);
    map.insert(2, &b);
    map.insert(3, &c);
    EXPECT_EQ(Pairs(map), (std::vector<std::pair<std::uint32_t, void*>>{{3, &c}, {2, &b}, {1, &a}}));
    EXPECT_EQ(map.find_key(2), PointerMap::kDone);
    EXPECT_EQ(map.current_value(), &b);
    EXPECT_EQ(map.find_key(9), PointerMap::kNotFound);
    EXPECT_TRUE(map.at_end());
    // At the end the key reads 0 and the value null. Since 0 can also be a real key, at_end is the
    // way to tell.
    EXPECT_EQ(map.current_key(), 0u);
    EXPECT_EQ(map.current_value(), nullptr);
}

TEST_F(PointerMapTest, FindWithTakeHandsTheValueOverAndOfAnAbsentKeyChangesNothing) {
    DeletionLog log;
    auto* item = new CountedItem(log);
    PointerMap map(true, &virtual_item_deleter);
    map.insert(1, item);
    map.reset();
    map.advance();  // the cursor at the end
    // A miss with take set must not remove whatever the cursor is on or near. The only pair is
    // still there afterwards.
    EXPECT_EQ(map.find(2, true), nullptr);
    EXPECT_EQ(map.count(), 1u);
    EXPECT_EQ(map.find(1), item);
    // Taking removes the pair without deleting the value, although the map owns it, so the caller
    // has to delete the item.
    EXPECT_EQ(map.find(1, true), item);
    EXPECT_TRUE(map.is_empty());
    EXPECT_EQ(log.of(item), 0);
    EXPECT_EQ(map.find(1, true), nullptr);
    delete item;
}

TEST_F(PointerMapTest, EraseAndEraseValue) {
    DeletionLog log;
    CountingDeleter deleter;
    auto* shared = new CountedItem(log);
    auto* other = new CountedItem(log);
    PointerMap map(true, &deleter);
    map.insert(1, shared);
    map.insert(2, other);
    // One value under two keys: an owning map that deleted per pair would free it twice.
    map.insert(3, shared);
    EXPECT_EQ(map.erase(9), PointerMap::kNotFound);
    // The address of the log serves only as a value that no pair holds.
    EXPECT_EQ(map.erase_value(&log), PointerMap::kNotFound);
    EXPECT_EQ(map.count(), 3u);
    // Both pairs of the value go, the value is deleted once.
    EXPECT_EQ(map.erase_value(shared), PointerMap::kDone);
    EXPECT_EQ(deleter.calls.of(shared), 1);
    EXPECT_EQ(map.count(), 1u);
    EXPECT_EQ(map.erase(2), PointerMap::kDone);
    EXPECT_EQ(log.of(other), 1);
    EXPECT_TRUE(map.is_empty());
}

TEST_F(PointerMapTest, FindValueAndRemoveCurrentWalkFromTheCursor) {
    int a = 0, b = 0;
    PointerMap map;
    map.insert(1, &a);
    map.insert(2, &b);
    map.insert(3, &a);  // 3 a, 2 b, 1 a
    map.reset();
    EXPECT_EQ(map.find_value(&a), PointerMap::kDone);
    EXPECT_EQ(map.current_key(), 3u);
    // The search includes the pair under the cursor, so without this step it would find key 3
    // again instead of going on to key 1.
    map.advance();
    EXPECT_EQ(map.find_value(&a), PointerMap::kDone);
    EXPECT_EQ(map.current_key(), 1u);
    EXPECT_EQ(map.remove_current(), PointerMap::kDone);
    // Key 1 was the last pair, so its removal left the cursor at the end. The search doesn't start
    // over, and key 3 is missed although it still holds the value.
    EXPECT_EQ(map.find_value(&a), PointerMap::kNotFound);
    EXPECT_EQ(map.remove_current(), PointerMap::kNotFound);
    EXPECT_EQ(Pairs(map), (std::vector<std::pair<std::uint32_t, void*>>{{3, &a}, {2, &b}}));
}

TEST_F(PointerMapTest, ClearAndDestroyDeleteOwnedValuesOnce) {
    DeletionLog log;
    CountingDeleter deleter;
    std::vector<CountedItem*> items;
    {
        PointerMap map(true, &deleter);
        for (std::uint32_t k = 0; k < 3; ++k) {
            items.push_back(new CountedItem(log));
            map.insert(k, items.back());
        }
        map.clear();
        EXPECT_TRUE(map.is_empty());
        for (CountedItem* item : items) EXPECT_EQ(deleter.calls.of(item), 1);
        map.insert(7, new CountedItem(log));
    }
    // Three deletions come from clear and the fourth from destroying the map with key 7 in it,
    // which shows that the map works on after clear.
    EXPECT_EQ(deleter.calls.total(), 4);
    {
        PointerMap map(true);  // no deleter: the heap's free
        map.insert(1, engine_alloc(40));
        // The replaced block is freed by put and the new one by the destructor.
        map.put(1, engine_alloc(40));
    }
}

TEST_F(PointerMapTest, ReplyRouteKeysRunOneToAThousandAndWrap) {
    int peer = 0;
    ReplyRouteMap routes;
    std::vector<std::uint32_t> keys;
    for (int i = 0; i < 1001; ++i) {
        const std::uint32_t key = routes.add(&peer, static_cast<std::uint32_t>(i));
        keys.push_back(key);
        // Taking removes the route from the map and passes the block to the caller, which is why
        // it is freed with engine_free below.
        ReplyRoute* route = routes.take(key);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->peer, &peer);
        EXPECT_EQ(route->transaction_id, static_cast<std::uint32_t>(i));
        EXPECT_EQ(routes.take(key), nullptr);  // answered once only
        engine_free(route);
    }
    EXPECT_EQ(keys[0], 1u);
    EXPECT_EQ(keys[999], 1000u);
    // Every route was taken before the next was added, so key 1 was free again when the 1001st
    // request wrapped round.
    EXPECT_EQ(keys[1000], 1u);
}

TEST_F(PointerMapTest, ReplyRoutesSkipKeysStillWaitingAndGiveNoneWhenAllAreTaken) {
    int peer = 0;
    ReplyRouteMap routes;
    for (std::uint32_t i = 1; i <= 1000; ++i) ASSERT_EQ(routes.add(&peer, i), i);
    // All 1000 wait for their answer: no key, and the new route is not kept.
    const std::uint64_t blocks = live_blocks_taken();
    // Keys start at 1, which leaves 0 to mean that no key was free. The unchanged block count
    // shows that nothing allocated for the refused route stays behind.
    EXPECT_EQ(routes.add(&peer, 7), 0u);
    EXPECT_EQ(live_blocks_taken(), blocks);
    EXPECT_EQ(routes.count(), 1000u);
    // One answered: its key is the only one to give, whichever the counter.
    engine_free(routes.take(500));
    // The search passes over the keys in use until it meets 500, and the counter then stands at
    // 501. With all 1000 taken again, the next add gives 0.
    EXPECT_EQ(routes.add(&peer, 8), 500u);
    EXPECT_EQ(routes.find(500) ? static_cast<ReplyRoute*>(routes.find(500))->transaction_id : 0u, 8u);
    EXPECT_EQ(routes.next_key(), 501u);
    EXPECT_EQ(routes.add(&peer, 9), 0u);
    // The first answered: the keys after 1000 restart at 1.
    engine_free(routes.take(1));
    // Starting from 501, the search finds every key up to 1000 in use, wraps to 1, which was just
    // freed, and leaves the counter at 2.
    EXPECT_EQ(routes.add(&peer, 10), 1u);
    EXPECT_EQ(routes.next_key(), 2u);
}

}  // namespace

}  // namespace pointer_map_test
