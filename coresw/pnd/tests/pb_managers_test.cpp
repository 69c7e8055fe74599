// The managers beside each logical memory: the free-location bitmap and its
// scans, the caller-group nibbles, the order-list selection, and the
// bitmap and caller-group table saved and loaded through a physical memory
// that stores them in the real permanent memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "SimTrace.h"
#include "collation_tables.h"
#include "pb_collate.h"
#include "pb_managers.h"
#include "pb_managers_double.h"
#include "pb_records_test_support.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace pb_managers_test {
namespace {

using namespace pbmgr_double;
using pb_records_test_support::BlockCheck;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kPhone = 5;

// ---- Free-location manager ----

class PbFreeLocations : public BlockCheck {
protected:
    void Make(std::uint16_t capacity, std::uint8_t memory = kPhone) {
        bits_.assign(pb_elm_bitmap_size(capacity), 0);
        m_ = EmptyLocMgr{&EmptyLocMgrClass, bits_.data(), capacity, 0, 0, memory};
    }
    OocWord Ev(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
        return ooc_send(&m_, id, a1, a2, a3);
    }
    // Answer and out location of a first- or next-free scan; the out word
    // starts as 0x7777 to show whether it was written.
    std::pair<OocWord, std::uint16_t> Scan(std::uint16_t id) {
        std::uint16_t l = 0x7777;
        const OocWord a = Ev(id, ooc_ptr(&l));
        return {a, l};
    }
    // Every location used except `free`.
    void OnlyFree(const std::vector<std::uint16_t>& free) {
        ASSERT_EQ(Ev(PB_ELM_RESET), 0u);
        for (std::uint16_t l = 1; l <= m_.capacity; ++l)
            if (std::find(free.begin(), free.end(), l) == free.end()) ASSERT_EQ(Ev(PB_ELM_SET_USED, l), 0u) << l;
        ASSERT_EQ(m_.free_count, free.size());
    }

    Bytes bits_;
    EmptyLocMgr m_{};
};

TEST_F(PbFreeLocations, ResetThenFirstGivesOneAndNextTwo) {
    Make(300);
    bits_.assign(bits_.size(), 0x5A);
    m_.cursor = 17;
    EXPECT_EQ(Ev(PB_ELM_RESET), 0u);
    EXPECT_EQ(bits_, Bytes(38, 0xFF));  // 300 / 8 + 1 bytes, the bits behind 300 included
    EXPECT_EQ(m_.free_count, 300);
    EXPECT_EQ(m_.cursor, 0);
    EXPECT_EQ(Scan(PB_ELM_FIRST_FREE), std::make_pair(OocWord{0}, std::uint16_t{1}));
    // The first one found is still free: the next is 2.
    EXPECT_EQ(Scan(PB_ELM_NEXT_FREE), std::make_pair(OocWord{0}, std::uint16_t{2}));
    EXPECT_EQ(m_.cursor, 2);
    EXPECT_EQ(Ev(PB_ELM_IS_FREE, 1), 1u);
    EXPECT_EQ(m_.free_count, 300);
}

TEST_F(PbFreeLocations, OnlyLocationNineFree) {
    Make(300);
    OnlyFree({9});
    EXPECT_EQ(bits_[0], 0x00);
    EXPECT_EQ(bits_[1], 0x01);
    EXPECT_EQ(Scan(PB_ELM_FIRST_FREE), std::make_pair(OocWord{0}, std::uint16_t{9}));
    // One free location: next answers at once, writing nothing.
    EXPECT_EQ(Scan(PB_ELM_NEXT_FREE), std::make_pair(OocWord{4}, std::uint16_t{0x7777}));
    EXPECT_EQ(m_.cursor, 9);
}

TEST_F(PbFreeLocations, FirstAndNextWalkTheFreeLocations) {
    struct Row {
        std::uint16_t capacity;
        std::vector<std::uint16_t> free;
    };
    const Row rows[] = {
        {300, {9, 300}},       // the last location, behind a run of empty bytes
        {300, {8, 9, 17, 299}},
        {16, {1, 16}},         // a capacity filling its bytes: a final byte of bits behind it only
        {10, {2, 3, 10}},
        {1, {1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.capacity);
        Make(r.capacity);
        OnlyFree(r.free);
        auto first = Scan(PB_ELM_FIRST_FREE);
        ASSERT_EQ(first.first, 0u);
        std::vector<std::uint16_t> seen{first.second};
        for (;;) {
            auto next = Scan(PB_ELM_NEXT_FREE);
            if (next.first != 0) {
                // With more than one free location the scan ran and ended.
                if (r.free.size() > 1) EXPECT_EQ(next.second, 0);
                break;
            }
            seen.push_back(next.second);
        }
        EXPECT_EQ(seen, r.free);
        EXPECT_EQ(m_.cursor, r.free.size() == 1 ? r.free[0] : 0);
    }
}

TEST_F(PbFreeLocations, NextWithoutFirstAndAtTheLastLocation) {
    Make(300);
    Ev(PB_ELM_RESET);
    EXPECT_EQ(Scan(PB_ELM_NEXT_FREE), std::make_pair(OocWord{4}, std::uint16_t{0x7777}));  // no cursor
    m_.cursor = 300;
    EXPECT_EQ(Scan(PB_ELM_NEXT_FREE), std::make_pair(OocWord{4}, std::uint16_t{0}));
    EXPECT_EQ(m_.cursor, 0);
    m_.cursor = 299;
    EXPECT_EQ(Scan(PB_ELM_NEXT_FREE), std::make_pair(OocWord{0}, std::uint16_t{300}));
}

TEST_F(PbFreeLocations, SetUsedAndSetFreeTwice) {
    Make(300);
    Ev(PB_ELM_RESET);
    EXPECT_EQ(Ev(PB_ELM_SET_USED, 7), 0u);
    EXPECT_EQ(m_.free_count, 299);
    EXPECT_EQ(Ev(PB_ELM_IS_FREE, 7), 0u);
    EXPECT_EQ(Ev(PB_ELM_SET_USED, 7), 2u);  // already used
    EXPECT_EQ(m_.free_count, 299);
    EXPECT_EQ(Ev(PB_ELM_SET_FREE, 7), 0u);
    EXPECT_EQ(m_.free_count, 300);
    EXPECT_EQ(Ev(PB_ELM_SET_FREE, 7), 0u);  // already free: not counted twice
    EXPECT_EQ(m_.free_count, 300);
    EXPECT_EQ(bits_, Bytes(38, 0xFF));
    EXPECT_EQ(Ev(PB_ELM_SET_FREE, 0), 2u);
    EXPECT_EQ(m_.free_count, 300);
}

TEST_F(PbFreeLocations, LocationsAtTheLimits) {
    Make(300);
    struct Row {
        OocWord location;
        bool valid;
    };
    const Row rows[] = {{0, false},   {1, true},       {299, true},      {300, true},
                        {301, false}, {0xFFFF, false}, {0x10001, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.location);
        Ev(PB_ELM_RESET);
        EXPECT_EQ(Ev(PB_ELM_IS_VALID, r.location), r.valid ? 1u : 0u);
        EXPECT_EQ(Ev(PB_ELM_IS_FREE, r.location), r.valid ? 1u : 0u);
        EXPECT_EQ(Ev(PB_ELM_SET_USED, r.location), r.valid ? 0u : 2u);
        EXPECT_EQ(m_.free_count, r.valid ? 299 : 300);
        EXPECT_EQ(Ev(PB_ELM_IS_FREE, r.location), 0u);
        EXPECT_EQ(Ev(PB_ELM_SET_FREE, r.location), r.valid ? 0u : 2u);
        EXPECT_EQ(m_.free_count, 300);
        EXPECT_EQ(bits_, Bytes(38, 0xFF));  // an invalid location touches no bit behind the last
    }
}

TEST_F(PbFreeLocations, AllUsedAnswersFourWithoutWriting) {
    Make(300);
    OnlyFree({});
    EXPECT_EQ(bits_[37], 0xF0);  // the bits behind 300 stay set
    m_.cursor = 5;
    EXPECT_EQ(Scan(PB_ELM_FIRST_FREE), std::make_pair(OocWord{4}, std::uint16_t{0x7777}));
    EXPECT_EQ(m_.cursor, 0);
    EXPECT_EQ(Ev(PB_ELM_SET_USED, 1), 2u);  // a free count of 0 refuses
    EXPECT_EQ(m_.free_count, 0);
}

// A free count above the bitmap's (a memory that set its count itself):
// the scan meets only the bits behind the last location, which are no
// location.
TEST_F(PbFreeLocations, ScanNeverGivesALocationBehindTheLast) {
    for (std::uint16_t capacity : {8, 10, 300}) {
        SCOPED_TRACE(capacity);
        Make(capacity);
        OnlyFree({});
        m_.free_count = 1;
        EXPECT_EQ(Scan(PB_ELM_FIRST_FREE), std::make_pair(OocWord{4}, std::uint16_t{0}));
        EXPECT_EQ(m_.cursor, 0);
    }
}

TEST_F(PbFreeLocations, EveryChangeClearsTheCursor) {
    Make(20);
    const std::uint16_t changes[] = {PB_ELM_SET_USED, PB_ELM_SET_FREE};
    for (std::uint16_t change : changes) {
        Ev(PB_ELM_RESET);
        ASSERT_EQ(Scan(PB_ELM_FIRST_FREE).second, 1);
        Ev(change, 5);
        EXPECT_EQ(m_.cursor, 0);
        EXPECT_EQ(Scan(PB_ELM_NEXT_FREE).first, 4u);
    }
    // A refused change as well.
    Ev(PB_ELM_RESET);
    Scan(PB_ELM_FIRST_FREE);
    Ev(PB_ELM_SET_FREE, 0);
    EXPECT_EQ(m_.cursor, 0);
}

TEST_F(PbFreeLocations, MemoryWithoutLocations) {
    Make(0);
    EXPECT_EQ(Ev(PB_ELM_RESET), 0u);
    EXPECT_EQ(bits_, Bytes(1, 0xFF));
    EXPECT_EQ(m_.free_count, 0);
    EXPECT_EQ(Scan(PB_ELM_FIRST_FREE).first, 4u);
    EXPECT_EQ(Ev(PB_ELM_IS_VALID, 1), 0u);
    EXPECT_EQ(Ev(PB_ELM_SET_FREE, 1), 2u);
}

// ---- Caller-group manager ----

class PbCallerGroups : public BlockCheck {
protected:
    void Make(std::uint16_t capacity) {
        table_.assign(pb_cli_table_size(capacity), 0);
        m_ = CliMgr{&CliMgrClass, table_.data(), capacity, 0};
    }
    OocWord Ev(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
        return ooc_send(&m_, id, a1, a2, a3);
    }
    int Get(OocWord l) {
        std::uint8_t v = 0xEE;
        return Ev(PB_CLI_GET, l, ooc_ptr(&v)) == 0 ? v : -1;
    }
    Bytes table_;
    CliMgr m_{};
};

TEST_F(PbCallerGroups, LocationsOneAndTwoShareAByte) {
    Make(300);
    EXPECT_EQ(table_.size(), 151u);
    EXPECT_EQ(Ev(PB_CLI_SET, 1, 3), 0u);
    EXPECT_EQ(Ev(PB_CLI_SET, 2, 5), 0u);
    EXPECT_EQ(table_[0], 0x53);
    EXPECT_EQ(m_.count, 2);
    EXPECT_EQ(Get(1), 3);
    EXPECT_EQ(Get(2), 5);
    EXPECT_EQ(Ev(PB_CLI_SET, 300, 4), 0u);  // even: the high bits of byte 149
    EXPECT_EQ(table_[149], 0x40);
    EXPECT_EQ(Ev(PB_CLI_SET, 299, 1), 0u);
    EXPECT_EQ(table_[149], 0x41);
    EXPECT_EQ(Ev(PB_CLI_CLEAR, 1), 0u);
    EXPECT_EQ(table_[0], 0x50);
    EXPECT_EQ(m_.count, 3);
}

TEST_F(PbCallerGroups, SetClearGetAndTheCount) {
    Make(5);
    EXPECT_EQ(Ev(PB_CLI_SET, 4, 2), 0u);
    EXPECT_EQ(Ev(PB_CLI_SET, 4, 5), 0u);  // a new group for a counted location
    EXPECT_EQ(m_.count, 1);
    EXPECT_EQ(Get(4), 5);
    EXPECT_EQ(Ev(PB_CLI_IS_SET, 4), 1u);
    EXPECT_EQ(Ev(PB_CLI_IS_SET, 3), 0u);
    EXPECT_EQ(Get(3), 0);
    EXPECT_EQ(Ev(PB_CLI_CLEAR, 3), 0u);  // not set: nothing to uncount
    EXPECT_EQ(m_.count, 1);
    EXPECT_EQ(Ev(PB_CLI_CLEAR, 4), 0u);
    EXPECT_EQ(m_.count, 0);
    EXPECT_EQ(Ev(PB_CLI_CLEAR, 4), 0u);
    EXPECT_EQ(m_.count, 0);
    EXPECT_EQ(Get(4), 0);
    EXPECT_EQ(Ev(PB_CLI_GET, 1, 0), 0u);  // no out byte
    EXPECT_EQ(Ev(PB_CLI_SET, 5, 1), 0u);
    EXPECT_EQ(Ev(PB_CLI_RESET), 0u);
    EXPECT_EQ(table_, Bytes(3, 0));
    EXPECT_EQ(m_.count, 0);
}

TEST_F(PbCallerGroups, LocationsAtTheLimits) {
    Make(5);
    struct Row {
        OocWord location;
        bool valid;
    };
    const Row rows[] = {{0, false}, {1, true}, {5, true}, {6, false}, {0x10001, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.location);
        Ev(PB_CLI_RESET);
        EXPECT_EQ(Ev(PB_CLI_SET, r.location, 3), r.valid ? 0u : 2u);
        EXPECT_EQ(m_.count, r.valid ? 1 : 0);
        EXPECT_EQ(Ev(PB_CLI_IS_SET, r.location), r.valid ? 1u : 0u);
        EXPECT_EQ(Get(r.location), r.valid ? 3 : -1);
        EXPECT_EQ(Ev(PB_CLI_CLEAR, r.location), r.valid ? 0u : 2u);
        EXPECT_EQ(m_.count, 0);
        EXPECT_EQ(table_, Bytes(3, 0));  // location 6 would be the high bits of the last byte
    }
}

// A caller-group field may hold any byte: a value that does not fit four
// bits is refused and leaves the neighbour alone; 15 is the largest kept.
TEST_F(PbCallerGroups, ValueMustFitFourBits) {
    PmmTestFolder folder;  // a scratch folder with the log in it
    SimTraceResetForTest();
    SimLogSetFilePath(folder.log());
    SimLogEnable(true);
    Make(4);
    ASSERT_EQ(Ev(PB_CLI_SET, 2, 5), 0u);
    EXPECT_EQ(Ev(PB_CLI_SET, 1, 0x1F), 2u);
    EXPECT_NE(folder.log_text().find("caller group 31 for location 1 dropped"), std::string::npos);
    SimTraceResetForTest();
    EXPECT_EQ(Ev(PB_CLI_SET, 1, 16), 2u);
    EXPECT_EQ(table_[0], 0x50);
    EXPECT_EQ(m_.count, 1);
    EXPECT_EQ(Ev(PB_CLI_SET, 1, 15), 0u);
    EXPECT_EQ(table_[0], 0x5F);
    EXPECT_EQ(Ev(PB_CLI_SET, 3, 0x31), 2u);
    EXPECT_EQ(table_[1], 0x00);
    EXPECT_EQ(m_.count, 2);
}

// Every location with a group: one of them may still change its group;
// value 0 is taken as clearing, so the count stays the number of set values.
TEST_F(PbCallerGroups, FullTableStillChangesAndValueZeroClears) {
    Make(2);
    ASSERT_EQ(Ev(PB_CLI_SET, 1, 3), 0u);
    ASSERT_EQ(Ev(PB_CLI_SET, 2, 5), 0u);
    ASSERT_EQ(m_.count, 2);
    EXPECT_EQ(Ev(PB_CLI_SET, 1, 4), 0u);
    EXPECT_EQ(Get(1), 4);
    EXPECT_EQ(m_.count, 2);
    EXPECT_EQ(Ev(PB_CLI_SET, 2, 0), 0u);
    EXPECT_EQ(Get(2), 0);
    EXPECT_EQ(m_.count, 1);
    EXPECT_EQ(Ev(PB_CLI_SET, 2, 0), 0u);
    EXPECT_EQ(m_.count, 1);
    // A count that claims the table full (not matching its values) adds
    // nothing new.
    m_.count = 2;
    EXPECT_EQ(Ev(PB_CLI_SET, 2, 1), 0u);
    EXPECT_EQ(Get(2), 0);
}

// ---- Saving and loading, on the permanent memory ----

class PbManagerTables : public BlockCheck {
protected:
    void SetUp() override {
        BlockCheck::SetUp();
        ASSERT_FALSE(folder_.path.empty());
        pmm_init();
        ASSERT_TRUE(pmm_started());
    }
    void TearDown() override {
        pmm_stop();
        BlockCheck::TearDown();
    }
    static Bytes Stored(std::uint16_t key) {
        const int index = KeyIndex(key);
        std::uint32_t size = 0;
        if (index < 0 || pmm_record_size_get(PMM_DATA_GROUP, static_cast<std::uint16_t>(index), &size) != PMM_OK)
            return {};
        Bytes b(size);
        if (pmm_record_read(PMM_DATA_GROUP, static_cast<std::uint16_t>(index), 0, -1, b.data()) != PMM_OK) return {};
        return b;
    }
    static void Store(std::uint16_t key, Bytes b) {
        ASSERT_EQ(pmm_record_write(PMM_DATA_GROUP, static_cast<std::uint16_t>(KeyIndex(key)), b.data(),
                                   static_cast<std::int32_t>(b.size())),
                  PMM_OK);
    }
    // Both calls of a save or load; the answers of start and collect.
    static std::pair<OocWord, OocWord> TwoCalls(void* manager, std::uint16_t id, PhysMemDouble& phys,
                                                std::uint8_t memory) {
        const OocWord start = ooc_send(manager, id, ooc_ptr(&phys), memory, 1);
        phys.Complete();
        const OocWord collect = ooc_send(manager, id, ooc_ptr(&phys), memory, 0);
        return {start, collect};
    }

    PmmTestFolder folder_;
    PhysMemDouble phys_;
};

TEST_F(PbManagerTables, BitmapSurvivesARestart) {
    Bytes bits(38), back(38, 0);
    EmptyLocMgr m{&EmptyLocMgrClass, bits.data(), 300, 0, 0, kPhone};
    ooc_send0(&m, PB_ELM_RESET);
    for (OocWord l : {1, 2, 9, 150, 300}) ooc_send1(&m, PB_ELM_SET_USED, l);
    EXPECT_EQ(TwoCalls(&m, PB_ELM_STORE, phys_, kPhone), std::make_pair(OocWord{2}, OocWord{2}));
    ASSERT_EQ(phys_.calls.size(), 1u);
    EXPECT_EQ(phys_.calls[0].event, PB_PHYS_DATA_WRITE);
    EXPECT_EQ(phys_.calls[0].key, 82);
    EXPECT_EQ(phys_.calls[0].length, 38);
    EXPECT_EQ(phys_.calls[0].data, bits.data());
    EXPECT_EQ(phys_.results_fetched, 1);
    EXPECT_EQ(Stored(82), bits);

    pmm_stop();
    pmm_init();
    ASSERT_TRUE(pmm_started());
    EmptyLocMgr loaded{&EmptyLocMgrClass, back.data(), 300, 0, 0, kPhone};
    loaded.cursor = 4;
    EXPECT_EQ(TwoCalls(&loaded, PB_ELM_LOAD, phys_, kPhone), std::make_pair(OocWord{2}, OocWord{2}));
    EXPECT_EQ(phys_.calls[1].event, PB_PHYS_DATA_READ);
    EXPECT_EQ(phys_.calls[1].key, 82);
    EXPECT_EQ(phys_.calls[1].length, 38);
    EXPECT_EQ(back, bits);
    EXPECT_EQ(loaded.free_count, 295);
    EXPECT_EQ(loaded.cursor, 0);
    std::uint16_t l = 0;
    EXPECT_EQ(ooc_send1(&loaded, PB_ELM_FIRST_FREE, ooc_ptr(&l)), 0u);
    EXPECT_EQ(l, 3);
    // The result's record was deleted by the collect (the fixture counts
    // the blocks left) and the result no longer points at it.
    EXPECT_EQ(phys_.result.record, nullptr);
}

TEST_F(PbManagerTables, CallerGroupTableSurvivesARestart) {
    Bytes table(151), back(151, 0);
    CliMgr m{&CliMgrClass, table.data(), 300, 0};
    ooc_send0(&m, PB_CLI_RESET);
    ooc_send(&m, PB_CLI_SET, 1, 3, 0);
    ooc_send(&m, PB_CLI_SET, 2, 5, 0);
    ooc_send(&m, PB_CLI_SET, 300, 1, 0);
    EXPECT_EQ(TwoCalls(&m, PB_CLI_STORE, phys_, kPhone), std::make_pair(OocWord{2}, OocWord{2}));
    EXPECT_EQ(phys_.calls[0].key, 84);
    EXPECT_EQ(phys_.calls[0].length, 151);
    EXPECT_EQ(Stored(84), table);
    EXPECT_EQ(Stored(84)[0], 0x53);

    pmm_stop();
    pmm_init();
    CliMgr loaded{&CliMgrClass, back.data(), 300, 0};
    EXPECT_EQ(TwoCalls(&loaded, PB_CLI_LOAD, phys_, kPhone), std::make_pair(OocWord{2}, OocWord{2}));
    EXPECT_EQ(phys_.calls[1].event, PB_PHYS_DATA_READ);
    EXPECT_EQ(phys_.calls[1].key, 84);
    EXPECT_EQ(back, table);
    EXPECT_EQ(loaded.count, 3);
    std::uint8_t v = 0;
    ooc_send(&loaded, PB_CLI_GET, 300, ooc_ptr(&v), 0);
    EXPECT_EQ(v, 1);
}

// Each configured memory's tables under their own keys, all of them keys
// the physical memory admits.
TEST_F(PbManagerTables, KeysOfTheConfiguredMemories) {
    struct Row {
        std::uint8_t memory;
        std::uint16_t capacity;
        std::uint16_t bitmap_key;
    };
    const Row rows[] = {{5, 300, 82}, {9, 4, 134}, {14, 9, 199}, {16, 5, 225}};
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.memory));
        Bytes bits(pb_elm_bitmap_size(r.capacity));
        EmptyLocMgr m{&EmptyLocMgrClass, bits.data(), r.capacity, 0, 0, r.memory};
        ooc_send0(&m, PB_ELM_RESET);
        ooc_send1(&m, PB_ELM_SET_USED, r.capacity);
        phys_.calls.clear();
        TwoCalls(&m, PB_ELM_STORE, phys_, r.memory);
        EXPECT_EQ(phys_.calls.at(0).key, r.bitmap_key);
        EXPECT_EQ(phys_.result.status, PB_STATUS_SUCCESS);
        EXPECT_EQ(Stored(r.bitmap_key), bits);
        EXPECT_GE(KeyIndex(pb_aux_key_recovery(r.memory)), 0);
    }
    EXPECT_EQ(pb_aux_key_caller_groups(5), 84);
    EXPECT_EQ(pb_aux_key_recovery(5), 83);
    const std::uint16_t lists[] = {pb_aux_key_order_list(5, 2), pb_aux_key_order_list(5, 3),
                                   pb_aux_key_order_list(5, 7), pb_aux_key_order_list(5, 8)};
    EXPECT_EQ(std::vector<std::uint16_t>(std::begin(lists), std::end(lists)),
              (std::vector<std::uint16_t>{74, 75, 79, 80}));
    for (std::uint8_t log : {1, 2, 3}) EXPECT_GE(KeyIndex(pb_aux_key_recovery(log)), 0);
    EXPECT_EQ(pb_aux_key_recovery(1), 31);
    EXPECT_EQ(pb_aux_key_free_bitmap(8), 121);
    EXPECT_EQ(pb_aux_key_recovery(8), 122);
}

// The memory id argument chooses the key, not the manager's own id field;
// a memory without a key is refused by the physical memory and the table
// stays as it was.
TEST_F(PbManagerTables, KeyFromTheArgumentAndAKeyOutsideTheTable) {
    Bytes bits(2);
    EmptyLocMgr m{&EmptyLocMgrClass, bits.data(), 9, 0, 0, 14};
    ooc_send0(&m, PB_ELM_RESET);
    TwoCalls(&m, PB_ELM_STORE, phys_, 9);
    EXPECT_EQ(phys_.calls.at(0).key, 134);
    ooc_send1(&m, PB_ELM_SET_USED, 2);
    m.cursor = 3;
    TwoCalls(&m, PB_ELM_LOAD, phys_, 6);  // key 95: not admitted
    EXPECT_EQ(phys_.calls.at(1).key, 95);
    EXPECT_EQ(phys_.result.status, PB_STATUS_NO_GROUP);
    EXPECT_EQ(m.free_count, 8);
    EXPECT_EQ(bits[0], 0xFD);
    EXPECT_EQ(m.cursor, 0);
}

// A load that finds nothing stored, or fails, leaves the table and the
// counts (the cursor is cleared all the same).
TEST_F(PbManagerTables, FailedLoadLeavesTheTables) {
    Bytes bits(38), table(151);
    EmptyLocMgr e{&EmptyLocMgrClass, bits.data(), 300, 0, 0, kPhone};
    CliMgr c{&CliMgrClass, table.data(), 300, 0};
    ooc_send0(&e, PB_ELM_RESET);
    ooc_send1(&e, PB_ELM_SET_USED, 4);
    ooc_send(&c, PB_CLI_SET, 4, 2, 0);
    const Bytes bits_before = bits, table_before = table;
    for (std::uint8_t fail : {std::uint8_t{0}, PB_STATUS_FAILED}) {
        SCOPED_TRACE(static_cast<int>(fail));
        e.cursor = 7;
        phys_.fail = fail;
        TwoCalls(&e, PB_ELM_LOAD, phys_, kPhone);
        EXPECT_EQ(phys_.result.status, fail ? fail : PB_STATUS_MISSING);
        phys_.fail = fail;
        TwoCalls(&c, PB_CLI_LOAD, phys_, kPhone);
        EXPECT_EQ(bits, bits_before);
        EXPECT_EQ(e.free_count, 299);
        EXPECT_EQ(e.cursor, 0);
        EXPECT_EQ(table, table_before);
        EXPECT_EQ(c.count, 1);
    }
}

// A physical memory that answers later: start answers 1 and the table is
// untouched until its own read; the collect recounts.
TEST_F(PbManagerTables, PendingLoadCompletesOnCollect) {
    Store(82, Bytes(38, 0x0F));
    Store(84, Bytes(151, 0x21));
    Bytes bits(38, 0xFF), table(151, 0);
    EmptyLocMgr e{&EmptyLocMgrClass, bits.data(), 300, 300, 0, kPhone};
    CliMgr c{&CliMgrClass, table.data(), 300, 0};
    phys_.hold = true;
    EXPECT_EQ(ooc_send(&e, PB_ELM_LOAD, ooc_ptr(&phys_), kPhone, 1), 1u);
    EXPECT_EQ(bits, Bytes(38, 0xFF));
    EXPECT_EQ(e.free_count, 300);
    phys_.Complete();
    EXPECT_EQ(ooc_send(&e, PB_ELM_LOAD, ooc_ptr(&phys_), kPhone, 0), 2u);
    // Four of each byte's eight: 37 bytes for 296 locations, then 297..300.
    EXPECT_EQ(e.free_count, 37 * 4 + 4);
    EXPECT_EQ(ooc_send(&c, PB_CLI_LOAD, ooc_ptr(&phys_), kPhone, 1), 1u);
    EXPECT_EQ(table, Bytes(151, 0));
    phys_.Complete();
    EXPECT_EQ(ooc_send(&c, PB_CLI_LOAD, ooc_ptr(&phys_), kPhone, 0), 2u);
    EXPECT_EQ(c.count, 300);  // the byte behind location 300 is not counted
    // A pending store answers 1 too, and the collect 2.
    EXPECT_EQ(ooc_send(&c, PB_CLI_STORE, ooc_ptr(&phys_), kPhone, 1), 1u);
    phys_.Complete();
    EXPECT_EQ(ooc_send(&c, PB_CLI_STORE, ooc_ptr(&phys_), kPhone, 0), 2u);
}

// Bitmaps of any bytes read back from the permanent memory: the count
// matches the locations' bits, and first and next give exactly the free
// locations in order, never one behind the last.
TEST_F(PbManagerTables, AnyStoredBitmapScansItsFreeLocations) {
    std::mt19937 random(151);
    for (int round = 0; round < 200; ++round) {
        const auto capacity = static_cast<std::uint16_t>(1 + random() % 300);
        Bytes stored(pb_elm_bitmap_size(capacity));
        const unsigned density = random() % 4;
        for (auto& b : stored) {
            b = static_cast<std::uint8_t>(random());
            if (density == 0) b &= static_cast<std::uint8_t>(random());  // mostly used
            if (density == 1) b = random() % 5 ? 0 : b;                  // empty bytes
        }
        // Sometimes stored by a memory of fewer locations.
        if (round % 7 == 0 && stored.size() > 1) stored.resize(stored.size() / 2);
        Store(82, stored);
        Bytes bits(pb_elm_bitmap_size(capacity), 0);
        EmptyLocMgr m{&EmptyLocMgrClass, bits.data(), capacity, 0, 0, kPhone};
        TwoCalls(&m, PB_ELM_LOAD, phys_, kPhone);
        std::vector<std::uint16_t> expected;
        for (std::uint16_t l = 1; l <= capacity; ++l)
            if (bits[(l - 1) / 8] >> ((l - 1) % 8) & 1) expected.push_back(l);
        ASSERT_EQ(m.free_count, expected.size()) << round;
        std::vector<std::uint16_t> seen;
        std::uint16_t l = 0;
        if (ooc_send1(&m, PB_ELM_FIRST_FREE, ooc_ptr(&l)) == 0) {
            seen.push_back(l);
            while (ooc_send1(&m, PB_ELM_NEXT_FREE, ooc_ptr(&l)) == 0) seen.push_back(l);
        }
        ASSERT_EQ(seen, expected) << round;
    }
}

// ---- Order-list manager ----

class PbOrderListMgr : public BlockCheck {
protected:
    void TearDown() override {
        pb_collate_reset();
        BlockCheck::TearDown();
    }
    static void Chinese(bool available) {
        ppmgen::Bytes db = ppmgen::pack_chinese_database(22);
        if (!available) db[0] ^= 1;  // a database the engine refuses
        ASSERT_EQ(pb_collate_chinese_use(db.data(), db.size()), available);
        ASSERT_EQ(pb_collate_chinese_available() != 0, available);
    }
    OocWord Select(CPbOrderListMgr& m, OocWord kind, void** out) {
        return ooc_send(&m, PB_OLM_SELECT, kind, ooc_ptr(out), 0);
    }
    static void* Current(CPbOrderListMgr& m) { return reinterpret_cast<void*>(ooc_send0(&m, PB_OLM_CURRENT)); }

    // The phone memory's lists, in their order: kinds 2, 7, 8, 3.
    OrderListDouble name_{2}, pinyin_{7}, strokes_{8}, number_{3};
    void* phone_lists_[4] = {&name_, &pinyin_, &strokes_, &number_};
    CPbOrderListMgr phone_{&CPbOrderListMgrClass, phone_lists_, 1, 4, PB_OLM_POSITION_NONE};
    // The fixed dialling numbers': kinds 2 and 3.
    OrderListDouble fdn_name_{2}, fdn_number_{3};
    void* fdn_lists_[2] = {&fdn_name_, &fdn_number_};
    CPbOrderListMgr fdn_{&CPbOrderListMgrClass, fdn_lists_, 1, 2, PB_OLM_POSITION_NONE};
};

TEST_F(PbOrderListMgr, SelectEachKindAndTheLocationOrder) {
    EXPECT_EQ(Current(phone_), nullptr);
    struct Row {
        std::uint8_t kind;
        void* list;
        std::uint8_t position;
    };
    const Row rows[] = {{2, &name_, 0}, {7, &pinyin_, 1}, {8, &strokes_, 2}, {3, &number_, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.kind));
        void* out = &out;
        EXPECT_EQ(Select(phone_, r.kind, &out), 0u);
        EXPECT_EQ(out, r.list);
        EXPECT_EQ(phone_.current_kind, r.kind);
        EXPECT_EQ(phone_.position, r.position);
        EXPECT_EQ(Current(phone_), r.list);
    }
    void* out = &out;
    EXPECT_EQ(Select(phone_, 1, &out), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(phone_.current_kind, 1);
    EXPECT_EQ(phone_.position, PB_OLM_POSITION_NONE);
    EXPECT_EQ(Current(phone_), nullptr);
    EXPECT_EQ(Select(phone_, 8, nullptr), 0u);  // no out pointer
    EXPECT_EQ(Current(phone_), &strokes_);
}

TEST_F(PbOrderListMgr, AbsentKindKeepsTheSelection) {
    void* out = nullptr;
    ASSERT_EQ(Select(fdn_, 2, &out), 0u);
    void* untouched = &untouched;
    out = untouched;
    EXPECT_EQ(Select(fdn_, 7, &out), 4u);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(fdn_.current_kind, 2);
    EXPECT_EQ(fdn_.position, 0);
    EXPECT_EQ(Current(fdn_), &fdn_name_);
    EXPECT_EQ(Select(fdn_, 0, &out), 4u);
    EXPECT_EQ(Select(fdn_, 9, &out), 4u);
    EXPECT_EQ(Current(fdn_), &fdn_name_);
}

TEST_F(PbOrderListMgr, EmptySlotsAndAMemoryWithoutLists) {
    OrderListDouble a{3}, b{3};
    void* lists[3] = {nullptr, &a, &b};
    CPbOrderListMgr m{&CPbOrderListMgrClass, lists, 1, 3, PB_OLM_POSITION_NONE};
    void* out = nullptr;
    EXPECT_EQ(Select(m, 3, &out), 0u);
    EXPECT_EQ(out, &a);  // the first of that kind
    EXPECT_EQ(m.position, 1);
    EXPECT_EQ(b.id_asked, 0);
    // The list count bounds the search.
    m.list_count = 1;
    EXPECT_EQ(Select(m, 3, &out), 4u);

    CPbOrderListMgr none{&CPbOrderListMgrClass, nullptr, 1, 0, PB_OLM_POSITION_NONE};
    EXPECT_EQ(Select(none, 2, &out), 4u);
    EXPECT_EQ(Select(none, 1, &out), 0u);
    EXPECT_EQ(Current(none), nullptr);
    EXPECT_EQ(ooc_send1(&none, PB_OLM_IS_SUPPORTED, 0), 0u);
}

TEST_F(PbOrderListMgr, SupportedOrders) {
    struct Row {
        OocWord kind;
        bool with_chinese;
        bool without_chinese;
    };
    const Row rows[] = {{0, false, false}, {1, false, false}, {2, true, true},   {3, false, false},
                        {4, false, false}, {7, true, false},  {8, true, false},  {9, false, false},
                        {0xFF, false, false}, {0x102, true, true}};  // an 8-bit argument
    for (bool chinese : {true, false}) {
        Chinese(chinese);
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.kind << " chinese " << chinese);
            const bool supported = chinese ? r.with_chinese : r.without_chinese;
            EXPECT_EQ(ooc_send1(&phone_, PB_OLM_IS_SUPPORTED, r.kind), supported ? 1u : 0u);
        }
        pb_collate_reset();
    }
}

// Kind 0 asks about the current list: the number list is not offered,
// although the memory has one.
TEST_F(PbOrderListMgr, SupportedCurrentOrder) {
    Chinese(true);
    struct Row {
        std::uint8_t select;
        bool supported;
    };
    const Row rows[] = {{2, true}, {3, false}, {7, true}, {8, true}, {1, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.select));
        ASSERT_EQ(Select(phone_, r.select, nullptr), 0u);
        EXPECT_EQ(ooc_send1(&phone_, PB_OLM_IS_SUPPORTED, 0), r.supported ? 1u : 0u);
    }
    ASSERT_EQ(Select(phone_, 3, nullptr), 0u);
    EXPECT_EQ(ooc_send1(&phone_, PB_OLM_IS_SUPPORTED, 3), 0u);
    pb_collate_reset();
    Chinese(false);
    ASSERT_EQ(Select(phone_, 7, nullptr), 0u);  // a stored list of a Chinese order is still selectable
    EXPECT_EQ(ooc_send1(&phone_, PB_OLM_IS_SUPPORTED, 0), 0u);
}

}  // namespace
}  // namespace pb_managers_test
