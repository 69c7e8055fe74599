// Terminal control under the kernel, every scenario in a child process: the
// real state-control task, the real server of CORE_HI_TASK (the only member
// of the basic group; every other group is empty), the real write-back task,
// and a client task in the energy server's place that subscribes to the
// power state. What the task and the server do is logged in order with the
// phone's tick: group creations and stops, the power-off query and the
// orders, the flush and its report, link messages, power offs and resets.
// A reset ends the child with the reset's exit code; the start-up records
// live in memory shared with the parent, so that the start after a reset
// reads what the phone left in them.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "boot_test_support.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "kavo_interrupt.h"
#include "kmf_msg.h"
#include "mtc.h"
#include "os.h"
#include "os_hw.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "reset_exit.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;
using fwt::kCmX;

constexpr os_task_id kCoreHiTask = 17;
constexpr os_task_id kClient = 8;
constexpr std::uint16_t kCoreHiCm = 14;
constexpr std::uint16_t kEnergyStandIn = 0x125;
constexpr std::uint8_t kNoAnswer = 0xFF;

std::string N(unsigned v) { return std::to_string(v); }

// Group 1 holds only the server; every other group is empty.
const std::uint16_t kMembers[] = {MTC_SERVER_OBJECT};
const CM_GroupCm kCms[] = {{kCoreHiCm, kMembers, 1}};
const CM_GroupInfo kBasic = {1, kCms, 1, "BASIC"};
std::array<CM_GroupInfo, CM_GROUP_COUNT> g_empty;
std::array<const CM_GroupInfo*, CM_GROUP_COUNT> g_table;
void groups_use() {
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) {
        g_empty[i] = {i, nullptr, 0, cm_group_arr[i]->name};
        g_table[i] = &g_empty[i];
    }
    g_table[1] = &kBasic;
    CM_Group_TableUse(g_table.data(), CM_GROUP_COUNT);
}

// ---- The start-up records, shared with the parent ----

struct Records {
    std::uint8_t mode, boot_mode, restore, restore_state;
    bool first;
};
Records* records() {
    static auto* r = static_cast<Records*>(
        ::mmap(nullptr, sizeof(Records), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    return r;
}
// A first start in `mode`.
void fresh_start(std::uint8_t mode) { *records() = {mode, mode, 0, 0, true}; }

// ---- What happened, on the phone's clock ----

struct Event {
    std::string what;
    std::uint32_t tick;
};
std::mutex g_lock;
std::vector<Event> g_events;
std::vector<std::uint32_t> g_periods;  // the ticks of the watchdog's periods

void note(const std::string& what) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.push_back({what, os_hw_time_get()});
}
Strings whats() {
    std::lock_guard<std::mutex> lock(g_lock);
    Strings out;
    for (const Event& e : g_events) out.push_back(e.what);
    return out;
}
std::uint32_t tick_of(const std::string& what) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (const Event& e : g_events)
        if (e.what == what) return e.tick;
    ADD_FAILURE() << "no " << what;
    return 0;
}

Strings creates(std::uint8_t state) {
    Strings out;
    for (std::uint16_t id : mtc_state_groups(state)) out.push_back("create " + N(id));
    return out;
}
Strings stops_last_to_first(std::uint8_t state) {
    std::vector<std::uint16_t> ids = mtc_state_groups(state);
    Strings out;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) out.push_back("stop " + N(*it));
    return out;
}
Strings cat(std::initializer_list<Strings> parts) {
    Strings out;
    for (const Strings& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- The scenario: how it ends and what it checks ----

struct Scenario {
    std::uint8_t answer = kNoAnswer;  // the client's answer to the power-off query
    bool requests = false;            // the client's requests in state 1 first
    std::uint8_t reset_sub = 0;       // a software reset (0x06 with this sub) in place of the power off
    std::uint8_t watchdog_flags = 0;
    std::uint16_t period = MTC_WATCHDOG_TICKS;
    bool idle_reports = true;
    unsigned periods_to_run = 0;  // ends the scenario at this watchdog period (0: never)
    void (*check)() = nullptr;    // at the end, in the child
};
Scenario g_sc;

// Failed checks of the running test (a child inherits the parent's count).
int failed_checks() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return 0;
    int n = 0;
    for (int i = 0; i < test->result()->total_part_count(); ++i)
        n += test->result()->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
}
int g_failed_before = 0;

void end_checks() {
    if (g_sc.check) g_sc.check();
}

// ---- The task's and the server's effects, logged and passed on ----

MtcCtrlPorts g_ports;
MtcSrvPorts g_srv_ports;

CM_Group* group_create(std::uint16_t id) {
    note("create " + N(id));
    return mtc_ctrl_phone_ports().group_create(id);
}
int group_deactivate(CM_Group* g) {
    note("stop " + N(g->m_groupInfo->m_identifier));
    return mtc_ctrl_phone_ports().group_deactivate(g);
}
void timer_start(std::uint16_t id, std::uint16_t ticks) {
    mtc_ctrl_phone_ports().timer_start(id, id == MTC_WATCHDOG_TIMER ? g_sc.period : ticks);
}
// The power state to every device is kept here: no medium runs.
std::uint8_t link_send(std::uint8_t* h) {
    const std::uint8_t* p = h + KMF_HEADER_SIZE;
    note("link " + N(p[1]) + " " + N(p[2]) + (p[1] == 0xC0 ? " " + N(p[3]) : ""));
    if (zn_rdev(h) != ZN_DEV_BROADCAST) return zn_send(h);
    os_block_dealloc(h);
    return ZN_OK;
}
void flush_request() {
    note("flush");
    mtc_ctrl_phone_ports().flush_request();
}
void flush_done() {
    note("flushed");
    EXPECT_EQ(os_current_task_get(), PMM_WRITE_BACK_TASK);
    mtc_flush_done_send();
}
void keep_alive(std::uint8_t arg) {
    const std::size_t n = [] {
        std::lock_guard<std::mutex> lock(g_lock);
        g_periods.push_back(os_hw_time_get());
        return g_periods.size();
    }();
    mtc_ctrl_phone_ports().keep_alive(arg);
    if (n == g_sc.periods_to_run) {
        end_checks();
        kt::finish();
    }
}
// A reset ends the child with its reason unless a check failed.
void reset(std::uint8_t reason) {
    note("reset " + N(reason));
    end_checks();
    if (failed_checks() > g_failed_before) {
        kt::finish();
        return;
    }
    mtc_ctrl_phone_ports().reset(reason);
}

void energy_query(const std::uint8_t* bytes, std::uint32_t length) {
    note("query");
    mtc_srv_phone_ports().energy_query(bytes, length);
}
void order(std::uint8_t reason, std::uint8_t state) {
    note("order " + N(reason) + " " + N(state));
    mtc_srv_phone_ports().order(reason, state);
}

const MtcSystem kSystem = {
    [] { return records()->mode; },
    [] { return records()->first; },
    [] { records()->first = false; },
    [] { return records()->boot_mode; },
    [] { return records()->restore; },
    [](std::uint8_t on) {
        records()->restore = on;
        if (!on) records()->restore_state = 0;
    },
    [] { return records()->restore_state; },
    [](std::uint8_t state) { records()->restore_state = state; },
    [] { note("off next start"); },
    [] {},
    [](std::uint8_t arg) {
        note("power off " + N(arg));
        end_checks();
        kt::finish();
    },
    [] { return std::uint8_t{1}; },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// ---- The client: a subscriber of 0x15C0 in the energy server's place ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[4];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 4, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};
const std::uint16_t kSubscribed[] = {0xFFFF, 0x15C0, 0};
const std::uint16_t* const kSubscriptions[] = {kSubscribed, nullptr};

fwt::TestObj g_client_mem;
std::vector<fwt::Seen> g_seen;
std::vector<Bytes> g_in;

void keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t) {
    g_in.emplace_back(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
}

void send(const Bytes& request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(MTC_SERVER_RESOURCE, &g_client_mem, m), 0);
}

// Serves the client's task until a message with `id` (and byte 2, unless
// 0xFF) arrives; returns it.
Bytes until(std::uint8_t id, std::uint8_t b2 = 0xFF) {
    for (std::size_t seen = 0;; ++seen) {
        while (seen >= g_in.size()) CM_TaskLoop_Handle(kLoop, os_msg_receive());
        const Bytes& m = g_in[seen];
        if (m.size() >= 3 && m[1] == id && (b2 == 0xFF || m[2] == b2)) return m;
    }
}

[[noreturn]] void serve() {
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void client_start() {
    CM_TaskLoop_Init(kLoop);
    fwt::TestObj* c = fwt::make_obj(&g_client_mem, kEnergyStandIn, MTC_ENERGY_RESOURCE, &g_seen);
    c->hook = keep;
    CM_ComMgr_SetSubscriptions(c, kSubscriptions);
    CM_ComMgr_UpdateSubscriptions();
    CM_ComMgr_SetReady(c);
}

// The phone comes up into `state`; the state query then shows the server
// done with the switch.
void came_up(std::uint8_t state) {
    EXPECT_EQ(until(0xC0, state), (Bytes{0, 0xC0, state, 4}));
    send({0x21, 0x02, 0, 0});
    EXPECT_EQ(until(0x65), (Bytes{0x21, 0x65, state, state}));
    EXPECT_EQ(mtc_state_get(), state);
    EXPECT_EQ(mtc_target_state_get(), state);
}

// Serves the client's task until the answer with transaction `tid` arrives.
Bytes answer_to(std::uint8_t tid) {
    for (std::size_t seen = 0;; ++seen) {
        while (seen >= g_in.size()) CM_TaskLoop_Handle(kLoop, os_msg_receive());
        if (g_in[seen][0] == tid) return g_in[seen];
    }
}

// The forced start-up mode as permanent memory holds it; 0 when none.
std::uint8_t stored_mode() {
    std::uint8_t mode = 0;
    return pmm_record_read(MTC_PMM_GROUP, 0, 0, 1, &mode) == PMM_OK ? mode : 0;
}

// Requests in state 1 that change no state, with the server's answers and
// the forced start-up mode they leave in permanent memory.
void requests_in_state_one() {
    struct Case {
        Bytes request, answer;
        std::uint8_t stored;
    };
    const Case cases[] = {
        {{0x31, 0x01, 1, 0}, {0x31, 0x64, 6, 0}, 0},           // already there
        {{0x32, 0x01, 0, 0}, {0x32, 0x64, 2, 0}, 0},           // power off has its own request
        {{0x33, 0x01, 3, 0}, {0x33, 0x64, 2, 0}, 0},           // 1 -> 3 is not allowed
        {{0x34, 0x01, 2, 0, 0}, {0x34, 0xF0, 0x01, 0x01, 0, 0, 0, 0}, 0},  // five bytes
        {{0x35, 0x06, 11, 0xA1}, {0x35, 0x69, 0, 0}, 0},
        {{0x36, 0x0C, 0x0E, 0}, {0x36, 0x6F, 1, 0}, 0},
        {{0x37, 0x0C, 0x0E, 13}, {0x37, 0x6F, 1, 0}, 0},
        {{0x38, 0x0C, 0x0F, 0}, {0x38, 0x6F, 0, 0}, 0},        // no record to delete
        {{0x39, 0x0C, 0x0E, 5}, {0x39, 0x6F, 0, 0}, 5},
        {{0x3A, 0x0C, 0x0E, 12}, {0x3A, 0x6F, 0, 0}, 12},
        {{0x3B, 0x0C, 0x0F, 0}, {0x3B, 0x6F, 0, 0}, 0},
        {{0x3C, 0x0B, 0, 0}, {0x3C, 0xF0, 0x01, 0x0B, 0, 0, 0, 0}, 0},
        {{0x3D, 0xF0, 0x12, 0}, {0x3D, 0xF0, 0x13, 0x11, 0, 0, 0, 0}, 0},
        {{0x3E, 0x02, 0, 0}, {0x3E, 0x65, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("request " + N(c.request[0]));
        send(c.request);
        EXPECT_EQ(answer_to(c.request[0]), c.answer);
        EXPECT_EQ(stored_mode(), c.stored);
    }
}

// Powers off through the server and answers the energy query as told, or
// asks for a software reset.
void client_power_off() {
    pmm_init();
    client_start();
    came_up(1);
    if (g_sc.requests) requests_in_state_one();
    if (g_sc.reset_sub != 0) {
        send({0x24, 0x06, g_sc.reset_sub, 0});
        EXPECT_EQ(answer_to(0x24), (Bytes{0x24, 0x69, 0, 0}));
    } else {
        send({0x23, 0x03, 0, 0});
        EXPECT_EQ(answer_to(0x23), (Bytes{0x23, 0x66, 0, 0}));
        EXPECT_EQ(until(0xF0, 0x0C), (Bytes{0, 0xF0, 0x0C, 0}));
        if (g_sc.answer != kNoAnswer) {
            send({0, 0xF0, 0x0D, g_sc.answer});
        } else {
            // A power off while the query runs is accepted and asks nobody.
            send({0x25, 0x03, 0, 0});
            EXPECT_EQ(answer_to(0x25), (Bytes{0x25, 0x66, 0, 0}));
        }
    }
    // Going down: state 0 as the target, for a power off and a reset alike.
    EXPECT_EQ(until(0xC0, 0), (Bytes{0, 0xC0, 0, 3}));
    serve();
}

// Waits for the phone to come up in the state the records lead to.
std::uint8_t g_expected_state = 1;
void client_comes_up() {
    client_start();
    came_up(g_expected_state);
    end_checks();
    kt::finish();
    serve();
}

void client_idle() {
    client_start();
    serve();
}

// An idle task that never reports to the watchdog.
const os_task_id kResumed[] = {kCoreHiTask, kClient, PMM_WRITE_BACK_TASK, MTC_TASK_ID};
void silent_idle() {
    for (os_task_id id : kResumed) os_task_resume(id);
    for (;;) kavo_idle_wait();
}

// Runs the scenario in a child; returns its exit code.
int run(void (*client)()) {
    PmmTestFolder folder;
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {kCmX, kEnergyStandIn});
    groups_use();
    g_events.clear();
    g_periods.clear();
    g_in.clear();
    g_ports = mtc_ctrl_phone_ports();
    g_ports.group_create = group_create;
    g_ports.group_deactivate = group_deactivate;
    g_ports.timer_start = timer_start;
    g_ports.link_send = link_send;
    g_ports.flush_request = flush_request;
    g_ports.keep_alive = keep_alive;
    g_ports.reset = reset;
    g_srv_ports = mtc_srv_phone_ports();
    g_srv_ports.energy_query = energy_query;
    g_srv_ports.order = order;
    mtc_ctrl_reset();
    mtc_ctrl_ports_set(&g_ports);
    mtc_srv_ports_set(&g_srv_ports);
    mtc_system_use(&kSystem);
    mtc_watchdog_flags_init(g_sc.watchdog_flags);
    pmm_flush_done_hook_set(flush_done);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kCoreHiTask, "CORE_HI_TASK");
    boot_test::builtin_task_rows(t, MTC_TASK_ID, "MTC_CTRL_TASK");
    boot_test::builtin_task_rows(t, PMM_WRITE_BACK_TASK, "PMM_WRITE_BACK_TASK");
    t.task(kClient, "MTC_CLIENT", client, 100);
    kt::resume_order({kCoreHiTask, kClient, PMM_WRITE_BACK_TASK, MTC_TASK_ID});
    if (!g_sc.idle_reports) t.task(OS_IDLE_TASK, "OS_IDLE_TASK", silent_idle, 255, 0, 0);
    g_failed_before = failed_checks();
    const int code = kt::run_phone(t);

    pmm_flush_done_hook_set(nullptr);
    mtc_ctrl_ports_set(nullptr);
    mtc_srv_ports_set(nullptr);
    mtc_system_use(nullptr);
    mtc_ctrl_reset();
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    return code;
}

// The phone up in state 1, then the client's power off: what follows the
// query.
Strings up() { return cat({creates(1), {"link 17 1", "link 192 1 4"}}); }

TEST(TerminalControlPhone, GoingDownThroughTheServer) {
    struct Case {
        const char* name;
        std::uint8_t reset_sub;  // 0: a power off, answered with `answer`
        std::uint8_t answer;
        bool requests;
        int exit_code;
        void (*check)();
    };
    const Case cases[] = {
        {"software reset", 7, kNoAnswer, false, reset_exit_code(MTC_RESET_PLAIN),
         [] {
             // Into the present state: reason 4 after the flush, the records
             // naming state 1.
             EXPECT_EQ(whats(),
                       cat({up(), {"order 6 13"}, stops_last_to_first(1), {"flush", "flushed", "reset 4"}}));
             EXPECT_EQ(records()->restore, 1);
             EXPECT_EQ(records()->restore_state, 1);
         }},
        {"off", 0, 0, true, 0,
         [] {
             // Groups stopped last to first, the flush reported by the
             // write-back task, the power state to every device and the
             // power off 10 ticks after it.
             EXPECT_EQ(whats(), cat({up(), {"query", "off next start", "order 1 0"}, stops_last_to_first(1),
                                     {"flush", "flushed", "link 192 0 4", "power off 1"}}));
             EXPECT_GE(tick_of("power off 1") - tick_of("link 192 0 4"), MTC_POWER_OFF_IND_TICKS);
             EXPECT_EQ(mtc_state_get(), 1);
             EXPECT_EQ(mtc_target_state_get(), 0);
         }},
        {"no answer", 0, kNoAnswer, false, 0,
         [] {
             EXPECT_EQ(whats(), cat({up(), {"query", "off next start", "order 1 0"}, stops_last_to_first(1),
                                     {"flush", "flushed", "link 192 0 4", "power off 1"}}));
             // One query for both power offs; the guard gives the energy
             // server 600 ticks.
             EXPECT_GE(tick_of("order 1 0") - tick_of("query"), 600u);
             EXPECT_GE(tick_of("power off 1") - tick_of("link 192 0 4"), MTC_POWER_OFF_IND_TICKS);
         }},
        {"charging", 0, 1, false, reset_exit_code(MTC_RESET_TO_STATE),
         [] {
             // 1 -> 2 goes through a reset: down as for a power off, but no
             // power state and no power off; the records name state 2.
             EXPECT_EQ(whats(),
                       cat({up(), {"query", "order 6 2"}, stops_last_to_first(1), {"flush", "flushed", "reset 12"}}));
             EXPECT_EQ(records()->restore, 1);
             EXPECT_EQ(records()->restore_state, 2);
             EXPECT_FALSE(records()->first);
             EXPECT_EQ(mtc_last_state_get(), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_start(1);
        g_sc = Scenario{};
        g_sc.answer = c.answer;
        g_sc.requests = c.requests;
        g_sc.reset_sub = c.reset_sub;
        g_sc.check = c.check;
        EXPECT_EQ(run(client_power_off), c.exit_code);
    }

    // The start after that reset comes up in charging, from the records.
    records()->mode = MTC_SW_RESET;
    g_sc = Scenario{};
    g_expected_state = 2;
    g_sc.check = [] {
        EXPECT_EQ(whats(), cat({creates(2), {"link 17 2", "link 192 2 4"}}));
        EXPECT_EQ(records()->restore, 0);
    };
    EXPECT_EQ(run(client_comes_up), 0);
}

TEST(TerminalControlPhone, StartModesWithoutAWayFromOffPowerOffAtOnce) {
    for (std::uint8_t mode : {8, 9, 10, 11, 12}) {
        SCOPED_TRACE("mode " + N(mode));
        fresh_start(mode);
        g_sc = Scenario{};
        if (mode == 8) {
            g_expected_state = 8;
            g_sc.check = [] { EXPECT_EQ(whats(), cat({creates(8), {"link 17 8", "link 192 8 4"}})); };
            EXPECT_EQ(run(client_comes_up), 0);
            continue;
        }
        g_sc.check = [] {
            EXPECT_EQ(whats(), Strings{"power off 1"});
            EXPECT_EQ(mtc_state_get(), 0);
            EXPECT_EQ(mtc_target_state_get(), 0);
        };
        EXPECT_EQ(run(client_idle), 0);
    }
}

// The watchdog's period in these scenarios, in place of 800 ticks.
constexpr std::uint32_t kPeriod = 4;

TEST(TerminalControlPhone, IdleWatchdogResetsAfterFifteenSilentPeriods) {
    struct Case {
        const char* name;
        std::uint8_t flags;
        bool idle_reports;
        int exit_code;
    };
    const Case cases[] = {
        {"silent idle", 0x0F, false, reset_exit_code(MTC_RESET_IDLE_WATCHDOG)},
        {"supervision off", 0x0E, false, 0},
        {"idle reporting", 0x0F, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_start(1);
        g_sc = Scenario{};
        g_sc.watchdog_flags = c.flags;
        g_sc.period = kPeriod;
        g_sc.idle_reports = c.idle_reports;
        if (c.exit_code != 0) {
            // The start-up's period counts: the reset comes with the 15th.
            g_sc.check = [] {
                const Strings w = whats();
                EXPECT_EQ(std::count(w.begin(), w.end(), "reset 7"), 1);
                ASSERT_EQ(g_periods.size(), 15u);
                for (std::size_t i = 1; i < g_periods.size(); ++i) EXPECT_GE(g_periods[i] - g_periods[i - 1], kPeriod);
                EXPECT_GE(tick_of("reset 7") - g_periods.front(), 14u * kPeriod);
            };
        } else {
            g_sc.periods_to_run = 40;
            g_sc.check = [] {
                const Strings w = whats();
                EXPECT_EQ(std::count_if(w.begin(), w.end(), [](const std::string& s) { return s.rfind("reset", 0) == 0; }),
                          0);
            };
        }
        EXPECT_EQ(run(client_idle), c.exit_code);
    }
}

}  // namespace
