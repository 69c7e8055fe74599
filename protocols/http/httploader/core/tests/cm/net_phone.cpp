/*
 * Sets up the phone's tasks and timers in the kernel harness and runs a scenario inside the client
 * task. Once the task groups report back, GroupsDone wakes the client task, which finds the HTTP
 * server, runs the scenario and ends the run. During a scenario, on_server passes closures to the
 * server's task by number, and poll keeps the client's own messages moving while it waits. All
 * state is global to the file, so only one run can be active at a time.
 */
#include "net_phone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "../../../tests/conn_client_task.h"
#include "../../../tests/loopback_script_server.h"
#include "group_starter.h"
#include "SimulationStart.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "http_server.h"
#include "kavo_phone_main.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "simulation_ext_if.h"
#include "tasks.h"
#include "zn.h"

namespace netphone {
namespace {

// ---- Steps on APPL_PROT_TASK ----

std::mutex g_stepLock;
// The index is the step number sent in the message. Both tasks use the vector, and growing it can
// move its elements, hence the lock.
std::vector<std::function<void()>> g_steps;
std::atomic<unsigned> g_stepsDone{0};

// Messages {tid, kRunStep, step number} from the client run their step on
// the server's task; everything else goes on to the server.
constexpr std::uint8_t kRunStep = 0xFE;
bool Hook(void*, std::uint16_t key, std::uint8_t* payload) {
    if (key != (ZN_HTTP << 8 | kRunStep)) return false;
    // Low byte first, as on_server writes it: 0x2C 0x01 is step 300. Two bytes limit a run to
    // 65536 steps.
    const unsigned i = payload[2] | payload[3] << 8;
    std::function<void()> f;
    {
        std::lock_guard<std::mutex> g(g_stepLock);
        // Copied so that the step runs without the lock held.
        f = g_steps[i];
    }
    f();
    // Counted only after the step has returned, so the waiting client sees its effects.
    ++g_stepsDone;
    return true;
}

// ---- The client task ----

constexpr os_task_id kUi = 28;
constexpr os_task_id kApplProt = 37;
constexpr os_timer_id kGuardTimer = 3;
constexpr os_timer_id kPollTimer = 4;
constexpr SimWord kGroupsDone = 1000;

constexpr os_timer_id kClientTimers = 136;  // the framework timers of the client task
loader_test::ConnClientTask g_client("NetPhoneClient", "CM_NET_CLIENT", kClientTimers);
void* g_http = nullptr;
void (*g_scenario)() = nullptr;
bool g_storageFirst = false;

void ClientTask() {
    if (g_storageFirst) pmm_init();
    g_client.Start(kGroupsDone);
    g_http = CM_ComMgr_FindServer(ZN_HTTP);
    EXPECT_NE(g_http, nullptr);
    // Without a server the scenario is skipped, but the run still finishes instead of waiting for
    // its timeout.
    if (g_http) g_scenario();
    kt::finish();
    for (;;) os_msg_receive();
}

const std::uint32_t kGroups[] = {17, 18, 31};
// Results are matched to kGroups by position. The client is woken even when a group failed, so the
// failure is reported and the scenario still runs.
void GroupsDone(const int* results, unsigned n) {
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(results[i], 0) << "group " << kGroups[i];
    os_msg_send_no_wait(kClientTask, kGroupsDone);
}
int NoOther(SimWord) { return 0; }

}  // namespace

// Calls must not nest, for instance from `done` or a message handler: both use the same two
// timers, and the inner call would stop the outer one's.
bool poll(const std::function<bool()>& done) {
    os_timer_start(kGuardTimer, 12000);
    os_timer_start(kPollTimer, 10);
    // Messages between objects of this task wait in its own queue.
    for (CM_ComMgr_DrainLocalQueue(); !done(); CM_ComMgr_DrainLocalQueue()) {
        const SimWord w = os_msg_receive();
        if (w == CM_TIMER_WORD_FIRST + kGuardTimer) {
            os_timer_stop(kPollTimer);
            return false;
        }
        // The poll word only wakes the loop, so that `done` also notices changes other tasks make
        // without a message; the timer is started anew each time.
        if (w == CM_TIMER_WORD_FIRST + kPollTimer) os_timer_start(kPollTimer, 10);
        else g_client.Handle(w);
    }
    os_timer_stop(kPollTimer);
    os_timer_stop(kGuardTimer);
    return true;
}

// For the client task only: a step that called this on the server's task would wait for itself.
bool on_server(std::function<void()> f) {
    unsigned i;
    {
        std::lock_guard<std::mutex> g(g_stepLock);
        i = static_cast<unsigned>(g_steps.size());
        g_steps.push_back(std::move(f));
    }
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    m[0] = 0;
    m[1] = kRunStep;
    m[2] = static_cast<std::uint8_t>(i);
    m[3] = static_cast<std::uint8_t>(i >> 8);
    ConnLayer_SendWithResource(g_http, g_client.Self(), ZN_HTTP, m);
    // Step 0 is done when the count reaches 1.
    return poll([i] { return g_stepsDone.load() > i; });
}

int run(void (*scenario)()) { return run(scenario, 90000); }

int run(void (*scenario)(), std::uint32_t timeoutMs) {
    g_scenario = scenario;
    // Cleared together with the count, because step numbers are compared with it.
    g_steps.clear();
    g_stepsDone = 0;
    http_server_set_message_hook(Hook);
    group_starter_configure({kGroups, 3, GroupsDone, NoOther});
    kt::Tables t;
    t.task(kUi, "UI_TASK", UI_TASK_entry, 10, 32, 4);
    t.task(kApplProt, "APPL_PROT_TASK", APPL_PROT_TASK_entry, 12, 32, 5);
    t.task(kClientTask, "CM_NET_CLIENT", ClientTask, 14, 16, 4);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20, 16, 4);
    for (os_timer_id id = 112; id <= 128; ++id) t.timer(id, "UI_TIMER", kUi);
    t.timer(134, "APPL_PROT_CM_TIMER_1", kApplProt);
    t.timer(kGuardTimer, "GUARD", kClientTask);
    t.timer(kPollTimer, "POLL", kClientTask);
    t.timer(kClientTimers, "CLIENT_CM_TIMER", kClientTask);
    // The client task comes first, so that pmm_init runs ahead of the other tasks when storage is
    // asked for.
    kt::resume_order({kClientTask, kUi, kApplProt, CM_MTC_TASK});
    const int result = kt::run_phone(t, timeoutMs);
    http_server_set_message_hook(nullptr);
    return result;
}

int run_with_storage(void (*scenario)()) {
    g_storageFirst = true;
    const int result = run(scenario);
    // Cleared so that a later plain run starts without storage.
    g_storageFirst = false;
    return result;
}

int listen_on_loopback(std::uint16_t* port) { return loader_test::ListenOnLoopback(port); }

}  // namespace netphone
