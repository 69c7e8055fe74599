// Framework timers in a test task: order and lateness, stop, remaining time,
// the store's limit and the list choice.
#include <algorithm>
#include <functional>

#include "cm_timer.h"
#include "fw_test_support.h"

namespace {

using namespace fwt;

constexpr os_timer_id kShort = 2, kMedium = 3, kLong = 4;
constexpr std::int64_t kTickUs = 5000;

CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[4];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, nullptr, "CM_T", 4, 0, kCmX};

struct Fired {
    std::uint32_t handle;
    std::uint8_t user;
    std::int64_t at_us;
};
std::vector<Fired> fired;
std::uint32_t stop_inside = 0;  // a periodic timer stopped in its own expiry

OocWord Expiry(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    fired.push_back({static_cast<std::uint32_t>(a1), static_cast<std::uint8_t>(a2), kt::now_us()});
    if (a1 == stop_inside && std::count_if(fired.begin(), fired.end(), [](const Fired& f) {
                                 return f.handle == stop_inside;
                             }) == 3) {
        CM_Timer_Stop(stop_inside);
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
    const std::int64_t t0 = kt::now_us();
    CM_Timer_Start(h3, 12);
    CM_Timer_Start(h1, 4);
    CM_Timer_Start(stopped, 6);
    CM_Timer_Start(h2, 8);
    CM_Timer_Start(h4, 8);
    EXPECT_NEAR(static_cast<double>(CM_Timer_Remaining(h2)), 8.0, 1.0);
    EXPECT_NEAR(static_cast<double>(CM_Timer_Remaining(h3)), 12.0, 1.0);
    CM_Timer_Stop(stopped);
    EXPECT_EQ(CM_Timer_Remaining(stopped), 0u);
    RunUntil(cfg, [] { return fired.size() >= 4; });
    ASSERT_EQ(fired.size(), 4u);
    const std::uint8_t order[] = {1, 2, 4, 3};
    const std::uint16_t ticks[] = {4, 8, 8, 12};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fired[i].user, order[i]);
        EXPECT_GE(fired[i].at_us - t0, (ticks[i] - 1) * kTickUs) << "timer " << int(order[i]) << " fired early";
    }
    // Remaining while running, read again after some ticks.
    fired.clear();
    CM_Timer_Start(h1, 40);
    CM_Timer_Start(h2, 10);
    RunUntil(cfg, [] { return !fired.empty(); });
    const std::uint32_t left = CM_Timer_Remaining(h1);
    EXPECT_GE(left, 29u);
    EXPECT_LE(left, 31u);
    CM_Timer_Stop(h1);

    // Start (h, 0) counts as one tick; a periodic timer stopped in its third expiry.
    fired.clear();
    CM_Timer_Start(h2, 0);
    RunUntil(cfg, [] { return fired.size() == 1; });
    fired.clear();
    stop_inside = CM_Timer_Create(CM_TIMER_PERIODIC, 7, &client);
    CM_Timer_Start(stop_inside, 2);
    CM_Timer_Start(h4, 20);
    RunUntil(cfg, [] { return std::any_of(fired.begin(), fired.end(), [](const Fired& f) { return f.user == 4; }); });
    EXPECT_EQ(std::count_if(fired.begin(), fired.end(), [](const Fired& f) { return f.user == 7; }), 3);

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
    EXPECT_EQ(kt::run_phone(t, 60000), 0);
}

// A task with a single OS timer keeps every timer on it.
void SingleTask() {
    static const CM_TimerPair pairs[] = {{kShort, 1}};
    static const CM_TaskLoopConfig cfg = {&kInst, pairs, 1, nullptr, nullptr, nullptr};
    CM_TaskLoop_Init(cfg);
    const std::uint32_t a = CM_Timer_Create(CM_TIMER_ONESHOT, 1, &client);
    const std::uint32_t b = CM_Timer_Create(CM_TIMER_PERIODIC_LONG, 2, &client);
    CM_Timer_Start(a, 250);
    CM_Timer_Start(b, 3);
    EXPECT_EQ(CM_Timer_OsTimerOf(a), kShort);
    EXPECT_EQ(CM_Timer_OsTimerOf(b), kShort);
    RunUntil(cfg, [] { return !fired.empty(); });
    EXPECT_EQ(fired[0].user, 2);
    kt::finish();
}

TEST(FrameworkTimers, OneOsTimerCarriesAllLists) {
    kt::Tables t;
    t.task(kTaskX, "TASK_T", SingleTask, 10, 16, 4);
    t.timer(kShort, "CM_T_SHORT", kTaskX);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
