// Runtime one-shot timers and the time base.
#include <gtest/gtest.h>

#include <chrono>

#include "SimOS.h"
#include "host/fatal.h"
#include "os_test_support.h"

namespace timer_test {

using namespace ostest;

namespace {

using Clock = std::chrono::steady_clock;

// duration_cast truncates, so 6.9 ms gives 6. A result of n therefore proves that at least n whole
// milliseconds have passed, which the lower bounds in the tests rely on.
std::int64_t ElapsedMs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

std::uint32_t Now() {
    std::uint32_t ms = 0;
    EXPECT_EQ(OSQueryCurrentTime(&ms), SIM_OK);
    return ms;
}

// Hands back a semaphore that is already taken, so the next wait on it blocks until something else
// releases it. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
SimHandle TakenExcl(const char* name) {
    SimHandle h = 0;
    EXPECT_EQ(OSSemCreate(name, SEM_TYPE_EXCL, &h), SIM_OK);
    EXPECT_EQ(OSSemWaitExclSync(h, 0), SIM_OK);
    return h;
}

TEST(Timer, SignalsItsSemaphoreNeverBeforeItsTime) {
    const SimHandle sem = TakenExcl("timer_sem");
    SimHandle timer = 0;
    ASSERT_EQ(OSTimerCreate("sem_timer", SIM_TIMER_TYPE_ONESHOT, 0, sem, SIM_TIMER_TARGET_SEMAPHORE, 0, &timer),
              SIM_OK);
    EXPECT_GE(timer, SIM_TIMER_BASE);
    // Nothing is reset between the rounds: the wait that ends one round takes the semaphore again,
    // so the next round starts from the same taken state with the same timer.
    for (std::uint32_t count : {1u, 7u, 40u}) {
        const std::uint32_t start = Now();
        const Clock::time_point steadyStart = Clock::now();
        ASSERT_EQ(OSTimerStart(timer, count), SIM_OK);
        ASSERT_EQ(OSSemWaitExclSync(sem, kMustHappenMs), SIM_OK) << count;
        // The unsigned difference stays right even if the millisecond counter wraps between the
        // two readings. The steady clock is checked as well, so a time base that runs fast cannot
        // hide an early expiry.
        EXPECT_GE(Now() - start, count);
        EXPECT_GE(ElapsedMs(steadyStart), static_cast<std::int64_t>(count));
    }
}

TEST(Timer, WritesItsMailboxWithTheTimerAsSender) {
    SimHandle mbox = 0, timer = 0;
    ASSERT_EQ(OSMboxCreate("timer_mbox", MBOX_TYPE_FIFO, &mbox), SIM_OK);
    ASSERT_EQ(OSTimerCreate("mbox_timer", SIM_TIMER_TYPE_ONESHOT, 0, mbox, SIM_TIMER_TARGET_MAILBOX, 0, &timer),
              SIM_OK);
    const std::uint32_t start = Now();
    ASSERT_EQ(OSTimerStart(timer, 25), SIM_OK);
    // The start values differ from the expected ones (99 against 0 here, 0 against 128 and 1
    // below), so an output that is never written fails its check.
    SimWord location = 99;
    std::uint16_t length = 99, priority = 0, code = 0, sender = 0;
    std::uint32_t stamp = 0;
    ASSERT_EQ(OSMboxRead(mbox, kMustHappenMs, &location, &length, &stamp, &priority, &code, &sender), SIM_OK);
    // The start time was read before OSTimerStart, so a message stamped at or after the expiry is
    // at least 25 ms later.
    EXPECT_GE(stamp - start, 25u);
    EXPECT_EQ(location, 0u);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(priority, 128);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(sender, timer);
}

TEST(Timer, NearestExpiresFirstAndEachStartExpiresOnce) {
    SimHandle mbox = 0, slow = 0, fast = 0;
    ASSERT_EQ(OSMboxCreate("order_mbox", MBOX_TYPE_FIFO, &mbox), SIM_OK);
    ASSERT_EQ(OSTimerCreate("slow", SIM_TIMER_TYPE_ONESHOT, 0, mbox, SIM_TIMER_TARGET_MAILBOX, 0, &slow), SIM_OK);
    ASSERT_EQ(OSTimerCreate("fast", SIM_TIMER_TYPE_ONESHOT, 0, mbox, SIM_TIMER_TARGET_MAILBOX, 0, &fast), SIM_OK);
    // The slowest timer is started first, so expiry in start order would fail. The expected order
    // follows the times 1, 10 and 1000 ms, and the long one leaves room for a slow machine to get
    // both other starts in.
    ASSERT_EQ(OSTimerStart(slow, 1000), SIM_OK);
    ASSERT_EQ(OSTimerStart(fast, 0), SIM_OK);  // 0 counts as 1 ms
    ASSERT_EQ(OSTimerStart(fast, 10), SIM_OK);  // a second entry of the same timer
    const SimHandle expected[] = {fast, fast, slow};
    for (SimHandle e : expected) {
        std::uint16_t sender = 0;
        ASSERT_EQ(OSMboxRead(mbox, kMustHappenMs, nullptr, nullptr, nullptr, nullptr, nullptr, &sender), SIM_OK);
        EXPECT_EQ(sender, e);
    }
}

TEST(Timer, ReadAndStop) {
    const SimHandle sem = TakenExcl("read_sem");
    SimHandle timer = 0;
    ASSERT_EQ(OSTimerCreate("read_timer", SIM_TIMER_TYPE_ONESHOT, 500, sem, SIM_TIMER_TARGET_SEMAPHORE, 0, &timer),
              SIM_OK);
    // The value 123 shows that the read itself writes 0 for a timer that is not running. The 500
    // given at creation does not set the timer going.
    std::uint32_t remaining = 123;
    EXPECT_EQ(OSTimerRead(timer, &remaining), SIM_TIMER_NOT_RUNNING);
    EXPECT_EQ(remaining, 0u);

    // A minute is far longer than the test takes, so the timer cannot expire between the start,
    // the read and the stop.
    ASSERT_EQ(OSTimerStart(timer, 60000), SIM_OK);
    ASSERT_EQ(OSTimerRead(timer, &remaining), SIM_OK);
    EXPECT_GT(remaining, 0u);
    EXPECT_LE(remaining, 60000u);

    ASSERT_EQ(OSTimerStop(timer), SIM_OK);
    EXPECT_EQ(OSTimerRead(timer, &remaining), SIM_TIMER_NOT_RUNNING);
    EXPECT_EQ(remaining, 0u);
}

TEST(Timer, UnknownHandles) {
    // The last timer made is known, the next handle not yet.
    SimHandle last = 0;
    // A target handle of 0 is accepted at creation; this timer is never started, so the target is
    // never used.
    ASSERT_EQ(OSTimerCreate("last_made", SIM_TIMER_TYPE_ONESHOT, 0, 0, SIM_TIMER_TARGET_MAILBOX, 0, &last), SIM_OK);
    std::uint32_t left = 5;
    EXPECT_EQ(OSTimerRead(last, &left), SIM_TIMER_NOT_RUNNING);
    // The values are zero, one below the handle range, one past its end, and one inside it that no
    // timer has yet. The last holds only as long as no other timer is created after `last`.
    for (SimHandle h : {SimHandle(0), SimHandle(SIM_TIMER_BASE - 1), SimHandle(SIM_TIMER_BASE + SIM_MAX_TIMERS),
                        SimHandle(last + 1)}) {
        std::uint32_t remaining = 5;
        EXPECT_EQ(OSTimerRead(h, &remaining), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(remaining, 0u);
        // Only the read reports an unknown handle; start and stop answer SIM_OK for it.
        EXPECT_EQ(OSTimerStart(h, 10), SIM_OK) << h;
        EXPECT_EQ(OSTimerStop(h), SIM_OK) << h;
    }
}

TEST(Timer, FatalErrors) {
    UseThreadsafeDeathTests();
    EXPECT_EXIT(
        {
            SimHandle h = 0;
            OSTimerCreate("repeating", 1, 10, 0, SIM_TIMER_TARGET_MAILBOX, 0, &h);
        },
        testing::ExitedWithCode(host::kFatalExitCode), "Unsupported timer type: 1");
    EXPECT_EXIT(
        {
            SimHandle h = 0;
            OSTimerCreate("at_once", SIM_TIMER_TYPE_ONESHOT, 10, 0, SIM_TIMER_TARGET_MAILBOX, 1, &h);
        },
        testing::ExitedWithCode(host::kFatalExitCode), "TimerCreate: StartAtOnce not supported");
    // The loop asks for one timer more than the limit. Creations 0 to SIM_MAX_TIMERS - 1 must
    // succeed, and the last must end the process. The handle check counts from SIM_TIMER_BASE, so
    // it needs a child process in which no timer has been made before.
    EXPECT_EXIT(
        {
            SimHandle h = 0;
            for (unsigned i = 0; i <= SIM_MAX_TIMERS; ++i) {
                OSTimerCreate("filler", SIM_TIMER_TYPE_ONESHOT, 10, 0, SIM_TIMER_TARGET_MAILBOX, 0, &h);
                ChildCheck(h == SIM_TIMER_BASE + i, "handles in creation order");
            }
        },
        testing::ExitedWithCode(host::kFatalExitCode), "Too Many Timers - Increase maxTimers");
}

TEST(Time, CurrentTimeCountsMillisecondsAndNeverGoesBack) {
    const std::uint32_t first = Now();
    const Clock::time_point steadyStart = Clock::now();
    std::uint32_t previous = first;
    while (ElapsedMs(steadyStart) < 20) {
        const std::uint32_t now = Now();
        ASSERT_GE(now, previous);
        previous = now;
    }
    // One millisecond less than the 20 waited for is accepted, as slack between the two clocks.
    EXPECT_GE(Now() - first, 19u);
    EXPECT_EQ(OSSetTimerMode(KAVO_TIMER_MODE_ASYNCHRONIC), SIM_OK);
}

}  // namespace

}  // namespace timer_test
