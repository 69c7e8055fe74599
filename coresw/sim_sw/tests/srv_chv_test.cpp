// The code services behind the SIM server: each code request parks and
// reaches the upper layer with its codes, each internal answer answers the
// oldest request parked under it, the state queries read the data cache,
// short requests are answered 0xFA, and no code outlives its request.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "mon_trace.h"
#include "mon_trace_capture.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "srv_chv.h"
#include "srv_harness.h"

namespace srv_chv_test {

namespace {

using srvt::Bytes;
using srvt::g_upl;

// A request with its code fields: `codes` go into 9-byte fields from
// `at` (zero-padded), and `cut` bytes are dropped from the end.
Bytes CodeRequest(std::uint8_t tid, std::uint8_t id, std::uint8_t type, std::uint8_t byte4,
                  const std::vector<std::string>& codes, std::size_t cut = 0) {
    Bytes b = {tid, id, type, 0};
    if (id == 0x05) b.push_back(byte4);  // the enable flag, the code at 5
    for (std::size_t i = 0; i < codes.size(); ++i) {
        Bytes field(SIM_CODE_FIELD, 0);
        std::memcpy(field.data(), codes[i].data(), codes[i].size());
        // The last field ends with its terminator.
        if (i + 1 == codes.size()) field.resize(codes[i].size() + 1);
        b.insert(b.end(), field.begin(), field.end());
    }
    b.resize(b.size() - cut);
    return b;
}

class SrvChvTest : public srvt::SrvTest {
protected:
    void SetUp() override {
        SrvTest::SetUp();
        srv_chv_install();
    }
};

// ---- Requests and their answers ----

TEST_F(SrvChvTest, CodeRequestsReachTheUpperLayerAndTheirAnswersTheRequester) {
    const struct {
        Bytes request;
        std::uint16_t internal;
        std::string first, second;
        std::uint16_t answer_event;
        std::uint8_t cause;
        Bytes reply;
    } cases[] = {
        {CodeRequest(1, 0x01, 0x01, 0, {"1234"}), 0x1195, "1234", "", 0x0708, UI_SIM_PIN_VERIFY_OK, {1, 0x02, 0x01, 0x01}},
        {CodeRequest(2, 0x01, 0x01, 0, {"0000"}), 0x1195, "0000", "", 0x0708, UI_SIM_WRONG_OLD_PIN, {2, 0x02, 0x01, 0x0D}},
        {CodeRequest(3, 0x01, 0x01, 0, {"12345678"}), 0x1195, "12345678", "", 0x0708, UI_SIM_BLOCKED,
         {3, 0x02, 0x01, 0x04}},
        {CodeRequest(4, 0x03, 0x01, 0, {"1234", "5678"}), 0x1196, "1234", "5678", 0x0709, UI_SIM_PIN_CHANGE_OK,
         {4, 0x04, 0x01, 0x01}},
        // Byte 4 = 1 enables; any other value disables, and both answers
        // take the request parked under the enable answer.
        {CodeRequest(5, 0x05, 0x01, 1, {"1234"}), 0x1198, "1234", "", 0x070B, UI_SIM_PIN_ENABLE_OK, {5, 0x06, 0x01, 0x12}},
        {CodeRequest(6, 0x05, 0x01, 2, {"1234"}), 0x1197, "1234", "", 0x070A, UI_SIM_PIN_DISABLE_OK,
         {6, 0x06, 0x01, 0x13}},
        {CodeRequest(7, 0x05, 0x01, 0, {"9"}), 0x1197, "9", "", 0x070A, UI_SIM_PIN_DISABLING_NOT_ALLOW,
         {7, 0x06, 0x01, 0x17}},
        {CodeRequest(8, 0x07, 0x01, 0, {"87654321", "1111"}), 0x1199, "87654321", "1111", 0x070C,
         UI_SIM_UNBLOCKING_OK, {8, 0x08, 0x01, 0x01}},
        {CodeRequest(9, 0x07, 0x01, 0, {"87654321", "1111"}), 0x1199, "87654321", "1111", 0x070C,
         UI_SIM_PERMANENTLY_BLOCKED, {9, 0x08, 0x01, 0x05}},
        {CodeRequest(10, 0x01, 0x02, 0, {"4321"}), 0x11A6, "4321", "", 0x0712, UI_SIM_PIN_VERIFY_OK,
         {10, 0x02, 0x02, 0x01}},
        {CodeRequest(11, 0x03, 0x02, 0, {"4321", ""}), 0x11A7, "4321", "", 0x0713, UI_SIM_WRONG_OLD_PIN,
         {11, 0x04, 0x02, 0x0D}},
        {CodeRequest(12, 0x07, 0x02, 0, {"11112222", "8765"}), 0x11A8, "11112222", "8765", 0x0714,
         UI_SIM_WRONG_UNBLOCKING_KEY, {12, 0x08, 0x02, 0x15}},
    };
    for (const auto& c : cases) {
        Ready();
        g_upl.clear();
        Request(c.request);
        EXPECT_TRUE(replies.empty()) << +c.request[0];
        ASSERT_EQ(g_upl.size(), 1u) << +c.request[0];
        EXPECT_EQ(g_upl[0].id, c.internal) << +c.request[0];
        EXPECT_EQ(g_upl[0].first, c.first) << +c.request[0];
        EXPECT_EQ(g_upl[0].second, c.second) << +c.request[0];
        EXPECT_EQ(requester.references, 1);
        Event(c.answer_event, c.cause);
        EXPECT_EQ(NextReply(), c.reply) << +c.request[0];
        EXPECT_EQ(requester.references, 0);
        // Nothing is left parked: the same answer again is dropped.
        Event(c.answer_event, c.cause);
        EXPECT_TRUE(replies.empty());
    }
}

TEST_F(SrvChvTest, NotReadyCauseGivesTheNotReadyReplyOnlyForTheFirstCodesVerifyAndUnblock) {
    const struct {
        Bytes request;
        std::uint16_t answer_event;
        Bytes reply;
    } cases[] = {
        // The not-ready reply: the server's state (3) and 1.
        {CodeRequest(1, 0x01, 0x01, 0, {"1234"}), 0x0708, {1, 0x02, 0x01, 0xFB, 3, 1}},
        {CodeRequest(2, 0x07, 0x01, 0, {"12345678", "1234"}), 0x070C, {2, 0x08, 0x01, 0xFB, 3, 1}},
        // Everywhere else 0xC0 is translated like any other cause.
        {CodeRequest(3, 0x01, 0x02, 0, {"1234"}), 0x0712, {3, 0x02, 0x02, 0xFB}},
        {CodeRequest(4, 0x07, 0x02, 0, {"12345678", "1234"}), 0x0714, {4, 0x08, 0x02, 0xFB}},
        {CodeRequest(5, 0x03, 0x01, 0, {"1234", "4321"}), 0x0709, {5, 0x04, 0x01, 0xFB}},
        {CodeRequest(6, 0x05, 0x01, 1, {"1234"}), 0x070B, {6, 0x06, 0x01, 0xFB}},
    };
    for (const auto& c : cases) {
        Ready();
        // Verification and unblocking are served in state 3 too.
        if (c.request[1] == 0x01 || c.request[1] == 0x07) {
            Event(SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED);
            ASSERT_EQ(server->state, SIM_SRV_STATE_PIN_REQUIRED);
        }
        Request(c.request);
        EXPECT_TRUE(replies.empty());
        Event(c.answer_event, SIM_UPL_NOT_READY);
        EXPECT_EQ(NextReply(), c.reply) << +c.request[0];
        EXPECT_EQ(requester.references, 0);
    }
}

TEST_F(SrvChvTest, AnswersTakeTheOldestRequestOfTheirKind) {
    Ready();
    Request(CodeRequest(1, 0x03, 0x01, 0, {"1111", "2222"}));
    Request(CodeRequest(2, 0x01, 0x01, 0, {"1111"}));
    Request(CodeRequest(3, 0x03, 0x01, 0, {"2222", "3333"}));
    EXPECT_EQ(requester.references, 3);
    Event(0x0709, UI_SIM_PIN_CHANGE_OK);
    Event(0x0709, UI_SIM_WRONG_OLD_PIN);
    Event(0x0708, UI_SIM_PIN_VERIFY_OK);
    EXPECT_EQ(NextReply(), (Bytes{1, 0x04, 0x01, 0x01}));
    EXPECT_EQ(NextReply(), (Bytes{3, 0x04, 0x01, 0x0D}));
    EXPECT_EQ(NextReply(), (Bytes{2, 0x02, 0x01, 0x01}));
}

TEST_F(SrvChvTest, AnswerWithoutParkedRequestIsDropped) {
    Ready();
    const std::uint32_t live = srvt::LiveBlocks();
    for (std::uint16_t id : {0x0708, 0x0709, 0x070A, 0x070B, 0x070C, 0x0712, 0x0713, 0x0714}) {
        Event(id, UI_SIM_PIN_VERIFY_OK);
        Event(id, SIM_UPL_NOT_READY);
    }
    EXPECT_TRUE(replies.empty());
    Indications();
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SrvChvTest, RequestThatCannotReachTheUpperLayerIsAnsweredAtOnce) {
    Ready();
    srvt::g_upl_result = 0;
    Request(CodeRequest(1, 0x01, 0x01, 0, {"1234"}));
    Request(CodeRequest(2, 0x07, 0x02, 0, {"12345678", "1234"}));
    EXPECT_EQ(NextReply(), (Bytes{1, 0x02, 0x01, 0x33}));
    EXPECT_EQ(NextReply(), (Bytes{2, 0x08, 0x02, 0x33}));
    // Nothing waits for an answer.
    Event(0x0708, UI_SIM_PIN_VERIFY_OK);
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(requester.references, 0);
}

// ---- Short requests ----

TEST_F(SrvChvTest, ARequestWithoutItsCodesTerminatorIsAnsweredUnknown) {
    const struct {
        Bytes request;
    } whole[] = {
        {CodeRequest(1, 0x01, 0x01, 0, {"1234"})},
        {CodeRequest(2, 0x01, 0x01, 0, {"12345678"})},
        {CodeRequest(3, 0x01, 0x01, 0, {""})},
        {CodeRequest(4, 0x03, 0x01, 0, {"1234", "5678"})},
        {CodeRequest(5, 0x05, 0x01, 1, {"1234"})},
        {CodeRequest(6, 0x07, 0x01, 0, {"12345678", "12345678"})},
        {CodeRequest(7, 0x01, 0x02, 0, {"1234"})},
        {CodeRequest(8, 0x03, 0x02, 0, {"1234", "5"})},
        {CodeRequest(9, 0x07, 0x02, 0, {"1", "2"})},
    };
    Ready();
    for (const auto& c : whole) {
        // Exact: the upper layer gets it.
        g_upl.clear();
        Request(c.request);
        EXPECT_EQ(g_upl.size(), 1u) << +c.request[0];
        EXPECT_TRUE(replies.empty()) << +c.request[0];
        // One byte short (the last terminator missing): 0xFA, unread.
        g_upl.clear();
        Bytes cut = c.request;
        cut.pop_back();
        Request(cut);
        EXPECT_TRUE(g_upl.empty()) << +c.request[0];
        EXPECT_EQ(NextReply(), (Bytes{cut[0], static_cast<std::uint8_t>(cut[1] + 1), cut[2], 0xFA})) << +c.request[0];
    }
    // A code of nine digits fills its field without a terminator.
    g_upl.clear();
    Request({20, 0x01, 0x01, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9', 0});
    EXPECT_TRUE(g_upl.empty());
    EXPECT_EQ(NextReply(), (Bytes{20, 0x02, 0x01, 0xFA}));
    // The first code of a change request must end within its field too.
    Request({21, 0x03, 0x01, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9', '1', 0});
    EXPECT_EQ(NextReply(), (Bytes{21, 0x04, 0x01, 0xFA}));
    // Header only.
    Request({22, 0x05, 0x01});
    EXPECT_EQ(NextReply(), (Bytes{22, 0x06, 0x01, 0xFA}));
    EXPECT_TRUE(g_upl.empty());
    // What was parked is answered as usual.
    for (std::uint16_t id : {0x0708, 0x0708, 0x0708, 0x0709, 0x070B, 0x070C, 0x0712, 0x0713, 0x0714}) {
        Event(id, UI_SIM_PIN_VERIFY_OK);
    }
    EXPECT_EQ(replies.size(), 9u);
}

// ---- State queries ----

TEST_F(SrvChvTest, StateQueriesTranslateTheCachedStates) {
    const struct {
        std::uint8_t type;
        bool held;
        std::uint8_t state, status;
    } cases[] = {
        {0x01, false, 0, 0x20}, {0x01, true, 0, 0x20}, {0x01, true, 1, 0x02}, {0x01, true, 2, 0x21},
        {0x01, true, 3, 0x22},  {0x01, true, 4, 0x23}, {0x01, true, 5, 0x0E}, {0x01, true, 6, 0x06},
        {0x01, true, 7, 0x07},  {0x01, true, 8, 0xFF}, {0x02, false, 0, 0x20}, {0x02, true, 1, 0x02},
        {0x02, true, 2, 0x21},  {0x02, true, 3, 0x22}, {0x02, true, 4, 0x23}, {0x02, true, 5, 0xFF},
        {0x02, true, 6, 0xFF},
    };
    for (const auto& c : cases) {
        Ready();
        srvt::CacheClear();
        SimCacheItems& items = sim_cache_record()->items;
        // A state the cache does not hold is not read, whatever its byte.
        std::uint8_t* field = c.type == 0x01 ? &items.chv1_state : &items.chv2_state;
        sim_cache_fill(field, &c.state, 1, c.held ? (c.type == 0x01 ? SIM_VA_CHV1 : SIM_VA_CHV2) : 0, 0);
        if (!c.held) *field = 3;
        Request({7, 0x09, c.type});
        EXPECT_EQ(NextReply(), (Bytes{7, 0x0A, c.type, c.status})) << +c.type << " " << +c.state;
    }
    EXPECT_TRUE(g_upl.empty());
}

// ---- Codes are gone with their requests ----

// Host memory that remembers each block's size and, at its release, whether
// it still held one of the codes. Blocks start cleared, so that only what
// was written into a block while it lived counts (the process heap reuses
// memory the test's own strings held).
std::mutex g_heap_lock;
std::map<void*, std::size_t> g_sizes;
std::vector<std::string> g_secrets;
int g_leaks = 0;
void* HeapAlloc(std::size_t bytes) {
    const std::size_t size = (bytes + 15) & ~static_cast<std::size_t>(15);
    void* p = std::aligned_alloc(16, size);
    if (!p) return nullptr;
    std::memset(p, 0, size);
    std::lock_guard<std::mutex> l(g_heap_lock);
    g_sizes[p] = bytes;
    return p;
}
void HeapFree(void* p) {
    if (!p) return;
    {
        std::lock_guard<std::mutex> l(g_heap_lock);
        const auto it = g_sizes.find(p);
        if (it != g_sizes.end()) {
            const std::string bytes(static_cast<const char*>(p), it->second);
            for (const std::string& s : g_secrets) g_leaks += bytes.find(s) != std::string::npos;
            g_sizes.erase(it);
        }
    }
    std::free(p);
}
const os_mem_host_heap kHeap = {HeapAlloc, HeapFree};

bool Holds(const Bytes& data, const std::string& s) {
    return std::string(data.begin(), data.end()).find(s) != std::string::npos;
}

TEST_F(SrvChvTest, NoCodeIsLeftInAFreedBlockOrATrace) {
    g_secrets = {"86421357", "97531864", "2468"};
    g_leaks = 0;
    os_mem_host_heap_set(&kHeap);
    mon_capture_begin();
    for (std::uint8_t component : {0x1F, 0x20, 0x24, 0x25, 0x27, 0x28}) mon_capture_component(component, true, true);
    Ready();
    // Answered, not ready, short and refused requests.
    Request(CodeRequest(1, 0x01, 0x01, 0, {"86421357"}));
    Event(0x0708, UI_SIM_WRONG_OLD_PIN);
    Request(CodeRequest(2, 0x07, 0x01, 0, {"97531864", "2468"}));
    Event(0x070C, SIM_UPL_NOT_READY);
    Request(CodeRequest(3, 0x03, 0x02, 0, {"86421357", "2468"}, 1));
    Request(CodeRequest(4, 0x05, 0x01, 1, {"2468"}));
    Event(0x070A, UI_SIM_PIN_DISABLE_OK);
    srvt::g_upl_result = 0;
    Request(CodeRequest(5, 0x01, 0x02, 0, {"2468"}));
    srvt::g_upl_result = 1;
    // Still parked at the server's rebuild: freed with its queue.
    Request(CodeRequest(6, 0x01, 0x01, 0, {"86421357"}));
    Create();
    EXPECT_EQ(replies.size(), 5u);
    for (const MonCaptured& t : mon_capture_take()) {
        for (const std::string& s : g_secrets) EXPECT_FALSE(Holds(t.data, s)) << std::hex << t.id;
    }
    mon_capture_end();
    os_mem_host_heap_set(nullptr);
    EXPECT_EQ(g_leaks, 0);
    g_secrets.clear();
}

}  // namespace

}  // namespace srv_chv_test
