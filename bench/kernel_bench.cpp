// The phone kernel's task switch and timer precision: a message ping-pong
// between two phone tasks (task switches per second) beside a bare
// ping-pong of two host threads on the runtime's exclusive semaphores and the
// plain baseline of two threads on C++20 binary semaphores, each with the
// longest a hand-over waited past its signal, and how late 2-tick kernel
// timers arrive (median and 99th percentile).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "SimOS.h"
#include "bench_baseline.h"
#include "bench_kernel_tables.h"
#include "host/sync.h"
#include "os.h"

namespace {

constexpr os_task_id kPing = 2;
constexpr os_task_id kPong = 3;
constexpr os_task_id kTimerTask = 4;
constexpr os_timer_id kTimer = 2;
constexpr int kRounds = 1000;   // ping-pong rounds per iteration
constexpr int kSamples = 50;    // timer samples per iteration

using PingPong = bench::PingPong<kPing, kPong, kRounds>;
host::Semaphore timer_done(0, 1);

std::vector<std::int64_t> lateness_us;  // written by the timer task between go and done

std::int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void timer_task() {
    for (;;) {
        os_msg_receive();  // the request
        lateness_us.clear();
        for (int i = 0; i < kSamples; ++i) {
            const std::int64_t start = now_us();
            os_timer_start(kTimer, 2);
            os_msg_receive();
            lateness_us.push_back(now_us() - start - 2 * OS_TICK_MS * 1000);
        }
        timer_done.post();
    }
}

void idle_entry() {
    bench::RequestInterruptInstall();
    os_task_resume(kPing);
    os_task_resume(kPong);
    os_task_resume(kTimerTask);
    os_idle_loop();
}

void StartKernelOnce() {
    bench::StartKernelOnce(16384, 8, [](bench::KernelTables& t) {
        t.task(kPing, "PING_TASK", PingPong::PingEntry, 10);
        t.task(kPong, "PONG_TASK", PingPong::PongEntry, 10);
        t.task(kTimerTask, "TIMER_TASK", timer_task, 10);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", idle_entry, 255);
        t.timer(kTimer) = {OS_TIMER_FLAG_MESSAGE, kTimerTask, {0, 0}, OS_TIMER_MSG_BASE + kTimer};
    });
}

void BM_PhoneTaskMessagePingPong(benchmark::State& state) {
    StartKernelOnce();
    PingPong::watch.Clear();
    for (auto _ : state) {
        bench::Request(kPing);
        PingPong::done.wait();
    }
    // Each round is two task switches (ping to pong and back).
    state.SetItemsProcessed(state.iterations() * kRounds * 2);
    state.SetLabel("items = task switches");
    PingPong::watch.Report(state);
}
BENCHMARK(BM_PhoneTaskMessagePingPong)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same hand-over without the kernel: two host threads on the runtime's
// exclusive semaphores, the primitive under the context switch.
void BM_BareSemaphorePingPong(benchmark::State& state) {
    StartKernelOnce();
    SimHandle a = 0;
    SimHandle b = 0;
    OSSemCreate("bench_ping_semaphore", SEM_TYPE_EXCL, &a);
    OSSemCreate("bench_pong_semaphore", SEM_TYPE_EXCL, &b);
    OSSemWaitExclSync(a, 0);  // both start taken
    OSSemWaitExclSync(b, 0);
    std::atomic<bool> stop{false};
    bench::HandOverWatch watch;
    std::thread pong([&] {
        for (;;) {
            OSSemWaitExclSync(b, KAVO_FOREVER);
            if (stop.load()) return;
            watch.Taken();
            watch.Signalled();
            OSSemSignalExclSync(a, 1);
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            watch.Signalled();
            OSSemSignalExclSync(b, 1);
            OSSemWaitExclSync(a, KAVO_FOREVER);
            watch.Taken();
        }
    }
    stop.store(true);
    OSSemSignalExclSync(b, 1);
    pong.join();
    state.SetItemsProcessed(state.iterations() * kRounds * 2);
    state.SetLabel("items = hand-overs");
    watch.Report(state);
}
BENCHMARK(BM_BareSemaphorePingPong)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainBinarySemaphoreHandOver(benchmark::State& state) { bench::PlainBinarySemaphoreHandOver(state, kRounds); }
BENCHMARK(BM_PlainBinarySemaphoreHandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoTickTimerLateness(benchmark::State& state) {
    StartKernelOnce();
    std::vector<std::int64_t> all;
    for (auto _ : state) {
        bench::Request(kTimerTask);
        timer_done.wait();
        all.insert(all.end(), lateness_us.begin(), lateness_us.end());
    }
    std::sort(all.begin(), all.end());
    if (!all.empty()) {
        state.counters["median_late_us"] = static_cast<double>(all[all.size() / 2]);
        state.counters["p99_late_us"] = static_cast<double>(all[std::min(all.size() - 1, all.size() * 99 / 100)]);
        state.counters["min_late_us"] = static_cast<double>(all.front());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_TwoTickTimerLateness)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
