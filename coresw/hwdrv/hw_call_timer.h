// The call timer: the CTSI block's periodic tick (IRQ source 1039, slot 22),
// shared by up to three software timers with a period of 1 or 10 ticks.
#pragma once

#include <cstdint>

constexpr std::uint8_t HW_CALL_TIMER_NONE = 255;
constexpr unsigned HW_CALL_TIMER_AMOUNT = 3;
constexpr std::uint8_t HW_CALL_TIMER_UNIT_1 = 0;   // period 1 tick
constexpr std::uint8_t HW_CALL_TIMER_UNIT_10 = 1;  // period 10 ticks
constexpr int HW_CALL_TIMER_IRQ_SLOT = 22;
constexpr int HW_CALL_TIMER_IRQ_SOURCE = 1039;
// The sleep-forbid bit the call timer holds while a timer runs.
constexpr std::uint32_t HW_CALL_TIMER_SLEEP_FORBID = 8;

using hw_call_timer_callback = void (*)(std::uint32_t count);

// Handle 255 takes a new timer; an existing handle gets the new callback
// and restarts. Returns the handle.
std::uint8_t hw_call_timer_start(std::uint8_t unit, hw_call_timer_callback callback, std::uint8_t handle);
std::uint32_t hw_call_timer_count_get(std::uint8_t handle);
// Stops the timer whose handle the variable holds and sets it to 255.
void hw_call_timer_stop(std::uint8_t* handle_variable);

// The fixed client, on a kept handle.
void hw_call_timer_fixed_start(std::uint8_t unit, hw_call_timer_callback callback);
std::uint32_t hw_call_timer_fixed_count();
void hw_call_timer_fixed_stop();

// The tick (handler of source 1039).
void hw_call_timer_tick();

// Test hook: forgets the timers, the fixed client's handle and the tick
// handler's registration (for a test that clears the IRQ tables).
void hw_call_timer_reset_for_test();

// The entry points, as the services reach them.
struct hw_call_timer_entries {
    std::uint8_t (*start)(std::uint8_t, hw_call_timer_callback, std::uint8_t);
    std::uint32_t (*count_get)(std::uint8_t);
    void (*stop)(std::uint8_t*);
};
extern const hw_call_timer_entries hw_call_timer_table;
