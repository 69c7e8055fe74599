// Runs a phone scenario: a small task table of the test's own, the kernel
// started on it in a child process, and the scenario's tasks doing the
// checks. The child ends when a task calls kt::finish() (or at a time-out)
// and reports through its exit code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "os.h"
#include "os_mem.h"

namespace kt {

struct Tables {
    os_task_table_entry tasks[OS_STATIC_TASK_AMOUNT]{};
    const char* task_names[OS_STATIC_TASK_AMOUNT]{};
    os_timer_table_entry timers[OS_STATIC_TIMER_AMOUNT]{};
    const char* timer_names[OS_STATIC_TIMER_AMOUNT]{};
    os_sem_table_entry sems[OS_SEM_AMOUNT]{};
    os_kernel_tables view{};

    // Every timer without owner, semaphores binary and free but 2 and 3, the
    // idle task resuming `resume` in order before its loop.
    Tables();
    void task(os_task_id id, const char* name, void (*entry)(), std::uint8_t priority, std::uint8_t normal = 8,
              std::uint8_t fast = 4, std::uint8_t start_msg = 0);
    void timer(os_timer_id id, const char* name, os_task_id owner, std::uint8_t flags = OS_TIMER_FLAG_MESSAGE);
    // The phone's own rows of a static task and of its timers first..last,
    // as the built-in tables have them.
    void phone_rows(os_task_id task, os_timer_id first, os_timer_id last) {
        const unsigned i = task - OS_FIRST_STATIC_TASK;
        tasks[i] = os_builtin_tables.tasks[i];
        task_names[i] = os_builtin_tables.task_names[i];
        for (os_timer_id id = first; id <= last; ++id) {
            const unsigned k = id - OS_FIRST_STATIC_TIMER;
            timers[k] = os_builtin_tables.timers[k];
            timer_names[k] = os_builtin_tables.timer_names[k];
        }
    }
    const os_kernel_tables* get();
};

// The ids the test idle task resumes, in order, before its loop.
void resume_order(std::initializer_list<os_task_id> ids);

// Ends the scenario (from a phone task or a handler).
void finish();

// Called in the child process when its scenario runs out of time, before
// it exits: what the scenario was waiting for and the phone's state, on
// stderr. It runs on the process's main thread beside the phone's
// threads, which go on meanwhile: it reads state and sends the phone
// nothing (what wants a phone task's context asserts there). Set before
// the run (the child inherits it) or from the scenario; null clears it.
void on_timeout(void (*report)());

// Starts the kernel on `tables` in this process and returns; the phone runs
// on its own threads from then on. Once per process.
void boot(Tables& tables);

// Runs the scenario in a child process; returns its exit code: 0 when every
// check passed, 1 when one failed, 2 at the time-out, reset_exit_code(r)
// after a reset (reset_exit.h), 128 + signal after a crash.
int run_phone(Tables& tables, std::uint32_t timeout_ms = 90000);

// Microseconds on the steady clock.
std::int64_t now_us();

// The phone's clock (the counter that kernel timers run on, see
// os_hw_time_ms_get) stands still while a ClockHold lives, so that timers
// started under it all count from the same instant however long a busy
// machine takes between the starts. Afterwards the clock goes on from where
// it stood. Expiries come due at the earliest once released.
class ClockHold {
public:
    ClockHold();
    ~ClockHold();
    ClockHold(const ClockHold&) = delete;
    ClockHold& operator=(const ClockHold&) = delete;
};

// Phone memory blocks in use (pool and heap).
inline std::uint32_t live_blocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// Waits (bounded, polling) until `done` returns true; false at the limit.
// The default bound is two minutes: the phone's work is a chain of hand-overs
// between the simulation's threads, each of which waits for the host's
// scheduler when the host has more work than cores (a SIM card's start and
// record writes, two seconds alone, took over a minute with twice the cores'
// load beside the suite).
template <class Pred>
bool wait_until(Pred done, std::uint32_t limit_ms = 120000);

// On a phone task: lets phone time pass in steps of two ticks of the task's
// own `timer` (the other tasks run meanwhile) until `done` holds; false when
// a minute of host time has gone by first.
template <class Pred>
bool idle_until(os_timer_id timer, Pred done);

}  // namespace kt

#include "kernel_harness_impl.h"
