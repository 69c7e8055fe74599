// The memories' parts together on the real permanent memory: order lists
// stored and loaded through the permanent-memory physical memory (a list of
// 1,500 entries among them), the free-location bitmap and the caller-group
// table saved and loaded there, and an iterator walking a real name list
// with the real managers and compare manager over records stored there (by
// name order, and a key search); the same along a SIM list's name list over
// the SIM physical memory, whose reads the tests' SIM server answers later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "fake_sim_server.h"
#include "os_mem.h"
#include "pb_collate.h"
#include "pb_managers.h"
#include "pb_memif.h"
#include "pb_order.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_records_test_support.h"
#include "pb_sim_cache.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace pb_integ_test {
namespace {

using namespace pb_records_test_support;

OocWord Ev(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_send(obj, id, a1, a2, a3);
}

class PbInteg : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        pmm_init();
        ASSERT_TRUE(pmm_started());
        phys = pb_physmem_pmm();
        phys->result = {nullptr, PB_STATUS_OK};
        live = os_live_blocks_for_test().size();
    }
    void TearDown() override {
        EXPECT_EQ(os_live_blocks_for_test().size(), live) << "memory blocks left";
        pmm_stop();
        pb_collate_reset();
    }
    // A stepwise operation of a list or manager: the start, then the
    // collect once the physical memory has answered (at once here).
    void TwoCalls(void* obj, std::uint16_t id, std::uint8_t memory) {
        ASSERT_EQ(Ev(obj, id, ooc_ptr(phys), memory, 1), PB_PHYS_DONE);
        ASSERT_EQ(Ev(obj, id, ooc_ptr(phys), memory, 0), PB_PHYS_DONE);
    }
    std::uint8_t Status() { return ooc_as<PbPhysResult>(Ev(phys, PB_PHYS_RESULT_GET))->status; }

    PmmTestFolder folder;
    PbPhysMem* phys = nullptr;
    std::size_t live = 0;
};

// ---- Order lists in the data records ----

struct ListCase {
    std::uint16_t count;
    bool block;  // the entries in a memory block rather than static storage
};

// Lists up to the phone memory's number list's 1,500 entries come back
// whole, with their sort state, and the caller keeps its entry array: 543
// entries are 1,088 bytes (1,100 with the record header), 544 one step
// beyond, where the write once handed the array to the permanent memory.
TEST_F(PbInteg, OrderListsStoredAndLoadedThroughThePermanentMemory) {
    static std::uint16_t static_entries[1501];
    for (const ListCase c : {ListCase{0, false}, ListCase{543, false}, ListCase{544, false}, ListCase{544, true},
                             ListCase{1500, false}, ListCase{1500, true}}) {
        SCOPED_TRACE(testing::Message() << c.count << (c.block ? " in a block" : " static"));
        std::uint16_t* entries =
            c.block ? static_cast<std::uint16_t*>(os_block_alloc(1501 * sizeof(std::uint16_t))) : static_entries;
        ASSERT_NE(entries, nullptr);
        OrderList list{&LocationList_Class, nullptr, nullptr, 0, 0, 0, 0, 0};
        ASSERT_EQ(Ev(&list, PB_OL_INIT, PB_ORDER_NUMBER, ooc_ptr(entries), 1500), 0u);
        std::vector<std::uint16_t> want;
        for (std::uint16_t i = 0; i < c.count; ++i) {
            PbOlEntryBuffer b{};
            b.location = static_cast<std::uint16_t>(i % 300 + 1);
            b.subfield = static_cast<std::uint8_t>(i % 5 + 1);
            std::uint16_t index = PB_OL_APPEND;
            ASSERT_EQ(Ev(&list, PB_OL_INSERT, ooc_ptr(&b), ooc_ptr(&index), 0), 0u);
            want.push_back(entries[i]);
        }
        Ev(&list, PB_OL_SET_SORT_STATE, 0x17);
        TwoCalls(&list, PB_OL_STORE, PB_MEM_PHONE);
        EXPECT_EQ(Status(), PB_STATUS_OK);
        if (c.block) ASSERT_EQ(os_block_pointer_valid(entries), 1) << "the entry array was taken";
        std::uint32_t size = 0;
        ASSERT_EQ(pmm_record_size_get(PB_PHYS_DATA_GROUP, pb_phys_data_index(pb_order_list_key(PB_MEM_PHONE, PB_ORDER_NUMBER)), &size),
                  PMM_OK);
        EXPECT_EQ(size, c.count * 2u + 2u);

        std::fill(entries, entries + 1501, 0xEEEE);
        Ev(&list, PB_OL_CLEAR);
        TwoCalls(&list, PB_OL_LOAD, PB_MEM_PHONE);
        EXPECT_EQ(Status(), PB_STATUS_OK);
        ASSERT_EQ(Ev(&list, PB_OL_COUNT), c.count);
        EXPECT_EQ(Ev(&list, PB_OL_GET_SORT_STATE), 0x17u);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), entries));
        if (c.count) {
            PbOlEntryBuffer b{};
            ASSERT_EQ(Ev(&list, PB_OL_READ, c.count, ooc_ptr(&b)), 0u);
            EXPECT_EQ(b.location, (c.count - 1) % 300 + 1);
            EXPECT_EQ(b.subfield, (c.count - 1) % 5 + 1);
        }
        if (c.block) os_block_dealloc(entries);
    }
}

// ---- The managers' tables in the data records ----

TEST_F(PbInteg, FreeLocationBitmapAndCallerGroupsThroughThePermanentMemory) {
    std::uint8_t bitmap[pb_elm_bitmap_size(300)] = {};
    EmptyLocMgr elm{&EmptyLocMgrClass, bitmap, 300, 0, 0, PB_MEM_PHONE};
    Ev(&elm, PB_ELM_RESET);
    for (OocWord l : {1, 2, 8, 9, 150, 299, 300}) ASSERT_EQ(Ev(&elm, PB_ELM_SET_USED, l), 0u);
    std::uint8_t saved[sizeof bitmap];
    std::memcpy(saved, bitmap, sizeof bitmap);
    TwoCalls(&elm, PB_ELM_STORE, PB_MEM_PHONE);
    EXPECT_EQ(Status(), PB_STATUS_OK);

    Ev(&elm, PB_ELM_RESET);
    EXPECT_EQ(elm.free_count, 300);
    TwoCalls(&elm, PB_ELM_LOAD, PB_MEM_PHONE);
    EXPECT_EQ(Status(), PB_STATUS_OK);
    EXPECT_EQ(0, std::memcmp(bitmap, saved, sizeof bitmap));
    EXPECT_EQ(elm.free_count, 293);  // recounted from the loaded bitmap
    std::uint16_t first = 0;
    ASSERT_EQ(Ev(&elm, PB_ELM_FIRST_FREE, ooc_ptr(&first)), 0u);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(Ev(&elm, PB_ELM_IS_FREE, 300), 0u);

    std::uint8_t table[pb_cli_table_size(300)] = {};
    CliMgr cli{&CliMgrClass, table, 300, 0};
    Ev(&cli, PB_CLI_RESET);
    const std::pair<OocWord, OocWord> groups[] = {{1, 5}, {2, 15}, {3, 1}, {299, 4}, {300, 2}};
    for (auto [l, g] : groups) ASSERT_EQ(Ev(&cli, PB_CLI_SET, l, g), 0u);
    TwoCalls(&cli, PB_CLI_STORE, PB_MEM_PHONE);
    EXPECT_EQ(Status(), PB_STATUS_OK);
    Ev(&cli, PB_CLI_RESET);
    TwoCalls(&cli, PB_CLI_LOAD, PB_MEM_PHONE);
    EXPECT_EQ(Status(), PB_STATUS_OK);
    EXPECT_EQ(cli.count, 5);
    for (auto [l, g] : groups) {
        std::uint8_t value = 0;
        ASSERT_EQ(Ev(&cli, PB_CLI_GET, l, ooc_ptr(&value)), 0u);
        EXPECT_EQ(value, g) << "location " << l;
    }
    // The two tables are different records: the bitmap is still there.
    Ev(&elm, PB_ELM_RESET);
    TwoCalls(&elm, PB_ELM_LOAD, PB_MEM_PHONE);
    EXPECT_EQ(0, std::memcmp(bitmap, saved, sizeof bitmap));
}

// ---- An iterator over a real name list of records in the permanent memory ----

class PbIntegWalk : public PbInteg {
protected:
    void SetUp() override {
        PbInteg::SetUp();
        for (auto& [id, t] : ppmgen::pack_collation_tables())
            if (table.empty() || id == 1) table = t;
        ASSERT_FALSE(table.empty());
        pb_collate_use_tables(table.data(), table.size(), nullptr, 0, nullptr, 0);
        Ev(&elm, PB_ELM_RESET);
        ASSERT_EQ(Ev(&names, PB_OL_INIT, PB_ORDER_NAME, ooc_ptr(entries), kCapacity), 0u);
        names.keys = keys;
        names.key_width = kKeyWidth;
    }
    void TearDown() override {
        for (PbIterator* it : its) pb_iterator_delete(it);
        PbInteg::TearDown();
    }
    // Stores a record with `name` at `location` and puts the location into
    // the name list at its place, with the key the memory gives.
    void Store(std::uint16_t location, const std::u16string& name) {
        Record* r = pb_record_new(15, PB_MEM_PHONE);
        r->location = location;
        const std::vector<ucs2_char> text(name.begin(), name.end() + 1);
        ASSERT_EQ(ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(pb_field_text_new(PB_FT_NAME, 0, text.data())), 0, 0), 1u);
        ASSERT_EQ(Ev(phys, PB_PHYS_WRITE, ooc_ptr(r)), PB_PHYS_DONE);
        ASSERT_EQ(Status(), PB_STATUS_OK);
        pb_record_delete(r);
        ASSERT_EQ(Ev(&elm, PB_ELM_SET_USED, location), 0u);
        ++memory.used;

        Record* back = Read(location);
        ASSERT_NE(back, nullptr);
        PbOlEntryBuffer b{};
        b.location = location;
        PbSortKeySelector sel{PB_ORDER_NAME, 0};
        PbSortKeyBuffer key{b.key, static_cast<std::uint8_t>(PB_OL_KEY_MAX * sizeof(ucs2_char))};
        ASSERT_EQ(Ev(&memory, PB_MEM_GET_SORT_KEY, ooc_ptr(back), ooc_ptr(&sel), ooc_ptr(&key)), 1u);
        pb_record_delete(back);
        // Its place, as a memory places a new entry: with the strict
        // comparison, after every entry it does not sort before.
        Ev(&cmp, PB_CMP_STRICT_ON, 0);
        std::uint16_t index = 1;
        for (; index <= Ev(&names, PB_OL_COUNT); ++index) {
            PbOlEntryBuffer e{};
            ASSERT_EQ(Ev(&names, PB_OL_READ, index, ooc_ptr(&e)), 0u);
            if (Ev(&cmp, PB_CMP_COMPARE, ooc_ptr(b.key), ooc_ptr(e.key), PB_ORDER_NAME) == PB_CMP_BEFORE) break;
        }
        Ev(&cmp, PB_CMP_STRICT_OFF, 0);
        ASSERT_EQ(Ev(&names, PB_OL_INSERT, ooc_ptr(&b), ooc_ptr(&index), 0), 0u);
    }
    Record* Read(std::uint16_t location) {
        Record* r = pb_record_new(15, PB_MEM_PHONE);
        r->location = location;
        EXPECT_EQ(Ev(phys, PB_PHYS_READ, ooc_ptr(r)), PB_PHYS_DONE);
        pb_record_delete(r);
        auto* result = ooc_as<PbPhysResult>(Ev(phys, PB_PHYS_RESULT_GET));
        Record* out = result->record;
        result->record = nullptr;
        return out;
    }
    std::u16string NameAt(std::uint16_t location) {
        Record* r = Read(location);
        if (!r) return u"<none>";
        std::u16string name;
        if (auto* f = reinterpret_cast<Field*>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0)))
            name = S(pb_field_text(f));
        pb_record_delete(r);
        return name;
    }
    PbIterator* New(std::uint8_t kind) {
        its.push_back(pb_iterator_new(&memory, kind));
        return its.back();
    }
    void StoreAll() {
        for (std::size_t i = 0; i < kNames.size(); ++i)
            ASSERT_NO_FATAL_FAILURE(Store(static_cast<std::uint16_t>(i + 1), kNames[i]));
    }

    ppmgen::Bytes table;  // the collation keeps it
    static constexpr std::uint16_t kCapacity = 300;
    static constexpr std::uint8_t kKeyWidth = 10;
    const std::vector<std::u16string> kNames = {u"Zoe",    u"Anna",   u"carl",     u"Bob",  u"Annika",
                                                u"Adam",   u"Annabel", u"Dora Lee", u"Dora", u"Benedict Cumberbatch"};

    std::uint8_t bitmap[pb_elm_bitmap_size(kCapacity)] = {};
    EmptyLocMgr elm{&EmptyLocMgrClass, bitmap, kCapacity, 0, 0, PB_MEM_PHONE};
    std::uint16_t entries[kCapacity + 1] = {};
    ucs2_char keys[kCapacity * kKeyWidth] = {};
    OrderList names{&LocIndexList_Class, nullptr, nullptr, 0, 0, 0, 0, 0};
    void* lists[1] = {&names};
    CPbOrderListMgr olm{&CPbOrderListMgrClass, lists, PB_OLM_KIND_LOCATION, 1, PB_OLM_POSITION_NONE};
    CompareMgr cmp{&CompareMgr_Class, 0, 0};
    PbLogicalMemory memory =
        pb_logical_memory_image(&AbstractMemoryClass, &elm, &olm, &cmp, kCapacity, PB_MEM_PHONE);
    std::vector<PbIterator*> its;
};

TEST_F(PbIntegWalk, WalkByNameOrderReadsTheRecordsInCollationOrder) {
    ASSERT_NO_FATAL_FAILURE(StoreAll());
    PbIterator* it = New(PB_ORDER_NAME);
    ASSERT_EQ(it->order_kind, PB_ORDER_NAME);
    ASSERT_EQ(it->list, &names);
    EXPECT_EQ(it->keyed, 1);
    std::vector<std::u16string> walked;
    for (OocWord r = Ev(it, PB_ITER_FIRST); r == 1; r = Ev(it, PB_ITER_NEXT, 0)) walked.push_back(NameAt(it->location));
    std::vector<std::u16string> want = kNames;
    std::stable_sort(want.begin(), want.end(), [](const std::u16string& a, const std::u16string& b) {
        return pb_collate_compare_strict(a.c_str(), b.c_str()) == PB_COLL_BEFORE;
    });
    EXPECT_EQ(walked, want);
    // Backwards from the last gives the reverse.
    std::vector<std::u16string> back;
    for (OocWord r = Ev(it, PB_ITER_LAST); r == 1; r = Ev(it, PB_ITER_PREV, 0)) back.push_back(NameAt(it->location));
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, want);
    // By location the same iterator walks 1..10.
    ASSERT_EQ(Ev(it, PB_ITER_SET_ORDER, PB_ORDER_LOCATION), 0u);
    std::vector<std::u16string> by_location;
    for (OocWord r = Ev(it, PB_ITER_FIRST); r == 1; r = Ev(it, PB_ITER_NEXT, 0))
        by_location.push_back(NameAt(it->location));
    EXPECT_EQ(by_location, kNames);
}

// A key search narrows the window to the entries the key is a prefix of,
// through the list's halving and the compare manager's collation (not the
// code units: "carl" sorts among the C's).
TEST_F(PbIntegWalk, KeySearchFindsTheWindowOfTheKey) {
    ASSERT_NO_FATAL_FAILURE(StoreAll());
    struct Case {
        std::u16string key;
        std::vector<std::u16string> window;
    };
    const Case cases[] = {
        {u"Ann", {u"Anna", u"Annabel", u"Annika"}},
        {u"Dora", {u"Dora", u"Dora Lee"}},
        {u"Car", {u"carl"}},
        {u"Benedict Cumberbatch", {u"Benedict Cumberbatch"}},  // longer than the keys: cut at 10
        {u"Zz", {u"Zoe"}},                                     // after every entry: the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key.begin(), c.key.end()));
        PbIterator* it = New(PB_ORDER_NAME);
        Ev(it, PB_ITER_SET_MODE, PB_WALK_SEARCH_FORWARD);
        Ev(it, PB_ITER_SET_POSITION, PB_ITER_NO_LOCATION, 0);
        const std::vector<ucs2_char> key(c.key.begin(), c.key.end() + 1);
        ASSERT_EQ(Ev(it, PB_ITER_START, ooc_ptr(key.data())), 1u);
        EXPECT_EQ(it->key_search, 1);
        std::vector<std::u16string> window;
        for (std::uint16_t i = it->range_low; i >= 1 && i <= it->range_high; ++i) {
            PbOlEntryBuffer e{};
            ASSERT_EQ(Ev(&names, PB_OL_READ, i, ooc_ptr(&e)), 0u);
            window.push_back(NameAt(e.location));
        }
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(NameAt(it->location), c.window.front());
        // Searching backwards ends on the window's last entry.
        Ev(it, PB_ITER_SET_MODE, PB_WALK_SEARCH_BACKWARD);
        Ev(it, PB_ITER_SET_POSITION, PB_ITER_NO_LOCATION, 0);
        ASSERT_EQ(Ev(it, PB_ITER_START, ooc_ptr(key.data())), 1u);
        EXPECT_EQ(NameAt(it->location), c.window.back());
    }
}


// ---- The same over the SIM physical memory ----

int SimDial(std::uint8_t out[4]) {
    const std::uint8_t dial[4] = {10, 14, 20, 0};  // alpha identifiers of 14 bytes, numbers of 20 digits
    std::copy(dial, dial + 4, out);
    return 1;
}
int SimOwn(std::uint8_t out[20]) {
    std::fill(out, out + 20, 0);
    out[3] = 2;
    out[4] = 14;
    return 1;
}
const PbPhysSimInfo kSimInfo = {SimDial, SimDial, SimDial, SimOwn};

class PbIntegSim : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& [id, t] : ppmgen::pack_collation_tables())
            if (table.empty() || id == 1) table = t;
        ASSERT_FALSE(table.empty());
        pb_collate_use_tables(table.data(), table.size(), nullptr, 0, nullptr, 0);
        pb_phys_sim_info_set(&kSimInfo);
        fakesim::sender_make(&sender, &sim);
        pb_phys_sim_server_set(&sender);
        pb_sim_cache_clear();
        phys = pb_physmem_sim();
        phys->result = {nullptr, PB_STATUS_OK};
        Ev(&elm, PB_ELM_RESET);
        ASSERT_EQ(Ev(&names, PB_OL_INIT, PB_ORDER_NAME, ooc_ptr(entries), kCapacity), 0u);
        names.keys = keys;
        names.key_width = PB_OL_SIM_NAME_KEY;
        for (std::uint16_t l = 1; l <= kCapacity; ++l) Ev(&names, PB_OL_KEY_DELETE, 0, l);  // every slot empty
        live = os_live_blocks_for_test().size();
    }
    void TearDown() override {
        for (PbIterator* it : its) pb_iterator_delete(it);
        sim.drop_held();
        EXPECT_EQ(os_live_blocks_for_test().size(), live) << "memory blocks left";
        pb_phys_sim_server_set(nullptr);
        pb_phys_sim_info_set(nullptr);
        pb_sim_cache_clear();
        pb_collate_reset();
    }
    // A read as a memory runs it: the SIM answers later; the caller comes
    // back once the answer is in and takes the record.
    Record* Read(std::uint16_t location) {
        Record* r = pb_record_new(15, PB_MEM_SIM);
        r->location = location;
        const OocWord answer = Ev(phys, PB_PHYS_READ, ooc_ptr(r));
        pb_record_delete(r);
        if (answer == PB_PHYS_PENDING) {
            EXPECT_EQ(sim.held(), 1u);
            EXPECT_TRUE(sim.release());
            ++pending;
        }
        auto* result = ooc_as<PbPhysResult>(Ev(phys, PB_PHYS_RESULT_GET));
        EXPECT_EQ(result->status, PB_STATUS_OK);
        Record* out = result->record;
        result->record = nullptr;
        return out;
    }
    std::u16string NameAt(std::uint16_t location) {
        Record* r = Read(location);
        if (!r) return u"<none>";
        std::u16string name;
        if (auto* f = reinterpret_cast<Field*>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0)))
            name = S(pb_field_text(f));
        pb_record_delete(r);
        return name;
    }
    // The SIM's records, read back and placed in the name list.
    void Fill(const std::vector<std::u16string>& on_sim) {
        for (std::size_t i = 0; i < on_sim.size(); ++i) {
            const auto location = static_cast<std::uint16_t>(i + 1);
            sim.set(fakesim::kAdn, static_cast<std::uint16_t>(i), on_sim[i], u"+4412345");
            Record* r = Read(location);
            ASSERT_NE(r, nullptr);
            PbOlEntryBuffer b{};
            b.location = location;
            PbSortKeySelector sel{PB_ORDER_NAME, 0};
            PbSortKeyBuffer key{b.key, static_cast<std::uint8_t>(PB_OL_SIM_NAME_KEY * sizeof(ucs2_char))};
            ASSERT_EQ(Ev(&memory, PB_MEM_GET_SORT_KEY, ooc_ptr(r), ooc_ptr(&sel), ooc_ptr(&key)), 1u);
            pb_record_delete(r);
            Ev(&cmp, PB_CMP_STRICT_ON, 0);
            std::uint16_t index = 1;
            for (; index <= Ev(&names, PB_OL_COUNT); ++index) {
                PbOlEntryBuffer e{};
                ASSERT_EQ(Ev(&names, PB_OL_READ, index, ooc_ptr(&e)), 0u);
                if (Ev(&cmp, PB_CMP_COMPARE, ooc_ptr(b.key), ooc_ptr(e.key), PB_ORDER_NAME) == PB_CMP_BEFORE) break;
            }
            Ev(&cmp, PB_CMP_STRICT_OFF, 0);
            ASSERT_EQ(Ev(&names, PB_OL_INSERT, ooc_ptr(&b), ooc_ptr(&index), 0), 0u);
            ASSERT_EQ(Ev(&elm, PB_ELM_SET_USED, location), 0u);
            ++memory.used;
        }
    }
    PbIterator* New(std::uint8_t kind) {
        its.push_back(pb_iterator_new(&memory, kind));
        return its.back();
    }
    static OocWord Ev(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
        return ooc_send(obj, id, a1, a2, a3);
    }

    ppmgen::Bytes table;
    fakesim::Server sim;
    fakesim::Sender sender{};
    PbPhysMem* phys = nullptr;
    std::size_t live = 0;
    int pending = 0;
    static constexpr std::uint16_t kCapacity = 20;
    std::uint8_t bitmap[pb_elm_bitmap_size(kCapacity)] = {};
    EmptyLocMgr elm{&EmptyLocMgrClass, bitmap, kCapacity, 0, 0, PB_MEM_SIM};
    std::uint16_t entries[kCapacity + 1] = {};
    std::uint8_t keys[kCapacity * PB_OL_SIM_NAME_SLOT] = {};
    OrderList names{&PbSimOrderList_Class, nullptr, nullptr, 0, 0, 0, 0, 0};
    void* lists[1] = {&names};
    CPbOrderListMgr olm{&CPbOrderListMgrClass, lists, PB_OLM_KIND_LOCATION, 1, PB_OLM_POSITION_NONE};
    CompareMgr cmp{&CompareMgr_Class, 0, 0};
    PbLogicalMemory memory = pb_logical_memory_image(&AbstractMemoryClass, &elm, &olm, &cmp, kCapacity, PB_MEM_SIM);
    std::vector<PbIterator*> its;
};

TEST_F(PbIntegSim, WalkAndKeySearchAlongASimNameList) {
    const std::vector<std::u16string> on_sim = {u"Mum", u"Anna", u"Zack", u"Annika", u"Bob", u"Dad"};
    ASSERT_NO_FATAL_FAILURE(Fill(on_sim));
    pb_sim_cache_clear();  // the walk's reads go to the SIM again
    pending = 0;
    PbIterator* it = New(PB_ORDER_NAME);
    ASSERT_EQ(it->list, &names);
    EXPECT_EQ(it->keyed, 1);
    std::vector<std::u16string> walked;
    for (OocWord r = Ev(it, PB_ITER_FIRST); r == 1; r = Ev(it, PB_ITER_NEXT, 0)) walked.push_back(NameAt(it->location));
    EXPECT_EQ(walked, (std::vector<std::u16string>{u"Anna", u"Annika", u"Bob", u"Dad", u"Mum", u"Zack"}));
    EXPECT_GE(pending, 1) << "no read waited for the SIM's answer";

    Ev(it, PB_ITER_SET_MODE, PB_WALK_SEARCH_FORWARD);
    Ev(it, PB_ITER_SET_POSITION, PB_ITER_NO_LOCATION, 0);
    const std::u16string key = u"Ann";
    const std::vector<ucs2_char> k(key.begin(), key.end() + 1);
    ASSERT_EQ(Ev(it, PB_ITER_START, ooc_ptr(k.data())), 1u);
    EXPECT_EQ(it->range_low, 1);
    EXPECT_EQ(it->range_high, 2);
    EXPECT_EQ(NameAt(it->location), u"Anna");
    // By location the walk reads the SIM's order.
    ASSERT_EQ(Ev(it, PB_ITER_SET_ORDER, PB_ORDER_LOCATION), 0u);
    Ev(it, PB_ITER_SET_MODE, PB_WALK_FORWARD);
    std::vector<std::u16string> by_location;
    for (OocWord r = Ev(it, PB_ITER_FIRST); r == 1; r = Ev(it, PB_ITER_NEXT, 0))
        by_location.push_back(NameAt(it->location));
    EXPECT_EQ(by_location, on_sim);
}

}  // namespace
}  // namespace pb_integ_test
