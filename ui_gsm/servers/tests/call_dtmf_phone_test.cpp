// DTMF sending on a running kernel, in a process of its own: a task in
// UI_TASK's place hosts the call server (object 0x46, resource 0x01, as an
// object of a class derived from it that takes the DTMF sender's reports
// and the network's tone events as the GSM call server does) with the real
// DTMF sender attached, the real framework timers and the simulated call
// network, and a client (object 0xC2) that sends the DTMF requests and
// keeps what comes back with the phone's clock. The call gets its id from
// the call server through the network simulation, which acts on it; the
// test connects it as the GSM call server would (state 5, call mode 5, the
// active call) and the audio-ready event arrives as the network posts it.
// With the network's reject switch on a string fails (status 2); the
// network's release goes through the call server, which stops the sending. Every wait is for a message of the task, bounded by the phone's
// clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StandinServer.h"
#include "call_dtmf.h"
#include "call_msg.h"
#include "call_server.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cs_call_event.h"
#include "kavo_cs_call.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "os_mem.h"

namespace call_dtmf_phone_test {

namespace {

constexpr os_task_id kUi = 28;
constexpr os_timer_id kShortTimer = 2, kMediumTimer = 3, kGuardTimer = 4;
constexpr std::uint16_t kClientObject = 0xC2;
constexpr std::uint8_t kClientResource = 0x7E;
constexpr std::uint32_t kWaitMs = 20000;  // on the phone's clock

// ---- UI_TASK's place ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[4];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 4, 0, 17};

constexpr std::uint16_t kMarkerEvent = 0x1F01;
bool g_marker_seen = false;

int UiSimpleEvent(CM_SimpleEvent* e) {
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const SimWord a[3] = {e->args[0], e->args[1], e->args[2]};
    os_block_dealloc(e);
    if (id == kMarkerEvent) g_marker_seen = true;
    CM_ComMgr_BroadcastEvent(id, a[0], a[1], a[2]);
    return 1;
}
// The guard timer only wakes the task so that a wait can see its limit.
int UiTimer(std::uint16_t os_timer) { return os_timer == kGuardTimer ? 1 : 0; }
const CM_TimerPair kTimerPairs[] = {{kShortTimer, CM_TIMER_KIND_SHORT}, {kMediumTimer, CM_TIMER_KIND_SHORT}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimerPairs, 2, UiTimer, UiSimpleEvent, nullptr};

std::uint32_t NowMs() { return os_hw_time_ms_get(); }

// ---- The call server ----
// The real call server, as an object of a class derived from it that takes
// the DTMF sender's reports and passes the network's tone events on, as the
// GSM call server does; the test notes the time of each tone event and the
// pause timer's ticks right after it.

struct NetSeen {
    std::uint16_t event;
    std::uint32_t at_ms;        // before the sender took it
    std::uint32_t pause_left;   // the pause timer's ticks right after, 0 when none runs
};
std::vector<NetSeen> g_net;

CallServer g_server;
ConnLayer g_client;

OocWord SrvTone(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    NetSeen seen = {id, NowMs(), 0};
    call_dtmf_network_event(o, id, a1, a2, a3);
    const CallDtmfSender* s = call_dtmf_sender();
    if (s->state == DTMF_STATE_PAUSE && s->pause_timer) seen.pause_left = CM_Timer_Remaining(s->pause_timer);
    g_net.push_back(seen);
    return 0;
}

const OocEvent kServerEvents[] = {
    {CS_DTMF_STARTED_EVENT, SrvTone},
    {CS_DTMF_REJECTED_EVENT, SrvTone},
    {CS_DTMF_STOPPED_EVENT, SrvTone},
    {CALL_DTMF_REPORT_EVENT, call_dtmf_report_event},
    {CALL_DTMF_REPORT_STATUS, call_dtmf_report_status},
    {0, nullptr},
};
const OocClass kServerClass = {&kServerClass, &CallServer_Class, kServerEvents, 0, sizeof(CallServer),
                               "test GSM call server"};
const std::uint16_t kServerUiEvents[] = {CS_CALL_EVENT,         CS_CALL_IDLE_EVENT,    0x032C,
                                         CS_DTMF_STARTED_EVENT, CS_DTMF_STOPPED_EVENT, CS_DTMF_REJECTED_EVENT,
                                         0};
const std::uint16_t* const kServerLists[] = {kServerUiEvents, call_srv_indications, nullptr};

CallServerCall* ActiveCall() {
    return g_server.active_call ? g_server.calls[g_server.active_call] : nullptr;
}

// A UI event posted to the task as the network posts its events.
bool PostUiEvent(std::uint16_t word) {
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    if (!e) return false;
    std::memset(e, 0, sizeof *e);
    e->kind = CM_SIMPLE_EVENT_KIND;
    e->word = word;
    if (!os_msg_send_no_wait(kUi, reinterpret_cast<SimWord>(e))) {
        os_block_dealloc(e);
        return false;
    }
    return true;
}

// ---- The client ----

struct Got {
    std::vector<std::uint8_t> bytes;
    std::uint32_t at_ms;
};
std::vector<Got> g_got;  // replies and indications in order

OocWord ClientMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(payload);
    g_got.push_back({std::vector<std::uint8_t>(payload, payload + n), NowMs()});
    CM_KMFMes_Free(payload);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientMessageIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 0, sizeof(ConnLayer), "test client"};
const std::uint16_t kClientIndications[] = {0xFFFF, 0x0100 | CALL_DTMF_SENDING_IND, 0x0100 | CALL_DTMF_STATUS_IND,
                                            0};
const std::uint16_t* const kClientLists[] = {kClientIndications, nullptr};

// ---- The script ----

// Handles the task's messages until `done`, at most kWaitMs of the phone's
// clock (the guard timer wakes the task now and then).
template <class Pred>
bool RunUntil(Pred done) {
    const std::uint32_t start = NowMs();
    while (!done()) {
        if (NowMs() - start > kWaitMs) return false;
        os_timer_start(kGuardTimer, 100);
        CM_TaskLoop_Handle(kLoop, os_msg_receive());
    }
    os_timer_stop(kGuardTimer);
    return true;
}

// A marker event queued behind everything posted to the task so far, and
// the wait for it.
bool Marker() {
    g_marker_seen = false;
    return PostUiEvent(kMarkerEvent) && RunUntil([] { return g_marker_seen; });
}

void SendString(std::uint8_t transaction, const char* digits, std::uint8_t selector) {
    const auto n = static_cast<std::uint32_t>(std::strlen(digits));
    std::uint8_t* m = CM_KMFMes_Alloc(n + 5);
    ASSERT_NE(m, nullptr);
    m[0] = transaction, m[1] = CALL_DTMF_SEND_REQ, m[2] = static_cast<std::uint8_t>(n);
    std::memcpy(m + 3, digits, n);
    m[3 + n] = 0;
    m[4 + n] = selector;
    CM_ComMgr_SendToResource(CALL_SRV_RESOURCE, &g_client, m);
}

// The index of the first message from `from` on with id `id` (and, when
// given, byte 2 and byte 3), or -1.
int Find(std::size_t from, std::uint8_t id, int b2 = -1, int b3 = -1) {
    for (std::size_t i = from; i < g_got.size(); ++i) {
        const auto& b = g_got[i].bytes;
        if (b.size() < 2 || b[1] != id) continue;
        if (b2 >= 0 && (b.size() < 3 || b[2] != b2)) continue;
        if (b3 >= 0 && (b.size() < 4 || b[3] != b3)) continue;
        return static_cast<int>(i);
    }
    return -1;
}

// "12p3" with pause selector `selector`: 1 and 2, the pause, 3, status 1.
void CheckString(std::uint8_t transaction, std::uint8_t selector, std::uint16_t pause_ticks) {
    SCOPED_TRACE(selector);
    const std::size_t from = g_got.size(), net_from = g_net.size();
    SendString(transaction, "12p3", selector);
    ASSERT_TRUE(RunUntil([&] { return Find(from, CALL_DTMF_SEND_RESP) >= 0; }));
    // What the client saw: the sending indication, the digits' start and
    // stop indications in order (each start with the request's transaction
    // id), then the answer.
    std::vector<std::vector<std::uint8_t>> seen;
    for (std::size_t i = from; i < g_got.size(); ++i) seen.push_back(g_got[i].bytes);
    const std::vector<std::vector<std::uint8_t>> want = {
        {0, CALL_DTMF_SENDING_IND, 0},
        {transaction, CALL_DTMF_STATUS_IND, '1', 4, 0x8C}, {0, CALL_DTMF_STATUS_IND, '1', 5, 0x8C},
        {transaction, CALL_DTMF_STATUS_IND, '2', 4, 0x8C}, {0, CALL_DTMF_STATUS_IND, '2', 5, 0x8C},
        {transaction, CALL_DTMF_STATUS_IND, '3', 4, 0x8C}, {0, CALL_DTMF_STATUS_IND, '3', 5, 0x8C},
        {transaction, CALL_DTMF_SEND_RESP, 1, 0x8C},
    };
    EXPECT_EQ(seen, want);
    // The network: three tones, each started and stopped; the pause came
    // after the second stop with the selector's length, and the third tone
    // started no earlier than that after it.
    std::vector<std::uint16_t> events;
    for (std::size_t i = net_from; i < g_net.size(); ++i) events.push_back(g_net[i].event);
    ASSERT_EQ(events, (std::vector<std::uint16_t>{0x353, 0x356, 0x353, 0x356, 0x353, 0x356}));
    const NetSeen& second_stop = g_net[net_from + 3];
    const NetSeen& third_start = g_net[net_from + 4];
    EXPECT_LE(second_stop.pause_left, pause_ticks);
    EXPECT_GT(second_stop.pause_left, pause_ticks - 10u);
    EXPECT_GE(third_start.at_ms - second_stop.at_ms, pause_ticks * OS_TICK_MS);
    for (std::size_t i = net_from; i < g_net.size(); ++i) {
        if (i != net_from + 3) EXPECT_EQ(g_net[i].pause_left, 0u) << i;
    }
    EXPECT_EQ(call_dtmf_sender()->state, DTMF_STATE_IDLE);
}

// With the network's reject switch on, the tone cannot be sent: status 2.
void CheckNotSent() {
    const std::size_t from = g_got.size(), net_from = g_net.size();
    kavo_cs_reject_toggle();
    SendString(0x35, "12", 1);
    ASSERT_TRUE(RunUntil([&] { return Find(from, CALL_DTMF_SEND_RESP) >= 0; }));
    kavo_cs_reject_toggle();
    EXPECT_EQ(g_got[Find(from, CALL_DTMF_SEND_RESP)].bytes,
              (std::vector<std::uint8_t>{0x35, CALL_DTMF_SEND_RESP, 2, 0x70}));
    EXPECT_EQ(Find(from, CALL_DTMF_STATUS_IND), -1);
    ASSERT_EQ(g_net.size(), net_from + 1);
    EXPECT_EQ(g_net[net_from].event, CS_DTMF_REJECTED_EVENT);
    EXPECT_EQ(call_dtmf_sender()->state, DTMF_STATE_IDLE);
}

void CheckReleaseWhileSending() {
    const std::size_t from = g_got.size();
    SendString(0x33, "123456", 1);
    ASSERT_TRUE(RunUntil([&] { return Find(from, CALL_DTMF_STATUS_IND, '2', 4) >= 0; }));
    // The network releases the call: code 4, then its slot is idle and the
    // call server deletes the call.
    const std::uint8_t id = g_server.active_call;
    cs_sim_call_release(&id);
    ASSERT_TRUE(RunUntil([&] { return Find(from, CALL_DTMF_SEND_RESP) >= 0 && call_server_call_count(&g_server) == 0; }));
    const int answer = Find(from, CALL_DTMF_SEND_RESP);
    EXPECT_EQ(g_got[answer].bytes, (std::vector<std::uint8_t>{0x33, CALL_DTMF_SEND_RESP, 3, 0x70}));
    EXPECT_EQ(ActiveCall(), nullptr);
    EXPECT_EQ(call_dtmf_sender()->state, DTMF_STATE_IDLE);
    EXPECT_EQ(call_dtmf_sender()->digits, nullptr);
    // Nothing of the string goes on: no digit after the second, and a new
    // string finds no active call.
    const std::size_t after = g_got.size();
    SendString(0x34, "1", 1);
    ASSERT_TRUE(RunUntil([&] { return Find(after, CALL_DTMF_SEND_RESP) >= 0; }));
    EXPECT_EQ(g_got[Find(after, CALL_DTMF_SEND_RESP)].bytes,
              (std::vector<std::uint8_t>{0x34, CALL_DTMF_SEND_RESP, 2, 0x69}));
    EXPECT_EQ(Find(from, CALL_DTMF_STATUS_IND, '3'), -1);
    // The network's late answers (the tone asked for the third digit as the
    // release came is stopped as soon as it starts) find nothing to do.
    ASSERT_TRUE(RunUntil([] {
        int open = 0;
        for (const NetSeen& n : g_net) open += n.event == CS_DTMF_STARTED_EVENT ? 1 : -(n.event == CS_DTMF_STOPPED_EVENT);
        return open <= 0;
    }));
    ASSERT_TRUE(Marker());
    EXPECT_EQ(Find(from, CALL_DTMF_STATUS_IND, '3'), -1);
    EXPECT_EQ(call_dtmf_sender()->state, DTMF_STATE_IDLE);
}

void UiTask() {
    CM_TaskLoop_Init(kLoop);
    ASSERT_TRUE(call_server_create(&g_server, &kServerClass, CALL_SRV_OBJECT));
    CM_ComMgr_SetSubscriptions(&g_server, kServerLists);
    ASSERT_NE(standin_conn_start(&g_client, &kClientClass, kClientObject, kClientResource), nullptr);
    CM_ComMgr_SetSubscriptions(&g_client, kClientLists);
    CM_ComMgr_UpdateSubscriptions();
    call_dtmf_attach(&g_server);

    // A call through the network simulation: a call id from the call
    // server, the network acts on it; it is connected (state 5, call mode
    // 5, the active call, as the GSM call server makes it) and the network
    // reports its audio path ready.
    std::uint8_t id = 0;
    ASSERT_EQ(cs_sim_call_id_alloc(&id), 1);
    ASSERT_NE(g_server.calls[id], nullptr);
    CsCallSetupRecord setup{};
    setup.call_id = id;
    kavo_cs_call_select(&setup);
    g_server.calls[id]->state = 5;
    g_server.calls[id]->call_mode = 5;
    g_server.active_call = id;
    ASSERT_TRUE(PostUiEvent(0x032C));
    ASSERT_TRUE(RunUntil([] { return ActiveCall() && ActiveCall()->audio_ready == 1; }));

    CheckString(0x31, 1, DTMF_PAUSE_SHORT_TICKS);
    // From here on the framework's timer store and the task's queue nodes
    // are made: what else is taken must come back.
    const std::uint32_t live = kt::live_blocks();
    CheckString(0x32, 0, DTMF_PAUSE_LONG_TICKS);
    CheckNotSent();
    CheckReleaseWhileSending();

    // Every block went back.
    EXPECT_EQ(kt::live_blocks(), live);
    call_dtmf_attach(nullptr);
    call_server_destroy(&g_server);
    kt::finish();
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

TEST(DtmfOnThePhone, StringsPausesAndRelease) {
    kt::Tables t;
    t.task(kUi, "UI_TASK", UiTask, 25, 100, 10);
    t.timer(kShortTimer, "UI_TIMER_SHORT", kUi);
    t.timer(kMediumTimer, "UI_TIMER_MEDIUM", kUi);
    t.timer(kGuardTimer, "UI_TIMER_GUARD", kUi);
    kt::resume_order({kUi});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace call_dtmf_phone_test
