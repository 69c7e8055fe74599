// The terminal-control server's requests on a recording world: replies,
// indications, orders to the task, the power-off query and its guard.
#include "mtc_fake.h"
#include "os_cpu.h"

namespace {

using namespace mtc_fake;
using Strings = std::vector<std::string>;

struct SrvWorld {
    std::vector<Bytes> replies, indications, queries;
    std::vector<std::pair<int, int>> orders;  // {reason, state}
    std::map<std::uint8_t, std::uint16_t> timers;
    std::vector<std::uint8_t> stored;
    std::uint8_t delete_result = 17;
};
SrvWorld* sw = nullptr;

const MtcSrvPorts kSrvPorts = {
    [](const std::uint8_t* b, std::uint32_t n) { sw->replies.emplace_back(b, b + n); },
    [](const std::uint8_t* b, std::uint32_t n) { sw->indications.emplace_back(b, b + n); },
    [](const std::uint8_t* b, std::uint32_t n) { sw->queries.emplace_back(b, b + n); },
    [](std::uint8_t reason, std::uint8_t state) { sw->orders.emplace_back(reason, state); },
    [](std::uint8_t user, std::uint16_t ticks) { sw->timers[user] = ticks; },
    [](std::uint8_t user) { sw->timers.erase(user); },
    [](std::uint8_t mode) -> std::uint8_t {
        sw->stored.push_back(mode);
        return 0;
    },
    [] { return sw->delete_result; },
};

class TerminalControlServer : public Fixture {
protected:
    SrvWorld srv;
    void SetUp() override {
        Fixture::SetUp();
        sw = &srv;
        mtc_srv_ports_set(&kSrvPorts);
    }
    void TearDown() override {
        mtc_srv_ports_set(nullptr);
        sw = nullptr;
        Fixture::TearDown();
    }
    // The server as the phone has come up in `state`.
    void Up(std::uint8_t state) {
        mtc_srv_start();
        Msg({0, 0x11, state, 0});
        srv = SrvWorld{};
        world.log.clear();
        world.sent.clear();
    }
    void Msg(const Bytes& b, std::uint8_t resource = MTC_SERVER_RESOURCE) {
        mtc_srv_message(resource, b.data(), static_cast<std::uint32_t>(b.size()));
    }
    Bytes Last() const { return srv.replies.empty() ? Bytes{} : srv.replies.back(); }
    using Orders = std::vector<std::pair<int, int>>;
};

TEST_F(TerminalControlServer, SwitchRequests) {
    struct Case {
        std::uint8_t from, wanted;
        std::uint8_t status;
        Orders orders;
        std::uint8_t target;
    };
    const Case cases[] = {
        {1, 1, 6, {}, 1},                     // already there
        {1, 0, 2, {}, 1},                     // power off has its own request
        {1, 3, 2, {}, 1},                     // not allowed
        {1, 14, 2, {}, 1},                    // no state at all
        {1, 2, 0, {{6, 2}}, 0},               // through a reset
        {2, 3, 0, {{6, 3}}, 0},
        {3, 8, 0, {}, 3},                     // a reset into 8 at once
        {4, 5, 0, {{6, 5}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.from) + " -> " + N(c.wanted));
        Up(c.from);
        Msg({7, 0x01, c.wanted, 0});
        EXPECT_EQ(Last(), (Bytes{7, 0x64, c.status, 0}));
        EXPECT_EQ(srv.orders, c.orders);
        EXPECT_EQ(mtc_srv_target(), c.target);
        if (!c.orders.empty()) {
            ASSERT_EQ(srv.indications.size(), 1u);
            EXPECT_EQ(srv.indications[0], (Bytes{0, 0xC0, c.target, 3}));
            EXPECT_EQ(world.restore, 1);
            EXPECT_EQ(world.restore_state, c.wanted);
        }
        EXPECT_EQ(Lines("reset") == Strings{"reset 12"}, c.wanted == 8);
    }
}

TEST_F(TerminalControlServer, SwitchingRefusesAllButStateEight) {
    Up(1);
    Msg({1, 0x01, 5, 0});  // a reset into 5 sets the busy flag
    ASSERT_TRUE(mtc_srv_busy());
    Msg({2, 0x01, 4, 0});
    EXPECT_EQ(Last(), (Bytes{2, 0x64, 5, 0}));
    Msg({3, 0x04, 0, 0});
    EXPECT_EQ(Last(), (Bytes{3, 0x67, 1, 0}));
    Msg({4, 0x05, 0, 10});
    EXPECT_EQ(Last(), (Bytes{4, 0x68, 2, 0}));
    Msg({5, 0x01, 8, 0});
    EXPECT_EQ(Last(), (Bytes{5, 0x64, 0, 0}));
    EXPECT_EQ(Lines("reset"), Strings{"reset 12"});
}

TEST_F(TerminalControlServer, ComingUpToNormalResetsAtOnceIntoFourOrFive) {
    world.activate[4] = 2;  // the task is still starting state 1
    world.mode = 1;
    mtc_ctrl_handle(177);
    world.log.clear();
    mtc_srv_start();
    ASSERT_EQ(mtc_srv_target(), 1);
    Msg({1, 0x01, 5, 0});
    EXPECT_EQ(Last(), (Bytes{1, 0x64, 0, 0}));
    EXPECT_EQ(world.log, Strings{"reset 12"});
    EXPECT_EQ(world.restore_state, 5);
    EXPECT_TRUE(srv.orders.empty());
}

TEST_F(TerminalControlServer, PowerOffAsksTheEnergyServerFirst) {
    struct Case {
        std::uint8_t answer;  // 0xFF: no answer, the guard expires
        Orders orders;
    };
    const Case cases[] = {{0, {{1, 0}}}, {1, {{6, 2}}}, {2, {}}, {0xFF, {{1, 0}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.answer));
        Up(1);
        Msg({9, 0x03, 0, 0});
        EXPECT_EQ(Last(), (Bytes{9, 0x66, 0, 0}));
        ASSERT_EQ(srv.queries.size(), 1u);
        EXPECT_EQ(srv.queries[0], (Bytes{0, 0xF0, 0x0C, 0}));
        EXPECT_EQ(srv.timers[1], 600);
        EXPECT_TRUE(srv.orders.empty());
        if (c.answer == 0xFF) {
            mtc_srv_timer(1);
            // An answer after the guard is late: no second order.
            Msg({0, 0xF0, 0x0D, 0}, MTC_ENERGY_RESOURCE);
        } else {
            Msg({0, 0xF0, 0x0D, c.answer}, MTC_ENERGY_RESOURCE);
        }
        // Answer 2 asks for state 12, which state 1 may not switch to: the
        // query result stays 0.
        EXPECT_EQ(srv.orders, c.answer == 2 ? (Orders{{1, 0}}) : c.orders);
        if (c.answer != 0xFF) {
            EXPECT_EQ(srv.timers.count(1), 0u);
        }
        if (srv.orders == Orders{{1, 0}}) {
            EXPECT_EQ(Lines("off next start"), Strings{"off next start"});
        }
        // Powering off and resets both aim at state 0 in the server.
        EXPECT_EQ(Lines("hook enter 0").size(), 1u);
    }
}

TEST_F(TerminalControlServer, APowerOffDuringAQueryIsRepeatedAfterTheSwitch) {
    Up(2);
    Msg({1, 0x03, 0, 0});
    Msg({2, 0x03, 0, 0});
    EXPECT_EQ(Last(), (Bytes{2, 0x66, 0, 0}));
    EXPECT_EQ(srv.queries.size(), 1u);
    Msg({0, 0xF0, 0x0D, 1}, MTC_ENERGY_RESOURCE);  // stay in charging: 2 -> 2 is no switch
    // Query result 0 (2 -> 2 not allowed), so the power off goes on.
    EXPECT_EQ(srv.orders, (Orders{{1, 0}}));
    // Unknown or late answers are dropped.
    Msg({0, 0xF0, 0x0D, 7}, MTC_ENERGY_RESOURCE);
    Msg({0, 0xF0, 0x0D, 1}, MTC_ENERGY_RESOURCE);
    EXPECT_EQ(srv.orders.size(), 1u);
}

TEST_F(TerminalControlServer, APowerOffWhileGoingDownAsksNobody) {
    Up(1);
    Msg({1, 0x01, 4, 0});  // reset into 4: target 0, busy
    srv = SrvWorld{};
    Msg({2, 0x03, 0, 0});
    EXPECT_EQ(Last(), (Bytes{2, 0x66, 0, 0}));
    EXPECT_TRUE(srv.queries.empty());
    EXPECT_TRUE(srv.orders.empty());
}

TEST_F(TerminalControlServer, APowerOffDuringAQueryRunsAgainAfterTheRunningSwitch) {
    // The phone is coming up to state 1.
    mtc_state_set(0);
    mtc_target_state_set(1);
    mtc_srv_start();
    Msg({1, 0x03, 0, 0});
    Msg({2, 0x03, 0, 0});
    EXPECT_EQ(srv.replies, (std::vector<Bytes>{{1, 0x66, 0, 0}, {2, 0x66, 0, 0}}));
    ASSERT_EQ(srv.queries.size(), 1u);
    // Charging instead: 0 -> 2 needs no reset, so a plain order follows the
    // switch to 1 that is still running.
    Msg({0, 0xF0, 0x0D, 1}, MTC_ENERGY_RESOURCE);
    EXPECT_EQ(srv.orders, (Orders{{1, 2}}));
    EXPECT_TRUE(mtc_srv_busy());
    Msg({0, 0x11, 1, 0});  // the running switch ends: not yet the charging state
    EXPECT_EQ(srv.queries.size(), 1u);
    Msg({0, 0x11, 2, 0});  // charging reached: the second power off is asked now
    ASSERT_EQ(srv.queries.size(), 2u);
    EXPECT_EQ(srv.queries[1], (Bytes{0, 0xF0, 0x0C, 0}));
    EXPECT_EQ(srv.timers[1], 600);
    Msg({0, 0xF0, 0x0D, 0}, MTC_ENERGY_RESOURCE);
    EXPECT_EQ(srv.orders, (Orders{{1, 2}, {1, 0}}));
    // Only once: the flag went with the repetition.
    Msg({0, 0x11, 2, 0});
    EXPECT_EQ(srv.queries.size(), 2u);
}

TEST_F(TerminalControlServer, ResetAndMiscRequests) {
    struct Case {
        Bytes request;
        Bytes reply;
        Orders orders;
    };
    const Case cases[] = {
        {{1, 0x06, 7, 0}, {1, 0x69, 0, 0}, {{6, 13}}},
        {{1, 0x06, 8, 2}, {1, 0x69, 0, 0}, {{6, 2}}},
        {{1, 0x06, 8, 3}, {1, 0x69, 2, 0}, {}},
        {{1, 0x06, 11, 0xA1}, {1, 0x69, 0, 0}, {}},
        {{1, 0x06, 11, 0xA3}, {1, 0x69, 1, 0}, {}},
        {{1, 0x06, 9, 0}, {1, 0x69, 1, 0}, {}},
        {{1, 0x07, 9, 0}, {1, 0x6A, 0, 0}, {}},
        {{1, 0x08, 10, 0}, {1, 0x6B, 0, 0}, {}},
        {{1, 0x08, 11, 0}, {1, 0x6B, 1, 0}, {}},
        {{1, 0x09, 2, 5}, {0, 0x6C, 1, 0}, {}},
        {{1, 0x0A, 3, 1}, {1, 0x6D, 1, 0}, {}},
        {{1, 0x0C, 0x0E, 0}, {1, 0x6F, 1, 0}, {}},
        {{1, 0x0C, 0x0E, 13}, {1, 0x6F, 1, 0}, {}},
        {{1, 0x0C, 0x0E, 12}, {1, 0x6F, 0, 0}, {}},
        {{1, 0x0C, 0x0F, 0}, {1, 0x6F, 0, 0}, {}},
        {{1, 0x0C, 0x10, 1}, {1, 0x6F, 1, 0}, {}},
        {{1, 0x02, 0, 0}, {1, 0x65, 1, 1}, {}},
        {{1, 0x05, 0x81, 0xF4}, {1, 0x68, 0, 0}, {{5, 0}}},
        {{1, 0x0B, 0, 0}, {1, 0xF0, 0x01, 0x0B, 0, 0, 0, 0}, {}},
        {{1, 0x10, 0, 0}, {1, 0xF0, 0x01, 0x10, 0, 0, 0, 0}, {}},
        {{1, 0x01, 2, 0, 0}, {1, 0xF0, 0x01, 0x01, 0, 0, 0, 0}, {}},  // five bytes
        {{1, 0x01, 2}, {1, 0xF0, 0x01, 0x01, 0, 0, 0, 0}, {}},
        {{1, 0xF0, 0x12}, {1, 0xF0, 0x13, 0x11, 0, 0, 0, 0}, {}},
        {{1, 0xF0, 0x44, 0}, {1, 0xF0, 0x01, 0xF0, 0, 0x44, 0, 0}, {}},
        {{1, 0xF0, 0x01, 0}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.request[1]) + "/" + N(c.request.size() > 2 ? c.request[2] : 0));
        Up(1);
        Msg(c.request);
        EXPECT_EQ(Last(), c.reply);
        EXPECT_EQ(srv.orders, c.orders);
    }
    EXPECT_EQ(srv.stored, Bytes{});
}

TEST_F(TerminalControlServer, ModeStoreWritesOnlyValidModes) {
    Up(1);
    for (std::uint8_t m : {0, 1, 12, 13, 200}) Msg({1, 0x0C, 0x0E, m});
    EXPECT_EQ(srv.stored, (Bytes{1, 12}));
    srv.delete_result = 3;
    Msg({2, 0x0C, 0x0F, 0});
    EXPECT_EQ(Last(), (Bytes{2, 0x6F, 1, 0}));
}

TEST_F(TerminalControlServer, ResetIntoThePresentStateKeepsIt) {
    Up(3);
    Msg({1, 0x06, 7, 0});
    EXPECT_EQ(srv.orders, (Orders{{6, 13}}));
    EXPECT_EQ(world.restore_state, 3);  // the target before the order
    EXPECT_EQ(world.restore, 1);
    EXPECT_TRUE(mtc_srv_busy());
}

TEST_F(TerminalControlServer, ProductSettingAndVersion) {
    Up(1);
    Msg({5, 0x09, 1, 0x2A});
    EXPECT_EQ(Last(), (Bytes{0, 0x6C, 0, 0}));
    EXPECT_EQ(srv.indications.back(), (Bytes{0, 0xC1, 0x03, 0x0A}));
    EXPECT_EQ(Lines("hook setting"), Strings{"hook setting 42"});
    Msg({6, 0xF0, 0x02});
    const Bytes v = Last();
    ASSERT_GT(v.size(), 9u);
    EXPECT_EQ(Bytes(v.begin(), v.begin() + 8), (Bytes{6, 0xF0, 3, 0x14, 0x02, 0x03, 0x01, 0x1C}));
    EXPECT_EQ(v.back(), 0);
}

TEST_F(TerminalControlServer, SwitchDoneFromPowerUpRunsTheHooksAndTellsEverybody) {
    mtc_state_set(0);
    mtc_target_state_set(0);
    mtc_srv_start();
    Msg({0, 0x11, 4, 0});
    EXPECT_EQ(srv.indications, (std::vector<Bytes>{{0, 0xC0, 4, 4}}));
    EXPECT_TRUE(srv.replies.empty());
    EXPECT_EQ(Lines("hook"), (Strings{"hook enter 4", "hook power up"}));
    EXPECT_EQ(Lines("send"), Strings{"send 192 0"});  // the link indication, with the task's state
    EXPECT_FALSE(world.first);
    EXPECT_EQ(world.restore, 0);
    EXPECT_EQ(mtc_srv_state(), 4);
}

TEST_F(TerminalControlServer, HooksOfTheStatesEnteredAndLeft) {
    struct Case {
        std::uint8_t state;
        Strings hooks;          // coming up into the state, then powering off from it
        std::uint8_t forbids;   // sleep forbids while in the state
    };
    const Case cases[] = {
        {1, {"hook power up", "hook enter 0"}, 0},
        {4, {"hook enter 4", "hook power up", "hook leave 4", "hook enter 0"}, 1},
        {5, {"hook enter 5", "hook power up", "hook leave 5", "hook enter 0"}, 1},
        {6, {"hook power up", "hook enter 0"}, 1},
        {8, {"hook enter 8", "hook power up", "hook enter 0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(N(c.state));
        const std::uint8_t sleep_before = sleep_forbid_count_get();
        mtc_state_set(0);
        mtc_target_state_set(0);
        mtc_srv_start();
        world.log.clear();
        Msg({0, 0x11, c.state, 0});
        EXPECT_EQ(sleep_forbid_count_get(), sleep_before + c.forbids);
        Msg({1, 0x03, 0, 0});
        Msg({0, 0xF0, 0x0D, 0}, MTC_ENERGY_RESOURCE);
        EXPECT_EQ(Lines("hook"), c.hooks);
        EXPECT_EQ(sleep_forbid_count_get(), sleep_before);
    }
}

TEST_F(TerminalControlServer, SleepRequestsMoveTheirCounters) {
    Up(1);
    const std::uint8_t sleep = sleep_forbid_count_get(), nest = interrupt_nest_count_get();
    Msg({1, 0x08, 9, 0});
    Msg({2, 0x08, 10, 0});
    EXPECT_EQ(sleep_forbid_count_get(), sleep + 1);
    EXPECT_EQ(interrupt_nest_count_get(), nest + 1);
    Msg({3, 0x07, 9, 0});
    Msg({4, 0x07, 10, 0});
    EXPECT_EQ(sleep_forbid_count_get(), sleep);
    EXPECT_EQ(interrupt_nest_count_get(), nest);
}

TEST_F(TerminalControlServer, BackToNormalNeedsAGoodBattery) {
    Up(2);
    world.battery = 2;
    Msg({1, 0x04, 0, 0});
    EXPECT_EQ(Last(), (Bytes{1, 0x67, 1, 0}));
    world.battery = 1;
    Msg({2, 0x04, 0, 0});
    EXPECT_EQ(Last(), (Bytes{2, 0x67, 0, 0}));
    EXPECT_EQ(srv.orders, (Orders{{6, 1}}));  // 2 -> 1 goes through a reset
    Up(1);
    Msg({3, 0x04, 0, 0});
    EXPECT_EQ(Last(), (Bytes{3, 0x67, 0, 0}));
    EXPECT_TRUE(srv.orders.empty());
}

}  // namespace
