// The battery monitor's start, sampling, empty battery and warm restart, the
// battery and status queries and the field-test items, on the simulated
// board with a fresh permanent memory folder per test, the timers recorded
// and their expiries delivered as event codes.
#include <string>
#include <vector>

#include "em_fixture.h"
#include "em_adc.h"
#include "em_battery.h"
#include "em_event.h"
#include "em_ftd.h"
#include "em_monitor.h"
#include "em_psm.h"
#include "em_srv_request.h"
#include "fake_timers.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace em_monitor_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Calls {
    std::vector<std::uint16_t> indications;
    std::vector<std::uint16_t> events;
    unsigned empty_events = 0;
    unsigned power_offs = 0;
    std::vector<std::uint16_t> levels;
    bool warm = false;
    std::uint8_t target = 1;
};
Calls g_calls;

const em_monitor_link kLink = {
    [](std::uint16_t mask) { g_calls.indications.push_back(mask); },
    [](std::uint16_t mv) { g_calls.levels.push_back(mv); },
    [](std::uint16_t code) { g_calls.events.push_back(code); },
    [] { ++g_calls.empty_events; },
    [] { ++g_calls.power_offs; },
    [] { return g_calls.target; },
    [] { return g_calls.warm; },
    nullptr,
    nullptr,
};

class EmMonitorTest : public EmStorageTest {
protected:
    void SetUp() override {
        EmStorageTest::SetUp();
        em_battery_reset_for_test();
        em_monitor_reset_for_test();
        g_calls = {};
        em_monitor_link_set(&kLink);
        // The boot's steps, then the server's start.
        em_adc_init();
        em_battery_startup_precharge();
        ASSERT_EQ(em_battery_startup_check(), 1);
        em_records_first_start_check();
        em_psm_init();
    }
    void TearDown() override {
        em_monitor_link_set(nullptr);
        EmStorageTest::TearDown();
    }
    static Bytes Ask(const Bytes& request) {
        Bytes response;
        if (!em_srv_request(request.data(), request.size(), &response)) return {0xEE};
        return response;
    }
    static std::string Text(std::uint16_t id) {
        std::uint8_t b[256];
        const std::uint8_t n = em_ftd_read(id, b);
        return n ? std::string(reinterpret_cast<const char*>(b)) : "<none>";
    }
    static std::uint32_t Value(std::uint16_t id) {
        std::uint8_t b[256];
        const std::uint8_t n = em_ftd_read(id, b);
        std::uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) v = v << 8 | b[i];
        return v;
    }
};

TEST_F(EmMonitorTest, ColdStartOnTheSimulatedBattery) {
    em_monitor_init();
    const em_monitor_view& m = em_monitor_get();
    EXPECT_EQ(m.mode, EM_MON_MONITOR);
    EXPECT_EQ(m.vstart, 3706);
    EXPECT_EQ(m.vfull, 3730);
    EXPECT_EQ(m.tbar, 720);  // 395 mAh
    EXPECT_GT(m.r, 1u);
    EXPECT_FALSE(m.invalid);
    EXPECT_EQ(m.cause, 0);
    EXPECT_EQ(m.warnings, 0);
    EXPECT_TRUE(FakeTimers::running(EM_MONITOR_SLOW_SAMPLE_TIMER));
    EXPECT_TRUE(FakeTimers::running(EM_MONITOR_REFERENCE_TIMER));
    EXPECT_FALSE(FakeTimers::running(EM_MONITOR_WARNING_TIMER));
    EXPECT_EQ(m.history, 1u << (m.bars - 1));

    struct Case {
        const char* name;
        Bytes request, response;
    };
    const std::vector<Case> table = {
        {"battery query 0x000F", {1, 0x06, 0, 0x0F}, {1, 0x07, 1, 4, 10, 4, 0, 4, 11, 4, 0x01, 0x8B, 12, 4, 0x01, 0x1B,
                                                       13, 4, 0x0E, 0x7A}},
        {"battery query 0x0301", {2, 0x06, 0x03, 0x01}, {2, 0x07, 1, 3, 10, 4, 0, 4, 18, 4, 0, 3, 34, 4, 0xFF, 0xFF}},
        {"battery query, bit 10", {2, 0x06, 0x04, 0x00}, {2, 0x07, 2, 0}},
        {"battery query, mask 0", {2, 0x06, 0, 0}, {2, 0x07, 2, 0}},
        {"short battery query", {2, 0x06, 0}, {2, 0x07, 2, 0}},
        {"Vtx and Vmax7", {3, 0x06, 0, 0x30}, {3, 0x07, 1, 2, 14, 4, 0x0E, 0x7A, 15, 4, 0x0E, 0x7A}},
        {"status: good", {4, 0x0A, 0x01}, {4, 0x0B, 1, 1, 21, 4, 1, 0}},
        {"status: bars and 37", {5, 0x0A, 0x12}, {5, 0x0B, 1, 2, 22, 4, 7, m.bars, 37, 4, 255, 255}},
        {"status, bit 5", {5, 0x0A, 0x20}, {5, 0x0B, 2, 0}},
        {"charger query", {6, 0x00, 0x03}, {6, 0x01, 1, 2, 0, 4, 0, 0, 1, 4, 0, 0}},
        {"charging query", {7, 0x08, 0x03}, {7, 0x09, 1, 2, 19, 4, 1, 0, 20, 4, 1, 0}},
        {"control query, bit 6", {8, 0x04, 0x40}, {8, 0x05, 2, 0}},
        {"control set: count disagrees", {9, 0x02, 0x01, 2, 4, 4, 1, 0}, {9, 0x03, 2, 0}},
        {"control set: mask 64", {9, 0x02, 0x40, 1, 4, 4, 1, 0}, {9, 0x03, 2, 0}},
        {"control set: sub-block past the end", {9, 0x02, 0x01, 1, 4, 4}, {9, 0x03, 2, 0}},
        {"voltage level 3150", {10, 0x0C, 0x0C, 0x4E}, {10, 0x0D, 2, 0}},
        {"voltage level 3300", {11, 0x0C, 0x0C, 0xE4}, {11, 0x0D, 1, 0}},
        {"voltage level 3200 after it", {12, 0x0C, 0x0C, 0x80}, {12, 0x0D, 2, 0}},
        {"short voltage level", {12, 0x0C, 0x0C}, {12, 0x0D, 2, 0}},
        {"remaining time saved", {13, 0xF0, 0x0C}, {13, 0xF0, 0x0D, 0}},
    };
    for (const Case& c : table) EXPECT_EQ(Ask(c.request), c.response) << c.name;
    EXPECT_TRUE(em_monitor_get().level_pending);
}

TEST_F(EmMonitorTest, EmptyBatteryLogsAndSwitchesOff) {
    em_monitor_init();
    g_calls.indications.clear();  // the start's bars
    em_empty_log none{};
    EXPECT_FALSE(em_records_log_read(&none));
    EXPECT_EQ(Text(0x151), "No log yet 1");
    // The battery falls to 3000 mV: the first sample's mean of two is still
    // above 3100, the second is not.
    ASSERT_EQ(em_adc_force(1, 2, 3000), 1);
    ASSERT_TRUE(em_event_dispatch(EM_MONITOR_SLOW_SAMPLE_TIMER));
    EXPECT_FALSE(em_monitor_get().empty);
    EXPECT_EQ(em_monitor_get().v2, 3353);
    ASSERT_TRUE(em_event_dispatch(EM_MONITOR_SLOW_SAMPLE_TIMER));
    const em_monitor_view& m = em_monitor_get();
    EXPECT_TRUE(m.empty);
    // No warning came first: Vmax7 is still 3706 and no transmission was measured.
    EXPECT_EQ(m.cause, 0);
    EXPECT_EQ(g_calls.indications, (std::vector<std::uint16_t>{8, 16}));
    EXPECT_EQ(g_calls.empty_events, 1u);
    EXPECT_EQ(g_calls.power_offs, 0u);
    EXPECT_FALSE(FakeTimers::running(EM_MONITOR_SLOW_SAMPLE_TIMER));
    EXPECT_FALSE(FakeTimers::running(EM_MONITOR_REFERENCE_TIMER));
    ASSERT_TRUE(FakeTimers::running(EM_MONITOR_WARNING_TIMER));
    EXPECT_EQ(FakeTimers::log().back(), "start 98 200");

    em_empty_log log{};
    ASSERT_TRUE(em_records_log_read(&log));
    EXPECT_EQ(log.reason, 2);
    EXPECT_EQ(log.starts, 0);
    EXPECT_EQ(log.temperature, 283);
    EXPECT_EQ(log.idle[0], 3706);
    EXPECT_EQ(Text(0x152).substr(11), "2");
    EXPECT_EQ(Text(0x13C), "Emp");
    EXPECT_EQ(Value(0x13B) & 4, 4u);

    ASSERT_TRUE(em_event_dispatch(EM_MONITOR_WARNING_TIMER));
    EXPECT_EQ(g_calls.power_offs, 1u);
    EXPECT_FALSE(FakeTimers::running(EM_MONITOR_WARNING_TIMER));
    EXPECT_EQ(Ask({1, 0x0A, 0x01}), (Bytes{1, 0x0B, 1, 1, 21, 4, 3, 0}));
}

TEST_F(EmMonitorTest, EmptyBatteryInTheChargingStatesOnlyStops) {
    g_calls.target = 5;
    em_monitor_init();
    g_calls.indications.clear();
    ASSERT_EQ(em_adc_force(1, 2, 3000), 1);
    em_event_dispatch(EM_MONITOR_SLOW_SAMPLE_TIMER);
    em_event_dispatch(EM_MONITOR_SLOW_SAMPLE_TIMER);
    EXPECT_TRUE(em_monitor_get().empty);
    EXPECT_EQ(g_calls.indications, (std::vector<std::uint16_t>{8}));
    EXPECT_FALSE(FakeTimers::running(EM_MONITOR_WARNING_TIMER));
    em_empty_log log{};
    EXPECT_FALSE(em_records_log_read(&log));
}

TEST_F(EmMonitorTest, LowStartVoltageWarnsAtOnce) {
    ASSERT_EQ(em_adc_force(1, 2, 3390), 1);
    em_battery_startup_minimum(1);
    em_monitor_init();
    const em_monitor_view& m = em_monitor_get();
    // At 3390 mV the model finds no charge left: the estimate is invalid.
    EXPECT_TRUE(m.invalid);
    EXPECT_EQ(m.cause, 1);
    EXPECT_EQ(m.r, 1u);
    EXPECT_EQ(m.warnings, 1);
    EXPECT_TRUE(m.fast);
    EXPECT_TRUE(FakeTimers::running(EM_MONITOR_WARNING_TIMER));
    EXPECT_TRUE(FakeTimers::running(EM_MONITOR_FAST_SAMPLE_TIMER));
    EXPECT_EQ(Ask({1, 0x0A, 0x01}), (Bytes{1, 0x0B, 1, 1, 21, 4, 2, 0}));
    // Outside transmission a warning repeats at the 30th expiry.
    for (int i = 0; i < 29; ++i) em_event_dispatch(EM_MONITOR_WARNING_TIMER);
    EXPECT_EQ(em_monitor_get().warnings, 1);
    em_event_dispatch(EM_MONITOR_WARNING_TIMER);
    EXPECT_EQ(em_monitor_get().warnings, 2);
    EXPECT_EQ(Value(0x10D), 2u);
}

TEST_F(EmMonitorTest, WarmRestartKeepsTheRemainingTime) {
    em_monitor_init();
    const std::uint32_t r = em_monitor_get().r;
    ASSERT_GT(r, 1u);
    g_calls.warm = true;
    em_monitor_init();
    EXPECT_TRUE(em_monitor_get().kept);
    EXPECT_EQ(em_monitor_get().mode, EM_MON_RESTARTED);
    EXPECT_GT(em_monitor_get().r, 1u);
    EXPECT_EQ(Value(0x13B) & 0x40, 0x40u);
}

TEST_F(EmMonitorTest, EventCodesAndTheirHandlers) {
    em_monitor_init();
    struct Case {
        std::uint16_t code;
        bool claimed;
    };
    // Claimed without action by charging (169, 172), the charger
    // identification (164, 168), the monitor (173, 174), the budget (175,
    // 176), the synchronised measurement (177, 179) and the sequence (180,
    // 181); 200 by none.
    const std::vector<Case> table = {{169, true}, {172, true}, {164, true}, {168, true}, {173, true}, {174, true},
                                     {175, true}, {176, true}, {177, true}, {179, true}, {180, true}, {181, true},
                                     {200, false}, {88, false}, {106, false}};
    for (const Case& c : table) EXPECT_EQ(em_event_dispatch(c.code), c.claimed) << c.code;
    EXPECT_EQ(em_monitor_get().warnings, 0);
}

TEST_F(EmMonitorTest, FieldTestItems) {
    em_monitor_init();
    ASSERT_EQ(em_ftd_item_count(), 89);
    ASSERT_EQ(em_psm_consumer_percent(0, 50), 1);
    ASSERT_EQ(em_psm_consumer_current(0, 100), 1);  // bit 31
    struct Case {
        std::uint16_t id;
        std::string text;
    };
    const std::vector<Case> texts = {
        {0x100, "Mon"},      {0x101, "4L2"},      {0x130, "00000001"}, {0x131, "00000000"},
        {0x133, "10000000"}, {0x134, "07.15.000"}, {0x11D, "Not"},      {0x13C, "Ok "},
        {0x137, "3v6"},      {0x155, "L.TX-Of 3706"}, {0x156, "L.TX-On 3706"}, {0x157, "Off-On     0"},
        {0x154, "No log yet 4"},
    };
    for (const Case& c : texts) EXPECT_EQ(Text(c.id), c.text) << std::hex << c.id;
    EXPECT_EQ(Value(0x104), 395u);
    EXPECT_EQ(Value(0x102), 283u);
    EXPECT_EQ(Value(0x103), 3706u);
    EXPECT_EQ(Value(0x105), em_monitor_get().bars);
    EXPECT_EQ(Value(0x14A), 3400u);
    EXPECT_EQ(Value(0x14E), 7u);
    EXPECT_EQ(Value(0x149), 3706u);
    EXPECT_EQ(Text(0x1FF), "<none>");
    EXPECT_EQ(em_ftd_item(0x101)->refresh, 0);
    EXPECT_EQ(em_ftd_item(0x102)->refresh, 1000);
}

}  // namespace

}  // namespace em_monitor_test
