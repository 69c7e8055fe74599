// Kernel services on a small task table: messages, timers, semaphores,
// priorities, the FIQ deferral queues, the snapshot and the fatal path.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

#include "reset_exit.h"
#include "host/fatal.h"
#include "kernel_harness.h"
#include "os_fiqueue.h"
#include "os_snapshot.h"

namespace kernel_services_test {

namespace {

constexpr os_task_id kA = 2;
constexpr os_task_id kB = 3;
constexpr os_task_id kC = 4;
constexpr os_timer_id kTimerA = 2;
constexpr os_timer_id kTimerB = 3;
constexpr os_timer_id kTimerOther = 4;
constexpr os_timer_id kTimerPeriodic = 5;
constexpr os_sem_id kSem = 10;

std::vector<SimWord> received;
std::vector<char> order;

// ---- Message order: timer expiry, then fast, then normal; FIFO in each ----

void order_receiver() {
    os_task_suspend(kA);  // until the sender has queued everything
    for (int i = 0; i < 6; ++i) received.push_back(os_msg_receive());
    EXPECT_EQ(received, (std::vector<SimWord>{OS_TIMER_MSG_BASE + kTimerA, 10, 11, 1, 2, 3}));
    EXPECT_EQ(os_msg_count_read(), 0);
    kt::finish();
}

void order_sender() {
    for (SimWord w : {1, 2, 3}) EXPECT_TRUE(os_msg_send_no_wait(kA, w));
    for (SimWord w : {10, 11}) EXPECT_TRUE(os_fastmsg_send_no_wait(kA, w));
    os_timer_start(kTimerA, 1);
    os_timer_start(kTimerB, 4);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerB);  // kTimerA has expired by now
    os_task_resume(kA);
    os_msg_receive();
}

TEST(KernelMessages, TimerExpiryFirstThenFastThenNormalEachInOrder) {
    kt::Tables t;
    t.task(kA, "RECEIVER", order_receiver, 10);
    t.task(kB, "SENDER", order_sender, 5);
    t.timer(kTimerA, "TIMER_A", kA);
    t.timer(kTimerB, "TIMER_B", kB);
    kt::resume_order({kA, kB});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- A fast-only receive waits for a fast message or a timer expiry ----

void select_receiver() {
    EXPECT_TRUE(os_msg_send_no_wait(kA, 1));
    os_fastmsg_select();
    EXPECT_EQ(os_msg_count_read(), 1);  // the normal message still counts
    // Blocks with the normal message waiting; the sender's fast one ends it.
    EXPECT_EQ(os_msg_receive(), 10u);
    // Receiving it cleared the selection: the normal message is next.
    EXPECT_EQ(os_msg_receive(), 1u);
    // A timer expiry also ends the wait and clears the selection.
    EXPECT_TRUE(os_msg_send_no_wait(kA, 2));
    os_fastmsg_select();
    os_timer_start(kTimerA, 1);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerA);
    EXPECT_EQ(os_msg_receive(), 2u);
    // Without a selection a normal message is taken as usual.
    EXPECT_TRUE(os_msg_send_no_wait(kA, 3));
    EXPECT_EQ(os_msg_receive(), 3u);
    EXPECT_EQ(os_msg_count_read(), 0);
    kt::finish();
}

void select_sender() {
    // Runs only once the receiver waits: it is the less urgent task.
    EXPECT_TRUE(os_fastmsg_send_no_wait(kA, 10));
    os_msg_receive();
}

TEST(KernelMessages, FastOnlyReceiveWaitsForAFastMessageOrATimer) {
    kt::Tables t;
    t.task(kA, "RECEIVER", select_receiver, 10);
    t.task(kB, "SENDER", select_sender, 20);
    t.timer(kTimerA, "TIMER_A", kA);
    kt::resume_order({kA, kB});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- A full ring blocks its sender until a receive ----

std::atomic<int> sent{0};

void full_receiver() {
    if (sent.load() == 0) {
        os_task_suspend(kA);  // first run: wait for the sender to fill the ring
    }
    EXPECT_EQ(sent.load(), 3);  // the sender is blocked on its fourth message
    for (int i = 0; i < 5; ++i) received.push_back(os_msg_receive());
    EXPECT_EQ(received, (std::vector<SimWord>{1, 2, 3, 4, 5}));
    kt::finish();
}

void full_sender() {
    for (SimWord w : {1, 2, 3}) {
        os_msg_send_wait(kA, w);
        ++sent;
    }
    EXPECT_FALSE(os_msg_send_no_wait(kA, 99));  // a ring of 4 holds 3
    os_msg_send_wait(kA, 4);
    ++sent;
    os_msg_send_wait(kA, 5);
    os_msg_receive();
}

TEST(KernelMessages, FullRingBlocksTheSenderUntilAReceive) {
    kt::Tables t;
    t.task(kA, "RECEIVER", full_receiver, 10, 4);
    t.task(kB, "SENDER", full_sender, 20);
    kt::resume_order({kA, kB, kA});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Start message, priorities ----

void start_message_task() {
    EXPECT_EQ(os_msg_receive(), OS_START_MSG);
    const std::uint8_t prior = os_task_change_prior(0);
    EXPECT_EQ(prior, 10);
    EXPECT_EQ(os_task_change_prior(255), 10);
    EXPECT_EQ(os_task_change_prior(12), 10);
    EXPECT_EQ(os_task_change_prior(10), 12);
    EXPECT_EQ(os_task_id_get("START_TASK"), kA);
    EXPECT_EQ(os_task_id_get("NO_SUCH_TASK"), OS_ERR_UNKNOWN_ID);
    EXPECT_STREQ(os_task_name_get(kA), "START_TASK");
    kt::finish();
}

TEST(KernelTasks, StartMessageComesFirstAndBadPrioritiesAreRefused) {
    kt::Tables t;
    t.task(kA, "START_TASK", start_message_task, 10, 8, 4, 1);
    kt::resume_order({kA});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// Two ready tasks of equal priority alternate at each scheduling point.
void equal_a() {
    for (int i = 0; i < 3; ++i) {
        order.push_back('a');
        os_schedule();
    }
    os_msg_receive();
}
void equal_b() {
    for (int i = 0; i < 3; ++i) {
        order.push_back('b');
        os_schedule();
    }
    EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'a', 'b', 'a', 'b'}));
    kt::finish();
}
void equal_starter() {
    os_task_resume(kA);  // both become ready behind this more urgent task
    os_task_resume(kB);
    os_msg_receive();
}

TEST(KernelTasks, EqualPrioritiesAlternateAtSchedulingPoints) {
    kt::Tables t;
    t.task(kA, "EQUAL_A", equal_a, 30);
    t.task(kB, "EQUAL_B", equal_b, 30);
    t.task(kC, "STARTER", equal_starter, 5);
    kt::resume_order({kC});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Timers ----

// Times below are read on the phone's clock (the counter the timers run on):
// an expiry may come late on a busy machine, never early.

// Runs `entry` as the one task, owning kTimerA, kTimerB and kTimerOther.
int run_timer_task(void (*entry)()) {
    kt::Tables t;
    t.task(kA, "TIMER_TASK", entry, 10);
    t.timer(kTimerA, "TIMER_A", kA);
    t.timer(kTimerB, "TIMER_B", kA);
    t.timer(kTimerOther, "TIMER_OTHER", kA);
    kt::resume_order({kA});
    return kt::run_phone(t);
}

void two_tick_timer() {
    for (int round = 0; round < 5; ++round) {
        const std::uint32_t start = os_hw_time_ms_get();
        os_timer_start(kTimerA, 2);
        EXPECT_LE(os_timer_read(kTimerA), 2);
        EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerA);
        EXPECT_GE(os_hw_time_ms_get() - start, 2 * OS_TICK_MS) << "round " << round;
        EXPECT_EQ(os_timer_read(kTimerA), 0);
    }
    kt::finish();
}

TEST(KernelTimers, TwoTickTimerArrivesAsItsWordAndNeverEarly) { EXPECT_EQ(run_timer_task(two_tick_timer), 0); }

// Far beyond anything the rounds below wait for.
constexpr std::uint16_t kFar = 12000;  // one minute

void busy_other_timers() {
    for (int round = 0; round < 5; ++round) {
        const std::uint32_t start = os_hw_time_ms_get();
        os_timer_start(kTimerA, 2);
        // Work on other timers while time passes (at least once, however
        // much time a busy machine let pass already): none of it may shorten
        // kTimerA.
        do {
            os_timer_start(kTimerOther, 40);
            EXPECT_LE(os_timer_read(kTimerOther), 40);
            EXPECT_LE(os_timer_read(kTimerA), 2);
            EXPECT_LE(os_timer_stop(kTimerOther), 40);
            os_timer_start(kTimerOther, kFar);
        } while (os_hw_time_ms_get() - start < 12);
        EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerA);
        EXPECT_GE(os_hw_time_ms_get() - start, 2 * OS_TICK_MS);
        EXPECT_GT(os_timer_stop(kTimerOther), 0);
    }
    EXPECT_EQ(os_timer_stop(kTimerOther), 0);  // idle
    kt::finish();
}

// The next expiry; kTimerA's, whenever it comes, is noted with its time.
SimWord receive_noting_a(std::uint32_t& a_at) {
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w != OS_TIMER_MSG_BASE + kTimerA) return w;
        EXPECT_EQ(a_at, 0u) << "kTimerA came twice";
        a_at = os_hw_time_ms_get();
    }
}

void sleepy_other_timers() {
    // The same while the task lets the idle task sleep between the operations.
    // On a busy machine kTimerA may come due before the short timers' steps
    // are through; it is then taken in between, and only its time is checked.
    for (int round = 0; round < 5; ++round) {
        std::uint32_t a_at = 0;
        const std::uint32_t start = os_hw_time_ms_get();
        os_timer_start(kTimerA, 40);
        os_timer_start(kTimerB, 1);
        EXPECT_EQ(receive_noting_a(a_at), OS_TIMER_MSG_BASE + kTimerB);
        os_timer_start(kTimerOther, 1);
        EXPECT_EQ(receive_noting_a(a_at), OS_TIMER_MSG_BASE + kTimerOther);
        os_timer_start(kTimerOther, 100);
        os_timer_read(kTimerOther);
        os_timer_stop(kTimerOther);
        if (a_at == 0) {
            EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerA);
            a_at = os_hw_time_ms_get();
        }
        EXPECT_GE(a_at - start, 40 * OS_TICK_MS) << "round " << round;
    }
    EXPECT_EQ(os_msg_count_read(), 0);
    kt::finish();
}

TEST(KernelTimers, OtherTimersDoNotShortenARunningTimer) {
    EXPECT_EQ(run_timer_task(busy_other_timers), 0);
    EXPECT_EQ(run_timer_task(sleepy_other_timers), 0);
}

// The MCU timer is started in the idle task's wait, from the commands each
// programming of the timer layer sends it. A task that runs on without
// blocking keeps that wait from its turn, so its programmings pile up, more
// than the command mailbox holds (1024): here the longest wait (the list
// emptied) and 2000 ticks, by turns. The last one still counts: a 1-tick
// timer started then comes on the phone's clock long before either of those
// spans, however late a busy machine lets it come.
void programmings_pile_up() {
    for (int i = 0; i < 700; ++i) {
        os_timer_stop(kTimerB);
        os_timer_start(kTimerB, 2000);
    }
    const std::uint32_t from = os_hw_time_ms_get();
    os_timer_start(kTimerA, 1);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerA);
    EXPECT_LT(os_hw_time_ms_get() - from, 1000 * OS_TICK_MS) << "the 1-tick timer waited for an older span";
    os_timer_stop(kTimerB);
    kt::finish();
}

TEST(KernelTimers, TheLastProgrammingCountsWhenTheIdleWaitHadNoTurn) {
    EXPECT_EQ(run_timer_task(programmings_pile_up), 0);
}

// A stopped timer's remaining ticks go to the timer behind it, so that the
// later timer keeps its own expiry.
void stop_hands_on() {
    struct Step {
        const char* what;
        std::uint16_t stopped_ticks;
        std::uint16_t kept_ticks;
        bool stopped_first;  // started first (behind) or second (ahead)
    };
    const Step steps[] = {
        {"head of the list", 20, 40, false},
        {"middle of the list", 40, 60, true},
    };
    for (const Step& s : steps) {
        const std::uint32_t start = os_hw_time_ms_get();
        if (s.stopped_first) {
            os_timer_start(kTimerOther, 20);  // the head in front of both
            os_timer_start(kTimerA, s.stopped_ticks);
            os_timer_start(kTimerB, s.kept_ticks);
        } else {
            os_timer_start(kTimerB, s.kept_ticks);
            os_timer_start(kTimerA, s.stopped_ticks);
        }
        const std::uint16_t left = os_timer_stop(kTimerA);
        EXPECT_LE(left, s.stopped_ticks) << s.what;
        EXPECT_LE(os_timer_read(kTimerB), s.kept_ticks) << s.what;
        if (s.stopped_first) {
            EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerOther) << s.what;
            EXPECT_GE(os_hw_time_ms_get() - start, 20 * OS_TICK_MS) << s.what;
        }
        EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerB) << s.what;
        EXPECT_GE(os_hw_time_ms_get() - start, s.kept_ticks * OS_TICK_MS) << s.what << ": the later timer came early";
        EXPECT_EQ(os_timer_stop(kTimerA), 0) << s.what;
    }
    EXPECT_EQ(os_msg_count_read(), 0);
    kt::finish();
}

TEST(KernelTimers, AStoppedTimerHandsItsTicksToTheNext) { EXPECT_EQ(run_timer_task(stop_hands_on), 0); }

// The helper task releases semaphore 2 when its own timer expires, so that
// the timer task can wait without receiving (its expiries stay pending).
void release_on_timer() {
    for (;;) {
        EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerOther);
        os_sem_release(2);
    }
}

void wait_pending(std::uint16_t ticks) {
    os_timer_start(kTimerOther, ticks);
    os_sem_reserve(2);  // semaphore 2 starts taken: blocks until the helper releases it
}

void timer_order_and_restart() {
    // Two timers due at the same tick expire in the order they were started.
    os_timer_start(kTimerB, 2);
    os_timer_start(kTimerA, 2);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerB);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerA);
    // Restarting a timer whose expiry is pending removes the pending expiry.
    os_timer_start(kTimerA, 1);
    wait_pending(3);
    EXPECT_EQ(os_msg_count_read(), 1);
    os_timer_start(kTimerA, 2);
    EXPECT_EQ(os_msg_count_read(), 0);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerA);
    // A periodic timer whose expiry is unread is queued once and keeps running.
    os_timer_start(kTimerPeriodic, 1);
    wait_pending(6);
    EXPECT_EQ(os_msg_count_read(), 1);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerPeriodic);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kTimerPeriodic);
    EXPECT_LE(os_timer_stop(kTimerPeriodic), 1);
    EXPECT_EQ(os_timer_stop(kTimerA), 0);  // expired and received: idle
    kt::finish();
}

TEST(KernelTimers, SameTickOrderRestartAndPeriodicDelivery) {
    kt::Tables t;
    t.task(kA, "TIMER_TASK", timer_order_and_restart, 10);
    t.task(kB, "HELPER", release_on_timer, 5);
    t.timer(kTimerA, "TIMER_A", kA);
    t.timer(kTimerB, "TIMER_B", kA);
    t.timer(kTimerOther, "TIMER_OTHER", kB);
    t.timer(kTimerPeriodic, "TIMER_P", kA, OS_TIMER_FLAG_MESSAGE | OS_TIMER_FLAG_PERIODIC);
    kt::resume_order({kB, kA});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Semaphores ----

void sem_holder() {
    os_sem_reserve(kSem);
    os_task_suspend(kA);
    os_sem_release(kSem);  // wakes the best waiter; this more urgent task goes on
    EXPECT_TRUE(order.empty());
    os_msg_receive();
}
void sem_low() {
    os_sem_reserve(kSem);
    order.push_back('L');
    EXPECT_EQ(order, (std::vector<char>{'H', 'L'}));
    os_sem_release(kSem);
    kt::finish();
}
void sem_high() {
    os_sem_reserve(kSem);
    order.push_back('H');
    os_sem_release(kSem);
    os_msg_receive();
}

TEST(KernelSemaphores, BinarySemaphoreHandsOverByPriority) {
    kt::Tables t;
    t.task(kA, "HOLDER", sem_holder, 5);
    t.task(kB, "LOW", sem_low, 20);
    t.task(kC, "HIGH", sem_high, 10);
    kt::resume_order({kA, kB, kC, kA});
    EXPECT_EQ(kt::run_phone(t), 0);
}

void sem_release_free() {
    os_sem_release(kSem);  // fatal: a binary semaphore released while free
    ADD_FAILURE() << "os_error returned";
    kt::finish();
}

TEST(KernelSemaphores, ReleasingAFreeBinarySemaphoreResetsThePhone) {
    kt::Tables t;
    t.task(kA, "TASK", sem_release_free, 10);
    kt::resume_order({kA});
    EXPECT_EQ(kt::run_phone(t), reset_exit_code(22));
}

// ---- FIQ deferral ----

void fiq_receiver() {
    for (int i = 0; i < 32; ++i) received.push_back(os_msg_receive());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(received[i], static_cast<SimWord>(1000 + i));
    kt::finish();
}
void fiq_poster() {
    const unsigned long refused = fiqueue_refused_count();
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(fiqueue_post_msg(kA, 1000 + i));
    EXPECT_FALSE(fiqueue_post_msg(kA, 9999));  // a full ring refuses
    EXPECT_EQ(fiqueue_refused_count(), refused + 1);
    os_msg_receive();  // the handler runs at this scheduling point
}

TEST(KernelFiqQueues, DeferredMessagesArriveInOrderAndAFullRingRefuses) {
    kt::Tables t;
    t.task(kA, "RECEIVER", fiq_receiver, 20, 40);
    t.task(kB, "POSTER", fiq_poster, 10);
    kt::resume_order({kA, kB});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Snapshot ----

bool bit(const std::uint8_t* bits, unsigned index) { return bits[index / 8] & (0x80u >> (index % 8)); }

void snapshot_task() {
    os_timer_start(kTimerA, 100);
    os_sem_reserve(kSem);
    os_state_snapshot_take();
    const os_state_snapshot& s = os_state_snapshot_get();
    for (unsigned id = 0; id < OS_TIMER_AMOUNT; ++id) EXPECT_EQ(bit(s.timers, id), id == kTimerA) << id;
    EXPECT_EQ(s.task_states[kA], OS_TASK_RUNNING);
    EXPECT_EQ(s.task_states[OS_IDLE_TASK], OS_TASK_READY);
    EXPECT_EQ(s.task_states[kB], OS_TASK_SUSPENDED);
    for (unsigned id = 0; id < OS_SEM_AMOUNT; ++id) {
        EXPECT_EQ(bit(s.semaphores, id), id != kSem && id != 2 && id != 3) << id;
    }
    for (int set = 0; set < OS_BLOCK_SET_COUNT; ++set) {
        EXPECT_EQ(s.block_sets[set], os_block_set_table[set].count) << set;
    }
    std::uint8_t running = 0;
    std::uint8_t stacks[51];
    std::uint16_t sets[OS_BLOCK_SET_COUNT];
    os_block_statistics_get(stacks, sets, &running);
    EXPECT_EQ(running, kA);
    for (std::uint8_t f : stacks) EXPECT_EQ(f, 0);
    // A free block of set 3 whose link leaves the set: the walk stops there
    // and the set's word is the complement of the one block counted.
    void* p = os_block_alloc(40);
    std::uintptr_t shadow;
    std::memcpy(&shadow, static_cast<unsigned char*>(p) - OS_BLOCK_HOST_HEADER, sizeof shadow);
    auto* head = reinterpret_cast<os_block*>(shadow - offsetof(os_block, shadow));
    os_block_dealloc(p);  // now the head of the set's free list
    const std::uintptr_t link = head->link;
    head->link = 0x1000;
    os_state_snapshot_take();
    for (int set = 0; set < OS_BLOCK_SET_COUNT; ++set) {
        EXPECT_EQ(s.block_sets[set], set == 3 ? static_cast<std::uint16_t>(~1u) : os_block_set_table[set].count)
            << set;
    }
    head->link = link;
    // Monitor records: set, rotate, read back; a bad selector asserts.
    os_mon_record2_set(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(os_mon_record2_get(1)->value32[2], 6u);
    os_mon_records_rotate();
    EXPECT_EQ(os_mon_record2_get(0)->value8[1], 2);
    EXPECT_EQ(os_mon_record2_get(1)->value8[1], 0);
    const unsigned long asserts = host::assert_report_count();
    EXPECT_EQ(os_mon_record1_get(2), nullptr);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    os_timer_stop(kTimerA);
    os_sem_release(kSem);
    kt::finish();
}

TEST(KernelSnapshot, RecordsMatchTheState) {
    kt::Tables t;
    t.task(kA, "SNAPSHOT", snapshot_task, 10);
    t.task(kB, "SLEEPER", snapshot_task, 20);
    t.timer(kTimerA, "TIMER_A", kA);
    kt::resume_order({kA});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace kernel_services_test
