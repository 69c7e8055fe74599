// The simulated call network on a running kernel, in a process of its own:
// a task in UI_TASK's place hosts the call server's stand-in (object 0x46),
// which takes the call events, frees their records and answers a network
// disconnect; the runtime's remote-call task runs the function keys. A host
// thread plays the PC side, setting every key through its port, and has
// the call server's requests (and the SS server's, for call forwarding) run
// in UI_TASK's place. Every wait is for an event, bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "call_test_server.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "kavo_cs_call.h"
#include "kavo_cs_ss.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kernel_harness.h"
#include "os_mem.h"
#include "simulation_ext_if.h"
#include "tasks.h"

namespace call_phone_test {

namespace {

constexpr os_task_id kUi = 28;
constexpr std::uint16_t kCallServerObject = 0x46;
constexpr std::uint16_t kJobEvent = 0x1F00;  // a job of the PC side for UI_TASK's place
constexpr std::uint32_t kWaitMs = 30000;
constexpr std::uint8_t kTelephony = 11;  // the basic service code

// ---- UI_TASK's place ----

struct UiEvent {
    std::uint16_t id;
    SimWord a1;
};
std::mutex g_lock;
std::vector<UiEvent> g_ui_events;  // every simple event but the jobs, in order
std::function<void()> g_job;
std::atomic<int> g_jobs_done{0};

std::vector<UiEvent> UiEvents() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_ui_events;
}

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[2];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 2, 0, 17};

// Simple events are handed to the task's subscribers as the UI task does.
int UiSimpleEvent(CM_SimpleEvent* e) {
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const SimWord a[3] = {e->args[0], e->args[1], e->args[2]};
    os_block_dealloc(e);
    if (id == kJobEvent) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            job = g_job;
        }
        job();
        g_jobs_done.fetch_add(1);
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_ui_events.push_back({id, a[0]});
    }
    CM_ComMgr_BroadcastEvent(id, a[0], a[1], a[2]);
    return 1;
}
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, UiSimpleEvent, nullptr};

void PcSide();

void UiTask() {
    // The runtime's side of the start: the ways into the phone OS and the
    // function keys.
    simulation_ext_if_init();
    kavo_rpc_init();
    kavo_functionkey_buttons_init();
    CM_TaskLoop_Init(kLoop);
    ASSERT_NE(call_test_server_create(kCallServerObject), nullptr);
    std::thread(PcSide).detach();
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

// ---- The PC side ----

std::uint16_t PostJob(KavoNOS_RPCMsg*) { return static_cast<std::uint16_t>(ui_event_post(kJobEvent)); }

// Runs `job` in UI_TASK's place, as the call server's handlers run there,
// and waits for it.
void InUi(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_job = std::move(job);
    }
    const int before = g_jobs_done.load();
    ASSERT_EQ(KavoNOS_RPC(PostJob, 0, 0, 0), 1);
    ASSERT_TRUE(kt::wait_until([before] { return g_jobs_done.load() > before; }, kWaitMs));
}

// The network's state, read inside the phone.
CsNetworkState State() {
    CsNetworkState s{};
    InUi([&s] { s = cs_sim_state(); });
    return s;
}

// The call events the server took since `from`, once `count` of them are
// there.
std::vector<CallServerNetEvent> NetSince(std::size_t from, std::size_t count) {
    EXPECT_TRUE(kt::wait_until([&] { return call_test_server_net_events().size() >= from + count; }, kWaitMs))
        << "waiting for " << count << " call events";
    const auto all = call_test_server_net_events();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}
std::size_t NetCount() { return call_test_server_net_events().size(); }

void Press(unsigned key) {
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 1));
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 0));
}

// What key 19 brings: a marker after which nothing else of the keys before
// it can come, as the keys run in order and their events queue in order.
void Marker() {
    const std::size_t before = UiEvents().size();
    Press(19);
    ASSERT_TRUE(kt::wait_until(
        [&] {
            const auto e = UiEvents();
            for (std::size_t i = before; i < e.size(); ++i) {
                if (e[i].id == CS_NOTIFY_EVENT) return true;
            }
            return false;
        },
        kWaitMs));
}

// {event, code, call id} of each event, for comparing sequences.
struct Seen {
    std::uint16_t event;
    std::uint32_t code;
    std::uint8_t call_id;
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Seen& s) {
    return o << "{0x" << std::hex << s.event << std::dec << ", " << s.code << ", " << int(s.call_id) << "}";
}
std::vector<Seen> Shape(const std::vector<CallServerNetEvent>& events) {
    std::vector<Seen> out;
    for (const auto& e : events) out.push_back({e.event, e.code, e.call_id});
    return out;
}
Seen Code(std::uint32_t code, std::uint8_t call_id) { return {CS_CALL_EVENT, code, call_id}; }
Seen Idle(std::uint8_t call_id) { return {CS_CALL_IDLE_EVENT, 0, call_id}; }

// Registers and activates forwarding `ss_code` to a number for telephony,
// as the SS server would.
void ForwardingOn(std::uint16_t ss_code) {
    InUi([ss_code] {
        auto* number = static_cast<std::uint8_t*>(os_block_alloc(9));
        const std::uint8_t bcd[9] = {0x91, 0x53, 0x08, 0x21, 0x43, 0x65, 0xF7, 0xFF, 0xFF};
        std::memcpy(number, bcd, sizeof bcd);
        ss_sim_register(ss_code, number, 7, nullptr, 0, 0, kTelephony);
        ss_sim_operation(SS_OP_ACTIVATE, ss_code, nullptr, kTelephony);
    });
}

void CheckNoCallServer() {
    // Without a call server no call id can be had: key 10 posts nothing and
    // the cursor stays.
    InUi([] { cs_sim_call_server_set(nullptr); });
    Press(10);
    Marker();
    EXPECT_EQ(NetCount(), 0u);
    EXPECT_EQ(State().caller_cursor, 0u);
    InUi([] {
        std::uint8_t id = 9;
        EXPECT_EQ(cs_sim_call_id_alloc(&id), 0);
        EXPECT_EQ(id, 0);
        cs_sim_call_server_set(CM_ComMgr_FindServer(CALL_SERVER_RESOURCE));
    });
}

void CheckReleaseBeforeAnyCall() {
    // Call id 0: code 4 and 0x32A, and no slot flag is touched.
    const std::size_t from = NetCount();
    Press(15);
    const auto got = NetSince(from, 2);
    EXPECT_EQ(Shape(got), (std::vector<Seen>{Code(CS_CODE_RELEASED, 0), Idle(0)}));
    EXPECT_EQ(got[0].record_call_id, 0);
    EXPECT_EQ(got[0].cause, CS_SIM_RELEASE_CAUSE);
    EXPECT_FALSE(got[0].text);
    const CsNetworkState s = State();
    for (std::uint8_t busy : s.slot_busy) EXPECT_EQ(busy, 0);
}

void CheckFirstCall() {
    // Key 10: the incoming call with caller entry 0.
    std::size_t from = NetCount();
    Press(10);
    auto got = NetSince(from, 1);
    ASSERT_EQ(Shape(got), (std::vector<Seen>{Code(CS_CODE_INCOMING, 1)}));
    const CallServerNetEvent& in = got[0];
    EXPECT_TRUE(in.record);
    EXPECT_EQ(in.record_call_id, 1);
    EXPECT_EQ(in.number, cs_sim_callers[0].number);
    EXPECT_EQ(in.extra, cs_sim_callers[0].extra);
    EXPECT_EQ(in.entry_flag, cs_sim_callers[0].flag);
    EXPECT_EQ(in.name, "MORVIK");
    EXPECT_EQ(in.name_absent, 0);
    EXPECT_EQ(in.mode, 2);
    EXPECT_EQ(in.line, 0);
    EXPECT_EQ(in.call_type, 5);
    EXPECT_EQ(State().current_call, 1);
    EXPECT_EQ(State().slot_busy[0], 1);
    EXPECT_EQ(State().caller_cursor, 1u);

    // The user answers: code 7.
    from = NetCount();
    InUi([] { call_test_server_answer(1); });
    EXPECT_EQ(Shape(NetSince(from, 1)), (std::vector<Seen>{Code(CS_CODE_CONNECTED, 1)}));

    // Alerting: without forwarding only code 2; with forwarding on busy
    // active code 23 with SS code 4 first; once unconditional forwarding is
    // registered and activated, SS code 21.
    struct Case {
        std::uint16_t activate;  // 0: none more
        std::uint16_t ss_code;   // 0: no code 23
    };
    const Case cases[] = {{0, 0}, {SS_CODE_CFB, SS_CODE_ALL_COND_FORWARDING}, {SS_CODE_CFU, SS_CODE_CFU}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ss_code);
        if (c.activate) ForwardingOn(c.activate);
        from = NetCount();
        Press(12);
        Marker();
        got = NetSince(from, 0);
        if (c.ss_code == 0) {
            EXPECT_EQ(Shape(got), (std::vector<Seen>{Code(CS_CODE_ALERTING, 1)}));
        } else {
            EXPECT_EQ(Shape(got), (std::vector<Seen>{Code(CS_CODE_SS_NOTIFY, 1), Code(CS_CODE_ALERTING, 1)}));
            if (got.size() != 2) continue;
            EXPECT_EQ(got[0].record_call_id, 1);
            EXPECT_EQ(got[0].presence, 3u);
            EXPECT_EQ(got[0].ss_code, c.ss_code);
            EXPECT_EQ(got[0].ss_status, 7);
        }
        if (got.empty()) continue;
        EXPECT_EQ(got.back().record_call_id, 1);
        EXPECT_EQ(got.back().value, 5);
    }

    // Keys 11, 13 and 14 for the current call: code 7; code 3 with the
    // number text; code 8, which the call server answers by releasing the
    // call (code 4 and 0x32A).
    from = NetCount();
    Press(11);
    Press(13);
    Press(14);
    got = NetSince(from, 5);
    ASSERT_EQ(Shape(got), (std::vector<Seen>{Code(CS_CODE_CONNECTED, 1), Code(CS_CODE_NUMBER, 1),
                                             Code(CS_CODE_DISCONNECT, 1), Code(CS_CODE_RELEASED, 1), Idle(1)}));
    EXPECT_EQ(got[1].record_call_id, 1);
    EXPECT_EQ(got[1].call_type, 5);
    EXPECT_EQ(got[1].number, "5550123");
    EXPECT_EQ(got[1].flag, 0u);
    EXPECT_EQ(got[2].record_call_id, 1);
    EXPECT_EQ(got[2].cause, CS_SIM_RELEASE_CAUSE);
    EXPECT_FALSE(got[2].text);
    EXPECT_EQ(got[3].cause, CS_SIM_RELEASE_CAUSE);
    EXPECT_EQ(State().slot_busy[0], 0);
    EXPECT_FALSE(call_test_server_call_exists(1));

    // Key 16 for a call whose slot is free: nothing.
    from = NetCount();
    Press(16);
    Marker();
    EXPECT_EQ(NetCount(), from);
}

void CheckCallsWrapTheTable() {
    // Thirty-four calls, each released with key 15: entries 1 to 32 after
    // the first call's 0, then 0 again.
    for (unsigned n = 1; n <= 34; ++n) {
        SCOPED_TRACE(n);
        const std::size_t from = NetCount();
        Press(10);
        Press(15);
        const auto got = NetSince(from, 3);
        const auto id = static_cast<std::uint8_t>(n % 8 + 1);
        ASSERT_EQ(Shape(got), (std::vector<Seen>{Code(CS_CODE_INCOMING, id), Code(CS_CODE_RELEASED, id), Idle(id)}));
        EXPECT_EQ(got[0].number, cs_sim_callers[n % 33].number);
        EXPECT_EQ(got[0].extra, cs_sim_callers[n % 33].extra);
        EXPECT_EQ(got[0].entry_flag, cs_sim_callers[n % 33].flag);
    }
    EXPECT_EQ(State().caller_cursor, 2u);
}

void CheckAllIdsTaken() {
    // Eight calls take every id; the ninth gets none: nothing is posted and
    // the cursor stays.
    const std::size_t from = NetCount();
    for (int i = 0; i < 8; ++i) Press(10);
    const auto got = NetSince(from, 8);
    ASSERT_EQ(got.size(), 8u);
    std::vector<std::uint8_t> ids;
    for (const auto& e : got) {
        EXPECT_EQ(e.code, CS_CODE_INCOMING);
        ids.push_back(e.call_id);
    }
    EXPECT_EQ(ids, (std::vector<std::uint8_t>{4, 5, 6, 7, 8, 1, 2, 3}));
    const std::uint32_t cursor = State().caller_cursor;
    Press(10);
    Marker();
    EXPECT_EQ(NetCount(), from + 8);
    EXPECT_EQ(State().caller_cursor, cursor);
    EXPECT_EQ(State().current_call, 3);

    // Release all (the answer to request 0x2C): code 11, then code 4 with
    // cause 133 for ids 1 to 8 in order; the slots stay busy.
    const std::size_t all = NetCount();
    InUi([] { EXPECT_TRUE(cs_sim_request_answer(0x2C, 0)); });
    const auto released = NetSince(all, 9);
    std::vector<Seen> expected = {Code(CS_CODE_ANSWER_2C, CS_CALL_ID_NONE)};
    for (std::uint8_t id = 1; id <= 8; ++id) expected.push_back(Code(CS_CODE_RELEASED, id));
    ASSERT_EQ(Shape(released), expected);
    for (std::size_t i = 1; i < released.size(); ++i) {
        EXPECT_EQ(released[i].record_call_id, i);
        EXPECT_EQ(released[i].cause, CS_SIM_RELEASE_ALL_CAUSE);
    }
    for (std::uint8_t busy : State().slot_busy) EXPECT_EQ(busy, 1);

    // The call server releases and clears them: odd ids released (code 4,
    // 0x32A), even ids cleared (code 9, 0x32A); a second clear of id 2
    // finds its slot free and posts nothing.
    const std::size_t end = NetCount();
    InUi([] {
        for (std::uint8_t id = 1; id <= 8; ++id) {
            if (id % 2) cs_sim_call_release(&id);
            else cs_sim_call_clear(&id);
        }
        const std::uint8_t two = 2;
        cs_sim_call_clear(&two);
    });
    const auto ended = NetSince(end, 16);
    expected.clear();
    for (std::uint8_t id = 1; id <= 8; ++id) {
        expected.push_back(Code(id % 2 ? CS_CODE_RELEASED : CS_CODE_CLEARED, id));
        expected.push_back(Idle(id));
    }
    EXPECT_EQ(Shape(ended), expected);
    for (std::uint8_t busy : State().slot_busy) EXPECT_EQ(busy, 0);
    for (std::uint8_t id = 1; id <= 8; ++id) EXPECT_FALSE(call_test_server_call_exists(id));
}

void CheckSelectAndClear() {
    // A call the call server makes for itself (a new call id, its record)
    // and selects, as the toolkit's call module does: the record's call
    // becomes current and its slot busy; key 16 then clears it, and 0x32A
    // frees the record. Ids outside 1 to 8 touch no flag.
    const std::size_t from = NetCount();
    std::uint8_t id = 0;
    InUi([&id] {
        ASSERT_EQ(cs_sim_call_id_alloc(&id), 1);
        CsCallSetupRecord setup{};
        setup.call_id = id;
        kavo_cs_call_select(&setup);
    });
    ASSERT_GE(id, 1);
    ASSERT_LE(id, 8);
    EXPECT_EQ(State().current_call, id);
    EXPECT_EQ(State().slot_busy[id - 1], 1);
    Press(16);
    EXPECT_EQ(Shape(NetSince(from, 2)), (std::vector<Seen>{Code(CS_CODE_CLEARED, id), Idle(id)}));
    EXPECT_FALSE(call_test_server_call_exists(id));
    for (std::uint8_t id : {0, 9, 255}) {
        InUi([id] {
            CsCallSetupRecord setup{};
            setup.call_id = id;
            kavo_cs_call_select(&setup);
        });
        EXPECT_EQ(State().current_call, id);
        for (std::uint8_t busy : State().slot_busy) EXPECT_EQ(busy, 0);
        const std::size_t before = NetCount();
        Press(16);
        Marker();
        EXPECT_EQ(NetCount(), before) << int(id);
    }
}

void CheckRequestAnswers() {
    struct Case {
        std::uint8_t message;
        std::uint8_t call_id;
        Seen answer;
    };
    // The success answers.
    const Case answers[] = {
        {0x22, 4, Code(CS_CODE_ANSWER_22, 255)}, {0x24, 4, Code(CS_CODE_ANSWER_24, 255)},
        {0x26, 4, Code(CS_CODE_ANSWER_26, 255)}, {0x28, 4, Code(CS_CODE_ANSWER_28, 4)},
        {0x2A, 4, Code(CS_CODE_ANSWER_2A, 4)},
    };
    for (const Case& c : answers) {
        const std::size_t from = NetCount();
        InUi([c] { EXPECT_TRUE(cs_sim_request_answer(c.message, c.call_id)); });
        EXPECT_EQ(Shape(NetSince(from, 1)), std::vector<Seen>{c.answer}) << int(c.message);
    }
    // A message that has no answer.
    std::size_t from = NetCount();
    InUi([] { EXPECT_FALSE(cs_sim_request_answer(0x10, 4)); });
    Marker();
    EXPECT_EQ(NetCount(), from);

    // With the reject switch on: 0x24 for call 3 writes its call into the
    // reject record, and 0x26 and 0x22 that follow carry it too; 0x28 for
    // call 5 writes 5; 0x2C releases nothing. DTMF starts are rejected.
    Press(22);
    Marker();
    EXPECT_EQ(State().reject, 1);
    struct Reject {
        std::uint8_t message;
        std::uint8_t call_id;
        std::uint8_t carried;
    };
    const Reject rejects[] = {{0x24, 3, 3}, {0x26, 7, 3}, {0x22, 7, 3}, {0x28, 5, 5}, {0x2A, 6, 6}, {0x2C, 1, 6}};
    for (const Reject& r : rejects) {
        from = NetCount();
        InUi([r] { EXPECT_TRUE(cs_sim_request_answer(r.message, r.call_id)); });
        const auto got = NetSince(from, 1);
        ASSERT_EQ(Shape(got), std::vector<Seen>{Code(CS_CODE_REJECTED, r.carried)}) << int(r.message);
        EXPECT_EQ(got[0].record_call_id, r.carried);
        EXPECT_EQ(got[0].reject_cause, CS_REJECT_CAUSE);
    }
    const std::size_t ui = UiEvents().size();
    InUi([] {
        kavo_cs_dtmf_start();
        kavo_cs_dtmf_stop();
    });
    Press(22);
    Marker();
    EXPECT_EQ(State().reject, 0);
    InUi([] { kavo_cs_dtmf_start(); });
    Marker();
    std::vector<std::uint16_t> ids;
    for (const UiEvent& e : UiEvents()) ids.push_back(e.id);
    ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(ui));
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{CS_DTMF_REJECTED_EVENT, CS_DTMF_STOPPED_EVENT, CS_NOTIFY_EVENT,
                                               CS_DTMF_STARTED_EVENT, CS_NOTIFY_EVENT}));
}

void CheckCycleAnswers() {
    // Seven answers with value 2, then seven with value 1, for the current
    // call.
    InUi([] {
        CsCallSetupRecord setup{};
        setup.call_id = 2;
        kavo_cs_call_select(&setup);
    });
    for (std::uint8_t value : {2, 1}) {
        SCOPED_TRACE(int(value));
        const std::size_t from = NetCount();
        InUi([value] {
            for (int i = 0; i < 7; ++i) cs_sim_cycle_answer(value);
        });
        const auto got = NetSince(from, 7);
        std::vector<std::uint32_t> codes;
        std::vector<std::uint8_t> values;
        for (const auto& e : got) {
            codes.push_back(e.code);
            values.push_back(e.value);
            EXPECT_EQ(e.call_id, 2);
            EXPECT_EQ(e.record_call_id, 2);
        }
        EXPECT_EQ(codes, (std::vector<std::uint32_t>{18, 18, 20, 18, 18, 20, 18}));
        const std::uint8_t v = value == 1 ? 5 : 1;
        EXPECT_EQ(values, (std::vector<std::uint8_t>{v, v, 4, v, v, 4, v}));
    }
    EXPECT_EQ(State().answer_counter, 0);
    // The slot taken by the select is freed again.
    const std::size_t from = NetCount();
    Press(16);
    EXPECT_EQ(Shape(NetSince(from, 2)), (std::vector<Seen>{Code(CS_CODE_CLEARED, 2), Idle(2)}));
}

void CheckSwitchesAndSelectors() {
    // Keys 17 and 18 leave their selectors at 0; key 19 sends event 0x32F
    // with the call-type selector.
    Press(17);
    Press(18);
    Marker();
    EXPECT_EQ(State().call_type_selector, 0);
    EXPECT_EQ(State().notify_selector, 0);
    EXPECT_EQ(UiEvents().back().a1, 0u);
    // The line flag goes into the incoming-call record.
    Press(29);
    std::size_t from = NetCount();
    Press(10);
    const auto got = NetSince(from, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].line, 1);
    EXPECT_EQ(got[0].call_type, 5);
    Press(29);
    from = NetCount();
    Press(15);
    NetSince(from, 2);
    EXPECT_EQ(State().line, 0);
    // The network switch twice: 0x32E, then 0x32D.
    const std::size_t ui = UiEvents().size();
    Press(31);
    Press(31);
    Marker();
    std::vector<std::uint16_t> ids;
    for (const UiEvent& e : UiEvents()) ids.push_back(e.id);
    ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(ui));
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{CS_NETWORK_ON_EVENT, CS_NETWORK_OFF_EVENT, CS_NOTIFY_EVENT}));
    EXPECT_EQ(State().network, 0);
}

void PcSide() {
    const std::uint32_t live = kt::live_blocks();
    CheckNoCallServer();
    CheckReleaseBeforeAnyCall();
    CheckFirstCall();
    CheckCallsWrapTheTable();
    CheckAllIdsTaken();
    CheckSelectAndClear();
    CheckRequestAnswers();
    CheckCycleAnswers();
    CheckSwitchesAndSelectors();
    // Every record and text went back: the server freed what it took.
    EXPECT_TRUE(kt::wait_until([live] { return kt::live_blocks() == live; }, kWaitMs))
        << kt::live_blocks() << " blocks live, " << live << " at the start";
    kt::finish();
}

TEST(CallNetworkOnThePhone, KeysAndCallServerRequests) {
    kt::Tables t;
    t.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 20);
    // UI_TASK's queue as the phone has it.
    t.task(kUi, "UI_TASK", UiTask, 25, 100, 10);
    kt::resume_order({KAVORPC_TASK, kUi});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace call_phone_test
