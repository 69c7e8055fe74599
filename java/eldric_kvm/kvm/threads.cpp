// Green threads: the ready queues by priority (round robin within one),
// sleeps and timed waits against the port's clock, suspension by natives,
// and the monitors with their entry queues and wait sets. A monitor that
// its owner gives up goes straight to the first thread of its entry queue.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vm_state.h"

namespace kvm {

namespace {

// Waiters of a monitor, the first or all of them, go to its entry queue:
// they want the monitor back before they go on.
void MoveWaitersToEntry(Monitor& m, bool all) {
    // Waiters leave from the front, so the one that has waited longest is the first to ask for the
    // monitor.
    while (!m.waiters.empty()) {
        Thread* w = m.waiters.front();
        m.waiters.pop_front();
        // The new state and the cleared wake_time both take the thread out of earliest_wake and
        // wake_sleepers, so a notified wait can no longer run out. Its monitor and monitor_count
        // stay as monitor_wait left them, for Grant to restore.
        w->state = ThreadState::kBlocked;
        w->wake_time = 0;
        m.entry.push_back(w);
        if (!all) break;
    }
}

}  // namespace

std::int64_t VmState::now_ms() {
    if (options.hooks.time_ms) return options.hooks.time_ms(options.hooks.context);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void VmState::make_ready(Thread* t) {
    t->state = ThreadState::kReady;
    t->wake_time = 0;
    ready[t->priority].push_back(t);
}

// Goes from the highest priority down, so a thread is picked only when the queues above its own
// are empty. Null means that no thread is ready.
Thread* VmState::pick_next() {
    for (int p = kMaxPriority; p >= kMinPriority; --p) {
        if (ready[p].empty()) continue;
        Thread* t = ready[p].front();
        ready[p].pop_front();
        return t;
    }
    return nullptr;
}

bool VmState::any_runnable() const {
    if (current) return true;
    for (const std::deque<Thread*>& q : ready)
        if (!q.empty()) return true;
    return false;
}

// Zero stands for "no deadline" in wake_time and in the result alike. A wait without a timeout
// keeps wake_time 0 and is therefore not counted here.
std::int64_t VmState::earliest_wake() const {
    std::int64_t wake = 0;
    for (const std::unique_ptr<Thread>& t : threads)
        if (t->wake_time && (t->state == ThreadState::kSleeping || t->state == ThreadState::kWaiting) &&
            (!wake || t->wake_time < wake))
            wake = t->wake_time;
    return wake;
}

void VmState::wake_sleepers() {
    const std::int64_t wake = earliest_wake();
    if (!wake) return;
    const std::int64_t now = now_ms();
    if (wake > now) return;
    // Those due, earliest first (threads of the same time in start order).
    std::vector<Thread*> due;
    for (const std::unique_ptr<Thread>& t : threads)
        if (t->wake_time && t->wake_time <= now &&
            (t->state == ThreadState::kSleeping || t->state == ThreadState::kWaiting))
            due.push_back(t.get());
    std::stable_sort(due.begin(), due.end(), [](const Thread* a, const Thread* b) { return a->wake_time < b->wake_time; });
    for (Thread* t : due) {
        if (t->state == ThreadState::kSleeping) {
            make_ready(t);
            continue;
        }
        // A timed wait ran out: the thread wants its monitor back.
        t->wake_time = 0;
        const auto it = monitors.find(t->monitor);
        if (it == monitors.end()) continue;
        Monitor& m = it->second;
        // The thread must leave the wait set, or a later notify would put it into the entry queue
        // a second time.
        if (const auto at = std::find(m.waiters.begin(), m.waiters.end(), t); at != m.waiters.end()) m.waiters.erase(at);
        t->state = ThreadState::kBlocked;
        m.entry.push_back(t);
        // Without an owner there is no monitor_exit to come that would hand the monitor on, so it
        // is granted at once. With an owner the thread stays in the entry queue until its turn.
        if (!m.owner) Grant(it->first, m);
    }
}

// The deadline is absolute: a sleep of 50 begun at 1000 sets wake_time to 1050, and wake_sleepers
// takes the thread once the clock has reached 1050.
void VmState::sleep_current(std::int64_t ms) {
    Thread* t = current;
    t->switch_pending = true;
    if (ms <= 0) return;  // a yield
    t->state = ThreadState::kSleeping;
    t->wake_time = now_ms() + ms;
    // A wake_time of 0 would read as no deadline, and the sleep would not end.
    if (t->wake_time <= 0) t->wake_time = 1;
}

void VmState::yield_current() { current->switch_pending = true; }

// A thread already suspended becomes ready again; one whose suspension is still pending just has
// it cancelled. False means there was nothing to resume.
bool VmState::resume(Thread* t) {
    if (t->state == ThreadState::kSuspended) {
        make_ready(t);
        return true;
    }
    if (t->suspend_pending) {
        t->suspend_pending = false;
        return true;
    }
    return false;
}

// The caller must see to it that the monitor has no owner and the entry queue is not empty. The
// saved count comes back with the monitor: a thread that had entered three times before its wait
// owns it with count 3 again, while one blocked in monitor_enter gets 1.
void VmState::Grant(Ref object, Monitor& m) {
    Thread* t = m.entry.front();
    m.entry.pop_front();
    m.owner = t;
    m.count = t->monitor_count;
    t->monitor = 0;
    t->monitor_count = 0;
    if (tracing(kTraceMonitors)) log("monitor " + std::to_string(object) + " to thread " + std::to_string(t->id));
    make_ready(t);
}

// False means that t is blocked in the entry queue. Grant later makes it the owner with count 1,
// so the entry is complete by the time t runs again.
bool VmState::monitor_enter(Thread* t, Ref object) {
    Monitor& m = monitors[object];
    if (!m.owner) {
        m.owner = t;
        m.count = 1;
        return true;
    }
    if (m.owner == t) {
        ++m.count;
        return true;
    }
    if (tracing(kTraceMonitors)) log("thread " + std::to_string(t->id) + " blocks on monitor " + std::to_string(object));
    t->state = ThreadState::kBlocked;
    t->monitor = object;
    t->monitor_count = 1;
    m.entry.push_back(t);
    return false;
}

bool VmState::monitor_exit(Thread* t, Ref object) {
    const auto it = monitors.find(object);
    if (it == monitors.end() || it->second.owner != t) return false;
    Monitor& m = it->second;
    if (--m.count > 0) return true;
    // The record is erased only when nobody owns, enters or waits for the monitor; with waiters
    // left, erasing it would lose them.
    m.owner = nullptr;
    if (!m.entry.empty()) Grant(object, m);
    else if (m.waiters.empty()) monitors.erase(it);
    return true;
}

// Returns null, or the name of the exception class that describes the misuse. The monitor is given
// up whole, however often it was entered, and the count is kept in the thread for Grant.
const char* VmState::monitor_wait(Thread* t, Ref object, std::int64_t timeout) {
    if (timeout < 0) return "java/lang/IllegalArgumentException";
    const auto it = monitors.find(object);
    if (it == monitors.end() || it->second.owner != t) return "java/lang/IllegalMonitorStateException";
    Monitor& m = it->second;
    t->monitor = object;
    t->monitor_count = m.count;
    m.owner = nullptr;
    m.count = 0;
    m.waiters.push_back(t);
    t->state = ThreadState::kWaiting;
    t->wake_time = 0;
    if (timeout > 0) {
        t->wake_time = now_ms() + timeout;
        if (t->wake_time <= 0) t->wake_time = 1;
    }
    t->switch_pending = true;
    if (!m.entry.empty()) Grant(object, m);
    return nullptr;
}

// The caller keeps the monitor: the threads moved here only line up, and the first of them gets it
// when the owner exits or waits.
const char* VmState::monitor_notify(Thread* t, Ref object, bool all) {
    const auto it = monitors.find(object);
    if (it == monitors.end() || it->second.owner != t) return "java/lang/IllegalMonitorStateException";
    MoveWaitersToEntry(it->second, all);
    return nullptr;
}

void VmState::set_priority(Thread* t, int priority) {
    priority = std::clamp(priority, kMinPriority, kMaxPriority);
    if (t->priority == priority) return;
    // A thread in a ready queue has to move to the queue of its new priority, at the back, while
    // t->priority still names the old queue.
    if (t->state == ThreadState::kReady && t != current) {
        std::deque<Thread*>& q = ready[t->priority];
        const auto at = std::find(q.begin(), q.end(), t);
        if (at != q.end()) {
            q.erase(at);
            ready[priority].push_back(t);
        }
    }
    t->priority = priority;
}

void VmState::thread_ended(Thread* t) {
    if (tracing(kTraceThreading)) log("thread " + std::to_string(t->id) + " ends");
    t->state = ThreadState::kDead;
    // Threads joining it wait on its Thread object.
    if (const auto it = monitors.find(t->object); it != monitors.end()) {
        Monitor& m = it->second;
        MoveWaitersToEntry(m, true);
        if (!m.owner && !m.entry.empty()) Grant(it->first, m);
    }
    // Ended: the number stays set, so that a second start is refused.
    if (t->object) store32(t->object, field_offset(thread_vm_thread->slot), 0xFFFFFFFF);
    // Erasing the entry below destroys the Thread, so current may not go on pointing to it, and a
    // caller must not use t after this call.
    if (current == t) current = nullptr;
    for (std::size_t i = 0; i < threads.size(); ++i) {
        if (threads[i].get() != t) continue;
        threads.erase(threads.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
}

Thread* VmState::thread_of(Ref object) const {
    if (!object || !thread_vm_thread) return nullptr;
    const std::uint32_t id = load32(object, field_offset(thread_vm_thread->slot));
    if (!id) return nullptr;
    for (const std::unique_ptr<Thread>& t : threads)
        if (t->id == id) return t.get();
    return nullptr;
}

}  // namespace kvm
