/*
 * Checks battery identification, the start-up decision and the monitor's rules for bars, warnings
 * and reported figures. Most rules are pure functions run from tables whose rows sit on either
 * side of a limit. The bar display and the level request keep state between calls, so their steps
 * only make sense in order. The last test joins identification and the start-up minimum to ADC
 * readings of the simulated board, with channel 1 forced to move the voltage.
 */
#include "board_fixture.h"
#include "em_adc.h"
#include "em_battery.h"
#include "fake_timers.h"

namespace em_battery_test {

namespace {

TEST(EmBattery, Identification) {
    struct Case {
        std::uint16_t flags, bsi, type, capacity;
        bool valid;
    };
    // Flag 0x08 or 0x20 settles the type as 1 whatever the bsi. 0xFFD7 sets all bits except those
    // two and gives the same answer as 0. An unknown type, 0xFFFF, can still be valid: at 16 and
    // 544 it is, and only from 1400 on does the battery count as invalid.
    const Case cases[] = {
        {0, 1000, 4, 1269, true},     {0, 557, 4, 395, true},        {0, 545, 4, 365, true},
        {0, 544, 0xFFFF, 1, true},    {0, 10, 4, 850, true},         {0, 15, 4, 850, true},
        {0, 16, 0xFFFF, 1, true},     {0, 1399, 4, 1779, true},      {0, 1400, 0xFFFF, 1, false},
        {0, 32767, 0xFFFF, 1, false}, {0x08, 557, 1, 1, true},       {0x20, 0, 1, 1, true},
        {0xFFD7, 557, 4, 395, true},
    };
    for (const Case& c : cases) {
        const em_battery_id id = em_battery_classify(c.flags, c.bsi);
        EXPECT_EQ(id.type, c.type) << c.flags << "/" << c.bsi;
        EXPECT_EQ(id.capacity, c.capacity) << c.flags << "/" << c.bsi;
        EXPECT_EQ(em_battery_valid(id), c.valid) << c.flags << "/" << c.bsi;
    }
    EXPECT_STREQ(em_battery_text(4), "4L2");
    EXPECT_STREQ(em_battery_text(0xFFFF), "Err");
}

TEST(EmBattery, StartUpVerdicts) {
    struct Case {
        bool valid, charger;
        std::uint16_t v;
        std::uint8_t verdict;
    };
    // Without a charger 3350 is the lowest voltage that starts. With one, 3390 is still too low
    // and gives 4 instead of 2. An invalid battery gives 2 even at 3900.
    const Case cases[] = {{true, true, 3390, 4},  {true, true, 3400, 1},   {true, false, 3350, 1},
                          {true, false, 3349, 2}, {false, false, 3900, 2}, {false, true, 3900, 2}};
    for (const Case& c : cases) EXPECT_EQ(em_battery_verdict(c.valid, c.charger, c.v), c.verdict) << c.v;
}

TEST(EmMonitorRules, BarPeriods) {
    // Periods come in steps of 360 and never drop below one step, even for capacity 0. That is why
    // 850 and 890 share 1440.
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {850, 1440}, {20, 360}, {18000, 29880}, {0, 360}, {395, 720}, {890, 1440}, {1269, 2160}};
    for (const auto& [capacity, period] : cases) EXPECT_EQ(em_monitor_bar_period(capacity), period) << capacity;
}

TEST(EmMonitorRules, BarsFollowTheRemainingTime) {
    struct Step {
        std::uint32_t r;
        std::uint32_t smoothed;
        std::uint8_t bars;
        bool changed;
    };
    em_bar_state s{1440 * 7, 7, 0, 0};
    // The state carries over from row to row. The bar count is r / 1440 + 1, at most 7: 8640 gives
    // 7, and 8639 gives 6. A fall is followed at once, but a rise only when it exceeds the
    // smoothed value by more than 72, which stops the display from flickering at a boundary.
    const Step steps[] = {
        {1440 * 6, 1440 * 6, 7, false},      // 6 periods: still 7 bars
        {1440 * 6 - 1, 1440 * 6 - 1, 6, true},
        {1440 * 6 - 1 + 72, 1440 * 6 - 1, 6, false},  // a rise of 5 % of a bar is not followed
        {1440 * 6 - 1 + 73, 1440 * 6 - 1 + 73, 7, true},
        {1, 1, 1, true},
        {100000, 100000, 7, true},
    };
    for (const Step& st : steps) {
        EXPECT_EQ(em_monitor_bars_update(&s, st.r, 1440), st.changed) << st.r;
        EXPECT_EQ(s.smoothed, st.smoothed) << st.r;
        EXPECT_EQ(s.bars, st.bars) << st.r;
    }
    EXPECT_EQ(s.previous, 1);
    // Bit n - 1 stands for n bars: 0x01 + 0x20 + 0x40.
    EXPECT_EQ(s.history, 0x61);  // 1, 6 and 7 bars were shown
}

TEST(EmMonitorRules, WarningCausesAndEmptyReasons) {
    struct Case {
        em_warning_inputs in;
        std::uint8_t cause;
    };
    // With the first flag set, only the second value decides: 3199 gives 6, while 3200 gives no
    // warning although the voltages of 3000 would otherwise cause one. With it clear, the limits
    // are 3400 for the third value and 3150 for the fourth, and the last row stands exactly on
    // both.
    const Case cases[] = {
        {{false, 0, 3399, 3700, 500, false}, 4}, {{false, 0, 3400, 3149, 500, false}, 5},
        {{false, 0, 3700, 3700, 1, true}, 1},    {{false, 0, 3700, 3700, 0, false}, 2},
        {{true, 3199, 3000, 3000, 0, true}, 6},  {{true, 3200, 3000, 3000, 0, true}, 0},
        {{false, 0, 3400, 3150, 2, false}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(em_monitor_warning_cause(c.in), c.cause);
    struct Empty {
        std::uint16_t vtx, v2, vmax7;
        std::uint8_t reason;
    };
    // The first three rows each miss one limit by 1; the last meets all three exactly.
    const Empty empties[] = {{3099, 3500, 3500, 1}, {3100, 3099, 3500, 2}, {3100, 3100, 3149, 3}, {3100, 3100, 3150, 0}};
    for (const Empty& e : empties) EXPECT_EQ(em_monitor_empty_reason(e.vtx, e.v2, e.vmax7), e.reason);
}

TEST(EmMonitorRules, ServerFigures) {
    EXPECT_EQ(em_monitor_status(true, 3, 3700), 3);
    EXPECT_EQ(em_monitor_status(false, 1, 3700), 2);
    EXPECT_EQ(em_monitor_status(false, 0, 3706), 1);
    EXPECT_EQ(em_monitor_status(false, 0, 3349), 4);
    EXPECT_EQ(em_monitor_remaining_mah(13770, 720), 693);  // (41310 - 3) / 60 + 5
    // The capacity caps the result, and the next line shows the floor: (3 - 3) / 60 + 5 = 5.
    EXPECT_EQ(em_monitor_remaining_mah(100000, 720), 720);
    EXPECT_EQ(em_monitor_remaining_mah(1, 720), 5);
    EXPECT_EQ(em_monitor_standby_hours(1), 0);
    EXPECT_EQ(em_monitor_standby_hours(121), 2);
    EXPECT_EQ(em_monitor_standby_hours(151), 3);  // 2.5 rounds up

    em_level_request request;
    // One request object goes through all four calls. 3300 is accepted, 3200 is answered with 0,
    // and after that the same 3300 is accepted again.
    EXPECT_EQ(em_monitor_level_request(&request, 3150), 0);
    EXPECT_EQ(em_monitor_level_request(&request, 3300), 1);
    EXPECT_TRUE(request.pending);
    EXPECT_EQ(em_monitor_level_request(&request, 3200), 0);
    EXPECT_EQ(em_monitor_level_request(&request, 3300), 1);
    EXPECT_EQ(request.level, 3300);
}

class EmBatteryBoardTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        FakeTimers::install();
        em_adc_reset_for_test();
        em_battery_reset_for_test();
    }
    void TearDown() override {
        FakeTimers::remove();
        em_adc_reset_for_test();
        BoardTest::TearDown();
    }
};

TEST_F(EmBatteryBoardTest, TheSimulatedBatteryAndStartUpMinimum) {
    em_adc_init();
    em_battery_identify();
    EXPECT_EQ(em_battery_get().type, 4);
    EXPECT_EQ(em_battery_get().capacity, 395);
    EXPECT_EQ(em_battery_get().bsi, 557);
    // Argument 1 takes a sample and keeps the lowest so far. Argument 0 returns that minimum and
    // clears it, so a second call has only 0xFFFF to give.
    EXPECT_EQ(em_battery_startup_minimum(1), 3706);
    EXPECT_EQ(em_adc_force(1, 2, 3600), 1);
    EXPECT_EQ(em_battery_startup_minimum(1), 3600);
    EXPECT_EQ(em_adc_force(1, 2, 3650), 1);
    EXPECT_EQ(em_battery_startup_minimum(1), 3600);  // only lowered
    EXPECT_EQ(em_battery_startup_minimum(0), 3600);  // below the reference 3706
    EXPECT_EQ(em_battery_startup_minimum(0), 0xFFFF);  // started again: none kept
}

}  // namespace

}  // namespace em_battery_test
