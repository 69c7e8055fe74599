/*
 * Checks the ADC conversion, forced channel values, the median filters, the temperature
 * computation and the interrupt-driven battery voltage measurement. The pure rules run as plain
 * tests over tables whose inputs sit next to limits. What touches registers, timers or module
 * state runs on the simulated board through EmAdcTest, and EmVbatTxTest adds a recorder for posted
 * events. Nothing is delivered by itself: a test calls the event and interrupt functions directly,
 * in the order it wants to prove.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "board_fixture.h"
#include "em_adc.h"
#include "em_event.h"
#include "fake_timers.h"
#include "host/fatal.h"

namespace em_adc_test {

namespace {

// Two tables share this type. The conversion test passes raw to em_adc_convert, while the board
// test reads the channel itself and leaves raw at an unused 0.
struct Conversion {
    std::uint8_t channel;
    double raw;
    std::uint16_t expected;
};

// The ADC state outlives the fixture object, so it is reset on both sides of a test.
// ForcedValuesAgainstRawReads, for one, ends with channel 14 still forced.
class EmAdcTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        em_adc_reset_for_test();
        FakeTimers::install();
    }
    void TearDown() override {
        FakeTimers::remove();
        em_adc_reset_for_test();
        BoardTest::TearDown();
    }
};

TEST(EmAdcConvert, DefaultCalibrationTable) {
    // The rows take in raw 0 and 1023, where the results run into their limits: channel 4 goes
    // from 0 up to 32767, while channels 5 and 9 drop to 0 at 1023. In between, channel 1 rises
    // from 3706 at 416 to 3983 at 512, about 2.9 per count.
    const Conversion cases[] = {
        {1, 416, 3706},  {4, 359, 557},    {5, 500, 283}, {2, 314, 5165}, {3, 511, 633},
        {1, 512, 3983},  {4, 1023, 32767}, {4, 0, 0},     {5, 0, 0},      {5, 1023, 0},
        {6, 100, 137},   {0, 0, 2562},     {9, 0, 935},   {9, 1023, 0},   {10, 500, 283},
    };
    for (const Conversion& c : cases)
        EXPECT_EQ(em_adc_convert(em_adc_calibration_defaults(), c.channel, c.raw), c.expected)
            << "channel " << int(c.channel) << " raw " << c.raw;
}

TEST(EmAdcConvert, DegenerateCalibrationsGiveNumbersInRange) {
    struct Case {
        const char* name;
        void (*change)(em_adc_calibration&);
        std::uint8_t channel;
        std::uint16_t expected;
    };
    // Each row spoils one or two fields so that the formula meets a zero, an overflow, a negative
    // result or a NaN. The answer at raw 500 must still land in 0 to 32767. NaN needs its own
    // care, because converting it to an integer is undefined in C++.
    const Case cases[] = {
        {"B 0", [](em_adc_calibration& c) { c.ntc[0].b = 0; }, 5, 0},
        {"T0 0", [](em_adc_calibration& c) { c.ntc[0].t0 = 0; }, 5, 0},
        {"ratio and T0 0 (NaN)", [](em_adc_calibration& c) { c.ntc[0].ratio = 0; c.ntc[0].t0 = 0; }, 5, 0},
        {"huge linear gain", [](em_adc_calibration& c) { c.linear[1].b = 0x7FFFFFFF; }, 1, 32767},
        {"negative linear gain", [](em_adc_calibration& c) { c.linear[1].b = -0x7FFFFFFF; }, 1, 0},
        {"negative offset", [](em_adc_calibration& c) { c.offset = -32768; }, 6, 0},
        {"pull 0", [](em_adc_calibration& c) { c.pull = 0; }, 4, 0},
    };
    for (const Case& c : cases) {
        // A fresh copy of the defaults for each row keeps one change from leaking into the next.
        em_adc_calibration cal = em_adc_calibration_defaults();
        c.change(cal);
        EXPECT_EQ(em_adc_convert(cal, c.channel, 500), c.expected) << c.name;
    }
}

TEST_F(EmAdcTest, ReadsOfTheSimulatedBoard) {
    em_adc_init();
    // 0x8000 means there is no reading. It lies one above the conversion ceiling of 32767, so it
    // cannot be mistaken for a converted value. Channel 13 is the odd one: it converts to 3706
    // like channel 1, yet its raw read gives 0x8000.
    const Conversion cases[] = {
        {1, 0, 3706}, {0, 0, 3703}, {4, 0, 557}, {5, 0, 283}, {13, 0, 3706}, {14, 0, 0x8000}, {16, 0, 0x8000},
    };
    for (const Conversion& c : cases) EXPECT_EQ(em_adc_read(c.channel), c.expected) << int(c.channel);
    EXPECT_EQ(em_adc_read_raw(1), 416);
    EXPECT_EQ(em_adc_read_raw(13), 0x8000);
    EXPECT_EQ(em_adc_average_raw(4, 4), 359);
    // Zero samples must give 0 and not divide by the count.
    EXPECT_EQ(em_adc_average_raw(4, 0), 0);
    EXPECT_EQ(em_adc_average(5, 3), 283);
    EXPECT_EQ(em_adc_median5(1), 3706);
    EXPECT_EQ(em_adc_reference(), 3706);
    EXPECT_EQ(em_adc_filter_output(), 3706);
}

TEST_F(EmAdcTest, ForcedValuesAgainstRawReads) {
    struct Step {
        std::uint8_t channel, action;
        std::uint16_t value;
        std::uint8_t result;
        std::uint16_t converted_1, raw_1, converted_4;
    };
    // The steps build on each other, so their order matters. Action 2 forces a value and action 1
    // releases that one channel: step 3 brings channel 1 back to 3706 while channel 4 stays at 7.
    // Channel 16 and action 3 are refused with 0 and change nothing. The last step, channel 0 with
    // action 0, releases channels 1 and 4 together.
    const Step steps[] = {
        {1, 2, 1234, 1, 1234, 416, 557},  {4, 2, 7, 1, 1234, 416, 7},      {1, 1, 0, 1, 3706, 416, 7},
        {16, 2, 5, 0, 3706, 416, 7},      {4, 3, 0, 0, 3706, 416, 7},      {1, 2, 99, 1, 99, 416, 7},
        {0, 0, 0, 1, 3706, 416, 557},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(em_adc_force(s.channel, s.action, s.value), s.result);
        EXPECT_EQ(em_adc_read(1), s.converted_1);
        EXPECT_EQ(em_adc_median5(1), s.converted_1);
        EXPECT_EQ(em_adc_average(1, 3), s.converted_1);
        EXPECT_EQ(em_adc_read_raw(1), s.raw_1);
        EXPECT_EQ(em_adc_read(4), s.converted_4);
    }
    // A forced channel without hardware answers its value.
    EXPECT_EQ(em_adc_force(14, 2, 42), 1);
    EXPECT_EQ(em_adc_read(14), 42);
}

TEST(EmMedianFilter, FilledWith100ThenOneToTwentySeven) {
    EmMedianFilter f;
    f.fill(100);
    std::uint16_t last = 0;
    // The 27 inserts push out every 100 of the fill. The window then holds 1 to 27, whose middle,
    // the 14th in order, is 14.
    for (std::uint16_t v = 1; v <= 27; ++v) last = f.insert(v);
    EXPECT_EQ(last, 14);
}

TEST(EmMedianFilter, AgreesWithNthElementOverTheWindow) {
    struct Case {
        std::uint16_t fill;
        std::uint16_t range;
        unsigned count;
        unsigned seed;
    };
    // Small ranges such as 0 to 3 make the window full of duplicates, where removing the oldest
    // value must drop just one of its equals. The third row covers the whole 16-bit range.
    const Case cases[] = {{0, 1023, 200, 1}, {500, 10, 300, 2}, {65535, 65535, 200, 3}, {3706, 3, 100, 4}};
    for (const Case& c : cases) {
        EmMedianFilter f;
        f.fill(c.fill);
        // A plain model of the filter: values in order of arrival, oldest first. Index 13 below is
        // the middle only for a window of 27.
        std::vector<std::uint16_t> window(ADC_MEDIAN_FILTER_ORDER, c.fill);
        std::mt19937 random(c.seed);
        std::uniform_int_distribution<unsigned> dist(0, c.range);
        // Counted before the inserts, so that the comparison after the loop shows that the filter
        // reported no assertion of its own.
        const unsigned long asserts = host::assert_report_count();
        for (unsigned i = 0; i < c.count; ++i) {
            const auto v = static_cast<std::uint16_t>(dist(random));
            window.erase(window.begin());
            window.push_back(v);
            // nth_element reorders its input, so it works on a copy; the window must keep the
            // order of arrival for the next erase.
            std::vector<std::uint16_t> sorted = window;
            std::nth_element(sorted.begin(), sorted.begin() + 13, sorted.end());
            ASSERT_EQ(f.insert(v), sorted[13]) << "seed " << c.seed << " step " << i;
        }
        EXPECT_EQ(host::assert_report_count(), asserts);
    }
}

TEST_F(EmAdcTest, FiltersInSeries) {
    em_adc_filter_fill(100);
    std::uint16_t out = 0;
    for (unsigned i = 0; i < 13; ++i) out = em_adc_filter(200);
    EXPECT_EQ(out, 100);  // filter 1 turns at the 14th value
    out = em_adc_filter(200);
    EXPECT_EQ(out, 100);  // filter 2 has one 200 of 27
    // These 13 bring filter 2 to 14 values of 200 out of 27, so its median turns too. A step at
    // the input thus needs 27 values to reach the output.
    for (unsigned i = 0; i < 13; ++i) out = em_adc_filter(200);
    EXPECT_EQ(out, 200);
    EXPECT_EQ(em_adc_filter_output(), 200);
}

TEST(EmTemperature, DividerReadings) {
    struct Case {
        std::uint16_t c, d;
        bool invalid_before;
        float kelvin;
        bool invalid_after;
    };
    // The flag is both input and output: a failed reading sets it, and a good one leaves it set,
    // as the last row shows. Equal readings, 0/0 included, give the fallback of 274 K and set the
    // flag, whereas 1000/0 gives 0 K and leaves it alone.
    const Case cases[] = {
        {2000, 1000, false, 255.03f, false},
        {0, 0, false, 274, true},
        {1000, 1000, false, 274, true},
        {1000, 0, false, 0, false},
        {1000, 0, true, 0, true},
        {2000, 1000, true, 255.03f, true},
    };
    for (const Case& c : cases) {
        bool invalid = c.invalid_before;
        EXPECT_NEAR(em_temperature_compute(c.c, c.d, &invalid), c.kelvin, 0.01) << c.c << "/" << c.d;
        EXPECT_EQ(invalid, c.invalid_after) << c.c << "/" << c.d;
    }
    bool invalid = false;
    // The conversion to an integer truncates: 255.03 K becomes 255.
    EXPECT_EQ(static_cast<std::uint16_t>(em_temperature_compute(2000, 1000, &invalid)), 255);
}

// At namespace scope, so that the hook's captureless lambda can reach it.
std::vector<std::uint16_t> indications;

TEST_F(EmAdcTest, PhoneTemperatureOnTheSimulatedBoard) {
    indications.clear();
    em_temperature_indication_hook([](std::uint16_t k) { indications.push_back(k); });
    em_temperature_init();
    EXPECT_EQ(em_temperature_get(), 274);
    EXPECT_FALSE(em_temperature_invalid());
    EXPECT_EQ(FakeTimers::log(), (std::vector<std::string>{"start 105 1000"}));
    // The first sample is taken by event 105, not by em_temperature_init, so the invalid flag is
    // still clear up to here. On this board the sample is invalid: the value stays at 274, no
    // indication goes out, and the timer is started again all the same.
    EXPECT_FALSE(em_temperature_event(104));
    EXPECT_TRUE(em_temperature_event(105));
    EXPECT_TRUE(em_temperature_invalid());
    EXPECT_EQ(em_temperature_get(), 274);
    EXPECT_TRUE(indications.empty());
    EXPECT_EQ(FakeTimers::log().back(), "start 105 1000");
    EXPECT_TRUE(FakeTimers::running(105));
    em_temperature_indication_hook(nullptr);
}

TEST_F(EmAdcTest, PhoneTemperatureFollowsAConsumerPause) {
    // With a consumer of bits 0 or 3 on, T moves towards the mean and the
    // predictor holds for 12 samples afterwards.
    static std::uint32_t mask = 1;
    em_temperature_consumers_hook([] { return mask; });
    em_temperature_init();
    for (int i = 0; i < 20; ++i) em_temperature_event(105);
    EXPECT_NEAR(em_temperature_filtered(), 274, 1e-9);
    mask = 0;
    for (int i = 0; i < 20; ++i) em_temperature_event(105);
    EXPECT_NEAR(em_temperature_filtered(), 274, 1e-9);  // a flat history predicts no change
    em_temperature_consumers_hook(nullptr);
}

}  // namespace

namespace {

std::vector<std::pair<std::uint16_t, bool>> posted;

class EmVbatTxTest : public EmAdcTest {
protected:
    void SetUp() override {
        EmAdcTest::SetUp();
        posted.clear();
        // The poster only records. A test that wants a posted event handled must call
        // em_vbat_tx_event itself.
        em_event_poster_set([](std::uint16_t code, bool is_static) { posted.emplace_back(code, is_static); });
        em_vbat_tx_init();
    }
    void TearDown() override {
        em_event_poster_set(nullptr);
        EmAdcTest::TearDown();
    }
    static std::uint8_t Setting() { return static_cast<std::uint8_t>(kavo_kxp_register(9) & 0xFF); }
    static bool IrqMasked() { return kavo_kxp_register(22) & 0x1000; }
};

TEST(EmVbatTx, DelayCodes) {
    // Delay 0 is code 0, and 1 to 92 is code 1. From 93 on the code is (delay - 93) / 61 + 2, so
    // 154 gives 61 / 61 + 2 = 3. Code 255 is first reached at 15526 and also stands for every
    // longer delay.
    const std::pair<std::uint16_t, std::uint8_t> cases[] = {{0, 0},    {1, 1},       {92, 1},      {93, 2},
                                                            {154, 3},  {200, 3},     {15526, 255}, {15527, 255},
                                                            {65535, 255}, {15525, 254}, {15464, 253}};
    for (const auto& [delay, code] : cases) EXPECT_EQ(em_vbat_tx_code(delay), code) << delay;
}

TEST_F(EmVbatTxTest, ArmMeasureAndConsumeTheSpread) {
    EXPECT_EQ(em_vbat_tx_armed(), 0);
    EXPECT_EQ(Setting(), 0);
    em_vbat_tx_arm(200);
    EXPECT_EQ(Setting(), 3);
    EXPECT_FALSE(IrqMasked());
    EXPECT_EQ(em_vbat_tx_value(), EM_VBAT_TX_NONE);
    EXPECT_TRUE(em_vbat_tx_event(178));  // no interrupt yet: nothing measured
    EXPECT_EQ(em_vbat_tx_value(), EM_VBAT_TX_NONE);
    // The interrupt masks itself and posts event 178; the voltage is stored only when that event
    // is handled. The same event before the interrupt has nothing to store.
    em_vbat_tx_interrupt();
    EXPECT_TRUE(IrqMasked());
    EXPECT_EQ(posted, (std::vector<std::pair<std::uint16_t, bool>>{{178, true}}));
    EXPECT_TRUE(em_vbat_tx_event(178));
    EXPECT_EQ(em_vbat_tx_value(), 3706);
    // Reading a spread uses it up: the second read with 1 finds none. The spread for argument 0 is
    // separate and still there. One measurement alone has a spread of 0.
    EXPECT_EQ(em_vbat_tx_spread(1), 0);
    EXPECT_EQ(em_vbat_tx_spread(1), EM_VBAT_TX_NONE);
    EXPECT_EQ(em_vbat_tx_spread(0), 0);
    EXPECT_TRUE(em_vbat_tx_event(177));
    EXPECT_TRUE(em_vbat_tx_event(179));
    EXPECT_FALSE(em_vbat_tx_event(180));
}

TEST_F(EmVbatTxTest, ARefusedSettingIsReprogrammed) {
    em_vbat_tx_arm(200);
    em_vbat_tx_arm(1000);  // the board holds code 3: reset to 0, then 16
    // 907 / 61 is 14, and 2 more gives code 16.
    EXPECT_EQ(Setting(), (1000 - 93) / 61 + 2);
    EXPECT_EQ(em_vbat_tx_armed(), 1000);
}

TEST_F(EmVbatTxTest, ReadSuspendsAndRearms) {
    em_vbat_tx_arm(200);
    EXPECT_EQ(em_vbat_read(), 3706);
    EXPECT_EQ(Setting(), 3);  // armed again: no value was taken
    EXPECT_FALSE(IrqMasked());
    // The interrupt has to come before event 178, otherwise no value is stored and the next read
    // would arm again.
    em_vbat_tx_interrupt();
    em_vbat_tx_event(178);
    EXPECT_EQ(em_vbat_read(), 3706);
    EXPECT_EQ(Setting(), 0);  // a value exists: stays immediate
    EXPECT_TRUE(IrqMasked());
}

TEST_F(EmVbatTxTest, HoldDisarms) {
    em_vbat_tx_arm(200);
    em_vbat_tx_hold(1);
    EXPECT_EQ(em_vbat_tx_armed(), 0);
    EXPECT_EQ(Setting(), 0);
    // While held, arming has no effect and the armed delay stays 0. After the hold is lifted, a
    // new call to em_vbat_tx_arm is needed.
    em_vbat_tx_arm(300);
    EXPECT_EQ(em_vbat_tx_armed(), 0);
    em_vbat_tx_hold(0);
    em_vbat_tx_arm(300);
    EXPECT_EQ(em_vbat_tx_armed(), 300);
}

}  // namespace

}  // namespace em_adc_test
