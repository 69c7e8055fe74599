#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "host/clock.h"
#include "host/sync.h"
#include "host/timer.h"

namespace {

constexpr std::uint32_t kTimerWait = 60000;  // bound for waits that must succeed

TEST(HostTimer, FiresOnceAndNeverBeforeItsTime) {
    host::Semaphore fired(0, 10);
    const auto start = host::monotonic_ms();
    std::atomic<std::uint64_t> at{0};
    host::timer_schedule(40, [&] {
        at = host::monotonic_ms();
        fired.post();
    });
    ASSERT_TRUE(fired.wait(kTimerWait));
    EXPECT_GE(at - start, 40u);
    EXPECT_FALSE(fired.wait(60)) << "a one-shot timer fires once";
}

TEST(HostTimer, FiresInOrderOfDueTime) {
    // Each timer's due time lies between the clock before and after its
    // schedule call; of two timers whose spans do not overlap, the earlier
    // must fire first (on a quiet machine: all three, in the order 10, 20, 30).
    struct Scheduled {
        std::uint32_t delay;
        std::uint64_t due_from, due_to;
    };
    std::mutex m;
    std::vector<std::uint32_t> order;
    host::Semaphore done(0, 3);
    std::vector<Scheduled> scheduled;
    for (std::uint32_t delay : {30u, 10u, 20u}) {
        const std::uint64_t before = host::monotonic_ms();
        host::timer_schedule(delay, [&, delay] {
            {
                std::lock_guard<std::mutex> lock(m);
                order.push_back(delay);
            }
            done.post();
        });
        scheduled.push_back({delay, before + delay, host::monotonic_ms() + delay + 1});
    }
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(done.wait(kTimerWait));
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(order.size(), 3u);
    const auto position = [&](std::uint32_t delay) { return std::find(order.begin(), order.end(), delay) - order.begin(); };
    for (const Scheduled& a : scheduled) {
        for (const Scheduled& b : scheduled) {
            if (a.due_to <= b.due_from) {
                EXPECT_LT(position(a.delay), position(b.delay)) << a.delay << " before " << b.delay;
            }
        }
    }
}

TEST(HostTimer, CancelledTimerDoesNotFire) {
    // Cancelled long before it is due, even on a busy machine.
    host::Semaphore fired(0, 2);
    const host::TimerId id = host::timer_schedule(1000, [&] { fired.post(); });
    EXPECT_TRUE(host::timer_cancel(id));
    EXPECT_FALSE(host::timer_cancel(id));
    // A later timer proves the service ran past the cancelled one's time.
    host::Semaphore later(0, 1);
    host::timer_schedule(1050, [&] { later.post(); });
    ASSERT_TRUE(later.wait(kTimerWait));
    EXPECT_FALSE(fired.try_wait());
}

TEST(HostTimer, CancellingTheTimerTheServiceWaitsForKeepsItRunning) {
    // The service thread sleeps until the earliest due time; cancelling that
    // very entry must neither break the wait nor stop later timers.
    host::Semaphore fired(0, 2);
    const host::TimerId first = host::timer_schedule(1000, [&] { fired.post(); });
    host::Semaphore later(0, 1);
    host::timer_schedule(1050, [&] { later.post(); });
    EXPECT_TRUE(host::timer_cancel(first));
    ASSERT_TRUE(later.wait(kTimerWait));
    EXPECT_FALSE(fired.try_wait());
}

}  // namespace
