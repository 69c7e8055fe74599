// The monitor server in MONITOR_TASK under the kernel, started through its
// group, asked by a client of another task: a periodic field-test item is
// indicated again only after its period has passed on the kernel's timers;
// the trace configuration get and the version request are answered; an
// item relayed to a peer that never answers is answered within its bound.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "boot_test_support.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "mon_init.h"
#include "mon_ppc.h"
#include "mon_server.h"
#include "mon_trace.h"
#include "os.h"
#include "os_hw.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "tasks.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fwt::kCmX;

constexpr os_task_id kMonitorTask = 13;
constexpr os_task_id kClient = 8;
constexpr os_task_id kDriver = 15;
constexpr std::uint16_t kMonitorCm = 9;
constexpr std::uint16_t kPlain = 0x124;
constexpr SimWord kGo = 1000;
constexpr SimWord kDone = 1001;

void monitor_rows(kt::Tables& t) { boot_test::builtin_task_rows(t, kMonitorTask, "MONITOR_TASK"); }

void client_routes() { boot_test::client_routes_use(kClient, {kCmX, kPlain}); }

const std::uint16_t kMembers[] = {MON_SERVER_OBJECT};
const CM_GroupCm kCms[] = {{kMonitorCm, kMembers, 1}};
const CM_GroupInfo kGroup = {1, kCms, 1, "BASIC"};
void group_use() {
    static const std::array<const CM_GroupInfo*, CM_GROUP_COUNT> table = [] {
        std::array<const CM_GroupInfo*, CM_GROUP_COUNT> g{};
        for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) g[i] = cm_group_arr[i];
        g[1] = &kGroup;
        return g;
    }();
    CM_Group_TableUse(table.data(), CM_GROUP_COUNT);
}

// ---- The client ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[4];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 4, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_plain_mem;
std::vector<fwt::Seen> g_seen;
std::vector<Bytes> g_answers;
std::vector<std::string> g_order;  // the indications, in order
std::vector<std::uint32_t> g_indicated_at;  // the phone's tick count at each indication

void keep_answer(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t) {
    Bytes b(p, p + kmf_payload_available(p));
    if (b.size() >= 3 && b[1] == 0xF0 && b[2] == 5 && b[0] != 0x41) {
        g_order.push_back("indication");
        g_indicated_at.push_back(os_hw_time_get());
    }
    g_answers.push_back(std::move(b));
    CM_KMFMes_Free(p);
}

void send(const Bytes& request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(MON_SERVER_RESOURCE, &g_plain_mem, m), 0);
}

void until_answers(std::size_t count) {
    while (g_answers.size() < count) {
        const SimWord w = os_msg_receive();
        CM_TaskLoop_Handle(kLoop, w);
    }
}

void client() {
    CM_TaskLoop_Init(kLoop);
    fwt::TestObj* plain = fwt::make_obj(&g_plain_mem, kPlain, 0, &g_seen);
    plain->hook = keep_answer;
    CM_ComMgr_SetReady(plain);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);

    // Version and configuration get.
    send({0x30, 0xF0, 2});
    until_answers(1);
    ASSERT_EQ(g_answers[0].size(), 34u);
    EXPECT_EQ(Bytes(g_answers[0].begin(), g_answers[0].begin() + 8), (Bytes{0x30, 0xF0, 3, 0x14, 0x02, 0x03, 0x01, 0x1C}));
    send({0x31, 0x06});
    until_answers(2);
    EXPECT_EQ(g_answers[1][1], 0x07);
    EXPECT_EQ(g_answers[1][2], 1);  // nothing to report

    // Item 0x0033 (period 1000): its answer, then indications, each a whole
    // period after the one before on the phone's clock. A busy machine only
    // delays when the client sees them, so the bounds count from the request.
    g_order.clear();
    g_indicated_at.clear();
    const std::uint32_t asked_at = os_hw_time_get();
    send({0x41, 0xF0, 4, 1, 0x00, 0x33});
    until_answers(3);
    EXPECT_EQ(g_answers[2], (Bytes{0x41, 0xF0, 5, 1, 0x00, 0x33, 8, 0, 0, 0, 0, 0}));
    until_answers(5);
    EXPECT_EQ(g_order, (std::vector<std::string>{"indication", "indication"}));
    ASSERT_EQ(g_indicated_at.size(), 2u);
    EXPECT_GE(g_indicated_at[0] - asked_at, 999u);   // a tick's rounding at the start
    EXPECT_GE(g_indicated_at[1] - asked_at, 1998u);  // and at each restart
    EXPECT_EQ(g_answers[3][2], 5);
    EXPECT_EQ(g_answers[4][0], static_cast<std::uint8_t>(g_answers[3][0] + 1));
    // Stop everything.
    send({0x42, 0xF0, 8, 1, 0x00, 0x01});
    until_answers(6);
    EXPECT_EQ(g_answers[5], (Bytes{0x42, 0xF0, 9, 0}));
    // An item of the peer behind link resource 0xD7: nothing answers for it
    // here, so the monitor answers it itself, "not available", within 600
    // ticks of the request; a second relay goes out again afterwards.
    for (std::uint8_t transaction : {0x43, 0x44}) {
        const std::size_t before = g_answers.size();
        const std::uint32_t relayed_at = os_hw_time_get();
        send({transaction, 0xF0, 4, 1, 0x0E, 0x01});
        until_answers(before + 1);
        EXPECT_LE(os_hw_time_get() - relayed_at, 600u + 600u);  // a send refused at once, or the bound
        EXPECT_EQ(g_answers[before], (Bytes{transaction, 0xF0, 5, 1, 0, 0, 8, 0, 0x0E, 0x01, 2, 0}));
    }
    os_msg_send_no_wait(kDriver, kDone);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void driver() {
    zn_init();
    mon_init();
    pmm_init();
    mon_config_load();
    CM_Group* g = CM_Group_Create(nullptr, 1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CM_Group_Activate(g), 0);
    os_msg_send_no_wait(kClient, kGo);
    for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
    }
    // The server's end leaves each task's smallest unused stack in counter
    // 0x1E (capped at 255, never above a smaller mark seen before) and saves
    // it with the RAM counters: a restart merges it back.
    Bytes marks(51, 0xFF);
    marks[kMonitorTask] = 7;
    ASSERT_EQ(mon_ppc_write(0x001E, 51, marks.data()), 0);
    ASSERT_EQ(CM_Group_Deactivate(g), 0);
    ASSERT_EQ(CM_Group_Delete(g), 0);
    const Bytes record = mon_ppc_item_record(0x001E);
    ASSERT_EQ(record.size(), 8u + 51u);
    const Bytes ended(record.begin() + 8, record.end());
    EXPECT_EQ(ended[kMonitorTask], 7);  // the smaller mark stays
    // A running task's unused stack, more than 255 bytes, capped (not cut to its low byte).
    ASSERT_GT(os_stack_unused(kDriver), 255u);
    EXPECT_EQ(ended[kDriver], 255);
    EXPECT_EQ(ended[kClient], 255);
    // Ids without a stack have none unused: the mark falls from 0xFF to 0.
    EXPECT_EQ(ended[0], 0);
    EXPECT_EQ(ended[50], 0);
    mon_ppc_ram_layout();
    mon_ppc_init();
    EXPECT_EQ(mon_ppc_item_record(0x001E), record);
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(MonitorTask, ServerAnswersAndIndicatesAfterThePeriod) {
    PmmTestFolder folder;
    boot_test::standins_reset();
    client_routes();
    group_use();
    kt::Tables t;
    monitor_rows(t);
    t.task(kDriver, "MTC_CTRL_TASK", driver, 90);
    t.task(kClient, "MON_CLIENT", client, 100);
    kt::resume_order({kMonitorTask, kClient, kDriver});
    EXPECT_EQ(kt::run_phone(t), 0);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
}

}  // namespace
