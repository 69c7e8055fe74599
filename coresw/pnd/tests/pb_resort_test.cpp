// Re-sorting order lists: the quick-sort pass's cut-off, the insertion
// pass's comparisons and stability, keyed SIM lists that read records only
// when their keys do not decide, the sort state, the yields every 21 steps,
// read failures, and 250 shuffled SIM entries through the SIM physical
// memory against the tests' SIM server with every other read held.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "fake_sim_server.h"
#include "kmf_msg.h"
#include "mtc.h"
#include "os_mem.h"
#include "pb_collate.h"
#include "pb_order_test_support.h"
#include "pb_protocol.h"
#include "pb_records_test_support.h"
#include "pb_resort.h"
#include "pb_sim_cache.h"
#include "pmm.h"
#include "pmm_test_folder.h"

void* pb_resort_test_memory(std::uint8_t id, void* compare_mgr, std::uint16_t capacity);

namespace pb_resort_test {
namespace {

using pb_order_test_support::TestList;
using pb_records_test_support::Text;

constexpr std::uint8_t kLatin = 35;

int g_alive = 0;
void Alive() { ++g_alive; }
constexpr std::uint8_t kContacts = PB_MEM_PHONE;

// ---- A permanent memory of the test's own ----

// Reads answer a record with the location's name (or hold the answer until
// released); a location may fail with a status or give no result; data
// writes are kept.
struct FakePmm {
    PbPhysMem base;
    std::map<std::uint16_t, std::u16string>* names;
    bool hold;
    bool held;
    std::uint16_t held_location;
    std::uint16_t fail_location;
    std::uint8_t fail_status;  // 0: no result at all
    int reads;
    std::map<std::uint16_t, std::vector<std::uint8_t>>* data;
};

void Answer(FakePmm* m, std::uint16_t location) {
    ++m->reads;
    if (location == m->fail_location) {
        m->base.result = {nullptr, m->fail_status ? m->fail_status : PB_STATUS_OK};
        return;
    }
    Record* r = pb_record_new(15, kContacts);
    r->location = location;
    ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NAME, 1, (*m->names)[location])), 0, 0);
    m->base.result = {r, PB_STATUS_OK};
}

OocWord FakeRead(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = static_cast<FakePmm*>(o);
    const auto* r = ooc_as<Record>(a1);
    if (m->hold) {
        m->held = true;
        m->held_location = r->location;
        return PB_PHYS_PENDING;
    }
    Answer(m, r->location);
    return PB_PHYS_DONE;
}
OocWord FakeResult(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* m = static_cast<FakePmm*>(o);
    if (m->fail_status == 0 && m->base.result.record == nullptr && m->base.result.status == PB_STATUS_OK) return 0;
    return ooc_ptr(&m->base.result);
}
OocWord FakeDataWrite(void* o, std::uint16_t, OocWord key, OocWord length, OocWord data) {
    auto* m = static_cast<FakePmm*>(o);
    const auto* p = ooc_as<std::uint8_t>(data);
    (*m->data)[static_cast<std::uint16_t>(key)] = std::vector<std::uint8_t>(p, p + length);
    return PB_PHYS_DONE;
}
const OocEvent kFakeEvents[] = {
    {PB_PHYS_READ, FakeRead}, {PB_PHYS_RESULT_GET, FakeResult}, {PB_PHYS_DATA_WRITE, FakeDataWrite}, {0, nullptr}};
const OocClass FakePmm_Class = {&FakePmm_Class, &Object_Class, kFakeEvents, 3, sizeof(FakePmm), "ResortFakePmm"};

// ---- The phonebook server's send-request events ----

// Yield requests (SBC_REQUEST_SEND_LINK) are kept by their ids and
// resources; SIM requests (SBC_REQUEST_SEND) go on to the tests' SIM server,
// every other one held back.
struct Server {
    const OocClass* cls;
    fakesim::Sender* sim_sender;
    fakesim::Server* sim;
    int sim_requests;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> yields;  // {resource, message id}
};
OocWord ServerLink(void* o, std::uint16_t, OocWord resource, OocWord message, OocWord) {
    auto* s = static_cast<Server*>(o);
    auto* m = ooc_as<std::uint8_t>(message);
    s->yields.emplace_back(static_cast<std::uint8_t>(resource), m[1]);
    CM_KMFMes_Free(m);
    return 1;
}
OocWord ServerSend(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<Server*>(o);
    s->sim->answer_at_once(s->sim_requests++ % 2 == 1);
    return ooc_send(s->sim_sender, id, a1, a2, a3);
}
const OocEvent kServerEvents[] = {{SBC_REQUEST_SEND, ServerSend}, {SBC_REQUEST_SEND_LINK, ServerLink}, {0, nullptr}};
const OocClass Server_Class = {&Server_Class, &Object_Class, kServerEvents, 2, sizeof(Server), "ResortServer"};

struct Outcome {
    int waits = 0;
    std::uint8_t status = 0;
    std::vector<unsigned long> yield_steps;     // steps of the pass at each yield
    unsigned long steps = 0;                    // steps of the pass
    std::vector<std::uint8_t> states_at_wait;  // the list's sort state at each wait
};

class Resort : public pb_order_test_support::BlockCheck {
protected:
    void SetUp() override {
        BlockCheck::SetUp();
        for (auto& [language, table] : ppmgen::pack_collation_tables()) {
            if (language == kLatin) language_ = table;
            if (language == PB_COLL_LANG_DEFAULT) fallback_ = table;
        }
        pb_collate_use_tables(language_.data(), language_.size(), nullptr, 0, fallback_.data(), fallback_.size());
        pmm_ = FakePmm{{&FakePmm_Class, {nullptr, PB_STATUS_OK}}, &names_, false, false, 0, 0, 0, 0, &data_};
        server_.cls = &Server_Class;
        mem_ = PbResortMemory{pb_resort_test_memory(kContacts, &cmp_, 400), &cmp_, &pmm_.base, nullptr, &server_,
                              kContacts};
        pb_resort_counters_reset();
    }
    void TearDown() override {
        if (pmm_.base.result.record) pb_record_delete(pmm_.base.result.record);
        pb_collate_reset();
        BlockCheck::TearDown();
    }

    // A location list of kind `kind` holding locations 1..n in the given
    // order, with the names.
    void Fill(TestList* list, const std::vector<std::u16string>& in_order) {
        for (std::size_t i = 0; i < in_order.size(); ++i) {
            const auto location = static_cast<std::uint16_t>(i + 1);
            names_[location] = in_order[i];
            list->Append(location);
        }
    }
    std::vector<std::u16string> Names(TestList* list) {
        std::vector<std::u16string> out;
        for (std::uint16_t l : list->Locations()) out.push_back(names_[l]);
        return out;
    }

    // Calls a pass until it is done: a held read is answered, a yield's
    // request taken as come back.
    template <typename F>
    Outcome Drive(OrderList* list, F pass) {
        Outcome run;
        const unsigned long base = pb_resort_steps();
        for (int guard = 0; guard < 100000; ++guard) {
            const std::size_t yields = server_.yields.size();
            sim_seen_ = server_.sim ? server_.sim->requests().size() : 0;
            const OocWord r = pass(&run.status);
            if (r == PB_RESORT_DONE) {
                run.steps = pb_resort_steps() - base;
                return run;
            }
            EXPECT_EQ(r, PB_RESORT_WAIT);
            ++run.waits;
            run.states_at_wait.push_back(static_cast<std::uint8_t>(ooc_send0(list, PB_OL_GET_SORT_STATE)));
            if (server_.yields.size() > yields) {
                EXPECT_EQ(server_.yields.size(), yields + 1);
                run.yield_steps.push_back(pb_resort_steps() - base);
            } else if (pmm_.held) {
                pmm_.held = false;
                Answer(&pmm_, pmm_.held_location);
            } else if (server_.sim && server_.sim->held()) {
                server_.sim->release();
            } else if (server_.sim && server_.sim->requests().size() > sim_seen_) {
                // answered within the send: the result is there already
            } else {
                ADD_FAILURE() << "waiting on nothing";
                return run;
            }
        }
        ADD_FAILURE() << "never done";
        return run;
    }
    Outcome Quick(OrderList* list, std::uint16_t cutoff = PB_RESORT_CUTOFF) {
        pb_resort_quick_init(&quick_);
        return Drive(list, [&](std::uint8_t* s) { return pb_resort_quick(&quick_, &mem_, list, cutoff, s); });
    }
    Outcome Insertion(OrderList* list) {
        pb_resort_insertion_init(&insertion_);
        return Drive(list, [&](std::uint8_t* s) { return pb_resort_insertion(&insertion_, &mem_, list, s); });
    }
    std::vector<std::u16string> Collated(std::vector<std::u16string> v) {
        std::stable_sort(v.begin(), v.end(), [](const std::u16string& a, const std::u16string& b) {
            return pb_collate_compare(a.c_str(), b.c_str()) < PB_COLL_EQUAL;
        });
        return v;
    }

    std::vector<std::uint8_t> language_, fallback_;
    std::size_t sim_seen_ = 0;
    std::map<std::uint16_t, std::u16string> names_;
    std::map<std::uint16_t, std::vector<std::uint8_t>> data_;
    CompareMgr cmp_{&CompareMgr_Class, 0, 0};
    FakePmm pmm_{};
    Server server_{};
    PbResortMemory mem_{};
    PerMem_Resort_Context_Quick quick_{};
    PerMem_Resort_Context_Insertion insertion_{};
};

// A pass yielded at its 21st, 42nd, ... step and at no other.
void ExpectYieldsEvery21(const Outcome& run) {
    for (std::size_t k = 0; k < run.yield_steps.size(); ++k) EXPECT_EQ(run.yield_steps[k], 21u * (k + 1)) << k;
    EXPECT_EQ(run.yield_steps.size(), run.steps / 21);
}

std::vector<std::u16string> Reversed(int n) {
    std::vector<std::u16string> v;
    for (int i = n; i >= 1; --i) v.push_back(u"name" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    return v;
}

// The quick-sort pass leaves a list of at most the cut-off untouched and
// without a comparison; one entry more and it works. A request of 9 or
// below, or for a kind the order-list manager does not support, is 10.
TEST_F(Resort, QuickPassLeavesListsOfTheCutOffToTheInsertionPass) {
    struct Row {
        std::uint8_t kind;
        std::uint16_t request;
        int entries;
        bool touched;
    } rows[] = {
        {PB_ORDER_NAME, 10, 10, false}, {PB_ORDER_NAME, 10, 11, true},  {PB_ORDER_NAME, 9, 10, false},
        {PB_ORDER_NAME, 9, 11, true},   {PB_ORDER_NAME, 15, 15, false}, {PB_ORDER_NAME, 15, 16, true},
        {PB_ORDER_NUMBER, 15, 11, true}, {PB_ORDER_NAME_CN_PINYIN, 15, 15, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int(row.kind) << " request " << row.request << " entries "
                                        << row.entries);
        names_.clear();
        pb_resort_counters_reset();
        TestList list(&LocationList_Class, row.kind, 40);
        Fill(&list, Reversed(row.entries));
        const auto before = list.Locations();
        const Outcome q = Quick(&list.list, row.request);
        EXPECT_EQ(q.status, PB_RESORT_OK);
        EXPECT_EQ(pb_resort_comparisons() > 0, row.touched);
        if (!row.touched) EXPECT_EQ(list.Locations(), before);
        EXPECT_EQ(list.list.sort_state, PB_OL_UNSORTED);
    }
}

// Ten entries: the insertion pass alone sorts and stores them, with the
// sort language as the stored sort state.
TEST_F(Resort, TenEntriesAreSortedAndStoredByTheInsertionPass) {
    TestList list(&LocationList_Class, PB_ORDER_NAME, 40);
    Fill(&list, Reversed(10));
    EXPECT_EQ(Quick(&list.list).status, PB_RESORT_OK);
    EXPECT_EQ(pb_resort_comparisons(), 0u);
    const Outcome run = Insertion(&list.list);
    EXPECT_EQ(run.status, PB_RESORT_OK);
    EXPECT_EQ(Names(&list), Collated(Reversed(10)));
    EXPECT_EQ(list.list.sort_state, kLatin);
    const auto stored = data_.find(pb_order_list_key(kContacts, PB_ORDER_NAME));
    ASSERT_NE(stored, data_.end());
    ASSERT_EQ(stored->second.size(), 22u);
    EXPECT_EQ(stored->second[20], kLatin);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(stored->second[2 * i], list.Get(static_cast<std::uint16_t>(i + 1)).location);
}

// A sorted list: count - 1 comparisons, nothing moved.
TEST_F(Resort, SortedListTakesCountMinusOneComparisons) {
    for (int n : {2, 3, 30}) {
        SCOPED_TRACE(n);
        names_.clear();
        pb_resort_counters_reset();
        TestList list(&LocationList_Class, PB_ORDER_NAME, 40);
        Fill(&list, Collated(Reversed(n)));
        const auto before = list.Locations();
        EXPECT_EQ(Insertion(&list.list).status, PB_RESORT_OK);
        EXPECT_EQ(pb_resort_comparisons(), static_cast<unsigned long>(n - 1));
        EXPECT_EQ(list.Locations(), before);
    }
}

// Equal names keep their order through the insertion pass.
TEST_F(Resort, EqualNamesKeepTheirOrder) {
    TestList list(&LocationList_Class, PB_ORDER_NAME, 40);
    Fill(&list, {u"bob", u"amy", u"Bob", u"amy", u"BOB", u"Amy", u"amy"});
    EXPECT_EQ(Insertion(&list.list).status, PB_RESORT_OK);
    EXPECT_EQ(list.Locations(), (std::vector<std::uint16_t>{2, 4, 6, 7, 1, 3, 5}));
}

// Every 21st step yields: the watchdog fed, an empty continue request to
// the phonebook's own resource, the answer 1; the pass then goes on with
// that step. The sort state reads 0xFF at every wait, the sort language
// after.
TEST_F(Resort, EveryTwentyFirstStepYieldsWithAContinueRequest) {
    TestList list(&LocationList_Class, PB_ORDER_NAME, 200);
    std::vector<std::u16string> names = Reversed(20);
    for (int i = 0; i < 100; ++i) names.push_back(u"x" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                                  std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
    std::mt19937 random(7);
    std::shuffle(names.begin(), names.end(), random);
    Fill(&list, names);
    pmm_.hold = true;  // every read waits too
    const Outcome q = Quick(&list.list);
    const Outcome i = Insertion(&list.list);
    EXPECT_EQ(q.status, PB_RESORT_OK);
    EXPECT_EQ(i.status, PB_RESORT_OK);
    EXPECT_EQ(Names(&list), Collated(names));
    ASSERT_FALSE(q.yield_steps.empty());
    ASSERT_FALSE(i.yield_steps.empty());
    ExpectYieldsEvery21(q);
    ExpectYieldsEvery21(i);
    for (const auto& y : server_.yields) {
        EXPECT_EQ(y.first, PB_RESORT_OWN_RESOURCE);
        EXPECT_EQ(y.second, PB_CONTINUE_REQ);
    }
    for (std::uint8_t s : q.states_at_wait) EXPECT_EQ(s, PB_OL_UNSORTED);
    for (std::uint8_t s : i.states_at_wait) EXPECT_EQ(s, PB_OL_UNSORTED);
    EXPECT_EQ(list.list.sort_state, kLatin);
}

// The insertion pass on a sorted list of 50: 50 steps, one yield at the
// 21st and one at the 42nd (the watchdog fed and a request sent each time).
TEST_F(Resort, YieldsAtTheTwentyFirstAndFortySecondStep) {
    TestList list(&LocationList_Class, PB_ORDER_NAME, 60);
    std::vector<std::u16string> names;
    for (int i = 0; i < 50; ++i)
        names.push_back(std::u16string(1, static_cast<char16_t>(u'a' + i / 10)) +
                        std::u16string(1, static_cast<char16_t>(u'a' + i % 10)));
    Fill(&list, names);
    g_alive = 0;
    mtc_idle_alive_observer_set(Alive);
    const Outcome run = Insertion(&list.list);
    mtc_idle_alive_observer_set(nullptr);
    EXPECT_EQ(g_alive, 2);
    EXPECT_EQ(server_.yields.size(), 2u);
    EXPECT_EQ(run.waits, 2);
    EXPECT_EQ(run.yield_steps, (std::vector<unsigned long>{21, 42}));
    EXPECT_EQ(pb_resort_steps(), 50u);
    EXPECT_EQ(pb_resort_comparisons(), 49u);
}

// A read that fails: the quick-sort pass ends with its status and leaves
// the list unsorted; the insertion pass stores the list. No result at all:
// 255, nothing stored.
TEST_F(Resort, ReadFailuresEndThePasses) {
    struct Row {
        std::uint8_t fail;
        bool quick;
        std::uint8_t status;
        bool stored;
    } rows[] = {
        {0x23, true, 0x23, false}, {0x23, false, 0x23, true}, {0, true, PB_RESORT_NO_RESULT, false},
        {0, false, PB_RESORT_NO_RESULT, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.fail) << (row.quick ? " quick" : " insertion"));
        names_.clear();
        data_.clear();
        TestList list(&LocationList_Class, PB_ORDER_NAME, 40);
        Fill(&list, Reversed(row.quick ? 20 : 5));
        pmm_.fail_location = 3;
        pmm_.fail_status = row.fail;
        const Outcome run = row.quick ? Quick(&list.list) : Insertion(&list.list);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(data_.size(), row.stored ? 1u : 0u);
        EXPECT_EQ(list.list.sort_state, row.stored ? kLatin : PB_OL_UNSORTED);
        EXPECT_EQ(list.list.count, row.quick ? 20 : 5);
        pmm_.base.result = {nullptr, PB_STATUS_OK};
    }
}

// ---- The permanent memory ----

// Records written to the real permanent-memory physical memory, re-sorted
// by name and the list stored: loaded back, it holds the same order with
// the sort language as its sort state.
class PmmResort : public Resort {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path.empty());
        pmm_init();
        ASSERT_TRUE(pmm_started());
        Resort::SetUp();
        pb_physmem_pmm()->result = {nullptr, PB_STATUS_OK};
        mem_.phys = pb_physmem_pmm();
    }
    void TearDown() override {
        Resort::TearDown();
        pmm_stop();
    }
    PmmTestFolder folder_;
};

TEST_F(PmmResort, RecordsReadFromThePermanentMemorySortAndTheListIsStored) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 60; ++i)
        names.push_back(std::u16string(1, static_cast<char16_t>(u'a' + (i * 7) % 26)) +
                        std::u16string(1, static_cast<char16_t>(u'a' + (i * 11) % 26)) + u"-" +
                        std::u16string(1, static_cast<char16_t>(u'a' + i % 5)));
    PbPhysMem* pmm = pb_physmem_pmm();
    for (std::size_t i = 0; i < names.size(); ++i) {
        Record* r = pb_record_new(15, kContacts);
        r->location = static_cast<std::uint16_t>(i + 1);
        ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NAME, 1, names[i])), 0, 0);
        ASSERT_EQ(ooc_send1(pmm, PB_PHYS_WRITE, ooc_ptr(r)), PB_PHYS_DONE);
        ASSERT_EQ(pmm->result.status, PB_STATUS_OK) << i;
        if (pmm->result.record && pmm->result.record != r) pb_record_delete(pmm->result.record);
        pmm->result = {nullptr, PB_STATUS_OK};
        pb_record_delete(r);
    }
    TestList list(&LocationList_Class, PB_ORDER_NAME, 100);
    Fill(&list, names);
    EXPECT_EQ(Quick(&list.list).status, PB_RESORT_OK);
    EXPECT_EQ(Insertion(&list.list).status, PB_RESORT_OK);
    EXPECT_EQ(Names(&list), Collated(names));
    EXPECT_GT(pb_resort_comparisons(), 59u);

    TestList loaded(&LocationList_Class, PB_ORDER_NAME, 100);
    ASSERT_EQ(ooc_send(&loaded.list, PB_OL_LOAD, ooc_ptr(pmm), kContacts, 1), PB_PHYS_DONE);
    ooc_send(&loaded.list, PB_OL_LOAD, ooc_ptr(pmm), kContacts, 0);
    EXPECT_EQ(loaded.Locations(), list.Locations());
    EXPECT_EQ(loaded.list.sort_state, kLatin);
}

// ---- SIM lists ----

class SimResort : public Resort {
protected:
    void SetUp() override {
        Resort::SetUp();
        pb_phys_sim_info_set(&kInfo);
        fakesim::sender_make(&sender_, &sim_);
        server_.sim_sender = &sender_;
        server_.sim = &sim_;
        pb_phys_sim_server_set(&server_);
        pb_sim_cache_clear();
        pb_physmem_sim()->result = {nullptr, PB_STATUS_OK};
        mem_.phys = pb_physmem_sim();
        mem_.id = PB_MEM_SIM;
    }
    void TearDown() override {
        sim_.drop_held();
        if (Record* r = pb_physmem_sim()->result.record) pb_record_delete(r);
        pb_physmem_sim()->result = {nullptr, PB_STATUS_OK};
        pb_phys_sim_server_set(nullptr);
        pb_phys_sim_info_set(nullptr);
        pb_sim_cache_clear();
        Resort::TearDown();
    }
    // A SIM name list over `names` (location i + 1 holds names[i]), in
    // the given order, each key the name's first 10 characters.
    void FillSim(TestList* list, const std::vector<std::u16string>& names) {
        sim_.size(fakesim::kAdn, static_cast<std::uint16_t>(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto location = static_cast<std::uint16_t>(i + 1);
            names_[location] = names[i];
            sim_.set(fakesim::kAdn, static_cast<std::uint16_t>(i), names[i], u"123");
            list->Append(location);
            std::uint16_t index = static_cast<std::uint16_t>(i + 1);
            ooc_send(&list->list, PB_OL_KEY_INSERT, location, ooc_ptr(&index), ooc_ptr(names[i].c_str()));
        }
    }
    std::size_t SimReads() {
        std::size_t n = 0;
        for (const auto& r : sim_.requests()) n += r.size() > 1 && r[1] == fakesim::kReadRequest;
        return n;
    }

    static int Info4(std::uint8_t out[4]) {
        const std::uint8_t dial[4] = {250, 14, 20, 0};
        std::copy(dial, dial + 4, out);
        return 1;
    }
    static int Info20(std::uint8_t out[20]) {
        std::fill(out, out + 20, 0);
        out[3] = 2;
        out[4] = 14;
        return 1;
    }
    static constexpr PbPhysSimInfo kInfo = {Info4, Info4, Info4, Info20};

    fakesim::Server sim_;
    fakesim::Sender sender_{};
};

TestList SimList(std::uint16_t capacity) {
    return TestList(&PbSimOrderList_Class, PB_ORDER_NAME, capacity, capacity * PB_OL_SIM_NAME_SLOT,
                    PB_OL_SIM_NAME_KEY);
}

// Keys decide where they can: names shorter than the key width that
// collate equal stay in place without a read; names whose first 10
// characters agree are compared by reading both SIM records.
TEST_F(SimResort, RecordsAreReadOnlyWhenTheKeysDoNotDecide) {
    struct Row {
        std::u16string first, second;
        std::size_t reads;
        std::vector<std::uint16_t> order;
    } rows[] = {
        {u"anna", u"Anna", 0, {1, 2}},
        {u"bob", u"anna", 0, {2, 1}},
        {u"abcdefghijz", u"abcdefghija", 2, {2, 1}},
        {u"abcdefghija", u"abcdefghijz", 2, {1, 2}},
        {u"abcdefghi", u"abcdefghij", 0, {1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "after a sort of " << std::string(row.first.begin(), row.first.end()));
        names_.clear();
        sim_.requests_clear();
        pb_sim_cache_clear();
        TestList list = SimList(10);
        FillSim(&list, {row.first, row.second});
        EXPECT_EQ(Insertion(&list.list).status, PB_RESORT_OK);
        EXPECT_EQ(SimReads(), row.reads);
        EXPECT_EQ(list.Locations(), row.order);
    }
}

// The quick-sort pass settles equal keys shorter than the key width without
// a read, and reads the records of keys equal at the full width.
TEST_F(SimResort, QuickPassReadsOnlyForKeysEqualAtTheFullWidth) {
    struct Row {
        std::u16string stem;
        bool reads;
    } rows[] = {{u"anna", false}, {u"mmmmmmmmmm", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.stem.begin(), row.stem.end()));
        names_.clear();
        sim_.requests_clear();
        pb_sim_cache_clear();
        std::vector<std::u16string> names;
        for (int i = 0; i < 12; ++i) {
            std::u16string n = row.stem;
            if (row.reads) n += static_cast<char16_t>(u'z' - i);
            else if (i % 2) n[0] = u'A';
            names.push_back(n);
        }
        TestList list = SimList(20);
        FillSim(&list, names);
        EXPECT_EQ(Quick(&list.list).status, PB_RESORT_OK);
        EXPECT_GT(pb_resort_comparisons(), 0u);
        EXPECT_EQ(SimReads() > 0, row.reads);
        EXPECT_EQ(Insertion(&list.list).status, PB_RESORT_OK);
        EXPECT_EQ(Names(&list), Collated(names));
        pb_resort_counters_reset();
    }
}

// The compare manager: strict for the Chinese kinds, not for names; the
// collation mode is cleared after each comparison.
TEST_F(SimResort, StrictFlagFollowsTheOrderKind) {
    for (std::uint8_t kind : {PB_ORDER_NAME, PB_ORDER_NAME_CN_PINYIN, PB_ORDER_NAME_CN_STROKES}) {
        SCOPED_TRACE(int(kind));
        names_.clear();
        cmp_.strict = kind == PB_ORDER_NAME;
        TestList list(&PbSimOrderList_Class, kind, 10, 10 * PB_OL_SIM_NAME_SLOT, PB_OL_SIM_NAME_KEY);
        FillSim(&list, {u"bob", u"amy"});
        EXPECT_EQ(Insertion(&list.list).status, PB_RESORT_OK);
        EXPECT_EQ(cmp_.strict, kind == PB_ORDER_NAME ? 0 : 1);
        EXPECT_EQ(cmp_.mode, PB_CMP_MODE_NONE);
        EXPECT_EQ(list.Locations(), (std::vector<std::uint16_t>{2, 1}));
    }
}

// The property: 250 shuffled SIM entries (sharing beginnings longer than
// the keys), every other SIM read held, end in the collation's order.
TEST_F(SimResort, TwoHundredFiftyShuffledSimEntriesEndInCollationOrder) {
    std::mt19937 random(151);
    std::vector<std::u16string> names;
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz";
    while (names.size() < 250) {
        std::u16string n;
        const int length = 3 + static_cast<int>(random() % 10);
        for (int i = 0; i < length; ++i) n += letters[random() % 26];
        if (names.size() % 5 == 0) n = u"mmmmmmmmmm" + n.substr(0, 3);  // keys equal at full width
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    std::shuffle(names.begin(), names.end(), random);
    TestList list = SimList(250);
    FillSim(&list, names);
    const Outcome q = Quick(&list.list);
    const Outcome i = Insertion(&list.list);
    EXPECT_EQ(q.status, PB_RESORT_OK);
    EXPECT_EQ(i.status, PB_RESORT_OK);
    EXPECT_EQ(Names(&list), Collated(names));
    EXPECT_GT(SimReads(), 0u);
    EXPECT_GE(server_.sim_requests, 2);
    ASSERT_FALSE(q.yield_steps.empty());
    ASSERT_FALSE(i.yield_steps.empty());
    ExpectYieldsEvery21(q);
    ExpectYieldsEvery21(i);
    EXPECT_EQ(server_.yields.size(), q.yield_steps.size() + i.yield_steps.size());
    for (std::uint8_t s : q.states_at_wait) EXPECT_EQ(s, PB_OL_UNSORTED);
    EXPECT_EQ(list.list.sort_state, kLatin);
}

}  // namespace
}  // namespace pb_resort_test
