// The intrusive circular list library.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "clist.h"

namespace clist_test {

namespace {

struct Item {
    int value;
    Item* link;
};

std::vector<int> Values(clist_head* h) {
    std::vector<int> v;
    clist_iter it;
    for (clist_iter_init(&it, h); clist_iter_valid(&it); clist_iter_next(&it)) {
        v.push_back(static_cast<Item*>(clist_iter_current(&it))->value);
    }
    return v;
}

int ByValue(const void* e, const void* key) {
    return static_cast<const Item*>(e)->value - *static_cast<const int*>(key);
}

TEST(Clist, PushFrontBackAndIteratorStopsAfterCount) {
    Item a{1, nullptr}, b{2, nullptr}, c{3, nullptr};
    clist_head h;
    clist_init(&h, nullptr, offsetof(Item, link));
    clist_push_front(&h, &a);
    clist_push_front(&h, &b);
    clist_push_front(&h, &c);
    EXPECT_EQ(Values(&h), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(h.last, &a);
    clist_init(&h, nullptr, offsetof(Item, link));
    for (Item* i : {&a, &b, &c}) clist_push_back(&h, i);
    EXPECT_EQ(Values(&h), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clist_count(&h), 3);
    clist_iter it;
    clist_iter_init(&it, &h);
    EXPECT_EQ(clist_iter_seek(&it, 2), &c);
    EXPECT_EQ(clist_iter_seek(&it, 1), &b);  // backwards restarts at the first
    EXPECT_EQ(clist_iter_seek(&it, 5), nullptr);
}

TEST(Clist, SortedInsertByAddressAndEqualGoesBefore) {
    Item items[4] = {};
    clist_head h;
    clist_init(&h, nullptr, offsetof(Item, link));
    for (int i : {2, 0, 3, 1}) clist_insert_sorted(&h, &items[i]);
    clist_iter it;
    std::vector<Item*> order;
    for (clist_iter_init(&it, &h); clist_iter_valid(&it); clist_iter_next(&it)) {
        order.push_back(static_cast<Item*>(clist_iter_current(&it)));
    }
    EXPECT_EQ(order, (std::vector<Item*>{&items[0], &items[1], &items[2], &items[3]}));

    Item x{5, nullptr}, y{5, nullptr}, z{1, nullptr};
    clist_init(&h, ByValue, offsetof(Item, link));
    clist_insert_sorted(&h, &x);
    clist_insert_sorted(&h, &z);
    clist_insert_sorted(&h, &y);  // equal to x: before it
    clist_iter_init(&it, &h);
    EXPECT_EQ(clist_iter_seek(&it, 1), &y);
}

TEST(Clist, RemoveFindPopAndEmptyCases) {
    Item a{1, nullptr}, b{2, nullptr}, c{3, nullptr};
    clist_head h;
    clist_init(&h, ByValue, offsetof(Item, link));
    EXPECT_EQ(clist_pop_front(&h), nullptr);
    const int two = 2, three = 3, nine = 9;
    EXPECT_EQ(clist_remove(&h, &two), nullptr);
    clist_push_back(&h, &a);
    EXPECT_EQ(clist_remove(&h, &nine), nullptr);
    EXPECT_EQ(clist_remove(&h, &a.value), &a);  // the only element
    EXPECT_EQ(h.last, nullptr);
    EXPECT_EQ(clist_count(&h), 0);
    for (Item* i : {&a, &b, &c}) clist_push_back(&h, i);
    EXPECT_EQ(clist_find(&h, &two), &b);
    EXPECT_EQ(clist_remove(&h, &three), &c);  // the last: last moves back
    EXPECT_EQ(h.last, &b);
    EXPECT_EQ(clist_find_if(&h, [](const void* e) { return static_cast<const Item*>(e)->value == 2 ? 1 : 0; }), &b);
    EXPECT_EQ(clist_pop_front(&h), &a);
    EXPECT_EQ(Values(&h), (std::vector<int>{2}));
}

TEST(Clist, DefaultCompareKeepsTheSignOfFarApartAddresses) {
    // Two addresses 2^32 + 16 apart: a difference cut to int would read +16.
    Item* low = reinterpret_cast<Item*>(std::uintptr_t{0x1000});
    Item* high = reinterpret_cast<Item*>(std::uintptr_t{0x1000} + (std::uintptr_t{1} << 32) + 16);
    clist_head h;
    clist_init(&h, nullptr, 0);
    EXPECT_LT(h.compare(low, high), 0);
    EXPECT_GT(h.compare(high, low), 0);
}

}  // namespace

}  // namespace clist_test
