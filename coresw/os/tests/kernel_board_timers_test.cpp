// Timers of the board on a running kernel: the low-power tick that moves the
// low-power timers once the idle task's sleep mode is on, and the start-up's
// power-key poll on the call timer.
#include <atomic>

#include "asic.h"
#include "ctsi.h"
#include "hw_board.h"
#include "hw_kbd.h"
#include "hw_light.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "kernel_harness.h"

namespace kernel_board_timers_test {

namespace {

constexpr os_task_id kTask = 2;
constexpr os_timer_id kLowPower = 2;
constexpr os_timer_id kWait = 3;
constexpr std::uint16_t kTicks = 400;  // 2000 ms
// The low-power list lets a timer go up to one tick period (125 ticks) early.
constexpr std::uint32_t kEarliestMs = (kTicks - MCU_TIMER_SLEEP_TICKS) * OS_TICK_MS;

void low_power_task() {
    os_timer_sleep_mode_set();
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR3) & CTSI_IIDR3_SLEEP_TIMER, 0);  // the tick's source unmasked
    const std::uint32_t start = os_hw_time_ms_get();
    os_timer_start(kLowPower, kTicks);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kLowPower);
    const std::uint32_t elapsed = os_hw_time_ms_get() - start;
    EXPECT_GE(elapsed, kEarliestMs);
    kt::finish();
}

TEST(LowPowerTick, MovesTheLowPowerTimersInSleepMode) {
    kt::Tables t;
    t.task(kTask, "LOW_POWER", low_power_task, 10);
    t.timer(kLowPower, "LOW_POWER_TIMER", kTask, OS_TIMER_FLAG_MESSAGE | OS_TIMER_FLAG_LOW_POWER);
    kt::resume_order({kTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

struct PollCase {
    const char* name;
    std::uint8_t key;     // "pwr"
    std::uint16_t flags;  // the board's start-up flags
    std::uint8_t state;   // the key state the poll keeps
    std::uint16_t reg16;  // the lights' switches afterwards
};
PollCase g_poll;

void poll_task() {
    kavo_kxp_init();
    hw_startup_flags_set_for_test(g_poll.flags);
    kavo_input_port_set(KavoPowerKeyHandle, g_poll.key);
    hw_power_key_poll_start();
    EXPECT_TRUE(hw_power_key_poll_running());
    EXPECT_EQ(hw_sleep_forbid_bits_get() & 8, 8u);
    const std::int64_t from = kt::now_us();
    while (hw_power_key_poll_running() && kt::now_us() - from < 60000000) {
        os_timer_start(kWait, 2);
        EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kWait);
    }
    EXPECT_FALSE(hw_power_key_poll_running());
    EXPECT_EQ(hw_power_key_state_get(), g_poll.state);
    EXPECT_EQ(kavo_kxp_register(16), g_poll.reg16);
    // The call timer stopped with the poll.
    EXPECT_NE(asic_cell_get(CTSIMCUIMSR3) & 0x0001, 0);
    EXPECT_EQ(hw_sleep_forbid_bits_get() & 8, 0u);
    EXPECT_EQ(hw_power_key_poll_stop(), 0);
    kt::finish();
}

TEST(PowerKeyPoll, SwitchesTheLightsOnWithTheKeyUpOnANormalStart) {
    const PollCase cases[] = {
        {"key up, normal start", 0, 1, 0, 0x0007},
        {"key down", 1, 1, 1, 0x0000},
        {"key up, another start", 0, 2, 0, 0x0000},
    };
    for (const PollCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_poll = c;
        kt::Tables t;
        t.task(kTask, "POLL", poll_task, 10);
        t.timer(kWait, "WAIT", kTask);
        kt::resume_order({kTask});
        EXPECT_EQ(kt::run_phone(t), 0);
    }
}

}  // namespace

}  // namespace kernel_board_timers_test
