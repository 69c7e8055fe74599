// Stand-in for the serial link driver's rate setter: records the last rate
// asked for per unit.
#pragma once

#include <cstdint>

void uart_speed_set(std::uint8_t unit, std::uint32_t bits_per_second);
std::uint32_t uart_speed_standin_get(std::uint8_t unit);
