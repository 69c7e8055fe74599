// The keyboard server in CORE_HI_TASK under the kernel, started through its
// group. Keys of the simulated matrix and the power key of the
// energy-management ASIC raise the server's interrupt handlers, whose
// notices make the server scan; the key events reach a subscriber of
// another task. Times are the phone's clock, counted from the moment the
// test changed the key, so that a busy machine only delays what the client
// sees.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "boot_test_support.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "hw_kbd.h"
#include "kavo_kbd.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "kbd_server.h"
#include "kmf_msg.h"
#include "mon_init.h"
#include "os.h"
#include "os_hw.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "zn.h"

namespace {

using fwt::kCmX;

constexpr os_task_id kCoreHi = 17;
constexpr os_task_id kClient = 8;
constexpr os_task_id kDriver = 15;
constexpr std::uint16_t kCoreHiCm = 14;
constexpr std::uint16_t kPlain = 0x124;
constexpr SimWord kGo = 1000;
constexpr SimWord kDone = 1001;
constexpr std::uint32_t kTickMs = 5;

const std::uint16_t kMembers[] = {KBD_SERVER_OBJECT};
const CM_GroupCm kCms[] = {{kCoreHiCm, kMembers, 1}};
const CM_GroupInfo kGroup = {1, kCms, 1, "BASIC"};

// ---- The subscriber ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[4];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 4, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

const std::uint16_t kKeyIndications[] = {0xFFFF, 0x0C00, 0x0C10, 0};
const std::uint16_t* const kSubscriptions[] = {kKeyIndications, nullptr};

struct Event {
    std::uint16_t key;
    std::uint8_t type;
    std::uint32_t at_ms;
};

fwt::TestObj g_plain_mem;
std::vector<fwt::Seen> g_seen;
std::vector<Event> g_events;

void keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (key == 0x0C00 && n == 12 && p[4] == 1)
        g_events.push_back({static_cast<std::uint16_t>(p[6] << 8 | p[7]), p[8], os_hw_time_ms_get()});

    CM_KMFMes_Free(p);
}

void until_events(std::size_t count) {
    while (g_events.size() < count) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void key(unsigned column, unsigned row, std::uint8_t down) {
    ASSERT_TRUE(kavo_input_port_set(SimulatorKeyHandle[column][row], down));
}

std::vector<std::vector<unsigned>> kinds(std::size_t from) {
    std::vector<std::vector<unsigned>> k;
    for (std::size_t i = from; i < g_events.size(); ++i) k.push_back({g_events[i].key, g_events[i].type});
    return k;
}

void client() {
    CM_TaskLoop_Init(kLoop);
    fwt::TestObj* plain = fwt::make_obj(&g_plain_mem, kPlain, 0, &g_seen);
    plain->hook = keep;
    CM_ComMgr_SetReady(plain);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    // After the driver has set the link layer up.
    CM_ComMgr_SetSubscriptions(plain, kSubscriptions);
    CM_ComMgr_UpdateSubscriptions();

    // '5' (column 2, row 3) held: pressed, long press 160 ticks later, then a
    // repeat every 100 ticks; released.
    const std::uint32_t pressed_at = os_hw_time_ms_get();
    key(2, 3, 1);
    until_events(4);
    key(2, 3, 0);
    until_events(5);
    EXPECT_EQ(kinds(0), (std::vector<std::vector<unsigned>>{{'5', 1}, {'5', 2}, {'5', 3}, {'5', 3}, {'5', 0}}));
    EXPECT_GE(g_events[1].at_ms - pressed_at, 160 * kTickMs);
    EXPECT_GE(g_events[2].at_ms - pressed_at, 260 * kTickMs);
    EXPECT_GE(g_events[3].at_ms - pressed_at, 360 * kTickMs);

    // Two keys held, the later released: its release, then the earlier key
    // pressed anew with the long-press timing started again.
    key(2, 3, 1);
    until_events(6);
    key(2, 4, 1);  // '6'
    until_events(7);
    key(2, 4, 0);
    until_events(9);
    key(2, 3, 0);
    until_events(10);
    EXPECT_EQ(kinds(5), (std::vector<std::vector<unsigned>>{{'5', 1}, {'6', 1}, {'6', 0}, {'5', 1}, {'5', 0}}));

    // The power key through the ASIC's interrupt.
    kavo_input_port_set(KavoPowerKeyHandle, 1);
    until_events(11);
    kavo_input_port_set(KavoPowerKeyHandle, 0);
    until_events(12);
    EXPECT_EQ(kinds(10), (std::vector<std::vector<unsigned>>{{KBD_KEY_POWER, 1}, {KBD_KEY_POWER, 0}}));
    EXPECT_GE(kbd_keypad_interrupts(), 1u);
    EXPECT_GE(kbd_power_key_interrupts(), 1u);

    os_msg_send_no_wait(kDriver, kDone);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void driver() {
    zn_init();
    mon_init();
    pmm_init();
    kavo_kbd_init();
    kavo_kxp_init();
    hw_kbd_init();
    fwt::group_drive(kClient, kGo, kDone);
}

TEST(KeyboardTask, MatrixAndPowerKeysReachTheSubscriberThroughTheInterrupts) {
    PmmTestFolder folder;
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {kCmX, kPlain});
    boot_test::basic_group_use(&kGroup);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kCoreHi, "CORE_HI_TASK");
    t.task(kDriver, "MTC_CTRL_TASK", driver, 90);
    t.task(kClient, "KBD_CLIENT", client, 100);
    kt::resume_order({kCoreHi, kClient, kDriver});
    EXPECT_EQ(kt::run_phone(t), 0);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
}

}  // namespace
