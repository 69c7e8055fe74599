// MESSAGING_TASK's runner on a kernel of its own: the runner's loop in task
// X over OS timer 146 (as MESSAGING_TASK has it), a driver in task Y. A
// probe object of X, made on demand by X's start table when the driver
// first sends it a message, starts a framework timer of X.
#include <gtest/gtest.h>

#include <atomic>

#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "engine_tasks.h"
#include "fw_test_support.h"
#include "host/fatal.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "zn.h"

namespace task_runner_test {
namespace {

constexpr os_timer_id kMessagingOsTimer = 146;
constexpr std::uint16_t kProbe = 0x21;
constexpr std::uint16_t kDriverObject = 0x31;
constexpr std::uint16_t kLocalEvent = 0x77;
constexpr std::uint8_t kTimerUser = 7;
constexpr SimWord kStarted = 1000, kFired = 1001;

// ---- Task X: the runner and its probe ----

struct Probe {
    ConnLayer cl;
};
Probe g_probe;
std::atomic<int> g_expiries{0};
std::atomic<int> g_expiry_user{-1};
std::atomic<int> g_local_events{0};
const std::uint16_t kLocalList[] = {kLocalEvent, 0};
const std::uint16_t* const kProbeSubscriptions[] = {kLocalList, nullptr};

// A message: a one-shot framework timer of 60000 ticks (five minutes, far
// past the scenario) started, the driver told.
OocWord ProbeMessage(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    const std::uint32_t handle = CM_Timer_Create(CM_TIMER_ONESHOT, kTimerUser, obj);
    EXPECT_NE(handle, 0u);
    CM_Timer_Start(handle, 60000);
    EXPECT_EQ(CM_Timer_OsTimerOf(handle), kMessagingOsTimer);
    os_msg_send_no_wait(fwt::kTaskY, kStarted);
    return 0;
}
OocWord ProbeExpiry(void*, std::uint16_t, OocWord handle, OocWord user, OocWord) {
    g_expiries.fetch_add(1);
    g_expiry_user = static_cast<int>(user);
    CM_Timer_Delete(static_cast<std::uint32_t>(handle));
    os_msg_send_no_wait(fwt::kTaskY, kFired);
    return 0;
}
OocWord ProbeLocal(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_local_events.fetch_add(1);
    return 0;
}
const OocEvent kProbeEvents[] = {
    {CL_MESSAGE_IN, ProbeMessage}, {CM_TIMER_EXPIRY, ProbeExpiry}, {kLocalEvent, ProbeLocal}, {0, nullptr}};
const OocClass kProbeClass = {&kProbeClass, &ConnLayer_Class, kProbeEvents, 3, sizeof(Probe), "RunnerProbe"};

void ProbeCreate(std::uint16_t number) {
    g_probe = Probe{};
    g_probe.cl.cls = &kProbeClass;
    g_probe.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_probe, number, 0);
    CM_ComMgr_SetSubscriptions(&g_probe, kProbeSubscriptions);
    CM_ComMgr_SetReady(&g_probe);
}

CM_ComMgrDyn g_x_dyn;
CM_ComMgrRecord g_x_records[4];
const CM_StartEntry kXStart[] = {{kProbe, 1, ProbeCreate}, {0, 0, nullptr}};
const CM_ComMgrInstance kXInstance = {&g_x_dyn, g_x_records, kXStart, nullptr, "CM_MESSAGING", 4, 0, fwt::kCmX};
const CM_TimerPair kXTimers[] = {{kMessagingOsTimer, CM_TIMER_KIND_SHORT}};

void RunnerTask() { messaging_task_object_get()->Run(&kXInstance, kXTimers, 1, nullptr); }

// ---- Task Y: the driver ----

CM_ComMgrDyn g_y_dyn;
CM_ComMgrRecord g_y_records[2];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kYInstance = {&g_y_dyn, g_y_records, kNoStart, nullptr, "CM_DRIVER", 2, 0, fwt::kCmY};
const CM_TaskLoopConfig kYLoop = {&kYInstance, nullptr, 0, nullptr, nullptr, nullptr};
fwt::TestObj g_driver;

// The words the driver posts to the runner once the probe's timer runs;
// 0 ends them.
SimWord g_posts[4];

void WaitFor(SimWord word) {
    for (SimWord w = os_msg_receive(); w != word; w = os_msg_receive()) {
    }
}

void Driver() {
    fwt::use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kYLoop);
    fwt::make_obj(&g_driver, kDriverObject, 0, nullptr);
    const unsigned long asserts = host::assert_report_count();
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kProbe), &g_driver, 0, fwt::msg(1, 0));
    WaitFor(kStarted);
    const std::uint32_t base = fwt::live_blocks();

    // A simple event block for an id the probe listens to: released, heard
    // by nobody.
    auto* block = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    *block = CM_SimpleEvent{CM_SIMPLE_EVENT_KIND, 0, kLocalEvent, {1, 2, 3}};
    EXPECT_TRUE(os_msg_send_no_wait(fwt::kTaskX, reinterpret_cast<SimWord>(block)));
    for (const SimWord* w = g_posts; *w; ++w) EXPECT_TRUE(os_msg_send_no_wait(fwt::kTaskX, *w));
    WaitFor(kFired);
    EXPECT_EQ(g_expiries.load(), 1);
    EXPECT_EQ(g_expiry_user.load(), kTimerUser);
    EXPECT_EQ(g_local_events.load(), 0);
    EXPECT_EQ(fwt::live_blocks(), base) << "the event block released";
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
    for (;;) os_msg_receive();
}

int RunScenario(std::initializer_list<SimWord> posts) {
    unsigned i = 0;
    for (SimWord w : posts) g_posts[i++] = w;
    g_posts[i] = 0;
    kt::Tables t;
    t.task(fwt::kTaskY, "RUNNER_DRIVER", Driver, 10, 16, 4);
    t.task(fwt::kTaskX, "MESSAGING_TASK", RunnerTask, 20, 16, 4);
    t.timer(kMessagingOsTimer, "MSG_CM_TIMER_1", fwt::kTaskX);
    kt::resume_order({fwt::kTaskY, fwt::kTaskX});
    return kt::run_phone(t);
}

}  // namespace

// 338 is OS timer 146's expiry word: the timer of five minutes fires at
// once. 191 and 356 lie outside the timer words and are no memory blocks:
// passed over (a timer word of an OS timer without timer list would end
// the phone, see below).
TEST(MessagingTaskRunner, TimerWordFiresTheTaskTimersAndEventBlocksAreReleased) {
    EXPECT_EQ(RunScenario({191, 356, OS_TIMER_MSG_BASE + kMessagingOsTimer}), 0);
}

// 192 and 355, the lowest and the highest timer word, go to the framework
// timers as OS timers 0 and 163, for which the task has no timer list: the
// framework's assertion ends the phone (before the probe's timer fires).
TEST(MessagingTaskRunner, LowestAndHighestTimerWordsGoToTheFrameworkTimers) {
    for (SimWord word : {SimWord{192}, SimWord{355}}) {
        EXPECT_EQ(RunScenario({word, OS_TIMER_MSG_BASE + kMessagingOsTimer}), host::kFatalExitCode) << word;
    }
}

}  // namespace task_runner_test
