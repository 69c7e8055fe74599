// The light server's requests, timers and level reports on simulated ticks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "light_server.h"
#include "sim_timers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Fake {
    std::uint64_t ticks = 0;
    std::map<std::uint8_t, std::uint64_t> due;
    std::vector<Bytes> ind;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> reports;
    std::vector<std::uint8_t> levels;  // display levels given to the driver
    std::vector<bool> third;
    bool stored = false;
    std::uint8_t record[LIGHT_SETTINGS_SIZE] = {};
};
Fake* f = nullptr;

void TimerStart(std::uint8_t user, std::uint32_t ticks) { f->due[user] = f->ticks + ticks; }
void TimerStop(std::uint8_t user) { f->due.erase(user); }
void Indicate(const std::uint8_t* b, std::uint32_t n) { f->ind.emplace_back(b, b + n); }
void Report(std::uint8_t light, std::uint8_t level) { f->reports.push_back({light, level}); }
std::uint8_t Level(std::uint8_t level) {
    f->levels.push_back(level);
    return 1;
}
void Third(bool on) { f->third.push_back(on); }
bool Read(std::uint8_t* r) {
    static constexpr std::uint8_t kDefaults[] = {1, 1, 15, 5, 5, 1, 255, 255, 100, 50, 1, 2, 10, 10, 10};
    std::memcpy(r, f->stored ? f->record : kDefaults, LIGHT_SETTINGS_SIZE);
    return true;
}
bool Write(const std::uint8_t* r) {
    std::memcpy(f->record, r, LIGHT_SETTINGS_SIZE);
    f->stored = true;
    return true;
}
const LightServerPorts kPorts = {TimerStart, TimerStop, Indicate, Report, Level, Third, Read, Write};

class LightServer : public ::testing::Test {
protected:
    void SetUp() override {
        f = &fake;
        light_server_ports_set(&kPorts);
        light_server_construct();
        light_server_start();
    }
    void TearDown() override {
        light_server_ports_set(nullptr);
        f = nullptr;
    }
    Bytes Send(const Bytes& b) {
        return light_server_message(static_cast<std::uint16_t>(LIGHT_SERVER_RESOURCE << 8 | b[1]), b.data(),
                                    static_cast<std::uint32_t>(b.size()));
    }
    Bytes Control(std::uint8_t mask, std::uint8_t mode, const Bytes& blocks = {}, std::uint8_t count = 0) {
        Bytes b = {9, LIGHT_CONTROL_REQ, mask, mode, 0, 0, 0, count};
        b.insert(b.end(), blocks.begin(), blocks.end());
        return Send(b);
    }
    void RunTo(std::uint64_t until) { sim_timers_run(fake.ticks, fake.due, until, light_server_timer); }
    Fake fake;
};

TEST_F(LightServer, StartReportsZeroLevels) {
    EXPECT_EQ(fake.reports, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{1, 0}, {0, 0}, {14, 0}}));
}

TEST_F(LightServer, OnWithARequestTimeOutThenOff) {
    fake.reports.clear();
    EXPECT_EQ(Control(3, 1, {5, 4, 1, 1}, 1), (Bytes{9, 0x06, 0, 0}));
    EXPECT_EQ(fake.levels, (Bytes{100}));
    ASSERT_EQ(fake.ind.size(), 1u);
    EXPECT_EQ(fake.ind[0], (Bytes{0, LIGHT_STATE_IND, 3, 1}));
    EXPECT_EQ(fake.reports, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{1, 50}, {0, 100}}));
    // One second (200 ticks) later both go off with mode 2.
    RunTo(199);
    EXPECT_EQ(fake.ind.size(), 1u);
    RunTo(200);
    ASSERT_GE(fake.ind.size(), 2u);
    EXPECT_EQ(fake.ind[1], (Bytes{0, LIGHT_STATE_IND, 3, 2}));
    EXPECT_EQ(fake.levels.back(), 0);
    EXPECT_EQ(light_server_view().active & 3, 0);
    // The stored time-out stays 15 s.
    const Bytes got = Send({1, LIGHT_SETTINGS_GET_REQ, 0, 0, 0, 0, 0x00, 0x02});
    EXPECT_EQ(got, (Bytes{1, 0x02, 0, 1, 5, 4, 1, 15}));
    EXPECT_FALSE(fake.stored);
}

TEST_F(LightServer, ReportsLeaveOutChangesInsideTheTenPercentBand) {
    EXPECT_EQ(Control(1, 1)[2], 0);
    fake.reports.clear();
    const struct {
        std::uint8_t level;
        bool reported;
    } cases[] = {{95, false}, {91, false}, {89, true}, {89, false}, {98, true}, {100, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Control(1, 1, {3, 4, c.level, 0}, 1)[2], 0);
        const bool sent = !fake.reports.empty() && fake.reports.back() == std::make_pair(std::uint8_t{0}, c.level);
        EXPECT_EQ(sent, c.reported) << static_cast<int>(c.level);
        fake.reports.clear();
    }
}

TEST_F(LightServer, ALockedDisplayIsLeftAlone) {
    EXPECT_EQ(Control(1, 7)[2], 0);
    fake.levels.clear();
    EXPECT_EQ(Control(3, 1)[2], 0);
    EXPECT_TRUE(fake.levels.empty());
    EXPECT_FALSE(fake.due.count(1));
    EXPECT_TRUE(fake.due.count(6));
    EXPECT_EQ(Control(1, 6)[2], 0);
    EXPECT_EQ(Control(1, 1)[2], 0);
    EXPECT_EQ(fake.levels, (Bytes{100}));
}

TEST_F(LightServer, BlinkingHalvesTheReportedLevel) {
    fake.reports.clear();
    EXPECT_EQ(Control(3, 3)[2], 0);
    EXPECT_EQ(fake.reports, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{1, 25}, {0, 50}}));
    EXPECT_EQ(fake.due[2], 100u);  // 500 ms on
    RunTo(100);
    EXPECT_EQ(fake.levels.back(), 0);
    EXPECT_EQ(fake.due[3], 200u);  // 500 ms off
    RunTo(200);
    EXPECT_EQ(fake.levels.back(), 100);
    EXPECT_EQ(fake.ind.size(), 1u);  // blinking sends no indications
}

TEST_F(LightServer, LightsOnModeKeepsTheLightsOn) {
    EXPECT_EQ(Control(3, LIGHT_MODE_ON)[2], 0);
    EXPECT_EQ(light_server_view().mode, LIGHT_MODE_ON);
    fake.levels.clear();
    EXPECT_EQ(Control(3, 1)[2], 1);
    EXPECT_EQ(fake.levels, (Bytes{100}));
    EXPECT_EQ(light_server_view().display_state, 1);
    EXPECT_EQ(Control(3, 2)[2], 0);
    EXPECT_EQ(fake.levels.back(), 100);
    EXPECT_EQ(Control(3, LIGHT_MODE_NORMAL)[2], 0);
    EXPECT_EQ(light_server_view().mode, LIGHT_MODE_NORMAL);
    EXPECT_EQ(fake.levels.back(), 0);
}

TEST_F(LightServer, SettingsSetChecksEachSubBlock) {
    const struct {
        const char* name;
        Bytes blocks;
        std::uint8_t count;
        std::uint8_t status;
    } cases[] = {
        {"client values 50, 60", {7, 4, 50, 60}, 1, 7},
        {"client values 60, 50", {7, 4, 60, 50}, 1, 0},
        {"enable 3", {1, 4, 3, 0}, 1, 2},
        {"blink 0", {6, 4, 0, 5}, 1, 6},
        {"unknown id", {9, 4, 1, 1}, 1, 1},
        {"count past the payload", {3, 4, 50, 0}, 2, 1},
        {"zero length", {3, 0, 50, 0}, 1, 1},
        {"third light time-out", {12, 4, 1, 20, 11, 4, 2, 0}, 2, 0},
    };
    for (const auto& c : cases) {
        Bytes b = {2, LIGHT_SETTINGS_SET_REQ, 0, c.count};
        b.insert(b.end(), c.blocks.begin(), c.blocks.end());
        EXPECT_EQ(Send(b), (Bytes{2, 0x04, c.status, 0})) << c.name;
    }
    EXPECT_EQ(fake.record[11], 1);
    EXPECT_EQ(fake.record[12], 20);
    EXPECT_EQ(fake.record[10], 2);
    // A control refuses the enable ids.
    EXPECT_EQ(Control(1, 1, {1, 4, 1, 0}, 1)[2], 1);
}

TEST_F(LightServer, ThirdLightTimesOutAndBlinks) {
    EXPECT_EQ(Send({2, LIGHT_SETTINGS_SET_REQ, 0, 1, 12, 4, 1, 2})[2], 0);
    fake.reports.clear();
    EXPECT_EQ(Control(LIGHT_THIRD, 1)[2], 0);
    EXPECT_EQ(fake.third, (std::vector<bool>{true}));
    EXPECT_EQ(fake.reports.back(), (std::pair<std::uint8_t, std::uint8_t>{14, 100}));
    RunTo(400);
    EXPECT_EQ(fake.third, (std::vector<bool>{true, false}));
    EXPECT_EQ(fake.reports.back(), (std::pair<std::uint8_t, std::uint8_t>{14, 0}));
    // Without a time-out it blinks 1 s on, 1 s off until told otherwise.
    EXPECT_EQ(Send({2, LIGHT_SETTINGS_SET_REQ, 0, 1, 12, 4, 2, 0})[2], 0);
    EXPECT_EQ(Control(LIGHT_THIRD, 3)[2], 0);
    EXPECT_EQ(fake.reports.back(), (std::pair<std::uint8_t, std::uint8_t>{14, 50}));
    for (bool on : {false, true, false, true}) {
        RunTo(fake.ticks + 200);
        EXPECT_EQ(fake.third.back(), on);
    }
    EXPECT_FALSE(fake.due.count(19));
}

TEST_F(LightServer, CommonAnswers) {
    EXPECT_EQ(Send({4, 0x44}), (Bytes{4, 0xF0, 1, 0x44, 0, 0, 0, 0}));
    const Bytes v = Send({4, 0xF0, 2});
    ASSERT_GT(v.size(), 8u);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(v.back(), 0);
    EXPECT_TRUE(Send({4, 0xF0, 1}).empty());
    EXPECT_EQ(Control(0, 1)[2], 1);
    EXPECT_EQ(Send({4, LIGHT_CONTROL_REQ, 1}), (Bytes{4, 0x06, 1, 0}));
}

}  // namespace
