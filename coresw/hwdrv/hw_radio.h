// The FM radio tuner: a 5-byte write frame and a 5-byte read frame over a
// three-wire bit-serial bus of I/O pins (8 bus enable, 11 clock, 12 data).
// Frequencies in kHz; the tuner's PLL runs from a 32768 Hz reference with a
// 225 kHz intermediate frequency.
#pragma once

#include <cstdint>

constexpr std::uint32_t HW_RADIO_MIN_FREQUENCY = 70000;
constexpr std::uint32_t HW_RADIO_MAX_FREQUENCY = 120000;
constexpr std::uint8_t HW_RADIO_START_SEARCH = 64;
constexpr std::uint8_t HW_RADIO_PRESET_MODE = 0;
constexpr std::uint8_t HW_RADIO_SEARCH_UP = 128;
constexpr std::uint8_t HW_RADIO_SEARCH_DOWN = 0;
constexpr std::uint8_t HW_RADIO_OUTPUT_MONO = 8;
constexpr std::uint8_t HW_RADIO_OUTPUT_STEREO = 0;
constexpr unsigned HW_RADIO_FRAME_BYTES = 5;
constexpr std::uint8_t HW_RADIO_ENABLE_PIN = 8;
constexpr std::uint8_t HW_RADIO_CLOCK_PIN = 11;
constexpr std::uint8_t HW_RADIO_DATA_PIN = 12;

void hw_radio_power_on();
void hw_radio_power_off();
void hw_radio_init_frame();
void hw_radio_mode_set(std::uint8_t mode);
// 1, or 0 outside 70000 < freq < 120000 (a failed assertion).
std::uint8_t hw_radio_frequency_set(std::uint32_t freq);
// The tuned frequency of the last read frame, in kHz.
std::uint32_t hw_radio_frequency_get();
void hw_radio_search_direction_set(std::uint8_t dir);
void hw_radio_output_set(std::uint8_t mode);
// 32, 64 or 96; another level clears the field and is a failed assertion.
void hw_radio_search_level_set(std::uint8_t level);
void hw_radio_mute_on();
void hw_radio_mute_off();
// Reads the frame; the read frame.
const std::uint8_t* hw_radio_status_read();
// 1 when the read frame's stereo bit is clear.
std::uint8_t hw_radio_stereo_check();
// Samples the data line, then reads the frame; the sample.
std::uint8_t hw_radio_data_line_read();
std::uint8_t hw_radio_stub_ok(std::uint32_t unused);
std::uint8_t hw_radio_stub_ok_b(std::uint32_t unused);
void hw_radio_switch2_on();
void hw_radio_switch2_off();
void hw_radio_switch1_on();
void hw_radio_switch1_off();
void hw_radio_clock_on();
void hw_radio_clock_off();
void hw_radio_supply_on();
void hw_radio_supply_off();
std::uint8_t hw_radio_zero_a();
std::uint8_t hw_radio_zero_b();
// Sends the kept frame, then reads; returns 0.
std::uint8_t hw_radio_send_frame();

// The kept write frame.
const std::uint8_t* hw_radio_frame_get();
// Where the read takes each bit of the data line (null: the pin itself).
using hw_radio_sampler = std::uint8_t (*)();
void hw_radio_sampler_set(hw_radio_sampler sampler);
// Test hook: both frames 0, the reference 32768.
void hw_radio_reset_for_test();
