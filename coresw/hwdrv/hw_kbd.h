// The 5 by 5 key matrix on the UIF block's two general ports, and the power
// key read from the energy-management ASIC KXP with the short power-key poll
// of the start-up.
#pragma once

#include <cstdint>

constexpr int HW_KBD_IRQ_SOURCE = 1037;
constexpr int HW_KBD_SECOND_IRQ_SOURCE = 1036;
// The code a scan stores in the first byte when more keys are down than the
// buffer holds.
constexpr std::uint8_t HW_KBD_OVERFLOW = 254;
// The remembered power-key state before anything is known.
constexpr std::uint8_t HW_POWER_KEY_UNKNOWN = 0xFF;

// Sets both ports up for the keyboard interrupt; returns 1.
std::uint8_t hw_kbd_init();
// Scans the matrix into `buffer` (codes 1 + 5 x column + row) and returns
// their number: 0 for no key; 254 in byte 0 and 1 when more keys are down
// than `size` holds. The keyboard interrupt is cleared and unmasked after.
std::uint8_t hw_kbd_scan(std::uint8_t* buffer, std::uint8_t size);
// `mask` 1 masks, otherwise unmasks; `which` 1 is source 1037, otherwise 1036.
void hw_kbd_int_mask(std::uint8_t mask, std::uint8_t which);
// Writes a port's interrupt mask register (port 1, or port 0 for another
// number) with the value of `kind` 1 to 4: the low-byte value when `mode`
// is 0, the high-byte one otherwise. Nothing calls it.
void hw_kbd_line_int_set(std::uint8_t port, std::uint8_t mode, std::uint8_t kind);

// 1 while the power key is down (KXP register 31 bit 0x0002 reads 1).
std::uint8_t hw_power_key_pressed();
// The remembered state (1 pressed), read from the ASIC while unknown.
std::uint8_t hw_power_key_state_get();
void hw_power_key_state_set(std::uint8_t state);
// The start-up poll: two ticks of the call timer's 10-tick unit; then it
// remembers the key and, with the key up on a normal start, switches the
// display and keyboard lights fully on.
void hw_power_key_poll_start();
// Stops a running poll; returns 10 minus the tick count below 11, else 0.
std::uint8_t hw_power_key_poll_stop();
bool hw_power_key_poll_running();

// Test hook: no poll, the key state unknown.
void hw_kbd_reset_for_test();
