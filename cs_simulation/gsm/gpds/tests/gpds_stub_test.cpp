// The packet-data stub in this process: its answers to the two requests and
// the indications the command port asks for, with the framework's sends
// taken by the test; the ports and the interrupt with a remote call that
// runs at once; the replay of the fuzz target's seeds. The stub inside a
// running phone is shown by the cellular keys' phone scenario.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SimOS.h"
#include "gpds_fuzz.h"
#include "gpds_stub.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "seed_replay.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Sent {
    bool response;
    void* to;
    Bytes payload;
};
std::vector<Sent> g_sent;

void Keep(bool response, void* to, std::uint8_t* m) {
    g_sent.push_back({response, to, Bytes(m, m + kmf_payload_available(m))});
    CM_KMFMes_Free(m);
}
void Respond(void* to, void*, std::uint8_t* m) { Keep(true, to, m); }
void Indicate(void*, std::uint8_t* m) { Keep(false, nullptr, m); }
const GpdsStubSends kSends = {Respond, Indicate};

std::mutex g_lock;
std::vector<std::string> g_status;
void Status(SimHandle, std::uint32_t length, const void* data) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_status.emplace_back(static_cast<const char*>(data), length);
}
std::vector<std::string> StatusShown() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_status;
}

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// The remote call run at once, on the writer's thread.
void RunNow(KavoNOS_RPCFunction function, SimWord a1, SimWord a2, SimWord a3) {
    KavoNOS_RPCMsg m{KAVO_RPC_KIND_CALL, function, a1, a2, a3, 0};
    function(&m);
}

class GpdsStubTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sent.clear();
        gpds_stub_sends_set(&kSends);
        // The stub as its task made it: registered with its number and
        // resource.
        GpdsStub* stub = gpds_stub_object();
        *stub = GpdsStub{};
        stub->cl = ConnLayer{&GpdsStub_Class, GPDS_STUB_OBJECT, GPDS_RESOURCE, 0};
        stub->context = 1;
        blocks_ = LiveBlocks();
    }
    void TearDown() override {
        gpds_sim_data_service_set(GPDS_DATA_SERVICE_DEFAULT);
        gpds_stub_sends_set(nullptr);
        *gpds_stub_object() = GpdsStub{};
        EXPECT_EQ(LiveBlocks(), blocks_);
    }
    static void Message(std::uint8_t id, const Bytes& payload) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, payload.data(), payload.size());
        gpds_stub_message(reinterpret_cast<void*>(0x1234), m, static_cast<std::uint16_t>(GPDS_RESOURCE << 8 | id));
    }
    static std::uint16_t Command(std::uint32_t value) {
        KavoNOS_RPCMsg m{KAVO_RPC_KIND_CALL, gpds_stub_indication, 0, value, 0, 0};
        return gpds_stub_indication(&m);
    }
    std::uint32_t blocks_ = 0;
};

TEST_F(GpdsStubTest, TwoRequests02GiveTwoResponsesAndTwoIndications) {
    Message(GPDS_REQ_02, {7, GPDS_REQ_02, 0x55, 0x66});
    Message(GPDS_REQ_02, {8, GPDS_REQ_02});
    ASSERT_EQ(g_sent.size(), 4u);
    void* const requester = reinterpret_cast<void*>(0x1234);
    EXPECT_TRUE(g_sent[0].response);
    EXPECT_EQ(g_sent[0].to, requester);
    EXPECT_EQ(g_sent[0].payload, (Bytes{7, GPDS_RESP_03, 0, 1}));
    EXPECT_FALSE(g_sent[1].response);
    EXPECT_EQ(g_sent[1].payload, (Bytes{0, GPDS_IND_04, 0}));
    EXPECT_EQ(g_sent[2].payload, (Bytes{8, GPDS_RESP_03, 0, 1}));
    EXPECT_EQ(g_sent[3].payload, (Bytes{0, GPDS_IND_04, 0}));
    EXPECT_EQ(gpds_stub_object()->requests, 2);
}

TEST_F(GpdsStubTest, Request19GetsTheContextByteAndZeros) {
    Message(GPDS_REQ_19, {9, GPDS_REQ_19, 0xEE, 0xEE, 0xEE, 0xEE});
    ASSERT_EQ(g_sent.size(), 1u);
    Bytes expected(GPDS_RESP_1A_LENGTH, 0);
    expected[0] = 9;
    expected[1] = GPDS_RESP_1A;
    expected[2] = 1;
    EXPECT_TRUE(g_sent[0].response);
    EXPECT_EQ(g_sent[0].payload, expected);
}

// The context byte is the test's while it sets one, from the next answer
// on; then the default comes back.
TEST_F(GpdsStubTest, Request19AnswersTheContextByteATestSets) {
    EXPECT_EQ(gpds_sim_data_service(), GPDS_DATA_SERVICE_DEFAULT);
    for (std::uint8_t v : {0, 2, 1, 0}) {
        SCOPED_TRACE(int(v));
        g_sent.clear();
        gpds_sim_data_service_set(v);
        Message(GPDS_REQ_19, {3, GPDS_REQ_19});
        ASSERT_EQ(g_sent.size(), 1u);
        ASSERT_EQ(g_sent[0].payload.size(), GPDS_RESP_1A_LENGTH);
        EXPECT_EQ(g_sent[0].payload[2], v);
        EXPECT_EQ(gpds_stub_object()->context, v);
    }
    gpds_sim_data_service_set(GPDS_DATA_SERVICE_DEFAULT);
    g_sent.clear();
    Message(GPDS_REQ_19, {4, GPDS_REQ_19});
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].payload[2], GPDS_DATA_SERVICE_DEFAULT);
}

TEST_F(GpdsStubTest, OtherMessagesAreOnlyFreed) {
    Message(0x03, {1, 0x03, 0, 1});
    Message(0x18, {1, 0x18});
    Message(0x1A, {1, 0x1A});
    // Resource 0x31's ids under another resource.
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    m[0] = 1;
    m[1] = GPDS_REQ_02;
    gpds_stub_message(nullptr, m, 0x3202);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(gpds_stub_object()->requests, 0);
}

// Every command of the table, and the values beside them: the indication's
// length, bytes 2 and 3 as listed and every other byte 0.
TEST_F(GpdsStubTest, CommandValuesSelectTheirIndications) {
    const struct {
        std::uint32_t value;
        const char* name;
        std::size_t length;
        std::uint8_t b2, b3;
    } kCases[] = {
        {10, "GPDS_CONTEXT_ACTIVATE_IND", 176, 254, 0},      {13, "GPDS_CONTEXT_DEACTIVATE_IND", 180, 254, 0},
        {24, "GPDS_DETACH_IND", 4, 0, 0},                    {30, "GPDS_TRANSFER_STATUS_IND", 4, 1, 0},
        {31, "GPDS_CONTEXT_ACTIVATE_FAIL_IND", 180, 254, 0}, {36, "GPDS_CONTEXT_STATUS_IND", 12, 0, 254},
        {37, "GPDS_CONTEXT_ACTIVATING_IND", 180, 254, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        g_sent.clear();
        EXPECT_EQ(Command(c.value), 1);
        ASSERT_EQ(g_sent.size(), 1u);
        Bytes expected(c.length, 0);
        expected[1] = static_cast<std::uint8_t>(c.value);
        expected[2] = c.b2;
        expected[3] = c.b3;
        EXPECT_FALSE(g_sent[0].response);
        EXPECT_EQ(g_sent[0].payload, expected);
        ASSERT_NE(gpds_indication_find(c.value), nullptr);
        EXPECT_STREQ(gpds_indication_find(c.value)->name, c.name);
    }
    for (std::uint32_t value : {0u, 9u, 11u, 12u, 14u, 23u, 25u, 29u, 32u, 35u, 38u, 255u, 256u + 36u}) {
        SCOPED_TRACE(value);
        g_sent.clear();
        EXPECT_EQ(Command(value), 0);
        EXPECT_TRUE(g_sent.empty());
    }
}

TEST_F(GpdsStubTest, NoIndicationBeforeTheStubExists) {
    *gpds_stub_object() = GpdsStub{};
    EXPECT_EQ(Command(36), 0);
    EXPECT_TRUE(g_sent.empty());
}

// The ports: "GPDS Status display" at their making; a 32-bit value written to
// the command port reaches the indication through the remote call, its name
// the status port; values without an indication leave the port as it was.
TEST_F(GpdsStubTest, CommandPortAndStatusPort) {
    ASSERT_EQ(HWOutputHandlerSet(GPDS_STATUS_PORT_NAME, Status), SIM_OK);
    gpds_stub_rpc_post_set(RunNow);
    gpds_stub_ports_init();
    EXPECT_EQ(StatusShown(), (std::vector<std::string>{GPDS_STATUS_START_TEXT}));
    for (std::uint32_t value : {11u, 12u, 38u}) {
        ASSERT_EQ(HWOutput(gpds_command_port, sizeof value, &value), SIM_OK);
    }
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(StatusShown().size(), 1u);
    const std::uint32_t value = 36;
    ASSERT_EQ(HWOutput(gpds_command_port, sizeof value, &value), SIM_OK);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].payload.size(), 12u);
    EXPECT_EQ(g_sent[0].payload[2], 0);
    EXPECT_EQ(g_sent[0].payload[3], 254);
    EXPECT_EQ(StatusShown().back(), "GPDS_CONTEXT_STATUS_IND");
    // Without the remote call a command goes nowhere.
    gpds_stub_rpc_post_set(nullptr);
    ASSERT_EQ(HWOutput(gpds_command_port, sizeof value, &value), SIM_OK);
    EXPECT_EQ(g_sent.size(), 1u);
    HWOutputHandlerSet(GPDS_STATUS_PORT_NAME, nullptr);
}

TEST(GpdsFuzzSeeds, ReplayThroughTheTarget) {
    const std::vector<Bytes> seeds = {
        {GPDS_REQ_02, 4, 1, GPDS_REQ_02, 0, 0, GPDS_REQ_19, 2, 2, GPDS_REQ_19},
        {GPDS_REQ_02, 0, GPDS_REQ_19, 0, 0x05, 1, 0xFF},
        {GPDS_REQ_19, 200, 1, 2, 3},
        {0xFF, 255},
    };
    EXPECT_EQ(fuzz_seeds_replay(seeds, "gpds_stub", gpds_stub_fuzz_one), 7u);
}

}  // namespace
