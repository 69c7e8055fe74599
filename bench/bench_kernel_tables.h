// The kernel tables of a benchmark that runs phone tasks, the phone's start
// on them (once per process, on a host thread of its own) and the software
// interrupt through which the benchmark thread wakes a phone task.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "kavo_ports.h"
#include "SimulationStart.h"
#include "bench_baseline.h"
#include "ctsi.h"
#include "host/sync.h"
#include "host/thread.h"
#include "hw_irq.h"
#include "kavo_interrupt.h"
#include "os.h"
#include "simulation.h"

namespace bench {

struct KernelTables {
    os_task_table_entry tasks[OS_STATIC_TASK_AMOUNT]{};
    const char* task_names[OS_STATIC_TASK_AMOUNT]{};
    os_timer_table_entry timers[OS_STATIC_TIMER_AMOUNT]{};
    const char* timer_names[OS_STATIC_TIMER_AMOUNT]{};
    os_sem_table_entry sems[OS_SEM_AMOUNT]{};
    os_kernel_tables view{};
    std::uint32_t stack_size = 0;
    std::uint8_t normal_length = 0;

    void task(os_task_id id, const char* name, void (*entry)(), std::uint8_t priority) {
        tasks[id - OS_FIRST_STATIC_TASK] = {entry, stack_size, priority, normal_length, 4, 0};
        task_names[id - OS_FIRST_STATIC_TASK] = name;
    }
    os_timer_table_entry& timer(os_timer_id id) { return timers[id - OS_FIRST_STATIC_TIMER]; }
};

// The first call fills the tables (every timer without owner, every
// semaphore binary and free, then `fill` adds the tasks and any timer) and
// starts the phone on them; later calls return at once.
inline void StartKernelOnce(std::uint32_t stack_size, std::uint8_t normal_length,
                            const std::function<void(KernelTables&)>& fill) {
    static std::once_flag once;
    std::call_once(once, [&] {
        static KernelTables t;
        t.stack_size = stack_size;
        t.normal_length = normal_length;
        for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
            t.timers[i] = {0, 255, {0, 0}, OS_TIMER_MSG_BASE + OS_FIRST_STATIC_TIMER + i};
        }
        for (os_sem_table_entry& s : t.sems) s = {1, 1};
        fill(t);
        t.view = {t.tasks, t.task_names, t.timers, t.timer_names, t.sems};

        kavo_simulation_ports_init();
        simulation_block_table_sort();
        simulation_access(ASIC_RESET, nullptr, 0);
        SimStartupRun();
        kavo_threads_init();
        os_kernel_tables_use(&t.view);
        host::Thread start;
        start.start("phone_start", [] { os_init(); });
        start.detach();
    });
}

// The benchmark thread wakes a phone task the way a device does: it sets the
// status bit of a software interrupt source and raises the IRQ; the handler
// sends the word kRequestWord to the task named in `request_target`.
constexpr int kRequestSource = 1028;  // group 2, bit 0x0800
constexpr int kRequestSlot = 20;
constexpr std::uint16_t kRequestBit = 0x0800;
constexpr SimWord kRequestWord = 1;
inline std::atomic<os_task_id> request_target{0};

inline void request_handler() {
    hw_irq_clear(kRequestSource);
    os_msg_send_no_wait(request_target.load(), kRequestWord);
}

// From the idle task, before its loop.
inline void RequestInterruptInstall() {
    hw_irq_handler_register(kRequestSlot, request_handler, kRequestSource);
    hw_irq_enable(kRequestSource);
}

inline void Request(os_task_id task) {
    request_target.store(task);
    asic_cell_set_bits(CTSIIIDR3, kRequestBit);
    kavo_interrupt_raise(IRQInterruptHandle, 1);
}

// A message ping-pong between two phone tasks: on each request the ping task
// sends `Rounds` words to the pong task, waiting for each to come back, and
// then posts `done`. PingEntry and PongEntry are the tasks' entries.
// `watch` sees every switch from the send to the receive that it ends.
template <os_task_id PingTask, os_task_id PongTask, int Rounds>
struct PingPong {
    static inline host::Semaphore done{0, 1};
    static inline HandOverWatch watch;
    static void PingEntry() {
        for (;;) {
            os_msg_receive();  // the request
            for (int i = 0; i < Rounds; ++i) {
                watch.Signalled();
                os_msg_send_no_wait(PongTask, static_cast<SimWord>(i + 2));
                os_msg_receive();
                watch.Taken();
            }
            done.post();
        }
    }
    static void PongEntry() {
        for (;;) {
            const SimWord word = os_msg_receive();
            watch.Taken();
            watch.Signalled();
            os_msg_send_no_wait(PingTask, word);
        }
    }
};

}  // namespace bench
