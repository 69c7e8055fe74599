// Order lists by their events: inserting at the limits, deleting, reading,
// swapping, the halving search's window, storing and loading through a
// physical memory of the tests' own, location entries and the keys of the
// indexed and SIM lists.
#include <gtest/gtest.h>

#include <cstring>

#include "pb_order_double.h"
#include "pb_order_test_support.h"

namespace pb_order_test {
namespace {

using namespace pb_order_test_support;
using pb_order_double::FakePhysMem;

TEST(OrderList, InsertIndexes) {
    TestList t(&OrderList_Class, PB_ORDER_NAME, 8);
    EXPECT_EQ(t.list.count, 0);
    EXPECT_EQ(t.list.sort_state, PB_OL_UNSORTED);
    EXPECT_EQ(t.Ev(PB_OL_GET_ID), PB_ORDER_NAME);
    EXPECT_EQ(t.Ev(PB_OL_ELEMENT_SIZE), 2u);
    std::uint16_t e = 100;
    // The index pointer is required.
    EXPECT_EQ(t.Ev(PB_OL_INSERT, ooc_ptr(&e), 0), 2u);
    EXPECT_EQ(t.list.count, 0);
    struct Case {
        std::uint16_t index;   // given
        std::uint16_t entry;
        OocWord result;
        std::uint16_t placed;  // what the index receives (unchanged on failure)
    };
    const Case cases[] = {
        {0, 10, 0, 1},                 // append into the empty list
        {PB_OL_APPEND, 20, 0, 2},      // append
        {4, 99, 2, 4},                 // count + 2: refused
        {3, 30, 0, 3},                 // count + 1
        {1, 5, 0, 1},                  // in front: the others move up
        {3, 15, 0, 3},                 // in the middle
        {0, 40, 0, 6},                 // append: the index receives count
        {0xFFFD, 99, 2, 0xFFFD},       // not the append value
    };
    for (const Case& c : cases) {
        std::uint16_t index = c.index;
        e = c.entry;
        EXPECT_EQ(t.Ev(PB_OL_INSERT, ooc_ptr(&e), ooc_ptr(&index)), c.result) << c.index;
        EXPECT_EQ(index, c.placed) << c.index;
    }
    EXPECT_EQ(t.Ev(PB_OL_COUNT), 6u);
    EXPECT_EQ(std::vector<std::uint16_t>(t.entries.begin(), t.entries.begin() + 6),
              (std::vector<std::uint16_t>{5, 10, 15, 20, 30, 40}));
}

TEST(OrderList, FullListRefusesAndKeepsCount) {
    TestList t(&OrderList_Class, PB_ORDER_NAME, 3);
    std::uint16_t e = 7;
    for (int i = 0; i < 3; ++i) {
        std::uint16_t index = 0;
        ASSERT_EQ(t.Ev(PB_OL_INSERT, ooc_ptr(&e), ooc_ptr(&index)), 0u);  // up to the capacity
    }
    std::uint16_t index = 1;
    EXPECT_EQ(t.Ev(PB_OL_INSERT, ooc_ptr(&e), ooc_ptr(&index)), 1u);
    EXPECT_EQ(t.Ev(PB_OL_INSERT, ooc_ptr(&e), 0), 1u);  // full before the index check
    EXPECT_EQ(t.list.count, 3);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(t.entries[3], 0xBEEF);  // the extra entry untouched
}

TEST(OrderList, DeleteReadSwapAtTheirLimits) {
    TestList t(&OrderList_Class, PB_ORDER_NUMBER, 8);
    for (std::uint16_t v : {1, 2, 3, 4}) {
        std::uint16_t index = 0;
        t.Ev(PB_OL_INSERT, ooc_ptr(&v), ooc_ptr(&index));
    }
    std::uint16_t out = 0;
    EXPECT_EQ(t.Ev(PB_OL_READ, 0, ooc_ptr(&out)), 2u);
    EXPECT_EQ(t.Ev(PB_OL_READ, 5, ooc_ptr(&out)), 2u);
    EXPECT_EQ(t.Ev(PB_OL_READ, 4, 0), 3u);
    EXPECT_EQ(t.Ev(PB_OL_READ, 4, ooc_ptr(&out)), 0u);
    EXPECT_EQ(out, 4);
    EXPECT_EQ(t.Ev(PB_OL_SWAP, 0, 1), 2u);
    EXPECT_EQ(t.Ev(PB_OL_SWAP, 1, 5), 2u);
    EXPECT_EQ(t.Ev(PB_OL_SWAP, 2, 2), 0u);
    EXPECT_EQ(t.Ev(PB_OL_SWAP, 1, 4), 0u);
    EXPECT_EQ(std::vector<std::uint16_t>(t.entries.begin(), t.entries.begin() + 4),
              (std::vector<std::uint16_t>{4, 2, 3, 1}));
    EXPECT_EQ(t.Ev(PB_OL_DELETE, 0), 2u);
    EXPECT_EQ(t.Ev(PB_OL_DELETE, 5), 2u);
    EXPECT_EQ(t.Ev(PB_OL_DELETE, 2), 0u);
    EXPECT_EQ(t.Ev(PB_OL_DELETE, 3), 0u);  // the last one
    EXPECT_EQ(t.list.count, 2);
    EXPECT_EQ(std::vector<std::uint16_t>(t.entries.begin(), t.entries.begin() + 2),
              (std::vector<std::uint16_t>{4, 3}));
    EXPECT_EQ(t.Ev(PB_OL_SET_SORT_STATE, 0x35), 0u);
    EXPECT_EQ(t.Ev(PB_OL_GET_SORT_STATE), 0x35u);
    EXPECT_EQ(t.Ev(PB_OL_NOP), 0u);
    EXPECT_EQ(t.Ev(PB_OL_HAS_KEYS), 0u);
    EXPECT_EQ(t.Ev(PB_OL_CLEAR), 0u);
    EXPECT_EQ(t.list.count, 0);
    EXPECT_EQ(t.list.sort_state, PB_OL_UNSORTED);
}

// ---- The halving search's window ----

TEST(OrderListSearch, StartSetsTheWindow) {
    TestList t(&LocationList_Class, PB_ORDER_NAME, 16);
    PbOlWindow w{7, 7, 7};
    std::uint16_t index = 0;
    EXPECT_EQ(t.Ev(PB_OL_SEARCH_START, ooc_ptr(&index), 0, ooc_ptr(&w)), 2u);  // empty list
    for (std::uint16_t l = 1; l <= 5; ++l) t.Append(l);
    // A valid index is kept: the probe is that index.
    index = 2;
    EXPECT_EQ(t.Ev(PB_OL_SEARCH_START, ooc_ptr(&index), 0, ooc_ptr(&w)), 1u);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(w.low, 1);
    EXPECT_EQ(w.probe, 2);
    EXPECT_EQ(w.high, 5);
    // Index 0, one above count, and no index: the middle, rounded up.
    for (std::uint16_t given : {0, 6}) {
        index = given;
        EXPECT_EQ(t.Ev(PB_OL_SEARCH_START, ooc_ptr(&index), 0, ooc_ptr(&w)), 1u);
        EXPECT_EQ(index, 3) << given;
        EXPECT_EQ(w.probe, 3);
    }
    w = {};
    EXPECT_EQ(t.Ev(PB_OL_SEARCH_START, 0, 0, ooc_ptr(&w)), 1u);
    EXPECT_EQ(w.low, 1);
    EXPECT_EQ(w.probe, 3);
    EXPECT_EQ(w.high, 5);
    // Keyed: the caller's window stays, the index receives its probe.
    w = {2, 4, 5};
    index = 0;
    EXPECT_EQ(t.Ev(PB_OL_SEARCH_START, ooc_ptr(&index), 1, ooc_ptr(&w)), 1u);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(w.low, 2);
    EXPECT_EQ(w.high, 5);
}

TEST(OrderListSearch, OneEntryConvergesAtTheFirstStep) {
    for (OocWord direction : {0, 1}) {
        TestList t(&LocationList_Class, PB_ORDER_NAME, 4);
        t.Append(9);
        PbOlWindow w{};
        std::uint16_t index = 0;
        ASSERT_EQ(t.Ev(PB_OL_SEARCH_START, ooc_ptr(&index), 0, ooc_ptr(&w)), 1u);
        EXPECT_EQ(index, 1);
        index = 0;
        EXPECT_EQ(t.Ev(PB_OL_SEARCH_STEP, direction, ooc_ptr(&index), ooc_ptr(&w)), 3u) << direction;
        EXPECT_EQ(index, 0);  // not written on convergence
        EXPECT_EQ(w.low, 1);
        EXPECT_EQ(w.probe, 1);
        EXPECT_EQ(w.high, 1);
    }
}

TEST(OrderListSearch, StepsNarrowTheWindowAndRefuseABadOne) {
    TestList t(&LocationList_Class, PB_ORDER_NAME, 16);
    for (std::uint16_t l = 1; l <= 8; ++l) t.Append(l);
    PbOlWindow w{};
    std::uint16_t index = 0;
    ASSERT_EQ(t.Ev(PB_OL_SEARCH_START, ooc_ptr(&index), 0, ooc_ptr(&w)), 1u);
    EXPECT_EQ(index, 5);  // (1 + 8) / 2 rounded up
    // After, after, before, ...: the probes toward index 7.
    struct Step {
        OocWord direction;
        OocWord result;
        std::uint16_t low, probe, high;
    };
    const Step steps[] = {{1, 1, 5, 7, 8}, {0, 1, 5, 6, 7}, {1, 1, 6, 7, 7}, {0, 1, 6, 6, 6}, {1, 3, 6, 6, 6}};
    for (const Step& s : steps) {
        EXPECT_EQ(t.Ev(PB_OL_SEARCH_STEP, s.direction, ooc_ptr(&index), ooc_ptr(&w)), s.result);
        EXPECT_EQ(w.low, s.low);
        EXPECT_EQ(w.probe, s.probe);
        EXPECT_EQ(w.high, s.high);
    }
    // Windows outside the list.
    for (PbOlWindow bad : {PbOlWindow{1, 9, 8}, PbOlWindow{9, 4, 8}, PbOlWindow{1, 4, 0}, PbOlWindow{1, 4, 9}}) {
        EXPECT_EQ(t.Ev(PB_OL_SEARCH_STEP, 1, ooc_ptr(&index), ooc_ptr(&bad)), 2u);
    }
    PbOlWindow edge{8, 8, 8};  // at the limit: valid
    EXPECT_EQ(t.Ev(PB_OL_SEARCH_STEP, 1, ooc_ptr(&index), ooc_ptr(&edge)), 3u);
}

// ---- Storing and loading ----

class OrderListStore : public BlockCheck {
protected:
    void SetUp() override {
        BlockCheck::SetUp();
        pb_order_double::Reset(phys_);
    }
    void TearDown() override {
        pb_order_double::Release(phys_);
        BlockCheck::TearDown();
    }
    FakePhysMem phys_{};
};

TEST_F(OrderListStore, StoredListIsTwoBytesPerEntryAndTheSortState) {
    TestList t(&LocationList_Class, PB_ORDER_NAME, 10);
    for (std::uint16_t l : {3, 1, 2}) t.Append(l, 1);
    t.Ev(PB_OL_SET_SORT_STATE, 0x21);
    ASSERT_EQ(t.Ev(PB_OL_STORE, ooc_ptr(&phys_), 5, 1), 2u);
    EXPECT_EQ(phys_.last_key, 74);  // 5 x 13 + 7 + 2
    EXPECT_EQ(phys_.last_length, 3 * 2 + 2);
    const std::vector<std::uint8_t> want = {0x03, 0x04, 0x01, 0x04, 0x02, 0x04, 0x21, 0xBE};
    EXPECT_EQ(phys_.records[6], want);
    EXPECT_EQ(t.Ev(PB_OL_STORE, ooc_ptr(&phys_), 5, 0), 2u);

    TestList back(&LocationList_Class, PB_ORDER_NAME, 10);
    ASSERT_EQ(back.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 1), 2u);
    EXPECT_EQ(phys_.last_length, (10 + 1) * 2);  // room for the whole list
    EXPECT_EQ(back.list.count, 0);                 // until collected
    EXPECT_EQ(back.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 0), 2u);
    EXPECT_EQ(back.list.count, 3);
    EXPECT_EQ(back.list.sort_state, 0x21);
    EXPECT_EQ(back.Locations(), (std::vector<std::uint16_t>{3, 1, 2}));
    EXPECT_EQ(phys_.result.record, nullptr);  // taken and deleted

    // The empty list: 2 bytes, loaded back as count 0.
    TestList empty(&LocationList_Class, PB_ORDER_NUMBER, 4);
    empty.Ev(PB_OL_STORE, ooc_ptr(&phys_), 5, 1);
    empty.Ev(PB_OL_STORE, ooc_ptr(&phys_), 5, 0);
    EXPECT_EQ(phys_.last_key, 75);
    EXPECT_EQ(phys_.records[9].size(), 2u);
    TestList empty_back(&LocationList_Class, PB_ORDER_NUMBER, 4);
    empty_back.Append(1);
    empty_back.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 1);
    empty_back.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 0);
    EXPECT_EQ(empty_back.list.count, 0);
    EXPECT_EQ(empty_back.list.sort_state, PB_OL_UNSORTED);
}

TEST_F(OrderListStore, KeysOfTheChineseListsAndPendingAnswers) {
    for (auto [kind, key] : {std::pair<std::uint8_t, std::uint16_t>{7, 79}, {8, 80}}) {
        TestList t(&LocationList_Class, kind, 4);
        t.Ev(PB_OL_STORE, ooc_ptr(&phys_), 5, 1);
        EXPECT_EQ(phys_.last_key, key);
        t.Ev(PB_OL_STORE, ooc_ptr(&phys_), 5, 0);
    }
    phys_.answer = 1;  // the physical memory's answer is passed on; collecting answers 2
    TestList t(&LocationList_Class, PB_ORDER_NAME, 4);
    EXPECT_EQ(t.Ev(PB_OL_STORE, ooc_ptr(&phys_), 5, 1), 1u);
    EXPECT_EQ(t.Ev(PB_OL_STORE, ooc_ptr(&phys_), 5, 0), 2u);
    EXPECT_EQ(t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 1), 1u);
    EXPECT_EQ(t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 0), 2u);
}

TEST_F(OrderListStore, FailedOrDamagedLoadKeepsTheCount) {
    TestList t(&LocationList_Class, PB_ORDER_NAME, 4);
    t.Append(1);
    t.Append(2);
    t.Ev(PB_OL_SET_SORT_STATE, 9);
    // Nothing stored (0x3B), a key without a record (memory 9: key 126), a read error.
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 1);
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 0);
    EXPECT_EQ(phys_.result.status, pb_order_double::PB_PHYS_EMPTY);
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 9, 1);
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 9, 0);
    EXPECT_EQ(phys_.result.status, pb_order_double::PB_PHYS_NO_GROUP);
    phys_.records[6] = {1, 0, 2, 0, 3, 0};
    phys_.fail_with = 0x2F;
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 1);
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 0);
    EXPECT_EQ(t.list.count, 2);
    EXPECT_EQ(t.list.sort_state, 9);
    // A stored record of one byte has not even the sort state: dropped.
    phys_.records[6] = {0x21};
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 1);
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 0);
    EXPECT_EQ(t.list.count, 2);
    EXPECT_EQ(t.list.sort_state, 9);
    EXPECT_EQ(phys_.result.record, nullptr);
    // Two bytes: the empty list.
    phys_.records[6] = {0x21, 0};
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 1);
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 0);
    EXPECT_EQ(t.list.count, 0);
    EXPECT_EQ(t.list.sort_state, 0x21);
}

TEST_F(OrderListStore, LoadReadsNoMoreThanTheList) {
    TestList t(&LocationList_Class, PB_ORDER_NAME, 3);
    // A stored record longer than this list's room (a list of another size).
    phys_.records[6] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0x21, 0};
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 1);
    t.Ev(PB_OL_LOAD, ooc_ptr(&phys_), 5, 0);
    EXPECT_EQ(t.list.count, 3);
    EXPECT_EQ(t.list.sort_state, 4);  // the first byte of the entry after the third
    EXPECT_EQ(t.Locations(), (std::vector<std::uint16_t>{1, 2, 3}));
}

// ---- Location lists ----

TEST(LocationList, EntriesPackLocationAndSubField) {
    TestList t(&LocationList_Class, PB_ORDER_NUMBER, 8);
    std::uint16_t index = 0;
    ASSERT_EQ(t.Put(1023, &index, 63), 0u);
    EXPECT_EQ(t.entries[0], 0xFFFF);
    ASSERT_EQ(t.Append(1024 + 5, 2), 0u);  // the location keeps its 10 bits
    EXPECT_EQ(t.entries[1], (2 << 10) | 5);
    t.Append(7, 3);
    t.Append(5, 4);  // a second number of location 5
    OocWord r = 0;
    const PbOlEntryBuffer b = t.Get(1, &r);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(b.location, 1023);
    EXPECT_EQ(b.subfield, 63);
    EXPECT_EQ(b.spare, 0x12345678u);  // the rest of the buffer is the caller's
    t.Get(9, &r);
    EXPECT_EQ(r, 2u);
    EXPECT_EQ(t.Ev(PB_OL_READ, 1, 0), 3u);
    EXPECT_EQ(t.Ev(PB_OL_FIND_LOCATION, 5), 2u);  // the first of its entries
    EXPECT_EQ(t.Ev(PB_OL_FIND_LOCATION, 7), 3u);
    EXPECT_EQ(t.Ev(PB_OL_FIND_LOCATION, 8), 0u);
    EXPECT_EQ(t.Ev(PB_OL_HAS_KEYS), 0u);
}

// Position-indexed keys through the indexed location list.
TEST(LocIndexList, KeysFollowTheEntries) {
    constexpr std::uint8_t kWidth = 4;
    TestList t(&LocIndexList_Class, PB_ORDER_NAME, 6, 6 * kWidth * 2, kWidth);
    EXPECT_EQ(t.Ev(PB_OL_HAS_KEYS), 1u);
    std::uint16_t index = 0;
    t.Put(10, &index, 1, u"Carl");
    index = 1;
    t.Put(20, &index, 1, u"Anna");
    index = 2;
    t.Put(30, &index, 1, u"Bo");
    index = 0;
    t.Put(40, &index, 1, u"Dora", true);  // no key: its slot keeps what it held
    auto keys = [&] {
        std::vector<std::u16string> out;
        for (std::uint16_t i = 1; i <= t.list.count; ++i) out.push_back(S(t.Get(i).key));
        return out;
    };
    EXPECT_EQ(t.Locations(), (std::vector<std::uint16_t>{20, 30, 10, 40}));
    EXPECT_EQ(keys(), (std::vector<std::u16string>{u"Anna", u"Bo", u"Carl", u""}));
    // Delete with location 0 reads the location first; the keys move down.
    EXPECT_EQ(t.Ev(PB_OL_DELETE, 1, 0), 0u);
    EXPECT_EQ(keys(), (std::vector<std::u16string>{u"Bo", u"Carl", u""}));
    EXPECT_EQ(t.Ev(PB_OL_DELETE, 4, 0), 2u);
    EXPECT_EQ(t.Ev(PB_OL_SWAP, 1, 2), 0u);  // the keys go with the entries
    EXPECT_EQ(t.Locations(), (std::vector<std::uint16_t>{10, 30, 40}));
    EXPECT_EQ(keys(), (std::vector<std::u16string>{u"Carl", u"Bo", u""}));
    EXPECT_EQ(t.Ev(PB_OL_FIND_LOCATION, 40), 3u);
}

// ---- SIM lists ----

TEST(PbSimOrderList, NameKeysBelongToLocations) {
    std::vector<std::uint8_t> table(5 * PB_OL_SIM_NAME_SLOT, 0);
    TestList t(&PbSimOrderList_Class, PB_ORDER_NAME, 5);
    t.list.keys = table.data();
    t.list.key_width = PB_OL_SIM_NAME_KEY;
    std::uint16_t index = 0;
    ASSERT_EQ(t.Put(3, &index, 9, u"Abcdefghij"), 0u);  // exactly 10 characters
    EXPECT_EQ(t.Get(1).subfield, 1);                     // name kinds: sub-field 1
    index = 1;
    ASSERT_EQ(t.Put(1, &index, 9, u"Zed"), 0u);
    EXPECT_EQ(std::memcmp(table.data() + 2 * PB_OL_SIM_NAME_SLOT, u"Abcdefghij", 20), 0);  // no terminator
    ucs2_char key[PB_OL_KEY_MAX + 1];
    std::fill(std::begin(key), std::end(key), 0x7777);
    EXPECT_EQ(t.Ev(PB_OL_KEY_READ, 3, 2, ooc_ptr(key)), 0u);
    EXPECT_EQ(S(key), u"Abcdefghij");
    EXPECT_EQ(key[10], 0);
    // A slot never written (all zero) is an empty key answering 0.
    EXPECT_EQ(t.Ev(PB_OL_KEY_READ, 2, 0, ooc_ptr(key)), 0u);
    EXPECT_EQ(S(key), u"");
    // An empty key written is the same.
    EXPECT_EQ(t.Ev(PB_OL_KEY_INSERT, 4, 0, ooc_ptr(U(u""))), 0u);
    EXPECT_EQ(t.Ev(PB_OL_KEY_READ, 4, 0, ooc_ptr(key)), 0u);
    // Deleting the entry marks its location's slot empty: 4.
    EXPECT_EQ(t.Ev(PB_OL_DELETE, 2, 0), 0u);
    key[0] = u'x';
    EXPECT_EQ(t.Ev(PB_OL_KEY_READ, 3, 0, ooc_ptr(key)), 4u);
    EXPECT_EQ(S(key), u"");
    EXPECT_EQ(table[2 * PB_OL_SIM_NAME_SLOT], 0xFF);
    EXPECT_EQ(table[2 * PB_OL_SIM_NAME_SLOT + 1], 0xFF);
    // Locations outside the table write nothing and read as empty.
    EXPECT_EQ(t.Ev(PB_OL_KEY_INSERT, 6, 0, ooc_ptr(U(u"Out"))), 0u);
    EXPECT_EQ(t.Ev(PB_OL_KEY_READ, 0, 0, ooc_ptr(key)), 4u);
    // An 11-character name keeps 10.
    EXPECT_EQ(t.Ev(PB_OL_KEY_INSERT, 5, 0, ooc_ptr(U(u"Abcdefghijk"))), 0u);
    EXPECT_EQ(t.Ev(PB_OL_KEY_READ, 5, 0, ooc_ptr(key)), 0u);
    EXPECT_EQ(S(key), u"Abcdefghij");
}

TEST(PbSimOrderList, SwapMovesEntriesNotKeys) {
    std::vector<std::uint8_t> table(3 * PB_OL_SIM_NAME_SLOT, 0);
    TestList t(&PbSimOrderList_Class, PB_ORDER_NAME_CN_PINYIN, 3);
    t.list.keys = table.data();
    t.list.key_width = PB_OL_SIM_NAME_KEY;
    t.Append(1, 0, u"One");
    t.Append(2, 0, u"Two");
    const std::vector<std::uint8_t> before = table;
    EXPECT_EQ(t.Ev(PB_OL_SWAP, 1, 2), 0u);
    EXPECT_EQ(t.Ev(PB_OL_SWAP, 1, 3), 2u);
    EXPECT_EQ(table, before);
    EXPECT_EQ(t.Locations(), (std::vector<std::uint16_t>{2, 1}));
    EXPECT_EQ(S(t.Get(1).key), u"Two");
    EXPECT_EQ(S(t.Get(2).key), u"One");
}

TEST(PbSimOrderList, NumberKeysAreSixAsciiCharacters) {
    std::vector<std::uint8_t> table(4 * PB_OL_SIM_NUMBER_SLOT, 0);
    TestList t(&PbSimOrderList_Class, PB_ORDER_NUMBER, 4);
    t.list.keys = table.data();
    t.list.key_width = PB_OL_SIM_NUMBER_KEY;
    t.Append(2, 0, u"1234567");
    EXPECT_EQ(t.Get(1).subfield, 2);  // the number kind: sub-field 2
    EXPECT_EQ(std::vector<std::uint8_t>(table.begin() + 6, table.begin() + 12),
              (std::vector<std::uint8_t>{'1', '2', '3', '4', '5', '6'}));
    EXPECT_EQ(S(t.Get(1).key), u"123456");
    t.Append(1, 0, u"+44");
    EXPECT_EQ(S(t.Get(2).key), u"+44");
    // An empty number key reads back empty with 4, as a deleted one.
    t.Append(3, 0, u"");
    ucs2_char key[PB_OL_KEY_MAX + 1];
    EXPECT_EQ(t.Ev(PB_OL_KEY_READ, 3, 3, ooc_ptr(key)), 4u);
    EXPECT_EQ(t.Ev(PB_OL_KEY_READ, 4, 0, ooc_ptr(key)), 4u);  // never written (0)
    EXPECT_EQ(t.Ev(PB_OL_DELETE, 1, 2), 0u);
    EXPECT_EQ(table[6], 0xFF);
    EXPECT_EQ(t.Ev(PB_OL_KEY_READ, 2, 0, ooc_ptr(key)), 4u);
    EXPECT_EQ(S(key), u"");
}

TEST(PbSimOrderList, OtherKindsLeaveTheKeysAlone) {
    std::vector<std::uint8_t> table(2 * PB_OL_SIM_NAME_SLOT, 0x11);
    TestList t(&PbSimOrderList_Class, PB_ORDER_LOCATION, 2);
    t.list.keys = table.data();
    t.list.key_width = PB_OL_SIM_NAME_KEY;
    t.Append(1, 0, u"Key");
    t.Ev(PB_OL_DELETE, 1, 0);
    EXPECT_EQ(table, std::vector<std::uint8_t>(2 * PB_OL_SIM_NAME_SLOT, 0x11));
    ucs2_char key[PB_OL_KEY_MAX + 1] = {u'x'};
    EXPECT_EQ(t.Ev(PB_OL_KEY_READ, 1, 0, ooc_ptr(key)), 0u);
    EXPECT_EQ(key[0], 0);
}

}  // namespace
}  // namespace pb_order_test
