// Runtime semaphores and mutexes: the exclusive hand-over with its pending
// flag, mutex ownership and time-outs, deletion, handles and fatal limits.
#include <gtest/gtest.h>

#include <atomic>

#include "SimOS.h"
#include "host/fatal.h"
#include "host/thread.h"
#include "os_test_support.h"

namespace semaphore_test {

using namespace ostest;

namespace {

// A fresh exclusive semaphore, taken (its initial count consumed).
SimHandle TakenExcl(const char* name) {
    // EXPECT is used because a fatal gtest assertion cannot stand in a function that returns a
    // value. A failure is recorded, yet the caller still goes on with h, which may then be 0.
    SimHandle h = 0;
    EXPECT_EQ(OSSemCreate(name, SEM_TYPE_EXCL, &h), SIM_OK);
    EXPECT_EQ(OSSemWaitExclSync(h, 0), SIM_OK);
    return h;
}

TEST(ExclSemaphore, FirstWaitPassesAndEarlySignalsCountOnce) {
    SimHandle h = 0, next = 0;
    ASSERT_EQ(OSSemCreate("excl_fresh", SEM_TYPE_EXCL, &h), SIM_OK);
    ASSERT_EQ(OSSemCreate("excl_next", SEM_TYPE_EXCL, &next), SIM_OK);
    EXPECT_GE(h, SIM_SEM_BASE);
    EXPECT_EQ(next, h + 1);

    // The first wait takes the count from 1 to 0, so the second finds nothing and times out. The
    // count is thus 0 for the next step.
    EXPECT_EQ(OSSemWaitExclSync(h, 0), SIM_OK) << "created free";
    EXPECT_EQ(OSSemWaitExclSync(h, 0), SIM_TIMEOUT);

    // Two signals before the wait: the first wait returns at once, the second
    // finds nothing.
    EXPECT_EQ(OSSemSignalExclSync(h, 1), SIM_OK);
    EXPECT_EQ(OSSemSignalExclSync(h, 1), SIM_OK);
    EXPECT_EQ(OSSemWaitExclSync(h, KAVO_FOREVER), SIM_OK);
    // Had the two signals added up to 2, this wait would succeed. Its time-out proves the single
    // count and leaves the semaphore taken again.
    EXPECT_EQ(OSSemWaitExclSync(h, 20), SIM_TIMEOUT);

    // Without the pending flag the signal gives the object back at once.
    EXPECT_EQ(OSSemSignalExclSync(h, 0), SIM_OK);
    EXPECT_EQ(OSSemWaitExclSync(h, 0), SIM_OK);
    // A further signal on a count already at 1 is refused and changes nothing.
    EXPECT_EQ(OSSemSignalExclSync(h, 0), SIM_OK);
    // The refusal does not show in the result, which is SIM_OK as well. Only the waits below tell:
    // the first takes the count of 1, and the second would pass instead of timing out if the count
    // had reached 2.
    EXPECT_EQ(OSSemSignalExclSync(h, 0), SIM_OK);
    EXPECT_EQ(OSSemWaitExclSync(h, 0), SIM_OK);
    EXPECT_EQ(OSSemWaitExclSync(h, 0), SIM_TIMEOUT);
}

// Both semaphores start taken, so each wait can only pass through a signal of the other thread.
// This thread signals first and the partner waits first; if both waited first, neither would ever
// signal in time.
TEST(ExclSemaphore, PingPongBetweenThreadsLosesNoHandOver) {
    const SimHandle ping = TakenExcl("pingpong_a");
    const SimHandle pong = TakenExcl("pingpong_b");
    constexpr int kRounds = 2000;
    std::atomic<int> failures{0};
    host::Thread partner;
    ASSERT_TRUE(partner.start("pong", [&] {
        for (int i = 0; i < kRounds; ++i) {
            // A lost hand-over shows as a timed-out wait. It is counted and the loop goes on, so
            // both threads still finish and join returns.
            if (OSSemWaitExclSync(pong, kMustHappenMs) != SIM_OK) ++failures;
            OSSemSignalExclSync(ping, 1);
        }
    }));
    for (int i = 0; i < kRounds; ++i) {
        OSSemSignalExclSync(pong, 1);
        if (OSSemWaitExclSync(ping, kMustHappenMs) != SIM_OK) ++failures;
    }
    partner.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(Mutex, ReserveTimesOutWhileHeldAndIsRecursiveForTheHolder) {
    SimHandle m = 0;
    ASSERT_EQ(OSSemCreate("mutex", SEM_TYPE_RESERVE, &m), SIM_OK);
    ASSERT_EQ(OSSemReserve(m, 0), SIM_OK);
    ASSERT_EQ(OSSemReserve(m, 0), SIM_OK) << "the holder may reserve again";

    Signal tryNow, tried, released;
    // Neither result starts as SIM_OK, so afterRelease can only pass if the other thread really
    // stored it.
    SimResult whileHeld = 99, afterRelease = 99;
    host::Thread other;
    ASSERT_TRUE(other.start("other", [&] {
        tryNow.wait();
        // The recursion belongs to the holder alone, so this thread must time out. The result is
        // stored before tried is posted, which makes it ready when the test thread reads it.
        whileHeld = OSSemReserve(m, 100);
        tried.post();
        released.wait();
        afterRelease = OSSemReserve(m, kMustHappenMs);
        OSSemRelease(m);
    }));
    tryNow.post();
    ASSERT_TRUE(tried.wait());
    EXPECT_EQ(whileHeld, SIM_TIMEOUT);
    EXPECT_EQ(OSSemRelease(m), SIM_OK);
    // Two reserves need two releases. After one, the mutex would still be held and the other
    // thread's second reserve would time out, so released is posted only after both.
    EXPECT_EQ(OSSemRelease(m), SIM_OK);
    released.post();
    other.join();
    EXPECT_EQ(afterRelease, SIM_OK);
}

TEST(Mutex, ReleaseByAThreadThatDoesNotHoldItIsAnAssertion) {
    UseThreadsafeDeathTests();
    // The block runs in a child process, which must exit with the fatal code and print text
    // matching the pattern. The mutex is new and held by nobody, so the release itself has to end
    // the child; running past it would fail the test.
    EXPECT_EXIT(
        {
            SimHandle m = 0;
            OSSemCreate("unheld_mutex", SEM_TYPE_RESERVE, &m);
            OSSemRelease(m);
        },
        testing::ExitedWithCode(host::kFatalExitCode), "nReturnValue != 0");
}

TEST(Semaphore, DeletedObjectDoesNothingAndFreesItsWaiter) {
    const SimHandle h = TakenExcl("deleted_sem");
    SimResult waiterResult = 99;
    host::Thread waiter;
    // It does not matter whether the waiter blocks before the delete or arrives after it: a wait
    // on a deleted semaphore also returns SIM_OK.
    ASSERT_TRUE(waiter.start("waiter", [&] { waiterResult = OSSemWaitExclSync(h, kMustHappenMs); }));
    ASSERT_EQ(OSSemDelete(h), SIM_OK);
    waiter.join();
    EXPECT_EQ(waiterResult, SIM_OK) << "the waiter got the object given back by the delete";
    // Later calls do nothing and return 0; a wait returns at once.
    EXPECT_EQ(OSSemWaitExclSync(h, KAVO_FOREVER), SIM_OK);
    EXPECT_EQ(OSSemReserve(h, KAVO_FOREVER), SIM_OK);
    EXPECT_EQ(OSSemSignalExclSync(h, 1), SIM_OK);
    EXPECT_EQ(OSSemRelease(h), SIM_OK);
    EXPECT_EQ(OSSemDelete(h), SIM_OK);
}

TEST(Semaphore, UnknownHandles) {
    // The last semaphore made is known, the next handle not yet.
    const SimHandle last = TakenExcl("last_made");
    EXPECT_EQ(OSSemSignalExclSync(last, 1), SIM_OK);
    // Known handles can only lie from SIM_SEM_BASE to SIM_SEM_BASE + SIM_MAX_SEMAPHORES - 1. The
    // list tries zero, both neighbours of that range, and a handle not yet given out.
    for (SimHandle h : {SimHandle(0), SimHandle(SIM_SEM_BASE - 1), SimHandle(SIM_SEM_BASE + SIM_MAX_SEMAPHORES),
                        SimHandle(last + 1)}) {
        EXPECT_EQ(OSSemReserve(h, 0), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(OSSemRelease(h), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(OSSemSignalExclSync(h, 1), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(OSSemWaitExclSync(h, 0), SIM_UNKNOWN_HANDLE) << h;
        // Delete is the exception: it reports SIM_OK even for a handle it does not know.
        EXPECT_EQ(OSSemDelete(h), SIM_OK) << h;
    }
}

TEST(Semaphore, CapacityAndTypeErrorsAreFatal) {
    UseThreadsafeDeathTests();
    EXPECT_EXIT(
        {
            SimHandle h = 0;
            while (SimSemaphoreCount() < SIM_MAX_SEMAPHORES) OSSemCreate("filler", SEM_TYPE_RESERVE, &h);
            ChildCheck(h == SIM_SEM_BASE + SIM_MAX_SEMAPHORES - 1, "last handle");
            OSSemCreate("one_too_many", SEM_TYPE_RESERVE, &h);
        },
        testing::ExitedWithCode(host::kFatalExitCode), "Too Many Semaphores - increase maxSemaphores");
    // The asterisks are regular expression operators, so each is escaped, with the backslash
    // doubled for the C++ string.
    EXPECT_EXIT(
        {
            SimHandle h = 0;
            OSSemCreate("common", SEM_TYPE_COMMON, &h);
        },
        testing::ExitedWithCode(host::kFatalExitCode), "\\*\\*\\* Unsupported semaphore type 2");
}

}  // namespace

}  // namespace semaphore_test
