// The energy management server in its own ENERGY task under the kernel: the
// group machinery of the state-control task starts it, clients of another
// task ask it. First with a driver of the test's in the state-control task
// (replies by sender, the warm start seen through repeated starts), then on
// a booted phone: the idle task's real start (the battery steps), the
// state-control task starting the basic group, a client asking the battery
// query and status.
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "group_starter.h"
#include "boot_test_support.h"
#include "cm_group.h"
#include "em_adc.h"
#include "em_battery.h"
#include "em_charging.h"
#include "em_monitor.h"
#include "em_srv.h"
#include "em_start.h"
#include "fw_test_support.h"
#include "kavo_kxp.h"
#include "kmf_msg.h"
#include "os_startup.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fwt::kCmX;
using fwt::kTaskX;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: the idle task resumes it, no medium runs there
constexpr os_task_id kMtc = 15;
constexpr std::uint16_t kEnergyCm = 11;
constexpr SimWord kGo = 1000;
constexpr SimWord kDone = 1001;
// The client's objects: one whose number ends in a zero byte, one that does not.
constexpr std::uint16_t kZeroLow = 0x100;
constexpr std::uint16_t kPlain = 0x124;

// ---- Tables ----

void energy_rows(kt::Tables& t) { boot_test::builtin_task_rows(t, EM_TASK, "ENERGY_TASK"); }

// The phone's object routes, with the client's communication manager and
// objects in the client task.
void client_routes() { boot_test::client_routes_use(kClient, {kCmX, kZeroLow, kPlain}); }

// The basic group with the energy management server alone.
const std::uint16_t kBasicMembers[] = {EM_SRV_OBJECT};
const CM_GroupCm kBasicCms[] = {{kEnergyCm, kBasicMembers, 1}};
const CM_GroupInfo kBasic = {1, kBasicCms, 1, "BASIC"};
void basic_group_use() { boot_test::basic_group_use(&kBasic); }

void standins_reset() {
    boot_test::standins_reset();
    kavo_kxp_defaults_for_test();
    kavo_kxp_register_set(KXP_REG_STATUS, 0);
}

// ---- The client ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[4];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 4, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_zero_mem, g_plain_mem;
std::vector<fwt::Seen> g_to_zero, g_to_plain;
std::vector<Bytes> g_answers;  // what reached the plain object

void keep_answer(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t) {
    g_answers.emplace_back(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
}

void client_objects() {
    CM_TaskLoop_Init(kLoop);
    fwt::TestObj* zero = fwt::make_obj(&g_zero_mem, kZeroLow, 0, &g_to_zero);
    fwt::TestObj* plain = fwt::make_obj(&g_plain_mem, kPlain, 0, &g_to_plain);
    plain->hook = keep_answer;
    CM_ComMgr_SetReady(zero);
    CM_ComMgr_SetReady(plain);
}

void send(fwt::TestObj* from, const Bytes& request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(EM_SRV_RESOURCE, from, m), 0);
}

// Handles the task's messages until the plain object has `count` answers; the
// kernel harness bounds the scenario.
void until_answers(std::size_t count) {
    while (g_answers.size() < count) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void wait_word(SimWord word) {
    for (SimWord w = os_msg_receive(); w != word; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
}

// ---- Replies by sender ----

void reply_client() {
    client_objects();
    wait_word(kGo);
    auto* zero = &g_zero_mem;
    auto* plain = &g_plain_mem;
    struct Case {
        const char* name;
        Bytes request, answer;
    };
    const Case cases[] = {
        {"voltage level 3300", {0x21, 0x0C, 0x0C, 0xE4}, {0x21, 0x0D, 1, 0}},
        {"battery query", {0x22, 0x06, 0x00, 0x0F},
         {0x22, 0x07, 1, 4, 10, 4, 0, 4, 11, 4, 0x01, 0x8B, 12, 4, 0x01, 0x1B, 13, 4, 0x0E, 0x7A}},
        {"short query", {0x23, 0x06, 0x00}, {0x23, 0x07, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same request from both: the server handles its messages in
        // order, so an answer to the first would be here before the second's.
        g_answers.clear();
        g_to_zero.clear();
        const bool pending_before = em_monitor_get().level_pending;
        send(zero, c.request);
        send(plain, c.request);
        until_answers(1);
        EXPECT_EQ(g_answers[0], c.answer);
        EXPECT_TRUE(g_to_zero.empty());
        if (c.request[1] == 0x0C) {
            EXPECT_FALSE(pending_before);
            EXPECT_TRUE(em_monitor_get().level_pending);  // the first was processed all the same
        }
    }
    os_msg_send_no_wait(kMtc, kDone);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

// ---- The state-control task's place: the battery steps, then the group ----

struct StartCase {
    const char* name;
    std::uint8_t mode;
    bool warm_restart;  // the second start keeps the estimate
};
std::atomic<std::uint8_t> g_mode{0};
std::uint8_t mode_source() { return g_mode.load(); }
StartCase g_start{};
bool g_with_client = false;

void boot_steps() {
    zn_init();
    pmm_init();
    em_adc_init();
    em_battery_startup_precharge();
    ASSERT_EQ(em_battery_startup_check(), 1);
    em_srv_startup_mode_source_set(mode_source);
}

void driver() {
    boot_steps();
    g_mode.store(g_start.mode);
    CM_Group* g = CM_Group_Create(nullptr, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(em_srv_start_marker(), 0);
    ASSERT_EQ(CM_Group_Activate(g), 0);
    // A fresh phone: always cold, and a completed start is marked.
    EXPECT_FALSE(em_monitor_get().kept);
    EXPECT_GT(em_monitor_get().r, 1u);
    EXPECT_EQ(em_srv_start_marker(), EM_START_MARKER_DONE);
    if (g_with_client) {
        os_msg_send_no_wait(kClient, kGo);
        for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
        }
    } else {
        ASSERT_EQ(CM_Group_Deactivate(g), 0);
        ASSERT_EQ(CM_Group_Activate(g), 0);
        EXPECT_EQ(em_srv_warm_start(), g_start.warm_restart);
        EXPECT_EQ(em_monitor_get().kept, g_start.warm_restart);
        EXPECT_EQ(em_monitor_get().warnings, 0);
        EXPECT_EQ(em_srv_start_marker(), EM_START_MARKER_DONE);
    }
    kt::finish();
    for (;;) os_msg_receive();
}

int run_driven(const StartCase& c, bool with_client) {
    PmmTestFolder folder;
    standins_reset();
    client_routes();
    basic_group_use();
    g_start = c;
    g_with_client = with_client;
    kt::Tables t;
    energy_rows(t);
    t.task(kMtc, "MTC_CTRL_TASK", driver, 90);
    t.task(kClient, "EM_CLIENT", reply_client, 100);
    kt::resume_order({EM_TASK, kClient, kMtc});
    const int rc = kt::run_phone(t);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    return rc;
}

TEST(EmServerTask, ASenderWhoseNumberEndsInZeroGetsNoReply) {
    EXPECT_EQ(run_driven({"cold", 1, false}, true), 0);
}

TEST(EmServerTask, WarmOnlyInMode13AfterACompletedStart) {
    const StartCase cases[] = {
        {"mode 13: the second start is warm", EM_STARTUP_MODE_WARM, true},
        {"mode 1: cold again", 1, false},
        {"mode 12: cold again", 12, false},
        {"no mode: cold again", 0, false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_driven(c, false), 0);
    }
}

// ---- A booted phone ----

[[noreturn]] void idle_recorder() {
    for (;;) os_msg_receive();
}

const std::uint32_t kBootGroups[] = {1};
void groups_done(const int* results, unsigned count) {
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(results[0], 0);
    os_msg_send_no_wait(kClient, kDone);
}

void booted_client() {
    client_objects();
    wait_word(kDone);
    // The boot's mode, the server registered and its start behind it.
    EXPECT_EQ(startup_mode_get(), 1);
    EXPECT_FALSE(em_srv_warm_start());
    EXPECT_EQ(em_srv_start_marker(), EM_START_MARKER_DONE);
    EXPECT_NE(CM_ComMgr_FindServer(EM_SRV_RESOURCE), nullptr);

    send(&g_plain_mem, {0x31, 0x06, 0x00, 0x0F});
    until_answers(1);
    // Type 4, 395 mAh, 283 K, 3706 mV.
    EXPECT_EQ(g_answers[0],
              (Bytes{0x31, 0x07, 1, 4, 10, 4, 0, 4, 11, 4, 0x01, 0x8B, 12, 4, 0x01, 0x1B, 13, 4, 0x0E, 0x7A}));
    send(&g_plain_mem, {0x32, 0x0A, 0x01});
    until_answers(2);
    EXPECT_EQ(g_answers[1], (Bytes{0x32, 0x0B, 1, 1, 21, 4, 1, 0}));
    EXPECT_EQ(em_monitor_get().warnings, 0);

    // The terminal-control state indication reaches the server: only a
    // completed change (kind 4) tells charging the state, and state 4
    // switches charging off. Each indication is followed by a query, whose
    // answer comes after the server has handled it.
    struct Ind {
        const char* name;
        std::uint8_t state, kind;
        bool charging_off;
    };
    const Ind inds[] = {
        {"state 4 starting (kind 3): nothing", 4, 3, false},
        {"state 4 complete: charging off", 4, 4, true},
    };
    for (const Ind& c : inds) {
        SCOPED_TRACE(c.name);
        std::uint8_t* ind = CM_KMFMes_Alloc(4);
        const std::uint8_t bytes[] = {0, 0xC0, c.state, c.kind};
        std::memcpy(ind, bytes, sizeof bytes);
        CM_ComMgr_SendIndWithResource(&g_plain_mem, 0x15, ind);
        const std::size_t before = g_answers.size();
        send(&g_plain_mem, {0x33, 0x0A, 0x01});
        until_answers(before + 1);
        EXPECT_EQ(em_charging_state() == EM_CHA_CDI, c.charging_off) << int(em_charging_state());
    }
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(EmServerBoot, TheBootStartsTheServerWhichAnswersTheBatteryQueries) {
    PmmTestFolder folder;
    standins_reset();
    client_routes();
    basic_group_use();
    group_starter_configure({kBootGroups, 1, groups_done, nullptr});
    kt::Tables t;
    boot_test::idle_start_rows(t, idle_recorder);
    energy_rows(t);
    t.task(kClient, "EM_CLIENT", booted_client, 100);
    t.task(kMtc, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 90);
    EXPECT_EQ(kt::run_phone(t), 0);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
}

}  // namespace
