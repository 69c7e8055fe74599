// Semaphores, events and mutexes with timed waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace host {

// Wait without limit.
constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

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
    std::condition_variable cv_;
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
    std::condition_variable cv_;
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
    std::condition_variable cv_;
    std::uint32_t owner_ = 0;
    std::uint32_t depth_ = 0;
};

// A critical section: recursive, untimed.
using CriticalSection = std::recursive_mutex;

}  // namespace host
