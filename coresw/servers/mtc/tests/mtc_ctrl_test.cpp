// The state-control task on a recording world: the start-up's first state,
// switches between states with their group walks, power off, resets, timed
// shutdown and the watchdog.
#include <algorithm>

#include "mtc_fake.h"

namespace {

using namespace mtc_fake;
using Strings = std::vector<std::string>;

struct TransitionCase {
    std::uint8_t from, to, allowed, reset;
};

TEST(TerminalControlTables, TransitionsAndResets) {
    const TransitionCase cases[] = {
        {0, 1, 1, 0}, {0, 8, 1, 0},  {0, 9, 0, 0},  {0, 0, 0, 0},   {1, 0, 1, 0},  {1, 2, 1, 1}, {1, 3, 0, 0},
        {1, 4, 1, 1}, {2, 1, 1, 1},  {2, 3, 1, 1},  {3, 2, 1, 1},   {4, 5, 1, 1},  {5, 7, 0, 1}, {7, 5, 1, 1},
        {6, 0, 1, 0}, {6, 1, 0, 0},  {12, 0, 1, 0}, {13, 1, 0, 0},  {1, 13, 0, 0}, {2, 8, 1, 1}, {8, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.from) + " -> " + N(c.to));
        EXPECT_EQ(mtc_transition_allowed(c.from, c.to), c.allowed);
        EXPECT_EQ(mtc_transition_needs_reset(c.from, c.to), c.reset);
    }
    EXPECT_EQ(mtc_state_groups(0), mtc_state_groups(1));
    EXPECT_EQ(mtc_state_groups(12), std::vector<std::uint16_t>{21});
}

using TerminalControlTask = Fixture;

TEST_F(TerminalControlTask, FirstStartStartsStateOneInOrderAndReportsIt) {
    world.mode = 1;
    mtc_ctrl_handle(177);
    EXPECT_EQ(Lines("create"), Starts(mtc_state_groups(1)));
    ASSERT_EQ(world.sent.size(), 1u);
    const Bytes& m = world.sent[0];
    // Server's device and object on both sides, resource 0x15, length 6.
    EXPECT_EQ(m, (Bytes{0, 0x00, 0x00, 0x15, 6, 0, 0x28, 0x28, 0, 0x11, 1, 0}));
    EXPECT_EQ(mtc_state_get(), 1);
    EXPECT_EQ(mtc_target_state_get(), 1);
    EXPECT_EQ(mtc_last_state_get(), 1);
}

TEST_F(TerminalControlTask, FirstStateOfAStartChosenByTheRecords) {
    struct Case {
        std::uint8_t mode;
        bool first;
        std::uint8_t boot, restore, restore_state, last;
        std::uint8_t expected;  // 0: powered off
    };
    const Case cases[] = {
        {2, false, 0, 0, 0, 5, 2},     {3, false, 0, 0, 0, 0, 3},   {13, true, 3, 1, 4, 5, 3},
        {13, false, 3, 1, 4, 5, 4},    {13, false, 3, 0, 4, 5, 5},  {9, false, 0, 0, 0, 0, 0},
        {10, false, 0, 0, 0, 0, 0},    {11, false, 0, 0, 0, 0, 0},  {12, false, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + N(c.mode) + " expected " + N(c.expected));
        mtc_ctrl_reset();
        if (c.last) {  // leave a last state behind as a software reset would
            Boot(1);
            Order(MTC_ORDER_RESET, c.last);
            Order(MTC_ORDER_FLUSHED, 0);
        }
        world = World{};
        world.mode = c.mode;
        world.first = c.first;
        world.boot_mode = c.boot;
        world.restore = c.restore;
        world.restore_state = c.restore_state;
        mtc_ctrl_handle(177);
        if (c.expected == 0) {
            EXPECT_EQ(world.log, (Strings{"power off 1"}));
            EXPECT_EQ(mtc_state_get(), 0);
        } else {
            EXPECT_EQ(Lines("create"), Starts(mtc_state_groups(c.expected)));
            EXPECT_EQ(mtc_state_get(), c.expected);
        }
    }
}

TEST_F(TerminalControlTask, PowerOffStopsLastToFirstAndWaitsForTheFlush) {
    Boot(2);
    Order(MTC_ORDER_SWITCH, 0);
    std::vector<std::uint16_t> reversed = mtc_state_groups(2);
    std::reverse(reversed.begin(), reversed.end());
    Strings expected = {"timer 71 3000"};
    for (const auto& s : Stops(reversed)) expected.push_back(s);
    expected.insert(expected.end(), {"heap", "flush"});
    EXPECT_EQ(world.log, expected);
    EXPECT_TRUE(world.sent.empty());
    world.log.clear();
    Order(MTC_ORDER_FLUSHED, 0);
    EXPECT_EQ(world.log, (Strings{"send 192 0", "timer 74 10"}));
    // The power state goes to every device, from the server's address.
    EXPECT_EQ(world.sent.back(), (Bytes{0, 0xFF, 0x00, 0x15, 6, 0, 0, 0x28, 0, 0xC0, 0, 4}));
    world.log.clear();
    Timer(MTC_POWER_OFF_IND_TIMER);
    EXPECT_EQ(world.log, (Strings{"power off 1"}));
}

TEST_F(TerminalControlTask, ResetOrdersResetAfterTheFlush) {
    struct Case {
        std::uint8_t state, reason, last;
    };
    for (const Case c : {Case{13, 4, 2}, Case{2, 12, 2}, Case{3, 12, 3}}) {
        SCOPED_TRACE(N(c.state));
        mtc_ctrl_reset();
        Boot(2);
        Order(MTC_ORDER_RESET, c.state);
        EXPECT_EQ(Lines("reset"), Strings{});
        Order(MTC_ORDER_FLUSHED, 0);
        EXPECT_EQ(Lines("reset"), Strings{"reset " + N(c.reason)});
        EXPECT_EQ(mtc_last_state_get(), c.last);
    }
}

TEST_F(TerminalControlTask, SwitchBetweenOnStatesKeepsSharedGroups) {
    Boot(1);
    Order(MTC_ORDER_SWITCH, 4);
    // Only group 33 is new; groups of state 1 missing in state 4 stop from the end.
    EXPECT_EQ(Lines("create"), Starts({33}));
    std::vector<std::uint16_t> gone;
    const auto one = mtc_state_groups(1), four = mtc_state_groups(4);
    for (auto it = one.rbegin(); it != one.rend(); ++it)
        if (std::find(four.begin(), four.end(), *it) == four.end()) gone.push_back(*it);
    EXPECT_EQ(Lines("stop"), Stops(gone));
    EXPECT_EQ(mtc_state_get(), 4);
    ASSERT_FALSE(world.sent.empty());
    EXPECT_EQ(world.sent.back()[KMF_HEADER_SIZE + 1], 0x11);
    EXPECT_EQ(world.sent.back()[KMF_HEADER_SIZE + 2], 4);
    // Back again: only what state 4 lacks is created.
    world.log.clear();
    Order(MTC_ORDER_SWITCH, 1);
    std::vector<std::uint16_t> back;
    for (auto g : one)
        if (std::find(four.begin(), four.end(), g) == four.end()) back.push_back(g);
    EXPECT_EQ(Lines("create"), Starts(back));
    EXPECT_EQ(Lines("stop"), Stops({33}));
}

TEST_F(TerminalControlTask, OrdersOfNoMeaningChangeNothing) {
    Boot(1);
    const std::uint32_t blocks = LiveBlocks();
    for (std::uint8_t id : {0, 2, 3, 7, 0x11, 193, 255}) {
        Order(id, 0);
        EXPECT_TRUE(world.log.empty()) << N(id);
        EXPECT_EQ(mtc_state_get(), 1);
        EXPECT_EQ(LiveBlocks(), blocks) << "order " << N(id) << " not freed";
    }
}

TEST_F(TerminalControlTask, AFailingGroupStopsTheWalkAndGoesDown) {
    world.activate[4] = 1;
    world.mode = 1;
    mtc_ctrl_handle(177);
    EXPECT_EQ(Lines("create"), Starts({1, 2, 3, 4}));
    EXPECT_EQ(Lines("timer"), Strings{"timer 71 3000"});
    EXPECT_EQ(Lines("flush").size(), 1u);
    EXPECT_TRUE(world.sent.empty());
    EXPECT_EQ(mtc_state_get(), 0);
    world.log.clear();
    Order(MTC_ORDER_FLUSHED, 0);
    Timer(MTC_POWER_OFF_IND_TIMER);
    EXPECT_EQ(world.log, (Strings{"send 192 0", "timer 74 10", "power off 1"}));
}

TEST_F(TerminalControlTask, AnInterruptedStartIsUnwoundByTheNextOrder) {
    world.activate[6] = 2;  // a new order arrived while group 6 was activated
    world.mode = 1;
    mtc_ctrl_handle(177);
    EXPECT_EQ(Lines("create"), Starts({1, 2, 3, 4, 6}));
    EXPECT_TRUE(Lines("flush").empty());
    world.log.clear();
    Order(MTC_ORDER_SWITCH, 0);
    Strings expected = {"timer 71 3000"};
    for (const auto& s : Stops({6, 4, 3, 2, 1})) expected.push_back(s);
    expected.insert(expected.end(), {"heap", "flush"});
    EXPECT_EQ(world.log, expected);
    EXPECT_EQ(mtc_target_state_get(), 0);
}

TEST_F(TerminalControlTask, AnInterruptedSwitchBetweenOnStatesUnwindsBothLists) {
    Boot(1);
    world.activate[33] = 2;
    Order(MTC_ORDER_SWITCH, 4);
    world.log.clear();
    Order(MTC_ORDER_SWITCH, 0);
    // Every group that runs is stopped once, the new list's last first.
    auto stops = Lines("stop");
    EXPECT_EQ(stops.front(), "stop 33");
    std::vector<std::uint16_t> one = mtc_state_groups(1);
    EXPECT_EQ(stops.size(), one.size() + 1);
    std::sort(stops.begin(), stops.end());
    EXPECT_EQ(std::unique(stops.begin(), stops.end()), stops.end());
    EXPECT_EQ(Lines("flush").size(), 1u);
}

TEST_F(TerminalControlTask, IdleWatchdogResetsAfterFifteenSilentPeriods) {
    struct Case {
        std::uint8_t flags;
        int periods;
        bool reset;
    };
    for (const Case c : {Case{0x0F, 14, false}, Case{0x0F, 15, true}, Case{0x01, 15, true}, Case{0x0E, 40, false}}) {
        SCOPED_TRACE(N(c.flags) + " " + N(c.periods));
        mtc_ctrl_reset();
        world.log.clear();
        mtc_watchdog_flags_init(c.flags);
        for (int i = 0; i < c.periods; ++i) Timer(MTC_WATCHDOG_TIMER);
        EXPECT_EQ(Lines("reset") == Strings{"reset 7"}, c.reset);
        // A report of the idle task starts the count again.
        mtc_idle_task_alive_set();
        world.log.clear();
        Timer(MTC_WATCHDOG_TIMER);
        EXPECT_TRUE(Lines("reset").empty());
    }
}

TEST_F(TerminalControlTask, WatchdogKeepsTheHardwareAndTheSignalProcessorAlive) {
    mtc_watchdog_flags_init(0x0C);
    for (int i = 0; i < 16; ++i) Timer(MTC_WATCHDOG_TIMER);
    EXPECT_EQ(Lines("keep").size(), 16u);  // argument 2 without bit 1
    EXPECT_EQ(Lines("dsp").size(), 2u);    // every eighth period
    mtc_id_backup_arm(1);
    world.log.clear();
    for (int i = 0; i < 9; ++i) Timer(MTC_WATCHDOG_TIMER);
    EXPECT_EQ(Lines("id backup").size(), 1u);
    for (int i = 0; i < 20; ++i) Timer(MTC_WATCHDOG_TIMER);
    EXPECT_EQ(Lines("id backup").size(), 1u);  // once per arming
}

TEST_F(TerminalControlTask, StabilityClearsTheRetryCounterAfterSixteenPeriods) {
    mtc_watchdog_flags_init(0);
    Boot(1);
    for (int i = 0; i < 14; ++i) Timer(MTC_WATCHDOG_TIMER);
    EXPECT_EQ(world.retry_clears, 0u);
    Timer(MTC_WATCHDOG_TIMER);
    EXPECT_EQ(world.retry_clears, 1u);
}

TEST_F(TerminalControlTask, WatchdogFlagsAreStoredAndClearing) {
    mtc_watchdog_flags_init(0x0F);
    mtc_watchdog_flags_clear(0x02);
    mtc_watchdog_flags_clear(0x0D);
    mtc_watchdog_flags_set(0x05);
    EXPECT_EQ(world.log, (Strings{"watchdog off", "flags 13", "flags 0", "flags 5"}));
    EXPECT_EQ(mtc_watchdog_flags_get(), 5);
}

TEST_F(TerminalControlTask, ShutdownAndAwakeTimers) {
    struct Case {
        std::uint16_t word;
        std::uint8_t restore;
        const char* expected;
    };
    for (const Case c : {Case{0, 0, "power off 0"}, Case{0, 1, "reset 12"}, Case{0x8000, 0, "reset 12"}}) {
        world.log.clear();
        world.restore = c.restore;
        mtc_shutdown_time_set(c.word);
        Timer(MTC_SHUTDOWN_TIMER);
        EXPECT_EQ(world.log, Strings{c.expected});
    }
    world.log.clear();
    Timer(MTC_AWAKE_TIMER);
    EXPECT_TRUE(world.log.empty());
    EXPECT_EQ(mtc_timer_handle(192 + 70), 0);
}

TEST_F(TerminalControlTask, TimedShutdownSleepsWithTheStoredTime) {
    Boot(1);
    mtc_shutdown_time_set(0x8000 | 5000);
    Order(MTC_ORDER_TIMED_SHUTDOWN, 0);
    Order(MTC_ORDER_FLUSHED, 0);
    world.log.clear();
    Timer(MTC_POWER_OFF_IND_TIMER);
    EXPECT_EQ(world.log, (Strings{"hook power off", "watchdog off", "flags 0", "timer 71 1000", "keep 2", "sleep"}));
    world.log.clear();
    Timer(MTC_SHUTDOWN_TIMER);
    EXPECT_EQ(world.log, Strings{"reset 12"});
}

TEST_F(TerminalControlTask, ResetToAStateKeepsItForTheNextStart) {
    Boot(1);
    mtc_reset_to_state(8);
    EXPECT_EQ(world.log, Strings{"reset 12"});
    EXPECT_EQ(world.restore, 1);
    EXPECT_EQ(world.restore_state, 8);
    EXPECT_FALSE(world.first);
    EXPECT_EQ(mtc_state_get(), 8);
}

}  // namespace
