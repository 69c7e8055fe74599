// The vibra companion of a tone with flag 0x0400 felt on the PC: the
// companion on a client task, the real accessory server in ACCESSORY_TASK
// (started by its group, as the state-control task starts it) with the
// phone's driver, whose vibra switch reports to the simulation runtime
// (SimVibraSet), and the runtime's host bridge recording what the PC is
// told. The companion's pulse timer is brought forward each time; the test
// asserts the ticks each pulse was started with and the order of the PC's
// switches, never time. Every wait is for an effect, bounded by the kernel
// harness.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "SimulationStart.h"
#include "acc_server.h"
#include "boot_test_support.h"
#include "cm_group.h"
#include "cm_timer.h"
#include "fw_test_support.h"
#include "host_bridge_fake.h"
#include "kavo_kxp.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "srvtone_toneobject.h"
#include "zn.h"

namespace srvtone_vibra_pc_test {

namespace {

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kAccessory = 16;
constexpr std::uint16_t kClientObject = 0x124, kEnergyObject = 0x23, kCompanionObject = 0x125;
constexpr SimWord kGo = 1000, kDone = 1001, kReady = 1002;
constexpr os_timer_id kShort = 151, kMedium = 152, kLong = 153;

// ---- The client task: the companion, a subscriber and the energy server's place ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[6];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
std::uint16_t g_numbers[] = {kCompanionObject, 0};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, g_numbers, "CM_VIBRA_CLIENT", 6, 0, fwt::kCmX};
const CM_TimerPair kPairs[] = {{kShort, 1}, {kMedium, 1}, {kLong, 3}};
const CM_TaskLoopConfig kLoop = {&kInstance, kPairs, 3, nullptr, nullptr, nullptr};

fwt::TestObj g_client, g_energy;
unsigned g_mode_indications = 0;
FakeHostBridge* g_bridge = nullptr;

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    if (key == (ACC_RESOURCE << 8 | ACC_MODE_IND)) ++g_mode_indications;
    CM_KMFMes_Free(p);
}
void Drop(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t) { CM_KMFMes_Free(p); }
const std::uint16_t kHeard[] = {0xFFFF, static_cast<std::uint16_t>(ACC_RESOURCE << 8 | ACC_MODE_IND), 0};
const std::uint16_t* const kSubscriptions[] = {kHeard, nullptr};

// What the PC was told of the vibra, in order.
std::vector<int> Vibrations() {
    std::lock_guard<std::mutex> lock(g_bridge->lock);
    return g_bridge->vibrations;
}

// Handles the task's messages until the PC was told `count` switches.
void UntilVibrations(std::size_t count) {
    while (Vibrations().size() < count) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void Scenario() {
    // The accessory server runs once its first cycle announced the mode.
    while (g_mode_indications == 0) CM_TaskLoop_Handle(kLoop, os_msg_receive());

    void* companion = srvtone_toneobject_vibra_create();
    ASSERT_NE(companion, nullptr);
    // The play block the tone server gives a tone with flag 0x0400.
    SrvtonePlayBlock block{};
    block.repeat = 1;
    block.volume = 5;
    block.tone_type = 8;
    block.vibra = 1;
    ASSERT_EQ(ooc_send(companion, SRVTONE_TO_REQUEST, 0, TO_PLAY_REQ, ooc_ptr(&block)), 1u);
    UntilVibrations(1);
    const std::uint32_t timer = srvtone_toneobject_vibra_timer(companion);
    std::vector<std::uint32_t> ticks;
    for (std::size_t i = 1; i <= 6; ++i) {
        ticks.push_back(CM_Timer_Started(timer));
        ASSERT_EQ(CM_Timer_FireForTest(timer), 1) << i;
        UntilVibrations(i + 1);
    }
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{40, 40, 40, 40, 40, 200}));
    EXPECT_EQ(Vibrations(), (std::vector<int>{1, 0, 1, 0, 1, 0, 1}));
    // The tone stops while the vibra is on: the PC's vibra goes off, the
    // pulses end.
    ooc_send(companion, SRVTONE_TO_REQUEST, 0, TO_STOP_REQ, 0);
    UntilVibrations(8);
    EXPECT_EQ(Vibrations().back(), 0);
    EXPECT_EQ(CM_Timer_Started(timer), 0u);
    EXPECT_EQ(Vibrations().size(), 8u);
    // Deleted, it goes once the accessory server's last answer is in.
    ooc_send0(companion, OOC_DELETE);
}

void Client() {
    CM_TaskLoop_Init(kLoop);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    fwt::TestObj* client = fwt::make_obj(&g_client, kClientObject, 0, nullptr);
    client->hook = Keep;
    CM_ComMgr_SetSubscriptions(client, kSubscriptions);
    CM_ComMgr_SetReady(client);
    fwt::TestObj* energy = fwt::make_obj(&g_energy, kEnergyObject, 0, nullptr);
    energy->hook = Drop;
    CM_ComMgr_SetReady(energy);
    CM_ComMgr_UpdateSubscriptions();
    os_msg_send_no_wait(kMtc, kReady);
    Scenario();
    os_msg_send_no_wait(kMtc, kDone);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void Driver() {
    zn_init();
    pmm_init();
    os_msg_send_no_wait(kClient, kGo);
    for (SimWord w = os_msg_receive(); w != kReady; w = os_msg_receive()) {
    }
    CM_Group* g = CM_Group_Create(nullptr, 2);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CM_Group_Activate(g), 0);
    for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
    }
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(VibraOnThePc, ACompanionsPulsesSwitchThePcsVibraInStep) {
    PmmTestFolder folder;
    FakeHostBridge bridge;
    g_bridge = &bridge;
    g_mode_indications = 0;
    SimulationStartResetForTest();
    SimMarkPhoneStarted();  // the runtime tells the PC of the vibra only once the phone has started
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {fwt::kCmX, kClientObject, kEnergyObject, kCompanionObject});
    CM_Group_TableUse(nullptr, 0);
    kavo_kxp_defaults_for_test();
    kt::Tables t;
    boot_test::builtin_task_rows(t, kAccessory, "ACCESSORY_TASK");
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kClient, "VIBRA_CLIENT", Client, 100);
    t.timer(kShort, "VIBRA_T_SHORT", kClient);
    t.timer(kMedium, "VIBRA_T_MEDIUM", kClient);
    t.timer(kLong, "VIBRA_T_LONG", kClient);
    kt::resume_order({kAccessory, kClient, kMtc});
    EXPECT_EQ(kt::run_phone(t), 0);
    zn_object_table_use(nullptr, 0);
    SimulationStartResetForTest();
    g_bridge = nullptr;
}

}  // namespace

}  // namespace srvtone_vibra_pc_test
