// A SIM phonebook as a persistent memory over the SIM physical memory:
// every write, erase and read that reaches the card answers pending, and
// the tests' SIM server's answer arrives before the event is called again.
#include "fake_sim_server.h"
#include "pb_permem_test_support.h"
#include "pb_sim_cache.h"

namespace pb_permem_test {
namespace {

int SimDial(std::uint8_t out[4]) {
    const std::uint8_t dial[4] = {10, 14, 20, 0};  // alpha identifiers of 14 bytes, numbers of 20 digits
    std::copy(dial, dial + 4, out);
    return 1;
}
int SimOwn(std::uint8_t out[20]) {
    std::fill(out, out + 20, 0);
    return 1;
}
const PbPhysSimInfo kSimInfo = {SimDial, SimDial, SimDial, SimOwn};

const PbFieldTableEntry kSimFields[] = {{PB_FT_NAME, 1, 1, 0}, {PB_FT_NUMBER, 1, 1, 0}, {0, 0, 0, 0}};

class PermemSim : public PermemTest {
protected:
    void SetUp() override {
        PermemTest::SetUp();
        pb_phys_sim_info_set(&kSimInfo);
        fakesim::sender_make(&sender, &sim);
        pb_phys_sim_server_set(&sender);
        pb_sim_cache_clear();
        pb_physmem_sim()->result = {nullptr, PB_STATUS_OK};
        // The SIM answers once the memory has given the task back.
        on_pending = [this] {
            if (sim.held()) {
                ++answered;
                sim.release();
            }
        };
        Configure(10, PB_MEM_SIM, kSimFields, false, pb_physmem_sim());
    }
    void TearDown() override {
        sim.drop_held();
        pb_phys_sim_server_set(nullptr);
        pb_phys_sim_info_set(nullptr);
        pb_sim_cache_clear();
        pb_physmem_sim()->result.record = nullptr;
        PermemTest::TearDown();
    }
    fakesim::Server sim;
    fakesim::Sender sender{};
    int answered = 0;
};

TEST_F(PermemSim, WritesReadsAndErasesWaitForTheCard) {
    EXPECT_EQ(WriteNew(u"Zack", {u"0401"}), (std::pair<std::uint8_t, std::uint8_t>{PB_STATUS_OK, 2}));
    EXPECT_EQ(WriteNew(u"Anna", {u"0402"}), (std::pair<std::uint8_t, std::uint8_t>{PB_STATUS_OK, 2}));
    EXPECT_GE(answered, 2) << "each write waited for its answer";
    EXPECT_EQ(sim.entry(fakesim::kAdn, 0), (fakesim::Entry{u"Zack", u"0401"}));
    EXPECT_EQ(sim.entry(fakesim::kAdn, 1), (fakesim::Entry{u"Anna", u"0402"}));
    EXPECT_EQ(mem.base.used, 2);
    std::vector<std::uint16_t> order;
    for (auto [l, f] : Entries(&names)) order.push_back(l);
    EXPECT_EQ(order, (std::vector<std::uint16_t>{2, 1})) << "the new entry placed by reading the other record";

    // A name search reads from the card.
    pb_sim_cache_clear();
    answered = 0;
    Record* key = NewRecord(u"Za");
    PbIterator* c = pb_iterator_new(&mem.base, PB_ORDER_NAME);
    Ev(c, PB_ITER_SET_MODE, PB_WALK_SEARCH_FORWARD);
    c->location = 0xFFFF;
    std::uint8_t s[3] = {};
    Run(PB_MEM_READ_RECORD, ooc_ptr(c), ooc_ptr(key), ooc_ptr(s));
    EXPECT_EQ(s[1], PB_STATUS_OK);
    EXPECT_EQ(key->location, 1);
    EXPECT_GE(answered, 1);
    pb_iterator_delete(c);
    pb_record_delete(key);

    EXPECT_EQ(Erase(1), PB_STATUS_OK);
    EXPECT_EQ(mem.base.used, 1);
    EXPECT_FALSE(sim.entry(fakesim::kAdn, 0).has_value() && !sim.entry(fakesim::kAdn, 0)->name.empty());
    order.clear();
    for (auto [l, f] : Entries(&names)) order.push_back(l);
    EXPECT_EQ(order, (std::vector<std::uint16_t>{2}));
}

TEST_F(PermemSim, AFailedCardWriteChangesNothing) {
    sim.fail(fakesim::kAdn, 0, fakesim::kStatuses[1].sim);
    const auto got = WriteNew(u"Anna", {u"0402"});
    EXPECT_EQ(got.first, fakesim::kStatuses[1].phonebook);
    EXPECT_EQ(got.second, 0);
    EXPECT_EQ(mem.base.used, 0);
    EXPECT_EQ(Ev(&names, PB_OL_COUNT), 0u);
    EXPECT_EQ(Ev(&elm, PB_ELM_IS_FREE, 1), 1u);
}

// The fixed dialling numbers searched by number: every location from 1 up
// is read (a free one just fails), each record compared with the key by the
// fixed-dialling compare manager; nothing found is "no more", even when the
// last location is free.
TEST_F(PermemSim, FixedDiallingSearchByNumberReadsFromLocationOne) {
    Configure(6, PB_MEM_FDN, kSimFields, false, pb_physmem_sim());
    cmp.cls = &FDNCompareMgr_Class;
    sim.size(fakesim::kFdn, 6);
    sim.set(fakesim::kFdn, 0, u"Office", u"0409");
    sim.set(fakesim::kFdn, 2, u"Home", u"0401");
    sim.set(fakesim::kFdn, 4, u"Home too", u"0401");
    for (std::uint16_t l : {1, 3, 5}) {
        Ev(&elm, PB_ELM_SET_USED, l);
        ++mem.base.used;
    }
    struct Case {
        std::u16string number;
        std::uint8_t status;
        std::uint16_t location;
        std::vector<std::uint16_t> reads;  // locations asked of the card
    };
    const Case cases[] = {
        {u"0401", PB_STATUS_OK, 3, {1, 2, 3}},  // the record delivered comes from the cache
        {u"0555", PB_STATUS_NO_MORE, 0, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number.begin(), c.number.end()));
        pb_sim_cache_clear();
        sim.requests_clear();
        Record* key = pb_record_new(15, PB_MEM_FDN);
        Ev(key, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NUMBER, 0, c.number)), 0, 0);
        PbIterator* it = pb_iterator_new(&mem.base, PB_ORDER_NUMBER);
        Ev(it, PB_ITER_SET_MODE, PB_WALK_ONE);
        it->location = 0xFFFF;
        std::uint8_t s[3] = {};
        Run(PB_MEM_READ_RECORD, ooc_ptr(it), ooc_ptr(key), ooc_ptr(s));
        EXPECT_EQ(s[1], c.status);
        if (c.status == PB_STATUS_OK) {
            EXPECT_EQ(key->location, c.location);
            auto* name = ooc_as<Field>(Ev(key, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(S(pb_field_text(name)), u"Home");
        }
        std::vector<std::uint16_t> reads;
        for (const auto& r : sim.requests())
            if (r.size() >= 6 && r[1] == fakesim::kReadRequest)
                reads.push_back(static_cast<std::uint16_t>((r[4] << 8 | r[5]) + 1));
        EXPECT_EQ(reads, c.reads);
        pb_iterator_delete(it);
        pb_record_delete(key);
    }
}

}  // namespace
}  // namespace pb_permem_test
