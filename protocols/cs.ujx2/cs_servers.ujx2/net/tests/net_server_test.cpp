// The network server's handler with a client object as requester: what it
// answers, what it indicates and what it asks the RM, the RM blocks made by
// the test. The ports take every message the server sends.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "seed_replay.h"
#include "NvdServer.h"
#include "kmf_msg.h"
#include "net_names.h"
#include "net_oper_record.h"
#include "net_rm_builders.h"
#include "net_server.h"
#include "net_server_fuzz.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rm_net.h"
#include "rm_sim.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Out {
    void* to;
    std::uint8_t kind;
    Bytes bytes;
};
std::vector<Out> g_out;
std::vector<int> g_acks;

Bytes Copy(const std::uint8_t* m) { return Bytes(m, m + kmf_payload_available(m)); }
void Respond(void* to, std::uint8_t* m) {
    g_out.push_back({to, 0, Copy(m)});
    CM_KMFMes_Free(m);
}
void Indicate(std::uint8_t* m) {
    g_out.push_back({nullptr, 1, Copy(m)});
    CM_KMFMes_Free(m);
}
void ToResource(std::uint8_t resource, std::uint8_t* m) {
    Bytes b = Copy(m);
    b.insert(b.begin(), resource);
    g_out.push_back({nullptr, 2, b});
    CM_KMFMes_Free(m);
}
std::vector<Bytes> g_rm;
std::vector<Bytes> g_rm_whole;  // each request's bytes
void RmRequest(std::uint8_t* r) { os_block_dealloc(r); }
// A request as {id high, id low, then its bytes after the id (wrapped: after
// the transaction's position, from it)}, the first three of them.
void Observe(const NetServerSent& sent) {
    if (sent.kind != 3) return;
    const Bytes& r = sent.bytes;
    g_rm_whole.push_back(r);
    std::uint16_t id;
    std::memcpy(&id, r.data(), 2);
    std::size_t from = 2;
    if (id == RM_WRAPPED_REQUEST) {
        std::memcpy(&id, r.data() + 2, 2);
        from = 4;
    }
    Bytes b = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    for (std::size_t i = from; i < r.size() && i < from + 3; ++i) b.push_back(r[i]);
    g_rm.push_back(b);
}
void Ack(int ack) { g_acks.push_back(ack); }
const NetServerPorts kPorts = {Respond, Indicate, ToResource, RmRequest, Ack};

ConnLayer g_client{&ConnLayer_Class, 0x24, 0, COMMMGR_NOT_REGISTERED_INDEX};
ConnLayer g_other{&ConnLayer_Class, 0x25, 0, COMMMGR_NOT_REGISTERED_INDEX};

// The RM request ids sent, as numbers.
std::vector<unsigned> RmIds() {
    std::vector<unsigned> ids;
    for (const Bytes& b : g_rm) ids.push_back(b[0] << 8 | b[1]);
    return ids;
}

class NetServer : public ::testing::Test {
protected:
    void SetUp() override {
        net_server_ports_set(&kPorts);
        net_server_observer_set(Observe);
        net_server_start_for_test();
        g_out.clear();
        g_rm.clear();
        g_rm_whole.clear();
        g_acks.clear();
    }
    void TearDown() override {
        NETServer_delete();
        net_server_ports_set(nullptr);
        net_server_observer_set(nullptr);
    }

    // A client message of resource 0x0A (or `key`); returns what it brought.
    std::vector<Out> Send(const Bytes& b, void* from = &g_client, std::uint16_t key = 0) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        if (!b.empty()) std::memcpy(m, b.data(), b.size());
        if (key == 0) key = static_cast<std::uint16_t>(NET_SERVER_RESOURCE << 8 | (b.size() > 1 ? b[1] : 0));
        const std::size_t before = g_out.size();
        net_server_message(from, m, key);
        return std::vector<Out>(g_out.begin() + static_cast<std::ptrdiff_t>(before), g_out.end());
    }
    // An RM block with sub-blocks.
    std::vector<Out> Block(std::uint16_t id, std::uint8_t trans, std::uint8_t cause = 0, const Bytes& data = {},
                           std::uint8_t count = 0, std::uint8_t extra = 0) {
        RM_BLOCK* b = rm_block_new(id, trans);
        b->cause = cause;
        b->extra = extra;
        if (!data.empty()) {
            b->data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(data.size())));
            std::memcpy(b->data, data.data(), data.size());
            b->length = static_cast<std::uint16_t>(data.size());
            b->count = count;
        }
        const std::size_t before = g_out.size();
        net_server_message(nullptr, reinterpret_cast<std::uint8_t*>(b), 0);
        return std::vector<Out>(g_out.begin() + static_cast<std::ptrdiff_t>(before), g_out.end());
    }
    std::uint8_t T() const { return net_server_rm_transaction(); }
};

// A registration status in a cell of PLMN 00 F1 10, location area 0x1234.
Bytes Registered(std::uint8_t status = 0, std::uint8_t mode = 2) {
    Bytes reg = {NET_SB_REG_STATUS, 8, status, mode, 0, 2, 0, 'T'};
    Bytes cell = {NET_SB_CELL, 20, 0x12, 0x34, 0, 0, 0, 1, 0x00, 0xF1, 0x10, 2, 3, 0, 0, 0, 0, 0, 0, 0};
    reg.insert(reg.end(), cell.begin(), cell.end());
    return reg;
}

TEST_F(NetServer, StartsIdleWithTheNoServiceStatus) {
    EXPECT_EQ(net_server_state(), 8);
    const auto out = Send({5, NET_REG_QUERY_REQ});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].to, &g_client);
    EXPECT_EQ(out[0].bytes, (Bytes{5, NET_REG_QUERY_RESP, 0, 1, 0, 8, 3, 0, 0, 0, 0, 0}));
}

TEST_F(NetServer, CommonMessagesAndUnknownRequests) {
    auto out = Send({7, NET_COMMON_MESSAGE, 0x02});
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].bytes.size(), 32u);
    EXPECT_EQ(Bytes(out[0].bytes.begin(), out[0].bytes.begin() + 10), (Bytes{7, 0xF0, 0x03, 1, 29, 5, 3, 1, 13, 22}));
    const std::string banner(reinterpret_cast<const char*>(out[0].bytes.data() + 10));
    EXPECT_EQ(banner.rfind("Net server, ", 0), 0u);
    EXPECT_EQ(banner.size(), 21u);
    EXPECT_TRUE(Send({7, NET_COMMON_MESSAGE, 0x01}).empty());
    EXPECT_EQ(Send({7, NET_COMMON_MESSAGE, 0x12})[0].bytes, (Bytes{7, 0xF0, 0x13, 3, 4, 0, 0, 0}));
    EXPECT_EQ(Send({7, NET_COMMON_MESSAGE, 0x44})[0].bytes, (Bytes{7, 0xF0, 0x01, 0xF0, 0, 0x44, 0, 0}));
    // 0x36 with its one parameter byte is not the server's.
    EXPECT_EQ(Send({3, 0x36, 1})[0].bytes, (Bytes{3, 0xF0, 0x01, 0x36, 0, 0, 0, 0}));
    // Too short for what the request reads: not identified; below two
    // bytes: freed without an answer.
    EXPECT_EQ(Send({4, NET_OPER_NAME_GET_REQ, 0, 0, 0})[0].bytes, (Bytes{4, 0xF0, 0x01, 0x28, 0, 0, 0, 0}));
    EXPECT_EQ(Send({4, NET_OPER_NAME_GET_REQ, 0, 0, 0, 0})[0].bytes.size(), 10u);
    EXPECT_TRUE(Send({4}, &g_client, 0x0A00).empty());
    // Field test items {0x1304, 0x0001}: "CH: " with no channel is "OFF".
    out = Send({2, NET_COMMON_MESSAGE, 0x04, 2, 0x13, 0x04, 0x00, 0x01});
    ASSERT_EQ(out.size(), 1u);
    const Bytes& ft = out[0].bytes;
    ASSERT_GE(ft.size(), 4u + 12u);
    EXPECT_EQ(Bytes(ft.begin(), ft.begin() + 4), (Bytes{2, 0xF0, 0x05, 2}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ft.data() + 8)), "OFF");
    EXPECT_EQ(Bytes(ft.end() - 8, ft.end()), (Bytes{0, 0, 8, 0, 0x00, 0x01, 1, 0}));
    // 0x28 with bytes 4-5 00 05: no lookup, the value answered as 05 00.
    EXPECT_EQ(Send({9, NET_OPER_NAME_GET_REQ, 1, 0, 0x00, 0x05, 0, 0})[0].bytes,
              (Bytes{9, NET_OPER_NAME_GET_RESP, 2, 0, 0x05, 0x00, 0, 0, 0, 0}));
}

TEST_F(NetServer, PreemptionAndBusyAnswers) {
    // A search (priority 3) waits for block 4.
    EXPECT_TRUE(Send({1, NET_SEARCH_REQ, 0, 0}).empty());
    EXPECT_EQ(net_server_state(), 17);
    ASSERT_EQ(g_rm.size(), 1u);
    EXPECT_EQ(g_rm[0], (Bytes{5553 >> 8, 5553 & 0xFF, T(), 2, 0}));
    // A signal query (priority 1) is busy; a selection (2) too.
    EXPECT_EQ(Send({2, NET_SIGNAL_QUERY_REQ, 0, 1, 0, 0, 0, 0}, &g_other)[0].bytes,
              (Bytes{2, NET_SIGNAL_QUERY_RESP, 8, 0, 0}));
    EXPECT_EQ(Send({3, NET_SELECT_REQ, 0, 1, NET_SB_SEL_MODE, 4, 2, 0}, &g_other)[0].bytes,
              (Bytes{3, NET_SELECT_RESP, 8, 0, 0}));
    // A block 4 of another transaction does not end the search.
    Block(RM_NET_SEARCH_CNF, static_cast<std::uint8_t>(T() + 1));
    EXPECT_EQ(net_server_state(), 17);
    // An equal priority search ends the first with 18 and starts anew.
    auto out = Send({4, NET_SEARCH_REQ, 0, 0}, &g_other);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].to, &g_client);
    EXPECT_EQ(out[0].bytes, (Bytes{1, NET_SEARCH_RESP, 18, 0, 0}));
    EXPECT_EQ(net_server_state(), 17);
    // CS control (254) ends it and, before the CS data are initialised,
    // waits for block 14.
    out = Send({5, NET_CS_CONTROL_REQ, 0});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, (Bytes{4, NET_SEARCH_RESP, 18, 0, 0}));
    EXPECT_EQ(net_server_state(), 14);
    g_rm.clear();
    Block(RM_NET_CS_DATA_INIT_IND, 0);
    EXPECT_EQ(RmIds(), (std::vector<unsigned>{5573, 5502, 5560}));
    EXPECT_EQ(g_rm[1], (Bytes{5502 >> 8, 5502 & 0xFF, 0, 7, 0}));
    EXPECT_EQ(net_server_state(), 13);
    out = Block(RM_NET_CS_CONTROL_RESP, T());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].bytes, (Bytes{0, NET_CS_STATE_IND, 0, 0}));
    EXPECT_EQ(out[1].bytes, (Bytes{5, NET_CS_CONTROL_RESP, 0, 0, 0}));
    EXPECT_EQ(net_server_state(), 8);
}

TEST_F(NetServer, SearchCancelAndSelectionCancel) {
    EXPECT_EQ(Send({1, NET_SEARCH_CANCEL_REQ})[0].bytes, (Bytes{1, NET_SEARCH_CANCEL_RESP, 10}));
    Send({2, NET_SEARCH_REQ, 0, 0});
    auto out = Send({3, NET_SEARCH_CANCEL_REQ});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, (Bytes{2, NET_SEARCH_RESP, 18, 0, 0}));
    EXPECT_EQ(RmIds().back(), 5566u);
    EXPECT_EQ(net_server_state(), 6);
    out = Block(RM_NET_SEARCH_CANCEL_CNF, T());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, (Bytes{3, NET_SEARCH_CANCEL_RESP, 0}));

    // An automatic selection: 0x09 is answered with 10 and it goes on; a
    // search then aborts it.
    Send({4, NET_SELECT_REQ, 0, 1, NET_SB_SEL_MODE, 4, 2, 0});
    EXPECT_EQ(RmIds().back(), unsigned{CS_PLMN_PREPROG_SELECTION});
    EXPECT_EQ(Send({5, NET_SELECT_CANCEL_REQ})[0].bytes, (Bytes{5, NET_SELECT_CANCEL_RESP, 10}));
    EXPECT_EQ(net_server_state(), 16);
    out = Block(RM_NET_SELECT_CNF, T(), 0, Registered(), 2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Bytes(out[0].bytes.begin(), out[0].bytes.begin() + 4), (Bytes{4, NET_SELECT_RESP, 0, 2}));
    EXPECT_EQ(out[0].bytes.size(), 4 + Registered().size());
    Send({6, NET_SELECT_REQ, 0, 1, NET_SB_SEL_MODE, 4, 3, 0});
    EXPECT_EQ(RmIds().back(), unsigned{NET_RM_USER_RESELECTION_REQ});
    out = Send({7, NET_SEARCH_REQ, 0, 0});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, (Bytes{6, NET_SELECT_RESP, 18, 0, 0}));
    EXPECT_EQ(net_server_state(), 17);
}

TEST_F(NetServer, ParameterErrorsSendNothing) {
    struct Case {
        Bytes request;
        Bytes answer;
    };
    const Case cases[] = {
        {{1, NET_SERVICE_MODE_REQ, 3}, {1, NET_SERVICE_MODE_RESP, 2, 3}},
        {{2, NET_SEL_MODE_SET_REQ, 3}, {2, NET_SEL_MODE_SET_RESP, 2}},
        {{3, NET_SEARCH_REQ, 4, 0}, {3, NET_SEARCH_RESP, 2, 0, 0}},
        {{4, NET_SEARCH_REQ, 0, 1, NET_SB_CS_VALUE, 4, 4, 0}, {4, NET_SEARCH_RESP, 2, 0, 0}},
        {{5, NET_INFO_QUERY_REQ, 2}, {5, NET_INFO_QUERY_RESP, 2, 0, 0}},
        {{6, NET_SELECT_REQ, 0, 0}, {6, NET_SELECT_RESP, 2, 0, 0}},
        {{7, NET_SELECT_REQ, 0, 1, NET_SB_SEL_MODE, 4, 0, 0}, {7, NET_SELECT_RESP, 2, 0, 0}},
        // A manual selection by a result index without search results.
        {{8, NET_SELECT_REQ, 0, 1, NET_SB_SEL_MODE, 4, 1, 3}, {8, NET_SELECT_RESP, 2, 0, 0}},
        {{9, NET_CS_CONTROL_REQ, 4, 0}, {9, NET_CS_CONTROL_RESP, 0, 2, 4}},
        {{10, NET_CS_CONTROL_REQ, 3, 1, NET_SB_CS_VALUE, 4, 4, 0}, {10, NET_CS_CONTROL_RESP, 0, 2, 3}},
        {{11, NET_CS_CONTROL_REQ, 1, 1, NET_SB_RESUME_TYPE, 4, 1, 0}, {11, NET_CS_CONTROL_RESP, 0, 2, 1}},
        {{12, NET_SIGNAL_QUERY_REQ, 2, 1, 0, 0, 0, 0}, {12, NET_SIGNAL_QUERY_RESP, 2, 0, 0}},
        {{13, NET_SIGNAL_QUERY_REQ, 0, 3, 0, 0, 0, 0}, {13, NET_SIGNAL_QUERY_RESP, 2, 0, 0}},
        {{14, NET_CHANNEL_LOCK_REQ, 0, 0}, {14, NET_CHANNEL_LOCK_RESP, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.request[0]));
        g_rm.clear();
        const auto out = Send(c.request);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].bytes, c.answer);
        EXPECT_TRUE(g_rm.empty());
        EXPECT_EQ(net_server_state(), 8);
    }
}

TEST_F(NetServer, SignalAndServiceModeAndUnsolicitedBlocks) {
    auto out = Block(RM_NET_SIGNAL_IND, 0, 40, {}, 0, 3);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, 1);
    EXPECT_EQ(out[0].bytes, (Bytes{0, NET_SIGNAL_IND, 40, 3}));
    EXPECT_EQ(Send({2, NET_SIGNAL_QUERY_REQ, 0, 2, 0, 0, 0, 0})[0].bytes,
              (Bytes{2, NET_SIGNAL_QUERY_RESP, 0, 1, 4, 4, 40, 3}));
    Send({3, NET_SERVICE_MODE_REQ, 1});
    EXPECT_EQ(g_rm.back(), (Bytes{5546 >> 8, 5546 & 0xFF, T(), 0}));
    EXPECT_EQ(Block(RM_NET_SERVICE_CNF, T(), 0, {}, 0, 1)[0].bytes, (Bytes{3, NET_SERVICE_MODE_RESP, 0, 1}));
    EXPECT_EQ(Block(RM_NET_VALUE_IND, 0, 2)[0].bytes, (Bytes{0, NET_CAUSE_IND, 2, 0}));
    EXPECT_EQ(Block(RM_NET_TIME_IND, 0, 0, {NET_SB_TIME, 12, 26, 12, 19, 20, 0, 0, 0, 100, 0, 0}, 1)[0].bytes,
              (Bytes{0, NET_TIME_IND, 0, 1, NET_SB_TIME, 12, 26, 12, 19, 20, 0, 0, 0, 100, 0, 0}));
    EXPECT_EQ(Block(RM_NET_SIM_REFRESH_IND, 0)[0].bytes, (Bytes{9, 0, 0x3B, 104, 0}));
    // A block the server does not know is freed without effect.
    EXPECT_TRUE(Block(30, 0).empty());
    // The SIM's answer to 0x3B goes on to the RM as 5572.
    g_rm.clear();
    Send({0, 0x3C, 104, 0x4A}, &g_client, 0x093C);
    EXPECT_EQ(g_rm, (std::vector<Bytes>{{5572 >> 8, 5572 & 0xFF, 0, 0}}));
}

TEST_F(NetServer, RegistrationWaitsForTheOperatorList) {
    // Registered, but the SIM's operator list is not loaded: no indication.
    auto out = Block(RM_NET_REG_STATUS_IND, 0, 0, Registered(), 2);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(net_server_registered());
    // The query answers the cache alone meanwhile.
    out = Send({1, NET_REG_QUERY_REQ});
    Bytes expected = {1, NET_REG_QUERY_RESP, 0, 2};
    const Bytes reg = Registered();
    expected.insert(expected.end(), reg.begin(), reg.end());
    EXPECT_EQ(out[0].bytes, expected);
    // The list arrives (empty): the RM hears 5575 and reports again.
    g_rm.clear();
    Send({0, 0x34, 19, 1, 0, 0, 0, 0}, &g_client, 0x0934);
    EXPECT_EQ(RmIds(), (std::vector<unsigned>{NET_RM_OPER_NAMES_CHANGED_IND}));
    out = Block(RM_NET_REG_STATUS_IND, 0, 0, Registered(), 2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, 1);
    expected[0] = 0;
    expected[1] = NET_REG_CHANGE_IND;
    EXPECT_EQ(out[0].bytes, expected);
    // A selection mode 1 in a status other than 7 and 8 is stored.
    Block(RM_NET_REG_STATUS_IND, 0, 0, Registered(0, 1), 2);
    EXPECT_EQ(net_server_selection_mode(), 1);
    Block(RM_NET_REG_STATUS_IND, 0, 0, Registered(7, 2), 2);
    EXPECT_EQ(net_server_selection_mode(), 1);
    EXPECT_FALSE(net_server_registered());
}

TEST_F(NetServer, SelectionModeFourAndSearchResults) {
    // Search results of two networks, all answered in mode 0.
    Send({1, NET_SEARCH_REQ, 0, 0});
    Bytes data = {NET_SB_SEARCH_ITEM, 8, 1, 0, 0, 1, 0, 'A', NET_SB_SEARCH_ITEM, 8, 2, 1, 0, 1, 0, 'B'};
    const Bytes infos = {NET_SB_PLMN_INFO, 8, 0x00, 0xF1, 0x10, 0, 1, 0, NET_SB_PLMN_INFO, 8, 0x00, 0xF1, 0x20, 1, 1, 0};
    data.insert(data.end(), infos.begin(), infos.end());
    auto out = Block(RM_NET_SEARCH_CNF, T(), 0, data, 4);
    ASSERT_EQ(out.size(), 1u);
    Bytes expected = {1, NET_SEARCH_RESP, 0, 4};
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(out[0].bytes, expected);
    // A manual selection by result index 1 takes the second network's band.
    g_rm.clear();
    Send({2, NET_SELECT_REQ, 0, 1, NET_SB_SEL_MODE, 4, 1, 1});
    ASSERT_EQ(g_rm.size(), 1u);
    EXPECT_EQ(g_rm[0], (Bytes{5554 >> 8, 5554 & 0xFF, T(), 0x00, 0xF1}));
    Block(RM_NET_SELECT_CNF, T());
    // Mode 4: 5550 at once, the results dropped.
    g_rm.clear();
    EXPECT_EQ(Send({3, NET_SELECT_REQ, 0, 1, NET_SB_SEL_MODE, 4, 4, 0})[0].bytes, (Bytes{3, NET_SELECT_RESP, 0, 0}));
    EXPECT_EQ(RmIds(), (std::vector<unsigned>{CS_PLMN_NO_USER_SELECTION}));
    EXPECT_EQ(Send({4, NET_SEARCH_REQ, 2, 0})[0].bytes, (Bytes{4, NET_SEARCH_RESP, 5, 0, 0}));
}

// The search results named from the SIM: network 2 has record 2 in the
// operator list, read while the search waits; its longer name rebuilds the
// results as all items, then all PLMN sub-blocks.
TEST_F(NetServer, SearchResultsTakeTheSimsNames) {
    Send({0, 0x34, 19, 1, 1, 0, 0, 0, 0x00, 0xF1, 0x20, 0x00, 0x00, 0xFF, 0xFF, 2}, &g_client, 0x0934);
    Send({1, NET_SEARCH_REQ, 0, 0});
    const Bytes item1 = {NET_SB_SEARCH_ITEM, 8, 1, 0, 0, 1, 0, 'A'}, item2 = {NET_SB_SEARCH_ITEM, 8, 2, 1, 0, 1, 0, 'B'};
    const Bytes info1 = {NET_SB_PLMN_INFO, 8, 0x00, 0xF1, 0x10, 0, 1, 0},
                info2 = {NET_SB_PLMN_INFO, 8, 0x00, 0xF1, 0x20, 1, 1, 0};
    Bytes data = item1;
    for (const Bytes* b : {&info1, &item2, &info2}) data.insert(data.end(), b->begin(), b->end());
    g_out.clear();
    Block(RM_NET_SEARCH_CNF, T(), 0, data, 4);
    EXPECT_EQ(net_server_state(), 0);
    ASSERT_EQ(g_out.size(), 1u);
    EXPECT_EQ(g_out[0].bytes, (Bytes{9, 0, 0x33, 20, 0, 2}));
    // A request of lower priority meanwhile is busy.
    EXPECT_EQ(Send({2, NET_INFO_QUERY_REQ, 1}, &g_other)[0].bytes, (Bytes{2, NET_INFO_QUERY_RESP, 8, 0, 0}));
    // Record 2: full name "Zed" (UCS-2); the sub-block head low byte first.
    const Bytes full = {0x85, 0x00, 13, 0x00, 1, 7, 0x90, 0, 'Z', 0, 'e', 0, 'd'};
    Bytes answer = {0, 0x34, 20, 1, 2, 1, 0, 0};
    answer.insert(answer.end(), full.begin(), full.end());
    g_rm.clear();
    const auto out = Send(answer, &g_client, 0x0934);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(RmIds(), (std::vector<unsigned>{NET_RM_OPER_NAMES_CHANGED_IND}));
    const Bytes named = {NET_SB_SEARCH_ITEM, 12, 2, 1, 0, 3, 0, 'Z', 0, 'e', 0, 'd'};
    Bytes expected = {1, NET_SEARCH_RESP, 0, 4};
    for (const Bytes* b : {&item1, &named, &info1, &info2}) expected.insert(expected.end(), b->begin(), b->end());
    EXPECT_EQ(out[0].bytes, expected);
    EXPECT_EQ(net_server_state(), 8);
}

// A mode-4 selection while the naming pass waits first ends the search.
TEST_F(NetServer, SelectionModeFourDuringTheNamingPass) {
    Send({0, 0x34, 19, 1, 1, 0, 0, 0, 0x00, 0xF1, 0x10, 0x00, 0x00, 0xFF, 0xFF, 3}, &g_client, 0x0934);
    Send({1, NET_SEARCH_REQ, 1, 0});
    Block(RM_NET_SEARCH_CNF, T(), 0, {NET_SB_SEARCH_ITEM, 8, 1, 0, 0, 1, 0, 'A', NET_SB_PLMN_INFO, 8, 0x00, 0xF1, 0x10, 0, 1, 0}, 2);
    ASSERT_EQ(net_server_state(), 0);
    const auto out = Send({2, NET_SELECT_REQ, 0, 1, NET_SB_SEL_MODE, 4, 4, 0}, &g_other);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].bytes, (Bytes{1, NET_SEARCH_RESP, 18, 0, 0}));
    EXPECT_EQ(out[1].bytes, (Bytes{2, NET_SELECT_RESP, 0, 0}));
    EXPECT_EQ(net_server_state(), 8);
    // The record's answer now has no pass to go on with.
    EXPECT_TRUE(Send({0, 0x34, 20, 36, 3, 0, 0, 0}, &g_client, 0x0934).empty());
}

// A manual selection of a PLMN with band 2 and no search results: RM CS
// value 7.
TEST_F(NetServer, ManualSelectionWithoutResultsTakesBandTwo) {
    Send({1, NET_SELECT_REQ, 0, 2, NET_SB_SEL_MODE, 4, 1, 0, NET_SB_PLMN, 8, 0x42, 0xF4, 0x10, 2, 0, 0});
    ASSERT_EQ(g_rm.size(), 1u);
    EXPECT_EQ(g_rm[0], (Bytes{5554 >> 8, 5554 & 0xFF, T(), 0x42, 0xF4}));
    ASSERT_EQ(g_rm_whole.back().size(), 10u);
    EXPECT_EQ(Bytes(g_rm_whole.back().begin() + 5, g_rm_whole.back().end()), (Bytes{0x42, 0xF4, 0x10, 7, 0}));
    EXPECT_EQ(net_server_state(), 16);
    // 0x09 during a manual selection: aborted, 5552, and block 6 answers.
    auto out = Send({2, NET_SELECT_CANCEL_REQ});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, (Bytes{1, NET_SELECT_RESP, 18, 0, 0}));
    EXPECT_EQ(RmIds().back(), 5552u);
    out = Block(RM_NET_SELECT_CANCEL_CNF, T());
    EXPECT_EQ(out[0].bytes, (Bytes{2, NET_SELECT_CANCEL_RESP, 0}));
}

TEST_F(NetServer, DeactivationAndTheCsDownState) {
    Send({1, NET_SEARCH_REQ, 0, 0});
    ooc_send0(NETServer_object(), CL_DEACTIVATE);
    EXPECT_EQ(g_acks, (std::vector<int>{2}));
    ASSERT_FALSE(g_out.empty());
    EXPECT_EQ(g_out.back().bytes, (Bytes{1, NET_SEARCH_RESP, 18, 0, 0}));
    EXPECT_EQ(RmIds().back(), unsigned{CS_POWER_OFF});
    EXPECT_EQ(net_server_state(), 2);
    // Everything is not identified now; a block 0 of another transaction
    // does not complete the stop.
    EXPECT_EQ(Send({5, NET_REG_QUERY_REQ})[0].bytes, (Bytes{5, 0xF0, 0x01, 0x00, 0, 0, 0, 0}));
    Block(RM_NET_CS_CONTROL_RESP, static_cast<std::uint8_t>(T() + 1));
    EXPECT_EQ(g_acks.size(), 1u);
    Block(RM_NET_CS_CONTROL_RESP, T());
    EXPECT_EQ(g_acks, (std::vector<int>{2, 0}));
    EXPECT_EQ(net_server_state(), 8);
}

TEST_F(NetServer, SimStatusAndNameString) {
    Send({0, 0xEE, 0, 59}, &g_client, 0x09EE);
    ASSERT_FALSE(g_out.empty());
    EXPECT_EQ(g_out.back().bytes, (Bytes{9, 0, 0x33, 19, 0}));
    EXPECT_EQ(RmIds(), (std::vector<unsigned>{5541}));
    g_rm.clear();
    // A name string "AB": kept, and the RM hears of it.
    Send({0, 0x34, 62, 1, 0, 'A', 0, 'B', 0, 0}, &g_client, 0x0934);
    std::uint16_t n = 0;
    const gsm_ucs2* s = net_sim_name_string_get(&n);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(s[0], u'A');
    EXPECT_EQ(RmIds(), (std::vector<unsigned>{NET_RM_OPER_NAMES_CHANGED_IND}));
    // The RM names the network with it.
    const RmNetNameSource* rm = net_rm_name_source();
    ASSERT_NE(rm->sim_name, nullptr);
    EXPECT_EQ(rm->sim_name(), s);
    Send({0, 0x34, 62, 36}, &g_client, 0x0934);
    EXPECT_EQ(net_sim_name_string_get(&n), nullptr);
    EXPECT_EQ(rm->sim_name(), nullptr);
}

// Group 50 in a permanent memory of the test's own: the operator record
// and the selection mode stored, announced and restored.
class NetServerStore : public NetServer {
protected:
    void SetUp() override {
        pmm_init();
        ASSERT_TRUE(pmm_started());
        NetServer::SetUp();
    }
    void TearDown() override {
        NetServer::TearDown();
        pmm_stop();
    }
    PmmTestFolder folder_;
};

// A set request for `plmn` with `n` data bytes (i & 0xFF), as pieces.
Bytes SetRequest(const std::uint8_t* plmn, std::size_t n) {
    Bytes data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i);
    Bytes b = {6, NET_OPER_RECORD_SET_REQ, 3, 0, 0, 0, 0, 1, NET_SB_PLMN, 8, plmn[0], plmn[1], plmn[2], 2, 0, 0};
    if (n == 0) return b;
    NET_OPER_RECORD r{7, 8, 9, 3, static_cast<std::uint16_t>(n), data.data()};
    Bytes pieces(n + 64);
    std::uint8_t count = 0;
    pieces.resize(net_oper_record_pieces(r, pieces.data(), pieces.size(), &count));
    b.insert(b.end(), pieces.begin(), pieces.end());
    b[7] = static_cast<std::uint8_t>(1 + count);
    return b;
}

TEST_F(NetServerStore, OperatorRecordStoredAnnouncedAndRestored) {
    // MCC 244, MNC 5 (42 F4 50): 300 bytes as pieces of 252 and 60 bytes.
    const std::uint8_t plmn[3] = {0x42, 0xF4, 0x50};
    EXPECT_EQ(Send({1, NET_OPER_RECORD_GET_REQ, 1, 0, 0, 0, 0, 0})[0].bytes,
              (Bytes{1, NET_OPER_RECORD_GET_RESP, 20, 0, 0, 0, 0, 0}));
    auto out = Send(SetRequest(plmn, 300));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, (Bytes{6, NET_OPER_RECORD_SET_RESP, 0, 0, 0, 0}));
    out = Send({2, NET_OPER_RECORD_GET_REQ, 1, 0, 0, 0, 0, 0});
    ASSERT_EQ(out.size(), 1u);
    const Bytes& got = out[0].bytes;
    ASSERT_EQ(got.size(), 8u + 8 + 252 + 60);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 16),
              (Bytes{2, NET_OPER_RECORD_GET_RESP, 0, 3, 0, 0, 0, 3, NET_SB_PLMN, 8, 0x42, 0xF4, 0x50, 2, 0, 0}));
    EXPECT_EQ(got[16], NET_SB_OPER_DATA);
    EXPECT_EQ(got[17], 252);
    EXPECT_EQ(got[16 + 252], NET_SB_OPER_DATA_CONT);
    EXPECT_EQ(got[16 + 253], 60);
    // Another network has no record: its PLMN alone.
    EXPECT_EQ(Send({3, NET_OPER_RECORD_GET_REQ, 0, 0, 0, 0, 0, 1, NET_SB_PLMN, 8, 0x42, 0xF4, 0x60, 2, 0, 0})[0].bytes,
              (Bytes{3, NET_OPER_RECORD_GET_RESP, 0, 0, 0, 0, 0, 1, NET_SB_PLMN, 8, 0x42, 0xF4, 0x60, 2, 0, 0}));

    // Registered to that network (the SIM's list loaded): the indication,
    // then the record.
    Send({0, 0x34, 19, 1, 0, 0, 0, 0}, &g_client, 0x0934);
    Bytes reg = Registered();
    reg[8 + 8] = 0x42;
    reg[8 + 9] = 0xF4;
    reg[8 + 10] = 0x50;
    out = Block(RM_NET_REG_STATUS_IND, 0, 0, reg, 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].bytes[1], NET_REG_CHANGE_IND);
    EXPECT_EQ(Bytes(out[1].bytes.begin(), out[1].bytes.begin() + 4), (Bytes{0, NET_OPER_RECORD_IND, 3, 3}));
    // Deleted for the current network: the indication with the PLMN alone
    // and a registration indication.
    out = Send(SetRequest(plmn, 0));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].bytes, (Bytes{6, NET_OPER_RECORD_SET_RESP, 0, 0, 0, 0}));
    EXPECT_EQ(out[1].bytes, (Bytes{0, NET_OPER_RECORD_IND, 0, 1, NET_SB_PLMN, 8, 0x42, 0xF4, 0x50, 2, 0, 0}));
    EXPECT_EQ(out[2].bytes[1], NET_REG_CHANGE_IND);
    // A set without its PLMN stores nothing.
    EXPECT_EQ(Send({7, NET_OPER_RECORD_SET_REQ, 3, 0, 0, 0, 0, 0})[0].bytes,
              (Bytes{7, NET_OPER_RECORD_SET_RESP, 2, 0, 0, 0}));

    // The selection mode of a registration is stored; a new start reads it.
    Block(RM_NET_REG_STATUS_IND, 0, 0, Registered(0, 1), 2);
    net_server_start_for_test();
    EXPECT_EQ(net_server_selection_mode(), 1);
    // The restore through the owners' table: the group cleared, mode 2 again
    // (the RM told with 5555), no record left.
    Send(SetRequest(plmn, 10));
    g_rm.clear();
    EXPECT_EQ(nvd_owner_restore(NET_PMM_GROUP, 1), 1);
    EXPECT_EQ(nvd_owner_restore(NET_PMM_GROUP, 0), 0);
    EXPECT_EQ(net_server_selection_mode(), 2);
    EXPECT_EQ(RmIds(), (std::vector<unsigned>{CS_PLMN_SELECTION_MODE}));
    EXPECT_EQ(Send({8, NET_OPER_RECORD_GET_REQ, 1, 0, 0, 0, 0, 0})[0].bytes[2], 20);
    net_server_start_for_test();
    EXPECT_EQ(net_server_selection_mode(), 2);
}

TEST(NetServerFuzzSeeds, ReplayThroughTheIntake) {
    const std::vector<Bytes> seeds = {
        {2, 0, 1, 0x00},
        {4, 0, 1, 0x03, 0, 0, 2, 0, 2, 0x05},
        {8, 1, 0, 0x34, 19, 1, 60, 0, 0, 0},
        {12, 4, 1, 0, 2, 0, 0, 8, 0, 0, 0, 0, 0, 0},
        {3, 3, 1, 0xF0, 0x04},
        {},
    };
    EXPECT_EQ(fuzz_seeds_replay(seeds, "net_server", net_server_fuzz_one), 6u);
}

}  // namespace
