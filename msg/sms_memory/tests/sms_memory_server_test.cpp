// The SMS memory server's message in: the requests of resource 0x14 reach
// their handlers, an unknown one gets the common answer with its id, the
// factory reset none; the states the SIM, security and state-control
// servers report; the SIM card server's record events reach the SIM
// memory. The server runs without the framework, over the real memories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "sim_msg.h"
#include "sms_mem_msg.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "sms_memory_server.h"
#include "sms_sim_memory.h"
#include "sms_test_support.h"

namespace sms_memory_server_test {

namespace {

using namespace sms_mem_test;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::uint8_t> g_inds;
void IndSink(std::uint8_t id) { g_inds.push_back(id); }
std::vector<std::uint16_t> g_sim_requests;
void SimSink(std::uint16_t id, std::uint8_t, std::uint8_t, const std::uint8_t*) { g_sim_requests.push_back(id); }

class SmsMemoryServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        g_inds.clear();
        g_sim_requests.clear();
        sms_memory_ind_sink_set(IndSink);
        sms_sim_request_sink_set(SimSink);
        sms_memory_server_start_detached();
    }
    void Restart() {
        for (void* const* m = mm_list(); *m; ++m) ooc_send0(*m, OOC_FINALIZE);
        sms_memory_server_start_detached();
    }
    void TearDown() override {
        for (void* const* m = mm_list(); *m; ++m) ooc_send0(*m, OOC_FINALIZE);
        mm_list_use(nullptr);
        sms_sim_request_sink_set(nullptr);
        sms_memory_ind_sink_set(nullptr);
        sms_memory_server_object_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
    }
    // Hands the server `bytes` under `key` from the test's client; the replies.
    std::vector<Bytes> In(std::uint16_t key, const Bytes& bytes) {
        std::vector<Bytes> replies;
        ReplyClient client{{&ReplyClient_Class}, &replies};
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(sms_memory_server(), CL_MESSAGE_IN, ooc_ptr(&client), ooc_ptr(m), key);
        return replies;
    }
    static std::uint16_t Key(std::uint8_t id) { return static_cast<std::uint16_t>(SMS_MEMORY_RESOURCE << 8 | id); }
    std::uint8_t Security() const { return sms_memory_server()->base.security_state; }

    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
};

TEST_F(SmsMemoryServerTest, UnknownRequestsGetTheCommonAnswerWithTheirId) {
    for (std::uint8_t id : {std::uint8_t{0x0A}, std::uint8_t{0x1E}, std::uint8_t{0x2C}, std::uint8_t{0x01}}) {
        const std::vector<Bytes> r = In(Key(id), {0x42, id, 0, 0});
        ASSERT_EQ(r.size(), 1u) << int(id);
        EXPECT_EQ(r[0], (Bytes{0x42, SMS_COMMON, 0x01, id, 0, 0, 0, 0})) << int(id);
    }
    // A message of another resource under a key the server does not know.
    const std::vector<Bytes> r = In(0x2102, {7, 0x02, 0, 0});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (Bytes{7, SMS_COMMON, 0x01, 0x02, 0, 0, 0, 0}));
}

TEST_F(SmsMemoryServerTest, RequestsReachTheirHandlers) {
    // The memory status with the SIM memory not loaded yet: result 15.
    const std::vector<Bytes> status = In(Key(SMS_MEM_STATUS_REQ), {3, SMS_MEM_STATUS_REQ, 0, 0});
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0], (Bytes{3, SMS_MEM_STATUS_RESP, SMS_MEM_SIM_NOT_READY, 0}));
    const std::vector<Bytes> ref = In(Key(SMS_MEM_REFERENCE_REQ), {4, SMS_MEM_REFERENCE_REQ, 0, 0});
    ASSERT_EQ(ref.size(), 1u);
    EXPECT_EQ(ref[0], (Bytes{4, SMS_MEM_REFERENCE_RESP, 0, 0, 0, 1, 0, 0}));
    // A folder list: the inbox and outbox at least.
    const std::vector<Bytes> folders = In(Key(SMS_MEM_FOLDERS_READ_REQ), {5, SMS_MEM_FOLDERS_READ_REQ, 0, 0});
    ASSERT_EQ(folders.size(), 1u);
    ASSERT_GE(folders[0].size(), 4u);
    EXPECT_EQ(folders[0][1], SMS_MEM_FOLDERS_READ_RESP);
    EXPECT_GE(folders[0][3], 2);
}

TEST_F(SmsMemoryServerTest, FactoryResetIsNotAnswered) {
    EXPECT_TRUE(In(0x3001, {0, 0x01, 0xFF, 0}).empty());
    EXPECT_EQ(g_inds, (std::vector<std::uint8_t>{SMS_MEM_ERASED_IND}));
    EXPECT_TRUE(In(0x3001, {0, 0x01, 0x02, 0}).empty());
}

TEST_F(SmsMemoryServerTest, SecurityStateFollowsItsServerUntilZero) {
    EXPECT_EQ(Security(), 99);
    struct Case {
        std::uint8_t kind, code;
        int expected;
    };
    const Case cases[] = {
        {1, 5, 5},   // a code state
        {4, 7, 5},   // another kind leaves it
        {1, 9, 9},
        {2, 3, 0},   // done: 0
        {1, 5, 0},   // and 0 for good
        {3, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(In(0x0810, {0, 0x10, c.kind, c.code, 0, 0, 0, 0}).empty());
        EXPECT_EQ(Security(), c.expected) << int(c.kind) << "/" << int(c.code);
    }
    // A message too short for the event is dropped.
    Restart();
    In(0x0810, {0, 0x10, 1, 4, 0, 0, 0});
    EXPECT_EQ(Security(), 99);
}

TEST_F(SmsMemoryServerTest, StatesOfTheSimAndStateControlServers) {
    EXPECT_EQ(sms_memory_server()->base.sim_state, 1);
    EXPECT_TRUE(In(0x09EF, {0, 0xEF, 0, 0, 6}).empty());
    EXPECT_EQ(sms_memory_server()->base.sim_state, 6);
    In(0x09EF, {0, 0xEF, 0, 0});  // no byte 4: kept
    EXPECT_EQ(sms_memory_server()->base.sim_state, 6);

    EXPECT_TRUE(In(0x1565, {0, 0x65, 0, 3}).empty());
    EXPECT_EQ(sms_memory_state()->phone_state, 3);
    EXPECT_TRUE(In(0x15C0, {0, 0xC0, SMS_PHONE_STATE_NORMAL, 0}).empty());
    EXPECT_EQ(sms_memory_state()->phone_state, SMS_PHONE_STATE_NORMAL);
}

TEST_F(SmsMemoryServerTest, SimRecordEventsReachTheSimMemory) {
    void* server = sms_memory_server();
    // The SIM server reports 3 records and ready: the memory reads each.
    ooc_send1(server, SIM_EV_SMS_7A, 3);
    ooc_send1(server, SIM_EV_SMS_75, SIM_SMS_READY);
    for (int r = 0; r < 3; ++r) {
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(SMS_SIM_IMAGE_SIZE));
        std::memset(block, 0, SMS_SIM_IMAGE_SIZE);
        ooc_send2(server, SIM_EV_SMS_STORAGE, SIM_SMS_READ_OK, ooc_ptr(block));
    }
    EXPECT_EQ(std::count(g_sim_requests.begin(), g_sim_requests.end(), 0x119F), 3);
    EXPECT_TRUE(mm_all_ready());
    EXPECT_EQ(std::count(g_inds.begin(), g_inds.end(), SMS_MEM_READY_IND), 1);
    const std::vector<Bytes> status = In(Key(SMS_MEM_STATUS_REQ), {3, SMS_MEM_STATUS_REQ, 0, 0});
    ASSERT_EQ(status.size(), 1u);
    ASSERT_EQ(status[0].size(), 4u + 2 * SMS_MEM_STATUS_SB_LENGTH);
    EXPECT_EQ(status[0][2], 0);
    EXPECT_EQ(status[0][16 + 2], SMS_MEMORY_SIM);
    EXPECT_EQ(status[0][16 + 5], 3);  // places
}

}  // namespace

}  // namespace sms_memory_server_test
