/*
 * Checks the alignment sequence: a request lists channels with sample counts and conditions, and
 * em_align works through them on timer 104 until all are recorded or timer 103 ends the run. The
 * tests build requests as raw bytes, call the timer events by hand and compare the bytes that come
 * back. A link of three callbacks supplies the terminal state and records the charger control
 * requests and the results. During a sequence em_vbat_tx is held, and each ending must release it
 * and restore the charger.
 */
#include <string>
#include <vector>

#include "board_fixture.h"
#include "em_adc.h"
#include "em_align.h"
#include "fake_timers.h"

namespace em_align_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The callbacks capture nothing, so they work on these three variables, which SetUp puts back for
// each test.
std::uint8_t state = 4;
std::vector<Bytes> controls;
std::vector<Bytes> results;
const em_align_link kLink = {
    [] { return state; },
    [](const std::uint8_t* r) {
        controls.emplace_back(r, r + 8);
        return std::uint8_t{1};
    },
    [](const std::uint8_t* m, std::size_t n) { results.emplace_back(m, m + n); },
};

struct Item {
    std::uint8_t channel, samples;
    std::int16_t condition;
};
// The layout is an 8-byte header with the item count last, then 8 bytes per item. Numbers go high
// byte first, and a negative condition as two's complement: -700 is sent as 0xFD, 0x44.
Bytes Request(std::uint8_t transaction, std::uint16_t period, std::uint16_t timeout, const std::vector<Item>& items) {
    Bytes r = {transaction, 0x28, std::uint8_t(period >> 8), std::uint8_t(period), std::uint8_t(timeout >> 8),
               std::uint8_t(timeout), 0, static_cast<std::uint8_t>(items.size())};
    for (const Item& i : items) {
        const auto c = static_cast<std::uint16_t>(i.condition);
        r.insert(r.end(), {0, 0, i.channel, i.samples, std::uint8_t(c >> 8), std::uint8_t(c), 0, 0});
    }
    return r;
}

// The first record goes out when a sequence reaches channel 3, the second when it ends, whether it
// succeeded or not.
const Bytes kOn = {0x25, 1, 0, 2, 0, 0, 0, 255};
const Bytes kRestore = {0x24, 0, 0, 1, 0, 0, 2, 0};

class EmAlignTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        FakeTimers::install();
        em_adc_reset_for_test();
        em_align_reset_for_test();
        em_vbat_tx_init();
        state = 4;
        controls.clear();
        results.clear();
        em_align_link_set(&kLink);
    }
    void TearDown() override {
        em_align_reset_for_test();
        FakeTimers::remove();
        em_adc_reset_for_test();
        BoardTest::TearDown();
    }
    static std::uint8_t Start(const Bytes& r) { return em_align_start(r.data(), r.size()); }
};

TEST_F(EmAlignTest, Refusals) {
    struct Case {
        const char* name;
        std::uint8_t terminal;
        Bytes request;
    };
    // The condition of 4000 keeps this request waiting, since channel 1 reads 3706. That is what
    // lets the last check find a sequence still running.
    const Bytes good = Request(1, 100, 1000, {{1, 2, 4000}});
    const Case cases[] = {
        {"no items", 4, Request(1, 100, 1000, {})},
        {"state 3", 3, good},
        {"state 6", 6, good},
        {"channel 14", 4, Request(1, 100, 1000, {{14, 1, 0}})},
        {"channel 16", 5, Request(1, 100, 1000, {{16, 1, 0}})},
        {"short item list", 4, Bytes(good.begin(), good.end() - 1)},
        {"header only", 4, Bytes(good.begin(), good.begin() + 7)},
    };
    for (const Case& c : cases) {
        state = c.terminal;
        EXPECT_EQ(Start(c.request), 2) << c.name;
        EXPECT_FALSE(em_align_running()) << c.name;
    }
    state = 5;
    EXPECT_EQ(Start(good), 1);
    EXPECT_EQ(Start(good), 2);  // one at a time
}

TEST_F(EmAlignTest, ASequenceDoneInItsFirstStepFailsAndGivesEverythingBack) {
    // Condition 0 is met at once, so both items finish inside em_align_start. The caller then gets
    // 2 and no result, but the charger was already switched and has to be restored.
    EXPECT_EQ(Start(Request(7, 100, 1000, {{1, 4, 0}, {3, 2, 0}})), 2);
    EXPECT_FALSE(FakeTimers::running(103));
    EXPECT_FALSE(FakeTimers::running(104));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(controls, (std::vector<Bytes>{kOn, kRestore}));
    em_vbat_tx_arm(200);  // not held any more
    EXPECT_EQ(em_vbat_tx_armed(), 200);
}

TEST_F(EmAlignTest, ConditionsAndResults) {
    // A positive condition waits for at least that value, a negative one for at most its
    // magnitude. Period 100 and time-out 5000 become 20 and 1000 ticks, so a tick is 5 ms.
    EXPECT_EQ(Start(Request(7, 100, 5000, {{1, 4, 0}, {1, 2, 4000}, {254, 3, 0}, {3, 1, -700}})), 1);
    EXPECT_EQ(FakeTimers::log(), (std::vector<std::string>{"start 104 20", "start 103 1000"}));
    EXPECT_TRUE(FakeTimers::running(104));
    EXPECT_TRUE(FakeTimers::running(103));
    EXPECT_EQ(em_vbat_tx_armed(), 0);  // held
    em_vbat_tx_arm(200);
    EXPECT_EQ(em_vbat_tx_armed(), 0);
    EXPECT_TRUE(em_align_event(104));  // 3706 < 4000: waits
    EXPECT_TRUE(results.empty());
    // Forcing changes only the converted value. The condition compares that, 4001 against 4000,
    // while the result records the raw 416.
    em_adc_force(1, 2, 4001);
    em_align_event(104);  // met
    EXPECT_TRUE(results.empty());
    em_align_event(104);  // recorded with the BSI's raw reading; channel 3 switches the charger on and waits
    EXPECT_EQ(controls, (std::vector<Bytes>{kOn}));
    EXPECT_TRUE(results.empty());
    em_align_event(104);  // 0 mA on the simulated board: at most 700, met
    em_align_event(104);  // recorded; the charger is restored and the result sent
    EXPECT_EQ(controls, (std::vector<Bytes>{kOn, kRestore}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (Bytes{7, 0x29, 1, 4,
                                 39, 8, 1, 0, 0x01, 0xA0, 0, 0,      // raw 416
                                 39, 8, 1, 0, 0x01, 0xA0, 0, 0,      // raw, though the converted value is forced
                                 39, 8, 254, 0, 0x01, 0x67, 0, 0,    // raw 359 of channel 4
                                 39, 8, 3, 0, 0x00, 0x00, 0, 0}));
    EXPECT_FALSE(FakeTimers::running(103));
    EXPECT_FALSE(FakeTimers::running(104));
    em_vbat_tx_arm(200);
    EXPECT_EQ(em_vbat_tx_armed(), 200);  // released
}

TEST_F(EmAlignTest, TimeOut) {
    // Channel 3 reads 0 mA here and never reaches 900, so only the time-out can end this sequence.
    EXPECT_EQ(Start(Request(9, 100, 1000, {{3, 1, 900}, {1, 1, 0}})), 1);
    EXPECT_EQ(controls, (std::vector<Bytes>{kOn}));
    em_align_event(104);
    EXPECT_TRUE(em_align_event(103));
    EXPECT_FALSE(FakeTimers::running(104));
    ASSERT_EQ(results.size(), 1u);
    // The item that was waiting reports 0xFFFF. The one never reached stays all zero, its channel
    // byte included, yet the header still counts both.
    EXPECT_EQ(results[0], (Bytes{9, 0x29, 1, 2, 39, 8, 3, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(controls, (std::vector<Bytes>{kOn, kRestore}));
    EXPECT_TRUE(em_align_event(180));
    EXPECT_TRUE(em_align_event(181));
    EXPECT_FALSE(em_align_event(105));
}

}  // namespace

}  // namespace em_align_test
