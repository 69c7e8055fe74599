#include "host/sync.h"

#include <chrono>

#include "host/thread.h"

namespace host {

namespace {

// Waits on `cv` until `pred` holds or `ms` have passed; kWaitForever waits
// without limit.
template <typename Pred>
bool wait_for(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint32_t ms,
              Pred pred) {
    if (ms == kWaitForever) {
        cv.wait(lock, pred);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
}

}  // namespace

Semaphore::Semaphore(std::uint32_t initial, std::uint32_t max)
    : count_(initial > max ? max : initial), max_(max) {}

bool Semaphore::wait(std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_);
    if (!wait_for(cv_, lock, ms, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
}

bool Semaphore::try_wait() {
    std::lock_guard<std::mutex> lock(m_);
    if (count_ == 0) return false;
    --count_;
    return true;
}

// Notifications are given under the lock: a woken waiter may destroy the
// object as soon as it can take the lock.
bool Semaphore::post() {
    std::lock_guard<std::mutex> lock(m_);
    if (count_ >= max_) return false;
    ++count_;
    cv_.notify_one();
    return true;
}

std::uint32_t Semaphore::count() const {
    std::lock_guard<std::mutex> lock(m_);
    return count_;
}

Event::Event(bool manual_reset, bool initially_set) : manual_(manual_reset), set_(initially_set) {}

void Event::set() {
    std::lock_guard<std::mutex> lock(m_);
    set_ = true;
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void Event::reset() {
    std::lock_guard<std::mutex> lock(m_);
    set_ = false;
}

void Event::pulse() {
    std::lock_guard<std::mutex> lock(m_);
    ++generation_;
    set_ = false;
    cv_.notify_all();
}

bool Event::wait(std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_);
    const std::uint64_t start = generation_;
    // A pulse wakes everybody who waited when it came: the generation moves
    // on even though the event stays reset.
    if (!wait_for(cv_, lock, ms, [&] { return set_ || generation_ != start; })) return false;
    if (!manual_) set_ = false;
    return true;
}

bool Event::is_set() const {
    std::lock_guard<std::mutex> lock(m_);
    return set_;
}

bool OwnedMutex::lock(std::uint32_t ms) {
    const std::uint32_t me = current_thread_id();
    std::unique_lock<std::mutex> lock(m_);
    if (owner_ == me) {
        ++depth_;
        return true;
    }
    if (!wait_for(cv_, lock, ms, [this] { return owner_ == 0; })) return false;
    owner_ = me;
    depth_ = 1;
    return true;
}

bool OwnedMutex::unlock() {
    std::lock_guard<std::mutex> lock(m_);
    if (owner_ != current_thread_id()) return false;
    if (--depth_ > 0) return true;
    owner_ = 0;
    cv_.notify_one();
    return true;
}

bool OwnedMutex::held_by_caller() const {
    std::lock_guard<std::mutex> lock(m_);
    return owner_ == current_thread_id();
}

}  // namespace host
