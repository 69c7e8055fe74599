#include "host/sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "host/thread.h"

namespace host {

namespace {

// Spinning before sleeping: the processor is paused for a few microseconds,
// then yielded, up to a bound. A phone task switch passes control through
// three host threads (the two tasks and the scheduler task), each waiting
// some microseconds for its turn; waits that end within the bound need no
// system call to sleep or wake, and a waiter that does sleep has spent at
// most the bound.
constexpr std::chrono::microseconds kSpinPause{5};
constexpr std::chrono::microseconds kSpinBound{20};
// A spin pays only where the notifier is running when the wait begins. A
// wait that ends in a sleep longer than kShortWait (or at its deadline)
// counts as long; after kLongWaitsToStopSpinning long waits in a row the
// waiters of the point sleep without spinning, but for one wait in
// kProbeEvery, which spins to try again; a wait that ends in its spin, or
// within kShortWait, makes the point spin again. So a hand-over between
// running threads keeps its spin, also on a loaded machine where many of
// its waits sleep long but the others still end in the spin, and a point
// that is woken now and then (a timer, a message from a device) spins only
// on its probes.
constexpr std::chrono::microseconds kShortWait{2 * kSpinBound};
constexpr std::uint32_t kLongWaitsToStopSpinning = 2;
constexpr std::uint32_t kProbeEvery = 8;

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Sleeps while *word == expected, up to the absolute monotonic time `at`
// (null: no limit). Returns early on a wake, a signal or a changed word.
void futex_wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, const timespec* at) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, expected, at,
              nullptr, FUTEX_BITSET_MATCH_ANY);
}

void futex_wake_all(std::atomic<std::uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
              nullptr, 0);
}

timespec to_timespec(std::chrono::steady_clock::time_point t) {
    // The steady clock is CLOCK_MONOTONIC, the clock of the futex deadline.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    timespec ts{};
    if (ns > 0) {
        ts.tv_sec = static_cast<time_t>(ns / 1000000000);
        ts.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    return ts;
}

// Waits on `point` until `pred` holds (checked with `lock` held) or the
// deadline passes; false on time-out.
template <typename Pred>
bool wait_until(WaitPoint& point, std::unique_lock<std::mutex>& lock, const Deadline& deadline, Pred pred) {
    for (;;) {
        if (pred()) return true;
        const WaitPoint::Ticket ticket = point.ticket();
        lock.unlock();
        const bool in_time = point.wait(ticket, deadline);
        lock.lock();
        if (!in_time) return pred();
    }
}

}  // namespace

bool WaitPoint::wait(Ticket ticket, const Deadline& deadline) {
    if (deadline.passed()) return seq_.load(std::memory_order_acquire) != ticket;
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t long_waits = long_waits_.load(std::memory_order_relaxed);
    if (long_waits < kLongWaitsToStopSpinning || long_waits % kProbeEvery == 0) {
        for (int i = 0;; ++i) {
            if (seq_.load(std::memory_order_acquire) != ticket) return spin_ended();
            cpu_relax();
            if ((i & 15) == 15 && std::chrono::steady_clock::now() - start >= kSpinPause) break;
        }
        while (std::chrono::steady_clock::now() - start < kSpinBound) {
            if (seq_.load(std::memory_order_acquire) != ticket) return spin_ended();
            yield();
        }
    }
    // Counted as a sleeper before the last look at the sequence, so that a
    // notify either is seen here or sees the sleeper (both sequentially
    // consistent).
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    if (seq_.load(std::memory_order_seq_cst) == ticket) {
        if (deadline.forever) {
            futex_wait(seq_, ticket, nullptr);
        } else {
            const timespec at = to_timespec(deadline.at);
            futex_wait(seq_, ticket, &at);
        }
    }
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
    const bool notified = seq_.load(std::memory_order_acquire) != ticket;
    if (notified && std::chrono::steady_clock::now() - start < kShortWait) {
        long_waits_.store(0, std::memory_order_relaxed);
    } else {
        long_waits_.fetch_add(1, std::memory_order_relaxed);
    }
    return notified || !deadline.passed();
}

bool WaitPoint::spin_ended() {
    if (long_waits_.load(std::memory_order_relaxed) != 0) long_waits_.store(0, std::memory_order_relaxed);
    return true;
}

bool WaitPoint::notify_all() {
    seq_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return false;
    futex_wake_all(seq_);
    return true;
}

Semaphore::Semaphore(std::uint32_t initial, std::uint32_t max)
    : count_(initial > max ? max : initial), max_(max) {}

bool Semaphore::wait(std::uint32_t ms) {
    const Deadline deadline = Deadline::after(ms);
    std::unique_lock<std::mutex> lock(m_);
    if (!wait_until(point_, lock, deadline, [this] { return count_ > 0; })) return false;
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
    point_.notify_all();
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
    point_.notify_all();
}

void Event::reset() {
    std::lock_guard<std::mutex> lock(m_);
    set_ = false;
}

void Event::pulse() {
    std::lock_guard<std::mutex> lock(m_);
    ++generation_;
    set_ = false;
    point_.notify_all();
}

bool Event::wait(std::uint32_t ms) {
    const Deadline deadline = Deadline::after(ms);
    std::unique_lock<std::mutex> lock(m_);
    const std::uint64_t start = generation_;
    // A pulse wakes everybody who waited when it came: the generation moves
    // on even though the event stays reset.
    if (!wait_until(point_, lock, deadline, [&] { return set_ || generation_ != start; })) return false;
    if (!manual_) set_ = false;
    return true;
}

bool Event::is_set() const {
    std::lock_guard<std::mutex> lock(m_);
    return set_;
}

bool OwnedMutex::lock(std::uint32_t ms) {
    const std::uint32_t me = current_thread_id();
    const Deadline deadline = Deadline::after(ms);
    std::unique_lock<std::mutex> lock(m_);
    if (owner_ == me) {
        ++depth_;
        return true;
    }
    if (!wait_until(point_, lock, deadline, [this] { return owner_ == 0; })) return false;
    owner_ = me;
    depth_ = 1;
    return true;
}

bool OwnedMutex::unlock() {
    std::lock_guard<std::mutex> lock(m_);
    if (owner_ != current_thread_id()) return false;
    if (--depth_ > 0) return true;
    owner_ = 0;
    point_.notify_all();
    return true;
}

bool OwnedMutex::held_by_caller() const {
    std::lock_guard<std::mutex> lock(m_);
    return owner_ == current_thread_id();
}

}  // namespace host
