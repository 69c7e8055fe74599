// The call server with the simulated call network on a running kernel, in a
// process of its own: a task in UI_TASK's place hosts the server (object
// 0x46, resource 0x01) and a test client of the CALL resource; the
// runtime's remote-call task runs the function keys. A host thread plays the
// PC side: it presses the call keys, has the client send its requests in
// UI_TASK's place and waits (bounded) for what the client receives. The
// server is the base class under a small set-up side of the test's own that
// takes incoming calls (code 6), their connection (code 7) and the answer
// request, which the GSM call server does in the phone.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "call_msg.h"
#include "call_server.h"
#include "call_server_phone_support.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "kavo_cs_call.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kernel_harness.h"
#include "os_hw.h"
#include "os_mem.h"
#include "simulation_ext_if.h"
#include "tasks.h"

namespace call_server_phone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kUi = 28;
constexpr os_timer_id kUiTimer = 112;
constexpr std::uint16_t kClientObject = 0x60;
constexpr std::uint8_t kClientResource = 0x70;
using csp::kWaitMs;

// ---- What the client receives ----

struct Got {
    std::uint16_t key;
    Bytes bytes;
    std::uint32_t at_ms;  // the phone's clock
};
std::mutex g_lock;
std::vector<Got> g_got;

std::vector<Got> GotAll() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_got;
}

struct Client {
    ConnLayer cl;
};
Client g_client;
CallServer g_server;

OocWord ClientMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.push_back({static_cast<std::uint16_t>(a3), Bytes(p, p + call_server_payload_length(p)),
                         os_hw_time_ms_get()});
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientMessageIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "CallClient"};
const std::uint16_t kCallIndications[] = {0xFFFF, 0x0103, 0x0104, 0x0105, 0x0107, 0x0109, 0x010A, 0x010B,
                                          0x010C, 0x0113, 0x0123, 0x0125, 0x0127, 0x0129, 0x012B, 0x012D,
                                          0x0154, 0};
const std::uint16_t* const kClientSubscriptions[] = {kCallIndications, nullptr};

// ---- The set-up side of the test's own ----

extern const OocClass kSetupClass;

void SetupIndicate(CallServer* s, std::uint8_t id, std::uint8_t msg_id) {
    if (std::uint8_t* m = CM_KMFMes_Alloc(7)) {
        std::memset(m, 0, 7);
        m[1] = msg_id, m[2] = id, m[3] = s->calls[id] ? s->calls[id]->call_mode : 0;
        call_server_indicate(s, m);
    }
}

OocWord SetupNetwork(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<CallServer*>(o);
    const auto code = static_cast<std::uint32_t>(a1);
    const auto call_id = static_cast<std::uint8_t>(a2);
    CallServerCall* c = call_server_call(s, call_id);
    if (code == CS_CODE_INCOMING && c) {
        const bool first = call_server_call_count(s) == 1;
        if (first) call_server_status_ind(s, 1);
        c->call_mode = 5;
        c->from_network = 1;
        c->previous_state = c->state;
        if (first) {
            c->state = CALL_STATE_INCOMING;
            s->active_call = call_id;
        } else {
            c->state = CALL_STATE_WAITING;
            s->waiting_call = call_id;
        }
        SetupIndicate(s, call_id, CALL_INCOMING_IND);
    } else if (code == CS_CODE_CONNECTED && c) {
        c->audio_ready = 1;
        c->previous_state = c->state;
        c->state = CALL_STATE_ACTIVE;
        c->sub_state = CALL_SUB_NONE;
        c->pending = CALL_OP_NONE;
        if (call_id == s->waiting_call) {
            s->waiting_call = 0;
            s->active_call = call_id;
        }
        SetupIndicate(s, call_id, CALL_CONNECTED_IND);
    }
    return ooc_send_super(&kSetupClass, o, id, a1, a2, a3);
}

OocWord SetupMessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<CallServer*>(o);
    if (static_cast<std::uint16_t>(a3) != (0x0100 | CALL_ANSWER_REQ)) return ooc_send_super(&kSetupClass, o, id, a1, a2, a3);
    auto* p = ooc_as<std::uint8_t>(a2);
    CallServerCall* a = call_server_call(s, CALL_ID_ACTIVE);
    CallServerCall* c = a && a->state == CALL_STATE_INCOMING ? a : call_server_call(s, s->waiting_call);
    if (c) {
        const CsCallRequest request = {0, c->call_id};
        call_server_network().connected(&request);
        call_server_tid_store(s, CALL_ANSWER_REQ, p[0]);
        c->pending = CALL_OP_ANSWER;
        c->previous_state = c->state;
        c->state = CALL_STATE_ANSWERING;
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kSetupEvents[] = {{CALL_SRV_EV_NETWORK, SetupNetwork}, {CL_MESSAGE_IN, SetupMessageIn}, {0, nullptr}};
const OocClass kSetupClass = {&kSetupClass, &CallServer_Class, kSetupEvents, 2, sizeof(CallServer),
                              "TestSetupCallServer"};

// ---- UI_TASK's place ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[3];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 3, 0, 17};
const CM_TimerPair kTimers[] = {{kUiTimer, CM_TIMER_KIND_SHORT}};

const CM_TaskLoopConfig kLoop = {&kInstance, kTimers, 1, nullptr, csp::UiSimpleEvent, nullptr};

void PcSide();

void UiTask() {
    simulation_ext_if_init();
    kavo_rpc_init();
    kavo_functionkey_buttons_init();
    CM_TaskLoop_Init(kLoop);
    ASSERT_TRUE(call_server_create(&g_server, &kSetupClass, CALL_SRV_OBJECT));
    g_client.cl = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&g_client, kClientObject, kClientResource), 0);
    CM_ComMgr_SetSubscriptions(&g_client, kClientSubscriptions);
    CM_ComMgr_SetReady(&g_client);
    CM_ComMgr_UpdateSubscriptions();
    std::thread(PcSide).detach();
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

// ---- The PC side ----

using csp::InUi;
using csp::RejectSwitch;
using csp::Press;

// The client sends a request to the CALL resource.
void Send(const Bytes& payload) {
    InUi([payload] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        std::memcpy(m, payload.data(), payload.size());
        CM_ComMgr_SendToResource(CALL_SRV_RESOURCE, &g_client, m);
    });
}

// The network server's status indication (resource 0x0A) with sub-block 0
// whose byte 2 is `registration`.
void NetworkStatus(std::uint8_t registration) {
    InUi([registration] {
        const Bytes payload = {0, 0x02, 0, 1, 0, 3, registration};
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        std::memcpy(m, payload.data(), payload.size());
        CM_ComMgr_SendIndWithResource(&g_client, 0x0A, m);
    });
}

// What the client got from `from` on, once a message with id `until` (byte
// 1) is among them.
std::vector<Got> Until(std::size_t from, std::uint8_t until) {
    const bool seen = kt::wait_until(
        [&] {
            const auto all = GotAll();
            for (std::size_t i = from; i < all.size(); ++i) {
                if (all[i].bytes.size() >= 2 && all[i].bytes[1] == until) return true;
            }
            return false;
        },
        kWaitMs);
    EXPECT_TRUE(seen) << "waiting for message 0x" << std::hex << int(until);
    const auto all = GotAll();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}
std::size_t Count() { return GotAll().size(); }

// The `n` messages the client got from `from` on.
std::vector<Got> Next(std::size_t from, std::size_t n) {
    EXPECT_TRUE(kt::wait_until([&] { return GotAll().size() >= from + n; }, kWaitMs)) << "waiting for " << n;
    const auto all = GotAll();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

std::vector<Bytes> BytesOf(const std::vector<Got>& got) {
    std::vector<Bytes> out;
    for (const Got& g : got) out.push_back(g.bytes);
    return out;
}

// The states of the calls (byte 4 of each status sub-block) by call id.
std::vector<std::pair<int, int>> States() {
    const std::size_t from = Count();
    Send({0x77, CALL_STATUS_REQ});
    const auto got = Until(from, CALL_STATUS_RESP);
    std::vector<std::pair<int, int>> out;
    if (got.empty()) return out;
    const Bytes& r = got.back().bytes;
    EXPECT_EQ(r.size(), 4u + 212u * r.at(2));
    for (std::size_t at = 4; at + 212 <= r.size(); at += 212) out.push_back({r[at + 2], r[at + 4]});
    return out;
}

// A call from the network, answered.
void IncomingAnswered(std::uint8_t tid) {
    std::size_t from = Count();
    Press(10);
    Until(from, CALL_INCOMING_IND);
    from = Count();
    Send({tid, CALL_ANSWER_REQ});
    Until(from, CALL_CONNECTED_IND);
}

void CheckIncomingHoldSwapConferenceSplit() {
    // Key 10 while idle: the first call alerts (state 4).
    std::size_t from = Count();
    Press(10);
    auto got = Until(from, CALL_INCOMING_IND);
    EXPECT_EQ(BytesOf(got), (std::vector<Bytes>{{0, CALL_SERVER_STATUS_IND, 1, 0},
                                                {0, CALL_INCOMING_IND, 1, 5, 0, 0, 0}}));
    EXPECT_EQ(States(), (std::vector<std::pair<int, int>>{{1, CALL_STATE_INCOMING}}));
    from = Count();
    Send({0x10, CALL_ANSWER_REQ});
    Until(from, CALL_CONNECTED_IND);
    // A second call waits; the first is held, then the second answered.
    from = Count();
    Press(10);
    Until(from, CALL_INCOMING_IND);
    EXPECT_EQ(States(), (std::vector<std::pair<int, int>>{{1, CALL_STATE_ACTIVE}, {2, CALL_STATE_WAITING}}));
    from = Count();
    Send({0x11, CALL_HOLD_REQ, 1, 0});
    EXPECT_EQ(Until(from, CALL_HOLD_RESP).back().bytes, (Bytes{0x11, CALL_HOLD_RESP, 1, 1}));
    from = Count();
    Send({0x12, CALL_ANSWER_REQ});
    Until(from, CALL_CONNECTED_IND);
    EXPECT_EQ(States(), (std::vector<std::pair<int, int>>{{1, CALL_STATE_HELD}, {2, CALL_STATE_ACTIVE}}));
    // Retrieve beside an active call is refused to the requester.
    from = Count();
    Send({0x13, CALL_RETRIEVE_REQ, 1, 0});
    EXPECT_EQ(Until(from, CALL_RETRIEVE_RESP).back().bytes, (Bytes{0x13, CALL_RETRIEVE_RESP, 1, 0}));
    from = Count();
    Send({0x14, CALL_SWAP_REQ});
    EXPECT_EQ(Until(from, CALL_SWAP_RESP).back().bytes, (Bytes{0x14, CALL_SWAP_RESP, 1, 1}));
    EXPECT_EQ(States(), (std::vector<std::pair<int, int>>{{1, CALL_STATE_ACTIVE}, {2, CALL_STATE_HELD}}));
    from = Count();
    Send({0x15, CALL_CONFERENCE_REQ, 1, 0});
    EXPECT_EQ(Until(from, CALL_CONFERENCE_RESP).back().bytes, (Bytes{0x15, CALL_CONFERENCE_RESP, 1, 1}));
    EXPECT_EQ(States(), (std::vector<std::pair<int, int>>{{1, CALL_STATE_ACTIVE}, {2, CALL_STATE_ACTIVE}}));
    from = Count();
    Send({0x16, CALL_SPLIT_REQ, 2, 0});
    EXPECT_EQ(Until(from, CALL_SPLIT_RESP).back().bytes, (Bytes{0x16, CALL_SPLIT_RESP, 2, 1}));
    EXPECT_EQ(States(), (std::vector<std::pair<int, int>>{{1, CALL_STATE_HELD}, {2, CALL_STATE_ACTIVE}}));
}

void CheckRejectSwitchAndTransfer() {
    // With the reject switch on a swap fails with result 0 and clears the
    // pending operation of both calls: the next swap goes through.
    RejectSwitch(1);
    std::size_t from = Count();
    Send({0x21, CALL_SWAP_REQ});
    EXPECT_EQ(Until(from, CALL_SWAP_RESP).back().bytes, (Bytes{0x21, CALL_SWAP_RESP, 2, 0}));
    RejectSwitch(0);
    from = Count();
    Send({0x22, CALL_SWAP_REQ});
    EXPECT_EQ(Until(from, CALL_SWAP_RESP).back().bytes, (Bytes{0x22, CALL_SWAP_RESP, 1, 1}));
    // The transfer ends with its response; then the network releases every
    // call: with the network's causes not reported, each ends 0x64/0xA3.
    from = Count();
    Send({0x23, CALL_TRANSFER_REQ});
    auto got = Next(from, 4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].bytes, (Bytes{0x23, CALL_TRANSFER_RESP, 1, 1}));
    EXPECT_EQ(got[1].bytes, (Bytes{0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_PHONE, CALL_CAUSE_HIDDEN, 0, 1,
                                   CALL_SB_DIAGNOSTIC, 4, 0, 0}));
    EXPECT_EQ(got[2].bytes, (Bytes{0, CALL_SERVER_STATUS_IND, 0, 0}));
    EXPECT_EQ(got[3].bytes, (Bytes{0, CALL_TERMINATED_RESP, 2, CALL_CAUSE_TYPE_PHONE, CALL_CAUSE_HIDDEN, 0, 1,
                                   CALL_SB_DIAGNOSTIC, 4, 0, 0}));
    EXPECT_TRUE(States().empty());
}

void CheckNetworkRelease() {
    // With the network's causes reported: CALL_RELEASING_IND, then after
    // 1000 ticks CALL_TERMINATED_RESP of the network's cause.
    NetworkStatus(0);
    IncomingAnswered(0x31);
    std::size_t from = Count();
    Press(15);
    auto got = Until(from, CALL_TERMINATED_RESP);
    ASSERT_EQ(got.size(), 3u);
    const std::uint8_t id = got[0].bytes.at(2);
    EXPECT_EQ(got[0].bytes, (Bytes{0, CALL_RELEASING_IND, id, CS_SIM_RELEASE_CAUSE, 0, 0, 0}));
    EXPECT_EQ(got[1].bytes, (Bytes{0, CALL_SERVER_STATUS_IND, 0, 0}));
    EXPECT_EQ(got[2].bytes, (Bytes{0, CALL_TERMINATED_RESP, id, CALL_CAUSE_TYPE_NETWORK, CS_SIM_RELEASE_CAUSE, 0, 1,
                                   CALL_SB_DIAGNOSTIC, 4, 0, 0}));
    EXPECT_GE(got[2].at_ms - got[0].at_ms, CALL_SRV_GUARD_TICKS * OS_TICK_MS);
    // With them not reported: at once, 0x64 and 0xA3.
    NetworkStatus(2);
    IncomingAnswered(0x32);
    from = Count();
    Press(15);
    got = Until(from, CALL_TERMINATED_RESP);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, (Bytes{0, CALL_SERVER_STATUS_IND, 0, 0}));
    EXPECT_EQ(got[1].bytes[1], CALL_TERMINATED_RESP);
    EXPECT_EQ(got[1].bytes[3], CALL_CAUSE_TYPE_PHONE);
    EXPECT_EQ(got[1].bytes[4], CALL_CAUSE_HIDDEN);
}

void CheckUserRelease() {
    IncomingAnswered(0x41);
    const auto states = States();
    ASSERT_EQ(states.size(), 1u);
    const auto id = static_cast<std::uint8_t>(states[0].first);
    const std::size_t from = Count();
    Send({0x42, CALL_RELEASE_REQ, CALL_ID_ACTIVE, 0x10});
    const auto got = Until(from, CALL_RELEASE_RESP);
    EXPECT_EQ(BytesOf(got), (std::vector<Bytes>{{0, CALL_RELEASE_IND, id, 0x85, 0x10, 0, 0, 0},
                                                {0, CALL_SERVER_STATUS_IND, 0, 0},
                                                {0x42, CALL_RELEASE_RESP, id, 0, 0, 0}}));
    EXPECT_TRUE(States().empty());
}

void PcSide() {
    // The framework keeps the block of its timer records once a timer was
    // made: made before the count starts.
    InUi([] { CM_Timer_Delete(CM_Timer_Create(CM_TIMER_ONESHOT, 0, &g_client)); });
    const std::uint32_t live = kt::live_blocks();
    CheckIncomingHoldSwapConferenceSplit();
    CheckRejectSwitchAndTransfer();
    CheckNetworkRelease();
    CheckUserRelease();
    // Every record, text and message went back.
    EXPECT_TRUE(kt::wait_until([live] { return kt::live_blocks() == live; }, kWaitMs))
        << kt::live_blocks() << " blocks live, " << live << " at the start";
    kt::finish();
}

TEST(CallServerOnThePhone, CallsAgainstTheSimulatedNetwork) {
    kt::Tables t;
    t.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 20);
    t.task(kUi, "UI_TASK", UiTask, 25, 100, 10);
    t.timer(kUiTimer, "UI_TIMER", kUi);
    kt::resume_order({KAVORPC_TASK, kUi});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace call_server_phone_test
