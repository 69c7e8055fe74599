// The iterator: construction and order selection, positions, walks by
// location with and without a free-location manager and along a list, with
// and without wrap, the start of each walk mode, the windows of a key
// search and their probes, search keys of names and numbers, and the saved
// position and walk-step bookkeeping.
#include <gtest/gtest.h>

#include <vector>

#include "os_mem.h"
#include "pb_memif.h"
#include "pb_memif_double.h"
#include "pb_protocol.h"

namespace pb_memif_iter_test {
namespace {

using namespace pb_memif_double;

class PbIter : public ::testing::Test {
protected:
    void SetUp() override {
        live_ = os_live_blocks_for_test().size();
        loc_mgr_init(&loc_, 10);
        olm_.cls = &OrderListMgr_Class;
        cmp_.cls = &CompareMgrDouble_Class;
        fdn_.cls = &FdnCompareMgrDouble_Class;
    }
    void TearDown() override {
        for (PbIterator* it : its_) pb_iterator_delete(it);
        EXPECT_EQ(os_live_blocks_for_test().size(), live_) << "memory blocks left";
    }
    PbIterator* New(PbLogicalMemory* m, std::uint8_t kind = PB_ORDER_LOCATION) {
        its_.push_back(pb_iterator_new(m, kind));
        return its_.back();
    }
    // A name list with keys over the used locations.
    void Names(const std::vector<std::u16string>& names, std::uint8_t key_width = 10) {
        std::vector<Entry> items;
        std::vector<int> used;
        for (std::size_t i = 0; i < names.size(); ++i) {
            items.push_back({static_cast<std::uint16_t>(i + 1), 1, names[i]});
            loc_.free[i] = false;
        }
        order_list_init(&names_, PB_ORDER_NAME, key_width, items);
        olm_.lists.push_back(&names_);
        mem_.used = static_cast<std::uint16_t>(names.size());
    }
    static OocWord Ev(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
        return ooc_send(obj, id, a1, a2, a3);
    }
    OocWord StartWith(PbIterator* it, const std::u16string& key) {
        key_ = U(key);
        return Ev(it, PB_ITER_START, ooc_ptr(key_.data()));
    }

    LocMgr loc_{};
    OrderListMgr olm_{};
    OrderListDouble names_{};
    OrderListDouble numbers_{};
    CompareMgrDouble cmp_{};
    CompareMgrDouble fdn_{};
    PbLogicalMemory mem_ = pb_logical_memory_image(&AbstractMemoryClass, &loc_, &olm_, &cmp_, 10, PB_MEM_PHONE);
    std::vector<ucs2_char> key_;

private:
    std::vector<PbIterator*> its_;
    std::size_t live_ = 0;
};

// ---- Construction and orders ----

TEST_F(PbIter, Construction) {
    Names({u"Anna", u"Bob"});
    PbIterator* it = New(&mem_);
    EXPECT_EQ(it->memory, &mem_);
    EXPECT_EQ(it->list, nullptr);
    EXPECT_EQ(it->entry_reader, nullptr);
    EXPECT_EQ(it->location, PB_ITER_NO_LOCATION);
    EXPECT_EQ(it->index, PB_ITER_NO_INDEX);
    EXPECT_EQ(it->order_kind, PB_ORDER_LOCATION);
    EXPECT_EQ(it->mode, PB_WALK_ONE);
    EXPECT_EQ(it->key[0], 0);
    EXPECT_EQ(olm_.selects, 0);  // kind 1 on a fresh iterator needs no manager
    PbIterator* by_name = New(&mem_, PB_ORDER_NAME);
    EXPECT_EQ(by_name->list, &names_);
    EXPECT_EQ(by_name->order_kind, PB_ORDER_NAME);
    EXPECT_EQ(by_name->entry_reader, ooc_method_find(&names_, PB_OL_READ));
    EXPECT_EQ(by_name->keyed, 1);
    // The construct event answers the order's selection.
    PbIterator raw{};
    raw.cls = &IteratorClass;
    EXPECT_EQ(Ev(&raw, OOC_CONSTRUCT, 0, ooc_ptr(&mem_), PB_ORDER_NUMBER), 4u);
    EXPECT_EQ(raw.order_kind, PB_ORDER_LOCATION);
    EXPECT_EQ(Ev(&raw, OOC_CONSTRUCT, 0, 0, PB_ORDER_NAME), 3u);
}

TEST_F(PbIter, SetOrder) {
    Names({u"Anna", u"Bob"});
    PbIterator* it = New(&mem_);
    it->walk_step = 9;
    EXPECT_EQ(Ev(it, PB_ITER_SET_ORDER, PB_ORDER_NAME), 0u);
    EXPECT_EQ(it->walk_step, 0);
    EXPECT_EQ(it->list, &names_);
    const int selects = olm_.selects;
    EXPECT_EQ(Ev(it, PB_ITER_SET_ORDER, PB_ORDER_NAME), 0u);  // already selected
    EXPECT_EQ(olm_.selects, selects);
    // An unknown kind is refused and the previous order stays.
    EXPECT_EQ(Ev(it, PB_ITER_SET_ORDER, PB_ORDER_NAME_CN_PINYIN), 4u);
    EXPECT_EQ(it->list, &names_);
    EXPECT_EQ(it->order_kind, PB_ORDER_NAME);
    EXPECT_EQ(Ev(it, PB_ITER_SET_ORDER, PB_ORDER_LOCATION), 0u);
    EXPECT_EQ(it->list, nullptr);
    EXPECT_EQ(it->entry_reader, nullptr);
    EXPECT_EQ(it->keyed, 0);
    // Selecting clears the search key.
    Ev(it, PB_ITER_SET_ORDER, PB_ORDER_NAME);
    it->key[0] = u'X';
    Ev(it, PB_ITER_SET_ORDER, PB_ORDER_LOCATION);
    EXPECT_EQ(it->key[0], 0);
    // A memory without an order-list manager has only the location order.
    PbLogicalMemory log = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, &cmp_, 20, PB_MEM_CALL_LOG_1);
    PbIterator* walk = New(&log);
    EXPECT_EQ(Ev(walk, PB_ITER_SET_ORDER, PB_ORDER_NAME), 3u);
    EXPECT_EQ(Ev(walk, PB_ITER_SET_ORDER, PB_ORDER_LOCATION), 0u);
    // A list without keys.
    order_list_init(&numbers_, PB_ORDER_NUMBER, 0, {{1, 1, u""}});
    olm_.lists.push_back(&numbers_);
    EXPECT_EQ(Ev(it, PB_ITER_SET_ORDER, PB_ORDER_NUMBER), 0u);
    EXPECT_EQ(it->keyed, 0);
}

TEST_F(PbIter, SetPosition) {
    Names({u"Anna", u"Bob", u"Carl"});
    PbIterator* it = New(&mem_);
    EXPECT_EQ(Ev(it, PB_ITER_SET_POSITION, 3, 0), 0u);
    EXPECT_EQ(it->location, 3);
    EXPECT_EQ(it->index, PB_ITER_NO_INDEX);  // no list: the index is left
    for (OocWord bad : {0u, 11u, 0xFFFDu}) {
        it->index = 7;
        EXPECT_EQ(Ev(it, PB_ITER_SET_POSITION, bad, 0), 2u) << bad;
        EXPECT_EQ(it->location, bad);
        EXPECT_EQ(it->index, PB_ITER_NO_INDEX);
    }
    PbIterator* by_name = New(&mem_, PB_ORDER_NAME);
    EXPECT_EQ(Ev(by_name, PB_ITER_SET_POSITION, 2, 0), 0u);
    EXPECT_EQ(by_name->index, 2);  // looked up
    EXPECT_EQ(Ev(by_name, PB_ITER_SET_POSITION, 2, 3), 0u);
    EXPECT_EQ(by_name->index, 3);  // as given
    EXPECT_EQ(Ev(by_name, PB_ITER_SET_POSITION, 9, 0), 0u);
    EXPECT_EQ(by_name->index, 0);  // valid, not in the list
    EXPECT_EQ(Ev(by_name, PB_ITER_SET_POSITION, PB_ITER_NO_LOCATION, 0), 0u);
    EXPECT_EQ(by_name->location, PB_ITER_NO_LOCATION);
    EXPECT_EQ(by_name->index, 0);
    EXPECT_EQ(Ev(by_name, PB_ITER_SET_POSITION, PB_ITER_NEW_LOCATION, 0), 0u);
    EXPECT_EQ(by_name->location, PB_ITER_NEW_LOCATION);
}

// ---- Walking by location ----

TEST_F(PbIter, ByLocationWithFreeLocations) {
    loc_mgr_use(&loc_, {3, 5, 8});
    PbIterator* it = New(&mem_);
    EXPECT_EQ(Ev(it, PB_ITER_FIRST), 1u);
    EXPECT_EQ(it->location, 3);
    EXPECT_EQ(Ev(it, PB_ITER_LAST), 1u);
    EXPECT_EQ(it->location, 8);
    // The highest used location: no further without wrap.
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 0), 0u);
    EXPECT_EQ(it->location, 8);
    EXPECT_EQ(it->wrapped, 0);
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 1), 1u);
    EXPECT_EQ(it->location, 3);
    EXPECT_EQ(it->wrapped, 1);
    it->wrapped = 0;
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 1), 1u);
    EXPECT_EQ(it->location, 5);
    EXPECT_EQ(it->wrapped, 0);
    EXPECT_EQ(Ev(it, PB_ITER_PREV, 0), 1u);
    EXPECT_EQ(it->location, 3);
    EXPECT_EQ(Ev(it, PB_ITER_PREV, 0), 0u);
    EXPECT_EQ(it->location, 3);
    EXPECT_EQ(Ev(it, PB_ITER_PREV, 1), 1u);
    EXPECT_EQ(it->location, 8);
    EXPECT_EQ(it->wrapped, 1);
    // Nothing moves from no location, from a free or an invalid one.
    for (std::uint16_t from : {std::uint16_t{0}, std::uint16_t{4}, std::uint16_t{11}, PB_ITER_NO_LOCATION,
                               PB_ITER_NEW_LOCATION}) {
        it->location = from;
        EXPECT_EQ(Ev(it, PB_ITER_NEXT, 1), 0u) << from;
        EXPECT_EQ(Ev(it, PB_ITER_PREV, 1), 0u) << from;
        EXPECT_EQ(it->location, from);
    }
}

TEST_F(PbIter, WrapOnOneUsedLocation) {
    loc_mgr_use(&loc_, {6});
    PbIterator* it = New(&mem_);
    ASSERT_EQ(Ev(it, PB_ITER_FIRST), 1u);
    ASSERT_EQ(it->location, 6);
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 1), 0u);
    EXPECT_EQ(it->location, 6);
    EXPECT_EQ(Ev(it, PB_ITER_PREV, 1), 0u);
    EXPECT_EQ(it->location, 6);
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 0), 0u);
    // Mode 4 from it finds nothing else.
    Ev(it, PB_ITER_SET_MODE, PB_WALK_NEXT_WRAP);
    EXPECT_EQ(Ev(it, PB_ITER_START), 2u);
}

TEST_F(PbIter, EmptyAndFullMemories) {
    PbIterator* it = New(&mem_);
    EXPECT_EQ(Ev(it, PB_ITER_FIRST), 0u);
    EXPECT_EQ(it->location, PB_ITER_NO_LOCATION);
    EXPECT_EQ(Ev(it, PB_ITER_LAST), 0u);
    loc_mgr_use(&loc_, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(Ev(it, PB_ITER_LAST), 1u);
    EXPECT_EQ(it->location, 10);
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 1), 1u);
    EXPECT_EQ(it->location, 1);
    EXPECT_EQ(Ev(it, PB_ITER_PREV, 1), 1u);
    EXPECT_EQ(it->location, 10);
}

TEST_F(PbIter, ByLocationWithoutLocationManager) {
    // Used locations are 1..used count.
    PbLogicalMemory log = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, &cmp_, 20, PB_MEM_CALL_LOG_1);
    PbIterator* it = New(&log);
    EXPECT_EQ(Ev(it, PB_ITER_FIRST), 0u);
    EXPECT_EQ(Ev(it, PB_ITER_LAST), 0u);
    log.used = 3;
    EXPECT_EQ(Ev(it, PB_ITER_FIRST), 1u);
    EXPECT_EQ(it->location, 1);
    EXPECT_EQ(Ev(it, PB_ITER_LAST), 1u);
    EXPECT_EQ(it->location, 3);
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 1), 1u);
    EXPECT_EQ(it->location, 1);
    EXPECT_EQ(it->wrapped, 0);
    EXPECT_EQ(Ev(it, PB_ITER_PREV, 1), 1u);
    EXPECT_EQ(it->location, 3);
    EXPECT_EQ(Ev(it, PB_ITER_PREV, 0), 1u);
    EXPECT_EQ(it->location, 2);
    // Valid locations are 1..capacity.
    EXPECT_EQ(Ev(it, PB_ITER_SET_POSITION, 20, 0), 0u);
    EXPECT_EQ(Ev(it, PB_ITER_SET_POSITION, 21, 0), 2u);
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 1), 0u);
}

// ---- Walking along a list ----

TEST_F(PbIter, AlongAListWithAndWithoutWrap) {
    Names({u"Anna", u"Bob", u"Carl", u"Dora"});
    // The list's order is not the locations' order.
    names_.items = {{4, 1, u"Anna"}, {2, 1, u"Bob"}, {1, 1, u"Carl"}, {3, 3, u"Dora"}};
    PbIterator* it = New(&mem_, PB_ORDER_NAME);
    EXPECT_EQ(Ev(it, PB_ITER_FIRST), 1u);
    EXPECT_EQ(it->index, 1);
    EXPECT_EQ(it->location, 4);
    EXPECT_EQ(it->field_id, 1);
    EXPECT_EQ(Ev(it, PB_ITER_LAST), 1u);
    EXPECT_EQ(it->index, 4);
    EXPECT_EQ(it->location, 3);
    EXPECT_EQ(it->field_id, 3);
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 0), 0u);
    EXPECT_EQ(it->index, 4);
    EXPECT_EQ(it->location, 3);
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 1), 1u);
    EXPECT_EQ(it->index, 1);
    EXPECT_EQ(it->location, 4);
    EXPECT_EQ(it->wrapped, 1);
    it->wrapped = 0;
    EXPECT_EQ(Ev(it, PB_ITER_PREV, 0), 0u);
    EXPECT_EQ(Ev(it, PB_ITER_PREV, 1), 1u);
    EXPECT_EQ(it->index, 4);
    EXPECT_EQ(it->wrapped, 1);
    EXPECT_EQ(Ev(it, PB_ITER_PREV, 0), 1u);
    EXPECT_EQ(it->index, 3);
    EXPECT_EQ(it->location, 1);
    // Every step reads one entry through the reader looked up once.
    const int selects = olm_.selects, reads = names_.reads;
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 0), 1u);
    EXPECT_EQ(names_.reads, reads + 1);
    EXPECT_EQ(olm_.selects, selects);
}

TEST_F(PbIter, EmptyListAndFailedReads) {
    order_list_init(&names_, PB_ORDER_NAME, 10, {});
    olm_.lists.push_back(&names_);
    PbIterator* it = New(&mem_, PB_ORDER_NAME);
    EXPECT_EQ(Ev(it, PB_ITER_FIRST), 0u);
    EXPECT_EQ(Ev(it, PB_ITER_LAST), 0u);
    Ev(it, PB_ITER_SET_MODE, PB_WALK_FORWARD);
    EXPECT_EQ(Ev(it, PB_ITER_START), 2u);
    // An entry whose location is free (the list out of step with the
    // bitmap): nothing moves from it.
    names_.items = {{1, 1, u"A"}, {2, 1, u"B"}};
    loc_mgr_use(&loc_, {2});
    EXPECT_EQ(Ev(it, PB_ITER_FIRST), 1u);
    EXPECT_EQ(it->location, 1);
    EXPECT_EQ(Ev(it, PB_ITER_NEXT, 1), 0u);
    EXPECT_EQ(it->index, 1);
}

// ---- Starting and stepping a walk ----

TEST_F(PbIter, StartInEachMode) {
    loc_mgr_use(&loc_, {2, 4, 7});
    PbIterator* it = New(&mem_);
    // Mode 4 starts at the used location after the current one.
    Ev(it, PB_ITER_SET_MODE, PB_WALK_NEXT_WRAP);
    it->location = 4;
    EXPECT_EQ(Ev(it, PB_ITER_START), 0u);
    EXPECT_EQ(it->location, 7);
    EXPECT_EQ(it->start_mark, 7);
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 0u);
    EXPECT_EQ(it->location, 2);
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 0u);
    EXPECT_EQ(it->location, 4);
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 2u);  // back at its start
    EXPECT_EQ(it->location, 7);
    // Modes 5 and 7 go backward.
    for (std::uint8_t mode : {PB_WALK_PREV_WRAP, PB_WALK_SEARCH_BACKWARD}) {
        Ev(it, PB_ITER_SET_MODE, mode);
        it->location = 4;
        EXPECT_EQ(Ev(it, PB_ITER_START), 0u);
        EXPECT_EQ(it->location, 2);
        EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 0u);
        EXPECT_EQ(it->location, 7);
    }
    Ev(it, PB_ITER_SET_MODE, PB_WALK_SEARCH_FORWARD);
    it->location = 7;
    EXPECT_EQ(Ev(it, PB_ITER_START), 0u);
    EXPECT_EQ(it->location, 2);
    // Mode 1 stays on the given location; a free or invalid one answers 2.
    Ev(it, PB_ITER_SET_MODE, PB_WALK_ONE);
    it->location = 4;
    EXPECT_EQ(Ev(it, PB_ITER_START), 0u);
    EXPECT_EQ(it->location, 4);
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 3u);
    it->location = 5;
    EXPECT_EQ(Ev(it, PB_ITER_START), 2u);
    it->location = 11;
    EXPECT_EQ(Ev(it, PB_ITER_START), 2u);
    it->location = PB_ITER_NO_LOCATION;  // no key search by location
    EXPECT_EQ(Ev(it, PB_ITER_START), 2u);
    EXPECT_EQ(it->key_search, 0);
    // A new record has no position to start from.
    for (std::uint8_t mode : {PB_WALK_ONE, PB_WALK_NEXT_WRAP, PB_WALK_PREV_WRAP, PB_WALK_SEARCH_FORWARD}) {
        Ev(it, PB_ITER_SET_MODE, mode);
        it->location = PB_ITER_NEW_LOCATION;
        EXPECT_EQ(Ev(it, PB_ITER_START), 2u) << int(mode);
    }
    // Modes 2 and 3 walk the whole memory without wrap.
    Ev(it, PB_ITER_SET_MODE, PB_WALK_FORWARD);
    EXPECT_EQ(Ev(it, PB_ITER_START), 0u);
    EXPECT_EQ(it->location, 2);
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 0u);
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 0u);
    EXPECT_EQ(it->location, 7);
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 2u);
    Ev(it, PB_ITER_SET_MODE, PB_WALK_BACKWARD);
    EXPECT_EQ(Ev(it, PB_ITER_START), 0u);
    EXPECT_EQ(it->location, 7);
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 0u);
    EXPECT_EQ(it->location, 4);
    // Unknown modes.
    for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{8}, std::uint8_t{255}}) {
        Ev(it, PB_ITER_SET_MODE, mode);
        it->location = 4;
        EXPECT_EQ(Ev(it, PB_ITER_START), 2u);
        EXPECT_EQ(Ev(it, PB_ITER_STEP, 1), 2u);
    }
    // An empty memory.
    loc_mgr_init(&loc_, 10);
    Ev(it, PB_ITER_SET_MODE, PB_WALK_FORWARD);
    EXPECT_EQ(Ev(it, PB_ITER_START), 2u);
}

TEST_F(PbIter, StartAlongAListFromALocation) {
    Names({u"Anna", u"Bob", u"Carl"});
    PbIterator* it = New(&mem_, PB_ORDER_NAME);
    Ev(it, PB_ITER_SET_MODE, PB_WALK_ONE);
    it->location = 3;
    EXPECT_EQ(Ev(it, PB_ITER_START), 0u);
    EXPECT_EQ(it->index, 3);
    EXPECT_EQ(it->key_search, 0);
    Ev(it, PB_ITER_SET_MODE, PB_WALK_NEXT_WRAP);
    EXPECT_EQ(Ev(it, PB_ITER_SET_POSITION, 2, 0), 0u);
    EXPECT_EQ(Ev(it, PB_ITER_START), 0u);
    EXPECT_EQ(it->index, 3);
    EXPECT_EQ(it->start_mark, 3);  // along a list the index marks the start
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 0u);
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 0u);
    EXPECT_EQ(it->index, 2);
    EXPECT_EQ(Ev(it, PB_ITER_STEP, 0), 2u);
}

// ---- Key searches ----

class PbIterKeySearch : public PbIter {
protected:
    void SetUp() override {
        PbIter::SetUp();
        Names({u"Adam", u"Anna", u"Annabel", u"Bob", u"Carl"});
        it_ = New(&mem_, PB_ORDER_NAME);
        Ev(it_, PB_ITER_SET_POSITION, PB_ITER_NO_LOCATION, 0);
    }
    void Window(std::uint16_t low, std::uint16_t probe, std::uint16_t high) {
        EXPECT_EQ(it_->range_low, low);
        EXPECT_EQ(it_->range_probe, probe);
        EXPECT_EQ(it_->range_high, high);
    }
    PbIterator* it_ = nullptr;
};

TEST_F(PbIterKeySearch, KeyAfterEveryEntryGivesTheLastEntry) {
    Ev(it_, PB_ITER_SET_MODE, PB_WALK_NEXT_WRAP);
    EXPECT_EQ(StartWith(it_, u"Zed"), 1u);
    EXPECT_EQ(it_->key_search, 1);
    Window(5, 5, 5);
    EXPECT_EQ(it_->index, 5);
    EXPECT_EQ(it_->location, 5);
    EXPECT_EQ(Ev(it_, PB_ITER_STEP, 1), 3u);  // converged
    EXPECT_EQ(Ev(it_, PB_ITER_STEP, 0), 3u);
}

TEST_F(PbIterKeySearch, PrefixOfTheFirstEntriesGivesTheirWindow) {
    struct Case {
        std::u16string key;
        std::uint16_t low, high;
    };
    const Case cases[] = {
        {u"A", 1, 3}, {u"Ann", 2, 3}, {u"Anna", 2, 3}, {u"Bob", 4, 4}, {u"Ada", 1, 1},
        // Entries that are prefixes of the key belong to its window.
        {u"Annabel", 2, 3}, {u"Bobby", 4, 4}, {u"Adamson", 1, 1},
        // Between two entries: the window of the entry after the key.
        {u"Ba", 4, 4},
        // Before every entry: the window of the first entry.
        {u"0", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key.begin(), c.key.end()));
        Ev(it_, PB_ITER_SET_MODE, PB_WALK_SEARCH_FORWARD);
        it_->location = PB_ITER_NO_LOCATION;
        it_->index = 0;
        EXPECT_EQ(StartWith(it_, c.key), 1u);
        Window(c.low, c.low, c.high);
        EXPECT_EQ(it_->index, c.low);
        Ev(it_, PB_ITER_SET_MODE, PB_WALK_SEARCH_BACKWARD);
        it_->location = PB_ITER_NO_LOCATION;
        it_->index = 0;
        EXPECT_EQ(StartWith(it_, c.key), 1u);
        Window(c.low, c.high, c.high);
        EXPECT_EQ(it_->index, c.high);
        EXPECT_EQ(it_->location, c.high);
    }
}

TEST_F(PbIterKeySearch, ProbesWalkTheWindowAndConverge) {
    Ev(it_, PB_ITER_SET_MODE, PB_WALK_NEXT_WRAP);
    EXPECT_EQ(StartWith(it_, u"A"), 1u);
    EXPECT_EQ(it_->index, 1);
    std::vector<std::uint16_t> seen{it_->location};
    OocWord r = 0;
    while ((r = Ev(it_, PB_ITER_STEP, 1)) == 1) seen.push_back(it_->location);
    EXPECT_EQ(r, 3u);
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{1, 2, 3}));
    // Mode 1 with a key search steps the window too.
    Ev(it_, PB_ITER_SET_MODE, PB_WALK_ONE);
    it_->location = PB_ITER_NO_LOCATION;
    it_->index = 0;
    EXPECT_EQ(StartWith(it_, u"Ann"), 1u);
    EXPECT_EQ(it_->location, 2);
    EXPECT_EQ(Ev(it_, PB_ITER_STEP, 1), 1u);
    EXPECT_EQ(it_->location, 3);
    EXPECT_EQ(Ev(it_, PB_ITER_STEP, 1), 3u);
}

TEST_F(PbIterKeySearch, HalvingRunsNonStrictAndRestoresTheFlag) {
    cmp_.strict = 1;
    Ev(it_, PB_ITER_SET_MODE, PB_WALK_NEXT_WRAP);
    EXPECT_EQ(StartWith(it_, u"Ann"), 1u);
    EXPECT_EQ(cmp_.strict_during_compare, 0);
    EXPECT_EQ(cmp_.strict, 1);
    cmp_.strict = 0;
    const int ons = cmp_.strict_ons;
    it_->location = PB_ITER_NO_LOCATION;
    it_->index = 0;
    EXPECT_EQ(StartWith(it_, u"Ann"), 1u);
    EXPECT_EQ(cmp_.strict, 0);
    EXPECT_EQ(cmp_.strict_ons, ons);
}

TEST_F(PbIterKeySearch, OwnKeyFromARecordAndTheCurrentIndex) {
    Record* r = pb_record_new(15, PB_MEM_PHONE);
    const auto name = U(u"Annabel Lee");
    ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(pb_field_text_new(PB_FT_NAME, 0, name.data())), 0, 0);
    EXPECT_EQ(Ev(it_, PB_ITER_SET_KEY, ooc_ptr(r)), 1u);
    EXPECT_EQ(S(it_->key), u"Annabel Le");  // cut at the list's key length
    Ev(it_, PB_ITER_SET_MODE, PB_WALK_NEXT_WRAP);
    EXPECT_EQ(Ev(it_, PB_ITER_START, 0), 1u);
    Window(2, 2, 3);  // "Anna" and "Annabel" are prefixes of the key
    EXPECT_EQ(it_->index, 2);
    // A current index inside the window starts there.
    names_.items = {{1, 1, u"Adam"}, {2, 1, u"Annabel"}, {3, 1, u"Annabel Lee"}, {4, 1, u"Annabel Leo"},
                    {5, 1, u"Bob"}};
    it_->location = PB_ITER_NO_LOCATION;
    it_->index = 4;
    EXPECT_EQ(Ev(it_, PB_ITER_START, 0), 1u);
    Window(4, 4, 4);
    EXPECT_EQ(it_->index, 4);
    EXPECT_EQ(it_->location, 4);
    EXPECT_EQ(it_->keyed, 1);
    // One outside it empties the window.
    it_->location = PB_ITER_NO_LOCATION;
    it_->index = 5;
    EXPECT_EQ(Ev(it_, PB_ITER_START, 0), 2u);
    EXPECT_EQ(it_->range_low, 6);
    pb_record_delete(r);
}

TEST_F(PbIterKeySearch, UnkeyedSearchStartsInTheMiddle) {
    names_.keys = nullptr;  // no key table
    Ev(it_, PB_ITER_SET_MODE, PB_WALK_SEARCH_FORWARD);
    EXPECT_EQ(StartWith(it_, u"Bob"), 1u);
    EXPECT_EQ(it_->keyed, 0);
    EXPECT_EQ(cmp_.compares, 0);
    Window(1, 3, 5);
    EXPECT_EQ(it_->index, 3);
    // The caller's outcomes halve the window.
    EXPECT_EQ(Ev(it_, PB_ITER_STEP, 1), 1u);
    Window(3, 4, 5);
    EXPECT_EQ(it_->location, 4);
    EXPECT_EQ(Ev(it_, PB_ITER_STEP, 0), 1u);
    Window(3, 4, 4);
    EXPECT_EQ(Ev(it_, PB_ITER_STEP, 0), 1u);
    Window(3, 3, 3);
    EXPECT_EQ(Ev(it_, PB_ITER_STEP, 0), 3u);
    // Without a compare manager a keyed list is searched unkeyed.
    names_.keys = &names_;
    mem_.compare_mgr = nullptr;
    it_->location = PB_ITER_NO_LOCATION;
    it_->index = 0;
    EXPECT_EQ(StartWith(it_, u"Bob"), 1u);
    EXPECT_EQ(it_->keyed, 0);
    Window(1, 3, 5);
}

TEST_F(PbIter, FreshIteratorSearchesWithoutAnIndex) {
    // A new iterator has no index (0xFFFF): that is no current position,
    // not one outside the window.
    Names({u"Adam", u"Anna", u"Bob"});
    PbIterator* it = New(&mem_, PB_ORDER_NAME);
    ASSERT_EQ(it->index, PB_ITER_NO_INDEX);
    Ev(it, PB_ITER_SET_MODE, PB_WALK_SEARCH_FORWARD);
    EXPECT_EQ(StartWith(it, u"B"), 1u);
    EXPECT_EQ(it->index, 3);
    EXPECT_EQ(it->location, 3);
}

TEST_F(PbIterKeySearch, EmptyListHasNoWindow) {
    names_.items.clear();
    Ev(it_, PB_ITER_SET_MODE, PB_WALK_NEXT_WRAP);
    EXPECT_EQ(StartWith(it_, u"A"), 2u);
}

TEST_F(PbIterKeySearch, HalvingComparesAboutLog2OfTheEntries) {
    std::vector<Entry> items;
    for (int i = 0; i < 255; ++i) {
        char16_t name[4] = {static_cast<char16_t>(u'A' + i / 26 / 26 % 26), static_cast<char16_t>(u'A' + i / 26 % 26),
                            static_cast<char16_t>(u'A' + i % 26), 0};
        items.push_back({static_cast<std::uint16_t>(i % 10 + 1), 1, name});
    }
    names_.items = items;
    Ev(it_, PB_ITER_SET_MODE, PB_WALK_NEXT_WRAP);
    cmp_.compares = 0;
    EXPECT_EQ(StartWith(it_, u"ZZ"), 1u);  // after every entry
    EXPECT_EQ(cmp_.compares, 8);
    Window(255, 255, 255);
    cmp_.compares = 0;
    it_->location = PB_ITER_NO_LOCATION;
    it_->index = 0;
    EXPECT_EQ(StartWith(it_, u"AAK"), 1u);  // entry 11, the only match
    Window(11, 11, 11);
    EXPECT_LE(cmp_.compares, 8 + 2);
}

// ---- Search keys ----

TEST_F(PbIter, NumberKeysOfSixDigitsForBothCompareManagers) {
    order_list_init(&numbers_, PB_ORDER_NUMBER, 6, {});
    olm_.lists.push_back(&numbers_);
    PbLogicalMemory fdn = pb_logical_memory_image(&AbstractMemoryClass, &loc_, &olm_, &fdn_, 10, PB_MEM_FDN);
    Record* r = pb_record_new(15, PB_MEM_SIM);
    const auto number = U(u"+441234567890");
    ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(pb_field_text_new(PB_FT_NUMBER, 0, number.data())), 0, 0);
    PbIterator* plain = New(&mem_, PB_ORDER_NUMBER);
    EXPECT_EQ(Ev(plain, PB_ITER_SET_KEY, ooc_ptr(r)), 1u);
    EXPECT_EQ(S(plain->key), u"567890");
    PbIterator* fixed = New(&fdn, PB_ORDER_NUMBER);
    EXPECT_EQ(Ev(fixed, PB_ITER_SET_KEY, ooc_ptr(r)), 1u);
    EXPECT_EQ(S(fixed->key), u"+44123");
    // The current field id chooses the number.
    fixed->field_id = 2;
    EXPECT_EQ(Ev(fixed, PB_ITER_SET_KEY, ooc_ptr(r)), 0u);
    EXPECT_EQ(S(fixed->key), u"");
    // Without a list there is no key.
    PbIterator* by_location = New(&mem_);
    EXPECT_EQ(Ev(by_location, PB_ITER_SET_KEY, ooc_ptr(r)), 0u);
    pb_record_delete(r);
}

TEST_F(PbIter, KeyLengthAboveTheKeyIsCutAtThirteen) {
    Names({u"A"}, 20);
    Record* r = pb_record_new(15, PB_MEM_PHONE);
    const auto name = U(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(pb_field_text_new(PB_FT_NAME, 0, name.data())), 0, 0);
    PbIterator* it = New(&mem_, PB_ORDER_NAME);
    EXPECT_EQ(Ev(it, PB_ITER_SET_KEY, ooc_ptr(r)), 1u);
    EXPECT_EQ(S(it->key), u"ABCDEFGHIJKLM");
    pb_record_delete(r);
}

// ---- Bookkeeping ----

TEST_F(PbIter, SaveRestoreFilterAndStartMark) {
    PbIterator* it = New(&mem_);
    it->location = 5;
    it->index = 6;
    it->field_id = 7;
    Ev(it, PB_ITER_SAVE, 3);
    EXPECT_EQ(it->saved, 0);
    Ev(it, PB_ITER_SAVE, 2);
    EXPECT_EQ(it->saved, 1);
    it->location = 1;
    it->index = 1;
    it->field_id = 1;
    std::uint8_t result = 2;
    Ev(it, PB_ITER_RESTORE, ooc_ptr(&result));
    EXPECT_EQ(it->location, 1);  // an equal result keeps the current position
    result = 4;
    Ev(it, PB_ITER_RESTORE, ooc_ptr(&result));
    EXPECT_EQ(result, 2);
    EXPECT_EQ(it->location, 5);
    EXPECT_EQ(it->index, 6);
    EXPECT_EQ(it->field_id, 7);
    // START forgets the remembered position.
    Ev(it, PB_ITER_SET_MODE, PB_WALK_ONE);
    Ev(it, PB_ITER_START);
    EXPECT_EQ(it->saved, 0);
    it->location = 9;
    result = 0;
    Ev(it, PB_ITER_RESTORE, ooc_ptr(&result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(it->location, 9);

    EXPECT_EQ(Ev(it, PB_ITER_SET_FILTER, 4, 0x55), 0u);
    EXPECT_EQ(Ev(it, PB_ITER_SET_FILTER, 6, 0x66), 4u);
    std::uint8_t byte = 0;
    EXPECT_EQ(Ev(it, PB_ITER_GET_FILTER, ooc_ptr(&byte)), 6u);
    EXPECT_EQ(byte, 0x66);
    EXPECT_EQ(Ev(it, PB_ITER_GET_FILTER, 0), 6u);
    Ev(it, PB_ITER_SET_MODE, PB_WALK_ONE);
    EXPECT_EQ(it->walk_step, 0);
    EXPECT_EQ(it->walk_byte, 0x66);

    it->start_mark = 0;
    it->location = 3;
    EXPECT_EQ(Ev(it, PB_ITER_CHECK_START), 1u);
    EXPECT_EQ(it->start_mark, 3);
    it->location = 4;
    EXPECT_EQ(Ev(it, PB_ITER_CHECK_START), 1u);
    it->location = 3;
    EXPECT_EQ(Ev(it, PB_ITER_CHECK_START), 0u);
}

}  // namespace
}  // namespace pb_memif_iter_test
