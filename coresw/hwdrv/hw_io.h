// The I/O pin driver: pins 0 to 46 on the PUP block's general I/O groups and
// the UIF block's two ports. Drives, reads and configures a pin.
#pragma once

#include <cstdint>

constexpr std::uint8_t NUMBER_OF_PINS = 47;
constexpr std::uint8_t HW_IO_OFF = 0;
constexpr std::uint8_t HW_IO_ON = 1;

// Options of hw_io_pin_mode_set: one direction (bits 0 and 1), the query
// bit, and at most one pull option.
constexpr std::uint8_t HW_IO_INPUT = 0x01;
constexpr std::uint8_t HW_IO_OUTPUT = 0x02;
constexpr std::uint8_t HW_IO_QUERY = 0x04;
constexpr std::uint8_t HW_IO_PULL_DOWN = 0x08;
constexpr std::uint8_t HW_IO_PULL_UP = 0x10;
constexpr std::uint8_t HW_IO_PULL_OFF = 0x20;
constexpr std::uint8_t HW_IO_ALL_OPTIONS = 63;

// Drives the pin on (1) or off (0); returns 1.
std::uint8_t hw_io_pin_set(std::uint8_t pin, std::uint8_t state);
// 1 when bit A of the pin's state register is set.
std::uint8_t hw_io_pin_get(std::uint8_t pin);
// Sets the direction and the pull of a pin; with HW_IO_QUERY returns the
// pin's direction (1 input, 2 output) ORed with its pull option, else 0.
std::uint8_t hw_io_pin_mode_set(std::uint8_t pin, std::uint8_t options);
