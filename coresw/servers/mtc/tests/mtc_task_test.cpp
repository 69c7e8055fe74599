// Terminal control under the kernel: the real state-control task starts
// state 1 (the basic group holding the terminal-control server of
// CORE_HI_TASK), the server reports the switch to a client of another task,
// which then asks for a power off, answers the server's query as the energy
// server and sees the phone go down: groups stopped, permanent memory
// flushed, the power state sent to every device and the power off 10 ticks
// later.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "boot_test_support.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "mon_init.h"
#include "mtc.h"
#include "os.h"
#include "os_hw.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "tasks.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fwt::kCmX;

constexpr os_task_id kCoreHiTask = 17;
constexpr os_task_id kClient = 8;
constexpr std::uint16_t kCoreHiCm = 14;
constexpr std::uint16_t kEnergyStandIn = 0x125;

// Group 1 holds only the server; every other group of state 1 is empty.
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

// ---- What went out, on the phone's clock ----

struct Event {
    std::string what;
    std::uint32_t tick;
};
std::vector<Event> g_events;
std::vector<Bytes> g_link;

// The power state to every device is kept here: no medium runs.
std::uint8_t link_send(std::uint8_t* h) {
    g_link.emplace_back(h, h + zn_size(h));
    if (zn_rdev(h) != ZN_DEV_BROADCAST) return zn_send(h);
    os_block_dealloc(h);
    return ZN_OK;
}
void flush_request() {
    g_events.push_back({"flush", os_hw_time_get()});
    pmm_flush_request();
}
MtcCtrlPorts g_ports;

// Down: the order to state 0, the flush, the power state to every device
// and the power off 10 ticks after it.
void check_down() {
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0].what, "off next start");
    EXPECT_EQ(g_events[1].what, "flush");
    EXPECT_EQ(g_events[2].what, "power off 1");
    // The switch report, the power state on coming up, and on going down.
    ASSERT_EQ(g_link.size(), 3u);
    EXPECT_EQ(g_link[1], (Bytes{0, 0xFF, 0, 0x15, 6, 0, 0, MTC_SERVER_OBJECT, 0, 0xC0, 1, 4}));
    EXPECT_EQ(g_link[2], (Bytes{0, 0xFF, 0, 0x15, 6, 0, 0, MTC_SERVER_OBJECT, 0, 0xC0, 0, 4}));
    EXPECT_GE(g_events[2].tick - g_events[1].tick, 10u);
    EXPECT_EQ(mtc_state_get(), 1);
    EXPECT_EQ(mtc_target_state_get(), 0);
}

const MtcSystem kSystem = {
    [] { return std::uint8_t{1}; },
    [] { return false; },
    [] {},
    [] { return std::uint8_t{1}; },
    [] { return std::uint8_t{0}; },
    [](std::uint8_t) {},
    [] { return std::uint8_t{0}; },
    [](std::uint8_t) {},
    [] { g_events.push_back({"off next start", os_hw_time_get()}); },
    [] {},
    [](std::uint8_t arg) {
        g_events.push_back({"power off " + std::to_string(arg), os_hw_time_get()});
        check_down();
        kt::finish();
    },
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

void client() {
    CM_TaskLoop_Init(kLoop);
    fwt::TestObj* c = fwt::make_obj(&g_client_mem, kEnergyStandIn, MTC_ENERGY_RESOURCE, &g_seen);
    c->hook = keep;
    CM_ComMgr_SetSubscriptions(c, kSubscriptions);
    CM_ComMgr_UpdateSubscriptions();
    CM_ComMgr_SetReady(c);

    // The phone comes up: the end of the switch to state 1.
    EXPECT_EQ(until(0xC0, 1), (Bytes{0, 0xC0, 1, 4}));
    EXPECT_EQ(mtc_state_get(), 1);
    EXPECT_EQ(mtc_target_state_get(), 1);
    ASSERT_FALSE(g_link.empty());
    EXPECT_EQ(Bytes(g_link[0].begin() + KMF_HEADER_SIZE, g_link[0].end()), (Bytes{0, 0x11, 1, 0}));

    send({0x21, 0x02, 0, 0});
    EXPECT_EQ(until(0x65), (Bytes{0x21, 0x65, 1, 1}));
    send({0x22, 0x01, 3, 0});
    EXPECT_EQ(until(0x64), (Bytes{0x22, 0x64, 2, 0}));

    // Power off: the server asks the energy server first.
    send({0x23, 0x03, 0, 0});
    EXPECT_EQ(until(0x66), (Bytes{0x23, 0x66, 0, 0}));
    EXPECT_EQ(until(0xF0, 0x0C), (Bytes{0, 0xF0, 0x0C, 0}));
    send({0, 0xF0, 0x0D, 0});
    EXPECT_EQ(until(0xC0, 0), (Bytes{0, 0xC0, 0, 3}));
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

TEST(TerminalControlTask, BootsIntoStateOneAndPowersOffThroughTheServer) {
    PmmTestFolder folder;
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {kCmX, kEnergyStandIn});
    groups_use();
    g_ports = mtc_ctrl_phone_ports();
    g_ports.link_send = link_send;
    g_ports.flush_request = flush_request;
    mtc_ctrl_reset();
    mtc_ctrl_ports_set(&g_ports);
    mtc_system_use(&kSystem);
    mtc_watchdog_flags_init(0);
    pmm_flush_done_hook_set(mtc_flush_done_send);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kCoreHiTask, "CORE_HI_TASK");
    boot_test::builtin_task_rows(t, MTC_TASK_ID, "MTC_CTRL_TASK");
    t.task(kClient, "MTC_CLIENT", client, 100);
    kt::resume_order({kCoreHiTask, kClient, MTC_TASK_ID});
    EXPECT_EQ(kt::run_phone(t), 0);

    pmm_flush_done_hook_set(nullptr);
    mtc_ctrl_ports_set(nullptr);
    mtc_system_use(nullptr);
    mtc_ctrl_reset();
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
}

}  // namespace
