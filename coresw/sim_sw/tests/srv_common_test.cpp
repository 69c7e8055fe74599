// The common GSM, CPHS and operator services and the plain services on the
// real SIM server: the framework calls go to recording ports, the requester
// keeps its replies, the upper layer's requests are caught at the services'
// seam and at the data cache's hooks, and each case fills the data cache
// with the card data it needs. Every case builds the server afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "srv_common.h"
#include "srv_fuzz_support.h"
#include "srv_plain.h"
#include "upl_service.h"
#include "upl_task.h"

namespace srv_common_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using S = SimSrvSlot;

// ---- Recording ports ----

std::vector<Bytes> g_inds;
std::vector<void*> g_upl;  // request blocks to the upper layer, kept until the case ends
std::vector<std::pair<std::uint16_t, std::uintptr_t>> g_posted;  // the cache's events
std::uint8_t g_present = 0;
int g_upl_waiting = 0, g_clock_stopped = 0;
std::uint8_t g_clock_mode = 0;

void PortInd(void*, std::uint8_t* m) {
    g_inds.emplace_back(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
}
const SimSrvPorts kPorts = srv_fuzz_ports(PortInd);

void UplCatch(void* block) { g_upl.push_back(block); }
std::uint16_t UplId(const void* block) { return static_cast<const sim_upl_msg*>(block)->id; }
std::vector<std::uint16_t> UplIds() {
    std::vector<std::uint16_t> ids;
    for (const void* b : g_upl) ids.push_back(UplId(b));
    return ids;
}

// ---- Requesters ----

struct Requester {
    ConnLayer cl;
    std::vector<Bytes>* replies;
    int references;
};
OocWord Req_Reply(void* o, std::uint16_t, OocWord, OocWord msg, OocWord) {
    auto* m = ooc_as<std::uint8_t>(msg);
    static_cast<Requester*>(o)->replies->push_back(Bytes(m, m + CM_KMFMes_GetLength(m)));
    CM_KMFMes_Free(m);
    return 0;
}
OocWord Req_Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Requester*>(o)->references;
    return ooc_ptr(o);
}
OocWord Req_Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    --static_cast<Requester*>(o)->references;
    return 0;
}
const OocEvent kReqEvents[] = {
    {CL_SEND_RESPONSE, Req_Reply}, {CL_DUPLICATE, Req_Duplicate}, {CL_RELEASE, Req_Release}, {0, nullptr}};
const OocClass Requester_Class = {&Requester_Class, &ConnLayer_Class, kReqEvents, 0, sizeof(Requester), "Req"};

// ---- Card data ----

SimCacheItems& Items() { return sim_cache_record()->items; }
SimCacheControl& Control() { return *sim_cache_control(); }
void Hold(void* item, const Bytes& b, std::uint32_t valid_a, std::uint32_t valid_b = 0) {
    sim_cache_fill(item, b.data(), b.size(), valid_a, valid_b);
}
// IMSI 262 01 0...: the sixth digit 0, so the home PLMN is 62 F2 10.
const Bytes kImsi = {8, 0x29, 0x26, 0x10, 0x50, 0x67, 0x45, 0x23, 0x01};
const Bytes kIccid = {0x98, 0x94, 0x20, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10, 0xF2};
// The network data set whose completeness lets the write-back go.
void HoldNetworkSet() {
    Hold(Items().imsi, kImsi, SIM_VA_SST | SIM_VA_IMSI | SIM_VA_LOCI | SIM_VA_KC | SIM_VA_ACC | SIM_VA_FPLMN);
}

class SimCommonServices : public ::testing::Test {
protected:
    void SetUp() override {
        g_inds.clear();
        g_posted.clear();
        g_present = 0;
        g_upl_waiting = g_clock_stopped = 0;
        g_clock_mode = 0;
        SimCacheHooks hooks;
        hooks.upl_send = UplCatch;
        hooks.event_post = [](std::uint16_t e, std::uintptr_t a) { g_posted.emplace_back(e, a); };
        hooks.upl_waiting = [] { return g_upl_waiting; };
        hooks.clock_stop_mode = [] { return g_clock_mode; };
        hooks.clock_stopped = [] { return g_clock_stopped; };
        sim_cache_hooks_set(hooks);
        sim_cache_reset();
        sim_cache_writeback_done();
        Control().info_num_feature = 0;
        upl_service_reset();
        sim_srv_common_upper_set({UplCatch, [] { return g_present; }});
        sim_srv_ports_set(&kPorts);
        sim_srv_upl_send_set([](std::uint16_t) {});
        sim_srv_common_install();
        sim_srv_plain_install();
        requester = Requester{{&Requester_Class, 0x31, 0, 0}, &replies, 0};
        live = srv_fuzz_live_blocks();
        Create();
    }
    void TearDown() override {
        // Built again, the server lets go of what its queue still holds;
        // finalised it keeps nothing.
        sim_srv_create(SIM_SRV_OBJECT);
        ooc_send0(server, OOC_FINALIZE);
        for (void* b : g_upl) os_block_dealloc(b);
        g_upl.clear();
        upl_service_reset();
        EXPECT_EQ(requester.references, 0);
        EXPECT_EQ(srv_fuzz_live_blocks(), live);
        for (unsigned i = 1; i < static_cast<unsigned>(S::Server); ++i) {
            sim_srv_service_install(static_cast<S>(i), nullptr);
        }
        sim_srv_common_upper_set({});
        sim_srv_ports_set(nullptr);
        sim_srv_upl_send_set(nullptr);
        sim_cache_hooks_set(SimCacheHooks{});
        sim_cache_reset();
    }

    // A new server in the ready state, its first indications dropped.
    void Create() {
        sim_srv_create(SIM_SRV_OBJECT);
        server = sim_srv_server();
        Event(SIM_EVT_INIT, UI_SIM_INIT_OK);
        g_inds.clear();
    }
    // A request from the requester. The block holds 0xEE after the payload,
    // so that a read past the payload's length shows in the answer.
    void Request(const Bytes& b) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size() + 8));
        std::memset(m, 0xEE, b.size() + 8);
        if (!b.empty()) std::memcpy(m, b.data(), b.size());
        CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(b.size()));
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&requester), ooc_ptr(m),
                 static_cast<OocWord>(SIM_SRV_RESOURCE << 8 | (b.size() > 1 ? b[1] : 0)));
    }
    void Event(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0) { ooc_send(server, id, a1, a2, 0); }
    // The one reply of a request; empty when none came.
    Bytes Ask(const Bytes& request) {
        replies.clear();
        Request(request);
        EXPECT_LE(replies.size(), 1u);
        return replies.empty() ? Bytes{} : replies.front();
    }
    // The events the data cache posted, delivered to the server.
    void DeliverPosted() {
        auto posted = g_posted;
        g_posted.clear();
        for (const auto& p : posted) Event(p.first, p.second);
    }
    std::uint16_t Parked() { return ReqMsgQueue_Count(static_cast<Service*>(sim_srv_service(S::CommonGSM))->queue); }

    SIM_Server* server = nullptr;
    std::vector<Bytes> replies;
    Requester requester{};
    std::uint32_t live = 0;
};

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- CommonGSM ----

TEST_F(SimCommonServices, EmergencyCodesAndCellBroadcastIdentifiers) {
    // Not known: the codes all 0xFF, status 0x24.
    EXPECT_EQ(Ask({1, 0x3D, 0xFA}), Concat({1, 0x3E, 0xFA, 0x24}, Bytes(40, 0xFF)));
    // Two codes held: the slots after them start with 0.
    std::memcpy(Items().ecc_text[0], "112\0\0\0\0", 8);
    std::memcpy(Items().ecc_text[1], "911\0\0\0\0", 8);
    Control().file_sizes[SIM_FS_ECC] = 2;
    Hold(Items().ecc_text, {}, 0, SIM_VB_ECC);
    Bytes codes(40, 0);
    std::memcpy(codes.data(), "112", 3);
    std::memcpy(codes.data() + 8, "911", 3);
    EXPECT_EQ(Ask({2, 0x3D, 0xFA}), Concat({2, 0x3E, 0xFA, 0x01}, codes));

    Bytes ids(30);
    for (unsigned i = 0; i < 30; ++i) ids[i] = static_cast<std::uint8_t>(0x40 + i);
    EXPECT_EQ(Ask({3, 0x3F, 0x48}).at(3), 0x24);
    Hold(Items().cbmi, ids, SIM_VA_CBMI);
    EXPECT_EQ(Ask({4, 0x3F, 0x48}), Concat({4, 0x40, 0x48, 0x01}, ids));

    // A write keeps the 15 identifiers; with the network data complete it
    // asks for one write-back, the same identifiers again for none.
    HoldNetworkSet();
    Bytes fresh(30, 0x11);
    EXPECT_EQ(Ask(Concat({5, 0x3F, 0x69, 0}, fresh)), (Bytes{5, 0x40, 0x69, 0x01}));
    EXPECT_EQ(Ask({6, 0x3F, 0x48}), Concat({6, 0x40, 0x48, 0x01}, fresh));
    EXPECT_EQ(UplIds(), (std::vector<std::uint16_t>{SIM_UPL_LOCATION_WRITE_BACK}));
    EXPECT_EQ(static_cast<const sim_upl_byte_req*>(g_upl[0])->bytes[0], 0);  // from the cache
    sim_cache_writeback_done();
    EXPECT_EQ(Ask(Concat({7, 0x3F, 0x69, 0}, fresh)), (Bytes{7, 0x40, 0x69, 0x01}));
    EXPECT_EQ(g_upl.size(), 1u);
}

TEST_F(SimCommonServices, TheServerGetsTheEmergencyCodesForItsFirstIndication) {
    std::memcpy(Items().ecc_text[0], "999\0\0\0\0", 8);
    Control().file_sizes[SIM_FS_ECC] = 1;
    Hold(Items().ecc_text, {}, 0, SIM_VB_ECC);
    sim_srv_create(SIM_SRV_OBJECT);
    server = sim_srv_server();
    Event(SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED);
    Bytes codes(40, 0);
    std::memcpy(codes.data(), "999", 3);
    bool found = false;
    for (const Bytes& ind : g_inds) {
        if (ind.size() < 3 || ind[2] != 0x47) continue;
        found = true;
        EXPECT_EQ(ind, Concat({0, 0xEF, 0x47, 0x01, 1, 1, 0, 0}, codes));
    }
    EXPECT_TRUE(found);
}

TEST_F(SimCommonServices, AuthenticationParksUntilTheUpperLayersResult) {
    Bytes rand(16);
    for (unsigned i = 0; i < 16; ++i) rand[i] = static_cast<std::uint8_t>(0xA0 + i);
    EXPECT_EQ(Ask(Concat({1, 0x64, 0x62, 0}, rand)), Bytes{});
    ASSERT_EQ(UplIds(), (std::vector<std::uint16_t>{SIM_UPL_GSM_AUTH}));
    const auto* q = static_cast<const sim_upl_challenge_req*>(g_upl[0]);
    EXPECT_EQ(Bytes(q->rand, q->rand + 16), rand);
    EXPECT_EQ(requester.references, 1);

    // The response word holds the 4 bytes as they lie in memory.
    const std::uint8_t sres[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    std::uint32_t word = 0;
    std::memcpy(&word, sres, 4);
    replies.clear();
    Event(SIM_EV_GSM_AUTH, 1, word);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], (Bytes{1, 0x65, 0x62, 0x01, 0xA1, 0xB2, 0xC3, 0xD4}));
    // A failure's status goes out as the upper layer gave it.
    Ask(Concat({2, 0x64, 0x62, 0}, rand));
    replies.clear();
    Event(SIM_EV_GSM_AUTH, UI_SIM_GSM_ALGOR_FAILURE, 0);
    EXPECT_EQ(replies, (std::vector<Bytes>{{2, 0x65, 0x62, 118, 0, 0, 0, 0}}));
    // A result with nothing parked goes nowhere.
    replies.clear();
    Event(SIM_EV_GSM_AUTH, 1, word);
    EXPECT_TRUE(replies.empty());

    // Service type 0xFA asks for nothing: no answer, nothing parked, so the
    // next authentication's result reaches its own requester.
    EXPECT_EQ(Ask({3, 0x64, 0xFA}), Bytes{});
    EXPECT_EQ(Parked(), 0u);
    Ask(Concat({4, 0x64, 0x62, 0}, rand));
    replies.clear();
    Event(SIM_EV_GSM_AUTH, 1, word);
    EXPECT_EQ(replies, (std::vector<Bytes>{{4, 0x65, 0x62, 0x01, 0xA1, 0xB2, 0xC3, 0xD4}}));
    // GPRS authentication asks the upper layer with 0x127E (the key goes
    // into its second slot) and is answered the same way.
    EXPECT_EQ(Ask(Concat({5, 0x64, 0x61, 0}, rand)), Bytes{});
    ASSERT_EQ(UplIds().back(), SIM_UPL_GSM_AUTH_2);
    const auto* q2 = static_cast<const sim_upl_challenge_req*>(g_upl.back());
    EXPECT_EQ(Bytes(q2->rand, q2->rand + 16), rand);
    replies.clear();
    Event(SIM_EV_GSM_AUTH, 1, word);
    EXPECT_EQ(replies, (std::vector<Bytes>{{5, 0x65, 0x61, 0x01, 0xA1, 0xB2, 0xC3, 0xD4}}));
    // Without its challenge it is refused as unknown and not sent.
    EXPECT_EQ(Ask({6, 0x64, 0x61, 0, 1, 2}), (Bytes{6, 0x65, 0x61, 0xFA}));
    EXPECT_EQ(g_upl.size(), 4u);
}

TEST_F(SimCommonServices, CipheringIndicatorFromTheAdministrativeData) {
    const struct {
        bool held;
        std::uint8_t phase, admin3, status;
    } cases[] = {
        {false, 2, 0x01, 0x24}, {true, 2, 0x01, 0x30}, {true, 3, 0xFE, 0x31}, {true, 0, 0x01, 0x24},
    };
    for (const auto& c : cases) {
        sim_cache_reset();
        if (c.held) {
            Hold(Items().admin, {0, 0, c.admin3, 0}, SIM_VA_AD, SIM_VB_ADMIN);
            Hold(Items().phase, {c.phase, 0, 0, 0}, SIM_VA_AD, SIM_VB_ADMIN);
        }
        // The prepared answer waits for the cache's event.
        EXPECT_EQ(Ask({9, 0x60, 0xFA}), Bytes{});
        ASSERT_EQ(g_posted.size(), 1u);
        EXPECT_EQ(g_posted[0].first, SIM_EV_CACHE_STATE);
        DeliverPosted();
        EXPECT_EQ(replies, (std::vector<Bytes>{{9, 0x61, 0xFA, c.status}})) << c.held << " " << +c.phase;
    }
}

TEST_F(SimCommonServices, WriteBackOnRequest) {
    // Not complete: refused at once.
    EXPECT_EQ(Ask({1, 0xC2, 0xFA, 3}), (Bytes{1, 0xC3, 0xFA, 0x1C}));
    HoldNetworkSet();
    EXPECT_EQ(Ask({2, 0xC2, 0xFA, 2}), (Bytes{2, 0xC3, 0xFA, 0x1C}));
    EXPECT_TRUE(g_upl.empty());
    // Byte 3 = 3: the write-back with byte 1, the request parked.
    EXPECT_EQ(Ask({3, 0xC2, 0xFA, 3}), Bytes{});
    ASSERT_EQ(UplIds(), (std::vector<std::uint16_t>{SIM_UPL_LOCATION_WRITE_BACK}));
    EXPECT_EQ(static_cast<const sim_upl_byte_req*>(g_upl[0])->bytes[0], 1);
    // One pending: the next is refused.
    EXPECT_EQ(Ask({4, 0xC2, 0xFA, 3}), (Bytes{4, 0xC3, 0xFA, 0x1C}));
    replies.clear();
    Event(SIM_EV_LOCATION_WRITTEN, 6);
    EXPECT_EQ(replies, (std::vector<Bytes>{{3, 0xC3, 0xFA, 6}}));
}

TEST_F(SimCommonServices, ClockStopRestartAndPresence) {
    // Clock stop: the upper layer waiting, the mode allowing it for the
    // card's phase, the clock stopped.
    const struct {
        int waiting, stopped;
        std::uint8_t mode, phase, status;
    } clocks[] = {
        {1, 1, 1, 0, 0x01}, {1, 1, 2, 0, 0x1C}, {1, 1, 2, 2, 0x01}, {1, 1, 0, 2, 0x1C},
        {0, 1, 1, 2, 0x1C}, {1, 0, 1, 2, 0x1C},
    };
    for (const auto& c : clocks) {
        g_upl_waiting = c.waiting;
        g_clock_stopped = c.stopped;
        g_clock_mode = c.mode;
        Items().phase[0] = c.phase;
        EXPECT_EQ(Ask({1, 0xC4, 0xFA}), (Bytes{1, 0xC5, 0xFA, c.status})) << +c.mode << " " << +c.phase;
    }

    EXPECT_EQ(Ask({2, 0xC6, 0xFA}), (Bytes{2, 0xC7, 0xFA, 0x01}));
    EXPECT_EQ(UplIds(), (std::vector<std::uint16_t>{SIM_UPL_START}));
    EXPECT_EQ(g_upl[0], sim_upl_const_msg(SIM_UPL_START));

    const struct {
        std::uint8_t present;
        bool mode_held;
        Bytes answer;
    } presence[] = {
        {0, false, {3, 0xC1, 0x00, 0x4B, 0, 0xFF, 0, 0}}, {1, false, {3, 0xC1, 0x00, 0x01, 0, 0xFF, 0, 0}},
        {2, false, {3, 0xC1, 0x00, 0x06, 0, 0xFF, 0, 0}}, {1, true, {3, 0xC1, 0x00, 0x01, 1, 2, 0, 0}},
        {7, true, {3, 0xC1, 0x00, 0x4B, 1, 2, 0, 0}},
    };
    for (const auto& c : presence) {
        sim_cache_reset();
        if (c.mode_held) Hold(Items().phase, {2, 2, 0, 0}, SIM_VA_AD);
        g_present = c.present;
        EXPECT_EQ(Ask({3, 0xC0, 0x00}), c.answer) << +c.present;
    }
    // Without a hook the state is the upper layer's card session's.
    sim_srv_common_upper_set({UplCatch, nullptr});
    const std::uint8_t kept = upl_session().card_present;
    upl_session().card_present = UPL_PRESENT_NO;
    EXPECT_EQ(Ask({4, 0xC0, 0x00}).at(3), 0x06);
    upl_session().card_present = kept;
}

TEST_F(SimCommonServices, CardItemList) {
    const Bytes b400 = {0x01, 0x90, 0x00, 0x08, 1, 0, 0, 0};
    const Bytes b401 = {0x01, 0x91, 0x00, 0x08, 3, 0, 0, 0};
    const Bytes b402_empty = {0x01, 0x92, 0x00, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes b402 = Concat(Concat({0x01, 0x92, 0x00, 0x14, 1, 0, 0, 0}, kIccid), {0, 0});
    const struct {
        bool iccid;
        Bytes request, answer;
    } cases[] = {
        // Service type 2: the three items whatever the request lists.
        {false, {1, 0xDE, 0x02, 0, 0, 0, 0, 1, 0x03, 0xE7},
         Concat(Concat(Concat({1, 0xDF, 0x02, 0x03, 0, 0, 0, 3}, b400), b401), b402_empty)},
        {true, {2, 0xDE, 0x02}, Concat(Concat(Concat({2, 0xDF, 0x02, 0x01, 0, 0, 0, 3}, b400), b401), b402)},
        // 401 and an unknown id: one sub-block, status 0x1C.
        {true, {3, 0xDE, 0x01, 0, 0, 0, 0, 2, 0x01, 0x91, 0x03, 0xE7}, Concat({3, 0xDF, 0x01, 0x1C, 0, 0, 0, 1}, b401)},
        // A later failure overwrites an earlier one, and the reverse.
        {false, {4, 0xDE, 0x01, 0, 0, 0, 0, 2, 0x01, 0x92, 0x00, 0x07},
         Concat({4, 0xDF, 0x01, 0x1C, 0, 0, 0, 1}, b402_empty)},
        {false, {5, 0xDE, 0x01, 0, 0, 0, 0, 2, 0x00, 0x07, 0x01, 0x92},
         Concat({5, 0xDF, 0x01, 0x03, 0, 0, 0, 1}, b402_empty)},
        // No ids: no sub-blocks.
        {false, {6, 0xDE, 0x01, 0, 0, 0, 0, 0}, {6, 0xDF, 0x01, 0x01, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        sim_cache_reset();
        if (c.iccid) Hold(Items().iccid, kIccid, SIM_VA_ICCID);
        EXPECT_EQ(Ask(c.request), c.answer) << +c.request[0];
    }
}

// ---- CommonPCN ----

TEST_F(SimCommonServices, CphsFiles) {
    EXPECT_EQ(Ask({1, 0x2B, 0x3A}), (Bytes{1, 0x2C, 0x3A, 0x24, 1, 0, 0, 0, 0, 0, 0, 0}));
    Hold(Items().vmwf, {0x0A, 0x0B, 0x0C, 0x0D}, SIM_VA_VMWF);
    EXPECT_EQ(Ask({1, 0x2B, 0x3A}), (Bytes{1, 0x2C, 0x3A, 0x01, 1, 0, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D}));
    // Waiting flags written; bit 0 of byte 4 clear keeps byte 9 as 0.
    EXPECT_EQ(Ask({2, 0x2B, 0x39, 0, 0x01, 0, 0, 0, 1, 2, 3, 4}), (Bytes{2, 0x2C, 0x39, 0xFF}));
    EXPECT_EQ(Bytes(Items().vmwf, Items().vmwf + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Ask({2, 0x2B, 0x39, 0, 0x00, 0, 0, 0, 5, 6, 7, 8}), (Bytes{2, 0x2C, 0x39, 0xFF}));
    EXPECT_EQ(Bytes(Items().vmwf, Items().vmwf + 4), (Bytes{5, 0, 7, 8}));

    // Forwarding flags, CPHS information, profile and name need the CPHS
    // files found.
    Hold(Items().cff, {0x11, 0x22, 0x33, 0x44}, SIM_VA_CFF);
    Hold(Items().pcn_info, {1, 2, 3, 4, 5, 6, 7, 8}, SIM_VA_PCN);
    EXPECT_EQ(Ask({3, 0x2D, 0x3A}).at(3), 0x24);
    EXPECT_EQ(Ask({3, 0x2F, 0x3F}).at(3), 0x24);
    Control().info_num_feature = 1;
    EXPECT_EQ(Ask({3, 0x2D, 0x3A}), (Bytes{3, 0x2E, 0x3A, 0x01, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(Ask({4, 0x2F, 0x3F}), (Bytes{4, 0x30, 0x3F, 0x01, 1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // Writing the same forwarding flags twice asks for one write-back.
    HoldNetworkSet();
    EXPECT_EQ(Ask({5, 0x2D, 0x39, 0, 9, 9, 9, 9}), (Bytes{5, 0x2E, 0x39, 0xFF}));
    sim_cache_writeback_done();
    EXPECT_EQ(Ask({6, 0x2D, 0x39, 0, 9, 9, 9, 9}), (Bytes{6, 0x2E, 0x39, 0xFF}));
    EXPECT_EQ(UplIds(), (std::vector<std::uint16_t>{SIM_UPL_LOCATION_WRITE_BACK}));
    EXPECT_EQ(Ask({7, 0x2D, 0x3A}), (Bytes{7, 0x2E, 0x3A, 0x01, 9, 9, 9, 9}));

    EXPECT_EQ(Ask({8, 0x31, 0x3D}), (Bytes{8, 0x32, 0x3D, 0x24}));
    EXPECT_EQ(Ask({8, 0x31, 0x3C}), (Bytes{8, 0x32, 0x3C, 0x24}));
}

TEST_F(SimCommonServices, CustomerServiceProfileOfEachLine) {
    const Bytes line1(40, 0x31), line2(40, 0x32), none(40, 0);
    const struct {
        bool feature, held1, held2;
        std::uint8_t line;
        std::uint8_t status, flags;
        const Bytes& profile;
    } cases[] = {
        {true, true, true, 0, 0x01, 0x03, line1},  {true, true, true, 1, 0x01, 0x03, line2},
        {true, true, false, 1, 0x01, 0x03, line1}, {true, false, true, 0, 0x24, 0x00, none},
        {true, true, true, 2, 0x24, 0x00, none},   {false, true, true, 0, 0x24, 0x00, none},
    };
    for (const auto& c : cases) {
        sim_cache_reset();
        Control().info_num_feature = c.feature;
        if (c.held1) Hold(Items().csp[0], line1, SIM_VA_CSP0);
        if (c.held2) Hold(Items().csp[1], line2, SIM_VA_CSP1);
        const Bytes a = Ask({1, 0x31, 0x3B, 0, c.line});
        ASSERT_EQ(a.size(), 48u);
        EXPECT_EQ(a[3], c.status) << +c.line;
        EXPECT_EQ(a[4], c.flags) << +c.line;
        EXPECT_EQ(Bytes(a.begin() + 8, a.end()), c.profile) << +c.line;
    }
}

TEST_F(SimCommonServices, OperatorNameAsBigEndianText) {
    Control().info_num_feature = 1;
    auto name = [](const char* text) {
        Bytes b(54, 0);
        for (unsigned i = 0; text[i]; ++i) b[5 + 2 * i] = static_cast<std::uint8_t>(text[i]);
        return b;
    };
    EXPECT_EQ(Ask({1, 0x33, 0x3E}).at(3), 0x24);
    const struct {
        const char* held;
        const char* answered;
    } cases[] = {
        {"Dorvane", "Dorvane"},
        // 24 characters fit, a 25th is cut.
        {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWX"},
    };
    for (const auto& c : cases) {
        Bytes ons(SIM_ONS_MAX, 0xFF);
        const std::size_t n = std::strlen(c.held);
        std::memcpy(ons.data(), c.held, n);
        ons[n] = 0;
        Control().file_sizes[SIM_FS_ONS] = static_cast<std::uint8_t>(SIM_ONS_MAX - 1);
        Hold(Items().ons, ons, SIM_VA_ONS);
        Bytes want = name(c.answered);
        want[0] = 2;
        want[1] = 0x34;
        want[2] = 0x3E;
        want[3] = 0x01;
        EXPECT_EQ(Ask({2, 0x33, 0x3E}), want) << c.held;
    }
    // A name that fills the bytes the file holds ends with them.
    Bytes ons(SIM_ONS_MAX, 'Z');
    Control().file_sizes[SIM_FS_ONS] = 4;  // five bytes
    Hold(Items().ons, ons, SIM_VA_ONS);
    Bytes want = name("ZZZZZ");
    want[0] = 3;
    want[1] = 0x34;
    want[2] = 0x3E;
    want[3] = 0x01;
    EXPECT_EQ(Ask({3, 0x33, 0x3E}), want);
}

// ---- Zizezu ----

TEST_F(SimCommonServices, AreaTestAgainstTheHomeNetworksRanges) {
    // Table 0: count 2, ranges {0x0100..0x0050} and {0x2000..0x1000}, upper
    // bound first.
    Bytes table(29, 0);
    const Bytes head = {2, 0x01, 0x00, 0x00, 0x50, 0x20, 0x00, 0x10, 0x00};
    std::copy(head.begin(), head.end(), table.begin());
    const struct {
        bool imsi, loaded;
        std::uint8_t table;
        Bytes plmn;
        std::uint16_t area;
        std::uint8_t status;
    } cases[] = {
        {true, true, 0, {0x62, 0xF2, 0x10}, 0x0050, 0x25},  // the lower bound counts
        {true, true, 0, {0x62, 0xF2, 0x10}, 0x004F, 0x26},
        {true, true, 0, {0x62, 0xF2, 0x10}, 0x0100, 0x25},  // the upper bound too
        {true, true, 0, {0x62, 0xF2, 0x10}, 0x0101, 0x26},
        {true, true, 0, {0x62, 0xF2, 0x10}, 0x1800, 0x25},
        // A third network digit 0 matches the home network's 0xF, 1 does not.
        {true, true, 0, {0x62, 0x02, 0x10}, 0x0060, 0x25},
        {true, true, 0, {0x62, 0x12, 0x10}, 0x0060, 0x26},
        {true, true, 0, {0x62, 0xF2, 0x11}, 0x0060, 0x26},
        // Not known: the table not loaded, or the home network not known.
        {true, true, 1, {0x62, 0xF2, 0x10}, 0x0060, 0x24},
        {true, false, 0, {0x62, 0xF2, 0x10}, 0x0060, 0x24},
        {false, true, 0, {0x62, 0xF2, 0x10}, 0x0060, 0x24},
        {true, true, 7, {0x62, 0xF2, 0x10}, 0x0060, 0x24},
    };
    for (const auto& c : cases) {
        sim_cache_reset();
        if (c.imsi) Hold(Items().imsi, kImsi, SIM_VA_IMSI);
        Hold(Items().range[0], table, 0);
        Control().range_held[0] = c.loaded ? 1 : 0;
        const Bytes request = {1, 0x25, 0x33, 0, c.table, c.plmn[0], c.plmn[1], c.plmn[2], 0xAA,
                               static_cast<std::uint8_t>(c.area >> 8), static_cast<std::uint8_t>(c.area)};
        EXPECT_EQ(Ask(request), (Bytes{1, 0x26, 0x33, c.status})) << std::hex << c.area << " " << +c.plmn[1];
    }
}

TEST_F(SimCommonServices, KeyFileRecordThroughTheUpperLayer) {
    EXPECT_EQ(Ask({1, 0x27, 0x34, 0, 0x01, 0x02}), Bytes{});
    ASSERT_EQ(UplIds(), (std::vector<std::uint16_t>{SIM_UPL_ZIZEZU}));
    const auto* q = static_cast<const sim_upl_zizezu_req*>(g_upl[0]);
    EXPECT_EQ(q->value, 0x0102);
    // The upper layer writes the record's bytes into the parked answer.
    *q->first = 0x5A;
    *q->second = 0xA5;
    Event(SIM_EV_ZIZEZU, UI_SIM_VAREK_READ_OK);
    EXPECT_EQ(replies, (std::vector<Bytes>{{1, 0x28, 0x34, 0x01, 0x01, 0x02, 0x5A, 0xA5}}));
    Ask({2, 0x27, 0x34, 0, 0x00, 0x09});
    replies.clear();
    Event(SIM_EV_ZIZEZU, UI_SIM_VAREK_READ_NOT_OK);
    EXPECT_EQ(replies, (std::vector<Bytes>{{2, 0x28, 0x34, 0x1C, 0x00, 0x09, 0, 0}}));
}

TEST_F(SimCommonServices, OperatorItemsAndKeys) {
    EXPECT_EQ(Ask({1, 0x29, 0x35}), (Bytes{1, 0x2A, 0x35, 0x24, 0, 0, 0, 0}));
    Hold(Items().rec_6f9f, {1, 2, 3, 4}, SIM_VA_6F9F);
    Hold(Items().rec_6f92, {5, 6, 7, 8}, SIM_VA_6F92);
    EXPECT_EQ(Ask({1, 0x29, 0x35}), (Bytes{1, 0x2A, 0x35, 0x01, 1, 2, 3, 4}));
    EXPECT_EQ(Ask({1, 0x29, 0x37}), (Bytes{1, 0x2A, 0x37, 0x01, 5, 6, 7, 8}));
    EXPECT_EQ(Ask({2, 0x29, 0x36, 0, 9, 8, 7, 6}), (Bytes{2, 0x2A, 0x36, 0xFF}));
    EXPECT_EQ(Ask({2, 0x29, 0x38, 0, 4, 3, 2, 1}), (Bytes{2, 0x2A, 0x38, 0xFF}));
    EXPECT_EQ(Ask({1, 0x29, 0x35}), (Bytes{1, 0x2A, 0x35, 0x01, 9, 8, 7, 6}));
    EXPECT_EQ(Ask({1, 0x29, 0x37}), (Bytes{1, 0x2A, 0x37, 0x01, 4, 3, 2, 1}));

    // Keys: the count from the file size table, at most 32 keys answered.
    const struct {
        std::uint8_t count;
        unsigned listed, answered;
    } cases[] = {{0, 0, 0}, {3, 3, 3}, {3, 2, 2}, {32, 40, 32}, {40, 40, 32}};
    for (const auto& c : cases) {
        upl_service_reset();
        UplServiceState* upl = upl_service_state();
        if (c.listed) {
            upl->varek = static_cast<std::uint16_t*>(os_block_alloc(2 * c.listed));
            for (unsigned i = 0; i < c.listed; ++i) upl->varek[i] = static_cast<std::uint16_t>(0x1200 + i);
            upl->varek_count = static_cast<std::uint16_t>(c.listed);
        }
        Control().file_sizes[14] = c.count;
        Bytes want(70, 0);
        want[0] = 3;
        want[1] = 0x28;
        want[2] = 0x6A;
        want[3] = 0x01;
        want[4] = c.count;
        for (unsigned i = 0; i < c.answered; ++i) {
            want[6 + 2 * i] = 0x12;
            want[7 + 2 * i] = static_cast<std::uint8_t>(i);
        }
        EXPECT_EQ(Ask({3, 0x27, 0x6A}), want) << +c.count << " " << c.listed;
    }
}

TEST_F(SimCommonServices, TalvikIsNotSupported) {
    EXPECT_EQ(Ask({1, 0x35, 0x40}), (Bytes{1, 0x36, 0x40, 0xFA, 0}));
    EXPECT_EQ(Ask({2, 0x25, 0x41}), Concat({2, 0x26, 0x41, 0xFA}, Bytes(16, 0)));
}

// ---- Short requests ----

TEST_F(SimCommonServices, ShortRequestsAreAnsweredUnknown) {
    // Each request at the length its handling reads (served) and one byte
    // short (answered 0xFA by the default service, nothing done).
    HoldNetworkSet();
    const struct {
        Bytes request;  // the whole request; its last byte is the last one read
        std::uint8_t answer_id;
    } cases[] = {
        {Concat({1, 0x3F, 0x69, 0}, Bytes(30, 7)), 0x40},
        {Concat({1, 0x64, 0x62, 0}, Bytes(16, 7)), 0x65},
        {{1, 0xC2, 0xFA, 2}, 0xC3},
        {{1, 0xDE, 0x01, 0, 0, 0, 0, 0}, 0xDF},
        {{1, 0xDE, 0x01, 0, 0, 0, 0, 1, 0x01, 0x90}, 0xDF},
        {{1, 0x2B, 0x39, 0, 1, 0, 0, 0, 1, 2, 3, 4}, 0x2C},
        {{1, 0x2D, 0x39, 0, 1, 2, 3, 4}, 0x2E},
        {{1, 0x31, 0x3B, 0, 0}, 0x32},
        {{1, 0x25, 0x33, 0, 0, 0x62, 0xF2, 0x10, 0, 0, 0x60}, 0x26},
        {{1, 0x27, 0x34, 0, 0, 1}, 0x28},
        {{1, 0x29, 0x36, 0, 1, 2, 3, 4}, 0x2A},
        {{1, 0x29, 0x38, 0, 1, 2, 3, 4}, 0x2A},
    };
    for (const auto& c : cases) {
        const Bytes cut(c.request.begin(), c.request.end() - 1);
        const std::size_t sent = g_upl.size();
        EXPECT_EQ(Ask(cut), (Bytes{1, c.answer_id, c.request[2], 0xFA})) << std::hex << +c.request[1];
        EXPECT_EQ(g_upl.size(), sent);
        const Bytes whole = Ask(c.request);
        // Served: a parked request or an answer that is not the unknown one.
        if (!whole.empty()) EXPECT_NE(whole.at(3), 0xFA) << std::hex << +c.request[1];
        sim_cache_writeback_done();
    }
    EXPECT_EQ(Bytes(Items().cbmi, Items().cbmi + 30), Bytes(30, 7));
    // A request of two bytes routes as service type 0 and holds no header.
    EXPECT_EQ(Ask({1, 0xC0}), (Bytes{1, 0xC1, 0x00, 0xFA}));
    EXPECT_EQ(Ask({1, 0xC0, 0x00}).size(), SIM_COMMON_PRESENCE_SIZE);
}

// ---- Routes ----

TEST_F(SimCommonServices, EveryRouteOfTheseServicesReachesAHandler) {
    // A handler of its own for each request and internal event routed to the
    // four services and to the plain ones: the server's routing ends in an
    // object that acts on it, never in the no-op of an unknown event.
    const OocHandler none = ooc_method_find(sim_srv_service(S::Default), 0x4242);
    std::vector<S> slots(sim_srv_plain_slots, sim_srv_plain_slots + sim_srv_plain_slot_count);
    for (S s : {S::CommonGSM, S::CommonPCN, S::Zizezu, S::talvik}) slots.push_back(s);
    auto ours = [&](S slot) { return std::find(slots.begin(), slots.end(), slot) != slots.end(); };
    unsigned requests = 0, events = 0;
    for (const SimReqRouteRow* r = SimReqRoute; r->request != 0; ++r) {
        if (!ours(r->service)) continue;
        ++requests;
        EXPECT_NE(ooc_method_find(sim_srv_service(r->service), static_cast<std::uint16_t>(r->event)), none)
            << std::hex << +r->request << " " << +r->service_type;
    }
    for (const SimEvtRouteRow* r = SimEvtRoute; r->id != 0; ++r) {
        if (!ours(r->service)) continue;
        ++events;
        EXPECT_NE(ooc_method_find(sim_srv_service(r->service), static_cast<std::uint16_t>(r->event)), none)
            << std::hex << r->id;
    }
    // Requests: 46 rows of the plain services and 31 of the four. Internal
    // events: 22 rows of the plain services, and the four answers that
    // CommonGSM and Zizezu wait for.
    EXPECT_EQ(requests, 77u);
    EXPECT_EQ(events, 26u);
}

// ---- Plain services ----

TEST_F(SimCommonServices, PlainServicesAnswerEveryRouteUnknownAndDropTheirEvents) {
    for (std::size_t i = 0; i < sim_srv_plain_slot_count; ++i) {
        EXPECT_EQ(static_cast<Service*>(sim_srv_service(sim_srv_plain_slots[i]))->cls, &SimPlainService_Class);
    }
    unsigned routes = 0;
    for (const SimReqRouteRow* r = SimReqRoute; r->request != 0; ++r) {
        bool plain = false;
        for (std::size_t i = 0; i < sim_srv_plain_slot_count; ++i) plain |= r->service == sim_srv_plain_slots[i];
        if (!plain) continue;
        ++routes;
        const Bytes request = {0x42, r->request, r->service_type, 1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(Ask(request), (Bytes{0x42, r->answer, r->service_type, 0xFA})) << std::hex << +r->request;
    }
    EXPECT_EQ(routes, 46u);
    // Their internal events and the answers of other servers are dropped.
    for (const SimEvtRouteRow* r = SimEvtRoute; r->id != 0; ++r) {
        bool plain = false;
        for (std::size_t i = 0; i < sim_srv_plain_slot_count; ++i) plain |= r->service == sim_srv_plain_slots[i];
        if (plain) Event(r->id, 1, 2);
    }
    replies.clear();
    const struct {
        std::uint8_t resource, id;
    } answers[] = {{0x0A, 0x33}, {0x03, 0x08}, {0x1B, 0x01}};
    for (const auto& a : answers) {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t b[4] = {5, a.id, 0, 1};
        std::memcpy(m, b, 4);
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&requester), ooc_ptr(m), static_cast<OocWord>(a.resource << 8 | a.id));
    }
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(g_upl.empty());
}

}  // namespace

}  // namespace srv_common_test
