// Shared internals of the runtime's object modules (tasks, semaphores,
// mailboxes, ports, timers). Not for callers outside SimLib.
#pragma once

#include <cstdint>
#include <mutex>

#include "SimTypes.h"
#include "host/sync.h"

// ---- Cooperative task control ----
//
// A Linux thread cannot be suspended or ended from outside. OSTaskSuspend and
// OSTaskTerminate therefore only record the request; it takes effect when the
// task's own thread next enters the runtime (any OS*, HW* or IntVector* call):
// a suspended task parks there until OSTaskResume, a terminated one unwinds
// its stack with SimTaskTerminateUnwind, which the task's thread routine
// catches. The check runs before the call takes any lock of the runtime, so a
// task never ends while holding one.

struct SimTaskRecord;
extern thread_local SimTaskRecord* t_simCurrentTask;

// Thrown on a terminated task's thread to end it; caught in the thread routine
// only. Not derived from std::exception so that ordinary handlers pass it on.
struct SimTaskTerminateUnwind {};

void SimTaskCheckpointSlow();
// Entry check of every public runtime call: parks a suspended task, ends a
// terminated one. Costs one thread-local test on threads that are no task.
inline void SimTaskCheckpoint() {
    if (t_simCurrentTask) SimTaskCheckpointSlow();
}
// True when the calling thread is a task that has been terminated: blocking
// waits end early so that the task can unwind.
bool SimTaskTerminating();

// Registers a blocking wait of the calling task on `point` for the lifetime
// of the object, so that OSTaskTerminate can wake it. No effect on threads
// that are no task.
class SimTaskWaitScope {
public:
    explicit SimTaskWaitScope(host::WaitPoint* point);
    ~SimTaskWaitScope();
    SimTaskWaitScope(const SimTaskWaitScope&) = delete;
    SimTaskWaitScope& operator=(const SimTaskWaitScope&) = delete;

private:
    SimTaskRecord* task_;
};

// Outcome of SimWaitFor.
enum class SimWaitResult { kReady, kTimeout, kTerminated };

// Waits on `point` (with `lock` held) until `ready()` is true, `ms` have
// passed (KAVO_FOREVER: no limit) or the calling task is terminated. The
// condition is re-checked under the lock after every wake-up; whoever makes
// it true does so under the lock and notifies `point` afterwards, so no
// signal is lost. The runtime's objects are never destroyed, so they are
// notified after their lock is released.
static_assert(KAVO_FOREVER == host::kWaitForever);

template <class Pred>
SimWaitResult SimWaitFor(std::unique_lock<std::mutex>& lock, host::WaitPoint& point, std::uint32_t ms,
                         Pred ready) {
    if (ready()) return SimWaitResult::kReady;
    const host::Deadline deadline = host::Deadline::after(ms);
    SimTaskWaitScope scope(&point);
    for (;;) {
        // The ticket comes before the termination check: a terminate given
        // after the check notifies the point and ends the wait below.
        const host::WaitPoint::Ticket ticket = point.ticket();
        if (SimTaskTerminating()) return SimWaitResult::kTerminated;
        lock.unlock();
        const bool in_time = point.wait(ticket, deadline);
        lock.lock();
        if (ready()) return SimWaitResult::kReady;
        if (!in_time) return SimWaitResult::kTimeout;
    }
}

// The task-table lock: serialises thread creation and the user-parameter
// calls.
std::mutex& SimTaskTableLock();

// ---- Cross-module internals (no checkpoint, no entry trace) ----

// The hand-over signal without the entry check and trace, used by the timers.
SimResult SimSemSignalInternal(SimHandle sem, std::uint8_t pendingFlag);
// Name of a semaphore or mailbox, or null for an unknown handle.
const char* SimSemName(SimHandle sem);
const char* SimMboxName(SimHandle mbox);
const char* SimHWName(SimHandle port);
// The user-parameter slot of an object, or null for an unknown handle. Read
// and written under SimTaskTableLock().
SimWord* SimSemUserParameter(SimHandle sem);
SimWord* SimMboxUserParameter(SimHandle mbox);
SimWord* SimHWUserParameter(SimHandle port);

// Mailbox write without the entry check and trace, used by OSMboxWrite and
// the timers.
SimResult SimMboxWriteInternal(SimHandle mbox, SimWord location, std::uint16_t length,
                               std::uint16_t priority, std::uint8_t code, std::uint16_t sender);

// Milliseconds since the library was loaded (OSQueryCurrentTime without trace).
std::uint32_t SimCurrentTimeMs();

// Enter-task marker: true when a semaphore that the calling thread creates now
// falls under it.
bool SimEnterMarkerAppliesToCaller();
// Generation of the marker when the calling thread owns it, else 0; a task
// registered or resumed by the owner inherits it.
std::uint64_t SimEnterMarkerOwnedGeneration();
// Generation the calling task inherited (0 when none or no task).
std::uint64_t SimTaskEnterMarkerGeneration();
