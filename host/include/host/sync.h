// Semaphores, events and mutexes with timed waits, and the wait point they
// sleep on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace host {

// Wait without limit.
constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

// The end of a wait: a point on the steady clock, or none.
struct Deadline {
    bool forever = true;
    std::chrono::steady_clock::time_point at{};

    // `ms` from now; kWaitForever gives no end.
    static Deadline after(std::uint32_t ms) {
        if (ms == kWaitForever) return {};
        return {false, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)};
    }
    bool passed() const { return !forever && std::chrono::steady_clock::now() >= at; }
};

// Where threads sleep until another thread announces a change: the partner
// of a condition guarded by a mutex of the caller's (a condition variable
// without a lock of its own). A waiter takes a ticket while it holds the
// lock that guards its condition, releases the lock and waits with the
// ticket; a notify given after the ticket was taken ends the wait. A waiter
// spins briefly before it sleeps, so that a hand-over between two running
// threads needs no system call, and a notify makes one only when somebody
// sleeps; on a point whose last waits each slept long the waiters sleep at
// once but for a probe now and then, so that a wait for a rare event costs
// almost no spin.
//
// notify_all may run after the guarding lock is released only while the
// object stays alive; an object that a woken waiter may destroy is notified
// under the lock.
class WaitPoint {
public:
    using Ticket = std::uint32_t;

    Ticket ticket() const { return seq_.load(std::memory_order_acquire); }
    // Returns after a notify that followed `ticket`, at the deadline, or
    // spuriously; false only when the deadline has passed without a notify.
    bool wait(Ticket ticket, const Deadline& deadline);
    // Ends every wait on a ticket taken before; true when a sleeping thread
    // may have been woken.
    bool notify_all();
    // Threads asleep on the point now (they have spun without a notify).
    std::uint32_t sleepers() const { return sleepers_.load(std::memory_order_acquire); }

private:
    bool spin_ended();

    std::atomic<std::uint32_t> seq_{0};
    std::atomic<std::uint32_t> sleepers_{0};
    // Waits in a row that slept long (a hint shared by the point's waiters).
    std::atomic<std::uint32_t> long_waits_{0};
};

// Counting semaphore with a maximum count; a binary semaphore has max 1.
class Semaphore {
public:
    Semaphore(std::uint32_t initial, std::uint32_t max);
    // Takes one count, waiting up to `ms`; false on time-out.
    bool wait(std::uint32_t ms = kWaitForever);
    bool try_wait();
    // Gives one count back; false (and no change) when already at max.
    bool post();
    std::uint32_t count() const;

private:
    mutable std::mutex m_;
    WaitPoint point_;
    std::uint32_t count_;
    std::uint32_t max_;
};

// Auto-reset or manual-reset event.
class Event {
public:
    explicit Event(bool manual_reset, bool initially_set = false);
    void set();
    void reset();
    // Wakes every thread waiting now and leaves the event reset.
    void pulse();
    // Waits until the event is set, up to `ms`; false on time-out. An
    // auto-reset event is reset by the waiter that takes it.
    bool wait(std::uint32_t ms = kWaitForever);
    bool is_set() const;

private:
    mutable std::mutex m_;
    WaitPoint point_;
    bool manual_;
    bool set_;
    std::uint64_t generation_ = 0;  // counts pulses
};

// Recursive mutex owned by the thread that holds it, with a timed lock.
class OwnedMutex {
public:
    OwnedMutex() = default;
    bool lock(std::uint32_t ms = kWaitForever);
    // False when the calling thread does not hold the mutex.
    bool unlock();
    bool held_by_caller() const;

private:
    mutable std::mutex m_;
    WaitPoint point_;
    std::uint32_t owner_ = 0;
    std::uint32_t depth_ = 0;
};

// A critical section: recursive, untimed.
using CriticalSection = std::recursive_mutex;

}  // namespace host
