// The browser's messages between its two tasks: rzx round trips from the UI
// task to QN_WAE1_TASK and back (each way a KMF message 0xFF through the
// router, the mailbox and the native dispatcher), beside the kernel's bare
// message ping-pong between two phone tasks in the same run. Read the two
// as a ratio.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "rz_browser_application.h"
#include "msg_recorder.h"
#include "bench_kernel_tables.h"
#include "browser_ui_loop.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "host/sync.h"
#include "os.h"
#include "rzx_msg.h"
#include "rzx_msg_dsp_ujx.h"
#include "rzx_osu_ujx.h"
#include "zn.h"

namespace {

constexpr os_task_id kUi = 28;
constexpr os_task_id kWae = 39;
constexpr os_task_id kPing = 2;
constexpr os_task_id kPong = 3;
constexpr int kRounds = 1000;  // round trips per iteration
// A request the script engine's handler takes on QN_WAE1_TASK, and the
// response the WML user agent's handler takes on the UI task.
constexpr RZ_Uint16 kRequest = 300;
constexpr RZ_Uint16 kResponse = 301;

host::Semaphore rzx_done(0, 1);
using PingPong = bench::PingPong<kPing, kPong, kRounds>;
int left = 0;  // UI task only

// Turns the message round: to where it came from, as the other type.
void SendBack(RZ_Msg_t* msg, RZ_Uint16 type) {
    RZ_Msg_Init(msg, msg->tid, msg->src, msg->dst, type, 0, nullptr);
    RZ_Msg_Send(msg);
}

bool Handle(RZ_Msg_t* msg) {
    if (msg->type == kRequest) {
        SendBack(msg, kResponse);
        return true;
    }
    if (msg->type != kResponse) return false;
    if (--left > 0) {
        SendBack(msg, kRequest);
    } else {
        RZ_Msg_Delete(msg);
        rzx_done.post();
    }
    return true;
}

using browser_bench::kUiLoop;

void ui_task() {
    zn_init();
    CM_TaskLoop_Init(kUiLoop);
    RZ_Browser_Application_Create(RZ_BROWSER_APPLICATION_OBJECT);  // starts QN_WAE1_TASK
    browser_handler_record_agent_rows();
    browser_handler_record_engine_rows();
    browser_handler_hook_set(Handle);
    RZ_Uint16 ui = 0, wae = 0;
    RZ_Msg_GetAddress(RZ_MSG_KEY_UI, &ui);
    RZ_Msg_GetAddress(RZ_MSG_KEY_WAE, &wae);
    for (;;) {
        CM_ComMgr_DrainLocalQueue();
        const SimWord w = os_msg_receive();
        if (w == bench::kRequestWord) {
            left = kRounds;
            RZ_Msg_Send(RZ_Msg_New(0, ui, wae, kRequest));
        } else {
            CM_TaskLoop_Handle(kUiLoop, w);
        }
    }
}

void idle_entry() {
    bench::RequestInterruptInstall();
    os_task_resume(kUi);
    os_task_resume(kPing);
    os_task_resume(kPong);
    os_idle_loop();
}

void StartKernelOnce() {
    bench::StartKernelOnce(16384, 16, [](bench::KernelTables& t) {
        t.task(kUi, "UI_TASK", ui_task, 100);
        t.task(kWae, "QN_WAE1_TASK", QN_WAE1_TASK_entry, 126);
        t.task(kPing, "PING_TASK", PingPong::PingEntry, 10);
        t.task(kPong, "PONG_TASK", PingPong::PongEntry, 10);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", idle_entry, 255);
        t.timer(RZ_OSU_UI_DISPATCHER_TIMER) = {OS_TIMER_FLAG_MESSAGE, kUi, {0, 0},
                                               OS_TIMER_MSG_BASE + RZ_OSU_UI_DISPATCHER_TIMER};
        t.timer(RZ_OSU_WAE_DISPATCHER_TIMER) = {OS_TIMER_FLAG_MESSAGE, kWae, {0, 0},
                                                OS_TIMER_MSG_BASE + RZ_OSU_WAE_DISPATCHER_TIMER};
    });
}

void BM_RzxRoundTripUiToWae(benchmark::State& state) {
    StartKernelOnce();
    for (auto _ : state) {
        bench::Request(kUi);
        rzx_done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.SetLabel("items = round trips");
}
BENCHMARK(BM_RzxRoundTripUiToWae)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhoneTaskMessagePingPong(benchmark::State& state) {
    StartKernelOnce();
    for (auto _ : state) {
        bench::Request(kPing);
        PingPong::done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.SetLabel("items = round trips");
}
BENCHMARK(BM_PhoneTaskMessagePingPong)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
