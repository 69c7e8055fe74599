// The board: the drivers' start-up phases and the board-level controls that
// the start-up code, the terminal-control task and the drivers use: system
// type and clock, reset with its reason, power-off, the two sleep modes,
// the sleep-forbid bits, the delay-loop calibration, the reset status trace.
//
// A reset or a power-off ends the phone: the command is written, the host
// hears of it once (a warning), and the calling phone task stays parked for
// good without using the processor; the device stays running for the host.
#pragma once

#include <cstdint>

// System types.
constexpr std::uint8_t HW_GSM = 1;
constexpr std::uint8_t HW_DAMPS = 2;
constexpr std::uint8_t HW_PDC = 3;
constexpr std::uint8_t HW_CDMA = 4;
constexpr std::uint8_t HW_WCDMA = 5;
constexpr std::uint8_t HW_TETRA = 6;

// Reset reasons the board gives itself.
constexpr std::uint8_t HW_RESET_POWER_OFF = 4;
constexpr std::uint8_t HW_RESET_SOFTWARE = 12;  // the only one with command 8
constexpr std::uint8_t HW_RESET_WATCHDOG = 25;

// Start-up phase 0 (before the OS), 1 (the idle task's start-up), 2
// (nothing); another phase is a failed assertion.
void hw_init(std::uint8_t phase);
// CTSISSSR := 2 and KXP register 25 bit 0x0400 := 1.
void hw_startup_confirm();
// The board's start-up mode flags: 1, a normal start.
std::uint16_t hw_startup_flags_get();
// The stored accessory start byte (0 here); clears a counter.
std::uint8_t hw_acc_start_byte_get();
// Registers the driver's interrupt service once: a mark; later calls do
// nothing.
void hw_irq_service_start();
bool hw_irq_service_started();

[[noreturn]] void hw_reset_generate(std::uint8_t reason);
// The reason of the last reset: the stored one after a software reset, 25
// after a watchdog reset, else 0.
std::uint8_t hw_reset_reason_get();
// The kind of reset marker found at start: always 0.
std::uint8_t hw_reset_marker_get();
void hw_reset_status_clear();
// Mode 1 waits for the power key to be released (polled every 10 ms) and
// resets with reason 4; any other mode stays off.
[[noreturn]] void hw_power_off(std::uint8_t wait_for_key);

// Light (0) or deep (non-zero) sleep; returns when the sleep ends.
void hw_sleep_enter(std::uint8_t deep);
void hw_sleep_forbid_set(std::uint32_t bits);
void hw_sleep_forbid_clear(std::uint32_t bits);
// 1 when no bit is set.
int hw_sleep_allowed();
std::uint32_t hw_sleep_forbid_bits_get();

// Stores the type (1 to 6) and puts its bits into CTSISSSR; 1, or 0 for
// another type (a failed assertion).
std::uint8_t hw_system_type_set(std::uint8_t type);
// The system clock of the clock setting; 0 for an unknown setting.
std::uint32_t hw_system_clock_hz_get();

// Measures the delay loop against the MCU timer count; the value stays 32
// when no count has passed.
void hw_delay_calibrate();
std::uint32_t hw_delay_calibration_get();
void hw_reset_status_trace();
std::uint16_t hw_mcu_timer_control_get();
std::uint16_t hw_mcu_timer_count_get();
void hw_board_delay_us(std::uint32_t microseconds);

// Whether an address lies in internal RAM or flash, in RAM, in flash: the
// memory-range test answers no, so always 0.
std::uint8_t hw_address_internal(const void* address);
std::uint8_t hw_address_in_ram(const void* address);
std::uint8_t hw_address_in_flash(const void* address);

// ---- Observers and test hooks ----

// Called on the resetting or powering-off thread, after the registers are
// written and before it parks (null to remove): the reason, the mode.
using hw_board_observer = void (*)(std::uint8_t value);
void hw_reset_observer_set(hw_board_observer observer);
void hw_power_off_observer_set(hw_board_observer observer);
// The start-up flags and the accessory start byte the board reports, as
// another board would; the reason a reset stored before this start.
void hw_startup_flags_set_for_test(std::uint16_t flags);
void hw_acc_start_byte_set_for_test(std::uint8_t value);
void hw_reset_reason_store_for_test(std::uint8_t reason);
// Back to the start: flags 1, byte 0, no stored reason, no sleep-forbid
// bit, calibration 32, the service mark clear, no observers.
void hw_board_reset_for_test();
