// Framework timers in a test task: order and lateness, stop, remaining time,
// periodic timers on each list, the store's limit and the list choice. Times
// are read on the phone's clock; timers that must count from one instant are
// started while it is held.
#include <algorithm>
#include <functional>

#include "cm_timer.h"
#include "fw_test_support.h"

namespace timer_test {

namespace {

using namespace fwt;

constexpr os_timer_id kShort = 2, kMedium = 3, kLong = 4;

CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[4];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, nullptr, "CM_T", 4, 0, kCmX};

std::uint32_t now_ms() { return os_hw_time_ms_get(); }

// The ticks a timer reports left are whole ticks, rounded down, and a start
// may fall inside a tick: the time gone since it counts in whole ticks
// rounded up, or the two fall a tick short of the timer's length.
std::uint32_t TicksSince(std::uint32_t t0) { return (now_ms() - t0 + OS_TICK_MS - 1) / OS_TICK_MS; }

struct Fired {
    std::uint32_t handle;
    std::uint8_t user;
    std::uint32_t at_ms;
};
std::vector<Fired> fired;
std::uint32_t stop_inside = 0;   // a periodic timer stopped in its own expiry
std::uint32_t start_inside = 0;  // started by that same expiry

long Count(std::uint8_t user) {
    return std::count_if(fired.begin(), fired.end(), [user](const Fired& f) { return f.user == user; });
}

OocWord Expiry(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    fired.push_back({static_cast<std::uint32_t>(a1), static_cast<std::uint8_t>(a2), now_ms()});
    if (a1 == stop_inside && Count(static_cast<std::uint8_t>(a2)) == 3) {
        CM_Timer_Stop(stop_inside);
        CM_Timer_Start(start_inside, 20);
    }
    return 0;
}
const OocEvent kClientEvents[] = {{CM_TIMER_EXPIRY, Expiry}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &Object_Class, kClientEvents, 0, sizeof(OocObject), "TimerClient"};
OocObject client{&kClientClass};
OocObject other{&kClientClass};

void RunUntil(const CM_TaskLoopConfig& cfg, const std::function<bool()>& done) {
    while (!done()) CM_TaskLoop_Handle(cfg, os_msg_receive());
}

// Expiries of `user`, each at least `ticks` after the one before (the first
// after `start`): a periodic timer is armed again at every expiry.
void ExpectPeriodic(std::uint8_t user, std::uint32_t start, std::uint16_t ticks, long count) {
    std::uint32_t before = start;
    long n = 0;
    for (const Fired& f : fired) {
        if (f.user != user) continue;
        EXPECT_GE(f.at_ms - before, ticks * OS_TICK_MS) << "expiry " << n << " of timer " << int(user) << " early";
        before = f.at_ms;
        ++n;
    }
    EXPECT_EQ(n, count) << "expiries of timer " << int(user);
}

void TimersTask() {
    static const CM_TimerPair pairs[] = {{kShort, 1}, {kMedium, 1}, {kLong, 3}};
    static const CM_TaskLoopConfig cfg = {&kInst, pairs, 3, nullptr, nullptr, nullptr};
    CM_TaskLoop_Init(cfg);

    // The first handles of an empty store.
    const std::uint32_t h1 = CM_Timer_Create(CM_TIMER_ONESHOT, 1, &client);
    const std::uint32_t h2 = CM_Timer_Create(CM_TIMER_ONESHOT, 2, &client);
    EXPECT_EQ(h1, 32u);
    EXPECT_EQ(h2, 33u);
    const std::uint32_t h3 = CM_Timer_Create(CM_TIMER_ONESHOT, 3, &client);
    const std::uint32_t h4 = CM_Timer_Create(CM_TIMER_ONESHOT, 4, &client);
    const std::uint32_t stopped = CM_Timer_Create(CM_TIMER_ONESHOT, 9, &client);

    // Expiry in order, never early; equal times in start order; a stopped timer never fires.
    std::uint32_t t0;
    {
        kt::ClockHold hold;
        t0 = now_ms();
        CM_Timer_Start(h3, 12);
        CM_Timer_Start(h1, 4);
        CM_Timer_Start(stopped, 6);
        CM_Timer_Start(h2, 8);
        CM_Timer_Start(h4, 8);
        EXPECT_EQ(CM_Timer_Remaining(h2), 8u);
        EXPECT_EQ(CM_Timer_Remaining(h3), 12u);
        EXPECT_EQ(CM_Timer_Started(h3), 12u);
        CM_Timer_Stop(stopped);
        EXPECT_EQ(CM_Timer_Remaining(stopped), 0u);
        EXPECT_EQ(CM_Timer_Started(stopped), 0u);
    }
    RunUntil(cfg, [] { return fired.size() >= 4; });
    ASSERT_EQ(fired.size(), 4u);
    const std::uint8_t order[] = {1, 2, 4, 3};
    const std::uint16_t ticks[] = {4, 8, 8, 12};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fired[i].user, order[i]);
        EXPECT_GE(fired[i].at_ms - t0, ticks[i] * OS_TICK_MS) << "timer " << int(order[i]) << " fired early";
    }
    // Remaining while running, read again after the other timer's expiry:
    // no more than is left after it, no less than is left on the clock.
    fired.clear();
    {
        kt::ClockHold hold;
        t0 = now_ms();
        CM_Timer_Start(h1, 40);
        CM_Timer_Start(h2, 10);
    }
    RunUntil(cfg, [] { return !fired.empty(); });
    {
        kt::ClockHold hold;
        const std::uint32_t left = CM_Timer_Remaining(h1);
        EXPECT_LE(left, 30u);
        EXPECT_GE(left + TicksSince(t0), 40u);
        CM_Timer_Stop(h1);
    }

    // Start (h, 0) counts as one tick.
    fired.clear();
    t0 = now_ms();
    CM_Timer_Start(h2, 0);
    RunUntil(cfg, [] { return fired.size() == 1; });
    EXPECT_GE(fired[0].at_ms - t0, OS_TICK_MS);

    // A periodic timer expires again and again; stopped in its third expiry
    // it comes no more: the timer started there expires after it would have.
    fired.clear();
    stop_inside = CM_Timer_Create(CM_TIMER_PERIODIC, 7, &client);
    start_inside = h4;
    t0 = now_ms();
    CM_Timer_Start(stop_inside, 2);
    // (A periodic timer found stopped before its third expiry ends the wait.)
    RunUntil(cfg, [] { return Count(4) == 1 || (Count(7) < 3 && CM_Timer_OsTimerOf(stop_inside) == TIMER_NOT_USED); });
    ExpectPeriodic(7, t0, 2, 3);

    // A periodic timer of the long type runs on the long list and is armed
    // again at each expiry like the others.
    fired.clear();
    const std::uint32_t long_periodic = CM_Timer_Create(CM_TIMER_PERIODIC_LONG, 8, &client);
    t0 = now_ms();
    CM_Timer_Start(long_periodic, 3);
    EXPECT_EQ(CM_Timer_OsTimerOf(long_periodic), kLong);
    RunUntil(cfg, [long_periodic] { return Count(8) == 3 || CM_Timer_OsTimerOf(long_periodic) != kLong; });
    CM_Timer_Stop(long_periodic);
    ExpectPeriodic(8, t0, 3, 3);
    EXPECT_EQ(CM_Timer_Remaining(long_periodic), 0u);

    // The lists: 199 ticks short, 200 medium, the long types on the long list.
    const std::uint32_t l = CM_Timer_Create(CM_TIMER_ONESHOT_LONG, 5, &client);
    CM_Timer_Start(h1, 199);
    EXPECT_EQ(CM_Timer_OsTimerOf(h1), kShort);
    CM_Timer_Start(h1, 200);
    EXPECT_EQ(CM_Timer_OsTimerOf(h1), kMedium);
    CM_Timer_Start(l, 3);
    EXPECT_EQ(CM_Timer_OsTimerOf(l), kLong);
    CM_Timer_Stop(h1);
    CM_Timer_Stop(l);

    // The store holds 378 timers: the 379th is refused, a deleted handle comes back.
    CM_Timer_DeleteAll(&client);
    std::vector<std::uint32_t> all;
    for (unsigned i = 0; i < CM_TIMER_MAX; ++i) all.push_back(CM_Timer_Create(CM_TIMER_ONESHOT, 0, &other));
    EXPECT_EQ(std::count(all.begin(), all.end(), 0u), 0);
    EXPECT_EQ(all[14], 288u);  // first record of the second block
    EXPECT_EQ(CM_Timer_Create(CM_TIMER_ONESHOT, 0, &other), 0u);
    EXPECT_EQ(CM_Timer_Delete(all[100]), 1);
    EXPECT_EQ(CM_Timer_Delete(all[100]), 0);
    EXPECT_EQ(CM_Timer_Create(CM_TIMER_ONESHOT, 0, &other), all[100]);
    EXPECT_EQ(CM_Timer_Create(4, 0, &other), 0u);  // no such type
    CM_Timer_DeleteAll(&other);
    kt::finish();
}

TEST(FrameworkTimers, OrderLatenessStopRemainingLimitAndLists) {
    kt::Tables t;
    t.task(kTaskX, "TASK_T", TimersTask, 10, 16, 4);
    t.timer(kShort, "CM_T_SHORT", kTaskX);
    t.timer(kMedium, "CM_T_MEDIUM", kTaskX);
    t.timer(kLong, "CM_T_LONG", kTaskX);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// A task with a single OS timer keeps every timer on it, and its long
// periodic timer there expires again and again.
void SingleTask() {
    static const CM_TimerPair pairs[] = {{kShort, 1}};
    static const CM_TaskLoopConfig cfg = {&kInst, pairs, 1, nullptr, nullptr, nullptr};
    CM_TaskLoop_Init(cfg);
    const std::uint32_t a = CM_Timer_Create(CM_TIMER_ONESHOT, 1, &client);
    const std::uint32_t b = CM_Timer_Create(CM_TIMER_PERIODIC_LONG, 2, &client);
    std::uint32_t t0;
    {
        kt::ClockHold hold;
        t0 = now_ms();
        CM_Timer_Start(a, 250);
        CM_Timer_Start(b, 3);
    }
    EXPECT_EQ(CM_Timer_OsTimerOf(a), kShort);
    EXPECT_EQ(CM_Timer_OsTimerOf(b), kShort);
    RunUntil(cfg, [b] { return Count(2) == 3 || CM_Timer_OsTimerOf(b) != kShort; });
    CM_Timer_Stop(b);
    ExpectPeriodic(2, t0, 3, 3);
    // The one-shot timer behind it on the same list keeps its own time.
    {
        kt::ClockHold hold;
        EXPECT_EQ(Count(1), 0);
        EXPECT_GE(CM_Timer_Remaining(a) + TicksSince(t0), 250u);
        EXPECT_LE(CM_Timer_Remaining(a), 250u - 9);
    }
    CM_Timer_Stop(a);
    kt::finish();
}

TEST(FrameworkTimers, OneOsTimerCarriesAllLists) {
    kt::Tables t;
    t.task(kTaskX, "TASK_T", SingleTask, 10, 16, 4);
    t.timer(kShort, "CM_T_SHORT", kTaskX);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// A test's hold: the picked timers (here those of one owner) run as started
// but expire only when brought forward, a periodic one held again after
// each expiry; the others keep the phone's time, and without the picker a
// timer of that owner expires on its own.
OocObject held_owner{&kClientClass};
bool HeldOwner(std::uint32_t, const void* owner, std::uint8_t) { return owner == &held_owner; }

void HoldTask() {
    static const CM_TimerPair pairs[] = {{kShort, 1}, {kMedium, 1}, {kLong, 3}};
    static const CM_TaskLoopConfig cfg = {&kInst, pairs, 3, nullptr, nullptr, nullptr};
    CM_TaskLoop_Init(cfg);
    fired.clear();
    stop_inside = start_inside = 0;
    const std::uint32_t held = CM_Timer_Create(CM_TIMER_ONESHOT, 1, &held_owner);
    const std::uint32_t periodic = CM_Timer_Create(CM_TIMER_PERIODIC, 2, &held_owner);
    const std::uint32_t longer = CM_Timer_Create(CM_TIMER_ONESHOT, 3, &held_owner);
    const std::uint32_t unheld = CM_Timer_Create(CM_TIMER_ONESHOT, 4, &client);
    CM_Timer_HoldForTest(HeldOwner);
    CM_Timer_Start(held, 2);
    CM_Timer_Start(periodic, 3);
    CM_Timer_Start(longer, 200);
    CM_Timer_Start(unheld, 10);
    // The held timers on the lists their ticks choose.
    EXPECT_EQ(CM_Timer_OsTimerOf(held), kShort);
    EXPECT_EQ(CM_Timer_OsTimerOf(longer), kMedium);
    RunUntil(cfg, [] { return Count(4) == 1; });
    // Past the held timers' ticks: none expired, each reports its ticks.
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(CM_Timer_Started(held), 2u);
    EXPECT_EQ(CM_Timer_Remaining(held), 2u);
    EXPECT_EQ(CM_Timer_Remaining(periodic), 3u);
    EXPECT_EQ(CM_Timer_Remaining(longer), 200u);
    // Brought forward, each expires once, in the order brought.
    EXPECT_EQ(CM_Timer_FireForTest(periodic), 1);
    EXPECT_EQ(CM_Timer_FireForTest(held), 1);
    RunUntil(cfg, [] { return Count(1) == 1 && Count(2) == 1; });
    EXPECT_EQ(fired[1].user, 2);
    EXPECT_EQ(fired[2].user, 1);
    EXPECT_EQ(CM_Timer_Started(held), 0u);
    // The periodic timer runs again, held: another unheld timer expires, it does not.
    EXPECT_EQ(CM_Timer_Started(periodic), 3u);
    EXPECT_EQ(CM_Timer_Remaining(periodic), 3u);
    CM_Timer_Start(unheld, 10);
    RunUntil(cfg, [] { return Count(4) == 2; });
    EXPECT_EQ(Count(2), 1);
    EXPECT_EQ(Count(3), 0);
    CM_Timer_Stop(periodic);
    CM_Timer_Stop(longer);
    // Without the picker the owner's timer keeps the phone's time.
    CM_Timer_HoldForTest(nullptr);
    CM_Timer_Start(held, 2);
    CM_Timer_Start(unheld, 10);
    RunUntil(cfg, [] { return Count(4) == 3; });
    EXPECT_EQ(Count(1), 2);
    EXPECT_EQ(fired.back().user, 4);
    CM_Timer_DeleteAll(&held_owner);
    CM_Timer_DeleteAll(&client);
    kt::finish();
}

TEST(FrameworkTimers, HeldTimersExpireOnlyWhenBroughtForward) {
    kt::Tables t;
    t.task(kTaskX, "TASK_T", HoldTask, 10, 16, 4);
    t.timer(kShort, "CM_T_SHORT", kTaskX);
    t.timer(kMedium, "CM_T_MEDIUM", kTaskX);
    t.timer(kLong, "CM_T_LONG", kTaskX);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// The record blocks lie in the phone's memory: a new start of that memory
// (a phone booted again in the same process) takes them with it, and the
// timers made after it are recorded in blocks of the new memory.
TEST(FrameworkTimers, RecordsAreMadeAnewInANewPhoneMemory) {
    std::uint32_t first = 0;
    for (int start = 0; start < 2; ++start) {
        os_block_init(os_block_set_table);
        const std::uint32_t a = CM_Timer_Create(CM_TIMER_ONESHOT, 1, &client);
        const std::uint32_t b = CM_Timer_Create(CM_TIMER_ONESHOT, 2, &client);
        EXPECT_NE(a, 0u) << start;
        EXPECT_NE(b, a) << start;
        if (start == 0) first = a;
        // The new memory's first record, though the earlier memory's
        // timers were never deleted.
        EXPECT_EQ(a, first) << start;
    }
    CM_Timer_DeleteAll(&client);
    EXPECT_EQ(CM_Timer_Create(CM_TIMER_ONESHOT, 1, &client), first);
    CM_Timer_DeleteAll(&client);
}

// The task loop takes the words 192 to 355 as timer expiries, the words
// next to them for nothing.
std::vector<std::uint16_t> timer_words;

void LoopWordsTask() {
    static const CM_TaskLoopConfig cfg = {&kInst, nullptr, 0,
                                          [](std::uint16_t os_timer) {
                                              timer_words.push_back(os_timer);
                                              return 1;
                                          },
                                          nullptr, nullptr};
    CM_TaskLoop_Init(cfg);
    for (const SimWord word : {191, 192, 355, 356}) CM_TaskLoop_Handle(cfg, word);
    EXPECT_EQ(timer_words, (std::vector<std::uint16_t>{0, 163}));
    kt::finish();
}

TEST(FrameworkTimers, TheTaskLoopsTimerWords) {
    kt::Tables t;
    t.task(kTaskX, "TASK_T", LoopWordsTask, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace timer_test
