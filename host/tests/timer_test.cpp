#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "host/clock.h"
#include "host/sync.h"
#include "host/timer.h"

namespace {

TEST(HostTimer, FiresOnceAndNeverBeforeItsTime) {
    host::Semaphore fired(0, 10);
    const auto start = host::monotonic_ms();
    std::atomic<std::uint64_t> at{0};
    host::timer_schedule(40, [&] {
        at = host::monotonic_ms();
        fired.post();
    });
    ASSERT_TRUE(fired.wait(10000));
    EXPECT_GE(at - start, 40u);
    EXPECT_FALSE(fired.wait(60)) << "a one-shot timer fires once";
}

TEST(HostTimer, FiresInOrderOfDueTime) {
    std::mutex m;
    std::vector<int> order;
    host::Semaphore done(0, 3);
    for (int delay : {30, 10, 20}) {
        host::timer_schedule(delay, [&, delay] {
            {
                std::lock_guard<std::mutex> lock(m);
                order.push_back(delay);
            }
            done.post();
        });
    }
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(order, (std::vector<int>{10, 20, 30}));
}

TEST(HostTimer, CancelledTimerDoesNotFire) {
    host::Semaphore fired(0, 2);
    const host::TimerId id = host::timer_schedule(30, [&] { fired.post(); });
    EXPECT_TRUE(host::timer_cancel(id));
    EXPECT_FALSE(host::timer_cancel(id));
    // A later timer proves the service ran past the cancelled one's time.
    host::Semaphore later(0, 1);
    host::timer_schedule(60, [&] { later.post(); });
    ASSERT_TRUE(later.wait(10000));
    EXPECT_FALSE(fired.try_wait());
}

TEST(HostTimer, CancellingTheTimerTheServiceWaitsForKeepsItRunning) {
    // The service thread sleeps until the earliest due time; cancelling that
    // very entry must neither break the wait nor stop later timers.
    host::Semaphore fired(0, 2);
    const host::TimerId first = host::timer_schedule(200, [&] { fired.post(); });
    host::Semaphore later(0, 1);
    host::timer_schedule(250, [&] { later.post(); });
    EXPECT_TRUE(host::timer_cancel(first));
    ASSERT_TRUE(later.wait(10000));
    EXPECT_FALSE(fired.try_wait());
}

}  // namespace
