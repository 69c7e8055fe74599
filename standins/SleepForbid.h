// Stand-in for the board's sleep-forbid bits.
#pragma once

#include <cstdint>

void hw_sleep_forbid_set(std::uint32_t bits);
void hw_sleep_forbid_clear(std::uint32_t bits);
// 1 when no bit is set.
int hw_sleep_allowed();
std::uint32_t hw_sleep_forbid_bits_get();
