// What the infrared scenarios and the benchmark share: a phone task (the
// driver) that runs work handed to it from host threads, and the task table
// with the stack's real tasks. The scenario itself runs on a host thread of
// its own, so that its waits never keep a phone task from the processor.
#pragma once

#include <functional>
#include <memory>

#include "kernel_harness.h"

namespace irda_scenario {

constexpr os_task_id kDriver = 2;
constexpr os_timer_id kTick = 2;

// Called before work is handed to the driver task: a peer that holds the
// phone's clock lets it go there, or the driver's tick would never come.
void before_work_set(std::function<void()> hook);

// Runs `w` in the driver task and waits (bounded) until it has run; false
// (and a failed check) when it did not run in time. Callers on several host
// threads take turns.
bool on_phone(std::function<void()> w);
// Starts `w` in the driver task, once a tick until it returns true, and
// returns at once; phone_work_done() tells when it has.
void on_phone_repeated(std::function<bool()> w);
bool phone_work_done();

// A value read in the driver task (the value's default when it did not
// run in time).
template <class T>
T phone_read(std::function<T()> read) {
    auto value = std::make_shared<T>();
    on_phone([value, read] { *value = read(); });
    return *value;
}

// The stack's timers and tasks (IRDA_TASK, IRDA_MGR_TASK), a sink for
// IRDA_ZN_TASK's messages, the driver task and its timer. With `body`, the
// driver starts it on a host thread of its own and ends the scenario
// (kt::finish) when it returns.
void tables(kt::Tables& t, void (*body)());

// Opens the stack from the driver task and waits (bounded) until the
// manager is idle.
bool open_stack();

}  // namespace irda_scenario
