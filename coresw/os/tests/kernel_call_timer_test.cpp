// The call timer on a running kernel: periodic callbacks in order, the
// shared tick, the stop, and the limit of three timers.
#include <atomic>
#include <string>
#include <vector>

#include "hw_board.h"
#include "kavo_vexo_trace.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_call_timer.h"
#include "kernel_harness.h"

namespace kernel_call_timer_test {

namespace {

constexpr os_task_id kTask = 2;
constexpr os_timer_id kWait = 2;

// Written by the callbacks (interrupt context), read by the task after the
// timers stopped.
std::vector<std::uint32_t> every_tick;
std::vector<std::uint32_t> every_ten;
std::vector<std::string> texts;

void on_tick(std::uint32_t count) { every_tick.push_back(count); }
void on_ten(std::uint32_t count) { every_ten.push_back(count); }
void on_puts(const char* text, std::uint8_t) { texts.emplace_back(text); }

void expect_counts_in_order(const std::vector<std::uint32_t>& counts) {
    for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], i + 1) << "call " << i;
}

void call_timer_task() {
    hw_vexo_trace_init();
    hw_vexo_puts_hook_set(on_puts);
    std::uint8_t one = hw_call_timer_start(HW_CALL_TIMER_UNIT_1, on_tick, HW_CALL_TIMER_NONE);
    std::uint8_t ten = hw_call_timer_start(HW_CALL_TIMER_UNIT_10, on_ten, HW_CALL_TIMER_NONE);
    EXPECT_EQ(one, 0);
    EXPECT_EQ(ten, 1);
    EXPECT_EQ(hw_sleep_forbid_bits_get() & HW_CALL_TIMER_SLEEP_FORBID, HW_CALL_TIMER_SLEEP_FORBID);

    // Let time pass in the idle task, 10 ms at a time, until the 1-tick timer
    // has been called 20 times (a loaded machine may take longer than the
    // nominal 150 ms; give up after a minute).
    const std::int64_t waited_from = kt::now_us();
    while (every_tick.size() < 20 && kt::now_us() - waited_from < 60000000) {
        os_timer_start(kWait, 2);
        EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kWait);
    }

    std::uint8_t third = hw_call_timer_start(HW_CALL_TIMER_UNIT_1, on_tick, HW_CALL_TIMER_NONE);
    const unsigned long asserts = host::assert_report_count();
    std::uint8_t fourth = hw_call_timer_start(HW_CALL_TIMER_UNIT_1, on_tick, HW_CALL_TIMER_NONE);
    EXPECT_EQ(fourth, HW_CALL_TIMER_NONE);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "HW CALL TIMER: Assert: Too many call timers!");
    hw_call_timer_stop(&third);
    EXPECT_EQ(third, HW_CALL_TIMER_NONE);

    const std::uint32_t ones = hw_call_timer_count_get(one);
    const std::uint32_t tens = hw_call_timer_count_get(ten);
    hw_call_timer_stop(&one);
    hw_call_timer_stop(&ten);
    EXPECT_EQ(one, HW_CALL_TIMER_NONE);
    EXPECT_EQ(hw_sleep_forbid_bits_get() & HW_CALL_TIMER_SLEEP_FORBID, 0u);
    EXPECT_NE(asic_cell_get(CTSIMCUIMSR3) & 0x0001, 0);  // source 1039 masked again

    // The 1-tick timer is called with 1, 2, 3 ...; the 10-tick one once per
    // ten of those.
    ASSERT_GE(every_tick.size(), 20u);
    ASSERT_GE(every_ten.size(), 2u);
    expect_counts_in_order(every_tick);
    expect_counts_in_order(every_ten);
    EXPECT_EQ(every_tick.size(), ones);
    EXPECT_EQ(every_ten.size(), tens);
    EXPECT_GE(ones, 10 * tens);
    EXPECT_LT(ones, 10 * (tens + 1));

    // Starting again unmasks the source without a second registration.
    texts.clear();
    std::uint8_t again = hw_call_timer_start(HW_CALL_TIMER_UNIT_1, on_tick, HW_CALL_TIMER_NONE);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR3) & 0x0001, 0);
    EXPECT_TRUE(texts.empty());  // no "Duplicate IRQ handler registration?"
    hw_call_timer_stop(&again);
    kt::finish();
}

}  // namespace

TEST(CallTimer, CallsBackPeriodicallyInOrderAndStopsCleanly) {
    kt::Tables t;
    t.task(kTask, "CALL_TIMER_TASK", call_timer_task, 10);
    t.timer(kWait, "WAIT_TIMER", kTask);
    kt::resume_order({kTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace kernel_call_timer_test
