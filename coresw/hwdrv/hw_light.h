// Output drivers on the energy-management ASIC KXP: the display and
// keyboard lights with their shared light supply, the vibra, the buzzer,
// and the charger PWM with the battery over-voltage selection. Light and
// vibra changes are also reported to the simulation runtime.
#pragma once

#include <cstdint>

constexpr std::uint8_t HW_LIGHT_MAX = 100;
constexpr std::uint8_t HW_VIBRA_MAX = 15;
constexpr std::uint8_t HW_BUZZER_PWM_MAX = 63;
constexpr std::uint16_t HW_BUZZER_DIVISOR_MAX = 0x3FFF;
constexpr std::uint8_t HW_CHA_PWM_OFF = 0;
constexpr std::uint8_t HW_CHA_PWM_32HZ_SW_OFF = 3;

// The light users: bit 0 display, bit 1 keyboard, bit 3 the third light.
constexpr std::uint8_t HW_LIGHT_USER_DISPLAY = 0x01;
constexpr std::uint8_t HW_LIGHT_USER_KEYBOARD = 0x02;
constexpr std::uint8_t HW_LIGHT_USER_AUX = 0x08;

// Display light 0 to 100; keyboard light 0 to 100. 1, or 0 for a value
// above 100 (a failed assertion, nothing changes).
std::uint8_t hw_light_ratio_set(std::uint8_t ratio);
std::uint8_t hw_light_pwm_set(std::uint8_t pwm_value);
// The third light output, with the supply as for the other lights.
void hw_light_aux_on();
void hw_light_aux_off();
void hw_light_all_on();
// The start-up's display light: hw_light_ratio_set, then 1.
std::uint8_t hw_light_set(std::uint8_t ratio);
// Register 11 bit 0x0004 := (value >= 50); 1, or 0 above 100.
std::uint8_t hw_light_threshold_set(std::uint8_t pwm_value);
// Percentages -100 to 100 that nothing reads; 1, or 0 outside.
std::uint8_t hw_light_ratio_offset_set(std::int8_t percent);
std::uint8_t hw_light_pwm_offset_set(std::int8_t percent);
std::uint8_t hw_light_users_get();

// Intensity 0 to 15 (above: a failed assertion, nothing changes); returns 1.
std::uint8_t hw_vibra_set(std::uint8_t on, std::uint8_t intensity);
// freq 0 switches the buzzer off; pwm 0 to 63. 1, or 0 when refused.
std::uint8_t hw_buzzer_set(std::uint16_t freq, std::uint8_t pwm);

// Frequency 0 to 3 (0 off); 1, or 0 above 3.
std::uint8_t hw_cha_pwm_set(std::uint8_t frequency, std::uint8_t duty);
// Register 31 bit 0x0008: the charger is connected.
std::uint8_t hw_cha_status_get();
// Register 13 bit 0x0010 := 1 or 0.
void hw_cha_pwm_bit_on();
void hw_cha_pwm_bit_off();
// Level 0, 1 or 2; another level is a failed assertion and selects 0.
void hw_vbat_ovv_set(std::uint8_t level);
// Two charger queries: always 0.
std::uint8_t hw_cha_state_a_get();
std::uint8_t hw_cha_state_b_get();

// Test hook: no light user.
void hw_light_reset_for_test();
