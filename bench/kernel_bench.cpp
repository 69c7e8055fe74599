// The phone kernel's task switch and timer precision: a message ping-pong
// between two phone tasks (task switches per second) beside a bare
// ping-pong of two host threads on the runtime's exclusive semaphores, and
// how late 2-tick kernel timers arrive (median and 99th percentile).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "KavoSimulationInit.h"
#include "SimOS.h"
#include "SimStartup.h"
#include "host/sync.h"
#include "host/thread.h"
#include "ctsi.h"
#include "hw_irq.h"
#include "kavo_interrupt.h"
#include "os.h"
#include "simulation.h"

namespace {

constexpr os_task_id kPing = 2;
constexpr os_task_id kPong = 3;
constexpr os_task_id kTimerTask = 4;
constexpr os_timer_id kTimer = 2;
constexpr int kRounds = 1000;   // ping-pong rounds per iteration
constexpr int kSamples = 50;    // timer samples per iteration

host::Semaphore ping_done(0, 1);
host::Semaphore timer_done(0, 1);

// The benchmark thread starts a phone task the way a device does: it sets
// the status bit of a software interrupt source and raises the IRQ; the
// handler posts a message to the task named in `request_target`.
constexpr int kRequestSource = 1028;  // group 2, bit 0x0800
constexpr int kRequestSlot = 20;
constexpr std::uint16_t kRequestBit = 0x0800;
std::atomic<os_task_id> request_target{0};

void request_handler() {
    hw_irq_clear(kRequestSource);
    os_msg_send_no_wait(request_target.load(), 1);
}

void request(os_task_id task) {
    request_target.store(task);
    asic_cell_set_bits(CTSIIIDR3, kRequestBit);
    kavo_interrupt_raise(IRQInterruptHandle, 1);
}
std::vector<std::int64_t> lateness_us;  // written by the timer task between go and done

std::int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ping_task() {
    for (;;) {
        os_msg_receive();  // the request
        for (int i = 0; i < kRounds; ++i) {
            os_msg_send_no_wait(kPong, static_cast<SimWord>(i));
            os_msg_receive();
        }
        ping_done.post();
    }
}

void pong_task() {
    for (;;) os_msg_send_no_wait(kPing, os_msg_receive());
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
    hw_irq_handler_register(kRequestSlot, request_handler, kRequestSource);
    hw_irq_enable(kRequestSource);
    os_task_resume(kPing);
    os_task_resume(kPong);
    os_task_resume(kTimerTask);
    os_idle_loop();
}

os_task_table_entry tasks[OS_STATIC_TASK_AMOUNT];
const char* task_names[OS_STATIC_TASK_AMOUNT];
os_timer_table_entry timers[OS_STATIC_TIMER_AMOUNT];
const char* timer_names[OS_STATIC_TIMER_AMOUNT];
os_sem_table_entry sems[OS_SEM_AMOUNT];
os_kernel_tables tables;

void StartKernelOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto row = [](os_task_id id, const char* name, void (*entry)(), std::uint8_t prio) {
            tasks[id - OS_FIRST_STATIC_TASK] = {entry, 16384, prio, 8, 4, 0};
            task_names[id - OS_FIRST_STATIC_TASK] = name;
        };
        row(kPing, "PING_TASK", ping_task, 10);
        row(kPong, "PONG_TASK", pong_task, 10);
        row(kTimerTask, "TIMER_TASK", timer_task, 10);
        row(OS_IDLE_TASK, "OS_IDLE_TASK", idle_entry, 255);
        for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
            timers[i] = {0, 255, {0, 0}, OS_TIMER_MSG_BASE + OS_FIRST_STATIC_TIMER + i};
        }
        timers[kTimer - OS_FIRST_STATIC_TIMER] = {OS_TIMER_FLAG_MESSAGE, kTimerTask, {0, 0}, OS_TIMER_MSG_BASE + kTimer};
        for (os_sem_table_entry& s : sems) s = {1, 1};
        tables = {tasks, task_names, timers, timer_names, sems};

        kavo_simulation_init();
        simulation_block_table_sort();
        simulation_access(ASIC_RESET, nullptr, 0);
        SimStartupRun();
        kavo_threads_init();
        os_kernel_tables_use(&tables);
        host::Thread start;
        start.start("phone_start", [] { os_init(); });
        start.detach();
    });
}

void BM_PhoneTaskMessagePingPong(benchmark::State& state) {
    StartKernelOnce();
    for (auto _ : state) {
        request(kPing);
        ping_done.wait();
    }
    // Each round is two task switches (ping to pong and back).
    state.SetItemsProcessed(state.iterations() * kRounds * 2);
    state.SetLabel("items = task switches");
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
    std::thread pong([&] {
        for (;;) {
            OSSemWaitExclSync(b, KAVO_FOREVER);
            if (stop.load()) return;
            OSSemSignalExclSync(a, 1);
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            OSSemSignalExclSync(b, 1);
            OSSemWaitExclSync(a, KAVO_FOREVER);
        }
    }
    stop.store(true);
    OSSemSignalExclSync(b, 1);
    pong.join();
    state.SetItemsProcessed(state.iterations() * kRounds * 2);
    state.SetLabel("items = hand-overs");
}
BENCHMARK(BM_BareSemaphorePingPong)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoTickTimerLateness(benchmark::State& state) {
    StartKernelOnce();
    std::vector<std::int64_t> all;
    for (auto _ : state) {
        request(kTimerTask);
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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The phone's threads run for the life of the process.
    std::_Exit(0);
}
