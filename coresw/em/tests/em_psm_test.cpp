/*
 * Checks the current budget kept by em_psm: reports on mode, radio, consumers and loads go in, and
 * the base current, consumer sum, total, load class and mask are read back. The fixture installs
 * fake timers and initialises the module before each of its tests, so time passes only when a test
 * delivers a timer event itself. The totals test replays lists of reports through one helper,
 * while the charge test steps 10 s periods by hand and records what the charging link is told.
 * Smaller tests cover the sleep permission, the texts, event dispatch and the warm start decision.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "em_adc.h"
#include "em_event.h"
#include "em_psm.h"
#include "em_start.h"
#include "fake_timers.h"
#include "mtc.h"
#include "os_cpu.h"

namespace em_psm_test {

namespace {

class EmPsmTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeTimers::install();
        // em_psm_init derives the radio and the base current from the target state, so the state
        // must be set first. State 1 gives radio 0 and a base of 3 mA.
        mtc_target_state_set(1);
        em_psm_charging_link_set(nullptr);
        em_psm_init();
    }
    void TearDown() override {
        // A link set by one test would otherwise stay in the module, and later tests would go on
        // filling limits through it.
        em_psm_charging_link_set(nullptr);
        FakeTimers::remove();
    }
};

// One input step and the return value it must give. The index matters only for Percent and
// Current, and value is cut to eight bits for all kinds but Current.
struct Report {
    enum Kind { Mode, Radio, Percent, Current, Load, Byte } kind;
    std::uint8_t index;
    std::uint16_t value;
    std::uint8_t accepted;
};

std::uint8_t apply(const Report& r) {
    switch (r.kind) {
        case Report::Mode: return em_psm_mode_set(static_cast<std::uint8_t>(r.value));
        case Report::Radio: return em_psm_radio_set(static_cast<std::uint8_t>(r.value));
        case Report::Percent: return em_psm_consumer_percent(r.index, static_cast<std::uint8_t>(r.value));
        case Report::Current: return em_psm_consumer_current(r.index, r.value);
        case Report::Load: return em_psm_active_load(static_cast<std::uint8_t>(r.value));
        case Report::Byte: return em_psm_byte_set(static_cast<std::uint8_t>(r.value));
    }
    // Reached only by a kind outside the enum. The switch has no default, so a compiler can warn
    // when a new Kind lacks a case.
    return 0;
}

TEST_F(EmPsmTest, Totals) {
    struct Case {
        const char* name;
        std::vector<Report> reports;
        std::uint16_t sum, base, total;
        std::uint8_t load_class;
        std::uint32_t mask;
    };
    using R = Report;
    // Percent consumer n sets mask bit n, but current consumer n sets bit 31 - n, so current
    // consumers 0 and 3 give 0x90000000. A new report replaces the consumer's old one: 120 then
    // 20, plus 7, sums to 27. Switching a load off when none is on is accepted and leaves the sum
    // at 0. Cases that set neither radio nor mode rest on the 3 mA base from the start.
    const Case cases[] = {
        {"call on GSM", {{R::Radio, 0, 1, 1}, {R::Mode, 0, 5, 1}}, 0, 210, 210, 2, 0},
        {"idle with consumer 3 at 50 %",
         {{R::Radio, 0, 1, 1}, {R::Mode, 0, 1, 1}, {R::Percent, 3, 50, 1}}, 50, 3, 53, 3, 0x8},
        {"consumer 6 at 33 %", {{R::Percent, 6, 33, 1}}, 5, 3, 8, 0, 0x40},
        {"consumer back to 0", {{R::Mode, 0, 2, 1}, {R::Percent, 6, 33, 1}, {R::Percent, 6, 0, 1}}, 0, 5, 5, 0, 0},
        {"two loads, one off", {{R::Load, 0, 1, 1}, {R::Load, 0, 1, 1}, {R::Load, 0, 0, 1}}, 30, 3, 33, 0, 0},
        {"two loads, both off",
         {{R::Load, 0, 1, 1}, {R::Load, 0, 1, 1}, {R::Load, 0, 0, 1}, {R::Load, 0, 0, 1}, {R::Load, 0, 0, 1}},
         0, 3, 3, 0, 0},
        {"load in scan mode", {{R::Mode, 0, 3, 1}, {R::Load, 0, 1, 1}}, 30, 25, 55, 3, 0},
        {"inactive radio then call", {{R::Radio, 0, 255, 1}, {R::Mode, 0, 5, 1}}, 0, 0, 0, 2, 0},
        {"inactive radio", {{R::Radio, 0, 1, 1}, {R::Mode, 0, 8, 1}, {R::Radio, 0, 255, 1}}, 0, 1, 1, 5, 0},
        {"current consumers", {{R::Current, 0, 120, 1}, {R::Current, 3, 7, 1}, {R::Current, 0, 20, 1}},
         27, 3, 30, 0, 0x90000000},
        {"refusals",
         {{R::Mode, 0, 0, 0}, {R::Mode, 0, 11, 0}, {R::Radio, 0, 2, 0}, {R::Percent, 16, 10, 0},
          {R::Percent, 1, 101, 0}, {R::Current, 4, 10, 0}, {R::Load, 0, 2, 0}},
         0, 3, 3, 0, 0},
        {"data modes", {{R::Mode, 0, 9, 1}, {R::Percent, 12, 100, 1}}, 200, 400, 600, 4, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the reports of the previous case, so the rows do not depend on their order.
        em_psm_init();
        for (const Report& r : c.reports) EXPECT_EQ(apply(r), r.accepted);
        EXPECT_EQ(em_psm_sum(), c.sum);
        EXPECT_EQ(em_psm_base(), c.base);
        EXPECT_EQ(em_psm_total(), c.total);
        EXPECT_EQ(em_psm_class(), c.load_class);
        EXPECT_EQ(em_psm_mask(), c.mask);
    }
}

TEST_F(EmPsmTest, StartFollowsTheTargetState) {
    struct Case {
        std::uint8_t target, radio;
        std::uint16_t base;
    };
    const Case cases[] = {{1, 0, 3}, {2, 255, 1}, {3, 255, 1}, {4, 0, 3}, {5, 255, 1},
                          {10, 255, 1}, {12, 255, 1}, {13, 0, 3}};
    for (const Case& c : cases) {
        mtc_target_state_set(c.target);
        // The target state is read during the init, so each row needs a new init after the state
        // is set. States 1, 4 and 13 give radio 0; the other rows give the inactive radio 255.
        em_psm_init();
        EXPECT_EQ(em_psm_radio(), c.radio) << int(c.target);
        EXPECT_EQ(em_psm_base(), c.base) << int(c.target);
        EXPECT_TRUE(em_psm_sleep_allowed());
    }
    mtc_target_state_set(1);
}

std::vector<std::uint16_t> limits;
std::uint16_t limit_mah = 2;
// In order: the charge limit, the capacity, the current subtracted from the total, and the sink
// for limit reports. The first reads limit_mah at each call, so a test can change the limit after
// the link is set.
const em_psm_charging_link kLink = {
    [] { return limit_mah; },
    [] { return std::uint16_t{720}; },
    [] { return std::int16_t{400}; },
    [](std::uint16_t mah) { limits.push_back(mah); },
};

TEST_F(EmPsmTest, ConsumedChargeAccumulation) {
    limits.clear();
    limit_mah = 2;
    em_psm_charging_link_set(&kLink);
    em_psm_radio_set(1);
    em_psm_mode_set(5);  // 210 mA
    EXPECT_EQ(em_psm_accumulate_stop(), 0);  // not running
    em_psm_accumulate_start();
    EXPECT_TRUE(FakeTimers::running(99));
    // 2000 ticks make the 10 s period, so a tick is 5 ms and the 1000 left below mean 5 s have
    // passed.
    EXPECT_EQ(FakeTimers::log().back(), "start 99 2000");
    EXPECT_TRUE(em_psm_event(99));  // 10 s at 210 mA
    EXPECT_EQ(em_psm_consumed_total(), 2100u);
    FakeTimers::left_set(99, 1000);  // 5 s into the next period
    // The change must first book the elapsed 5 s at the old 210 mA, which is 1050 mAs, and then
    // start a full period at 310 mA. Booking after the change would charge those 5 s at the new
    // current.
    em_psm_consumer_percent(12, 50);  // +100 mA after the update
    EXPECT_EQ(em_psm_consumed_total(), 2100u + 5 * 210);
    EXPECT_EQ(FakeTimers::log().back(), "start 99 2000");
    em_psm_event(99);
    EXPECT_EQ(em_psm_consumed_total(), 3150u + 3100);
    EXPECT_EQ(em_psm_consumed_mah(), 1);
    // 6250 mAs hold one full mAh of 3600 mAs, and 2650 mAs are carried on.
    EXPECT_EQ(em_psm_consumed_remainder(), 6250 - 3600);
    EXPECT_EQ(em_psm_net_current(), 310 - 400);
    em_psm_event(99);  // 9350 mAs: 2 mAh, the limit
    EXPECT_TRUE(limits.empty());
    EXPECT_TRUE(FakeTimers::running(99));
    // The limit is compared before a period is added: this event finds 2 mAh, reports it and ends
    // the timer, so the total stays at 9350.
    em_psm_event(99);
    EXPECT_EQ(em_psm_consumed_total(), 9350u);
    EXPECT_EQ(limits, (std::vector<std::uint16_t>{2}));
    EXPECT_FALSE(FakeTimers::running(99));
    // Its last update reports the limit again, and the stop once more.
    EXPECT_EQ(em_psm_accumulate_stop(), 720);  // the capacity once at the limit
    EXPECT_EQ(limits, (std::vector<std::uint16_t>{2, 2, 2}));
    EXPECT_FALSE(em_psm_accumulating());

    // A new start clears the total. One period at 310 mA is 3100 mAs, less than one mAh, so the
    // stop returns 0.
    limit_mah = 100;
    em_psm_accumulate_start();
    em_psm_event(99);
    EXPECT_EQ(em_psm_accumulate_stop(), 0);  // 3100 mAs
    EXPECT_EQ(em_psm_consumed_total(), 3100u);
    EXPECT_FALSE(FakeTimers::running(99));
    EXPECT_TRUE(em_psm_event(175));
    EXPECT_TRUE(em_psm_event(176));
    EXPECT_FALSE(em_psm_event(98));
}

TEST_F(EmPsmTest, SleepPermissionCountsAsALoad) {
    // The count is shared beyond this module, so the test compares with its value on entry and not
    // with 0.
    const std::uint8_t before = sleep_forbid_count_get();
    em_psm_sleep_allow(1);  // unchanged
    EXPECT_EQ(em_psm_active_loads(), 0);
    em_psm_sleep_allow(0);
    EXPECT_FALSE(em_psm_sleep_allowed());
    EXPECT_EQ(em_psm_active_loads(), 1);
    EXPECT_EQ(em_psm_sum(), 30);
    EXPECT_EQ(sleep_forbid_count_get(), before + 1);
    // Only a change of permission counts; a second refusal adds nothing, so a single allow below
    // undoes both.
    em_psm_sleep_allow(0);
    EXPECT_EQ(sleep_forbid_count_get(), before + 1);
    em_psm_sleep_allow(1);
    EXPECT_EQ(em_psm_active_loads(), 0);
    EXPECT_EQ(em_psm_sum(), 0);
    EXPECT_EQ(sleep_forbid_count_get(), before);
}

TEST(EmPsmTexts, Table) {
    EXPECT_STREQ(em_psm_mode_text(6), "CSD ");
    EXPECT_STREQ(em_psm_mode_text(10), "Data");
    // Numbers outside a table give a null pointer and not an empty string, so callers must check
    // before printing.
    EXPECT_EQ(em_psm_mode_text(0), nullptr);
    EXPECT_STREQ(em_psm_class_text(5), "PACKD");
    EXPECT_EQ(em_psm_class_text(6), nullptr);
    EXPECT_STREQ(em_psm_radio_text(255), "INACT");
    EXPECT_STREQ(em_psm_radio_text(6), "WCDMA");
    EXPECT_EQ(em_psm_radio_text(9), nullptr);
}

}  // namespace

namespace {

TEST_F(EmPsmTest, DispatchOrderOfTheRunningHandlers) {
    struct Case {
        std::uint16_t code;
        bool claimed;
    };
    // 99 is the budget's; 177..179 the synchronised measurement's; 105 the
    // temperature's; 0 and 200 nobody's.
    const Case cases[] = {{99, true},  {175, true}, {176, true},  {177, true}, {178, true},
                          {179, true}, {105, true}, {0, false},   {200, false}};
    em_adc_reset_for_test();
    for (const Case& c : cases) EXPECT_EQ(em_event_dispatch(c.code), c.claimed) << c.code;
    // Codes 0 and 200 come after 105 and start no timer, so the last log entry is still the one
    // from 105.
    EXPECT_EQ(FakeTimers::log().back(), "start 105 1000");  // the temperature restarted its timer
}

}  // namespace

namespace {

TEST(EmStart, WarmOnlyAfterACompletedStartInModeThirteen) {
    struct Case {
        std::uint8_t mode, marker;
        bool warm;
    };
    // Both conditions are needed, and the refused rows break one or both: marker 116 fails in mode
    // 13, and marker 117 fails in modes 1 and 12.
    const Case cases[] = {{13, 117, true}, {13, 0, false}, {1, 117, false}, {0, 0, false}, {12, 117, false}, {13, 116, false}};
    for (const Case& c : cases) EXPECT_EQ(em_warm_start(c.mode, c.marker), c.warm) << int(c.mode) << "/" << int(c.marker);
}

}  // namespace

}  // namespace em_psm_test
