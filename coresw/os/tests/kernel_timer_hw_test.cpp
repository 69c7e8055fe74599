// The timer layer under the kernel's timers, on the register block's counter
// driven by a clock of the test's own: the head of the running list, brought
// up to date and programmed again as every timer start does it, keeps the
// part of a tick that has passed, so a timer restarted beside it on every
// turn does not hold it back.
#include <gtest/gtest.h>

#include <cstdint>

#include "ctsi.h"
#include "os.h"
#include "os_hw.h"
#include "simulation.h"

namespace {

std::uint32_t g_ms = 0;
std::uint32_t FakeClock() { return g_ms; }

class TimerLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ctsi_clocks_set(FakeClock, nullptr);
        simulation_block_table_sort();
        simulation_access(ASIC_RESET, nullptr, 0);
        g_ms = 1000;
        os_hw_reset_for_test();
        os_hw_timer_program(1);  // the counter as the last count
    }
    void TearDown() override { ctsi_clocks_set(nullptr, nullptr); }
};

// A head of 10 ticks (50 ms) programmed on a tick, brought up to date and
// programmed again every `step` ms: it is due once 50 ms have passed, not
// before and not a step later, whatever the step; the phone's clock keeps
// every millisecond.
TEST_F(TimerLayer, AHeadProgrammedAgainAndAgainKeepsThePartOfATickThatPassed) {
    for (const std::uint32_t step : {1u, 3u, 4u, 5u, 7u}) {
        g_ms = 1000;  // on a tick
        os_hw_reset_for_test();
        os_hw_timer_program(1);
        const std::uint32_t from = os_hw_time_ms_get();
        std::uint16_t delta = 10;
        os_hw_timer_program(delta);
        std::uint32_t passed = 0;
        while (delta != 0 && passed < 500) {
            g_ms += step;
            passed += step;
            os_hw_timer_elapsed(&delta);
            os_hw_timer_program(delta);
        }
        EXPECT_GE(passed, 50u) << "step " << step << ": due early";
        EXPECT_LT(passed, 50u + step) << "step " << step << ": " << delta << " ticks left after " << passed << " ms";
        EXPECT_EQ(os_hw_time_ms_get() - from, passed) << "step " << step;
    }
}

}  // namespace
