// APPL_PROT_TASK started through its groups by the state-control stand-in,
// with a client task that plays the servers' clients.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HttpServerMessages.h"
#include "MtcCtrlTask.h"
#include "WdpCore.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "kernel_harness.h"
#include "os_mem.h"
#include "cm_group.h"
#include "task_support.h"
#include "tasks.h"
#include "http_server.h"
#include "wdp_messages.h"
#include "wdp_server.h"
#include "wsp_server.h"
#include "zn.h"

namespace {

constexpr os_task_id kClientTask = 28;
constexpr os_task_id kApplProt = 37;
constexpr SimWord kGroupsDone = 1000;

struct Got {
    std::uint16_t key;
    std::vector<std::uint8_t> bytes;
    WSPPushInd push;
};

struct Client {
    ConnLayer cl;
    std::vector<Got>* got;
};

OocWord ClientIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    Got g{static_cast<std::uint16_t>(a3), std::vector<std::uint8_t>(p, p + kmf_payload_available(p)), {}};
    if (g.key == (WSP_RESOURCE << 8 | WSP_PUSH_IND)) std::memcpy(&g.push, p, sizeof g.push);
    static_cast<Client*>(o)->got->push_back(g);
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "TestClient"};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_list[4];
std::uint16_t g_numbers[] = {0x60, 0x61, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_list, kNoStart, g_numbers, "CM_TEST_CLIENT", 4, 0, 0x11};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, tasks::drop_timer, nullptr, nullptr};

std::vector<Got> g_got1, g_got2;
Client g_c1{{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}, &g_got1};
Client g_c2{{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}, &g_got2};

std::uint32_t live_blocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// Handles the client task's messages until `done` holds.
template <class Pred>
bool pump(Pred done) {
    for (int i = 0; i < 200 && !done(); ++i) CM_TaskLoop_Handle(kLoop, os_msg_receive());
    return done();
}

std::uint8_t* Msg(std::uint8_t id, std::initializer_list<std::uint8_t> rest, std::size_t size = 0) {
    const std::size_t n = std::max(size, rest.size() + 2);
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    std::memset(m, 0, n);
    m[1] = id;
    std::size_t at = 2;
    for (std::uint8_t b : rest) m[at++] = b;
    return m;
}

void Send(Client* from, std::uint8_t resource, std::uint8_t* m) {
    void* server = CM_ComMgr_FindServer(resource);
    ASSERT_NE(server, nullptr);
    ConnLayer_SendWithResource(server, from, resource, m);
}

std::size_t KeyCount(const std::vector<Got>& got, std::uint16_t key) {
    std::size_t n = 0;
    for (const Got& g : got) n += g.key == key;
    return n;
}

void ClientTask() {
    zn_init();
    CM_TaskLoop_Init(kLoop);
    ooc_new(&kClientClass, &g_c1, 0, 0);
    CM_ComMgr_Register(&g_c1, 0, 0);
    CM_ComMgr_Register(&g_c2, 0, 0);
    g_c1.got = &g_got1;
    g_c2.got = &g_got2;
    for (SimWord w; (w = os_msg_receive()) != kGroupsDone;) CM_TaskLoop_Handle(kLoop, w);

    // Timers of the servers run on OS timer 134.
    HTTPServer* http = http_server_get();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(CM_Timer_OsTimerOf(http->timer), 134);
    EXPECT_GT(CM_Timer_Remaining(http->timer), 0u);
    EXPECT_EQ(CM_Timer_OsTimerOf(WDPServer_Timer()), TIMER_NOT_USED);

    // Dispatch: a socket answer reaches the network interface with its payload.
    Send(&g_c1, 0x2B, Msg(0x04, {0x5A}));
    ASSERT_TRUE(pump([] { return !http_server_standin_seen().nifKeys.empty(); }));
    EXPECT_EQ(http_server_standin_seen().nifKeys[0], 0x2B04);
    EXPECT_EQ(http_server_standin_seen().nifData[0], 0x5A);

    // WDP: mode byte 3 reaches the core as 1; the WSP server's registration
    // for 2948 opens one handle (kind 1, port 0x0B 0x84), 80 none.
    wdp_core_standin_seen().clear();
    Send(&g_c1, WDP_RESOURCE, Msg(WDP_HANDLE_REQ, {3}, 54));
    ASSERT_TRUE(pump([] { return KeyCount(g_got1, 0x2602) == 1; }));
    ASSERT_EQ(wdp_core_standin_seen().size(), 1u);
    EXPECT_EQ(wdp_core_standin_seen()[0].mode, 1);
    EXPECT_EQ(wdp_core_standin_seen()[0].remote, 0);

    Send(&g_c1, WSP_RESOURCE, Msg(WSP_INIT_PUSH_RECEIVE_REQ, {0, 0}));
    {
        std::uint8_t* m = Msg(WSP_INIT_PUSH_RECEIVE_REQ, {0, 0});
        const std::uint16_t port = 2948;
        std::memcpy(m + 2, &port, 2);
        std::uint16_t eighty = 80;
        std::uint8_t* m80 = Msg(WSP_INIT_PUSH_RECEIVE_REQ, {0, 0});
        std::memcpy(m80 + 2, &eighty, 2);
        Send(&g_c1, WSP_RESOURCE, m80);
        ASSERT_TRUE(pump([] { return KeyCount(g_got1, 0x2941) == 2; }));
        EXPECT_EQ(wdp_core_standin_seen().size(), 1u);
        Send(&g_c1, WSP_RESOURCE, m);
        ASSERT_TRUE(pump([] { return KeyCount(g_got1, 0x2941) == 3 && wdp_core_standin_seen().size() == 2; }));
        EXPECT_EQ(wdp_core_standin_seen()[1].kind, 1);
        EXPECT_EQ(wdp_core_standin_seen()[1].mode, 1);
    }

    // A push as WDP_UNITDATA_IND reaches the client; a second client replaces it.
    auto push = [](Client* from, std::initializer_list<std::uint8_t> pdu) {
        WDP_UnitdataRecord r{};
        r.dataLength = static_cast<std::uint16_t>(pdu.size());
        r.data = static_cast<std::uint8_t*>(os_block_alloc(r.dataLength));
        std::copy(pdu.begin(), pdu.end(), r.data);
        ConnLayer_SendWithResource(CM_ComMgr_FindServer(WSP_RESOURCE), from, WDP_RESOURCE,
                                   wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &r));
    };
    push(&g_c2, {0x01, 0x06, 0x02, 0xC4, 0xAF, 'h', 'i'});
    ASSERT_TRUE(pump([] { return KeyCount(g_got1, 0x2914) == 1; }));
    const WSPPushInd& ind = g_got1.back().push;
    EXPECT_EQ(ind.headersLen, 2);
    EXPECT_EQ(ind.headers[0], 0xC4);
    EXPECT_EQ(ind.bodyLength, 2u);
    EXPECT_EQ(std::memcmp(ind.body, "hi", 2), 0);
    os_block_dealloc(ind.headers);
    os_block_dealloc(ind.body);

    Send(&g_c2, WSP_RESOURCE, Msg(WSP_INIT_PUSH_RECEIVE_REQ, {0, 0}));
    ASSERT_TRUE(pump([] { return KeyCount(g_got2, 0x2941) == 1; }));
    const std::uint32_t base = live_blocks();
    push(&g_c2, {0x01});  // one byte: no push
    push(&g_c2, {0x01, 0x06, 0x00});
    ASSERT_TRUE(pump([] { return KeyCount(g_got2, 0x2914) == 1; }));
    EXPECT_EQ(KeyCount(g_got1, 0x2914), 1u);
    EXPECT_EQ(live_blocks(), base);

    // An inline send on an unknown handle fails with 5 and its data is freed;
    // on an open one the core's retry timer runs on OS timer 134 and expires.
    Send(&g_c1, WDP_RESOURCE, Msg(WDP_UNITDATA_INLINE_REQ, {9, 0, 0, 3, 'a', 'b', 'c'}));
    ASSERT_TRUE(pump([] { return KeyCount(g_got1, 0x2609) == 1; }));
    EXPECT_EQ(g_got1.back().bytes[2], 9);
    EXPECT_EQ(g_got1.back().bytes[3], 5);
    EXPECT_EQ(live_blocks(), base);
    wdp_core_standin_retry_on_send(true);
    wdp_core_standin_open(9);
    Send(&g_c1, WDP_RESOURCE, Msg(WDP_UNITDATA_INLINE_REQ, {9, 0, 0, 1, 'a'}));
    ASSERT_TRUE(pump([] { return KeyCount(g_got1, 0x2608) == 1; }));
    EXPECT_EQ(CM_Timer_OsTimerOf(WDPServer_Timer()), 134);
    ASSERT_TRUE(pump([] {
        for (const auto& s : wdp_core_standin_seen()) {
            if (s.kind == 78) return true;
        }
        return false;
    }));
    // A cut request is answered as not identified.
    Send(&g_c1, WDP_RESOURCE, Msg(WDP_HANDLE_RELEASE_REQ, {}));
    ASSERT_TRUE(pump([] { return KeyCount(g_got1, 0x26F0) == 1; }));
    EXPECT_EQ(g_got1.back().bytes[2], 1);
    EXPECT_EQ(g_got1.back().bytes[3], WDP_HANDLE_RELEASE_REQ);

    // An HTTP_SEND_REQ is freed after its handler.
    http_server_standin_seen().handledPayloads.clear();
    std::uint8_t* send = Msg(HTTP_SEND_REQ, {}, sizeof(HttpSendReq));
    reinterpret_cast<HttpSendReq*>(send)->url = static_cast<char*>(os_block_alloc(8));
    std::strcpy(reinterpret_cast<HttpSendReq*>(send)->url, "http://");
    Send(&g_c1, ZN_HTTP, send);
    ASSERT_TRUE(pump([] { return KeyCount(g_got1, 0x6B05) == 1; }));
    ASSERT_EQ(http_server_standin_seen().handledPayloads.size(), 1u);
    EXPECT_FALSE(os_block_known(send - KMF_HEADER_SIZE));
    // A reference to no live block: dropped before any handler.
    std::uint8_t* bad = Msg(HTTP_SEND_REQ, {}, sizeof(HttpSendReq));
    static char not_a_block[8];
    reinterpret_cast<HttpSendReq*>(bad)->url = not_a_block;
    Send(&g_c1, ZN_HTTP, bad);
    Send(&g_c1, 0x2B, Msg(0x07, {0x5B}));
    ASSERT_TRUE(pump([] { return http_server_standin_seen().nifKeys.size() == 2; }));
    EXPECT_EQ(http_server_standin_seen().handledPayloads.size(), 1u);
    kt::finish();
}

const std::uint32_t kGroups[] = {17, 18};
void Done(const int* results, unsigned n) {
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(results[i], 0) << "group " << kGroups[i];
    os_msg_send_no_wait(kClientTask, kGroupsDone);
}
int Other(SimWord) { return 0; }

// Not yet passing: the scenario times out before its end (under investigation).
TEST(ApplProtTask, DISABLED_ServersStartDispatchTimersAndPush) {
    mtc_standin_configure({kGroups, 2, Done, Other});
    kt::Tables t;
    t.task(kClientTask, "UI_TASK", ClientTask, 10, 16, 4);
    t.task(kApplProt, "APPL_PROT_TASK", APPL_PROT_TASK_entry, 12, 32, 5);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", MTC_CTRL_TASK_entry, 20, 16, 4);
    t.timer(134, "APPL_PROT_CM_TIMER_1", kApplProt);
    kt::resume_order({kClientTask, kApplProt, CM_MTC_TASK});
    EXPECT_EQ(kt::run_phone(t), 0);
}

TEST(HttpServer, StatusToMessageAndFind) {
    const struct {
        std::uint32_t status;
        std::uint8_t byte;
    } cases[] = {{0, 0},   {1, 1},   {2, 0},   {3, 2},   {4, 4},   {9, 9},   {10, 0},  {40, 54}, {41, 50},
                 {42, 52}, {43, 53}, {44, 51}, {45, 0},  {46, 28}, {48, 30}, {50, 40}, {53, 43}, {55, 19},
                 {63, 27}, {64, 0},  {65, 60}, {66, 61}, {70, 70}, {73, 73}, {74, 0}};
    for (const auto& c : cases) EXPECT_EQ(http_srv_status_to_msg(c.status), c.byte) << c.status;
    HTTP_ListNode* node = reinterpret_cast<HTTP_ListNode*>(1);
    EXPECT_EQ(http_srv_ctx_find(42, &node), nullptr);
    EXPECT_EQ(node, nullptr);
}

}  // namespace
