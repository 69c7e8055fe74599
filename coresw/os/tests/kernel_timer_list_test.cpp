// The normal timer list on the timer layer and the CTSI counter, driven by a
// clock of the test's own, without a running phone: the test plays the
// hardware timer (its interrupt comes when the span programmed last has
// passed on the counter) and takes the expiries off the owner's list. Every
// expiry comes at its timer's span after its start, never before, and less
// than two ticks after (beyond the interrupt's own delay), however the starts
// fall within a tick and whatever the other timers do meanwhile: started,
// stopped and restarted at the head and behind it, while the head expires,
// on every millisecond beside a long timer. The list counts whole ticks and
// the hardware is armed in whole ticks from its programming: a timer started
// within a tick may wait for the rest of that tick, and its interrupt for the
// part of a tick it was programmed in.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ctsi.h"
#include "hw_irq.h"
#include "kernel_harness.h"
#include "os.h"
#include "os_hw.h"
#include "simulation.h"

namespace kernel_timer_list_test {

namespace {

constexpr os_task_id kOwner = 3;
constexpr os_timer_id kTimers[] = {2, 3, 4, 5};

std::uint32_t g_ms = 0;
// With a count set, the clock moves on by g_jump_ms at that read: the host
// thread held between the counter's reads of one timer operation.
unsigned g_jump_after_reads = 0;
std::uint32_t g_jump_ms = 0;
std::uint32_t FakeClock() {
    if (g_jump_after_reads != 0 && --g_jump_after_reads == 0) g_ms += g_jump_ms;
    return g_ms;
}

class TimerList : public ::testing::Test {
protected:
    void SetUp() override {
        ctsi_clocks_set(FakeClock, nullptr);
        simulation_block_table_sort();
        simulation_access(ASIC_RESET, nullptr, 0);
        hw_irq_tables_clear_for_test();
        os_hw_reset_for_test();
        g_ms = 100000;
        for (const os_timer_id id : kTimers) tables_.timer(id, "T", kOwner);
        os_kernel_tables_use(tables_.get());
        os_timer_init(tables_.get()->timers);
    }
    void TearDown() override {
        for (const os_timer_id id : kTimers) os_timer_stop(id);
        while (os_expired_timer_take(kOwner)) {
        }
        hw_irq_tables_clear_for_test();
        os_kernel_tables_use(nullptr);
        ctsi_clocks_set(nullptr, nullptr);
    }

    void Start(os_timer_id id, std::uint16_t ticks) {
        os_timer_start(id, ticks);
        due_[id] = g_ms + ticks * OS_TICK_MS;
        started_[id] = ticks;
    }
    // What a stop hands back is the time left, in whole ticks within one.
    void Stop(os_timer_id id) {
        const std::uint16_t left = os_timer_stop(id);
        const auto found = due_.find(id);
        if (found == due_.end()) {
            EXPECT_EQ(left, 0) << what_ << ": timer " << id << " was not running";
            return;
        }
        const std::int64_t left_ms = static_cast<std::int64_t>(found->second) - g_ms;
        EXPECT_LE(left, started_[id]) << what_ << ": timer " << id;
        EXPECT_LT(static_cast<std::int64_t>(left) * OS_TICK_MS, left_ms + static_cast<std::int64_t>(OS_TICK_MS))
            << what_ << ": timer " << id << " hands back too much";
        EXPECT_GT(static_cast<std::int64_t>(left) * OS_TICK_MS + static_cast<std::int64_t>(OS_TICK_MS), left_ms)
            << what_ << ": timer " << id << " hands back too little";
        due_.erase(found);
    }
    // One millisecond on the counter; the interrupt of a programmed span
    // that has passed comes `irq_delay_ms_` later.
    void Step() {
        ++g_ms;
        if (os_hw_timer_due() == 0) {
            due_since_ = 0;
            return;
        }
        if (due_since_ == 0) due_since_ = g_ms;
        if (g_ms - due_since_ < irq_delay_ms_) return;
        due_since_ = 0;
        os_timer_interrupt();
        while (os_timer_record* t = os_expired_timer_take(kOwner)) {
            t->state = OS_TIMER_IDLE;  // received, as os_msg_receive leaves it
            const auto found = due_.find(t->id);
            if (found == due_.end()) {
                ADD_FAILURE() << what_ << ": timer " << t->id << " expired while not running";
                continue;
            }
            EXPECT_GE(g_ms, found->second) << what_ << ": timer " << t->id << " expired early";
            order_.push_back(t->id);
            EXPECT_LT(g_ms, found->second + 2 * OS_TICK_MS + irq_delay_ms_ + late_slack_ms_) << what_ << ": timer " << t->id << " late";
            due_.erase(found);
            ++expiries_;
        }
    }
    void Run(std::uint32_t ms) {
        // Bounded: a timer that never expires fails the case.
        if (ms > 400000) ms = 400000;
        for (std::uint32_t i = 0; i < ms; ++i) Step();
    }
    // Runs until every running timer has expired.
    void Drain() {
        for (int i = 0; i < 400000 && !due_.empty(); ++i) Step();
        EXPECT_TRUE(due_.empty()) << what_ << ": " << due_.size() << " timers never expired";
    }

    kt::Tables tables_;
    std::map<os_timer_id, std::uint32_t> due_;
    std::map<os_timer_id, std::uint16_t> started_;
    std::uint32_t due_since_ = 0;
    std::uint32_t irq_delay_ms_ = 0;
    // A start the clock moved on within may come as much later.
    std::uint32_t late_slack_ms_ = 0;
    unsigned expiries_ = 0;
    std::vector<os_timer_id> order_;
    std::string what_;
};

constexpr os_timer_id kA = 2, kB = 3, kC = 4, kD = 5;

struct Op {
    std::uint32_t at_ms;  // after the case's start
    char kind;            // 's' start, 'x' stop
    os_timer_id id;
    std::uint16_t ticks;
};
struct ListCase {
    const char* what;
    std::uint32_t phase_ms;  // where in a tick of the list the case starts
    std::uint32_t irq_delay_ms;
    std::vector<Op> ops;
};

// The list counts from a whole tick (the layer's last count); the phase
// puts the first start that many milliseconds into a tick.
TEST_F(TimerList, EveryExpiryWithinItsSpanAndTwoTicks) {
    const std::vector<ListCase> cases = {
        {"alone, started within a tick", 3, 0, {{0, 's', kA, 3}}},
        {"behind the head, started within a tick", 0, 0, {{0, 's', kA, 2}, {3, 's', kB, 5}}},
        {"at the head, displacing one started within a tick", 1, 0, {{0, 's', kA, 10}, {2, 's', kB, 2}}},
        {"displaced head and its successor on the same tick", 1, 0,
         {{0, 's', kA, 10}, {0, 's', kC, 10}, {3, 's', kB, 2}}},
        {"head stopped: its successor takes its part", 0, 0, {{0, 's', kA, 3}, {2, 's', kB, 5}, {4, 'x', kA, 0}}},
        {"stopped and restarted behind while the head expires", 0, 0,
         {{0, 's', kA, 2}, {1, 's', kB, 5}, {9, 'x', kB, 0}, {9, 's', kB, 3}}},
        {"restarted at the head as the head expires", 2, 0, {{0, 's', kA, 2}, {1, 's', kB, 20}, {12, 's', kA, 1}}},
        {"the same tick as the head, started later in it", 0, 0, {{0, 's', kA, 4}, {4, 's', kB, 3}}},
        {"interrupts 7 ms late", 2, 7, {{0, 's', kA, 2}, {1, 's', kB, 3}, {3, 's', kC, 1}}},
    };
    for (const ListCase& c : cases) {
        what_ = c.what;
        irq_delay_ms_ = c.irq_delay_ms;
        Run((c.phase_ms + OS_TICK_MS - os_hw_timer_elapsed_ms() % OS_TICK_MS) % OS_TICK_MS);
        std::uint32_t now = 0;
        for (const Op& op : c.ops) {
            Run(op.at_ms - now);
            now = op.at_ms;
            if (op.kind == 's') Start(op.id, op.ticks);
            else Stop(op.id);
        }
        Drain();
        Run(10);
    }
}

// A task that starts a 1-tick timer and stops it again on every
// millisecond or two (the Java task's wake-up on each slice) holds back no
// other timer: a 100-tick one started beside it comes in its time.
TEST_F(TimerList, ATimerRestartedOnEveryTurnHoldsNoOtherBack) {
    for (const std::uint32_t turn_ms : {1u, 2u, 3u, 4u, 6u, 7u}) {
        what_ = "a turn of " + std::to_string(turn_ms) + " ms";
        Run(turn_ms);  // another phase each time
        Start(kA, 100);
        for (int turn = 0; turn < 2000 && due_.count(kA); ++turn) {
            Start(kB, 1);
            Run(turn_ms);
            if (due_.count(kB)) Stop(kB);
        }
        Drain();
    }
}

// Starts, restarts and stops at random moments (a fixed seed): every expiry
// within its span and two ticks, every stop within a tick of the time left.
// (The interrupt comes on time here: a programming while it is late arms the
// hardware anew, which puts it off by as much again.)
TEST_F(TimerList, StartsAndStopsAtRandom) {
    for (const std::uint32_t seed : {1234u, 5678u}) {
        what_ = "random, seed " + std::to_string(seed);
        std::mt19937 random(seed);
        for (int i = 0; i < 3000; ++i) {
            const os_timer_id id = kTimers[random() % 4];
            const std::uint32_t choice = random() % 8;
            if (choice < 5) {
                if (due_.count(id)) Stop(id);
                Start(id, static_cast<std::uint16_t>(1 + random() % (choice == 0 ? 200 : 6)));
            } else if (choice == 5) {
                Stop(id);
            }
            Run(random() % 7);
        }
        Drain();
    }
    EXPECT_GT(expiries_, 1000u);
}

}  // namespace

// The clock moves on a few milliseconds, across a tick, in the middle of a
// timer's start (at each of its counter's reads in turn): a second timer of
// as many ticks started right after it still expires after it, as timers due
// on one tick do in the order they were started.
TEST_F(TimerList, SameTicksInTheOrderStartedWhenTheClockMovesOnWithinAStart) {
    for (unsigned reads = 1; reads <= 12; ++reads) {
        for (std::uint32_t phase = 1; phase < OS_TICK_MS; ++phase) {
            what_ = "the clock on at read " + std::to_string(reads) + ", " + std::to_string(phase) + " ms into a tick";
            Run((phase + OS_TICK_MS - os_hw_timer_elapsed_ms() % OS_TICK_MS) % OS_TICK_MS);
            order_.clear();
            const std::uint32_t before = g_ms;
            g_jump_after_reads = reads;
            g_jump_ms = OS_TICK_MS - phase + 1;
            os_timer_start(kB, 2);
            g_jump_after_reads = 0;
            due_[kB] = before + 2 * OS_TICK_MS;
            Start(kA, 2);
            Drain();
            EXPECT_EQ(order_, (std::vector<os_timer_id>{kB, kA})) << what_;
            Run(10);
        }
    }
}

// The phone's time is read from any thread (the host's clock, the tests'),
// and such a read must leave the phone's interrupt lock alone: taken from
// another thread, it changed the nesting level under the task that held it.
// Here a task takes the lock and releases all its levels while another
// thread's read is in progress (held at its counter read): the level must be
// 0 afterwards, where the read's own release had wrapped it to 0xFFFF and
// kept every interrupt out for good.
namespace {
std::mutex g_read_lock;
std::condition_variable g_read_changed;
bool g_read_inside = false;
bool g_read_go_on = false;
std::uint32_t HeldClock() {
    std::unique_lock<std::mutex> lock(g_read_lock);
    g_read_inside = true;
    g_read_changed.notify_all();
    g_read_changed.wait_for(lock, std::chrono::seconds(30), [] { return g_read_go_on; });
    return g_ms;
}
}  // namespace

TEST_F(TimerList, ATimeReadOnAnotherThreadLeavesTheInterruptLockAlone) {
    Run(7);
    const std::uint32_t expected = os_hw_time_ms_get();
    ASSERT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    ctsi_clocks_set(HeldClock, nullptr);
    std::uint32_t read = 0;
    std::thread reader([&read] { read = os_hw_time_ms_get(); });
    {
        std::unique_lock<std::mutex> lock(g_read_lock);
        ASSERT_TRUE(g_read_changed.wait_for(lock, std::chrono::seconds(30), [] { return g_read_inside; }));
    }
    os_int_lock();
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 1) << "the read holds no level of its own";
    os_int_unlock();
    {
        std::lock_guard<std::mutex> lock(g_read_lock);
        g_read_go_on = true;
    }
    g_read_changed.notify_all();
    reader.join();
    ctsi_clocks_set(FakeClock, nullptr);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    EXPECT_EQ(read, expected);
}

// The clock moves on across a tick in the middle of a start while other
// timers run (the host thread held between the list's update and the read of
// the part of a tick the start falls in): the new timer counts from where
// the clock is at the part's read, never from the tick the list was brought
// up to, and comes no earlier than its span after the start, both as the
// new head and behind a shorter timer.
TEST_F(TimerList, NoExpiryEarlyWhenTheClockMovesOnWithinAStartBesideOthers) {
    for (const std::uint16_t ticks : {std::uint16_t{20}, std::uint16_t{600}}) {
        for (unsigned reads = 1; reads <= 12; ++reads) {
            for (std::uint32_t phase = 0; phase < OS_TICK_MS; ++phase) {
                for (std::uint32_t over = 0; over < 2 * OS_TICK_MS; ++over) {
                    what_ = std::to_string(ticks) + " ticks, the clock on at read " + std::to_string(reads) + " by " +
                            std::to_string(OS_TICK_MS - phase + over) + " ms, " + std::to_string(phase) +
                            " ms into a tick";
                    // The others start on a whole tick, and with them the
                    // hardware's spans: the shorter one's interrupt comes on
                    // the tick the new timer counts from.
                    Run((OS_TICK_MS - os_hw_timer_elapsed_ms() % OS_TICK_MS) % OS_TICK_MS);
                    Start(kD, 1000);
                    Start(kC, 100);
                    Run(3 * OS_TICK_MS + phase);
                    const std::uint32_t before = g_ms;
                    g_jump_after_reads = reads;
                    g_jump_ms = OS_TICK_MS - phase + over;
                    late_slack_ms_ = g_jump_ms;
                    os_timer_start(kB, ticks);
                    g_jump_after_reads = 0;
                    due_[kB] = before + ticks * OS_TICK_MS;
                    started_[kB] = ticks;
                    Drain();
                    if (HasFailure()) return;
                    Run(10);
                }
            }
        }
    }
}

}  // namespace kernel_timer_list_test
