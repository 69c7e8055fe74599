// Runtime tasks: start through the task starter, handles, status, cooperative
// suspend and terminate, the enter-task marker, user parameters.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "SimOS.h"
#include "host/fatal.h"
#include "host/thread.h"
#include "os_test_support.h"

namespace task_test {

using namespace ostest;

namespace {

// What a probe task saw, handed back to the test thread.
struct Probe {
    // Posted as the entry's last step. The plain fields below carry no lock of their own, so a
    // reader must wait for this signal before it looks at them.
    Signal ran;
    std::atomic<std::uint32_t> tid{0};
    std::atomic<SimWord> parameter{0};
    SimResult ownResult = 99;
    SimHandle ownHandle = 0;
};

void ProbeEntry(SimWord parameter) {
    auto* probe = reinterpret_cast<Probe*>(parameter);
    // The parameter is the address of the probe. Storing it as received lets the test compare the
    // whole word with the address it passed in.
    probe->parameter.store(parameter);
    probe->tid.store(host::current_thread_id());
    std::uint16_t status = 0, priority = 0;
    probe->ownResult = OSTaskQueryOwnStatus(&probe->ownHandle, &status, &priority);
    // Must stay last: once it is posted, the test thread reads the results, and a probe on the
    // stack may go out of scope.
    probe->ran.post();
}

// For tests that need only the task's record or its thread. A task that runs it ends at once.
void Noop(SimWord) {}

// Runs in a fresh process, where the main start has not happened yet.
TEST(TaskStart, TasksGetThreadsFromTheStarterOnlyAfterMainStart) {
    UseThreadsafeDeathTests();
    // The child reports success by leaving with code 0 through ChildPass; reaching the end of the
    // block would count as a failure. The empty pattern accepts whatever the child prints. Both
    // probes can live on the child's stack, since their tasks are waited for before the probes go
    // away.
    EXPECT_EXIT(
        {
            Probe early;
            SimHandle earlyHandle = 0;
            ChildCheck(OSTaskCreateWithParameter("early_task", &ProbeEntry, 4, 4096, TASK_STATUS_READY,
                                                 reinterpret_cast<SimWord>(&early), &earlyHandle) == SIM_OK,
                       "create early");
            ChildCheck(earlyHandle == SIM_TASK_BASE, "first task handle is 2000");
            // Checks an absence, so a short look suffices.
            ChildCheck(!early.ran.wait(50), "no thread before the start signal");

            SimStartupRun();
            ChildCheck(early.ran.wait(), "early task runs after the start signal");
            ChildCheck(early.parameter.load() == reinterpret_cast<SimWord>(&early),
                       "pointer-sized parameter handed over");
            ChildCheck(early.ownResult == SIM_OK && early.ownHandle == earlyHandle, "own status");
            char name[32] = "";
            ChildCheck(SimTaskNameOfThread(early.tid.load(), name, sizeof name), "thread known");
            ChildCheck(std::strcmp(name, "early_task") == 0, "thread name");
            ChildCheck(SimTaskStarterThreadId() != 0, "starter thread id");

            // From now on a creation starts its thread without further signal.
            Probe late;
            SimHandle lateHandle = 0;
            OSTaskCreateWithParameter("late_task", &ProbeEntry, 4, 4096, TASK_STATUS_READY,
                                      reinterpret_cast<SimWord>(&late), &lateHandle);
            ChildCheck(lateHandle == earlyHandle + 1, "next handle");
            ChildCheck(late.ran.wait(), "late task runs at once");

            // The start waits for the starter to have made the threads; a
            // suspended task's thread exists though its entry has not run.
            SimHandle parked = 0;
            OSTaskCreate("parked_task", &Noop, 4, 4096, TASK_STATUS_SUSPENDED, &parked);
            ChildCheck(SimTaskStarterWaitCreated(60000), "the starter reports the threads made");
            ChildCheck(SimTaskThreadId(parked) != 0, "the parked task has its thread");
            ChildPass();
        },
        testing::ExitedWithCode(0), "");
}

TEST(TaskStart, OneHundredThirtyFirstTaskIsFatal) {
    UseThreadsafeDeathTests();
    EXPECT_EXIT(
        {
            SimHandle h = 0;
            while (SimTaskCount() < SIM_MAX_TASKS) {
                // The runtime is not started in this child, so the fillers only use up places in
                // the table and get no threads. Looping on the count rather than a fixed number
                // keeps this right even if some tasks already exist. With the base at 2000, the
                // last handle is 2000 + SIM_MAX_TASKS - 1.
                OSTaskCreate("filler", &Noop, 4, 0, TASK_STATUS_READY, &h);
            }
            ChildCheck(h == SIM_TASK_BASE + SIM_MAX_TASKS - 1, "last handle");
            OSTaskCreate("one_too_many", &Noop, 4, 0, TASK_STATUS_READY, &h);
        },
        testing::ExitedWithCode(host::kFatalExitCode), "Too Many Tasks - increase maxTasks");
}

// Creation accepts the status 5 without complaint. The failure comes later, on the starter's
// thread, so the runtime must be started and the child kept alive until then. Without the sleep
// the block could end first, and the test would fail for the wrong reason.
TEST(TaskStart, UnsupportedStatusIsFatalWhenTheThreadIsMade) {
    UseThreadsafeDeathTests();
    EXPECT_EXIT(
        {
            StartRuntime();
            SimHandle h = 0;
            OSTaskCreate("bad_status", &Noop, 4, 0, 5, &h);
            host::sleep_ms(kMustHappenMs);  // the starter ends the process first
        },
        testing::ExitedWithCode(host::kFatalExitCode), "Unsupported task status: 5");
}

TEST(Task, HandlesFollowCreationOrderAndStatusIsReported) {
    StartRuntime();
    SimHandle a = 0, b = 0;
    // Both tasks are created suspended so that their status holds still. A ready Noop task could
    // have ended before the query.
    ASSERT_EQ(OSTaskCreate("order_a", &Noop, 3, 0, TASK_STATUS_SUSPENDED, &a), SIM_OK);
    ASSERT_EQ(OSTaskCreate("order_b", &Noop, 7, 0, TASK_STATUS_SUSPENDED, &b), SIM_OK);
    EXPECT_GE(a, SIM_TASK_BASE);
    EXPECT_GT(b, a);
    std::uint16_t status = 0, priority = 0;
    ASSERT_EQ(OSTaskQueryStatus(b, &status, &priority), SIM_OK);
    EXPECT_EQ(status, TASK_STATUS_SUSPENDED);
    EXPECT_EQ(priority, 7);
    // Priority changes are best effort on the host and never fail the call.
    ASSERT_EQ(OSTaskResume(a), SIM_OK);  // makes the thread now
    // The query must give back the priority that was asked for, whether or not the host applied
    // it. The task may already have ended by now, as Noop returns at once, and the calls must
    // succeed even so.
    for (std::uint16_t p = 0; p <= 9; ++p) {
        ASSERT_EQ(OSTaskSetPriority(a, p), SIM_OK);
        ASSERT_EQ(OSTaskQueryStatus(a, &status, &priority), SIM_OK);
        EXPECT_EQ(priority, p);
    }
    SimHandle own = 0;
    EXPECT_EQ(OSTaskQueryOwnStatus(&own, &status, &priority), SIM_UNKNOWN_HANDLE)
        << "the test thread is no task";
}

TEST(Task, UnknownHandlesGiveFour) {
    // The last task made is known, the next handle not yet.
    StartRuntime();
    SimHandle last = 0;
    ASSERT_EQ(OSTaskCreate("last_made", &Noop, 3, 0, TASK_STATUS_SUSPENDED, &last), SIM_OK);
    std::uint16_t last_status = 0, last_priority = 0;
    EXPECT_EQ(OSTaskQueryStatus(last, &last_status, &last_priority), SIM_OK);
    // Task handles run from SIM_TASK_BASE to SIM_TASK_BASE + SIM_MAX_TASKS - 1. The list tries
    // zero, the neighbours on both sides, and the handle the next creation would get, so nothing
    // may create a task during the loop.
    for (SimHandle h : {SimHandle(0), SimHandle(SIM_TASK_BASE - 1), SimHandle(SIM_TASK_BASE + SIM_MAX_TASKS),
                        SimHandle(last + 1)}) {
        std::uint16_t status = 0, priority = 0;
        EXPECT_EQ(OSTaskResume(h), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(OSTaskSuspend(h), SIM_UNKNOWN_HANDLE) << h;
        // Unlike OSSemDelete, which answers SIM_OK for a handle it does not know, ending an
        // unknown task is reported.
        EXPECT_EQ(OSTaskTerminate(h), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(OSTaskQueryStatus(h, &status, &priority), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(OSTaskSetPriority(h, 4), SIM_UNKNOWN_HANDLE) << h;
    }
}

// An echo task: reads a value from one mailbox and writes value + 1 to
// another, for ever.
struct EchoBoxes {
    SimHandle in = 0;
    SimHandle out = 0;
};

// The loop has no exit, so the boxes must stay valid for as long as the task exists. Both handles
// must be filled in before the task is created, because it reads them without any lock.
void EchoEntry(SimWord parameter) {
    const auto* boxes = reinterpret_cast<const EchoBoxes*>(parameter);
    for (;;) {
        SimWord value = 0;
        if (OSMboxRead(boxes->in, KAVO_FOREVER, &value, nullptr, nullptr, nullptr, nullptr, nullptr) ==
            SIM_OK) {
            // Adding 1 makes an answer distinct from its question: 1 comes back as 2, and 10 as
            // 11. A failed read writes nothing.
            OSMboxWrite(boxes->out, value + 1, 0, 0);
        }
    }
}

// The value starts at 0, so a read that stores nothing returns 0. Callers have to check the result
// to tell this from a message holding 0.
SimWord ReadValue(SimHandle mbox, std::uint32_t ms, SimResult* result) {
    SimWord value = 0;
    *result = OSMboxRead(mbox, ms, &value, nullptr, nullptr, nullptr, nullptr, nullptr);
    return value;
}

TEST(Task, SuspendTakesEffectAtTheNextRuntimeCallAndResumeContinues) {
    StartRuntime();
    // Never freed, since the echo task still uses it after the test has returned.
    EchoBoxes& boxes = *new EchoBoxes;  // outlives the echo task
    ASSERT_EQ(OSMboxCreate("echo_in", MBOX_TYPE_FIFO, &boxes.in), SIM_OK);
    ASSERT_EQ(OSMboxCreate("echo_out", MBOX_TYPE_FIFO, &boxes.out), SIM_OK);
    SimHandle task = 0;
    ASSERT_EQ(OSTaskCreateWithParameter("echo_task", &EchoEntry, 4, 4096, TASK_STATUS_READY,
                                        reinterpret_cast<SimWord>(&boxes), &task),
              SIM_OK);
    SimResult r;
    ASSERT_EQ(OSMboxWrite(boxes.in, 1, 0, 0), SIM_OK);
    EXPECT_EQ(ReadValue(boxes.out, kMustHappenMs, &r), 2u);
    ASSERT_EQ(r, SIM_OK);

    // The round trip above proves that the task is running and has reached its loop. The
    // suspension shows in the status at once, although the thread itself only stops inside a
    // runtime call.
    ASSERT_EQ(OSTaskSuspend(task), SIM_OK);
    std::uint16_t status = 0, priority = 0;
    ASSERT_EQ(OSTaskQueryStatus(task, &status, &priority), SIM_OK);
    EXPECT_EQ(status, TASK_STATUS_SUSPENDED);
    // The message goes in while the task is suspended. It has to stay unanswered now and still be
    // there after the resume.
    ASSERT_EQ(OSMboxWrite(boxes.in, 10, 0, 0), SIM_OK);
    // Checks an absence: the suspended task must not answer.
    ReadValue(boxes.out, 100, &r);
    EXPECT_EQ(r, SIM_TIMEOUT);

    ASSERT_EQ(OSTaskResume(task), SIM_OK);
    ASSERT_EQ(OSTaskQueryStatus(task, &status, &priority), SIM_OK);
    EXPECT_EQ(status, TASK_STATUS_READY);
    // No second write is needed: the 10 sent during the suspension is answered now with 11, so the
    // suspension delayed the message without losing it.
    EXPECT_EQ(ReadValue(boxes.out, kMustHappenMs, &r), 11u);
    EXPECT_EQ(r, SIM_OK);
}

// A task that tells its thread and then waits for good.
struct Waiter {
    Signal ran;
    std::atomic<std::uint32_t> tid{0};
    // Set before the task is created, because the entry reads it without waiting for anything.
    SimHandle box = 0;
};

// The thread id is stored before the signal, so whoever has waited for ran can use it. The endless
// read then keeps the thread alive, which the priority test needs: the host can only report the
// level of a thread that still exists.
void WaiterEntry(SimWord parameter) {
    auto* waiter = reinterpret_cast<Waiter*>(parameter);
    waiter->tid.store(host::current_thread_id());
    waiter->ran.post();
    for (;;) {
        SimWord value = 0;
        OSMboxRead(waiter->box, KAVO_FOREVER, &value, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

// The emulator's low-priority threads (the SIM card, the RPC gateway, the
// phone's main task) keep the host's normal level: below it, a busy host
// starves them. Priorities 1 to 4 at the normal level, or at the process's
// own where it runs below that and may not rise.
TEST(Task, LowPrioritiesKeepTheHostsNormalLevel) {
    StartRuntime();
    auto& waiter = *new Waiter;  // outlives the waiting task
    ASSERT_EQ(OSMboxCreate("level_box", MBOX_TYPE_FIFO, &waiter.box), SIM_OK);
    SimHandle task = 0;
    ASSERT_EQ(OSTaskCreateWithParameter("level_probe", &WaiterEntry, 4, 0, TASK_STATUS_READY,
                                        reinterpret_cast<SimWord>(&waiter), &task),
              SIM_OK);
    ASSERT_TRUE(waiter.ran.wait());
    // The level is a nice value, where a smaller number means more processor time. This one is the
    // test's own level, taken as the bound for hosts that already run the tests below normal.
    const int base = ::getpriority(PRIO_PROCESS, 0);
    for (std::uint16_t p : {1, 2, 3, 4}) {
        ASSERT_EQ(OSTaskSetPriority(task, p), SIM_OK);
        // getpriority may return -1 as a valid level, so an error can only be told apart by
        // clearing errno first and checking it afterwards.
        errno = 0;
        // On Linux the nice value belongs to each thread, and PRIO_PROCESS accepts a thread id.
        // Asking with 0 here would give the level of the test thread instead.
        const int level = ::getpriority(PRIO_PROCESS, static_cast<id_t>(waiter.tid.load()));
        ASSERT_EQ(errno, 0);
        // With a base of 0 or -5 the bound is 0; with a base of 5 it is 5, as a process without
        // the right to do so cannot lift its threads above its own level.
        EXPECT_LE(level, std::max(base, 0)) << "priority " << p;
    }
}

TEST(Task, TaskCreatedSuspendedRunsOnResume) {
    StartRuntime();
    // On the heap because a failed assertion below leaves the test at once, while the task may
    // still be about to write here.
    Probe& probe = *new Probe;  // outlives the task
    SimHandle task = 0;
    ASSERT_EQ(OSTaskCreateWithParameter("created_suspended", &ProbeEntry, 4, 4096, TASK_STATUS_SUSPENDED,
                                        reinterpret_cast<SimWord>(&probe), &task),
              SIM_OK);
    ASSERT_EQ(OSTaskResume(task), SIM_OK);
    ASSERT_TRUE(probe.ran.wait());
    EXPECT_EQ(probe.ownResult, SIM_OK);
    // The task finds its own handle from inside its thread, and it must be the one the creator was
    // given.
    EXPECT_EQ(probe.ownHandle, task);
}

// Where a task is blocked when it is terminated.
enum class BlockIn { kSemaphoreWait, kMailboxReadForever, kMailboxReadTimed, kSuspended, kSleep, kSelf };

struct TerminateCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must differ between the cases.
    const char* name;
    BlockIn where;
};

struct TerminateProbe {
    BlockIn where;
    SimHandle sem = 0;
    SimHandle mbox = 0;
    SimHandle self = 0;
    Signal ready;
    Signal unwound;
    // Stays false if the blocking call never returns to the entry. The unwound signal alone cannot
    // show this, since it is posted on a normal return as well.
    std::atomic<bool> passedTheBlock{false};
};

// The destructor runs on a normal return and also when the stack is unwound. A termination must
// therefore unwind the task's frames; a thread that was simply stopped would never post, and the
// test would report that the task did not end.
struct UnwindGuard {
    TerminateProbe* probe;
    ~UnwindGuard() { probe->unwound.post(); }
};

void BlockingEntry(SimWord parameter) {
    auto* probe = reinterpret_cast<TerminateProbe*>(parameter);
    UnwindGuard guard{probe};
    SimWord value = 0;
    // Posted before the blocking call, as nothing can be posted from inside it. The terminate
    // request may thus arrive shortly before the task blocks, and the task must end in that case
    // too.
    probe->ready.post();
    switch (probe->where) {
        case BlockIn::kSemaphoreWait: OSSemWaitExclSync(probe->sem, KAVO_FOREVER); break;
        case BlockIn::kMailboxReadForever:
            OSMboxRead(probe->mbox, KAVO_FOREVER, &value, nullptr, nullptr, nullptr, nullptr, nullptr);
            break;
        case BlockIn::kMailboxReadTimed:
            // Ten minutes, so that the end comes from the terminate request and not from the read
            // timing out.
            OSMboxRead(probe->mbox, 600000, &value, nullptr, nullptr, nullptr, nullptr, nullptr);
            break;
        // The task suspends itself, and nobody resumes it: the terminate request has to get it out
        // of the suspension.
        case BlockIn::kSuspended: OSTaskSuspend(probe->self); break;
        case BlockIn::kSleep: OSTaskSleep(600000); break;
        // Ends the calling task, so this call must not return either.
        case BlockIn::kSelf: OSTaskTerminate(probe->self); break;
    }
    // Reached only if the call above came back. The store comes before the guard's destructor, so
    // the flag is already set when the test sees unwound.
    probe->passedTheBlock.store(true);
}

class TerminateTest : public testing::TestWithParam<TerminateCase> {};

TEST_P(TerminateTest, BlockedTaskIsWokenAndEnds) {
    StartRuntime();
    auto* probe = new TerminateProbe;  // may be used by the task until it ends
    probe->where = GetParam().where;
    ASSERT_EQ(OSSemCreate("terminate_sem", SEM_TYPE_EXCL, &probe->sem), SIM_OK);
    // Uses up the initial count. Otherwise the wait of the semaphore case would succeed at once
    // and the task would run past its block.
    ASSERT_EQ(OSSemWaitExclSync(probe->sem, 0), SIM_OK);  // now taken
    ASSERT_EQ(OSMboxCreate("terminate_mbox", MBOX_TYPE_FIFO, &probe->mbox), SIM_OK);
    // Suspended: the handle must be known before the task runs.
    ASSERT_EQ(OSTaskCreateWithParameter("terminate_task", &BlockingEntry, 4, 4096, TASK_STATUS_SUSPENDED,
                                        reinterpret_cast<SimWord>(probe), &probe->self),
              SIM_OK);
    ASSERT_EQ(OSTaskResume(probe->self), SIM_OK);
    ASSERT_TRUE(probe->ready.wait());
    // In the self case the task issues the request itself, so a second one from here is left out.
    if (probe->where != BlockIn::kSelf) {
        ASSERT_EQ(OSTaskTerminate(probe->self), SIM_OK);
    }
    // Must come before the flag is read: while the task is still running, a false flag would prove
    // nothing.
    ASSERT_TRUE(probe->unwound.wait()) << "the task did not end";
    EXPECT_FALSE(probe->passedTheBlock.load());
    // The handle stays known after the task has ended, and its record keeps the final status.
    std::uint16_t status = 0, priority = 0;
    ASSERT_EQ(OSTaskQueryStatus(probe->self, &status, &priority), SIM_OK);
    EXPECT_EQ(status, TASK_STATUS_TERMINATED);
}

// The last argument names each case by its text, as in
// Cases/TerminateTest.BlockedTaskIsWokenAndEnds/Sleep, so a failure shows the kind of block
// instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminateTest,
    testing::Values(TerminateCase{"SemaphoreWait", BlockIn::kSemaphoreWait},
                    TerminateCase{"MailboxReadForever", BlockIn::kMailboxReadForever},
                    TerminateCase{"MailboxReadTimed", BlockIn::kMailboxReadTimed},
                    TerminateCase{"Suspended", BlockIn::kSuspended},
                    TerminateCase{"Sleep", BlockIn::kSleep}, TerminateCase{"Self", BlockIn::kSelf}),
    [](const testing::TestParamInfo<TerminateCase>& info) { return std::string(info.param.name); });

// The phone's task creation: the creator makes the enter semaphore, registers
// the task and waits; the task makes its own semaphore (which must start
// taken) and signals the creator.
struct EnterProbe {
    SimHandle enter = 0;
    SimHandle own = 0;
    SimResult ownFirstWait = 99;
};

void EnterProbeEntry(SimWord parameter) {
    auto* probe = reinterpret_cast<EnterProbe*>(parameter);
    OSSemCreate("enter_probe_semaphore", SEM_TYPE_EXCL, &probe->own);
    // A wait of 0 ms tests the initial state without blocking: SIM_TIMEOUT means the semaphore was
    // created taken, SIM_OK that it was free. The result is stored before the signal below, after
    // which the creator reads it.
    probe->ownFirstWait = OSSemWaitExclSync(probe->own, 0);
    OSSemSignalExclSync(probe->enter, 1);
}

TEST(EnterTaskMarker, AppliesToTheCreatorAndItsNewTaskOnly) {
    StartRuntime();
    EnterProbe& probe = *new EnterProbe;  // outlives the task
    // The name matters here: an exclusive semaphore is otherwise created free. Until this one is
    // deleted, those made by this thread and by its new task start taken as well.
    ASSERT_EQ(OSSemCreate("os_enter_task_semaphore", SEM_TYPE_EXCL, &probe.enter), SIM_OK);
    EXPECT_EQ(OSSemWaitExclSync(probe.enter, 0), SIM_TIMEOUT) << "the enter semaphore starts taken";

    SimHandle creatorSem = 0;
    ASSERT_EQ(OSSemCreate("creator_semaphore", SEM_TYPE_EXCL, &creatorSem), SIM_OK);
    EXPECT_EQ(OSSemWaitExclSync(creatorSem, 0), SIM_TIMEOUT) << "the creator's own semaphores start taken";

    // Another host thread creating a semaphore meanwhile is not caught.
    SimResult unrelatedFirstWait = 99;
    host::Thread unrelated;
    // Started as a plain host thread and not as a task, so it is neither the creator nor the
    // creator's new task. It is joined while the marker is still set, which makes its free
    // semaphore a real test.
    ASSERT_TRUE(unrelated.start("unrelated", [&] {
        SimHandle h = 0;
        OSSemCreate("unrelated_semaphore", SEM_TYPE_EXCL, &h);
        unrelatedFirstWait = OSSemWaitExclSync(h, 0);
    }));
    unrelated.join();
    EXPECT_EQ(unrelatedFirstWait, SIM_OK) << "an unrelated thread's semaphore starts free";

    SimHandle task = 0;
    ASSERT_EQ(OSTaskCreateWithParameter("enter_probe_task", &EnterProbeEntry, 5, 4096, TASK_STATUS_READY,
                                        reinterpret_cast<SimWord>(&probe), &task),
              SIM_OK);
    // Passes only once the new task has signalled, which orders the task's writes to the probe
    // before the reads below.
    ASSERT_EQ(OSSemWaitExclSync(probe.enter, kMustHappenMs), SIM_OK);
    EXPECT_EQ(probe.ownFirstWait, SIM_TIMEOUT) << "the new task's semaphore starts taken";
    ASSERT_EQ(OSSemDelete(probe.enter), SIM_OK);

    // Same thread and same type as creatorSem above, so the different outcome can only come from
    // the delete in between.
    SimHandle after = 0;
    ASSERT_EQ(OSSemCreate("after_enter", SEM_TYPE_EXCL, &after), SIM_OK);
    EXPECT_EQ(OSSemWaitExclSync(after, 0), SIM_OK) << "deleting clears the marker";
}

TEST(UserParameter, PointerSizedValuesRoundTripPerKind) {
    StartRuntime();
    SimHandle sem = 0, mbox = 0, port = 0, task = 0;
    ASSERT_EQ(OSSemCreate("param_sem", SEM_TYPE_RESERVE, &sem), SIM_OK);
    ASSERT_EQ(OSMboxCreate("param_mbox", MBOX_TYPE_FIFO, &mbox), SIM_OK);
    ASSERT_EQ(HWCreate("param_port", "test", KAVO_HW_DIRECTION_OUTPUT, 8, 0, 0, 0, nullptr, &port), SIM_OK);
    ASSERT_EQ(OSTaskCreate("param_task", &Noop, 4, 0, TASK_STATUS_SUSPENDED, &task), SIM_OK);
    const struct {
        std::uint16_t type;
        SimHandle handle;
    } cases[] = {{SIM_RESOURCE_SEMAPHORE, sem},
                 {SIM_RESOURCE_MAILBOX, mbox},
                 {SIM_RESOURCE_HW, port},
                 {SIM_RESOURCE_TASK, task}};
    // Needs more than 32 bits, so storage in a narrower type would lose the upper half and the
    // comparison would fail.
    SimWord value = static_cast<SimWord>(0x0123456789ABCDEFull);
    for (const auto& c : cases) {
        // Each kind gets a value of its own, ending in F0, F1, F2 and F3, so a leftover from the
        // kind before cannot pass as the right answer.
        ++value;
        ASSERT_EQ(OSResourceSetParameter(c.type, c.handle, value), SIM_OK);
        SimWord back = 0;
        ASSERT_EQ(OSResourceQueryParameter(c.type, c.handle, &back), SIM_OK);
        EXPECT_EQ(back, value) << "type " << c.type;
    }
    // Another type, a null handle or a handle of another kind: nothing changes.
    SimWord untouched = 77;
    // These queries report SIM_OK although they find nothing, and they leave the output alone. A
    // caller cannot learn this from the result and has to set the variable beforehand, as done
    // here with 77.
    EXPECT_EQ(OSResourceQueryParameter(3, sem, &untouched), SIM_OK);
    EXPECT_EQ(OSResourceQueryParameter(SIM_RESOURCE_SEMAPHORE, 0, &untouched), SIM_OK);
    EXPECT_EQ(OSResourceQueryParameter(SIM_RESOURCE_SEMAPHORE, mbox, &untouched), SIM_OK);
    EXPECT_EQ(untouched, 77u);
}

TEST(Trampoline, PassesArgumentAndResult) {
    const SimCallFunction twice = [](SimWord w) -> SimWord { return w * 2; };
    // This is 2 to the power of 32, so its lower 32 bits are all zero. A trampoline that narrowed
    // the argument or the result would return 0 instead of 0x200000000.
    const SimWord big = static_cast<SimWord>(0x100000000ull);
    EXPECT_EQ(SimCallTrampoline(twice, big), big * 2);
}

}  // namespace

}  // namespace task_test
