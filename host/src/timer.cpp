/*
 * Runs functions after a delay on one background thread that the first schedule starts. Entries
 * wait in a map sorted by due time, and a second map leads from the id to the entry for
 * cancelling; one mutex guards both, and they must change together.
 */
#include "host/timer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "host/thread.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

class TimerService {
public:
    TimerId schedule(std::uint32_t delay_ms, std::function<void()> fn) {
        std::unique_lock<std::mutex> lock(m_);
        if (!running_) {
            running_ = true;
            thread_.start("host_timer", [this] { run(); });
            thread_.detach();
        }
        // Counting starts at 1, so 0 is not given to the first timer.
        const TimerId id = ++last_id_;
        const Clock::time_point due = Clock::now() + std::chrono::milliseconds(delay_ms);
        // Entries with the same due time keep the order in which they were scheduled. Iterators of
        // a multimap stay valid while other entries come and go, so the index can hold them.
        auto it = queue_.emplace(due, Entry{id, std::move(fn)});
        index_.emplace(id, it);
        lock.unlock();
        // Wakes the thread in case the new entry is due before the one it is waiting for.
        cv_.notify_one();
        return id;
    }

    // True means the function will not run. False means the id is unknown or the entry was already
    // taken out to run; a function in progress is not waited for.
    bool cancel(TimerId id) {
        std::lock_guard<std::mutex> lock(m_);
        auto found = index_.find(id);
        if (found == index_.end()) return false;
        queue_.erase(found->second);
        index_.erase(found);
        return true;
    }

private:
    struct Entry {
        TimerId id;
        std::function<void()> fn;
    };
    using Queue = std::multimap<Clock::time_point, Entry>;

    void run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            if (queue_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = queue_.begin();
            if (Clock::now() < first->first) {
                // A copy: a cancel during the wait frees the entry.
                const Clock::time_point due = first->first;
                // Each wake-up goes back to the top, because the first entry may have been
                // cancelled or overtaken by an earlier one.
                cv_.wait_until(lock, due);
                continue;
            }
            std::function<void()> fn = std::move(first->second.fn);
            // The index goes first because the id is read from the entry that the next line frees.
            index_.erase(first->second.id);
            queue_.erase(first);
            lock.unlock();
            // Called without the lock, so it may schedule or cancel timers itself. Functions run
            // one after another: with timers due at 100 and 105 ms, a first one that takes 20 ms
            // delays the second to about 120.
            fn();
            lock.lock();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    Queue queue_;
    std::map<TimerId, Queue::iterator> index_;
    TimerId last_id_ = 0;
    bool running_ = false;
    Thread thread_;
};

// Never destroyed: the service thread runs until the process ends.
TimerService& service() {
    static TimerService* s = new TimerService;
    return *s;
}

}  // namespace

TimerId timer_schedule(std::uint32_t delay_ms, std::function<void()> fn) {
    return service().schedule(delay_ms, std::move(fn));
}

bool timer_cancel(TimerId id) { return service().cancel(id); }

}  // namespace host
