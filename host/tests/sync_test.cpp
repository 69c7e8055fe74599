/*
 * Runs the host semaphore, wait point, event, owned mutex and thread against real threads and the
 * real clock. Where a second thread takes part, it leaves its result in an atomic that the test
 * thread checks after the join, so the expectations stay on the test thread. Waits that are
 * expected to fail use short limits of 0 to 30 ms, and elapsed time is checked only from below,
 * because a busy machine may wake a thread late.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "host/clock.h"
#include "host/sync.h"
#include "host/thread.h"

namespace {

constexpr std::uint32_t kLong = 60000;  // bound for waits that must succeed

TEST(HostSemaphore, CountsUpToItsMaximum) {
    host::Semaphore sem(0, 1);
    EXPECT_FALSE(sem.try_wait());
    EXPECT_TRUE(sem.post());
    EXPECT_FALSE(sem.post()) << "a binary semaphore holds one count";
    // The refused post leaves the count at 1, so the first of these waits passes and the second
    // finds 0.
    EXPECT_TRUE(sem.wait(0));
    EXPECT_FALSE(sem.wait(0));
}

TEST(HostSemaphore, TimedWaitRunsOutWithoutASignal) {
    host::Semaphore sem(0, 1);
    const auto before = host::monotonic_ms();
    EXPECT_FALSE(sem.wait(30));
    EXPECT_GE(host::monotonic_ms() - before, 30u);
}

TEST(HostSemaphore, WakesAWaiterOnAnotherThread) {
    host::Semaphore ready(0, 1), go(0, 1);
    std::atomic<bool> passed{false};
    host::Thread t;
    ASSERT_TRUE(t.start("sem_waiter", [&] {
        ready.post();
        passed = go.wait(kLong);
    }));
    ASSERT_TRUE(ready.wait(kLong));
    // If this comes before the thread reaches go.wait(), the count stays at 1 and the wait passes
    // at once, so both orders give the same result.
    go.post();
    t.join();
    EXPECT_TRUE(passed);
}

TEST(HostWaitPoint, ANotifyAfterTheTicketEndsTheWaitAtOnce) {
    host::WaitPoint point;
    const auto ticket = point.ticket();
    EXPECT_FALSE(point.notify_all()) << "nobody sleeps: no wake-up call";
    // This deadline never comes, so it is the moved ticket that has to end the wait; if the
    // earlier notify were missed, the test would hang here.
    EXPECT_TRUE(point.wait(ticket, host::Deadline::after(host::kWaitForever)));
    EXPECT_NE(point.ticket(), ticket);
}

TEST(HostWaitPoint, AWaitWithoutANotifyEndsAtItsDeadline) {
    host::WaitPoint point;
    const auto before = host::monotonic_ms();
    EXPECT_FALSE(point.wait(point.ticket(), host::Deadline::after(30)));
    EXPECT_GE(host::monotonic_ms() - before, 30u);
    EXPECT_FALSE(point.wait(point.ticket(), host::Deadline::after(0)));
}

// A sleeper may leave its sleep spuriously (a signal ends the futex wait)
// and spin once more before it sleeps again: a notify in that gap finds no
// sleeper. So the wake-up call is looked for over a few rounds; every round
// must wake its waiter.
TEST(HostWaitPoint, ASleepingWaiterIsWoken) {
    bool reported = false;
    for (int round = 0; round < 20 && !reported; ++round) {
        host::WaitPoint point;
        std::atomic<bool> woke{false};
        // Taken before the thread starts, so a notify at any later moment makes the sleeper's loop
        // condition false.
        const auto ticket = point.ticket();
        host::Thread t;
        ASSERT_TRUE(t.start("wp_sleeper", [&] {
            // A wait may also end spuriously: only a notify moves the ticket on.
            while (point.ticket() == ticket) point.wait(ticket, host::Deadline::after(host::kWaitForever));
            woke = true;
        }));
        const auto deadline = host::monotonic_ms() + kLong;
        while (point.sleepers() == 0 && host::monotonic_ms() < deadline) host::yield();
        ASSERT_EQ(point.sleepers(), 1u) << "the waiter never went to sleep";
        reported = point.notify_all();
        t.join();
        EXPECT_TRUE(woke);
        EXPECT_EQ(point.sleepers(), 0u);
    }
    EXPECT_TRUE(reported) << "a sleeper needs the wake-up call";
}

TEST(HostEvent, AutoResetEventLetsOneWaitPass) {
    host::Event ev(false);
    ev.set();
    EXPECT_TRUE(ev.wait(0));
    EXPECT_FALSE(ev.wait(0));
}

TEST(HostEvent, ManualResetEventStaysSetUntilReset) {
    host::Event ev(true);
    ev.set();
    EXPECT_TRUE(ev.wait(0));
    EXPECT_TRUE(ev.wait(0));
    ev.reset();
    EXPECT_FALSE(ev.wait(0));
}

TEST(HostEvent, PulseWakesAWaiterAndLeavesTheEventReset) {
    host::Event ev(true);
    host::Semaphore waiting(0, 1);
    std::atomic<bool> woke{false};
    host::Thread t;
    ASSERT_TRUE(t.start("ev_waiter", [&] {
        waiting.post();
        woke = ev.wait(kLong);
    }));
    ASSERT_TRUE(waiting.wait(kLong));
    // The waiter may not be inside wait() yet; pulse until it has left.
    const auto deadline = host::monotonic_ms() + kLong;
    // A pulse leaves nothing behind for a later wait, so one sent too early is lost and has to be
    // repeated. If none arrives, the waiter's own limit still lets the join return.
    while (!woke && host::monotonic_ms() < deadline) {
        ev.pulse();
        host::yield();
    }
    t.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(ev.is_set());
}

TEST(HostOwnedMutex, IsRecursiveAndOwnedByOneThread) {
    host::OwnedMutex m;
    ASSERT_TRUE(m.lock());
    ASSERT_TRUE(m.lock(0));
    // -1 means the thread never stored an answer, which keeps that case apart from a refusal (0)
    // and a success (1).
    std::atomic<int> other_lock{-1}, other_unlock{-1};
    host::Thread t;
    ASSERT_TRUE(t.start("mutex_other", [&] {
        other_unlock = m.unlock() ? 1 : 0;
        other_lock = m.lock(20) ? 1 : 0;
    }));
    t.join();
    EXPECT_EQ(other_unlock, 0) << "only the owner can release";
    EXPECT_EQ(other_lock, 0) << "held: the timed lock runs out";
    // Two locks need two unlocks: the depth goes from 2 to 1, still held, then to 0, after which a
    // further unlock is refused.
    EXPECT_TRUE(m.unlock());
    EXPECT_TRUE(m.held_by_caller());
    EXPECT_TRUE(m.unlock());
    EXPECT_FALSE(m.held_by_caller());
    EXPECT_FALSE(m.unlock());
}

TEST(HostThread, ReportsItsOwnKernelId) {
    std::atomic<std::uint32_t> inside{0};
    host::Thread t;
    ASSERT_TRUE(t.start("id_probe", [&] { inside = host::current_thread_id(); }));
    const std::uint32_t id = t.id();
    t.join();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(id, inside.load());
    EXPECT_NE(id, host::current_thread_id());
}

TEST(HostThread, LoweringAPriorityIsAllowed) {
    std::atomic<bool> ok{false};
    host::Thread t;
    ASSERT_TRUE(t.start("prio_probe", [&] { ok = host::thread_set_priority(host::current_thread_id(), -1); }));
    t.join();
    EXPECT_TRUE(ok);
}

}  // namespace
