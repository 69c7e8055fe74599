// The configured memories and tables; the SIM memories loading the card's
// lists through the SIM physical memory from the tests' SIM server (answers
// held until released, records failed, a SIM change during the load); the
// caller groups' factory setting and the removal of speed-dial references
// on the real permanent memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "fake_sim_server.h"
#include "os_mem.h"
#include "pb_calllog.h"
#include "pb_collate.h"
#include "pb_lmem.h"
#include "pb_lmem_test_support.h"
#include "pb_protocol.h"
#include "pb_records_test_support.h"
#include "pb_sim_cache.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace pb_lmem_test_cases {
namespace {

using namespace pb_records_test_support;

// Every object here takes its events through ooc_send, so one helper serves memories, lists and
// managers alike. The meaning of the returned word depends on the event: a count, a yes or no, or
// one of the progress answers such as PB_MEM_PENDING. Unused arguments go out as 0.
OocWord Ev(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_send(obj, id, a1, a2, a3);
}

// ---- The configuration ----

TEST(LmemConfig, TheLogicalTableInIndexOrder) {
    // The memories are global objects that loads change, for example by cutting a capacity to 3,
    // so a test that checks the built state has to restore it first.
    pb_lmem_config_reset();
    const std::uint8_t ids[] = {5, 1, 2, 3, 14, 9, 16, 6, 7, 19, 12, 23};
    // The pointer moves in step with the expected ids. After the twelfth it must stand on an entry
    // whose memory is null, which is how the table marks its end.
    const PbMemTableEntry* e = PbMemoryTablesConfig.logical;
    for (std::uint8_t id : ids) {
        ASSERT_NE(e->memory, nullptr);
        EXPECT_EQ(e->id, id);
        EXPECT_EQ(e->memory->id, id);
        EXPECT_EQ(pb_lmem_memory(id), e->memory);
        ++e;
    }
    EXPECT_EQ(e->memory, nullptr);
    EXPECT_EQ(pb_lmem_memory(4), nullptr);

    const PbMemTableEntry* ps = PbMemoryTablesConfig.phone_sim;
    EXPECT_EQ(ps[0].memory, &PbMemPhone.base);
    EXPECT_EQ(ps[0].id, PB_MEM_PHONE);
    EXPECT_EQ(ps[1].memory, &PbMemSim.base);
    EXPECT_EQ(ps[1].id, PB_MEM_SIM);
    EXPECT_EQ(ps[2].memory, nullptr);
    // Only the speed-dial memory holds references to other records, so it stands alone in this
    // table, followed by the null end entry.
    EXPECT_EQ(PbMemoryTablesConfig.references[0].memory, &PbMemSpeedDial.base);
    EXPECT_EQ(PbMemoryTablesConfig.references[1].memory, nullptr);
    const PbPhysTableEntry* ph = PbMemoryTablesConfig.physical;
    EXPECT_EQ(ph[0].memory, pb_physmem_pmm());
    EXPECT_EQ(ph[0].id, 2);
    EXPECT_EQ(ph[1].memory, pb_physmem_sim());
    EXPECT_EQ(ph[1].id, 1);
    EXPECT_EQ(ph[2].memory, nullptr);
}

TEST(LmemConfig, EachMemoryWiredAsBuilt) {
    pb_lmem_config_reset();
    // One expected line per memory. An empty kinds list still demands an order-list manager, only
    // one with no lists in it, while location_mgr false demands a null pointer, as with the three
    // call logs.
    struct Row {
        std::uint8_t id;
        const OocClass* cls;
        std::uint16_t capacity;
        PbPhysMem* phys;
        bool location_mgr;
        std::vector<std::uint8_t> kinds;  // the order-list manager's lists in order
        bool fdn_compare;
        bool cli;
        std::uint8_t options;
    };
    const Row rows[] = {
        {5, &PersistentMemoryClass, 300, pb_physmem_pmm(), true, {2, 7, 8, 3}, false, true, 1},
        {1, &PB_LOG_MEM_STM, 20, pb_physmem_pmm(), false, {}, false, false, 0},
        {2, &PB_LOG_MEM_STM, 10, pb_physmem_pmm(), false, {}, false, false, 0},
        {3, &PB_LOG_MEM_STM, 10, pb_physmem_pmm(), false, {}, false, false, 0},
        {14, &PbLmRefClass, 9, pb_physmem_pmm(), true, {}, false, false, 0},
        {9, &PersistentMemoryClass, 4, pb_physmem_pmm(), true, {}, false, false, 0},
        {16, &PbLmCliClass, 5, pb_physmem_pmm(), true, {}, false, false, 0},
        {6, &PbLmSimClass, 250, pb_physmem_sim(), true, {2, 7, 8, 3}, false, true, 0},
        {7, &PbLmSimClass, 250, pb_physmem_sim(), true, {2, 3}, true, false, 0},
        {19, &PbLmSimNolClass, 250, pb_physmem_sim(), true, {}, false, false, 0},
        {12, &PbLmSimNolClass, 250, pb_physmem_sim(), true, {}, false, false, 0},
        {23, &PbLmSimNolClass, 250, pb_physmem_sim(), true, {}, false, false, 0},
    };
    // Taken once from the phone memory and compared by address, so an equal but separate compare
    // manager in another memory would fail the check.
    void* shared_compare = PbMemPhone.base.compare_mgr;
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.id));
        // The lookup returns the common base, and this cast relies on that base standing at the
        // start of the object. In the call logs the persistent memory is itself the first part of
        // a larger object, so the cast holds there too.
        auto* m = reinterpret_cast<PbPersistentMemory*>(pb_lmem_memory(r.id));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->base.cls, r.cls);
        EXPECT_EQ(m->base.capacity, r.capacity);
        EXPECT_EQ(m->base.used, 0);
        EXPECT_EQ(m->base.access, PB_ACCESS_NOT_INITIALISED);
        EXPECT_EQ(m->base.options, r.options);
        EXPECT_EQ(m->phys, r.phys);
        EXPECT_EQ(m->base.location_mgr != nullptr, r.location_mgr);
        if (r.location_mgr) {
            auto* e = static_cast<EmptyLocMgr*>(m->base.location_mgr);
            // After a reset every location is free, so the free count equals the capacity. The
            // capacity is also kept twice, in the memory and in its location manager, and the two
            // have to agree.
            EXPECT_EQ(e->capacity, r.capacity);
            EXPECT_EQ(e->free_count, r.capacity);
        }
        auto* olm = static_cast<CPbOrderListMgr*>(m->base.order_list_mgr);
        ASSERT_NE(olm, nullptr);
        std::vector<std::uint8_t> kinds;
        // The position of a list in the manager matters as well as its kind, since the kinds are
        // compared in order: 2, 7, 8, 3 for the phone, so index 3 below is the number list.
        for (std::uint8_t i = 0; i < olm->list_count; ++i) kinds.push_back(static_cast<OrderList*>(olm->lists[i])->kind);
        EXPECT_EQ(kinds, r.kinds);
        auto* cmp = static_cast<CompareMgr*>(m->base.compare_mgr);
        ASSERT_NE(cmp, nullptr);
        EXPECT_EQ(cmp->cls, r.fdn_compare ? &FDNCompareMgr_Class : &CompareMgr_Class);
        if (!r.fdn_compare) EXPECT_EQ(m->base.compare_mgr, shared_compare) << "one compare manager for all but 7";
        EXPECT_EQ(m->cli_table != nullptr, r.cli);
        ASSERT_NE(m->fields, nullptr);
    }
    // The SIM phonebook's three name lists share one key table; its number
    // list has its own, keys of 6.
    auto* olm = static_cast<CPbOrderListMgr*>(PbMemSim.base.order_list_mgr);
    auto L = [&](int i) { return static_cast<OrderList*>(olm->lists[i]); };
    EXPECT_EQ(L(0)->keys, L(1)->keys);
    EXPECT_EQ(L(0)->keys, L(2)->keys);
    EXPECT_NE(L(3)->keys, L(0)->keys);
    EXPECT_EQ(L(0)->key_width, 10);
    EXPECT_EQ(L(3)->key_width, 6);
    EXPECT_EQ(L(3)->capacity, 250);
    // The phone's number list has room for more entries than the memory has locations: 1,500 for
    // 300, which is five per location. Its name list has no key table, unlike the SIM's lists.
    auto* phone = static_cast<CPbOrderListMgr*>(PbMemPhone.base.order_list_mgr);
    EXPECT_EQ(static_cast<OrderList*>(phone->lists[3])->capacity, 1500);
    EXPECT_EQ(static_cast<OrderList*>(phone->lists[0])->keys, nullptr);
    // Field tables: memory 16's six types, the SIM phonebook's caller group.
    auto count = [](const PbFieldTableEntry* t) {
        // A field table ends at an entry whose type is 0, and the count leaves that entry out.
        int n = 0;
        while (t[n].type) ++n;
        return n;
    };
    EXPECT_EQ(count(PbMemCallerGroups.fields), 6);
    EXPECT_EQ(count(PbMemSim.fields), 3);
    EXPECT_EQ(count(PbMemFdn.fields), 2);
    EXPECT_EQ(count(PbMemPhone.fields), 8);
    EXPECT_EQ(PbMemPhone.fields[3].flag, 0);
    EXPECT_EQ(PbMemPhone.fields[1].max_count, 5);
    EXPECT_EQ(count(PbMemCallLog1.base.fields), 3);
    EXPECT_EQ(PbMemSpeedDial.fields[0].type, PB_FT_FIELD_REF);
    EXPECT_EQ(PbMemCallLog1.flags, 0x01);
    EXPECT_EQ(PbMemCallLog2.flags, 0x1D);
    EXPECT_EQ(PbMemCallLog3.flags, 0x05);
}

// ---- SIM memories ----

struct Info {
    int answer = 1;
    std::uint8_t adn = 10, fdn = 10, own = 10;
    std::uint16_t sdn = 10;
};
Info g_info;
// Reports the record count, then 14 bytes of name and 20 digits of number. The bytes are filled in
// even when the answer is not 1, so a caller must go by the returned value and not by the buffer.
int AdnInfo(std::uint8_t out[4]) {
    const std::uint8_t d[4] = {g_info.adn, 14, 20, 0};
    std::copy(d, d + 4, out);
    return g_info.answer;
}
int FdnInfo(std::uint8_t out[4]) {
    const std::uint8_t d[4] = {g_info.fdn, 14, 20, 0};
    std::copy(d, d + 4, out);
    return g_info.answer;
}
int SdnInfo(std::uint8_t out[4]) {
    // This file's count takes the first two bytes, copied in the machine's own byte order, which
    // moves the two lengths on to bytes 2 and 3.
    std::memcpy(out, &g_info.sdn, 2);
    out[2] = 14;
    out[3] = 20;
    return g_info.answer;
}
int OwnInfo(std::uint8_t out[20]) {
    std::fill(out, out + 20, 0);
    // In this 20-byte answer the record count stands at byte 3 and the name length at byte 4; all
    // other bytes stay 0.
    out[3] = g_info.own;
    out[4] = 14;
    return g_info.answer;
}
const PbPhysSimInfo kInfo = {AdnInfo, FdnInfo, SdnInfo, OwnInfo};

// Runs the configured SIM memories against a fake SIM server that holds each answer until the test
// releases it. This lets a test act between a request and its answer, which is where a SIM change
// or a failure has to be handled.
class LmemSim : public ::testing::Test {
protected:
    void SetUp() override {
        // Takes the first table as a fallback and replaces it when the one with id 1 comes up. The
        // bytes live in the fixture because the collation goes on using them until it is reset in
        // TearDown.
        for (auto& [id, t] : ppmgen::pack_collation_tables())
            if (table.empty() || id == 1) table = t;
        ASSERT_FALSE(table.empty());
        pb_collate_use_tables(table.data(), table.size(), nullptr, 0, nullptr, 0);
        g_info = Info{};
        pb_phys_sim_info_set(&kInfo);
        fakesim::sender_make(&sender, &sim);
        pb_phys_sim_server_set(&sender);
        pb_sim_cache_clear();
        pb_physmem_sim()->result = {nullptr, PB_STATUS_OK};
        pb_lmem_config_reset();
        // Counted last, after the configuration and the fake server are in place, so that blocks
        // belonging to the set-up are not reported as left over.
        live = os_live_blocks_for_test().size();
    }
    void TearDown() override {
        EXPECT_EQ(harness.contexts(), 0u) << "a context was left with the handler";
        // Held answers and cached records are dropped before the blocks are counted, so that a
        // difference points to something the memories themselves left behind.
        sim.drop_held();
        pb_sim_cache_clear();
        EXPECT_EQ(os_live_blocks_for_test().size(), live) << "memory blocks left";
        pb_phys_sim_server_set(nullptr);
        pb_phys_sim_info_set(nullptr);
        pb_collate_reset();
    }
    // Runs an operation to its end: after each pending answer the SIM's
    // answer is released and the operation called again. The number of
    // pending answers.
    int Run(void* memory, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
        // The operation keeps its own place between calls, so each round sends the same event with
        // the same arguments. Exactly one answer may be outstanding at a time. For a file of 4
        // records the loop releases four answers and the fifth call ends it, giving 4. The limit
        // of 2,000 keeps an operation that stays pending from hanging the test.
        int pending = 0;
        for (OocWord r = Ev(memory, id, a1, a2, a3); r == PB_MEM_PENDING; r = Ev(memory, id, a1, a2, a3)) {
            EXPECT_EQ(sim.held(), 1u);
            if (!sim.release() || ++pending > 2000) {
                ADD_FAILURE() << "no answer to wait for";
                break;
            }
        }
        return pending;
    }
    // The reason matters: with PB_INIT_REASON_START the same event is done at once and reads
    // nothing.
    int Load(PbPersistentMemory* m) { return Run(m, PB_MEM_INIT_ORDER_LISTS, PB_INIT_REASON_SIM_READY); }
    // Returns null when the memory has no list of that kind, which callers use as a test: the
    // fixed dialling numbers have kinds 2 and 3 only.
    OrderList* List(PbPersistentMemory* m, std::uint8_t kind) {
        auto* olm = static_cast<CPbOrderListMgr*>(m->base.order_list_mgr);
        for (std::uint8_t i = 0; i < olm->list_count; ++i)
            if (static_cast<OrderList*>(olm->lists[i])->kind == kind) return static_cast<OrderList*>(olm->lists[i]);
        return nullptr;
    }
    std::vector<std::uint16_t> Locations(OrderList* l) {
        std::vector<std::uint16_t> v;
        // List indexes start at 1. The locations come out in the list's own sort order, so a test
        // interested only in membership sorts them first.
        for (std::uint16_t i = 1; i <= Ev(l, PB_OL_COUNT); ++i) {
            PbOlEntryBuffer b{};
            Ev(l, PB_OL_READ, i, ooc_ptr(&b));
            v.push_back(b.location);
        }
        return v;
    }
    // The key of a location in a list; "-" when it has none.
    std::u16string Key(OrderList* l, std::uint16_t location) {
        // One character longer than the longest key and zeroed, so the text is terminated even
        // when the key fills its whole width.
        ucs2_char key[PB_OL_KEY_MAX + 1] = {};
        if (Ev(l, PB_OL_KEY_READ, location, 0, ooc_ptr(key)) == 4) return u"-";
        return S(key);
    }
    std::u16string NumberKey(PbPersistentMemory* m, const std::u16string& number) {
        ucs2_char full[PB_CMP_NUMBER_KEY_SIZE] = {};
        const std::vector<ucs2_char> n = U(number);
        // Asks the memory's own compare manager, as the fixed dialling numbers use a different
        // class from the others. The result is the full key, before a list cuts it to its width.
        Ev(m->base.compare_mgr, PB_CMP_NUMBER_KEY, ooc_ptr(full), ooc_ptr(n.data()));
        return S(full);
    }

    ppmgen::Bytes table;
    fakesim::Server sim;
    fakesim::Sender sender{};
    pb_lmem_test::Harness harness;
    std::size_t live = 0;
};

TEST_F(LmemSim, CapacityFromTheSimsFileInformationNeverAbove250) {
    struct Case {
        std::uint8_t memory;
        std::uint16_t reported;
        int answer;
        std::uint16_t capacity;
    };
    // The limit of 250 holds on both sides of the border: 251 gives 250 and 249 stays 249. Only
    // the answer 1 counts as success, so 2 gives 0 just as 0 does. PB_MEM_SIM_LIST_13 comes to 250
    // whatever is reported or answered, and the phone memory, which is not on the SIM, gives 0.
    const Case cases[] = {
        {PB_MEM_SIM_LIST_0C, 300, 1, 250}, {PB_MEM_SIM_LIST_0C, 251, 1, 250}, {PB_MEM_SIM_LIST_0C, 250, 1, 250},
        {PB_MEM_SIM_LIST_0C, 249, 1, 249}, {PB_MEM_SIM, 255, 1, 250},          {PB_MEM_SIM, 249, 1, 249},
        {PB_MEM_FDN, 251, 1, 250},         {PB_MEM_FDN, 3, 1, 3},              {PB_MEM_SIM_LIST_17, 251, 1, 250},
        {PB_MEM_SIM_LIST_17, 2, 1, 2},     {PB_MEM_SIM_LIST_13, 0, 1, 250},    {PB_MEM_SIM, 20, 0, 0},
        {PB_MEM_SIM_LIST_0C, 20, 2, 0},    {PB_MEM_SIM_LIST_13, 0, 0, 250},    {PB_MEM_PHONE, 20, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "memory " << int(c.memory) << " reported " << c.reported);
        g_info = Info{};
        g_info.answer = c.answer;
        // Three of the counts are a single byte, so a reported 300 is clipped to 255 there instead
        // of wrapping to 44. The 16-bit count gets the full value.
        g_info.adn = g_info.fdn = g_info.own = static_cast<std::uint8_t>(std::min<std::uint16_t>(c.reported, 255));
        g_info.sdn = c.reported;
        EXPECT_EQ(pb_lmem_sim_capacity(c.memory), c.capacity);
    }
}

TEST_F(LmemSim, A300RecordFileIsLoadedAs250Locations) {
    g_info.sdn = 300;
    sim.size(fakesim::kSdn, 300);
    // Records on the SIM count from 0 and locations from 1. Record 249 is therefore location 250,
    // the last one loaded, while records 250 and 299 lie past the limit and must not be requested
    // or counted.
    for (std::uint16_t i : {0, 1, 249, 250, 299}) sim.set(fakesim::kSdn, i, u"Svc", u"112");
    PbPersistentMemory* m = &PbMemSimList0C;
    EXPECT_EQ(Load(m), 250) << "every read waited for the SIM";
    EXPECT_EQ(m->base.capacity, 250);
    EXPECT_EQ(sim.requests().size(), 250u);
    EXPECT_EQ(m->base.used, 3) << "locations 1, 2 and 250";
    auto* e = static_cast<EmptyLocMgr*>(m->base.location_mgr);
    EXPECT_EQ(e->capacity, 250);
    EXPECT_EQ(Ev(e, PB_ELM_IS_FREE, 250), 0u);
    EXPECT_EQ(Ev(e, PB_ELM_IS_FREE, 3), 1u);
    // A getter that does not answer 1: no locations, nothing read.
    sim.requests_clear();
    // Each load asks for the capacity again, so the 250 locations of the load before must not
    // survive a getter that fails.
    g_info.answer = 0;
    Load(m);
    EXPECT_EQ(m->base.capacity, 0);
    EXPECT_EQ(m->base.used, 0);
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(LmemSim, ThePhonebooksListsAndKeysAfterTheLoad) {
    // Both files get the same six records, so any difference between the two memories comes from
    // their own lists and compare managers. Records 3 and 5 stay empty, which keeps locations 4
    // and 6 out of every list.
    g_info.adn = g_info.fdn = 6;
    const std::u16string longer = u"+49301234567";
    for (std::uint8_t list : {fakesim::kAdn, fakesim::kFdn}) {
        sim.size(list, 6);
        sim.set(list, 0, u"Mum", longer);
        sim.set(list, 1, u"", u"5550");          // a number without a name
        sim.set(list, 2, u"Alexander the Great", u"");  // a name without a number
        sim.set(list, 4, u"Bob", u"12");
    }
    for (PbPersistentMemory* m : {&PbMemSim, &PbMemFdn}) {
        SCOPED_TRACE(int(m->base.id));
        EXPECT_GT(Load(m), 0);
        EXPECT_EQ(m->base.capacity, 6);
        EXPECT_EQ(m->base.used, 4);
        OrderList* names = List(m, PB_ORDER_NAME);
        OrderList* numbers = List(m, PB_ORDER_NUMBER);
        auto sorted = [](std::vector<std::uint16_t> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        // The two lists treat a missing value differently. Location 2 has no name but still has an
        // entry in the name list, only without a key, whereas location 3 has no number and is left
        // out of the number list.
        EXPECT_EQ(sorted(Locations(names)), (std::vector<std::uint16_t>{1, 2, 3, 5}));
        EXPECT_EQ(sorted(Locations(numbers)), (std::vector<std::uint16_t>{1, 2, 5}));
        EXPECT_EQ(Key(names, 3), u"Alexander ") << "the first 10 characters";
        EXPECT_EQ(Key(names, 2), u"-") << "no name, no key";
        EXPECT_EQ(Key(numbers, 3), u"-");
        // The number key: longer than 6, the SIM phonebook keeps its last 6,
        // the fixed dialling numbers their first 6.
        const std::u16string full = NumberKey(m, longer);
        // Stops the test before the substr below, where a key shorter than 6 would make
        // full.size() - 6 wrap round to a huge position.
        ASSERT_GT(full.size(), 6u);
        EXPECT_EQ(Key(numbers, 1), m->base.id == PB_MEM_SIM ? full.substr(full.size() - 6) : full.substr(0, 6));
        EXPECT_EQ(Key(numbers, 5), NumberKey(m, u"12"));
        // Only the SIM phonebook has this list, so the check is skipped for the fixed dialling
        // numbers. Unlike the plain name list, it leaves out location 2, which has no name.
        if (OrderList* pinyin = List(m, PB_ORDER_NAME_CN_PINYIN)) {
            EXPECT_EQ(sorted(Locations(pinyin)), (std::vector<std::uint16_t>{1, 3, 5})) << "names only";
        }
    }
}

TEST_F(LmemSim, InitAtStartUpAnswersAtOnceAndOnlyTheSimReadyReasonInitialises) {
    PbPersistentMemory* m = &PbMemSim;
    struct Case {
        std::uint8_t reason;
        std::uint8_t status;
    };
    for (const Case& c : {Case{PB_INIT_REASON_START, 0x26}, Case{0, 0x26}, Case{3, 0x26},
                          Case{PB_INIT_REASON_SIM_READY, PB_STATUS_OK}}) {
        SCOPED_TRACE(int(c.reason));
        std::uint8_t status = 0;
        // A marker: an initialisation sets the cursor back to 0, while a refused reason must leave
        // the 3 alone.
        m->list_cursor = 3;
        EXPECT_EQ(Ev(m, PB_MEM_INIT, ooc_ptr(&status), c.reason), PB_MEM_DONE);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(m->list_cursor, c.status == PB_STATUS_OK ? 0 : 3);
    }
    // The lists at start-up: nothing read.
    for (PbPersistentMemory* mm : {&PbMemSim, &PbMemSimList13}) {
        EXPECT_EQ(Ev(mm, PB_MEM_INIT_ORDER_LISTS, PB_INIT_REASON_START), PB_MEM_DONE);
    }
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(sim.held(), 0u);
}

TEST_F(LmemSim, ASimChangeDuringTheLoadStopsIt) {
    g_info.adn = 10;
    for (std::uint16_t i = 0; i < 10; ++i) sim.set(fakesim::kAdn, i, u"N" + std::u16string(1, u'a' + i), u"123");
    PbPersistentMemory* m = &PbMemSim;
    m->base.access = PB_ACCESS_INITIALISING;
    // The first call only sends the read of location 1. The second call takes that answer, enters
    // location 1 in the lists and sends the read of location 2, so exactly one location is in when
    // the change comes.
    ASSERT_EQ(Ev(m, PB_MEM_INIT_ORDER_LISTS, PB_INIT_REASON_SIM_READY), PB_MEM_PENDING);
    ASSERT_TRUE(sim.release());
    ASSERT_EQ(Ev(m, PB_MEM_INIT_ORDER_LISTS, PB_INIT_REASON_SIM_READY), PB_MEM_PENDING);
    // The second read is on its way when the SIM changes.
    m->base.access = PB_ACCESS_CHANGED_IN_INIT;
    ASSERT_TRUE(sim.release());
    EXPECT_EQ(Ev(m, PB_MEM_INIT_ORDER_LISTS, PB_INIT_REASON_SIM_READY), PB_MEM_DONE);
    EXPECT_EQ(sim.requests().size(), 2u) << "no further read";
    EXPECT_EQ(sim.held(), 0u);
    EXPECT_EQ(pb_physmem_sim()->result.record, nullptr) << "the answer's record was dropped";
    EXPECT_EQ(Ev(List(m, PB_ORDER_NAME), PB_OL_COUNT), 1u) << "only the first location entered";
    // The next SIM-ready load runs whole, from the card again.
    m->base.access = PB_ACCESS_INITIALISING;
    sim.requests_clear();
    EXPECT_EQ(Load(m), 10);
    EXPECT_EQ(m->base.used, 10);
    EXPECT_EQ(Ev(List(m, PB_ORDER_NAME), PB_OL_COUNT), 10u);
}

TEST_F(LmemSim, AReloadAfterTheCacheIsEmptiedReadsTheCardAgain) {
    g_info.adn = 4;
    sim.size(fakesim::kAdn, 4);
    sim.set(fakesim::kAdn, 0, u"Ann", u"1");
    PbPersistentMemory* m = &PbMemSim;
    EXPECT_EQ(Load(m), 4);
    EXPECT_EQ(m->base.used, 1);
    sim.set(fakesim::kAdn, 3, u"Dan", u"4");
    sim.requests_clear();
    // The test does not clear the cache between the loads. Four waits again mean that the load
    // itself goes back to the card, and that is how the new record 3, location 4, is found.
    EXPECT_EQ(Load(m), 4);
    EXPECT_EQ(m->base.used, 2);
    EXPECT_EQ(Ev(List(m, PB_ORDER_NAME), PB_OL_COUNT), 2u) << "the lists were emptied first";
}

// A failed record of a SIM phonebook is left out and the load goes on.
TEST_F(LmemSim, APhonebookRecordThatFailsIsLeftOut) {
    g_info.adn = 5;
    sim.size(fakesim::kAdn, 5);
    for (std::uint16_t i = 0; i < 5; ++i) sim.set(fakesim::kAdn, i, u"Name", u"123");
    // Record 1 is location 2. In a memory with order lists the failure costs just that location:
    // it stays free, the capacity remains 5 and the later records are still read.
    sim.fail(fakesim::kAdn, 1, 16);
    PbPersistentMemory* m = &PbMemSim;
    EXPECT_EQ(Load(m), 5);
    EXPECT_EQ(m->base.capacity, 5);
    EXPECT_EQ(m->base.used, 4);
    EXPECT_EQ(Ev(m->base.location_mgr, PB_ELM_IS_FREE, 2), 1u);
    std::vector<std::uint16_t> in = Locations(List(m, PB_ORDER_NAME));
    std::sort(in.begin(), in.end());
    EXPECT_EQ(in, (std::vector<std::uint16_t>{1, 3, 4, 5}));
}

TEST_F(LmemSim, FileWithoutListsStopsOnFailures) {
    struct Case {
        const char* what;
        // 0xFFFF means that no record fails.
        std::uint16_t failing;  // 0-based record
        std::uint8_t sim_status;
        bool raw;               // an answer the unpacking refuses
        std::uint16_t capacity;
        std::uint8_t access;
        std::uint16_t reads;
    };
    // A file without lists is cut at the first failure to the locations before it: a failure at
    // location 4 leaves 3, one at location 6 leaves 5. When location 1 fails nothing is left, so
    // the memory ends up not initialised. Status 36 keeps the capacity at 10 but gives up the
    // initialisation.
    const Case cases[] = {
        {"all read", 0xFFFF, 0, false, 10, PB_ACCESS_INITIALISING, 10},
        {"status 36 at 4 stops at once", 3, 0, false, 10, PB_ACCESS_NOT_INITIALISED, 4},
        {"another failure at 4 cuts to 3", 3, 16, false, 3, PB_ACCESS_INITIALISING, 4},
        {"a failure at 1", 0, 16, false, 0, PB_ACCESS_NOT_INITIALISED, 1},
        {"an empty location goes on", 3, 45, false, 10, PB_ACCESS_INITIALISING, 10},
        {"a refused answer at 6 cuts to 5", 5, 0, true, 5, PB_ACCESS_INITIALISING, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pb_lmem_config_reset();
        pb_sim_cache_clear();
        sim.fail_clear();
        sim.requests_clear();
        g_info.own = 10;
        // Even records are filled and odd ones empty, so locations 1, 3, 5, 7 and 9 are used.
        // Record 3 is empty already, which is why the row reporting it as an empty location still
        // ends with 5 used.
        for (std::uint16_t i = 0; i < 10; ++i) sim.set(fakesim::kOwnNumber, i, i % 2 ? u"" : u"Me", i % 2 ? u"" : u"0171");
        PbPersistentMemory* m = &PbMemSimList17;
        m->base.access = PB_ACCESS_INITIALISING;
        if (c.failing != 0xFFFF && !c.raw) sim.fail(fakesim::kOwnNumber, c.failing, c.sim_status);
        // A read answer whose name runs past its end.
        const fakesim::Bytes raw = {0, fakesim::kReadAnswer, fakesim::kOwnNumber, 1, 0,
                                    static_cast<std::uint8_t>(c.failing), 0, 0, 60, 2};
        // When the first record is the refused one, its answer has to be in place before the first
        // call, since that call already sends the read.
        if (c.raw && c.failing == 0) sim.answer_next(raw);
        int pending = 0;
        // Written out instead of using Run, because the prepared answer has to be set between a
        // release and the next call.
        for (OocWord r = Ev(m, PB_MEM_INIT_ORDER_LISTS, 2); r == PB_MEM_PENDING;
             r = Ev(m, PB_MEM_INIT_ORDER_LISTS, 2)) {
            ASSERT_TRUE(sim.release());
            ++pending;
            // The number of releases equals the 0-based record that the next call will read. After
            // five releases that is record 5, location 6, so its answer is exchanged just before
            // the loop sends the event again.
            if (c.raw && pending == c.failing) sim.answer_next(raw);
        }
        (void)pending;
        EXPECT_EQ(m->base.capacity, c.capacity);
        EXPECT_EQ(m->base.access, c.access);
        EXPECT_EQ(sim.requests().size(), c.reads);
        auto* e = static_cast<EmptyLocMgr*>(m->base.location_mgr);
        // In every row this comes to c.capacity: the location manager has to follow the memory
        // when the file is cut, and keep its 10 when status 36 stops the load.
        EXPECT_EQ(e->capacity, c.access == PB_ACCESS_NOT_INITIALISED && c.capacity == 10 ? 10 : c.capacity);
        if (c.capacity == 10 && c.access != PB_ACCESS_NOT_INITIALISED) {
            EXPECT_EQ(m->base.used, 5);
        }
        if (c.capacity == 3) {
            EXPECT_EQ(m->base.used, 2) << "locations 1 and 3";
            EXPECT_EQ(e->free_count, 1);
        }
        if (c.capacity == 5) {
            EXPECT_EQ(m->base.used, 3);
        }
    }
}

// Every SIM status at location 4 of a file without lists: success and the
// empty location go on, 36 (the SIM's 0) stops at once and leaves the
// memory not initialised, any other cuts the file to the three read.
TEST_F(LmemSim, FileWithoutListsUnderEachSimStatus) {
    for (const fakesim::StatusRow& row : fakesim::kStatuses) {
        SCOPED_TRACE(testing::Message() << "SIM status " << int(row.sim) << ", phonebook " << int(row.phonebook));
        pb_lmem_config_reset();
        pb_sim_cache_clear();
        sim.fail_clear();
        sim.requests_clear();
        g_info.own = 6;
        sim.size(fakesim::kOwnNumber, 6);
        for (std::uint16_t i = 0; i < 6; ++i) sim.set(fakesim::kOwnNumber, i, u"Me", u"0171");
        sim.fail(fakesim::kOwnNumber, 3, row.sim);
        PbPersistentMemory* m = &PbMemSimList17;
        m->base.access = PB_ACCESS_INITIALISING;
        Run(m, PB_MEM_INIT_ORDER_LISTS, PB_INIT_REASON_SIM_READY);
        // 0x24 is the 36 named above. After it or any cutting status, four reads were sent, the
        // failing one included. All six records are filled here, so the used count tells the
        // outcomes apart: 6 on success, 5 with one empty location, 3 after a cut.
        const bool goes_on = row.phonebook == PB_STATUS_OK || row.phonebook == PB_STATUS_LOCATION_FREE;
        const bool stops = row.phonebook == 0x24;
        EXPECT_EQ(sim.requests().size(), goes_on ? 6u : 4u);
        EXPECT_EQ(m->base.capacity, goes_on || stops ? 6 : 3);
        EXPECT_EQ(m->base.access, stops ? PB_ACCESS_NOT_INITIALISED : PB_ACCESS_INITIALISING);
        if (!stops) EXPECT_EQ(m->base.used, row.phonebook == PB_STATUS_OK ? 6 : goes_on ? 5 : 3);
    }
}

TEST_F(LmemSim, EraseAllErasesEveryUsedLocation) {
    g_info.adn = 6;
    sim.size(fakesim::kAdn, 6);
    // These are locations 1, 3 and 6. The gaps make the erase skip free locations, so it waits
    // three times and not six.
    for (std::uint16_t i : {0, 2, 5}) sim.set(fakesim::kAdn, i, u"X", u"1");
    PbPersistentMemory* m = &PbMemSim;
    Load(m);
    ASSERT_EQ(m->base.used, 3);
    m->base.access = PB_ACCESS_READY;
    sim.requests_clear();
    std::uint8_t status = 0;
    EXPECT_EQ(Run(m, PB_MEM_ERASE_ALL, ooc_ptr(&status), 1), 3) << "each erase waited for the SIM";
    EXPECT_EQ(status, PB_STATUS_OK);
    for (std::uint16_t i : {0, 2, 5}) {
        // The SIM record itself still exists after the erase; it is overwritten with an empty name
        // and number.
        auto e = sim.entry(fakesim::kAdn, i);
        ASSERT_TRUE(e.has_value());
        EXPECT_TRUE(e->name.empty() && e->number.empty()) << "record " << i;
    }
    EXPECT_EQ(m->base.used, 0);
    // A failing erase ends it with its status; the ones before stay erased.
    sim.set(fakesim::kAdn, 1, u"Y", u"2");
    sim.set(fakesim::kAdn, 3, u"Z", u"3");
    Load(m);
    ASSERT_EQ(m->base.used, 2);
    m->base.access = PB_ACCESS_READY;
    // Record 3 is location 4, the second of the two used ones. The erase goes upwards, so location
    // 2 is already empty when the failure ends it, and record 3 keeps its name.
    sim.fail(fakesim::kAdn, 3, 16);
    status = 0;
    Run(m, PB_MEM_ERASE_ALL, ooc_ptr(&status), 1);
    EXPECT_NE(status, PB_STATUS_OK) << "the failed erase's status";
    // The status was set to 0 before the call, so this catches an erase that ended without writing
    // any status.
    EXPECT_NE(status, 0);
    EXPECT_TRUE(sim.entry(fakesim::kAdn, 1)->name.empty());
    EXPECT_EQ(sim.entry(fakesim::kAdn, 3)->name, u"Z");
}

TEST_F(LmemSim, RecoveryEventsHaveNothingToDo) {
    PbPersistentMemory* m = &PbMemSim;
    // Filled with values other than the expected ones, so the check proves that the event
    // overwrites both: location 0xFFFF and no operation pending.
    PbRecoveryState rs{1, 3};
    EXPECT_EQ(Ev(m, PB_MEM_GET_RECOVERY_STATE, ooc_ptr(&rs)), PB_MEM_DONE);
    EXPECT_EQ(rs.location, 0xFFFF);
    EXPECT_EQ(rs.operation, PB_RECOVERY_NONE);
    std::uint8_t status = 0;
    EXPECT_EQ(Ev(m, PB_MEM_RECOVER_WRITE, 1, ooc_ptr(&status), 0), PB_MEM_DONE);
    EXPECT_EQ(status, PB_STATUS_OK);
    status = 0;
    EXPECT_EQ(Ev(m, PB_MEM_RECOVER_ERASE, 1, ooc_ptr(&status), 0), PB_MEM_DONE);
    EXPECT_EQ(status, PB_STATUS_OK);
    for (std::uint16_t id : {PB_MEM_RECOVER_ALL, PB_MEM_RECOVER_ALL_ALT}) {
        status = 0;
        EXPECT_EQ(Ev(&PbMemSimList13, id, ooc_ptr(&status)), PB_MEM_DONE);
        EXPECT_EQ(status, PB_STATUS_OK);
    }
    // These events are done at once without reporting a status, and the 7 shows that the caller's
    // byte is not written. A caller must therefore not read a result from it.
    for (std::uint16_t id : {PB_MEM_FACTORY_SET, PB_MEM_SET_RECOVERY_STATE, PB_MEM_FACTORY_SET_PRESERVE}) {
        status = 7;
        EXPECT_EQ(Ev(m, id, ooc_ptr(&status), 0, 0), PB_MEM_DONE);
        EXPECT_EQ(status, 7) << "untouched";
    }
    EXPECT_TRUE(sim.requests().empty());
}

// ---- Caller groups and references on the permanent memory ----

class LmemPmm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        pmm_init();
        ASSERT_TRUE(pmm_started());
        pb_lmem_config_reset();
        pb_physmem_pmm()->result = {nullptr, PB_STATUS_OK};
        // Taken while the permanent memory is running. TearDown counts again before pmm_stop, so
        // both counts include whatever the running permanent memory holds.
        live = os_live_blocks_for_test().size();
    }
    void TearDown() override {
        EXPECT_EQ(harness.contexts(), 0u);
        EXPECT_EQ(os_live_blocks_for_test().size(), live) << "memory blocks left";
        pmm_stop();
    }
    // Writes straight to the physical memory, past the logical one, so bitmap and used count stay
    // as they were. The record still belongs to the caller after the write and is deleted here. A
    // failed assertion only leaves this helper, hence the ASSERT_NO_FATAL_FAILURE around the
    // calls.
    void Store(Record* r) {
        ASSERT_EQ(Ev(pb_physmem_pmm(), PB_PHYS_WRITE, ooc_ptr(r)), PB_PHYS_DONE);
        ASSERT_EQ(pb_physmem_pmm()->result.status, PB_STATUS_OK);
        pb_record_delete(r);
    }
    Record* Load(std::uint8_t memory, std::uint16_t location) {
        // The probe only names the memory and location to read; the record found comes back
        // separately in the result. Clearing the result's pointer hands that record to the caller,
        // who must delete it. Null means that nothing is stored there.
        Record* probe = pb_record_new(PB_RECORD_SLOTS, memory);
        probe->location = location;
        Ev(pb_physmem_pmm(), PB_PHYS_READ, ooc_ptr(probe));
        pb_record_delete(probe);
        PbPhysResult* res = &pb_physmem_pmm()->result;
        Record* out = res->record;
        res->record = nullptr;
        return out;
    }
    std::vector<std::uint8_t> StoredBitmap(std::uint8_t memory) {
        // Reads the stored bytes themselves, not the location manager's copy, so a test can tell
        // whether the bitmap was really saved. A key without an index or a record that does not
        // exist gives an empty vector.
        const int index = pb_phys_data_index(pb_aux_key_free_bitmap(memory));
        std::uint32_t size = 0;
        if (index < 0 || pmm_record_size_get(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), &size) != PMM_OK)
            return {};
        std::vector<std::uint8_t> b(size);
        pmm_record_read(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), 0, static_cast<std::int32_t>(size),
                        b.data());
        return b;
    }

    PmmTestFolder folder;
    pb_lmem_test::Harness harness;
    std::size_t live = 0;
};

Field* Logo(std::uint8_t fill) {
    std::uint8_t logo[131];
    // Every byte carries the fill value, so one byte read back identifies the logo: group 2 gets
    // 0x12.
    std::memset(logo, fill, sizeof logo);
    return pb_field_create(PB_FT_GROUP_LOGO, 0, ooc_ptr(logo), sizeof logo);
}

TEST_F(LmemPmm, CallerGroupsAfterTheFactorySetting) {
    for (bool preserve : {false, true}) {
        SCOPED_TRACE(preserve ? "preserving" : "plain");
        for (std::uint16_t g = 1; g <= 5; ++g) {
            Record* r = pb_record_new(PB_RECORD_SLOTS, PB_MEM_CALLER_GROUPS);
            r->location = g;
            ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NAME, 0, u"Family")), 0, 0);
            ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(pb_field_create(PB_FT_GROUP_TONE_ID, 0, 7, 0)), 0, 0);
            // 9 is wrong for all five groups, so the check for the group's own number passes only
            // if the setting replaced this field. Name and tone must disappear as well, which the
            // field count shows: 2, or 3 with a kept logo.
            ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(pb_field_create(PB_FT_CALLER_GROUP, 0, 9, 0)), 0, 0);
            // Group 4 goes without a logo to check that the preserving setting keeps an existing
            // logo but does not add one.
            if (g != 4) ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(Logo(static_cast<std::uint8_t>(0x10 + g))), 0, 0);
            ASSERT_NO_FATAL_FAILURE(Store(r));
        }
        PbPersistentMemory* m = &PbMemCallerGroups;
        m->base.used = 0;
        std::uint8_t status = 0x77;
        EXPECT_EQ(Ev(m, preserve ? PB_MEM_FACTORY_SET_PRESERVE : PB_MEM_FACTORY_SET, ooc_ptr(&status), 1),
                  PB_MEM_DONE);
        EXPECT_EQ(status, 0x77) << "no status";
        EXPECT_EQ(m->base.used, 5);
        for (std::uint16_t g = 1; g <= 5; ++g) {
            SCOPED_TRACE(g);
            Record* r = Load(PB_MEM_CALLER_GROUPS, g);
            ASSERT_NE(r, nullptr);
            const bool logo = preserve && g != 4;
            EXPECT_EQ(r->count, logo ? 3 : 2);
            auto* on = ooc_as<Field>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_GROUP_LOGO_ON, 0, 0));
            auto* group = ooc_as<Field>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_CALLER_GROUP, 0, 0));
            ASSERT_NE(on, nullptr);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(on->value, 1u);
            EXPECT_EQ(group->value, g);
            auto* pic = ooc_as<Field>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_GROUP_LOGO, 0, 0));
            EXPECT_EQ(pic != nullptr, logo);
            if (pic && logo) EXPECT_EQ(reinterpret_cast<std::uint8_t*>(pic->value)[0], 0x10 + g);
            pb_record_delete(r);
        }
        // Every location used, and so stored.
        const std::vector<std::uint8_t> bitmap = StoredBitmap(PB_MEM_CALLER_GROUPS);
        ASSERT_FALSE(bitmap.empty());
        // A set bit means a free location. The low five bits stand for locations 1 to 5, so all of
        // them must be 0.
        EXPECT_EQ(bitmap[0] & 0x1F, 0);
    }
}

Field* Ref(std::uint8_t memory, std::uint16_t location, std::uint8_t field_id) {
    // Bytes 1 and 2 hold the location in the machine's byte order, byte 7 the memory, byte 8 the
    // type of the field referred to and byte 9 its id. The others stay 0.
    std::uint8_t v[10] = {0};
    std::memcpy(v + 1, &location, 2);
    v[7] = memory;
    v[8] = PB_FT_NUMBER;
    v[9] = field_id;
    return pb_field_create(PB_FT_FIELD_REF, 0, ooc_ptr(v), sizeof v);
}

TEST_F(LmemPmm, ErasingReferencesToARecordOrAMemory) {
    struct Dial {
        std::uint8_t memory;
        std::uint16_t location;
        std::uint8_t field_id;
    };
    // Speed dials 1..9 (8 empty).
    const Dial dials[9] = {{5, 3, 1}, {5, 3, 2}, {5, 4, 1}, {6, 3, 1}, {5, 12, 1}, {6, 4, 2}, {5, 3, 1}, {0, 0, 0}, {9, 1, 1}};
    struct Case {
        const char* what;
        // Memory, location and field id, where a 0 in either of the last two matches everything.
        // {5, 3, 0} hits dials 1, 2 and 7 but not dial 4, which also names location 3 but in
        // memory 6.
        PbReferencedRecord target;
        std::vector<std::uint16_t> erased;  // speed dials
    };
    const Case cases[] = {
        {"location 0: every dial into memory 5", {5, 0, 0}, {1, 2, 3, 5, 7}},
        {"one location, every field", {5, 3, 0}, {1, 2, 7}},
        {"one field", {5, 3, 2}, {2}},
        {"another memory's location", {6, 3, 0}, {4}},
        {"nothing points there", {5, 99, 0}, {}},
        {"a memory without dials", {7, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pb_lmem_config_reset();
        PbPersistentMemory* m = &PbMemSpeedDial;
        auto* elm = static_cast<EmptyLocMgr*>(m->base.location_mgr);
        for (std::uint16_t l = 1; l <= 9; ++l) {
            const Dial& d = dials[l - 1];
            Record* probe = pb_record_new(PB_RECORD_SLOTS, PB_MEM_SPEED_DIAL);
            probe->location = l;
            // Resetting the configuration does not touch the permanent memory, so the dials of the
            // case before are deleted first. On the first round nothing is stored yet, and the
            // answer is ignored.
            Ev(pb_physmem_pmm(), PB_PHYS_DELETE, ooc_ptr(probe));
            pb_record_delete(probe);
            if (d.memory == 0) continue;
            Record* r = pb_record_new(PB_RECORD_SLOTS, PB_MEM_SPEED_DIAL);
            r->location = l;
            ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(Ref(d.memory, d.location, d.field_id)), 0, 0);
            ASSERT_NO_FATAL_FAILURE(Store(r));
            // Store goes past the logical memory, so the test itself marks the location used and
            // raises the count, which reaches 8 for the eight dials.
            Ev(elm, PB_ELM_SET_USED, l);
            ++m->base.used;
        }
        EXPECT_EQ(Ev(m, PB_MEM_ERASE_REFERENCES, ooc_ptr(&c.target)), PB_MEM_DONE);
        for (std::uint16_t l = 1; l <= 9; ++l) {
            const bool erased = std::find(c.erased.begin(), c.erased.end(), l) != c.erased.end();
            Record* r = Load(PB_MEM_SPEED_DIAL, l);
            EXPECT_EQ(r != nullptr, dials[l - 1].memory != 0 && !erased) << "dial " << l;
            pb_record_delete(r);
            EXPECT_EQ(Ev(elm, PB_ELM_IS_FREE, l), dials[l - 1].memory == 0 || erased ? 1u : 0u) << "dial " << l;
        }
        EXPECT_EQ(m->base.used, 8 - c.erased.size());
        const std::vector<std::uint8_t> bitmap = StoredBitmap(PB_MEM_SPEED_DIAL);
        // Nine locations at one bit each need two bytes. The stored bitmap must match even in the
        // two cases that erase nothing: the case before them left dial 4 free in the stored copy,
        // and here it is in use, so the bitmap has to be saved regardless of hits.
        ASSERT_GE(bitmap.size(), 2u);
        EXPECT_EQ(bitmap[0], elm->bitmap[0]) << "the bitmap is stored";
        EXPECT_EQ(bitmap[1], elm->bitmap[1]);
    }
}

}  // namespace
}  // namespace pb_lmem_test_cases
