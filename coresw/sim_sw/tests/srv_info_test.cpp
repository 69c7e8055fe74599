// The card read, PLMN, GPRS and common information services and the APDU
// and home zone services behind the SIM server: values from the real data
// cache that each case fills, requests to the upper layer taken by fakes,
// their parked requests answered when the case plays the upper layer's
// internal answer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gsm_lib.h"
#include "kmf_msg.h"
#include "net_sim_names.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_l2.h"
#include "sim_msg.h"
#include "srv_apdu.h"
#include "srv_harness.h"
#include "srv_info.h"
#include "upl_files.h"
#include "upl_service.h"

namespace srv_info_test {

namespace {

using srvt::Bytes;
using S = SimSrvSlot;

// ---- The upper layer's fakes: the blocks sent, kept as bytes ----

std::vector<Bytes> g_sent;
sim_upl_data_record g_apdu_command{};  // the last command record, its bytes copied
Bytes g_apdu_bytes;

void Keep(void* block, std::size_t n) {
    auto* b = static_cast<std::uint8_t*>(block);
    g_sent.emplace_back(b, b + n);
    os_block_dealloc(block);
}
void PathRead(void* block) { Keep(block, sizeof(sim_upl_path_req)); }
void NameRead(void* block) { Keep(block, sizeof(sim_upl_byte_req)); }
void Command(void* block) {
    auto* q = static_cast<sim_upl_apdu_cmd*>(block);
    g_apdu_command = q->command;
    g_apdu_bytes.assign(q->command.data, q->command.data + q->command.length);
    os_block_dealloc(q->command.data);
    Keep(block, 2);
}

SimCacheItems& Items() { return sim_cache_record()->items; }

// A record as the upper layer posts it: a new block with the data.
sim_upl_data_record* Record(const Bytes& data) {
    auto* r = static_cast<sim_upl_data_record*>(os_block_alloc(sizeof(sim_upl_data_record)));
    r->length = static_cast<std::uint16_t>(data.size());
    r->data = nullptr;
    if (!data.empty()) {
        r->data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(data.size())));
        std::memcpy(r->data, data.data(), data.size());
    }
    return r;
}

UplNetworkName* Name(const Bytes& full, const Bytes& short_name) {
    auto* n = static_cast<UplNetworkName*>(os_block_alloc(sizeof(UplNetworkName)));
    std::memset(n, 0, sizeof *n);
    auto copy = [](const Bytes& b) {
        auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size())));
        std::memcpy(p, b.data(), b.size());
        return p;
    };
    n->full_tag = 0x43;
    n->full_length = static_cast<std::uint8_t>(full.size());
    n->full = copy(full);
    if (!short_name.empty()) {
        n->short_tag = 0x45;
        n->short_length = static_cast<std::uint8_t>(short_name.size());
        n->short_name = copy(short_name);
    }
    return n;
}

// The data cache's requests to the upper layer (the cell write 0x121E).
std::vector<std::uint16_t> g_cache_requests;
void CacheUplSend(void* block) {
    std::uint16_t id;
    std::memcpy(&id, block, sizeof id);
    g_cache_requests.push_back(id);
    os_block_dealloc(block);
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SrvInfoTest : public srvt::SrvTest {
protected:
    void SetUp() override {
        SrvTest::SetUp();
        g_sent.clear();
        g_apdu_bytes.clear();
        const SrvInfoUpl info{PathRead, NameRead};
        srv_info_upl_set(&info);
        const SrvApduUpl apdu{Command};
        srv_apdu_upl_set(&apdu);
        srv_info_install();
        srv_apdu_install();
        upl_service_reset();
        g_cache_requests.clear();
        SimCacheHooks hooks{};
        hooks.upl_send = CacheUplSend;
        sim_cache_hooks_set(hooks);
        live = srvt::LiveBlocks();
        Ready();
    }
    void TearDown() override {
        SrvTest::TearDown();
        srv_info_upl_set(nullptr);
        srv_apdu_upl_set(nullptr);
        sim_cache_hooks_set(sim_cache_hooks_default());
        upl_service_reset();
        EXPECT_EQ(srvt::LiveBlocks(), live);
    }
    Bytes Ask(const Bytes& b) {
        replies.clear();
        Request(b);
        EXPECT_LE(replies.size(), 1u);
        return replies.empty() ? Bytes{} : replies.front();
    }
    std::uint16_t Parked(S slot) { return ReqMsgQueue_Count(static_cast<Service*>(sim_srv_service(slot))->queue); }
    std::uint32_t live = 0;
};

// ---- GPRS ----

TEST_F(SrvInfoTest, GprsReadsAndWritesTheHeldValues) {
    // Nothing held: every read says so, with its size.
    const struct {
        std::uint8_t type;
        std::size_t size;
    } reads[] = {{0x56, 13}, {0x57, 5}, {0x58, 8}, {0x59, 7}, {0x5A, 10}, {0x5B, 5}};
    for (const auto& r : reads) {
        const Bytes a = Ask({1, 0xC8, r.type});
        ASSERT_EQ(a.size(), r.size) << std::hex << +r.type;
        EXPECT_EQ(a[1], 0xC9);
        EXPECT_EQ(a[3], 0x24) << std::hex << +r.type;
    }
    // Held: the key with a spare byte, the sequence number in its low 3
    // bits (0x0F answers 7 and leaves 7 held).
    const std::uint8_t kc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    sim_cache_fill(Items().gprs_kc, kc, 8, 0, SIM_VB_GPRS_KC);
    std::uint8_t cksn = 0x0F;
    sim_cache_fill(&Items().gprs_cksn, &cksn, 1, 0, SIM_VB_GPRS_KC);
    EXPECT_EQ(Ask({2, 0xC8, 0x56}), (Bytes{2, 0xC9, 0x56, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EQ(Ask({3, 0xC8, 0x57}), (Bytes{3, 0xC9, 0x57, 0x01, 7}));
    EXPECT_EQ(Items().gprs_cksn, 7);

    // Writes answer 0x01 at once; an equal value marks nothing for the
    // card, another one does.
    const std::uint8_t loci[14] = {0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 1, 2, 3, 4, 5, 6, 1};
    sim_cache_fill(Items().ptmsi, loci, 4, 0, SIM_VB_GPRS_LOCI);
    sim_cache_changes_clear(~0u, ~0u, true);
    EXPECT_EQ(Ask({4, 0xC8, 0x5D, 0xA1, 0xA2, 0xA3, 0xA4}), (Bytes{4, 0xC9, 0x5D, 0x01}));
    EXPECT_EQ(sim_cache_control()->change_b & SIM_CB_PTMSI, 0u);
    EXPECT_EQ(Ask({5, 0xC8, 0x5D, 0xA1, 0xA2, 0xA3, 0xA5}), (Bytes{5, 0xC9, 0x5D, 0x01}));
    EXPECT_NE(sim_cache_control()->change_b & SIM_CB_PTMSI, 0u);
    EXPECT_EQ(Ask({6, 0xC8, 0x58}), (Bytes{6, 0xC9, 0x58, 0x01, 0xA1, 0xA2, 0xA3, 0xA5}));
    // The others land in their fields.
    Ask({7, 0xC8, 0x5E, 0xC1, 0xC2, 0xC3});
    Ask({8, 0xC8, 0x5F, 9, 8, 7, 6, 5, 4});
    Ask({9, 0xC8, 0x60, 2});
    Ask({10, 0xC8, 0x5C, 0x0E});
    EXPECT_EQ(Bytes(Items().ptmsi_sig, Items().ptmsi_sig + 3), (Bytes{0xC1, 0xC2, 0xC3}));
    EXPECT_EQ(Bytes(Items().rai, Items().rai + 6), (Bytes{9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(Items().raus, 2);
    EXPECT_EQ(Items().gprs_cksn, 0x0E);
    // A write one byte short of its value is not read past its end.
    EXPECT_EQ(Ask({11, 0xC8, 0x5F, 1, 2, 3, 4, 5}), (Bytes{11, 0xC9, 0x5F, 0xFA}));
    EXPECT_EQ(Bytes(Items().rai, Items().rai + 6), (Bytes{9, 8, 7, 6, 5, 4}));
}

// ---- SimPlmn ----

TEST_F(SrvInfoTest, PlmnListAndNameRecords) {
    EXPECT_EQ(Ask({1, 0x33, 0x13}), (Bytes{1, 0x34, 0x13, 0x24, 0, 0, 0, 0}));
    UplServiceState* st = upl_service_state();
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned j = 0; j < 8; ++j) st->opl[i][j] = static_cast<std::uint8_t>(0x10 * (i + 1) + j);
    st->opl_size = 16;
    const Bytes list = Ask({2, 0x33, 0x13});
    ASSERT_EQ(list.size(), 24u);
    EXPECT_EQ(Bytes(list.begin(), list.begin() + 8), (Bytes{2, 0x34, 0x13, 0x01, 2, 0, 0, 0}));
    EXPECT_EQ(list[8], 0x10);
    EXPECT_EQ(list[23], 0x27);

    // A name record: parked, record byte 4 asked of the upper layer.
    EXPECT_EQ(Ask({3, 0x33, 0x14, 0, 5}), Bytes{});
    ASSERT_EQ(g_sent.size(), 1u);
    sim_upl_byte_req q;
    std::memcpy(&q, g_sent[0].data(), sizeof q);
    EXPECT_EQ(q.id, SIM_UPL_PLMN);
    EXPECT_EQ(q.bytes[0], 5);
    EXPECT_EQ(Parked(S::SimPlmn), 1u);
    // A full name of 10 bytes, no short name: one sub-block of 16 bytes,
    // its id and length low byte first, 24 bytes in all.
    const Bytes full = {0x80, 'O', 'p', 'e', 'r', 'a', 't', 'o', 'r', '1'};
    replies.clear();
    Event(SIM_EV_PLMN, 1, ooc_ptr(Name(full, {})));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], Concat({3, 0x34, 0x14, 0x01, 5, 1, 0, 0, 0x85, 0x00, 16, 0, 1, 10}, full));
    EXPECT_EQ(replies[0].size(), 24u);
    // With a short name of 3 bytes: a second sub-block of 12.
    Ask({4, 0x33, 0x14, 0, 6});
    replies.clear();
    Event(SIM_EV_PLMN, 1, ooc_ptr(Name(full, {'O', 'p', '1'})));
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_EQ(replies[0].size(), 8u + 16 + 12);
    EXPECT_EQ(replies[0][5], 2);
    EXPECT_EQ(Bytes(replies[0].begin() + 24, replies[0].end()),
              (Bytes{0x86, 0x00, 12, 0, 1, 3, 'O', 'p', '1', 0, 0, 0}));
    // A failed read: 8 bytes, the record freed.
    Ask({5, 0x33, 0x14, 0, 7});
    replies.clear();
    Event(SIM_EV_PLMN, 0, ooc_ptr(Name(full, {})));
    EXPECT_EQ(replies, (std::vector<Bytes>{{5, 0x34, 0x14, 0x24, 7, 0, 0, 0}}));
    // A result for nothing parked frees its record and answers nobody.
    replies.clear();
    Event(SIM_EV_PLMN, 1, ooc_ptr(Name(full, {})));
    EXPECT_TRUE(replies.empty());
}

// The network server's reads (services 19 and 20) as its own parsers of
// the 0x0934 answer take them.
TEST_F(SrvInfoTest, TheNetworkServersListAndNameRecordReads) {
    UplServiceState* st = upl_service_state();
    const std::uint8_t entries[2][8] = {{0x62, 0xF2, 0x20, 0x00, 0x01, 0xFF, 0xFE, 1},
                                        {0x62, 0xD2, 0x20, 0x00, 0x00, 0xFF, 0xFF, 2}};
    std::memcpy(st->opl, entries, sizeof entries);
    st->opl_size = 16;
    const Bytes list = Ask({0, 0x33, NET_SIM_SERVICE_OPER_LIST, 0});
    NET_OPER_LIST_ENTRY parsed[NET_OPER_LIST_MAX] = {};
    ASSERT_EQ(net_sim_oper_list_parse(list.data(), list.size(), parsed), 2u);
    EXPECT_EQ(Bytes(parsed[1].plmn, parsed[1].plmn + 3), (Bytes{0x62, 0xD2, 0x20}));
    EXPECT_EQ(parsed[0].record, 1);
    EXPECT_EQ(parsed[1].record, 2);
    // No list kept: the status it reads as empty, no entries.
    st->opl_size = 0;
    const Bytes none = Ask({0, 0x33, NET_SIM_SERVICE_OPER_LIST, 0});
    EXPECT_EQ(none[3], NET_SIM_STATUS_EMPTY);
    EXPECT_EQ(net_sim_oper_list_parse(none.data(), none.size(), parsed), 0u);

    // A name record: the record number read back; a failed read is the
    // empty status with the record asked for.
    Ask({0, 0x33, NET_SIM_SERVICE_NAME_RECORD, 0, 3});
    replies.clear();
    Event(SIM_EV_PLMN, 1, ooc_ptr(Name({0x80, 'A', 'b', 'c'}, {})));
    ASSERT_EQ(replies.size(), 1u);
    NET_SIM_NAME_RECORD r = net_sim_name_record_parse(replies[0].data(), replies[0].size(), 0x262, 9);
    EXPECT_EQ(r.record, 3);
    // The network server finds the full name in it.
    EXPECT_NE(r.full_name, nullptr);
    if (r.full_name) os_block_dealloc(r.full_name);
    if (r.short_name) os_block_dealloc(r.short_name);
    Ask({0, 0x33, NET_SIM_SERVICE_NAME_RECORD, 0, 4});
    replies.clear();
    Event(SIM_EV_PLMN, 0, ooc_ptr(Name({0x80, 'A'}, {})));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0][3], NET_SIM_STATUS_EMPTY);
    r = net_sim_name_record_parse(replies[0].data(), replies[0].size(), 0x262, 9);
    EXPECT_EQ(r.record, 4);
    EXPECT_EQ(r.full_name, nullptr);
}

TEST_F(SrvInfoTest, LongNamesKeepTheirSubBlockLengthsWhole) {
    // A 250-byte name needs a 256-byte sub-block: the lengths are not cut
    // to a byte, so the name stays inside the answer.
    const Bytes full(250, 'x');
    std::uint8_t* request = CM_KMFMes_Alloc(5);
    const std::uint8_t bytes[5] = {1, 0x33, 0x14, 0, 1};
    std::memcpy(request, bytes, 5);
    std::uint16_t length = 0;
    UplNetworkName* n = Name(full, Bytes(3, 'y'));
    std::uint8_t* a = srv_plmn_name_answer(request, 1, n, &length);
    CM_KMFMes_Free(request);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(length, 8 + 256 + 12);
    EXPECT_EQ(a[10], 0x00);
    EXPECT_EQ(a[11], 0x01);  // 256, low byte first
    EXPECT_EQ(a[8 + 256], 0x86);
    CM_KMFMes_Free(a);
    upl_network_name_free(n);
}

// ---- SimRead ----

TEST_F(SrvInfoTest, ReadByPathAndHeldValues) {
    // The path from 8, the offset from 16, the length from 4 (big-endian).
    const Bytes request = {1, 0xBA, 0x64, 0, 0x01, 0x02, 0, 0, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x07, 0, 0, 0x00, 0x03};
    EXPECT_EQ(Ask(request), Bytes{});
    ASSERT_EQ(g_sent.size(), 1u);
    sim_upl_path_req q;
    std::memcpy(&q, g_sent[0].data(), sizeof q);
    EXPECT_EQ(q.id, SIM_UPL_READ_BY_PATH);
    EXPECT_EQ(Bytes(q.path, q.path + 8), (Bytes{0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x07, 0, 0}));
    EXPECT_EQ(q.offset_high, 0);
    EXPECT_EQ(q.offset_low, 3);
    EXPECT_EQ(q.length, 0x0102);
    replies.clear();
    Event(SIM_EV_CARD_READ, 1, ooc_ptr(Record({0x08, 0x29, 0x43})));
    EXPECT_EQ(replies, (std::vector<Bytes>{{1, 0xBB, 0x64, 0x01, 0, 0, 0, 3, 0x08, 0x29, 0x43, 0, 0}}));
    // A failure answers the upper layer's status without data.
    Ask(request);
    replies.clear();
    Event(SIM_EV_CARD_READ, 0x45, ooc_ptr(Record({})));
    EXPECT_EQ(replies, (std::vector<Bytes>{{1, 0xBB, 0x64, 0x45, 0, 0, 0, 0, 0, 0}}));
    // A request cut short reads the fields it lacks as 0, never past its end.
    const sim_upl_path_req cut = srv_read_path_request(request.data(), 10);
    EXPECT_EQ(Bytes(cut.path, cut.path + 8), (Bytes{0x3F, 0x00, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cut.offset_low, 0);

    // Held values.
    EXPECT_EQ(Ask({2, 0xBA, 0x65}), (Bytes{2, 0xBB, 0x65, 0x1C, 0, 0}));
    const std::uint8_t acc[2] = {0x02, 0x00};
    sim_cache_fill(Items().acc, acc, 2, SIM_VA_ACC, 0);
    EXPECT_EQ(Ask({3, 0xBA, 0x65}), (Bytes{3, 0xBB, 0x65, 0x01, 0x02, 0x00}));
    EXPECT_EQ(Ask({4, 0xBA, 0x66})[3], 0x24);
    const std::uint8_t iccid[10] = {0x98, 0x94, 0, 1, 2, 3, 4, 5, 6, 7};
    sim_cache_fill(Items().iccid, iccid, 10, SIM_VA_ICCID, 0);
    EXPECT_EQ(Ask({5, 0xBA, 0x66}), Concat({5, 0xBB, 0x66, 0x01}, Bytes(iccid, iccid + 10)));
}

// ---- SIM_COMMON_Class ----

TEST_F(SrvInfoTest, VersionReply) {
    const Bytes a = Ask({7, 0xF0, 0x02});
    ASSERT_EQ(a.size(), 137u);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 10), (Bytes{7, 0xF0, 0x03, 0, 0, 0, 3, 2, 5, 54}));
    EXPECT_EQ(std::string(a.begin() + 10, a.begin() + 64),
              "Version numbering changed to year_weeknumber, 2003_w06");
    for (std::size_t i = 64; i < a.size(); ++i) EXPECT_EQ(a[i], 0) << i;
}

TEST_F(SrvInfoTest, InformationItems) {
    // All items: 132 bytes, 13 counted.
    Bytes a = Ask({1, 0xF0, 0x04, 1, 0x00, 0x01});
    ASSERT_EQ(a.size(), 132u);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 4), (Bytes{1, 0xF0, 5, 13}));
    EXPECT_EQ(Bytes(a.begin() + 4, a.begin() + 7), (Bytes{0x32, 1, 12}));
    // Unknown ids are skipped.
    EXPECT_EQ(Ask({2, 0xF0, 0x04, 1, 0x40, 0x01}), (Bytes{2, 0xF0, 5, 0}));

    // Item contents: the texts, the clocks, the service table digits.
    const std::uint8_t sst[4] = {0xFF, 0x33, 0x0C, 0x01};
    UplFilesState* f = upl_files_state();
    std::memcpy(f->sst_raw, sst, sizeof sst);
    f->sst_raw_count = 4;
    const std::uint8_t csp[3] = {0x01, 0xAB, 0xF0};
    std::memcpy(f->csp_raw[0], csp, 3);
    f->csp_raw_count[0] = 3;
    a = Ask({3, 0xF0, 0x04, 5, 0x32, 0x01, 0x32, 0x02, 0x32, 0x03, 0x32, 0x0A, 0x32, 0x0B});
    ASSERT_EQ(a.size(), 4u + 12 + 8 + 8 + 16 + 16);
    EXPECT_EQ(a[3], 5);
    EXPECT_EQ(Bytes(a.begin() + 4, a.begin() + 16), (Bytes{0x32, 1, 12, 5, '3', ' ', ' ', ' ', ' ', 0, 0, 0}));
    // The clocks per etu of the link's last card status: 32 before any card
    // answered (a card run earlier in this process leaves its own).
    sim_card_status st{};
    sim_l2_card_status_get(&st);
    const std::uint16_t clocks = st.speed == 1 ? 372 : st.speed == 2 ? 64 : 32;
    EXPECT_EQ(Bytes(a.begin() + 16, a.begin() + 24),
              (Bytes{0x32, 2, 8, 0, static_cast<std::uint8_t>(clocks >> 8), static_cast<std::uint8_t>(clocks), 0, 0}));
    EXPECT_EQ(Bytes(a.begin() + 24, a.begin() + 32), (Bytes{0x32, 3, 8, 2, 'Y', 0, 0, 0}));
    // Services 1 to 4 all set: F; 1 and 3: 5; 2: 2; 1 allocated only: 0.
    EXPECT_EQ(Bytes(a.begin() + 32, a.begin() + 48),
              (Bytes{0x32, 10, 16, 11, 'F', '5', '2', '0', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0}));
    EXPECT_EQ(Bytes(a.begin() + 48, a.begin() + 64),
              (Bytes{0x32, 11, 16, 11, '0', '1', 'A', 'B', 'F', '0', ' ', ' ', ' ', ' ', 0, 0}));
    // Eleven service table bytes give eleven digits over the terminator.
    f->sst_raw_count = 12;
    std::memset(f->sst_raw, 0xFF, 12);
    a = Ask({4, 0xF0, 0x04, 1, 0x32, 0x0A});
    EXPECT_EQ(Bytes(a.begin() + 8, a.end()), (Bytes{'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 0}));
}

TEST_F(SrvInfoTest, InformationItemsStopAtTheAnswersEnd) {
    // All items (128) and seven 16-byte ones fill 244 of the 255 bytes; an
    // eighth would pass the end and is left out, a 4-byte one still fits.
    const struct {
        unsigned sixteen;
        bool four;
        std::size_t size;
        std::uint8_t count;
    } cases[] = {{7, false, 244, 20}, {8, false, 244, 20}, {8, true, 248, 21}, {9, true, 248, 21}};
    for (const auto& c : cases) {
        Bytes req = {1, 0xF0, 0x04, 0, 0x00, 0x01};
        for (unsigned i = 0; i < c.sixteen; ++i) req.insert(req.end(), {0x32, 0x0D});
        if (c.four) req.insert(req.end(), {0x32, 0x09});
        req[3] = static_cast<std::uint8_t>((req.size() - 4) / 2);
        const Bytes a = Ask(req);
        EXPECT_EQ(a.size(), c.size) << c.sixteen;
        ASSERT_GE(a.size(), 4u);
        EXPECT_EQ(a[3], c.count) << c.sixteen;
    }
    // A count beyond the ids the request holds reads only those it holds.
    EXPECT_EQ(Ask({2, 0xF0, 0x04, 200, 0x32, 0x09, 0x32}), (Bytes{2, 0xF0, 5, 1, 0x32, 9, 4, 0}));
}

// ---- APDU ----

TEST_F(SrvInfoTest, ApduCommandsAndTheirAnswers) {
    // Another card, or byte 4 not 1: refused, nothing sent.
    EXPECT_EQ(Ask({1, 0xBE, 0x4F, 1, 1, 0, 0, 5, 0xA0, 0xF2, 0, 0, 0x16}), (Bytes{1, 0xBF, 0x4F, 0x42, 0, 0}));
    EXPECT_EQ(Ask({2, 0xBE, 0x4F, 0, 2, 0, 0, 5, 0xA0, 0xF2, 0, 0, 0x16}), (Bytes{2, 0xBF, 0x4F, 0x44, 0, 0}));
    EXPECT_TRUE(g_sent.empty());
    // A STATUS command: its bytes go to the upper layer, the request waits.
    EXPECT_EQ(Ask({3, 0xBE, 0x4F, 0, 1, 0, 0, 5, 0xA0, 0xF2, 0, 0, 0x16}), Bytes{});
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_apdu_bytes, (Bytes{0xA0, 0xF2, 0, 0, 0x16}));
    EXPECT_EQ(Parked(S::APDU), 1u);
    // A 2-byte answer: 264 bytes, its length 00 02 at 4.
    replies.clear();
    Event(SIM_EV_APDU, UPL_APDU_ANSWERED, ooc_ptr(Record({0x90, 0x00})));
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_EQ(replies[0].size(), 264u);
    EXPECT_EQ(Bytes(replies[0].begin(), replies[0].begin() + 8), (Bytes{3, 0xBF, 0x4F, 0x3D, 0x00, 0x02, 0x90, 0x00}));
    // The failures by their status.
    const struct {
        std::uint32_t status;
        std::uint8_t answer;
    } failures[] = {{680, 0x3E}, {681, 0x3F}, {682, 0x40}, {683, 0x41}, {685, 0x43}, {686, 0x41}, {0, 0x41}};
    for (const auto& f : failures) {
        Ask({4, 0xBE, 0x4F, 0, 1, 0, 0, 4, 0xA0, 0xF2, 0, 0});
        replies.clear();
        Event(SIM_EV_APDU, f.status, ooc_ptr(Record({})));
        EXPECT_EQ(replies, (std::vector<Bytes>{{4, 0xBF, 0x4F, f.answer, 0, 0}})) << f.status;
    }
    // A length beyond the request's bytes takes only those it holds.
    Ask({5, 0xBE, 0x4F, 0, 1, 0, 0x01, 0x00, 0xA0, 0xB0, 0, 0, 2});
    EXPECT_EQ(g_apdu_bytes, (Bytes{0xA0, 0xB0, 0, 0, 2}));
    // An answer longer than the room is cut to it.
    replies.clear();
    Event(SIM_EV_APDU, UPL_APDU_ANSWERED, ooc_ptr(Record(Bytes(300, 0x5A))));
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_EQ(replies[0].size(), 264u);
    EXPECT_EQ(replies[0][4] << 8 | replies[0][5], 258);

    // The card's kind.
    EXPECT_EQ(Ask({6, 0xBE, 0x51, 0}), (Bytes{6, 0xBF, 0x51, 0x3D, 0xD0}));
    EXPECT_EQ(Ask({7, 0xBE, 0x51, 2}), (Bytes{7, 0xBF, 0x51, 0x42, 0}));
    EXPECT_EQ(Ask({8, 0xBE, 0x50, 1}), (Bytes{8, 0xBF, 0x50, 0x42, 0, 0, 0, 0}));
    EXPECT_EQ(Ask({9, 0xBE, 0x50, 0}).size(), 41u);
}

// ---- VIAGHomeZone ----

TEST_F(SrvInfoTest, HomeZoneParametersAndCells) {
    EXPECT_EQ(Ask({1, 0x62, 0x4C}).at(3), 0x24);
    EXPECT_EQ(Ask({2, 0x62, 0x4D, 1, 1}), (Bytes{2, 0x63, 0x4D, 0x24, 0, 0, 0, 0}));

    // A table of its own: GSM code c is the phone's character c.
    std::vector<std::uint8_t> table(512);
    for (unsigned i = 0; i < 256; ++i) table[i] = table[256 + i] = static_cast<std::uint8_t>(i);
    gsm_alphabet_table_set(table.data());
    UplHomeZone hz{};
    hz.zones = 1;
    const std::uint8_t first[8] = {4, 0x91, 0x21, 0x43, 0xF5, 0xFF, 0xFF, 0xFF};  // +12345
    const std::uint8_t second[8] = {3, 0x81, 0x98, 0xF7, 0xFF, 0xFF, 0xFF, 0xFF};   // 897
    std::memcpy(hz.first_number, first, 8);
    std::memcpy(hz.second_number, second, 8);
    const char* names[4] = {"Home", "Work", "Zone three", "Twelve chars"};
    for (unsigned z = 0; z < 4; ++z) {
        hz.zone[z].byte_a = static_cast<std::uint8_t>(z + 1);
        hz.zone[z].byte_b = z == 0 ? 1 : 0;
        hz.zone[z].x = 0x01020304u + z;
        hz.zone[z].y = 0x0A0B0C0Du;
        hz.zone[z].radius = 500;
        std::memset(hz.zone[z].name, 0xFF, 12);
        std::memcpy(hz.zone[z].name, names[z], std::min<std::size_t>(std::strlen(names[z]), 12));
    }
    sim_cache_fill(Items().home_zone, &hz, sizeof hz, 0, SIM_VB_HOME_ZONE);
    const Bytes a = Ask({3, 0x62, 0x4C});
    gsm_alphabet_table_set(nullptr);
    ASSERT_EQ(a.size(), 228u);
    EXPECT_EQ(a[3], 0x01);
    auto text = [&](std::size_t at, std::size_t units) {
        std::string s;
        for (std::size_t i = 0; i < units && (a[at + 2 * i] | a[at + 2 * i + 1]); ++i) s += static_cast<char>(a[at + 2 * i + 1]);
        return s;
    };
    EXPECT_EQ(text(4, 15), "+12345");
    EXPECT_EQ(text(34, 15), "897");
    EXPECT_EQ(a[64], 1);
    // All four names, also beyond the zone count.
    for (unsigned z = 0; z < 4; ++z) {
        const std::size_t p = 68 + 40 * z;
        EXPECT_EQ(Bytes(a.begin() + p, a.begin() + p + 4), (Bytes{1, 2, 3, static_cast<std::uint8_t>(4 + z)}));
        EXPECT_EQ(Bytes(a.begin() + p + 8, a.begin() + p + 12), (Bytes{0, 0, 0x01, 0xF4}));
        EXPECT_EQ(a[p + 12], z + 1);
        EXPECT_EQ(text(p + 14, 13), names[z]) << z;
    }

    // A cell written goes to the cell table (and to the card through the
    // cache), and reads back.
    const std::uint8_t cell1[4] = {0, 0, 0, 0};
    sim_cache_fill(Items().cells[1][0], cell1, 4, 0, SIM_VB_CELLS << 1);
    EXPECT_EQ(Ask({4, 0x62, 0x4E, 2, 0x12, 0x34, 0x56, 0x78, 1}), (Bytes{4, 0x63, 0x4E, 0x01}));
    EXPECT_EQ(Ask({5, 0x62, 0x4D, 2, 1}), (Bytes{5, 0x63, 0x4D, 0x01, 0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(g_cache_requests, (std::vector<std::uint16_t>{SIM_UPL_CELL_ITEM_CHANGED}));
    // An index outside the table is accepted and stores nothing.
    EXPECT_EQ(Ask({6, 0x62, 0x4E, 2, 0x12, 0x34, 0x56, 0x78, 22}), (Bytes{6, 0x63, 0x4E, 0x01}));
    EXPECT_EQ(Ask({7, 0x62, 0x4D, 2, 22})[3], 0x24);
}

}  // namespace

}  // namespace srv_info_test
