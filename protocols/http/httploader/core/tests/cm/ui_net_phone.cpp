/*
 * Run builds a phone on the simulated kernel: it fills the UI start table, the group table and the
 * object-to-task map from a Config, registers the tasks and timers, and puts the tables back once
 * the kernel returns. ClientTask waits for the word kGroupsDone before it calls the scenario,
 * which works through Poll and InUi. InUi posts the address of a function to the caller object,
 * CallerIn runs it in the UI task, and the count g_ran together with the word kRan reports back.
 * File-level variables carry the configuration into the tasks, so they must be set before
 * run_phone, and two Runs cannot overlap.
 */
#include "ui_net_phone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_timer.h"
#include "fw_test_support.h"
#include "group_starter.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "pack_file.h"
#include "panel_server.h"
#include "pmm.h"
#include "scktws_server.h"
#include "service_recorder.h"
#include "tasks.h"
#include "text.h"
#include "ui_services.h"
#include "ybus_drv.h"
#include "zn.h"

namespace ui_net_phone {
namespace {

constexpr os_timer_id kGuardTimer = 3, kPollTimer = 4;
constexpr std::uint16_t kCallerObject = 0x7C;
constexpr SimWord kGroupsDone = 1000, kRan = 1001;
// The communication managers of the UI task and APPL_PROT_TASK.
constexpr std::uint16_t kUiCm = 17, kApplProtCm = 15;

loader_test::ConnClientTask* g_client = nullptr;
std::atomic<unsigned> g_ran{0};
void (*g_scenario)() = nullptr;

// The caller in the UI task: a message {0, 1, pointer to the action} runs
// the action there and tells the client task.
ConnLayer g_caller{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
// A message whose byte 1 is not 1 runs nothing but is still freed and counted, so a stray message
// to this object would also satisfy an InUi that is waiting.
OocWord CallerIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    if (m && m[1] == 1) {
        const std::function<void()>* action = nullptr;
        std::memcpy(&action, m + 8, sizeof action);
        (*action)();
    }
    CM_KMFMes_Free(m);
    // The count rises after the action and before the word goes out, so the client task, woken by
    // kRan, finds the action's effects done and its condition true.
    ++g_ran;
    os_msg_send_no_wait(kClient, kRan);
    return 0;
}
const OocEvent kCallerEvents[] = {{CL_MESSAGE_IN, CallerIn}, {0, nullptr}};
OocClass g_callerClass = {&g_callerClass, &ConnLayer_Class, kCallerEvents, 1, sizeof(ConnLayer), nullptr};
void CreateCaller(std::uint16_t object) {
    g_caller = ConnLayer{&g_callerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    CM_ComMgr_Register(&g_caller, object, 0);
    CM_ComMgr_SetReady(&g_caller);
}

// The UI task's servers of the test, in its start table and its group.
const CM_StartEntry kUiServers[] = {
    {SCKTWS_SERVER_OBJECT, 0, ScktWs_Create},
    {PANEL_SERVER_OBJECT, 0, PanelServer_create},
    {UI_SERVICE_SOFT_NOTIFICATIONS, 0, service_recorder::create},
    {UI_SERVICE_SOFT_INDICATIONS, 0, service_recorder::create},
    {UI_SERVICE_NOTES, 0, service_recorder::create},
    {UI_SERVICE_INDICATORS, 0, service_recorder::create},
};
std::vector<CM_StartEntry> g_uiStart;
std::vector<std::uint16_t> g_uiMembers;

// The groups: the HTTP server's two of APPL_PROT_TASK as the phone has
// them, then the UI task's objects of the test.
const std::uint16_t kWdp[] = {52};
const std::uint16_t kStack[] = {53, 55, 54, 62, 81};
const CM_GroupCm kWdpCm[] = {{kApplProtCm, kWdp, 1}};
const CM_GroupCm kStackCm[] = {{kApplProtCm, kStack, 5}};
// Not const, because Run fills in the members and their count for each Config; kUiGroup already
// points here.
CM_GroupCm g_uiCms[] = {{kUiCm, nullptr, 0}};
const CM_GroupInfo kWdpGroup = {0, kWdpCm, 1, "TEST_WDP"};
const CM_GroupInfo kStackGroup = {1, kStackCm, 1, "TEST_STACK"};
const CM_GroupInfo kUiGroup = {2, g_uiCms, 1, "TEST_UI"};
const CM_GroupInfo* const kGroups[] = {&kWdpGroup, &kStackGroup, &kUiGroup};
const std::uint32_t kStartList[] = {0, 1, 2};

// The word goes out even when a group failed: the failure is recorded by EXPECT_EQ and the client
// task still gets past its wait.
void GroupsDone(const int* results, unsigned n) {
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(results[i], 0) << "group " << i;
    os_msg_send_no_wait(kClient, kGroupsDone);
}

void ClientTask() {
    pmm_init();
    g_client->Start(kGroupsDone);
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    kbd_server_power_state_indicate(0);
    if (g_scenario) g_scenario();
    pmm_stop();
    kt::finish();
    for (;;) os_msg_receive();
}

std::uint8_t g_objects[0x140];

}  // namespace

// Call it from the client task, whose messages it receives. The local queue is drained before each
// look at `done`, so work already queued there counts. Both timers are shared by every call, so
// `done` must not call Poll itself.
bool Poll(const std::function<bool()>& done) {
    os_timer_start(kGuardTimer, 12000);
    os_timer_start(kPollTimer, 10);
    bool met = true;
    for (CM_ComMgr_DrainLocalQueue(); !done(); CM_ComMgr_DrainLocalQueue()) {
        const SimWord w = os_msg_receive();
        if (w == CM_TIMER_WORD_FIRST + kGuardTimer) {
            // One last look, since the condition may have come true just as the guard ran out.
            met = done();
            break;
        }
        // The poll timer fires once per start and is armed again here. A kRan word needs no
        // handling: it has served by waking the loop. Other words belong to the client layer.
        if (w == CM_TIMER_WORD_FIRST + kPollTimer) os_timer_start(kPollTimer, 10);
        else if (w != kRan) g_client->Handle(w);
    }
    os_timer_stop(kPollTimer);
    os_timer_stop(kGuardTimer);
    return met;
}

// Only the address of `action` travels, at byte 8 behind the message header, so the function must
// outlive the wait. With g_ran at 4 the target is 5, and the wait ends when CallerIn has raised
// the count to it.
void InUi(const std::function<void()>& action) {
    std::uint8_t* m = CM_KMFMes_Alloc(8 + sizeof(void*));
    std::memset(m, 0, 8 + sizeof(void*));
    m[1] = 1;
    const std::function<void()>* p = &action;
    std::memcpy(m + 8, &p, sizeof p);
    const unsigned target = g_ran + 1;
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kCallerObject), g_client->Self(), 0x31, m);
    EXPECT_TRUE(Poll([target] { return g_ran >= target; }));
}

int Run(const Config& config, void (*scenario)()) {
    g_client = config.client;
    g_callerClass.name = config.callerClass;
    g_scenario = scenario;
    g_ran = 0;
    g_uiStart.assign(std::begin(kUiServers), std::end(kUiServers));
    g_uiStart.insert(g_uiStart.end(), config.uiStart.begin(), config.uiStart.end());
    g_uiMembers.clear();
    // The members are taken before the caller is appended, so the caller is started with the UI
    // task but belongs to no group. data() is read only after the last push_back, as growing the
    // vector could move its elements.
    for (const CM_StartEntry& e : g_uiStart) g_uiMembers.push_back(e.object);
    g_uiCms[0].members = g_uiMembers.data();
    g_uiCms[0].count = static_cast<std::uint8_t>(g_uiMembers.size());
    g_uiStart.push_back({kCallerObject, 1, CreateCaller});
    g_uiStart.push_back({0, 0, nullptr});

    // Later writes win: first the phone's own map, then the UI task's objects, and the client
    // task's three numbers last. Object numbers must stay below 0x140 (320), which the dynamic
    // range up to 295 does.
    for (std::uint16_t o = 0; o < sizeof g_objects; ++o) g_objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    for (std::uint16_t o : g_uiMembers) g_objects[o] = kUi;
    g_objects[kCallerObject] = kUi;
    for (std::uint16_t o : config.uiObjects) g_objects[o] = kUi;
    for (std::uint16_t o = 246; o <= 295; ++o) g_objects[o] = kUi;  // the UI task's dynamic numbers: the dialogs
    for (std::uint16_t o : {kKeyboard, kSettings, kWapConn}) g_objects[o] = kClient;
    zn_object_table_use(g_objects, sizeof g_objects);
    pack_test::PackFile::UseRunDirectoryPack();
    text_cache_reset_for_test();
    kavo_lcd_detect();
    // The start table is handed over only after its closing zero entry is in place, since another
    // push_back could move it.
    tasks::ui_task_start_table_use(g_uiStart.data());
    CM_Group_TableUse(kGroups, 3);
    group_starter_configure({kStartList, 3, GroupsDone, nullptr});
    kt::Tables t;
    t.task(kUi, "UI_TASK", UI_TASK_entry, 10, 32, 4);
    t.task(kApplProt, "APPL_PROT_TASK", APPL_PROT_TASK_entry, 12, 32, 5);
    t.task(kClient, config.clientTask, ClientTask, 14, 32, 4);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20, 16, 4);
    for (os_timer_id id = 112; id <= 128; ++id) t.timer(id, "UI_TIMER", kUi);
    t.timer(134, "APPL_PROT_CM_TIMER_1", kApplProt);
    t.timer(kGuardTimer, "GUARD", kClient);
    t.timer(kPollTimer, "POLL", kClient);
    t.timer(kClientTimers, "CLIENT_CM_TIMER", kClient);
    fwt::ybus_queue_add(t);
    kt::resume_order({OS_TASK_ID_YBUS, kClient, kUi, kApplProt, CM_MTC_TASK});
    const int result = kt::run_phone(t, 120000);
    // The tables in use point into this file's variables, which the next Run rewrites, so they are
    // withdrawn here.
    tasks::ui_task_start_table_use(nullptr);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    return result;
}

}  // namespace ui_net_phone
