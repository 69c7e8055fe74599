// The SIM data cache: validity, change marks and the write-back requests,
// the PLMN rules and lists, and the traces of its accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mon_trace_capture.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_drv.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_trace.h"

namespace sim_cache_test {

namespace {

// The first four bytes of each block the cache sent, oldest first: the message id in bytes 0 and
// 1, then its two parameter bytes. SetUp empties it, so its size counts the sends of one test.
std::vector<std::vector<std::uint8_t>> g_sent;
std::vector<std::pair<std::uint16_t, std::uintptr_t>> g_events;

// Stands in for the way to the upper layer and so has to free the block after copying from it. It
// reads four bytes whatever the message, so no block given to it may be shorter.
void Send(void* block) {
    const auto* b = static_cast<const std::uint8_t*>(block);
    g_sent.emplace_back(b, b + 4);
    os_block_dealloc(block);
}

// Copied out with memcpy because a byte vector promises no alignment for a 16-bit read; the id is
// in the machine's own byte order.
std::uint16_t Id(const std::vector<std::uint8_t>& m) {
    std::uint16_t id;
    std::memcpy(&id, m.data(), 2);
    return id;
}

// IMSI 262 01 9876543210: digits 2 6 2 0 1 9 ...
const std::uint8_t kImsi[9] = {8, 0x29, 0x26, 0x10, 0x89, 0x67, 0x45, 0x23, 0x01};

// The cache is one global object, so each test begins by putting it into a known state. Most tests
// place data with sim_cache_fill, whose arguments are the destination, the source and its length,
// then the bits to add to the two validity words; a fill sets no change mark and sends nothing.
class SimDataCache : public ::testing::Test {
protected:
    void SetUp() override {
        SimCacheHooks hooks;
        hooks.upl_send = Send;
        hooks.event_post = [](std::uint16_t e, std::uintptr_t a) { g_events.emplace_back(e, a); };
        sim_cache_hooks_set(hooks);
        sim_cache_reset();
        // A request still outstanding from an earlier test would keep the first write-back of this
        // one from being sent.
        sim_cache_writeback_done();
        // The card profile test switches this on; here it goes off for the tests that follow.
        sim_cache_control()->info_num_feature = 0;
        // Emptied last, so that nothing the steps above send or post is counted.
        g_sent.clear();
        g_events.clear();
    }
    // Runs also after a failed ASSERT has left a test early, so a trace capture cannot stay open
    // into the next test.
    void TearDown() override {
        sim_cache_hooks_set(SimCacheHooks{});
        mon_capture_end();
    }
    // The live storage, not a copy: tests use it to place data and to look at bytes behind the
    // getters.
    SimCacheItems& items() { return sim_cache_record()->items; }
    // Every item of the network data set held.
    void HoldNetworkSet() {
        // Only the IMSI gets bytes here. The other items are merely marked valid and keep what
        // they had, which is enough because a write-back request asks for the validity bits, not
        // for the contents. The second fill copies nothing and adds the FPLMN bit.
        sim_cache_fill(items().imsi, kImsi, 9, SIM_VA_SST | SIM_VA_IMSI | SIM_VA_LOCI | SIM_VA_KC | SIM_VA_ACC, 0);
        sim_cache_fill(items().fplmn, nullptr, 0, SIM_VA_FPLMN, 0);
    }
};

TEST_F(SimDataCache, GettersFailWithTheBufferUntouchedUntilTheItemIsHeld) {
    std::uint8_t out[64];
    std::memset(out, 0x5A, sizeof out);
    EXPECT_EQ(sim_cache_sst_get(out), 0);
    EXPECT_EQ(sim_cache_kc_get(out), 0);
    EXPECT_EQ(sim_cache_lai_get(out), 0);
    EXPECT_EQ(sim_cache_spn_get(out), 0);
    // The four getters share one buffer, so a write to its start by one of them would show here.
    EXPECT_EQ(out[0], 0x5A);
    // The IMSI getter fills 0xFF instead.
    EXPECT_EQ(sim_cache_imsi_get(out), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 9), std::vector<std::uint8_t>(9, 0xFF));
    sim_cache_fill(items().imsi, kImsi, 9, SIM_VA_IMSI, 0);
    EXPECT_EQ(sim_cache_imsi_get(out), 1);
    EXPECT_EQ(0, std::memcmp(out, kImsi, 9));
}

TEST_F(SimDataCache, TmsiOfAllOnesIsNotHeld) {
    const std::uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF}, tmsi[4] = {1, 2, 3, 4};
    sim_cache_fill(items().tmsi, ones, 4, SIM_VA_LOCI, 0);
    std::uint8_t out[4] = {};
    EXPECT_EQ(sim_cache_tmsi_get(out), 0);
    // No validity bits are passed: the LOCI bit of the first fill still stands, so the getter's
    // answer now turns on the four bytes alone.
    sim_cache_fill(items().tmsi, tmsi, 4, 0, 0);
    EXPECT_EQ(sim_cache_tmsi_get(out), 1);
    EXPECT_EQ(0, std::memcmp(out, tmsi, 4));
}

TEST_F(SimDataCache, SameTmsiChangesNoMarkAndSendsNothing) {
    // Without the whole set no request would go out in any case, and the empty g_sent below would
    // prove nothing about the equal TMSI.
    HoldNetworkSet();
    const std::uint8_t tmsi[4] = {1, 2, 3, 4};
    // Puts the value in place without a mark, so the setter that follows compares 1 2 3 4 with the
    // same four bytes.
    sim_cache_fill(items().tmsi, tmsi, 4, 0, 0);
    sim_cache_tmsi_set(tmsi);
    std::uint32_t a = 0, b = 0;
    sim_cache_changes_get(&a, &b, nullptr);
    EXPECT_EQ(a, 0u);
    EXPECT_TRUE(g_sent.empty());
    const std::uint8_t other[4] = {1, 2, 3, 5};
    sim_cache_tmsi_set(other);
    sim_cache_changes_get(&a, &b, nullptr);
    // Compared as a whole word, so a mark on another item of the first word would fail too.
    EXPECT_EQ(a, SIM_CA_TMSI);
    EXPECT_EQ(g_sent.size(), 1u);
}

TEST_F(SimDataCache, OneWriteBackRequestUntilTheUpperLayerClearsTheFlag) {
    const std::uint8_t lai1[5] = {0x62, 0xF2, 0x10, 0x12, 0x34}, lai2[5] = {0x62, 0xF2, 0x10, 0x12, 0x35};
    // Without the whole network set nothing is sent.
    sim_cache_lai_set(lai1);
    // The request that was not sent must not raise the flag either, or the set of lai2 below would
    // stay silent.
    EXPECT_TRUE(g_sent.empty());
    HoldNetworkSet();
    sim_cache_lai_set(lai2);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(Id(g_sent[0]), 0x119C);
    // Byte 2 tells the two origins apart: 0 for a request made by a setter, 1 for one made through
    // sim_cache_writeback_request.
    EXPECT_EQ(g_sent[0][2], 0);
    sim_cache_lai_set(lai1);
    // lai1 does differ from lai2, but the request for lai2 is still outstanding, so the count
    // stays at 1.
    EXPECT_EQ(g_sent.size(), 1u);
    // The same area with MNC digit 3 as 0 instead of F is no change.
    const std::uint8_t lai1_zero[5] = {0x62, 0x02, 0x10, 0x12, 0x34};
    // The flag is lowered first, so that the silence after lai1_zero can only come from the two
    // areas being equal: 0xF2 and 0x02 in byte 1 differ only in the digit F or 0.
    sim_cache_writeback_done();
    sim_cache_lai_set(lai1_zero);
    EXPECT_EQ(g_sent.size(), 1u);
    sim_cache_lai_set(lai2);
    ASSERT_EQ(g_sent.size(), 2u);
    // The CommonGSM path: byte 2 = 1, and 1 only when it sent.
    sim_cache_writeback_done();
    // The refused call leaves the flag down, since the next call still sends and returns 1; the
    // third finds the flag raised by the second and returns 0.
    EXPECT_EQ(sim_cache_writeback_request(2), 0);
    EXPECT_EQ(sim_cache_writeback_request(3), 1);
    EXPECT_EQ(sim_cache_writeback_request(3), 0);
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(g_sent[2][2], 1);
}

// Each setter runs alone against cleared marks, so a row shows exactly which mark it sets and
// whether it asks for a write-back. Some changes, such as the key sequence numbers, are marked but
// wait for another setter to send.
TEST_F(SimDataCache, SettersReasonsAndMarks) {
    HoldNetworkSet();
    // The expected result of one setter: the full value of both change words, whether the separate
    // TMSI time mark is set, and whether one request goes out.
    struct Case {
        const char* name;
        void (*set)();
        std::uint32_t a, b;
        bool tmsi_time;
        bool sends;
    };
    // The rows share one cache, and the checks after the loop read what the bcch and cksn rows
    // stored.
    const Case cases[] = {
        {"lus", [] { sim_cache_lus_set(1); }, SIM_CA_LUS, 0, false, true},
        {"tmsi time", [] { sim_cache_tmsi_time_set(7); }, 0, 0, true, false},
        {"cksn", [] { sim_cache_cksn_set(0x0B); }, 0, SIM_CB_CKSN, false, false},
        {"bcch", [] { static const std::uint8_t v[16] = {1}; sim_cache_bcch_set(v); }, 0, SIM_CB_BCCH, false, false},
        {"vmwf", [] { static const std::uint8_t v[4] = {1}; sim_cache_vmwf_set(v); }, 0, SIM_CB_VMWF, false, true},
        {"cbmi", [] { static const std::uint8_t v[30] = {1}; sim_cache_cbmi_set(v); }, 0, SIM_CB_CBMI, false, true},
        {"rai", [] { static const std::uint8_t v[6] = {1}; sim_cache_rai_set(v); }, 0, SIM_CB_RAI, false, true},
        {"gprs cksn", [] { sim_cache_gprs_cksn_set(3); }, 0, SIM_CB_GPRS_CKSN, false, false},
    };
    for (const Case& c : cases) {
        // Marks, flag and sent list all have to go back between rows: the request of the lus row
        // would otherwise silence vmwf, and its mark would show up in the next row's word.
        sim_cache_changes_clear(~0u, ~0u, true);
        sim_cache_writeback_done();
        g_sent.clear();
        c.set();
        std::uint32_t a = 0, b = 0;
        std::uint8_t t = 0;
        sim_cache_changes_get(&a, &b, &t);
        EXPECT_EQ(a, c.a) << c.name;
        EXPECT_EQ(b, c.b) << c.name;
        EXPECT_EQ(t != 0, c.tmsi_time) << c.name;
        EXPECT_EQ(g_sent.size(), c.sends ? 1u : 0u) << c.name;
    }
    // The BCCH setter holds the item; the sequence getter reduces to 3 bits.
    std::uint8_t bcch[16];
    EXPECT_EQ(sim_cache_bcch_get(bcch), 1);
    std::uint8_t cksn = 0;
    EXPECT_EQ(sim_cache_cksn_get(&cksn), 1);
    // The row stored 0x0B, binary 1011; its low three bits are 011, so 3 is read. After the getter
    // has run the stored byte is 3 as well.
    EXPECT_EQ(cksn, 3);
    EXPECT_EQ(items().cksn, 3);
}

// The codes are packed digits, low half first: 62 F2 10 is MCC 262, MNC 01, with the high half of
// byte 1 holding MNC digit 3. F there means a two-digit MNC and counts as equal to 0, but to no
// other digit.
TEST_F(SimDataCache, PlmnComparison) {
    struct Case {
        std::uint8_t a[3], b[3];
        int equal;
    };
    const Case cases[] = {
        {{0x62, 0xF2, 0x10}, {0x62, 0xF2, 0x10}, 1},  // identical
        {{0x62, 0xF2, 0x10}, {0x62, 0x02, 0x10}, 1},  // MNC digit 3 F versus 0
        {{0x62, 0xF2, 0x10}, {0x62, 0x12, 0x10}, 0},  // F versus 1
        {{0x62, 0x02, 0x10}, {0x62, 0x12, 0x10}, 0},  // 0 versus 1
        {{0x62, 0xF2, 0x10}, {0x62, 0xF3, 0x10}, 0},  // MCC digit 3
        {{0x62, 0xF2, 0x10}, {0x63, 0xF2, 0x10}, 0},
        {{0x62, 0xF2, 0x10}, {0x62, 0xF2, 0x11}, 0},
    };
    for (const Case& c : cases) {
        // Asked both ways round, because the F and 0 rule must hold whichever side carries the F.
        EXPECT_EQ(sim_plmn_equal(c.a, c.b), c.equal) << int(c.b[1]);
        EXPECT_EQ(sim_plmn_equal(c.b, c.a), c.equal) << int(c.b[1]);
    }
}

TEST_F(SimDataCache, HomePlmnFromTheImsi) {
    std::uint8_t plmn[3] = {};
    // Both ways of deriving the home PLMN need the IMSI to be held and return 0 before that.
    EXPECT_EQ(sim_cache_hplmn(plmn), 0);
    EXPECT_EQ(sim_imsi_home_plmn_get(plmn), 0);
    // 262 01 9...: digit 6 is 9.
    sim_cache_fill(items().imsi, kImsi, 9, SIM_VA_IMSI, 0);
    // The IMSI digits sit one half byte off from the PLMN's. The high half of byte 1 and the bytes
    // 26 10 89 give 2, 6 2, 0 1, 9 8; the first six digits, 262 019, are repacked as 62 92 10.
    ASSERT_EQ(sim_cache_hplmn(plmn), 1);
    EXPECT_EQ(plmn[0], 0x62);
    EXPECT_EQ(plmn[1], 0x92);
    EXPECT_EQ(plmn[2], 0x10);
    // 262 01 0...: digit 6 is 0, a two-digit MNC; the variant keeps the 0.
    const std::uint8_t imsi0[9] = {8, 0x29, 0x26, 0x10, 0x00, 0x67, 0x45, 0x23, 0x01};
    sim_cache_fill(items().imsi, imsi0, 9, 0, 0);
    // The two results for this IMSI, 62 F2 10 and 62 02 10, differ as bytes but are the same
    // network to sim_plmn_equal. Code that compares with memcmp must not mix the two getters.
    ASSERT_EQ(sim_cache_hplmn(plmn), 1);
    EXPECT_EQ(plmn[1], 0xF2);
    ASSERT_EQ(sim_imsi_home_plmn_get(plmn), 1);
    EXPECT_EQ(plmn[1], 0x02);
}

TEST_F(SimDataCache, ForbiddenPlmnsDropTheOldestAndMoveARepeatedOne) {
    std::uint8_t empty[12];
    std::memset(empty, 0xFF, sizeof empty);
    sim_cache_fill(items().fplmn, empty, 12, SIM_VA_FPLMN, 0);
    const std::uint8_t p[5][3] = {{0x11, 0xF1, 0x01}, {0x22, 0xF2, 0x02}, {0x33, 0xF3, 0x03}, {0x44, 0xF4, 0x04},
                                  {0x55, 0xF5, 0x05}};
    // Four codes of three bytes fill the 12-byte list exactly, so the next new one has to push out
    // p[0], the first added.
    for (int i = 0; i < 4; ++i) sim_cache_fplmn_add(p[i]);
    // The lookup answers 5 for a listed code and 6 for one that is not, so 0 or 1 must not be
    // expected from it.
    EXPECT_EQ(sim_cache_fplmn_lookup(p[0]), 5);
    sim_cache_fplmn_add(p[4]);
    EXPECT_EQ(sim_cache_fplmn_lookup(p[0]), 6);
    std::uint8_t list[12];
    ASSERT_EQ(sim_cache_fplmn_get(list), 1);
    EXPECT_EQ(0, std::memcmp(list, p[1], 3));
    // With p[0] gone the others moved down by three bytes: p[1] starts the list and the new p[4]
    // lies at offset 9, the last place.
    EXPECT_EQ(0, std::memcmp(list + 9, p[4], 3));
    // A listed code moves to the end; nothing is dropped.
    sim_cache_fplmn_add(p[2]);
    ASSERT_EQ(sim_cache_fplmn_get(list), 1);
    const std::uint8_t expected[12] = {0x22, 0xF2, 0x02, 0x44, 0xF4, 0x04, 0x55, 0xF5, 0x05, 0x33, 0xF3, 0x03};
    EXPECT_EQ(0, std::memcmp(list, expected, 12));
    // Removal closes the gap.
    sim_cache_fplmn_remove(p[3]);
    ASSERT_EQ(sim_cache_fplmn_get(list), 1);
    const std::uint8_t after[12] = {0x22, 0xF2, 0x02, 0x55, 0xF5, 0x05, 0x33, 0xF3, 0x03, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(list, after, 12));
    // The home PLMN is never reported forbidden.
    const std::uint8_t imsi[9] = {8, 0x29, 0x22, 0x02, 0x00, 0, 0, 0, 0};  // 222 20 0 -> 22 F2 02
    sim_cache_fill(items().imsi, imsi, 9, SIM_VA_IMSI, 0);
    // p[1] is still the first entry of the list, as the comparison above shows, so the 6 comes
    // from the home PLMN rule and not from a missing entry.
    EXPECT_EQ(sim_cache_fplmn_lookup(p[1]), 6);
}

TEST_F(SimDataCache, PlmnSelectorWalkListAndRemoval) {
    std::uint8_t codes[12] = {0x11, 0xF1, 0x01, 0x22, 0xF2, 0x02, 0x33, 0xF3, 0x03, 0xFF, 0xFF, 0xFF};
    sim_cache_fill(items().plmn_sel, codes, 12, SIM_VA_PLMNSEL, 0);
    // The size counts codes, not bytes: 12 bytes at three per code make 4.
    sim_cache_control()->file_sizes[SIM_FS_PLMNSEL] = 4;
    std::uint8_t p[3];
    std::vector<int> walk;
    // The cache remembers the place between the calls, so next must follow a first. The walk ends
    // at the FF FF FF entry, after three codes, although the size says four.
    for (int ok = sim_cache_plmnsel_first(p); ok; ok = sim_cache_plmnsel_next(p)) walk.push_back(p[0]);
    EXPECT_EQ(walk, (std::vector<int>{0x11, 0x22, 0x33}));
    // 3 stands for a listed code and 4, further down, for one that is not.
    EXPECT_EQ(sim_cache_plmnsel_member(codes + 3), 3);
    // Needed for the request counted at the end: a removal without the network set held would be
    // marked but not sent.
    HoldNetworkSet();
    sim_cache_plmnsel_remove(codes + 0);
    std::uint8_t list[252];
    sim_cache_plmnsel_list(list);
    const std::uint8_t expected[12] = {0x22, 0xF2, 0x02, 0x33, 0xF3, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(list, expected, 12));
    // The list getter fills all 252 bytes, 84 codes, so the caller's buffer must have that size
    // even when the file holds only four.
    EXPECT_EQ(list[251], 0xFF);
    EXPECT_EQ(sim_cache_plmnsel_member(codes), 4);
    std::uint32_t b = 0;
    sim_cache_changes_get(nullptr, &b, nullptr);
    EXPECT_EQ(b & SIM_CB_PLMNSEL, SIM_CB_PLMNSEL);
    EXPECT_EQ(g_sent.size(), 1u);
}

// The CHV1 state byte outlives the reset, but its validity bit does not: both validity words end
// at 0.
TEST_F(SimDataCache, ResetKeepsTheChv1StateAndClearsTheRest) {
    const std::uint8_t chv1 = 0x85;
    sim_cache_fill(&items().chv1_state, &chv1, 1, SIM_VA_CHV1, 0);
    // Bits in both words, so that clearing only one of them would be noticed.
    sim_cache_fill(items().imsi, kImsi, 9, SIM_VA_IMSI | SIM_VA_SST, SIM_VB_ECC);
    sim_cache_control()->file_sizes[5] = 9;
    sim_cache_control()->range_held[1] = 1;
    sim_cache_tmsi_time_set(3);
    sim_cache_reset();
    const SimCacheControl& c = *sim_cache_control();
    EXPECT_EQ(c.valid_a, 0u);
    EXPECT_EQ(c.valid_b, 0u);
    EXPECT_EQ(c.change_a | c.change_b, 0u);
    EXPECT_EQ(c.tmsi_time_changed, 0);
    EXPECT_EQ(c.range_held[1], 0);
    for (std::uint8_t v : c.file_sizes) EXPECT_EQ(v, 0);
    EXPECT_EQ(items().chv1_state, chv1);
    // The reset is not one plain fill. The IMSI, range data and record table become 0xFF, while
    // sizes and range heads become 0; in a cell table the byte checked in entry 0 is 0 and the one
    // in entry 1 is 0xFF.
    EXPECT_EQ(items().imsi[0], 0xFF);
    EXPECT_EQ(items().adn_size.count, 0);
    EXPECT_EQ(items().sdn_size.count, 0);
    EXPECT_EQ(items().pcn_info[7], 0);
    EXPECT_EQ(items().home_zone[147], 0);
    EXPECT_EQ(items().cells[3][0][3], 0);
    EXPECT_EQ(items().cells[3][1][0], 0xFF);
    EXPECT_EQ(items().range_head[3], 0);
    EXPECT_EQ(items().range[0][0], 0xFF);
    EXPECT_EQ(sim_cache_record()->records[0], 0xFF);
}

TEST_F(SimDataCache, ConditionsOfTheCardProfileItems) {
    std::uint8_t out[40];
    const std::uint8_t csp0[40] = {0xA0}, csp1[40] = {0xA1};
    sim_cache_fill(items().csp[0], csp0, 40, SIM_VA_CSP0, 0);
    // Without the information-number feature every kind fails.
    EXPECT_EQ(sim_cache_csp_get(0, out), 0);
    sim_cache_control()->info_num_feature = 1;
    ASSERT_EQ(sim_cache_csp_get(1, out), 1);  // falls back to kind 0
    EXPECT_EQ(out[0], 0xA0);
    sim_cache_fill(items().csp[1], csp1, 40, SIM_VA_CSP1, 0);
    ASSERT_EQ(sim_cache_csp_get(1, out), 1);
    EXPECT_EQ(out[0], 0xA1);
    // Only kind 1 falls back: kind 2 fails here although kinds 0 and 1 are both held.
    EXPECT_EQ(sim_cache_csp_get(2, out), 0);
    // The provider name needs service 17 and a first name byte.
    std::uint8_t sst[12] = {};
    // The service table has two bits per service, four services to a byte. Service 17 is number 16
    // from zero, so it takes bits 0 and 1 of byte 4.
    sst[4] = 0x03;  // service 17
    std::uint8_t spn[18];
    std::memset(spn, 0xFF, sizeof spn);
    spn[0] = 0;
    sim_cache_fill(items().sst, sst, 12, SIM_VA_SST, 0);
    // No validity bit is given for the name; the getter decides by the service table and the first
    // name byte, spn[1], where 0xFF means no name.
    sim_cache_fill(items().spn, spn, 18, 0, 0);
    EXPECT_EQ(sim_cache_spn_get(out), 0);
    spn[1] = 'A';
    sim_cache_fill(items().spn, spn, 18, 0, 0);
    EXPECT_EQ(sim_cache_spn_get(out), 1);
    // The ADN size record: service 2, a record count, nothing pending.
    SimDialSize size{};
    const SimDialSize held{10, 12, 21};
    sim_cache_fill(&items().adn_size, &held, sizeof held, 0, 0);
    // Byte 0 of the service table is still 0, so service 2 is off and the size is refused.
    EXPECT_EQ(sim_cache_adn_size_get(&size), 0);
    sst[0] = 0x0C;  // service 2
    sim_cache_fill(items().sst, sst, 12, 0, 0);
    // Service and size are both in place now, so this refusal is due to the pending flag alone.
    sim_cache_control()->dial_pending = 1;
    EXPECT_EQ(sim_cache_adn_size_get(&size), 0);
    sim_cache_control()->dial_pending = 0;
    ASSERT_EQ(sim_cache_adn_size_get(&size), 1);
    EXPECT_EQ(size.max_number_len, 21);
}

TEST_F(SimDataCache, RangeTestEmergencyCodesAndIdentity) {
    std::uint8_t id[9];
    EXPECT_EQ(sim_cache_reg_identity(id), 0);
    sim_cache_fill(items().imsi, kImsi, 9, SIM_VA_IMSI, 0);
    ASSERT_EQ(sim_cache_reg_identity(id), 1);
    EXPECT_EQ(0, std::memcmp(id, kImsi, 9));
    const std::uint8_t tmsi[4] = {9, 8, 7, 6};
    sim_cache_fill(items().tmsi, tmsi, 4, SIM_VA_LOCI, 0);
    ASSERT_EQ(sim_cache_reg_identity(id), 1);
    // The TMSI wins over the IMSI, which is still held: length 5, the type byte 0xF4, the four
    // TMSI bytes, and the rest of the nine filled with 0xFF.
    const std::uint8_t by_tmsi[9] = {5, 0xF4, 9, 8, 7, 6, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(id, by_tmsi, 9));

    const std::uint8_t home[3] = {0x62, 0x92, 0x10}, other[3] = {0x62, 0xF3, 0x10};
    // 2 means that no range is held for this index; once one is, the answers are 1 inside and 0
    // outside.
    EXPECT_EQ(sim_cache_hplmn_range_test(0, home, 5), 2);
    // Two ranges: 100..200 and 0x1000..0x1000; a count of 200 is cut to 7.
    std::uint8_t range[29] = {2, 0, 200, 0, 100, 0x10, 0x00, 0x10, 0x00};
    // One count byte and seven pairs of bounds, each bound two bytes with the high byte first,
    // make the 29. The first pair is stored as 200, then 100, and still takes in both of its ends.
    sim_cache_fill(items().range[0], range, 29, 0, 0);
    sim_cache_control()->range_held[0] = 1;
    struct Case {
        const std::uint8_t* plmn;
        std::uint16_t value;
        std::uint8_t result;
    };
    const Case cases[] = {{home, 100, 1}, {home, 200, 1}, {home, 99, 0}, {home, 201, 0},
                          {home, 0x1000, 1}, {home, 0x1001, 0}, {other, 150, 0}};
    // The row with the other PLMN uses 150, a value inside the first range, so its 0 comes from
    // the network not being the home one.
    for (const Case& c : cases) EXPECT_EQ(sim_cache_hplmn_range_test(0, c.plmn, c.value), c.result) << c.value;
    // 200 pairs would need 801 bytes, far past this item, so the loop over the ranges must go by
    // the cut count.
    range[0] = 200;
    sim_cache_fill(items().range[0], range, 29, 0, 0);
    EXPECT_EQ(sim_cache_hplmn_range_test(0, home, 150), 1);

    char codes[SIM_ECC_MAX][8] = {"112", "911"};
    sim_cache_fill(items().ecc_text, codes, sizeof codes, 0, SIM_VB_ECC);
    // The number of codes is taken from here, not found by looking for empty slots; each code has
    // a slot of eight bytes, ended by zeros.
    sim_cache_control()->file_sizes[SIM_FS_ECC] = 2;
    EXPECT_EQ(sim_cache_ecc_count(), 2);
    EXPECT_EQ(sim_cache_ecc_find("911"), 1);
    EXPECT_EQ(sim_cache_ecc_find("999"), 0);
    char list[40];
    sim_cache_ecc_list(list);
    EXPECT_STREQ(list + 8, "911");
    EXPECT_STREQ(list + 16, "");
}

TEST_F(SimDataCache, HomeZoneCellsAndTheCipheringIndicator) {
    const std::uint8_t cell[4] = {1, 2, 3, 4};
    std::uint8_t out[4];
    EXPECT_EQ(sim_cache_cell_get(2, 1, out), 0);
    struct Case {
        std::uint8_t type, index;
        bool taken;
    };
    const Case cases[] = {{2, 21, true}, {2, 22, false}, {2, 0, false}, {5, 1, false}, {1, 1, true}};
    for (const Case& c : cases) {
        // The two accepted rows both send with no flag lowered between them and without the
        // network set, so these messages do not go through the write-back gate.
        g_sent.clear();
        sim_cache_cell_set(c.type, c.index, cell);
        ASSERT_EQ(g_sent.size(), c.taken ? 1u : 0u) << int(c.type) << " " << int(c.index);
        if (c.taken) {
            EXPECT_EQ(Id(g_sent[0]), 0x121E);
            EXPECT_EQ(g_sent[0][2], c.type);
            EXPECT_EQ(g_sent[0][3], c.index);
        }
    }
    // Marks the cells of type 2 valid without touching their bytes: each type has its own bit,
    // type 1 at SIM_VB_CELLS and type 2 one place higher. The bytes read next are those the setter
    // stored for index 21.
    sim_cache_fill(items().cells, nullptr, 0, 0, SIM_VB_CELLS << 1);
    ASSERT_EQ(sim_cache_cell_get(2, 21, out), 1);
    EXPECT_EQ(0, std::memcmp(out, cell, 4));

    // 0 without administrative data or on a phase 1 card, else 1 or 2 by
    // the ciphering indicator bit.
    sim_cache_cipher_indicator();
    const std::uint8_t phase2[4] = {2, 0, 0, 0}, admin_on[4] = {0, 0, 1, 0}, admin_off[4] = {0, 0, 0, 0};
    sim_cache_fill(items().phase, phase2, 4, 0, SIM_VB_ADMIN);
    sim_cache_fill(items().admin, admin_on, 4, 0, 0);
    sim_cache_cipher_indicator();
    sim_cache_fill(items().admin, admin_off, 4, 0, 0);
    sim_cache_cipher_indicator();
    // One event per call: 0 before the administrative data is held, 1 with the lowest bit of its
    // byte 2 set, 2 with it clear.
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0], (std::pair<std::uint16_t, std::uintptr_t>{0x14E8, 0}));
    EXPECT_EQ(g_events[1].second, 1u);
    EXPECT_EQ(g_events[2].second, 2u);
}

TEST_F(SimDataCache, TracesCarryTheirFixedLengthsAndNoKey) {
    mon_capture_begin();
    mon_capture_component(0x27, true, true);
    const std::uint8_t kc[8] = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
    sim_cache_fill(items().kc, kc, 8, SIM_VA_KC, 0);
    sim_cache_fill(items().gprs_kc, kc, 8, 0, SIM_VB_GPRS_KC);
    sim_cache_fill(items().imsi, kImsi, 9, SIM_VA_IMSI, 0);
    std::uint8_t out[16];
    sim_cache_kc_get(out);
    sim_cache_gprs_kc_get(out);
    sim_cache_imsi_get(out);
    std::uint32_t acm = 0;
    sim_cache_acm_get(0, &acm);
    const std::vector<MonCaptured> got = mon_capture_take();
    // The fills above ran with the capture open and left no trace, so the four entries are the
    // four getters in the order of their calls. An id carries the component 0x27 above its low 16
    // bits.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].id, 0x270007u);
    EXPECT_TRUE(got[0].data.empty());
    EXPECT_EQ(got[1].id, 0x27007Du);
    EXPECT_TRUE(got[1].data.empty());
    EXPECT_EQ(got[2].id, 0x270070u);
    EXPECT_EQ(got[2].data, std::vector<std::uint8_t>(kImsi, kImsi + 9));
    EXPECT_EQ(got[3].id, 0x270068u);
    // The trace has its four bytes even though nothing was ever filled in for this item.
    EXPECT_EQ(got[3].data.size(), 4u);
}

// The card status record and the answer to reset are the link layer's: the
// cache reads them as the link layer last built them, and its reset does
// not touch them.
TEST_F(SimDataCache, CardStatusAndAnswerToResetAreTheLinkLayers) {
    const std::uint8_t atr[] = {0x3B, 0x92, 0x95, 0x40, 0x10, 0xAA, 0xBB};
    sim_l2_speed_level_set(3);
    sim_l2_received_set(atr, sizeof atr);
    ASSERT_EQ(sim_l2_atr_parse(), 1);
    // A STATUS answer with CHV1 2 and UNBLOCK CHV1 9 attempts left, clock
    // stop allowed at the high level (d14 0x04).
    std::uint8_t command[SIM_L2_RECORD_SIZE] = {};
    // The length covers the five header bytes from command[5] to command[9], the last of which
    // asks for 20 bytes of data.
    const std::uint16_t length = 5;
    std::memcpy(command + 2, &length, 2);
    command[4] = SIM_L2_COMMAND;
    command[5] = SIM_CLA_GSM;
    command[6] = SIM_INS_STATUS;
    command[9] = 20;
    // A two-byte length, low byte first, then 23 bytes: the procedure byte, 20 data bytes and the
    // two status bytes.
    std::uint8_t received[2 + 23] = {23, 0, SIM_INS_STATUS};
    std::uint8_t* d = received + 3;  // d1 is d[0]
    d[4] = 0x7F;
    d[5] = 0x20;
    d[12] = 8;
    d[13] = 0x04;
    // The low half of these bytes is the count of attempts left: 0x82 gives 2 and 0x89 gives 9.
    d[18] = 0x82;
    d[19] = 0x89;
    received[2 + 21] = 0x90;
    received[2 + 22] = 0x00;
    sim_l2_command_set(command);
    // The sink is handed the answer block and must free it; it is taken out again below so that
    // later answers go their usual way.
    sim_l2_answer_sink_use([](void* block, bool) { os_block_dealloc(block); });
    EXPECT_EQ(sim_l2_answer(SIM_INS_STATUS, SIM_L2_KIND_PROCEDURE, received), SIM_ANS_STATUS);
    sim_l2_answer_sink_use(nullptr);

    // The first pass ends with the cache's reset, so the second makes the same checks after it.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "after the cache's reset" : "as built");
        sim_card_status link, cache;
        // The pattern keeps a getter that writes nothing from passing the comparison, which runs
        // over the whole structure.
        std::memset(&cache, 0x5A, sizeof cache);
        sim_l2_card_status_get(&link);
        sim_cache_card_status_get(&cache);
        EXPECT_EQ(std::memcmp(&link, &cache, sizeof link), 0);
        EXPECT_EQ(cache.clock_stop, 3);  // high only
        EXPECT_EQ(cache.valid, 0x03);
        EXPECT_EQ(cache.attempts[0], 2);
        EXPECT_EQ(cache.attempts[1], 9);
        std::uint8_t out[SIM_DRV_ATR_MAX] = {};
        ASSERT_EQ(sim_cache_atr_get(out), sizeof atr);
        EXPECT_EQ(std::memcmp(out, atr, sizeof atr), 0);
        // A null buffer asks for the length only.
        EXPECT_EQ(sim_cache_atr_get(nullptr), sizeof atr);
        sim_cache_reset();
    }
}

TEST_F(SimDataCache, RecordTableStaysInsideItsArea) {
    // A record-table length beyond the area is cut to the area.
    sim_cache_control()->file_sizes[SIM_FS_RECORDS_LO] = 0xFF;
    sim_cache_control()->file_sizes[SIM_FS_RECORDS_HI] = 0xFF;
    std::uint16_t count = 0;
    std::uint8_t* table = sim_cache_records_copy(&count);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(count, sizeof(SimCache::records) / 8);
    // The copy is a block of its own that the caller has to free.
    os_block_dealloc(table);
    // Seven bytes do not make one record of eight, so the count is 0 and no block is allocated.
    sim_cache_control()->file_sizes[SIM_FS_RECORDS_LO] = 7;
    sim_cache_control()->file_sizes[SIM_FS_RECORDS_HI] = 0;
    EXPECT_EQ(sim_cache_records_copy(&count), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace

}  // namespace sim_cache_test
