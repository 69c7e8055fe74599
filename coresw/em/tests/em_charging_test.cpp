// The charger identification and the charging state machine on the
// simulated board: timers are recorded and expire when the test says so,
// posted events are queued and dispatched by the test.
#include <deque>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "mtc.h"
#include "em_adc.h"
#include "em_battery.h"
#include "em_charger.h"
#include "em_charging.h"
#include "em_event.h"
#include "em_psm.h"
#include "fake_timers.h"
#include "hw_irq.h"

namespace em_charging_test {

namespace {

std::deque<std::uint16_t> queue;
std::vector<std::string> sent;  // what went to the server and the monitor

const em_charge_link kLink = {
    [](std::uint16_t mask) { sent.push_back("ind " + std::to_string(mask)); },
    [](std::uint16_t code) { sent.push_back("mon " + std::to_string(code)); },
    [](std::uint16_t code) { sent.push_back("mon " + std::to_string(code)); },
    [](std::uint16_t code, std::uint16_t value) {
        char text[32];
        std::snprintf(text, sizeof text, "mon %u 0x%04X", code, value);
        sent.emplace_back(text);
    },
    [] { sent.push_back("power off"); },
    nullptr,
    [](bool active) { sent.push_back(active ? "active" : "inactive"); },
    [] { sent.push_back("full"); },
};

bool Has(const std::string& what) { return std::find(sent.begin(), sent.end(), what) != sent.end(); }

class EmChargeTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        FakeTimers::install();
        em_adc_reset_for_test();
        em_battery_reset_for_test();
        em_charging_reset_for_test();
        em_charger_reset_for_test();
        mtc_target_state_set(1);
        em_psm_init();
        queue.clear();
        sent.clear();
        em_event_poster_set([](std::uint16_t code, bool) { queue.push_back(code); });
        em_charge_link_set(&kLink);
        em_battery_identify();
    }
    void TearDown() override {
        em_event_poster_set(nullptr);
        em_charging_reset_for_test();
        em_charger_reset_for_test();
        FakeTimers::remove();
        em_adc_reset_for_test();
        hw_irq_tables_clear_for_test();
        BoardTest::TearDown();
    }

    // Dispatches the queued events (and those they post) in order.
    static void Pump() {
        for (int n = 0; !queue.empty() && n < 1000; ++n) {
            const std::uint16_t code = queue.front();
            queue.pop_front();
            em_event_dispatch(code);
        }
        ASSERT_TRUE(queue.empty());
    }
    // The timer expires: its ticks are added to the phone time.
    void Expire(std::uint16_t id) {
        ASSERT_TRUE(FakeTimers::running(id)) << id;
        ticks_ += FakeTimers::timers()[id].left;
        FakeTimers::timers()[id] = {};
        em_event_dispatch(id);
        Pump();
    }
    static void Start() {
        em_charging_init(true);
        em_charger_init(true);
        Pump();
    }
    // The simulated charger plugged or unplugged, through its interrupt.
    static void Toggle() {
        kavo_charger_toggle();
        hw_kxp_interrupt();
        Pump();
    }
    static void Force(std::uint8_t channel, std::uint16_t value) { em_adc_force(channel, 2, value); }
    // Started, the battery at t kelvin and v mV, a good charger plugged.
    void Charging(std::uint16_t t, std::uint16_t v) {
        Start();
        Force(5, t);
        Force(1, v);
        Accepted();
    }
    // A charger that passes the checks: 7000 mV, 500 mA.
    void Accepted() {
        Force(2, 7000);
        Force(3, 500);
        Toggle();
        Expire(89);  // voltage capture
        Expire(89);  // current check
        Expire(89);  // accepted
    }
    unsigned ticks_ = 0;
};

TEST_F(EmChargeTest, TheDefaultBatteryIsChargeable) {
    EXPECT_EQ(em_battery_get().type, EM_BATTERY_NORMAL);
    EXPECT_EQ(em_battery_get().capacity, 395);
}

// The simulated charger reads a steady 5165 mV: each of the three voltage
// checks fails, the charger is rejected and charging stops with an error.
TEST_F(EmChargeTest, TheSimulatedChargerIsRejected) {
    Start();
    EXPECT_EQ(em_charging_state(), EM_CHA_NOT);
    EXPECT_EQ(em_charger_state(), EM_CHR_NOCH);
    sent.clear();
    Toggle();
    EXPECT_EQ(em_charger_status(), 1);
    EXPECT_EQ(em_charger_state(), EM_CHR_CKV7);
    EXPECT_EQ(em_charging_state(), EM_CHA_INI);
    EXPECT_TRUE(Has("ind 1"));
    EXPECT_TRUE(Has("mon 47"));
    std::vector<std::uint16_t> waits;
    while (em_charger_state() != EM_CHR_CHNO || !em_charger_finished()) {
        ASSERT_LT(waits.size(), 10u);
        waits.push_back(FakeTimers::timers()[89].left);
        Expire(89);
    }
    EXPECT_EQ(waits, (std::vector<std::uint16_t>{40, 200, 200, 10}));
    EXPECT_EQ(ticks_ * 5, 2250u);  // phone time in ms
    EXPECT_EQ(em_charger_mean_voltage(), 5165);
    EXPECT_EQ(em_charger_result(), 5);
    EXPECT_EQ(em_charger_status(), 2);
    EXPECT_EQ(em_charger_retries(), 3);
    EXPECT_EQ(em_charger_character(), 38);
    EXPECT_TRUE(Has("mon 42"));
    EXPECT_TRUE(Has("mon 43 0x0516"));
    EXPECT_EQ(em_charging_state(), EM_CHA_DIS);
    EXPECT_EQ(em_charging_indicator(), 5);
    EXPECT_STREQ(em_charger_state_text(em_charger_state()), "ChNo");
    EXPECT_STREQ(em_charger_result_text(em_charger_result()), "VEr");
    EXPECT_STREQ(em_charging_state_text(em_charging_state()), "Dis");
}

TEST_F(EmChargeTest, ACurrentCheckAcceptsOrRejects) {
    struct Case {
        std::uint16_t current;
        std::uint8_t state, result, character;
    };
    const Case cases[] = {
        {500, EM_CHR_CHOK, 3, 37},
        {170, EM_CHR_CHOK, 3, 37},
        {169, EM_CHR_MXCK, 6, 33},
        {931, EM_CHR_MXCK, 6, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        SetUp();
        Start();
        Force(2, 7000);
        Force(3, c.current);
        Toggle();
        Expire(89);
        EXPECT_EQ(em_charger_state(), EM_CHR_CKI8);
        EXPECT_EQ(em_adc_read(2), 7000);
        em_event_dispatch(89);
        EXPECT_EQ(em_charger_state(), c.state);
        EXPECT_EQ(em_charger_current(), c.current);
        Pump();
        if (c.state == EM_CHR_CHOK) {
            Expire(89);
            EXPECT_EQ(em_charger_result(), c.result);
            EXPECT_EQ(em_charger_character(), c.character);
            EXPECT_EQ(em_charger_ratio(), 1.0);
            // The tick that the acceptance posted started charging.
            EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
        } else {
            EXPECT_EQ(em_charger_result(), 0);  // not finished
            EXPECT_EQ(em_charger_retries(), 2);
        }
        TearDown();
    }
}

TEST_F(EmChargeTest, TheVoltageCaptureFindsDropsAndRises) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::uint16_t>> runs;  // count, value
        bool drop, pulsed;
        std::uint16_t highest, lowest, after;
    };
    const Case cases[] = {
        {"steady", {{64, 7000}}, false, false, 7000, 7000, 7000},
        {"drop and rise to 7600", {{10, 8000}, {10, 6000}, {44, 7600}}, false, true, 8000, 6000, 7600},
        {"drop and rise to 7000", {{10, 8000}, {10, 6000}, {44, 7000}}, true, false, 8000, 6000, 7000},
        {"small dip", {{10, 8000}, {10, 6600}, {44, 8000}}, false, false, 8000, 8000, 8000},
        {"lower after the rise is kept", {{10, 8000}, {5, 6000}, {5, 7600}, {44, 5000}}, false, true, 8000, 6000, 7600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> samples;
        std::uint32_t sum = 0;
        for (auto [count, value] : c.runs)
            for (int n = 0; n < count; ++n) {
                samples.push_back(value);
                sum += value;
            }
        ASSERT_EQ(samples.size(), 64u);
        const em_charger_capture_result r = em_charger_capture_analyse(samples.data());
        EXPECT_EQ(r.drop, c.drop);
        EXPECT_EQ(r.pulsed, c.pulsed);
        EXPECT_EQ(r.highest, c.highest);
        EXPECT_EQ(r.lowest, c.lowest);
        EXPECT_EQ(r.after_drop, c.after);
        EXPECT_EQ(r.mean, sum >> 6);
    }
    EXPECT_EQ(em_charger_bcd(876), 0x0876);
    EXPECT_EQ(em_charger_bcd(516), 0x0516);
    EXPECT_EQ(em_charger_bcd(12345), 0x9999);
}

// A pulsed charger: its voltage drops and recovers at both captures; its
// current is taken from the highest reading, and charging starts with the
// measured current.
TEST_F(EmChargeTest, APulsedChargerIsAcceptedWithResult2) {
    Start();
    em_charger_test_samples_set([](unsigned n) -> std::uint16_t { return n < 10 ? 8000 : n < 20 ? 6000 : 7600; });
    Force(3, 600);
    Force(5, 300);
    Toggle();
    Expire(89);
    EXPECT_EQ(em_charger_state(), EM_CHR_CKI_PULSED);
    EXPECT_EQ(em_charging_duty(), 254);  // switched on for the current capture
    Expire(89);
    EXPECT_EQ(em_charger_state(), EM_CHR_CHOK);
    EXPECT_EQ(em_charger_current(), static_cast<std::uint16_t>(2 * 600 * 0.817 / 3.14));
    EXPECT_EQ(em_charger_ratio(), 1.0);  // a steady battery voltage
    Expire(89);
    EXPECT_EQ(em_charger_result(), 2);
    EXPECT_STREQ(em_charger_result_text(em_charger_result()), "AC7");
    EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
}

// A drop without recovery fails the voltage check like a bad voltage.
TEST_F(EmChargeTest, ADropWithoutRecoveryFailsTheVoltageCheck) {
    Start();
    em_charger_test_samples_set([](unsigned n) -> std::uint16_t { return n < 10 ? 8000 : n < 20 ? 6000 : 7000; });
    Toggle();
    Expire(89);
    EXPECT_EQ(em_charger_state(), EM_CHR_CKV7);
    EXPECT_EQ(em_charger_retries(), 2);
    EXPECT_EQ(em_charging_duty(), 0);
}

// Removal passes through state 28 for 400 ticks; a charger plugged again
// meanwhile is only marked, and identified when the time has run out.
TEST_F(EmChargeTest, RemovalWaitsBeforeTheNextIdentification) {
    Start();
    Toggle();
    Expire(89);  // the first voltage check failed; a retry waits
    ASSERT_EQ(em_charger_state(), EM_CHR_CKV7);
    ASSERT_EQ(em_charger_retries(), 2);
    sent.clear();
    Toggle();  // unplugged
    EXPECT_EQ(em_charger_state(), EM_CHR_DISC);
    EXPECT_EQ(em_charger_status(), 0);
    EXPECT_EQ(FakeTimers::timers()[89].left, 400);
    EXPECT_EQ(em_charging_state(), EM_CHA_NOT);
    EXPECT_TRUE(Has("mon 48"));
    EXPECT_TRUE(Has("inactive"));
    sent.clear();
    Toggle();  // plugged again
    EXPECT_EQ(em_charger_state(), EM_CHR_DISC);
    EXPECT_EQ(em_charger_status(), 1);
    EXPECT_EQ(em_charger_character(), 33);
    EXPECT_FALSE(Has("ind 1"));
    EXPECT_TRUE(Has("mon 47"));
    Expire(89);
    EXPECT_EQ(em_charger_state(), EM_CHR_CKV7);
    EXPECT_TRUE(Has("ind 1"));
}

TEST_F(EmChargeTest, DutyAndStepRules) {
    struct Towards {
        std::uint16_t v;
        std::uint8_t d;
        std::uint16_t voff, vup, t;
        std::uint8_t result;
    };
    const Towards towards[] = {
        {4050, 100, 3900, 4200, 300, 113},
        {4050, 100, 3900, 4200, 280, 102},
        {4050, 200, 3900, 4200, 280, 164},  // falling: half the way at any temperature
        {3800, 100, 3900, 4200, 300, 1},    // Voff above the target
        {4250, 100, 3900, 4200, 300, 120},  // Vup not above: +20
        {4250, 235, 3900, 4200, 300, 240},
        {3901, 12, 3900, 4200, 300, 10},
    };
    for (const Towards& c : towards) {
        SCOPED_TRACE(testing::Message() << c.v << " " << int(c.d) << " " << c.t);
        EXPECT_EQ(em_charging_duty_towards(c.v, c.d, c.voff, c.vup, c.t), c.result);
    }
    struct Step {
        int e;
        std::uint8_t d;
        bool overshoot_before;
        std::uint8_t result;
        bool overshoot_after;
    };
    const Step steps[] = {
        {25, 100, false, 10, true}, {20, 100, false, 10, true}, {19, 100, false, 70, false},
        {10, 100, false, 70, false}, {9, 100, false, 90, false}, {5, 100, false, 90, false},
        {4, 100, false, 100, false}, {0, 100, false, 101, false}, {-19, 100, false, 101, false},
        {-20, 100, false, 110, false}, {-29, 100, false, 110, false}, {-30, 100, false, 120, false},
        {-30, 100, true, 110, true}, {-99, 100, false, 120, false}, {-100, 100, false, 150, false},
        {-150, 100, true, 110, true}, {-150, 230, false, 240, false}, {15, 20, false, 1, false},
    };
    for (const Step& c : steps) {
        SCOPED_TRACE(testing::Message() << c.e << " " << int(c.d));
        bool overshoot = c.overshoot_before;
        EXPECT_EQ(em_charging_step_adjust(c.e, c.d, &overshoot), c.result);
        EXPECT_EQ(overshoot, c.overshoot_after);
    }
    EXPECT_EQ(em_charging_pulse_ticks(10, false), 12);
    EXPECT_EQ(em_charging_pulse_ticks(254, false), 203);
    EXPECT_EQ(em_charging_pulse_ticks(100, true), 196);
}

// After the acceptance the first tick picks the charging state by
// temperature and consumption; LiC starts its regulation in mode 1 when the
// target is far, else in mode 2 with duty 10.
TEST_F(EmChargeTest, TheFirstTickPicksTheState) {
    struct Case {
        const char* name;
        std::uint16_t t, v;
        std::uint8_t activity;
        std::uint8_t state, mode, duty;
        std::uint16_t target;
    };
    const Case cases[] = {
        {"far target", 300, 3700, 1, EM_CHA_LIC, 1, 254, 4195},
        {"near target", 300, 4000, 1, EM_CHA_LIC, 2, 10, 4195},
        {"hot", 334, 3700, 1, EM_CHA_HOT, 0, 0, 0},
        {"cold", 272, 3700, 1, EM_CHA_COL, 0, 0, 0},
        {"busy", 300, 3900, 5, EM_CHA_POW, 3, 10, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Start();
        Force(5, c.t);
        Force(1, c.v);
        em_psm_mode_set(c.activity);
        Accepted();
        EXPECT_EQ(em_charging_state(), c.state);
        EXPECT_EQ(em_charging_mode(), c.mode);
        EXPECT_EQ(em_charging_duty(), c.duty);
        EXPECT_EQ(em_charging_target(), c.target);
        EXPECT_EQ(em_charging_indicator(), 2);
        EXPECT_EQ(FakeTimers::running(EM_CHA_CHARGING_TIMER), true);
        if (c.state == EM_CHA_COL) EXPECT_EQ(FakeTimers::timers()[94].left, 2);
        if (c.mode) EXPECT_EQ(FakeTimers::timers()[93].left, 2000);
        TearDown();
    }
}

// Every 30 minutes of charging the charger is identified again, except
// while resting in maintenance (or without a charger, or paused).
TEST_F(EmChargeTest, ThirtyMinutesOfChargingIdentifyAgain) {
    for (bool maintenance : {false, true}) {
        SCOPED_TRACE(maintenance);
        SetUp();
        Charging(300, 4150);
        ASSERT_EQ(em_charging_state(), EM_CHA_LIC);
        if (maintenance) {
            em_event_dispatch(EM_EVENT_END_OF_CHARGE);
            Pump();
            ASSERT_EQ(em_charging_state(), EM_CHA_MAI);
            EXPECT_EQ(em_charging_indicator(), 4);
            EXPECT_TRUE(Has("mon 39"));
            EXPECT_TRUE(Has("full"));
        }
        em_charging_test_seconds_set(1799);
        Expire(EM_CHA_CHARGING_TIMER);
        EXPECT_EQ(em_charging_seconds(), 1800u);
        if (maintenance) {
            EXPECT_EQ(em_charger_state(), EM_CHR_CHOK);
            EXPECT_EQ(em_charging_state(), EM_CHA_MAI);
        } else {
            EXPECT_EQ(em_charger_state(), EM_CHR_BYCK);  // identifying again
            EXPECT_EQ(FakeTimers::timers()[89].left, 200);
            EXPECT_FALSE(em_charger_finished());
            EXPECT_FALSE(FakeTimers::running(EM_CHA_CHARGING_TIMER));
            // The identification accepts again and the regulation resumes.
            for (int n = 0; n < 4; ++n) Expire(89);
            EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
            EXPECT_TRUE(em_charging_pulses_running() || em_charging_mode() == 1);
        }
        TearDown();
    }
}

// Maintenance at 320 K: the highest of the last five voltages keeps it
// (4060) or charges again (4040).
TEST_F(EmChargeTest, MaintenanceKeepsOrRecharges) {
    struct Case {
        std::uint16_t t, v;
        std::uint8_t state;
    };
    const Case cases[] = {{320, 4060, EM_CHA_MAI}, {320, 4040, EM_CHA_LIC}, {300, 4090, EM_CHA_LIC},
                          {300, 4100, EM_CHA_MAI}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " K " << c.v << " mV");
        SetUp();
        Charging(c.t, c.v);
        for (int n = 0; n < 5; ++n) Expire(EM_CHA_CHARGING_TIMER);
        em_event_dispatch(EM_EVENT_END_OF_CHARGE);
        ASSERT_EQ(em_charging_state(), EM_CHA_MAI);
        EXPECT_EQ(em_charging_ovv_limit(), 0);
        EXPECT_EQ(em_charging_flags() & 7, 7);
        Pump();  // the tick that the end of charge posted
        EXPECT_EQ(em_charging_state(), c.state);
        if (c.state == EM_CHA_LIC) EXPECT_EQ(em_charging_target(), c.t < 314 ? 4150 : 4100);
        TearDown();
    }
}

// Maintenance slows the tick to one every 10 s.
TEST_F(EmChargeTest, MaintenanceTicksEveryTenSeconds) {
    Charging(300, 4150);
    em_event_dispatch(EM_EVENT_END_OF_CHARGE);
    Pump();
    ASSERT_EQ(em_charging_state(), EM_CHA_MAI);
    const std::uint32_t s = em_charging_seconds();
    std::vector<std::uint16_t> waits;
    for (int n = 0; n < 12; ++n) {
        waits.push_back(FakeTimers::timers()[EM_CHA_CHARGING_TIMER].left);
        Expire(EM_CHA_CHARGING_TIMER);
    }
    EXPECT_NE(std::count(waits.begin(), waits.end(), 2000), 0);
    // Ten seconds counted at each slow tick.
    EXPECT_GT(em_charging_seconds() - s, 12u);
}

TEST_F(EmChargeTest, ControlRequestsAreValidated) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> request;
        bool accepted;
    };
    // The record's disable byte carries over between cases.
    const Case cases[] = {
        {"PWM alone while enabled", {0x20, 0, 0, 0, 0, 0, 1, 100}, false},
        {"over-voltage alone while enabled", {0x04, 0, 0, 1, 0, 0, 0, 0}, false},
        {"disable 2", {0x01, 2, 0, 0, 0, 0, 0, 0}, false},
        {"pause 2", {0x02, 0, 2, 0, 0, 0, 0, 0}, false},
        {"over-voltage 3", {0x05, 1, 0, 3, 0, 0, 0, 0}, false},
        {"flag 2", {0x08, 0, 0, 0, 2, 0, 0, 0}, false},
        {"switch mode 3", {0x10, 0, 0, 0, 0, 3, 0, 0}, false},
        {"PWM mode 4", {0x21, 1, 0, 0, 0, 0, 4, 0}, false},
        {"disable with PWM", {0x25, 1, 0, 2, 0, 0, 0, 255}, true},
        {"PWM while disabled", {0x24, 0, 0, 1, 0, 0, 2, 0}, true},
        {"switch mode 2", {0x10, 0, 0, 0, 0, 2, 0, 0}, true},
        {"enable", {0x01, 0, 0, 0, 0, 0, 0, 0}, true},
        {"PWM after enabling", {0x20, 0, 0, 0, 0, 0, 1, 100}, false},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(em_charging_control(c.request.data()), c.accepted);
        Pump();
    }
    EXPECT_EQ(em_charging_state(), EM_CHA_NOT);
    EXPECT_EQ(em_charging_switch_mode(), 2);
    EXPECT_EQ(em_charging_disabled(), 0);
}

TEST_F(EmChargeTest, ControlRequestsTakeEffect) {
    Charging(300, 3900);
    ASSERT_EQ(em_charging_state(), EM_CHA_LIC);
    const std::uint8_t pause[8] = {0x02, 0, 1, 0, 0, 0, 0, 0};
    ASSERT_TRUE(em_charging_control(pause));
    Pump();
    EXPECT_EQ(em_charging_state(), EM_CHA_CPA);
    EXPECT_EQ(em_charger_state(), EM_CHR_CHPA);
    EXPECT_EQ(em_charging_indicator(), 2);  // the indicator when the pause began
    EXPECT_EQ(em_charging_paused(), 1);
    EXPECT_FALSE(em_charging_pulses_running());
    const std::uint8_t resume[8] = {0x02, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(em_charging_control(resume));
    Pump();
    EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
    EXPECT_EQ(em_charger_state(), EM_CHR_CHOK);
    // A pause that is not renewed ends in an error after its counter exceeds 4.
    ASSERT_TRUE(em_charging_control(pause));
    Pump();
    for (int n = 0; n < 6; ++n) Expire(EM_CHA_CHARGING_TIMER);
    EXPECT_EQ(em_charging_state(), EM_CHA_DIS);
    // The terminal-control states 4, 5 and 8 disable charging; another state
    // enables it again with a fresh identification.
    em_charging_mtc_state(5);
    Pump();
    EXPECT_EQ(em_charging_state(), EM_CHA_CDI);
    EXPECT_EQ(em_charger_state(), EM_CHR_CHDI);
    EXPECT_EQ(em_charging_disabled(), 1);
    em_charging_mtc_state(1);
    Pump();
    EXPECT_EQ(em_charging_state(), EM_CHA_INI);
    EXPECT_EQ(em_charger_state(), EM_CHR_CKV7);
}

// Unplugged while charging: state 7 waits for the charger, which brings
// the regulation back; gone for good, the machine rests in state 1.
TEST_F(EmChargeTest, DisconnectDuringCharging) {
    Charging(300, 3900);
    ASSERT_EQ(em_charging_state(), EM_CHA_LIC);
    Toggle();
    EXPECT_EQ(em_charging_state(), EM_CHA_DCO);
    EXPECT_EQ(em_charging_indicator(), 1);
    for (int n = 0; n < 4; ++n) {
        Expire(EM_CHA_CHARGING_TIMER);
        ASSERT_EQ(em_charging_state(), EM_CHA_DCO);
    }
    Expire(EM_CHA_CHARGING_TIMER);
    EXPECT_EQ(em_charging_state(), EM_CHA_NOT);
    Expire(EM_CHA_CHARGING_TIMER);
    EXPECT_FALSE(FakeTimers::running(EM_CHA_CHARGING_TIMER));
}

// Plugged again in time, the charging state returns once the charger has
// been identified again.
TEST_F(EmChargeTest, ReconnectedInTimeChargingResumes) {
    Charging(300, 3900);
    ASSERT_EQ(em_charging_state(), EM_CHA_LIC);
    Toggle();
    ASSERT_EQ(em_charging_state(), EM_CHA_DCO);
    Toggle();
    EXPECT_EQ(em_charger_state(), EM_CHR_DISC);
    EXPECT_EQ(em_charging_state(), EM_CHA_DCO);
    Expire(89);  // the 400 ticks ran out: identification
    for (int n = 0; n < 3; ++n) Expire(89);
    EXPECT_EQ(em_charger_state(), EM_CHR_CHOK);
    EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
    Expire(EM_CHA_CHARGING_TIMER);  // the next tick resumes the regulation
    EXPECT_EQ(em_charging_ovv_limit(), 1);
    EXPECT_TRUE(em_charging_pulses_running());
}

TEST_F(EmChargeTest, AnUnsupportedBatteryMakesTheChargerUnusable) {
    Force(4, 1500);  // no battery identified
    em_battery_identify();
    ASSERT_EQ(em_battery_get().type, EM_BATTERY_UNKNOWN);
    Start();
    Toggle();
    EXPECT_EQ(em_charger_status(), 2);
    EXPECT_EQ(em_charger_character(), 35);
    EXPECT_EQ(em_charging_state(), EM_CHA_BER);
    EXPECT_EQ(em_charging_indicator(), 5);
}

TEST_F(EmChargeTest, AnOutOfRangeBatteryTemperatureDelaysTheIdentification) {
    Start();
    Force(5, 354);
    Toggle();
    EXPECT_EQ(em_charger_state(), EM_CHR_BECK);
    EXPECT_EQ(FakeTimers::timers()[89].left, 1000);
    EXPECT_EQ(em_charger_character(), 36);
    EXPECT_EQ(em_charging_state(), EM_CHA_TCH);
    Force(5, 300);
    Expire(89);
    EXPECT_EQ(em_charger_state(), EM_CHR_CKV7);
}

TEST_F(EmChargeTest, TheNetChargeCounterTakesThePowerSimulationsValue) {
    em_charging_net_charge_set(97);
    EXPECT_EQ(em_charging_net_charge_get(), 97);
}

}  // namespace

namespace {

// Full-on charging at 500 mA books the charge into the net counter, one
// mAh per 3600 mA-seconds above the consumption.
TEST_F(EmChargeTest, ChargingCountsTheNetCharge) {
    Charging(300, 3700);
    ASSERT_EQ(em_charging_mode(), 1);
    ASSERT_EQ(em_charging_duty(), 254);
    const std::int32_t net = 500 * 254 / 255 - em_psm_total();
    ASSERT_GT(net, 0);
    const std::int16_t before = em_charging_net_charge_get();
    const int ticks = 2 * 3600 / net + 1;
    for (int n = 0; n < ticks; ++n) Expire(EM_CHA_CHARGING_TIMER);
    // Two hours' worth of 3600 mA-seconds, and the remainder of before.
    const int gained = em_charging_net_charge_get() - before;
    EXPECT_GE(gained, 2);
    EXPECT_LE(gained, 3);
    // The charged total follows the net counter from the plug-in on.
    EXPECT_EQ(em_charging_charged_mah(), std::max<int>(0, em_charging_net_charge_get()));
}

// A small net current for 60 ticks ends the charge: full, then maintenance.
TEST_F(EmChargeTest, ALowCurrentEndsTheCharge) {
    Charging(300, 4000);
    ASSERT_EQ(em_charging_mode(), 2);
    // The off-voltage stands 105 mV above the target: the duty stays at 10.
    em_charging_test_regulation_set(4300, 4300, 4400);
    sent.clear();
    for (int n = 0; n < 60; ++n) {
        ASSERT_FALSE(Has("full")) << n;
        Expire(EM_CHA_CHARGING_TIMER);
        ASSERT_EQ(em_charging_duty(), 10);
    }
    EXPECT_TRUE(Has("full"));
    EXPECT_TRUE(Has("mon 39"));
    EXPECT_EQ(em_charging_indicator(), 4);
    EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
    Expire(EM_CHA_CHARGING_TIMER);
    EXPECT_EQ(em_charging_state(), EM_CHA_MAI);
    EXPECT_EQ(em_charging_duty(), 0);
}

// In the cold state the switch follows the battery voltage every 2 ticks.
TEST_F(EmChargeTest, ColdChargingPulsesByVoltage) {
    Charging(260, 3900);
    ASSERT_EQ(em_charging_state(), EM_CHA_COL);
    EXPECT_EQ(em_charging_ovv_limit(), 1);
    struct Case {
        std::uint16_t v;
        std::uint8_t duty;
    };
    const Case cases[] = {{3999, 254}, {4100, 254}, {4201, 0}, {4100, 0}, {3900, 254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        Force(1, c.v);
        em_event_dispatch(EM_CHA_LI_COLD_CHA_FAST_TIMER);
        EXPECT_EQ(em_charging_duty(), c.duty);
    }
    // Warmer than 275 K: Li-ion charging.
    Force(5, 276);
    Expire(EM_CHA_CHARGING_TIMER);
    EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
    EXPECT_FALSE(FakeTimers::running(EM_CHA_LI_COLD_CHA_FAST_TIMER));
}

// Battery temperatures beyond 357 K or at 228 K and below stop charging.
TEST_F(EmChargeTest, AnExtremeTemperatureStopsCharging) {
    for (std::uint16_t t : {358, 228}) {
        SCOPED_TRACE(t);
        SetUp();
        Charging(300, 3900);
        ASSERT_EQ(em_charging_state(), EM_CHA_LIC);
        Force(5, t);
        Expire(EM_CHA_CHARGING_TIMER);
        EXPECT_EQ(em_charging_state(), EM_CHA_DIS);
        EXPECT_EQ(em_charging_indicator(), 5);
        EXPECT_FALSE(FakeTimers::running(EM_CHA_CHARGING_TIMER));
        EXPECT_EQ(em_charging_duty(), 0);
        TearDown();
    }
}

}  // namespace

namespace {

// A warm restart of the server keeps a running charge: the state returns
// through the pause and the regulation resumes at the next tick; a full
// start forgets it.
TEST_F(EmChargeTest, AWarmRestartKeepsCharging) {
    Charging(300, 3900);
    ASSERT_EQ(em_charging_state(), EM_CHA_LIC);
    sent.clear();
    em_charging_init(false);
    em_charger_init(false);
    EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
    EXPECT_TRUE(Has("active"));
    EXPECT_FALSE(em_psm_sleep_allowed());
    Pump();
    EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
    EXPECT_EQ(em_charger_state(), EM_CHR_CHOK);
    EXPECT_TRUE(em_charging_pulses_running());
    EXPECT_EQ(em_charging_ovv_limit(), 1);
    // The charge goes on: a minute later the battery is not taken for full.
    for (int n = 0; n < 61; ++n) Expire(EM_CHA_CHARGING_TIMER);
    EXPECT_FALSE(Has("full"));
    EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
    EXPECT_NE(em_charging_duty(), 0);
    em_charging_init(true);
    Pump();
    EXPECT_EQ(em_charging_state(), EM_CHA_NOT);
    EXPECT_EQ(em_charging_indicator(), 1);
    EXPECT_EQ(em_charging_duty(), 0);
}

}  // namespace

namespace {

// A busy phone moves charging to Pow (regulation towards 4000 mV); back to
// normal, Li-ion charging returns. The control request's flag forces it.
TEST_F(EmChargeTest, HighConsumptionRegulatesTowards4000) {
    Charging(300, 3900);
    ASSERT_EQ(em_charging_state(), EM_CHA_LIC);
    EXPECT_EQ(em_charging_not_pow(), 1);
    em_psm_mode_set(5);
    Expire(EM_CHA_CHARGING_TIMER);
    EXPECT_EQ(em_charging_state(), EM_CHA_POW);
    EXPECT_EQ(em_charging_target(), 4000);
    EXPECT_EQ(em_charging_not_pow(), 0);
    EXPECT_EQ(em_charging_indicator(), 2);
    em_psm_mode_set(1);
    Expire(EM_CHA_CHARGING_TIMER);
    EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
    EXPECT_EQ(em_charging_target(), 4195);
    // Flag 0: consumption override; the tick runs at once.
    const std::uint8_t flag[8] = {0x08, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(em_charging_control(flag));
    Pump();
    EXPECT_EQ(em_charging_state(), EM_CHA_POW);
    const std::uint8_t normal[8] = {0x08, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_TRUE(em_charging_control(normal));
    Expire(EM_CHA_CHARGING_TIMER);
    EXPECT_EQ(em_charging_state(), EM_CHA_LIC);
}

}  // namespace

}  // namespace em_charging_test
