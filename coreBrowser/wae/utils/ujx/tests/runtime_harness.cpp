/*
 * Runs a scenario inside the UI task of a simulated phone. run() stores the scenario and options
 * in file-level state, fills the task and timer tables and starts the phone; UiTask sets up its
 * objects and handles messages until GroupsDone posts kGroupsDone, then calls the scenario. From
 * there the UI task's messages are handled when the scenario calls pump_until, pump_one or
 * run_on_wae. The last hands a function to QN_WAE1_TASK through g_waeWork and learns of its end
 * through g_waeDone. This state is shared, so one run or piece of work has to end before the next
 * starts.
 */
#include "runtime_harness.h"

#include <atomic>
#include <iterator>

#include "msg_recorder.h"
#include "group_starter.h"
#include "rz_browser_application.h"
#include "wap_conn_script.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "browser_test_support.h"
#include "cm_timer.h"
#include "rz_msg_dispatcher.h"
#include "rz_system_timer_ujx.h"
#include "rzx_ctx_ujx.h"
#include "os_mem.h"
#include "rzx_msg.h"
#include "rzx_msg_dsp.h"
#include "rzx_msg_dsp_ujx.h"
#include "rzx_osu_ujx.h"
#include "http_delegate.h"
#include "SimulationStart.h"
#include "kavo_phone_main.h"
#include "simulation_ext_if.h"
#include "scktws_server.h"
#include "task_support.h"
#include "tasks.h"
#include "zn.h"

namespace brt {

namespace {

constexpr os_timer_id kGuardTimer = 3;
constexpr os_timer_id kPollTimer = 4;
constexpr os_timer_id kUiFrameworkTimer = 112;
constexpr SimWord kGroupsDone = 1000;
constexpr std::uint16_t kWaeWorkType = 300;

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_list[12];
std::uint16_t g_numbers[] = {246, 247, 248, 0};
const CM_StartEntry kUiStart[] = {{RZ_BROWSER_PANEL_OBJECT, 0, RZ_Browser_AppPanel_Create},
                                  {RZ_BROWSER_APPLICATION_OBJECT, 0, RZ_Browser_Application_Create},
                                  {0, 0, nullptr}};
// The 12 repeats the length of g_list, so the two change together. kUiStart and g_numbers each end
// in a zero entry that has to stay last.
const CM_ComMgrInstance kUiInstance = {&g_dyn, g_list, kUiStart, g_numbers, "CM_UI", 12, 0, 17};
// With the network: the socket server and the settings server beside them.
constexpr std::uint16_t kWapConnObject = 0x3C;
const CM_TimerPair kUiTimers[] = {{kUiFrameworkTimer, CM_TIMER_KIND_SHORT}};
constexpr os_task_id kApplProtTask = 37;

// A copy of the caller's options, but settings is only a pointer: what it points to has to live
// until UiTask has read it.
Options g_options;
void (*g_scenario)() = nullptr;

struct TimerClient {
    ConnLayer base;
};
TimerClient g_timerClient;
OocWord TimerExpiry(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    RZ_System_UJXTimer_Expired(static_cast<RZ_Uint8>(a2));
    return 0;
}
const OocEvent kTimerClientEvents[] = {{CM_TIMER_EXPIRY, TimerExpiry}, {0, nullptr}};
const OocClass kTimerClientClass = {&kTimerClientClass, &ConnLayer_Class, kTimerClientEvents, 1,
                                    sizeof(TimerClient), "TimerClient"};

// Returns 1 for the two timers it takes, even when no uiTestTimer hook is set, and 0 for others
// such as kUiReferenceTimer.
int UiTimer(std::uint16_t os_timer) {
    if (os_timer == RZ_OSU_UI_DISPATCHER_TIMER) {
        RZ_MsgDsp_NativeTimerExpired();
        return 1;
    }
    if (os_timer == kUiTestTimer) {
        if (g_options.uiTestTimer) g_options.uiTestTimer();
        return 1;
    }
    return 0;
}

// With the network, the events posted to the UI task (the socket server's
// received data among them) are acted on as the phone's UI task does.
int UiEvent(CM_SimpleEvent* e) {
    if (!g_options.network) return 0;
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const unsigned count = CM_SimpleEvent_Count(e);
    // The arguments lie inside the event's block, so they are copied out before the block is
    // freed.
    const SimWord args[3] = {e->args[0], e->args[1], e->args[2]};
    os_block_dealloc(e);
    tasks::ui_event_act(id, count, args, false);
    return 1;
}

const CM_TaskLoopConfig kUiLoop = {&kUiInstance, kUiTimers, std::size(kUiTimers), UiTimer, UiEvent, nullptr};

std::function<void()> g_waeWork;
std::atomic<bool> g_waeDone{false};

// Takes a message of type 300 only while work is pending; otherwise it returns false and leaves
// the message alone. g_waeDone is set last: once the UI task sees it, the results of the work are
// visible and g_waeWork is empty, ready for the next call.
bool WaeWork(RZ_Msg_t* msg) {
    if (msg->type != kWaeWorkType || !g_waeWork) return false;
    g_waeWork();
    g_waeWork = nullptr;
    RZ_Msg_Delete(msg);
    g_waeDone.store(true);
    return true;
}

void UiTask() {
    zn_init();
    CM_TaskLoop_Init(kUiLoop);
    RZ_Browser_Application_Create(RZ_BROWSER_APPLICATION_OBJECT);
    RZ_Browser_AppPanel_Create(RZ_BROWSER_PANEL_OBJECT);
    if (g_options.network) {
        // The socket server's host threads post their data as UI events,
        // which the phone takes once it has started.
        kavo_phone_services_register();
        simulation_ext_if_init();
        SimMarkPhoneStarted();
        ScktWs_Create(SCKTWS_SERVER_OBJECT);
        wap_conn_script_create(kWapConnObject);
        CM_ComMgr_SetReady(CM_ComMgr_FindServer(WAP_CONN_RESOURCE));
        if (g_options.settings) wap_conn_script_answers(*g_options.settings);
    }
    // Both sides' rows are recorded (a suite that wants the engine or the
    // user agent registers its handlers again).
    browser_handler_record_engine_rows();
    browser_handler_record_agent_rows();
    browser_handler_hook_set(WaeWork);
    for (SimWord w; (w = os_msg_receive()) != kGroupsDone;) CM_TaskLoop_Handle(kUiLoop, w);
    g_scenario();
    kt::finish();
}

const std::uint32_t kGroups[] = {24};
const std::uint32_t kNetGroups[] = {24, 17, 18, 31};
// A group that failed fails the test, but the word is sent all the same, so UiTask leaves its
// start loop and the scenario still runs.
void GroupsDone(const int* results, unsigned n) {
    const std::uint32_t* groups = g_options.network ? kNetGroups : kGroups;
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(results[i], 0) << "group " << groups[i];
    os_msg_send_no_wait(kUiTask, kGroupsDone);
}
int NoOther(SimWord) { return 0; }

}  // namespace

// The local queue is drained before each look at the condition, so messages the task sent to
// itself count. The poll timer wakes os_msg_receive when another task has changed the condition
// without sending anything here. The guard's 12000 ticks are the minute, which makes a tick 5 ms
// and the poll interval 50 ms.
bool pump_until(const std::function<bool()>& done) {
    os_timer_start(kGuardTimer, 12000);
    os_timer_start(kPollTimer, 10);
    bool met = true;
    for (CM_ComMgr_DrainLocalQueue(); !done(); CM_ComMgr_DrainLocalQueue()) {
        const SimWord w = os_msg_receive();
        if (w == CM_TIMER_WORD_FIRST + kGuardTimer) {
            met = false;
            break;
        }
        if (w == CM_TIMER_WORD_FIRST + kPollTimer)
            os_timer_start(kPollTimer, 10);
        else
            CM_TaskLoop_Handle(kUiLoop, w);
    }
    os_timer_stop(kPollTimer);
    os_timer_stop(kGuardTimer);
    return met;
}

// Blocks until a word arrives, with no guard timer, so call it when one is due.
void pump_one() {
    CM_ComMgr_DrainLocalQueue();
    CM_TaskLoop_Handle(kUiLoop, os_msg_receive());
}

bool run_on_wae(const std::function<void()>& work) {
    // The flag is cleared and the work stored before the send, because QN_WAE1_TASK may run as
    // soon as the message is out.
    g_waeDone.store(false);
    g_waeWork = work;
    RZ_Uint16 ui = 0, wae = 0;
    RZ_Msg_GetAddress(RZ_MSG_KEY_UI, &ui);
    RZ_Msg_GetAddress(RZ_MSG_KEY_WAE, &wae);
    RZ_Msg_t* msg = RZ_Msg_New(0, ui, wae, kWaeWorkType);
    if (!msg || RZ_Msg_Send(msg) != RZ_STAT_SUCCESS) return false;
    return pump_until([] { return g_waeDone.load(); });
}

std::uint32_t live_blocks() { return bt::LiveBlocks(); }

int run(void (*scenario)(), const Options& options) {
    g_scenario = scenario;
    g_options = options;

    if (options.network)
        group_starter_configure({kNetGroups, 4, GroupsDone, NoOther});
    else
        group_starter_configure({kGroups, 1, GroupsDone, NoOther});
    kt::Tables t;
    // The number after the entry is the priority, and a smaller one is more urgent: the UI task at
    // 100 goes before QN_WAE1_TASK at 126 and QN_TIMER1_TASK at 127.
    t.task(kUiTask, "UI_TASK", UiTask, 100, 32, 8);
    if (options.network) {
        t.task(kApplProtTask, "APPL_PROT_TASK", APPL_PROT_TASK_entry, 105, 32, 5);
        t.timer(134, "APPL_PROT_CM_TIMER_1", kApplProtTask);
    }
    t.task(kWaeTask, "QN_WAE1_TASK", QN_WAE1_TASK_entry, 126, 15, 5);
    t.task(kTimerTask, "QN_TIMER1_TASK", QN_TIMER1_TASK_entry, 127, 15, 5);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20, 16, 4);
    if (options.taskA) t.task(kTestTaskA, "TEST_TASK_A", options.taskA, 110, 8, 4);
    if (options.taskB) t.task(kTestTaskB, "TEST_TASK_B", options.taskB, 120, 8, 4);
    t.timer(kGuardTimer, "GUARD", kUiTask);
    t.timer(kPollTimer, "POLL", kUiTask);
    t.timer(kUiTestTimer, "UI_TEST", kUiTask);
    t.timer(kUiReferenceTimer, "UI_REFERENCE", kUiTask);
    t.timer(kUiFrameworkTimer, "UI_CM_TIMER", kUiTask);
    t.timer(RZ_OSU_UI_DISPATCHER_TIMER, "QN_TIMER0", kUiTask);
    t.timer(RZ_OSU_WAE_DISPATCHER_TIMER, "QN_TIMER1", kWaeTask);
    // Each timed wait of the OS utilities takes one of these seven timers; with all seven taken,
    // an eighth wait fails.
    for (os_timer_id id = 138; id <= 144; ++id) t.timer(id, "QN_TIMER", kTimerTask);
    t.timer(135, "QN_MS_TIMER", 255, 0);
    if (options.network)
        kt::resume_order({kUiTask, kApplProtTask, kTimerTask, CM_MTC_TASK});
    else
        kt::resume_order({kUiTask, kTimerTask, CM_MTC_TASK});
    return kt::run_phone(t);
}

void shell_start(void* appContext) {
    RZ_Ctx_Set(RZ_CTX_VIEW_WIDGET, 0, appContext);
    RZ_Msg_MessageDispatcher.enabled = 1;
}

void shell_stop() { RZ_Msg_MessageDispatcher.enabled = 0; }

void* timer_client() {
    // The object is static, so each call constructs it anew in place and returns the same address.
    ooc_new(&kTimerClientClass, &g_timerClient, 0, 0);
    return &g_timerClient;
}

}  // namespace brt
